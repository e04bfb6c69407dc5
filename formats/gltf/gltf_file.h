// A glTF file opened: its JSON parsed and every buffer's bytes at hand, each
// checked to hold the byteLength it declares. A .glb's first buffer is its
// BIN chunk; other buffers come from data: URIs or, through the caller's
// file access (formats/file_access.h), from files named by a relative URI.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/gltf/gltf_format.h"

namespace tool::gltf {

struct File {
    nlohmann::json json;
    std::vector<std::string_view> buffers;  // by index, each exactly its byteLength
    uint64_t bytes = 0;                     // the file's own and its external files' as read: all it can describe
    std::deque<std::string> held;           // the bytes of data: URIs and external files, which buffers view
};

// False with `error` saying what is wrong (without the file's name).
// `files` may be null: an external buffer is then refused. Each external
// file is asked for once, however many buffers name it, and only as far as
// the longest of them reaches. `bytes` must outlive `file`: a GLB's BIN
// chunk is viewed where it lies.
bool Open(const std::string &bytes, const FileAccess *files, File &file, std::string &error);

// Why a URI may not name a file beside the glTF file (a scheme, an absolute
// path, a way up out of its folder); empty when it may. `path` gets the
// URI percent-decoded.
std::string ExternalUriFault(const std::string &uri, std::string &path);

}  // namespace tool::gltf
