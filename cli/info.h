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

// Reads every file and shows on `out` each one that could be read (as text,
// each as soon as it is read; as JSON, one document at the end); for each
// that could not, says why on `err`, then names them all there at the end
// and fails (kExitFailed), as GNU tools do.
int RunInfo(const InfoOptions &options, std::FILE *out, std::FILE *err);

}  // namespace tool
