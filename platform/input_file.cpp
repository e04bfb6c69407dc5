#include "platform/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/input_messages.h"
#include "platform/open_input.h"
#include "platform/progress_hook.h"

namespace tool {

namespace {

constexpr size_t kFirstPiece = size_t(1) << 16;
constexpr size_t kLargestRead = size_t(4) << 20;  // between two reports of progress

class Descriptor {
public:
    explicit Descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~Descriptor() {
        if (owned_ && fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

// Reads to the end, or to `wanted` bytes, into `bytes`, growing it as
// needed; one more byte than the limit is room enough to see the limit
// passed. `sized`: `expected` is the file's size, which the progress line
// shows.
bool ReadToEnd(int fd, const std::string &path, size_t expected, bool sized, uint64_t maxBytes, uint64_t wanted,
               std::string &bytes, std::string &error) {
    const uint64_t beyondLimit = maxBytes >= SIZE_MAX - 1 ? SIZE_MAX - 1 : maxBytes + 1;
    const size_t ceiling = size_t(std::min(beyondLimit, wanted));
    bytes.resize(std::min(expected + 1, ceiling));  // + 1: the end shows without growing
    size_t length = 0;
    ProgressReports reports(sized ? expected : 0, 1);  // after every read: a pipe may trickle
    for (;;) {
        if (length == bytes.size()) {
            if (length >= ceiling && length == wanted && length <= maxBytes) break;  // all that is wanted
            if (length >= ceiling) return error = InputTooLarge(path, maxBytes), false;
            bytes.resize(std::min(std::max(2 * length, kFirstPiece), ceiling));
        }
        const ssize_t got = read(fd, bytes.data() + length, std::min(bytes.size() - length, kLargestRead));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return error = InputSystemError(path, "cannot be read", errno), false;
        if (got == 0) break;
        length += size_t(got);
        reports.At(length);
        if (length > maxBytes) return error = InputTooLarge(path, maxBytes), false;
    }
    bytes.resize(length);
    return true;
}

// Reads the opened `fd` whole, or its first `wanted` bytes; `path` names
// it in messages.
bool ReadOpened(const Descriptor &fd, const std::string &path, uint64_t maxBytes, uint64_t wanted, std::string &bytes,
                std::string &error) {
    struct stat status;
    if (fstat(fd.get(), &status) != 0) return error = InputSystemError(path, "cannot be read", errno), false;
    if (S_ISDIR(status.st_mode)) return error = InputSystemError(path, "cannot be read", EISDIR), false;
    // Only an ordinary file's size says how much will come.
    const bool sized = S_ISREG(status.st_mode) && status.st_size > 0;
    const uint64_t coming = sized ? std::min(uint64_t(status.st_size), wanted) : 0;
    if (coming > maxBytes) return error = InputTooLarge(path, maxBytes), false;
    try {
        if (ReadToEnd(fd.get(), path, sized ? size_t(coming) : kFirstPiece - 1, sized, maxBytes, wanted, bytes, error))
            return true;
    } catch (const std::bad_alloc &) {
        error = OutOfMemoryReading(path);
    } catch (const std::length_error &) {
        error = OutOfMemoryReading(path);
    }
    std::string().swap(bytes);  // give the memory back
    return false;
}

}  // namespace

bool ReadInputFile(const std::string &path, uint64_t maxBytes, std::string &bytes, std::string &error) {
    bytes.clear();
    const Descriptor fd(OpenInputFile(path), path != "-");
    if (fd.get() < 0) return error = InputSystemError(path, "cannot be opened", errno), false;
    return ReadOpened(fd, path, maxBytes, UINT64_MAX, bytes, error);
}

bool ReadInputBeneath(const std::string &folder, const std::string &name, uint64_t length, uint64_t maxBytes,
                      std::string &bytes, std::string &error, bool &overLimit) {
    bytes.clear();
    overLimit = false;
    const std::string path = folder + name;
    const Descriptor fd(OpenInputBeneath(folder, name), true);
    if (fd.get() >= 0) {
        if (ReadOpened(fd, path, maxBytes, length, bytes, error)) return true;
        overLimit = error == InputTooLarge(path, maxBytes);
        return false;
    }
    if (errno == EXDEV) return error = path + ": leads out of the glTF file's folder through a symbolic link", false;
    if (errno == ELOOP)
        return error = path +
                       ": goes through a symbolic link, which this system cannot keep inside the glTF file's "
                       "folder, so none is followed",
               false;
    return error = InputSystemError(path, "cannot be opened", errno), false;
}

}  // namespace tool
