// What the tool adds to the command's own words, in the user's terms: a hint
// after a refusal saying what to change, and the selected polygons that got
// no copy, found from the document before the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/selection.h"
#include "sim/document/document.h"

namespace tool {

// The scene as the user named it.
struct SceneNames {
    std::string foreground, background;  // file names as in messages; the same file for a lone object
    int fgLayer = 1, bgLayer = 1;        // LAYR numbers
    bool oneFile = false;
    SelectionReport selection;  // what --select found that selects nothing
};

// Whether the command's message is one of its refusals for want of memory.
bool IsMemoryRefusal(const std::string &message);

// The line that follows the command's refusal `message`, or empty when the
// tool has nothing to add.
std::string RefusalHint(const std::string &message, const sim::Document &document, uint32_t fg, uint32_t bg,
                        const SceneNames &names);

// The selected polygons of `fg` that the command passes over, by reason.
struct Uncopied {
    size_t selected = 0;
    struct Reason {
        const char *why;
        size_t count = 0;
        std::vector<uint32_t> first;  // the first few indexes
    };
    Reason fewPoints{"fewer than three points, so no normal", 0, {}};
    Reason noArea{"no area, so no normal", 0, {}};
    Reason tooLarge{"coordinates too large for a normal", 0, {}};
    size_t count() const { return fewPoints.count + noArea.count + tooLarge.count; }
};
Uncopied FindUncopied(const sim::Document &document, uint32_t fg);
// One warning line per reason ("56 of 1368 selected polygons get no copy: no
// area, so no normal (polygons 3, 17, 40, 41, 97 and 51 more)"), without prefix.
std::vector<std::string> DescribeUncopied(const Uncopied &uncopied);

}  // namespace tool
