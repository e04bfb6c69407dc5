// A glTF file opened: its JSON parsed and every buffer's bytes at hand, each
// checked to hold the byteLength it declares. A .glb's first buffer is its
// BIN chunk; other buffers come from data: URIs or, through the caller's
// file access (formats/file_access.h), from files named by a relative URI.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/gltf/gltf_format.h"

namespace tool::gltf {

struct File {
    nlohmann::json json;
    std::vector<std::string> buffers;  // by index, each exactly its byteLength
};

// False with `error` saying what is wrong (without the file's name).
// `files` may be null: an external buffer is then refused.
bool Open(const std::string &bytes, const FileAccess *files, File &file, std::string &error);

// Why a URI may not name a file beside the glTF file (a scheme, an absolute
// path, a way up out of its folder); empty when it may. `path` gets the
// URI percent-decoded.
std::string ExternalUriFault(const std::string &uri, std::string &path);

}  // namespace tool::gltf
