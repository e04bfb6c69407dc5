// Reading an input whole into memory: a file, a device or a pipe, or
// standard input for "-". A file's size is known beforehand and reserved at
// once; a pipe grows as it comes. Whatever stops the reading (the system, a
// failed allocation, the size limit) is an error naming the input, never a
// shorter text.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

// Well above any real mesh; --max-input-size changes it.
inline constexpr uint64_t kDefaultMaxInputBytes = uint64_t(4) << 30;

// The input's name in messages: "standard input" for "-".
std::string InputName(const std::string &path);

// Reads all of `path` into `bytes`. False with `error` ("FILE: cannot be
// opened: REASON", "FILE: cannot be read: REASON", "out of memory while
// reading FILE", or the size limit, refused as soon as it is passed).
bool ReadInputFile(const std::string &path, uint64_t maxBytes, std::string &bytes, std::string &error);

// Reads the first `length` bytes of `name` (all of it when shorter)
// beneath `folder` (platform/open_input.h) into `bytes`, as ReadInputFile
// does; the messages name `folder` + `name`, and a symbolic link out of the
// folder is refused saying so. `overLimit`: whether it was `maxBytes` that
// stopped it.
bool ReadInputBeneath(const std::string &folder, const std::string &name, uint64_t length, uint64_t maxBytes,
                      std::string &bytes, std::string &error, bool &overLimit);

// The messages for an allocation that failed while reading `path` or
// while parsing what was read.
std::string OutOfMemoryReading(const std::string &path);
std::string OutOfMemoryParsing(const std::string &path);

}  // namespace tool
