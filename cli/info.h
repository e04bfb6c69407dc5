// quorvane info: what mesh files hold, as text or JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "formats/mesh_format.h"
#include "platform/input_file.h"

namespace tool {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    bool quiet = false;
    bool progress = false;  // `err` is a terminal: show the reading and parsing there
    uint64_t maxInputBytes = kDefaultMaxInputBytes;
    NumbersFrame objFrame = NumbersFrame::LightWave;  // the frame of OBJ files' numbers
};

// Reads every file, then shows them all on `out`; on the first file that
// cannot be read, says why on `err` and shows nothing.
int RunInfo(const InfoOptions &options, std::FILE *out, std::FILE *err);

}  // namespace tool
