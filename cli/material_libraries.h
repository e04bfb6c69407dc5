// The mtllib lines of an OBJ result: those of each input, foreground first,
// each material library once, a relative name rewritten so that it names
// the same file from the result's folder (an absolute one is kept).
#pragma once

#include <string>
#include <vector>

namespace tool {

struct MtllibSource {
    std::string path;                       // the input file ("-": standard input, read from here)
    const std::vector<std::string> *lines;  // its mtllib lines, as read
};

// A library an input's mtllib lines name, and whether it is there: a
// relative name from the input's folder.
struct NamedLibrary {
    std::string name;
    bool found;
};
std::vector<NamedLibrary> LibrariesOf(const std::string &input, const std::vector<std::string> &lines);

// `output` is the result's path ("-": standard output, here). A library
// whose name from the result's folder OBJ cannot spell (a blank or '#' in a
// folder's name; the absolute path tried too) is left out, with a line in
// `warnings`.
std::vector<std::string> ResultMtllibs(const std::vector<MtllibSource> &inputs, const std::string &output,
                                       std::vector<std::string> *warnings = nullptr);

}  // namespace tool
