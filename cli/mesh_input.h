// One input mesh file read into the simulated document: an LWO2 object, a
// LightWave 5 (LWOB) object of one layer, or an OBJ mesh taken as an object
// of one layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/document/document.h"
#include "formats/lwo/lwo_format.h"
#include "formats/obj/obj_format.h"

namespace tool {

enum class InputFormat { Obj, Lwo2, Lwob };
// "OBJ", "LWO2", "LWOB".
const char *InputFormatName(InputFormat format);

struct MeshInput {
    InputFormat format = InputFormat::Obj;
    bool lwo = false;    // a LightWave object (LWO2 or LWOB), whose layers have LAYR numbers
    uint64_t bytes = 0;  // the file's size
    LwoObject object;
    ObjInfo obj;  // an OBJ's mtllib lines; the warnings of any reader
};

// Reads `path` ("-": standard input) into new layers of `document`. Its
// content, not its name, says what it is: a FORM of type LWO2 or LWOB, or
// else OBJ text (a FORM of another type is refused as no object). False
// with `error` naming the file. `reading` (may be empty) hears the size once
// the bytes are in, before they are parsed.
bool LoadMesh(const std::string &path, uint64_t maxBytes, sim::Document &document, MeshInput &input, std::string &error,
              const std::function<void(uint64_t bytes)> &reading = {});

// Whether an OBJ reader's warning is the one about dropped vertex normals,
// which `info` leaves out (it writes nothing, so drops nothing): nearly
// every OBJ has them.
bool IsNormalsNote(const std::string &warning);

}  // namespace tool
