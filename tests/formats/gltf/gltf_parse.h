// glTF bytes parsed into a layer of their own, as the tool's reader parses
// them: the document, what the reader told of it, and its refusal if any.
#pragma once

#include <memory>
#include <string>

#include "formats/gltf/gltf_format.h"
#include "sim/document/document.h"

namespace tooltest {

struct GltfRead {
    sim::Document document;
    uint32_t layer = 0;
    tool::GltfInfo info;
    std::string error;
    bool ok = false;
};

// `files` answers for the files beside it; none: an external buffer is refused.
inline std::unique_ptr<GltfRead> ReadGltf(const std::string &bytes, const tool::FileAccess *files = nullptr) {
    auto read = std::make_unique<GltfRead>();
    read->layer = read->document.AddLayer(sim::LayerRole::None);
    read->ok = tool::ParseGltf(bytes, "t.gltf", files, read->document, read->layer, read->info, read->error);
    return read;
}

}  // namespace tooltest
