// The mtllib lines of an OBJ result: those of each input, foreground first,
// each material library once, a relative name rewritten so that it names
// the same file from the result's folder (an absolute one is kept). The one
// part of the tool that reads and makes what OBJ keeps of a file (ObjKept).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mesh_format.h"
#include "platform/input_file.h"

namespace tool {

// The mtllib lines an input keeps, as read (none for a format without them).
const std::vector<std::string> &MtllibLinesOf(const MeshFile &file);
// Gives an OBJ input's kept lines the base colours (Kd) of the libraries
// they name (formats/obj/mtl_colours.h), first library first, each read as
// the inputs are, within `maxBytes`, and named among the files read beside
// the input (so that no output replaces one). A library that is missing or
// cannot be read gives no colour; the run goes on without it.
void ReadLibraryColours(const std::string &input, uint64_t maxBytes, MeshFile &file);
// The result's lines as an OBJ writer takes them (the first of the result's KeptList).
std::shared_ptr<const KeptByFormat> KeptMtllibs(std::vector<std::string> lines);

struct MtllibSource {
    std::string path;                       // the input file ("-": standard input, read from here)
    const std::vector<std::string> *lines;  // its mtllib lines, as read
    uint64_t maxBytes = kDefaultMaxInputBytes;  // the most a library of it may hold to be read
};

// A library an input's mtllib lines name, and whether it is there: a
// relative name looked for beneath the input's folder without a symbolic
// link leading out of it (as glTF's buffers are read, cli/files_beside.h).
// One outside that folder (absolute, up through "..", or through a link
// out) is not looked for, and says why, so that an input cannot learn what
// lies outside.
struct NamedLibrary {
    std::string name;
    bool found;
    std::string notLookedFor;  // why, for a library outside the folder; else empty
};
std::vector<NamedLibrary> LibrariesOf(const std::string &input, const std::vector<std::string> &lines);

// Reads the library `name`, from a mtllib line of `input`, into `bytes`:
// only one LibrariesOf would find (beneath the input's folder, no link out
// of it) and of at most `maxBytes`. False where it is not read.
bool ReadLibrary(const std::string &input, std::string_view name, uint64_t maxBytes, std::string &bytes);

// `output` is the result's path ("-": standard output, here). A library
// whose name from the result's folder OBJ cannot spell (a blank or '#' in a
// folder's name; the absolute path tried too) is left out, with a line in
// `warnings`.
std::vector<std::string> ResultMtllibs(const std::vector<MtllibSource> &inputs, const std::string &output,
                                       std::vector<std::string> *warnings = nullptr);

}  // namespace tool
