// The promises the OBJ reader keeps for any bytes, shared by the fuzzer and
// the regression tests: a clear error naming file and line, a refusal of a
// name OBJ cannot hold, or a document that writes back to text reading to
// the same document.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sim/document/document.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"

// The document's description without maps that hold no value (OBJ has no
// way to write a map without values: `vt` lines no face uses make one), the
// maps in order of their description: OBJ keeps no order of maps (its `v`
// lines, and with them the colours, come before the `vt` lines).
inline std::string DescribeWithoutEmptyMaps(const sim::Document &document) {
    const std::string text = sim::DescribeDocument(document);
    std::string kept;
    std::vector<std::string> maps;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 5, "vmap ") == 0) maps.emplace_back();
        if (maps.empty()) kept.append(text, at, end - at);
        else maps.back().append(text, at, end - at);
        at = end;
    }
    std::sort(maps.begin(), maps.end());
    for (const std::string &map : maps)
        if (map.find("\n  ") != std::string::npos) kept += map;  // a map with values
    return kept;
}

// A byte OBJ cannot hold in a name: a control character other than the line
// feed that ends lines (an mtllib line keeps its tabs and inner CRs).
inline bool HoldsControlCharacter(const std::string &text) {
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) return true;
    return false;
}

// Null when the promises hold for `text`; otherwise what broke.
inline const char *CheckObjText(const std::string &text) {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo info;
    std::string error;
    if (!tool::ParseObj(text, "input.obj", document, layer, info, error))
        return error.rfind("input.obj:", 0) == 0 ? nullptr : "an error that names no file and line";
    std::string refusal;
    const std::string written = tool::FormatObj(document, layer, info.mtllibs, &refusal);
    if (!refusal.empty()) return HoldsControlCharacter(text) ? nullptr : "a name refused that OBJ can hold";
    sim::Document again;
    uint32_t againLayer = again.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo againInfo;
    if (!tool::ParseObj(written, "written.obj", again, againLayer, againInfo, error))
        return "our own output does not read";
    if (DescribeWithoutEmptyMaps(again) != DescribeWithoutEmptyMaps(document))
        return "what was written reads to another document";
    if (tool::FormatObj(again, againLayer, againInfo.mtllibs) != written)
        return "writing what was read back changed the text";
    return nullptr;
}
