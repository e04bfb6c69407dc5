// Reading an input in the web build: a copy of the bytes handed in under its
// name (platform/memory_files.h), with the native build's limits and
// messages (platform/input_messages.h).
#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/input_file.h"
#include "platform/input_messages.h"
#include "platform/memory_files.h"
#include "platform/progress_hook.h"

namespace tool {

namespace {

// The first `wanted` bytes of `path` (all of it when shorter) into `bytes`;
// `overLimit` says whether it was `maxBytes` that refused them.
bool CopyInput(const std::string &path, uint64_t wanted, uint64_t maxBytes, std::string &bytes, std::string &error,
               bool &overLimit) {
    bytes.clear();
    overLimit = false;
    const std::string *found = memory_files::FindInput(path);
    if (!found && memory_files::LackedRoom(path)) return error = OutOfMemoryReading(path), false;
    if (!found) return error = InputSystemError(path, "cannot be opened", ENOENT), false;
    const uint64_t coming = std::min<uint64_t>(found->size(), wanted);
    if (coming > maxBytes) return overLimit = true, error = InputTooLarge(path, maxBytes), false;
    ProgressReports reports(coming, 1);
    try {
        bytes.assign(*found, 0, size_t(coming));
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryReading(path), false;
    } catch (const std::length_error &) {
        return error = OutOfMemoryReading(path), false;
    }
    reports.At(coming);
    return true;
}

}  // namespace

bool ReadInputFile(const std::string &path, uint64_t maxBytes, std::string &bytes, std::string &error) {
    bool overLimit = false;
    return CopyInput(path, UINT64_MAX, maxBytes, bytes, error, overLimit);
}

bool ReadInputBeneath(const std::string &folder, const std::string &name, uint64_t length, uint64_t maxBytes,
                      std::string &bytes, std::string &error, bool &overLimit) {
    return CopyInput(folder + name, length, maxBytes, bytes, error, overLimit);
}

}  // namespace tool
