// OBJ text parsed into a layer of its own, as the tool's reader parses it:
// the document, what the reader told of it, and its refusal if any.
#pragma once

#include <memory>
#include <string>

#include "formats/obj/obj_format.h"
#include "sim/document/document.h"

namespace tooltest {

struct ParsedObj {
    sim::Document document;
    uint32_t layer = 0;
    tool::ObjInfo info;
    std::string error;
    bool ok = false;
};

inline std::unique_ptr<ParsedObj> Parse(const std::string &text,
                                        tool::NumbersFrame frame = tool::NumbersFrame::LightWave) {
    auto parsed = std::make_unique<ParsedObj>();
    parsed->layer = parsed->document.AddLayer(sim::LayerRole::None);
    parsed->ok = tool::ParseObj(text, "t.obj", parsed->document, parsed->layer, parsed->info, parsed->error, frame);
    return parsed;
}

}  // namespace tooltest
