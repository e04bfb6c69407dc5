// The files beside an input that its reader reads (a glTF file's external
// buffers), reached only through what the caller hands the reader: formats
// open no file themselves. The caller decides where a name leads and what
// may be read there (the input's folder, its size limit, its rules for
// names that stand for descriptors).
#pragma once

#include <cstdint>
#include <string>

namespace tool {

class FileAccess {
public:
    virtual ~FileAccess() = default;
    // Reads the first `length` bytes (all, when the file is shorter) of the
    // file that `name` names, relative to the input's folder ('/' or '\'
    // between folders; the reader has already refused a scheme, an absolute
    // name and ".."), into `bytes`. False with `error` naming the file and
    // saying why.
    virtual bool Read(const std::string &name, uint64_t length, std::string &bytes, std::string &error) const = 0;
};

}  // namespace tool
