// The files beside an input that its reader may read (a glTF file's
// external buffers), as the tool lets it: the reader's file access
// (formats/file_access.h) filled from platform/, the one place where such a
// file is opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/file_access.h"

namespace tool {

// The folder part of `input` as the system splits it (platform/windows_paths.h),
// up to its last entry, with its last separator: empty for the current
// folder, which is the folder of an input read from an open descriptor.
std::string FolderPart(const std::string &input);

// Files named relative to the folder of `input` (the current folder for "-"
// and the names that stand for a descriptor, such as /dev/stdin),
// each read as the tool reads its inputs (platform/input_file.h), but opened
// beneath that folder: no symbolic link leads out of it, and a name is a
// file there even when it looks like a descriptor's. The input's
// `inputBytes` and every file read here share one limit, `maxBytes`.
class FilesBeside : public FileAccess {
public:
    FilesBeside(const std::string &input, uint64_t inputBytes, uint64_t maxBytes);
    bool Read(const std::string &name, uint64_t length, std::string &bytes, std::string &error) const override;
    // The files Read was asked for, by the names the tool gives them (the
    // folder's part included), so that no output replaces one.
    const std::vector<std::string> &Asked() const { return asked_; }

private:
    std::string folder_;  // up to the input's own name: with its last separator, or empty for the current folder
    std::string input_;   // as messages name it
    uint64_t maxBytes_;
    mutable uint64_t read_;  // the input's bytes and those read here so far: never more than maxBytes_
    mutable std::vector<std::string> asked_;
};

}  // namespace tool
