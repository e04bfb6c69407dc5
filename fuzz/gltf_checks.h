// The promises the glTF reader and writer keep for any bytes, shared by the
// fuzzer and the tests: an error naming the file, or a layer that the writer
// writes (both containers) and the reader reads back with as many polygons
// of each size (the writer's triangles counted for larger ones); each file
// beside the input asked for once.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "formats/gltf/gltf_format.h"
#include "sim/document/document.h"

// Polygons by corner count, larger ones as the triangles they become.
inline std::map<uint32_t, uint64_t> PolygonSizes(const sim::Document &document, uint32_t layer) {
    std::map<uint32_t, uint64_t> sizes;
    for (uint32_t p = 0; p < document.layer(layer).polygonCount(); ++p) {
        const uint32_t n = document.layer(layer).cornerCount(p);
        if (n > 3) sizes[3] += n - 2;
        else if (n > 0) ++sizes[n];
    }
    return sizes;
}

// Files beside the input made up on asking: any name holds up to 4 KiB of
// bytes that count up from its length, so that buffers both fit and fall
// short; each byte below 64, so that floats read from them are finite. A
// name asked for twice is kept, to be reported.
struct MadeUpFiles : tool::FileAccess {
    mutable std::set<std::string> asked;
    mutable bool askedTwice = false;
    bool Read(const std::string &name, uint64_t length, std::string &bytes, std::string &) const override {
        askedTwice = askedTwice || !asked.insert(name).second;
        bytes.resize(size_t(std::min<uint64_t>(length, 4096)));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((length + i) % 64);
        return true;
    }
};

// Null when the promises hold for `bytes`; otherwise what broke.
inline const char *CheckGltfBytes(const std::string &bytes) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    tool::GltfInfo info;
    std::string error;
    const MadeUpFiles files;
    const bool read = tool::ParseGltf(bytes, "input.gltf", &files, document, layer, info, error);
    if (files.askedTwice) return "a file beside the input was asked for twice";
    if (!read) return error.rfind("input.gltf: ", 0) == 0 ? nullptr : "an error that names no file";
    for (tool::GltfContainer container : {tool::GltfContainer::Glb, tool::GltfContainer::Embedded}) {
        std::string written, refusal;
        if (!tool::WriteGltf(
                document, {layer}, container, [&](std::string_view piece) { return written.append(piece), true; },
                &refusal))
            return refusal.empty() ? "the writer failed without saying why" : nullptr;  // e.g. beyond 32-bit floats
        sim::Document again;
        const uint32_t againLayer = again.AddLayer(sim::LayerRole::Foreground);
        tool::GltfInfo againInfo;
        if (!tool::ParseGltf(written, "written.gltf", nullptr, again, againLayer, againInfo, error))
            return "what the writer wrote does not read back";
        if (PolygonSizes(again, againLayer) != PolygonSizes(document, layer))
            return "the written file reads back with other polygons";
    }
    return nullptr;
}
