#include "platform/output_files.h"

#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/descriptor_path.h"
#include "platform/file_attributes_posix.h"
#include "platform/leftovers_posix.h"
#include "platform/path_parts_posix.h"
#include "platform/progress_hook.h"
#include "platform/signals.h"

namespace tool {

// Descriptor: "-" or a name such as /dev/stdout, written through the open
// descriptor. Stream: a device, FIFO or socket, opened and written to.
// Replace, Create: a complete temporary put in the name's place. Rewrite:
// the file itself written over, once the new contents are complete.
enum class OutputKind { Descriptor, Stream, Replace, Create, Rewrite };

// Where a file output stands while the outputs are put in place.
enum class Placement { Pending, Exchanged, Created, Rewritten, PartlyRewritten };

struct PlannedOutput {
    using Kind = OutputKind;
    std::string path, name, option;
    Kind kind = Kind::Create;
    int descriptor = -1;         // Descriptor: the one written to
    struct stat found = {};      // the file as planned (not for Create)
    std::string canonical;       // Create: its folder's real path and its name
    int folder = -1;             // Replace, Create, Rewrite: the folder it is in, after links
    std::string folderPath;      // that folder as named
    std::string entry;           // its name in that folder
    long nameMax = 255;          // the longest name the folder takes
    int contents = -1;           // the prepared contents: a temporary file
    std::string contentsFolder;  // where the contents are when not beside the output
    bool unnamed = false;        // the contents beside the output have no name until the commit
    std::string temporaryName;   // Replace, Create: the temporary's name in `folder`
    int slot = -1;               // its registration with the signal handler
    int target = -1;             // at the commit: the planned file, open and locked
    Placement placed = Placement::Pending;
};

namespace {

using Output = PlannedOutput;
using Kind = OutputKind;

std::string CannotWrite(const std::string &name, int code) {
    return name + ": cannot be written: " + std::strerror(code);
}

bool Same(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path a write to `path` reaches: its symbolic links followed one after
// another (a dangling one to the name it points at). False with `code`.
bool FollowLinks(const std::string &path, std::string &resolved, int &code) {
    resolved = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat link;
        if (lstat(resolved.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(resolved.c_str(), target.data(), target.size());
        if (length < 0 || size_t(length) == target.size()) return code = length < 0 ? errno : ENAMETOOLONG, false;
        target.resize(size_t(length));
        resolved = target[0] == '/' ? target : FolderOf(resolved) + "/" + target;
    }
    return code = ELOOP, false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

// Copies the whole of `from` (a prepared temporary) to `to` at its offset.
// False with errno set; `readFailed` tells which side failed.
bool CopyContents(int from, int to, bool &readFailed) {
    readFailed = true;
    struct stat contents;
    if (lseek(from, 0, SEEK_SET) != 0 || fstat(from, &contents) != 0) return false;
    ProgressReports reports(uint64_t(contents.st_size));
    reports.At(0);  // the whole's size, before a first write that may wait for a reader
    std::string buffer(size_t(1) << 20, '\0');
    for (uint64_t copied = 0;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return readFailed = true, false;
        if (got == 0) return true;
        if (!WriteAll(to, std::string_view(buffer.data(), size_t(got)))) return readFailed = false, false;
        reports.At(copied += uint64_t(got));
    }
}

// A device or FIFO (which waits here for its reader), or a local socket,
// connected to.
int OpenStream(const std::string &path, bool socket) {
    if (!socket) {
        int fd;
        do fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return errno = ENAMETOOLONG, -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int code = errno;
        close(fd);
        return errno = code, -1;
    }
    return fd;
}

// The temporary folder: TMPDIR, else /tmp. `named` tells whether TMPDIR named it.
std::string TemporaryFolder(bool &named) {
    const char *tmpdir = std::getenv("TMPDIR");
    named = tmpdir && *tmpdir;
    return named ? tmpdir : P_tmpdir;
}

// A file without a name in `folder`, for contents that are copied elsewhere on commit.
int OpenUnnamedTemporary(const std::string &folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // No O_TMPFILE here: a named one, unlinked before any signal can come.
    std::string name = folder + "/.quorvane-XXXXXX";
    HeldSignals held;
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) unlink(name.c_str());
    return named;
}

// The name a file without one gets: through /proc, or by its descriptor
// alone (which needs a privilege).
bool LinkUnnamed(int fd, int folder, const std::string &name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    return linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

void Unlock(Output &output) {
    if (output.target >= 0) close(output.target);
    output.target = -1;
}

void Discard(Output &output) {
    Unlock(output);
    if (output.contents >= 0) close(output.contents);
    output.contents = -1;
    output.unnamed = false;
    if (!output.temporaryName.empty()) unlinkat(output.folder, output.temporaryName.c_str(), 0);
    output.temporaryName.clear();
    ForgetTemporary(output.slot);
    output.slot = -1;
}

bool SameFile(const Output &a, const Output &b) {
    if (a.kind == Kind::Create || b.kind == Kind::Create) return a.kind == b.kind && a.canonical == b.canonical;
    if (a.kind == Kind::Descriptor && b.kind == Kind::Descriptor && a.descriptor == b.descriptor) return true;
    // Two descriptors on one terminal are two places on the screen, not one file.
    if (a.kind == Kind::Descriptor && b.kind == Kind::Descriptor && S_ISCHR(a.found.st_mode)) return false;
    return Same(a.found, b.found);
}

// Whether `entry` in `folder` is a mount point (a file bind-mounted there):
// the system refuses to rename over one, and it is written in place.
bool IsMountPoint(int folder, const std::string &entry, const struct stat &file) {
    struct stat where;
    if (fstat(folder, &where) == 0 && where.st_dev != file.st_dev) return true;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx details;
    if (statx(folder, entry.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &details) == 0 &&
        (details.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (details.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    return false;
}

// How an existing ordinary file is written: replaced where the rename
// keeps everything of it, else rewritten in place.
Kind ExistingFileKind(const Output &output) {
    if (output.found.st_nlink > 1) return Kind::Rewrite;  // every link sees the new contents
    if (IsMountPoint(output.folder, output.entry, output.found)) return Kind::Rewrite;
    // Only its owner's file keeps its owner when replaced (or anyone's, for
    // root); a sticky folder, too, refuses to rename over another's file.
    if (geteuid() != 0 && geteuid() != output.found.st_uid) return Kind::Rewrite;
    return Kind::Replace;
}

bool PlanFile(Output &output, const std::string &resolved, bool exists, std::string &error) {
    const std::string folder = FolderOf(resolved);
    output.folderPath = folder;
    output.entry = EntryOf(resolved);
    if (output.entry.empty() || output.entry == "." || output.entry == "..")
        return error = CannotWrite(output.name, EISDIR), false;
    output.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (output.folder < 0) return error = CannotWrite(output.name, errno), false;
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    output.nameMax = nameMax > 0 ? nameMax : NAME_MAX;
    if (exists) {
        // Renaming over a write-protected file would get round its protection.
        if (faccessat(output.folder, output.entry.c_str(), W_OK, AT_EACCESS) != 0)
            return error = CannotWrite(output.name, errno), false;
        output.kind = ExistingFileKind(output);
        if (output.kind == Kind::Rewrite) return true;
    } else {
        output.kind = Kind::Create;
        if (output.entry.size() > size_t(output.nameMax)) return error = CannotWrite(output.name, ENAMETOOLONG), false;
        char *real = realpath(folder.c_str(), nullptr);
        output.canonical = std::string(real ? real : folder) + "/" + output.entry;
        std::free(real);
    }
    if (faccessat(output.folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const int code = errno;
        return error = CannotWrite(output.name, code) + " (its folder " + folder + " takes no new file)", false;
    }
    return true;
}

bool PlanDescriptor(Output &output, int fd, std::string &error) {
    output.kind = Kind::Descriptor;
    output.descriptor = fd;
    if (fstat(fd, &output.found) != 0) return error = CannotWrite(output.name, errno), false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY)
        return error =
                   output.name + ": cannot be written: descriptor " + std::to_string(fd) + " is open for reading only",
               false;
    return true;
}

bool Plan(Output &output, std::string &error) {
    if (output.path == "-") return PlanDescriptor(output, STDOUT_FILENO, error);
    if (const int fd = NamedDescriptor(output.path); fd >= 0) return PlanDescriptor(output, fd, error);
    std::string resolved;
    int code = 0;
    if (stat(output.path.c_str(), &output.found) == 0) {
        if (S_ISDIR(output.found.st_mode)) return error = CannotWrite(output.name, EISDIR), false;
        // A mesh written over a disk is no user's wish: a device of that kind is refused.
        if (S_ISBLK(output.found.st_mode))
            return error = output.name + ": cannot be written: it is a block device (a disk or partition)", false;
        if (!S_ISREG(output.found.st_mode)) {
            output.kind = Kind::Stream;
            if (faccessat(AT_FDCWD, output.path.c_str(), W_OK, AT_EACCESS) != 0)
                return error = CannotWrite(output.name, errno), false;
            return true;
        }
        if (!FollowLinks(output.path, resolved, code)) return error = CannotWrite(output.name, code), false;
        struct stat reached;
        if (stat(resolved.c_str(), &reached) != 0 || !Same(reached, output.found))
            return error = output.name + ": cannot be replaced: it leads to a file without a name to replace", false;
        return PlanFile(output, resolved, true, error);
    }
    if (errno != ENOENT) return error = CannotWrite(output.name, errno), false;
    if (!FollowLinks(output.path, resolved, code)) return error = CannotWrite(output.name, code), false;
    return PlanFile(output, resolved, false, error);
}

// The contents of a stream or of a file rewritten in place: in the
// temporary folder, which a message names when it is the one that fails.
bool OpenElsewhere(Output &output, std::string &error) {
    bool named = false;
    output.contentsFolder = TemporaryFolder(named);
    output.contents = OpenUnnamedTemporary(output.contentsFolder);
    if (output.contents >= 0) return true;
    const int code = errno;
    const std::string folder = "the temporary folder " + output.contentsFolder + (named ? " (TMPDIR)" : "");
    const std::string role = ", which would hold its contents until they are complete, ";
    std::string why;
    if (code == ENOENT) why = folder + role + "is missing";
    else if (code == ENOTDIR) why = folder + role + "is not a folder";
    else if (code == ENOSPC || code == EDQUOT) why = "no room for its contents in " + folder;
    else if (code == EACCES || code == EPERM || code == EROFS) why = folder + role + "takes no new file";
    else why = "in " + folder + role.substr(0, role.size() - 2);
    return error = CannotWrite(output.name, code) + " (" + why + ")", false;
}

// A temporary beside the output: without a name where the system allows
// it, so that nothing is left behind whatever ends the process; else named,
// registered for removal at a signal, and locked as live.
bool OpenBeside(Output &output, mode_t mode, std::string &error) {
    const std::string self = "/proc/self/fd";
    if (access(self.c_str(), X_OK) == 0) {
        output.contents = openat(output.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (output.contents >= 0) {
            flock(output.contents, LOCK_EX | LOCK_NB);  // live, once it has a name at the commit
            return output.unnamed = true, true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return error = CannotWrite(output.name, errno), false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(output.entry, output.nameMax);
        HeldSignals held;  // created and registered with no signal between
        output.contents = openat(output.folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (output.contents < 0 && errno == EEXIST) continue;
        if (output.contents < 0) return error = CannotWrite(output.name, errno), false;
        flock(output.contents, LOCK_EX | LOCK_NB);
        output.temporaryName = name;
        output.slot = RegisterTemporary(output.folder, name);
        if (output.slot < 0) {
            Discard(output);
            return error = output.name + ": cannot be written: too many outputs at once", false;
        }
        return true;
    }
    return error = CannotWrite(output.name, EEXIST), false;
}

std::string InFolder(const Output &output) {
    return "/proc/self/fd/" + std::to_string(output.folder) + "/" + output.entry;
}

bool OpenContents(Output &output, std::string &error) {
    if (output.kind != Kind::Replace && output.kind != Kind::Create) return OpenElsewhere(output, error);
    if (!OpenBeside(output, output.kind == Kind::Create ? 0666 : (output.found.st_mode & 07777), error)) return false;
    if (output.kind == Kind::Create) return true;
    std::string lost;
    if (CopyFileAttributes(InFolder(output), output.found, output.contents, lost)) return true;
    // What a new file cannot have, the old one keeps: it is written over.
    Discard(output);
    output.kind = Kind::Rewrite;
    return OpenElsewhere(output, error);
}

bool WriteStream(Output &output, std::string &error) {
    NoticeOutputStage(OutputStage::Copying, output.name);  // a FIFO's opening waits for its reader
    const int fd =
        output.kind == Kind::Stream ? OpenStream(output.path, S_ISSOCK(output.found.st_mode)) : output.descriptor;
    if (fd < 0) return error = CannotWrite(output.name, errno), false;
    SetCancelNote("quorvane: cancelled; " + output.name + " got only part of its output (no file was changed)");
    bool readFailed = false;
    bool copied = CopyContents(output.contents, fd, readFailed);
    int code = errno;
    if (output.kind == Kind::Stream && close(fd) != 0 && copied) copied = false, code = errno, readFailed = false;
    if (copied) return true;
    if (!readFailed && code == EPIPE && output.kind == Kind::Descriptor && output.descriptor == STDOUT_FILENO)
        EndAtClosedStandardOutput();
    error = readFailed
                ? output.name + ": cannot be written: its prepared contents cannot be read back: " + std::strerror(code)
                : CannotWrite(output.name, code);
    return false;
}

// Starts the disk's write-back of each 32 MiB written, so that the sync at
// the end finds little left to write and the disk is busy while the
// contents are still being formatted. A failure here is left for that sync
// to report.
class EarlyWriteBack {
public:
    explicit EarlyWriteBack(int fd) : fd_(fd) {}
    void Wrote(size_t bytes) {
        written_ += bytes;
        if (written_ - started_ < kStep) return;
        sync_file_range(fd_, off_t(started_), off_t(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }

private:
    static constexpr uint64_t kStep = uint64_t(32) << 20;
    int fd_;
    uint64_t written_ = 0, started_ = 0;
};

// The prepared contents of a file to be put in place, on disk before the
// commit; false with `failure` (errno).
bool SyncContents(const Output &output, int &failure) {
    if (fdatasync(output.contents) == 0) return true;
    failure = errno;
    return false;
}

std::string Changed(const Output &output) {
    return output.name + ": changed while the run went on (its name no longer holds the file it held)";
}

std::string Busy(const Output &output) {
    return output.name + ": cannot be written: another program holds a lock on it (another run writing it?)";
}

// Before anything is put in place: the file to rewrite opened, locked, seen
// to be the planned one, and given room for the whole.
bool LockForRewrite(Output &output, std::string &error) {
    output.target =
        openat(output.folder, output.entry.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (output.target < 0) return error = CannotWrite(output.name, errno), false;
    if (flock(output.target, LOCK_EX | LOCK_NB) != 0) return error = Busy(output), false;
    struct stat now;
    if (fstat(output.target, &now) != 0 || !Same(now, output.found)) return error = Changed(output), false;
    const off_t size = lseek(output.contents, 0, SEEK_END);
    // Room for the whole first: a full disk or a file-size limit then stops
    // the run before any byte of the file changes.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return error = CannotWrite(output.name, EFBIG), false;
    if (size > 0 && fallocate(output.target, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return error = CannotWrite(output.name, errno), false;
    return true;
}

bool Rewrite(Output &output, std::string &error) {
    const off_t size = lseek(output.contents, 0, SEEK_END);
    if (lseek(output.target, 0, SEEK_SET) != 0) return error = CannotWrite(output.name, errno), false;
    bool readFailed = false;
    NoticeOutputStage(OutputStage::Copying, output.name);
    bool written = CopyContents(output.contents, output.target, readFailed) && ftruncate(output.target, size) == 0;
    if (written) NoticeOutputStage(OutputStage::Syncing, output.name);
    written = written && fsync(output.target) == 0;
    int code = errno;
    if (close(output.target) != 0 && written) written = false, code = errno;
    output.target = -1;
    if (!written) return error = CannotWrite(output.name, code), false;
    output.placed = Placement::Rewritten;
    return true;
}

// Before anything is put in place: the file to replace opened, locked
// against rewriting and seen to be the planned one.
bool Stage(Output &output, std::string &error) {
    if (output.kind == Kind::Create) return true;
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    output.target = openat(output.folder, output.entry.c_str(), O_RDONLY | kFlags);
    if (output.target < 0) output.target = openat(output.folder, output.entry.c_str(), O_WRONLY | kFlags);
    if (output.target < 0) return error = errno == ENOENT ? Changed(output) : CannotWrite(output.name, errno), false;
    struct stat now;
    if (fstat(output.target, &now) != 0 || !Same(now, output.found)) return error = Changed(output), false;
    if (flock(output.target, LOCK_SH | LOCK_NB) != 0) return error = Busy(output), false;
    return true;
}

// Gives contents without a name a temporary one beside the output, for the
// exchange that follows at once; it is locked (through the contents'
// descriptor) and registered with the signal handler.
bool NameTemporary(Output &output, std::string &error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(output.entry, output.nameMax);
        if (LinkUnnamed(output.contents, output.folder, name)) {
            output.temporaryName = name;
            output.slot = RegisterTemporary(output.folder, name);
            return true;
        }
        if (errno != EEXIST) return error = CannotWrite(output.name, errno), false;
    }
    return error = CannotWrite(output.name, EEXIST), false;
}

std::string MadeMeanwhile(const Output &output) {
    return output.name + ": made by another program while the run went on";
}

// Makes the new name. Contents without a name get the output's at once
// (linkat never replaces), so no other name is ever seen.
bool Create(Output &output, std::string &error) {
    if (output.unnamed) {
        if (!LinkUnnamed(output.contents, output.folder, output.entry))
            return error = errno == EEXIST ? MadeMeanwhile(output)
                                           : output.name + ": cannot be put in place: " + std::strerror(errno),
                   false;
        output.placed = Placement::Created;
        return true;
    }
    const char *from = output.temporaryName.c_str(), *to = output.entry.c_str();
    if (renameat2(output.folder, from, output.folder, to, RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            const int code = errno;
            return error = code == EEXIST ? MadeMeanwhile(output)
                                          : output.name + ": cannot be put in place: " + std::strerror(code),
                   false;
        }
        // No such rename here: a second link, which never replaces, then the first one gone.
        if (linkat(output.folder, from, output.folder, to, 0) != 0)
            return error = output.name + ": cannot be put in place: " + std::strerror(errno), false;
        unlinkat(output.folder, from, 0);
        output.temporaryName.clear();
    }
    output.placed = Placement::Created;
    return true;
}

// Swaps the complete temporary (named first, if it has no name yet) and the
// file, the old contents then under the temporary's name, to be put back or
// removed; or makes the new name.
bool PutInPlace(Output &output, std::string &error) {
    if (output.kind == Kind::Create) return Create(output, error);
    if (output.unnamed && output.temporaryName.empty() && !NameTemporary(output, error)) return false;
    const char *from = output.temporaryName.c_str(), *to = output.entry.c_str();
    if (renameat2(output.folder, from, output.folder, to, RENAME_EXCHANGE) != 0)
        return error = output.name + ": cannot be put in place: " + std::strerror(errno), false;
    output.placed = Placement::Exchanged;
    struct stat swapped;
    if (fstatat(output.folder, from, &swapped, AT_SYMLINK_NOFOLLOW) == 0 && Same(swapped, output.found)) return true;
    // Another program put a file there after the last look: it goes back.
    if (renameat2(output.folder, from, output.folder, to, RENAME_EXCHANGE) == 0) output.placed = Placement::Pending;
    return error = Changed(output), false;
}

// Undoes PutInPlace; false with the reason when the name keeps the new contents.
bool PutBack(Output &output, std::string &reason) {
    if (output.placed == Placement::Exchanged) {
        if (renameat2(output.folder, output.temporaryName.c_str(), output.folder, output.entry.c_str(),
                      RENAME_EXCHANGE) != 0)
            return reason = std::strerror(errno), false;
    } else if (output.placed == Placement::Created) {
        struct stat ours, there;
        if (fstat(output.contents, &ours) != 0 ||
            fstatat(output.folder, output.entry.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !Same(ours, there))
            return reason = "another file is there now", false;
        if (unlinkat(output.folder, output.entry.c_str(), 0) != 0) return reason = std::strerror(errno), false;
    } else if (output.placed == Placement::Rewritten || output.placed == Placement::PartlyRewritten) {
        return reason = "it was written over in place", false;
    }
    output.placed = Placement::Pending;
    return true;
}

void SyncFolder(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Closes the descriptors of replaced files away from the run: the last
// close of a file without a name frees its blocks, which for a large file
// takes a while (about half a second for 500 MB), and nothing of the run
// waits for it. A process of its own, detached from the run (a grandchild,
// in a session of its own so that the terminal's signals do not reach it),
// holds the last descriptors and closes them once the run has closed its
// own; the run's exit then frees nothing. Where no process can be made, a
// thread closes them, one at a time, the last joined when the process ends.
class ReleasedFiles {
public:
    ~ReleasedFiles() { Join(); }
    void Close(std::vector<int> descriptors) noexcept {
        if (descriptors.empty() || CloseInDetachedProcess(descriptors)) return;
        Join();
        try {
            thread_ = std::thread([descriptors = std::move(descriptors)] {
                for (const int fd : descriptors) close(fd);
            });
        } catch (...) {  // no thread to spare (or no memory): closed here instead
            for (const int fd : descriptors) close(fd);
        }
    }

private:
    // True when a detached process has the descriptors and the run's are closed.
    static bool CloseInDetachedProcess(const std::vector<int> &descriptors) noexcept {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return false;
        // What the process keeps, in order: it closes every other descriptor
        // at once (the run's standard streams among them, so that a reader
        // of the run's output does not wait for it).
        std::vector<int> kept;
        try {
            kept = descriptors;
        } catch (...) {
            close(ready[0]), close(ready[1]);
            return false;
        }
        kept.push_back(ready[0]);
        std::sort(kept.begin(), kept.end());
        const pid_t child = fork();
        if (child < 0) {
            close(ready[0]), close(ready[1]);
            return false;
        }
        if (child == 0) {  // only what is safe after fork in a process with threads
            if (fork() != 0) _exit(0);
            CloseAllBut(kept);
            setsid();
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
            char byte;
            while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {}  // the run's copies closed first
            for (const int fd : descriptors) close(fd);
            _exit(0);
        }
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
        for (const int fd : descriptors) close(fd);  // not the last close: the grandchild's is
        close(ready[0]), close(ready[1]);
        return true;
    }
    // Closes every descriptor but the sorted `kept`; only calls safe after fork.
    static void CloseAllBut(const std::vector<int> &kept) noexcept {
        unsigned first = 0;
        for (const int fd : kept) {
            if (unsigned(fd) > first) CloseRange(first, unsigned(fd) - 1);
            first = unsigned(fd) + 1;
        }
        CloseRange(first, ~0U);
    }
    static void CloseRange(unsigned first, unsigned last) noexcept {
        if (close_range(first, last, 0) == 0) return;
        for (unsigned fd = first; fd <= last && fd < 65536; ++fd) close(int(fd));  // a kernel without close_range
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
};

ReleasedFiles &Released() {
    static ReleasedFiles released;
    return released;
}

// After a failed put-back, the old contents (under the temporary's name)
// renamed to "NAME.quorvane-kept-old" (or "-2" on), which no later run takes
// for a leftover; returns where they are.
std::string KeepOldContents(Output &output) {
    const std::string in = output.folderPath == "." ? "" : output.folderPath + "/";
    constexpr char kKept[] = ".quorvane-kept-old";
    const std::string stem = output.entry.substr(0, size_t(output.nameMax) - (sizeof kKept - 1) - 4);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = stem + kKept + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        if (renameat2(output.folder, output.temporaryName.c_str(), output.folder, name.c_str(), RENAME_NOREPLACE) ==
            0) {
            ForgetTemporary(output.slot);
            output.slot = -1;
            output.temporaryName.clear();
            return in + name;
        }
        if (errno != EEXIST) break;
    }
    // It cannot be renamed either: it stays a temporary, which a later run would remove.
    const std::string kept = in + output.temporaryName;
    ForgetTemporary(output.slot);
    output.slot = -1;
    output.temporaryName.clear();
    return kept + " (move it elsewhere: a later run onto a file of this folder removes it)";
}

// Everything in place: the old contents lose their name (their descriptor,
// still open, joins `released`, whose closing frees their blocks), and the
// new names reach the disk.
void Finish(Output &output, std::vector<int> &released) {
    if (output.placed == Placement::Exchanged && output.target >= 0) {
        released.push_back(output.target);
        output.target = -1;
    }
    Unlock(output);
    if (output.placed == Placement::Exchanged || output.placed == Placement::Created) {
        if (output.placed == Placement::Exchanged) unlinkat(output.folder, output.temporaryName.c_str(), 0);
        output.temporaryName.clear();
        ForgetTemporary(output.slot);
        output.slot = -1;
        SyncFolder(output.folder);
    }
    if (output.contents >= 0) close(output.contents);
    output.contents = -1;
}

}  // namespace

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
    for (auto &planned : outputs_) {
        Output &output = *planned;
        Discard(output);
        if (output.folder >= 0) close(output.folder);
    }
}

bool OutputFiles::Add(const std::string &path, const std::string &option, std::string &error) {
    Output output;
    output.path = path;
    output.name = path == "-" ? "standard output" : path;
    output.option = option;
    if (!Plan(output, error)) {
        if (output.folder >= 0) close(output.folder);
        return false;
    }
    for (const auto &planned : outputs_)
        if (const Output &earlier = *planned; SameFile(earlier, output)) {
            error = option + " " + path + " and " + earlier.option + " " + earlier.path + " name the same file";
            if (output.folder >= 0) close(output.folder);
            return false;
        }
    if (output.folder >= 0) {
        const std::string in = output.folderPath == "." ? "" : output.folderPath + "/";
        for (const Leftover &leftover : RemoveLeftovers(output.folder))
            leftovers_.push_back("removed " + in + leftover.name + ", a temporary of " + in + leftover.madeFor +
                                 " left by a run that was killed");
    }
    outputs_.push_back(std::make_unique<Output>(std::move(output)));
    return true;
}

const std::string &OutputFiles::Name(size_t index) const { return outputs_[index]->name; }
const std::string &OutputFiles::Option(size_t index) const { return outputs_[index]->option; }

bool OutputFiles::IsFile(size_t index) const {
    const Kind kind = outputs_[index]->kind;
    return kind == Kind::Replace || kind == Kind::Create || kind == Kind::Rewrite;
}

int OutputFiles::SameFileAs(const std::string &path) const {
    struct stat input;
    const int named = path == "-" ? STDIN_FILENO : NamedDescriptor(path);
    if ((named >= 0 ? fstat(named, &input) : stat(path.c_str(), &input)) != 0) return -1;
    if (S_ISCHR(input.st_mode)) return -1;
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const Output &output = *outputs_[i];
        if (output.kind != Kind::Create && Same(output.found, input)) return int(i);
    }
    return -1;
}

bool OutputFiles::Prepare(size_t index, const ContentWriter &write, std::string &error) {
    Output &output = *outputs_[index];
    Discard(output);
    if (!OpenContents(output, error)) return false;
    const bool beside = output.contentsFolder.empty();  // put in place, so synced: its write-back starts early
    EarlyWriteBack writeBack(output.contents);
    int failure = 0;
    const ContentSink sink = [&](std::string_view piece) {
        if (!WriteAll(output.contents, piece)) return failure = errno, false;
        if (beside) writeBack.Wrote(piece.size());
        return true;
    };
    bool written = write(sink);
    if (written && beside) {
        NoticeOutputStage(OutputStage::Syncing, output.name);
        if (!SyncContents(output, failure)) written = false;
    }
    if (written) return true;
    const std::string elsewhere = output.contentsFolder;
    Discard(output);
    // A full temporary folder is no full disk of the output's, and a file
    // too large there is the temporary, not the output.
    error = failure == 0 ? std::string() : CannotWrite(output.name, failure);
    if (failure == EFBIG && !elsewhere.empty())
        error += " (the temporary file in " + elsewhere +
                 " that holds its contents until they are complete reached the file-size limit, ulimit -f)";
    else if (failure != 0 && !elsewhere.empty())
        error += " (in the temporary folder " + elsewhere + ", which holds its contents until they are complete)";
    return false;
}

// What became of each output when putting the files in place failed; every
// file put in place is put back.
std::string OutputFiles::Outcome(const std::string &failure) {
    std::string outcome = failure;
    bool allAsTheyWere = true;
    for (auto &planned : outputs_) {
        Output &output = *planned;
        if (output.kind == Kind::Descriptor || output.kind == Kind::Stream) {
            outcome += "; " + output.name + " had already got the whole output";
            continue;
        }
        const bool placed = output.placed != Placement::Pending;
        std::string reason;
        if (!placed) continue;
        if (PutBack(output, reason)) {
            outcome += "; " + output.name + " was put back as it was";
        } else if (output.placed == Placement::PartlyRewritten) {
            outcome += "; " + output.name + " may hold part of the new result";
            allAsTheyWere = false;
        } else {
            outcome += "; " + output.name + " could not be put back (" + reason + ") and holds the new result";
            if (output.placed == Placement::Exchanged)
                outcome += ", its old contents kept as " + KeepOldContents(output);
            allAsTheyWere = false;
        }
    }
    for (auto &planned : outputs_) Discard(*planned);
    return outcome + (allAsTheyWere ? "; no file was changed" : "");
}

bool OutputFiles::Commit(std::string &error) {
    for (const auto &output : outputs_)
        if (output->contents < 0) return error = output->name + ": cannot be written: it was not prepared", false;
    for (auto &output : outputs_)
        if ((output->kind == Kind::Descriptor || output->kind == Kind::Stream) && !WriteStream(*output, error))
            return false;
    std::vector<int> released;  // room made first: nothing may fail once the files are in place
    released.reserve(outputs_.size());
    HeldSignals held;
    std::string failure;
    for (auto &output : outputs_) {
        const bool staged = output->kind == Kind::Rewrite ? LockForRewrite(*output, failure)
                            : output->kind == Kind::Replace || output->kind == Kind::Create ? Stage(*output, failure)
                                                                                            : true;
        if (!staged) return error = Outcome(failure), false;
    }
    for (auto &output : outputs_)
        if ((output->kind == Kind::Replace || output->kind == Kind::Create) && !PutInPlace(*output, failure))
            return error = Outcome(failure), false;
    // Last, as they cannot be undone: the files written over in place.
    for (auto &output : outputs_)
        if (output->kind == Kind::Rewrite && !Rewrite(*output, failure)) {
            output->placed = Placement::PartlyRewritten;
            return error = Outcome(failure), false;
        }
    for (auto &output : outputs_) Finish(*output, released);
    Released().Close(std::move(released));
    SetCancelNote("quorvane: cancelled; every output had been written");
    return true;
}

}  // namespace tool
