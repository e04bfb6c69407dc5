// The promises the OBJ reader keeps for any bytes, shared by the fuzzer and
// the regression tests: a clear error naming file and line, or a document
// that writes back to text reading to the same document.
#pragma once

#include <string>

#include "sim/document.h"
#include "tools/obj_format.h"

// Null when the promises hold for `text`; otherwise what broke.
inline const char *CheckObjText(const std::string &text) {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo info;
    std::string error;
    if (!tool::ParseObj(text, "input.obj", document, layer, info, error))
        return error.rfind("input.obj:", 0) == 0 ? nullptr : "an error that names no file and line";
    const std::string written = tool::FormatObj(document, layer, info.mtllibs);
    sim::Document again;
    uint32_t againLayer = again.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo againInfo;
    if (!tool::ParseObj(written, "written.obj", again, againLayer, againInfo, error)) return "our own output does not read";
    if (sim::DescribeDocument(again) != sim::DescribeDocument(document)) return "what was written reads to another document";
    if (tool::FormatObj(again, againLayer, againInfo.mtllibs) != written) return "writing what was read back changed the text";
    return nullptr;
}
