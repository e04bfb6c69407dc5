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

// Files named relative to the folder of `input` (the current folder for "-"
// and the names that stand for a descriptor, such as /dev/stdin),
// each read as the tool reads its inputs (platform/input_file.h) within
// `maxBytes`, but opened beneath that folder: no symbolic link leads out of
// it, and a name is a file there even when it looks like a descriptor's.
class FilesBeside : public FileAccess {
public:
    FilesBeside(const std::string &input, uint64_t maxBytes);
    bool Read(const std::string &name, std::string &bytes, std::string &error) const override;
    // The files Read was asked for, by the names the tool gives them (the
    // folder's part included), so that no output replaces one.
    const std::vector<std::string> &Asked() const { return asked_; }

private:
    std::string folder_;  // up to the input's own name: with its last separator, or empty for the current folder
    uint64_t maxBytes_;
    mutable std::vector<std::string> asked_;
};

}  // namespace tool
