#include "platform/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "platform/signals.h"

namespace tool {

enum class OutputKind { StandardOutput, Stream, Replace, Create, Rewrite };

struct PlannedOutput {
    using Kind = OutputKind;
    std::string path, name, option;
    Kind kind = Kind::Create;
    struct stat found = {};     // the file as planned (not for Create)
    std::string canonical;      // Create: its folder's real path and its name
    int folder = -1;            // Replace, Create: the folder it is in, after links
    std::string entry;          // its name in that folder
    long nameMax = 255;         // the longest name the folder takes
    int contents = -1;          // the prepared contents: a temporary file
    std::string temporaryName;  // Replace, Create: the temporary's name in `folder`
    int slot = -1;              // its registration with the signal handler
};

namespace {

using Output = PlannedOutput;
using Kind = OutputKind;

constexpr int kMaxLinkHops = 40;  // as the kernel allows

std::string CannotWrite(const std::string &name, int code) {
    return name + ": cannot be written: " + std::strerror(code);
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string EntryOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    if (lseek(from, 0, SEEK_SET) != 0) return false;
    std::string buffer(size_t(1) << 20, '\0');
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return readFailed = true, false;
        if (got == 0) return true;
        if (!WriteAll(to, std::string_view(buffer.data(), size_t(got)))) return readFailed = false, false;
    }
}

// ".NAME.quorvane-XXXXXX", NAME shortened so that the whole fits `nameMax`.
std::string TemporaryName(const std::string &entry, long nameMax) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix = ".quorvane-";
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    const size_t room = size_t(nameMax) - 1 - suffix.size();
    return "." + entry.substr(0, room) + suffix;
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

// A file without a name, for contents that are copied elsewhere on commit.
int OpenUnnamedTemporary(std::string &folder) {
    const char *tmpdir = std::getenv("TMPDIR");
    folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // No O_TMPFILE here: a named one, unlinked before any signal can come.
    std::string name = folder + "/.quorvane-XXXXXX";
    HeldSignals held;
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) unlink(name.c_str());
    return named;
}

void Discard(Output &output) {
    if (output.contents >= 0) close(output.contents);
    output.contents = -1;
    if (!output.temporaryName.empty()) unlinkat(output.folder, output.temporaryName.c_str(), 0);
    output.temporaryName.clear();
    ForgetTemporary(output.slot);
    output.slot = -1;
}

bool SameFile(const Output &a, const Output &b) {
    if (a.kind == Kind::Create || b.kind == Kind::Create) return a.kind == b.kind && a.canonical == b.canonical;
    return a.found.st_dev == b.found.st_dev && a.found.st_ino == b.found.st_ino;
}

bool PlanFile(Output &output, const std::string &resolved, bool exists, std::string &error) {
    const std::string folder = FolderOf(resolved);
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
        output.kind = output.found.st_nlink > 1 ? Kind::Rewrite : Kind::Replace;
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

bool Plan(Output &output, std::string &error) {
    if (output.path == "-") {
        output.kind = Kind::StandardOutput;
        if (fstat(STDOUT_FILENO, &output.found) != 0) return error = CannotWrite(output.name, errno), false;
        return true;
    }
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
        if (stat(resolved.c_str(), &reached) != 0 || reached.st_dev != output.found.st_dev ||
            reached.st_ino != output.found.st_ino)
            return error = output.name + ": cannot be replaced: it leads to a file without a name to replace", false;
        return PlanFile(output, resolved, true, error);
    }
    if (errno != ENOENT) return error = CannotWrite(output.name, errno), false;
    if (!FollowLinks(output.path, resolved, code)) return error = CannotWrite(output.name, code), false;
    return PlanFile(output, resolved, false, error);
}

bool OpenContents(Output &output, std::string &error) {
    if (output.kind != Kind::Replace && output.kind != Kind::Create) {
        std::string folder;
        output.contents = OpenUnnamedTemporary(folder);
        if (output.contents < 0) {
            const int code = errno;
            return error = CannotWrite(output.name, code) + " (no room for its contents in " + folder + ")", false;
        }
        return true;
    }
    const mode_t mode = output.kind == Kind::Create ? 0666 : (output.found.st_mode & 07777);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(output.entry, output.nameMax);
        HeldSignals held;  // created and registered with no signal between
        output.contents = openat(output.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (output.contents < 0 && errno == EEXIST) continue;
        if (output.contents < 0) {
            const int code = errno;
            return error = CannotWrite(output.name, code), false;
        }
        output.temporaryName = name;
        output.slot = RegisterTemporary(output.folder, name);
        if (output.slot < 0) {
            Discard(output);
            return error = output.name + ": cannot be written: too many outputs at once", false;
        }
        break;
    }
    if (output.contents < 0) return error = CannotWrite(output.name, EEXIST), false;
    if (output.kind == Kind::Replace) {
        // The owner where the system allows it (else the group alone), then
        // the mode, which a change of owner may have cut.
        if (fchown(output.contents, output.found.st_uid, output.found.st_gid) != 0)
            (void)!fchown(output.contents, uid_t(-1), output.found.st_gid);
        (void)!fchmod(output.contents, output.found.st_mode & 07777);
    }
    return true;
}

bool WriteStream(Output &output, std::string &error) {
    const int fd =
        output.kind == Kind::Stream ? OpenStream(output.path, S_ISSOCK(output.found.st_mode)) : STDOUT_FILENO;
    if (fd < 0) return error = CannotWrite(output.name, errno), false;
    SetCancelNote("quorvane: cancelled; " + output.name + " got only part of its output (no file was changed)");
    bool readFailed = false;
    bool copied = CopyContents(output.contents, fd, readFailed);
    int code = errno;
    if (output.kind == Kind::Stream && close(fd) != 0 && copied) copied = false, code = errno, readFailed = false;
    if (copied) return true;
    error = readFailed
                ? output.name + ": cannot be written: its prepared contents cannot be read back: " + std::strerror(code)
                : CannotWrite(output.name, code);
    return false;
}

bool Rewrite(Output &output, std::string &error) {
    const int fd = openat(output.folder, output.entry.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return error = CannotWrite(output.name, errno), false;
    const off_t size = lseek(output.contents, 0, SEEK_END);
    // Room for the whole first: a full disk or a file-size limit then stops
    // the run before any byte of the file changes.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur) {
        close(fd);
        return error = CannotWrite(output.name, EFBIG), false;
    }
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int code = errno;
        close(fd);
        return error = CannotWrite(output.name, code), false;
    }
    bool readFailed = false;
    bool written = CopyContents(output.contents, fd, readFailed) && ftruncate(fd, size) == 0 && fsync(fd) == 0;
    int code = errno;
    if (close(fd) != 0 && written) written = false, code = errno;
    if (!written) return error = CannotWrite(output.name, code), false;
    close(output.contents);
    output.contents = -1;
    return true;
}

bool Rename(Output &output, std::string &error) {
    if (renameat(output.folder, output.temporaryName.c_str(), output.folder, output.entry.c_str()) != 0)
        return error = CannotWrite(output.name, errno), false;
    ForgetTemporary(output.slot);
    output.slot = -1;
    output.temporaryName.clear();
    close(output.contents);
    output.contents = -1;
    // The new name on disk too, not only the new contents.
    const int folder = openat(output.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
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
    if ((path == "-" ? fstat(STDIN_FILENO, &input) : stat(path.c_str(), &input)) != 0) return -1;
    if (S_ISCHR(input.st_mode)) return -1;
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const Output &output = *outputs_[i];
        if (output.kind != Kind::Create && output.found.st_dev == input.st_dev && output.found.st_ino == input.st_ino)
            return int(i);
    }
    return -1;
}

bool OutputFiles::Prepare(size_t index, const ContentWriter &write, std::string &error) {
    Output &output = *outputs_[index];
    Discard(output);
    if (!OpenContents(output, error)) return false;
    int failure = 0;
    const ContentSink sink = [&](std::string_view piece) {
        if (WriteAll(output.contents, piece)) return true;
        failure = errno;
        return false;
    };
    bool written = write(sink);
    // A file renamed into place must hold its contents on disk first.
    if (written && !output.temporaryName.empty() && fdatasync(output.contents) != 0) {
        failure = errno;
        written = false;
    }
    if (written) return true;
    Discard(output);
    error = failure != 0 ? CannotWrite(output.name, failure) : std::string();
    return false;
}

bool OutputFiles::Commit(std::string &error) {
    for (const auto &output : outputs_)
        if (output->contents < 0) return error = output->name + ": cannot be written: it was not prepared", false;
    for (auto &output : outputs_)
        if ((output->kind == Kind::StandardOutput || output->kind == Kind::Stream) && !WriteStream(*output, error))
            return false;
    HeldSignals held;
    for (auto &output : outputs_)
        if (output->kind == Kind::Rewrite && !Rewrite(*output, error)) return false;
    for (auto &output : outputs_)
        if ((output->kind == Kind::Replace || output->kind == Kind::Create) && !Rename(*output, error)) return false;
    SetCancelNote("quorvane: cancelled; every output had been written");
    return true;
}

}  // namespace tool
