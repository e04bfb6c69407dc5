// The table of mesh formats (formats/mesh_format.h) in the help's words:
// the texts of the help, the option table and the man page name formats
// through fields that this fills in, so that a format added to the table
// shows everywhere.
#pragma once

#include <string>
#include <vector>

namespace tool {

// `text` with {extensions} (the written extensions, ".obj or .lwo"),
// {names} (the written formats' names, "obj or lwo") and {titles} (the read
// formats, "OBJ, LWOB and LWO2") and {default} (the title of the format of
// an output whose name does not say one, "OBJ") filled in.
std::string WithFormats(std::string text);

// One line per format of the table: its title, name and extensions, and
// what a written file of it cannot hold.
struct FormatLine {
    std::string term, meaning;
};
std::vector<FormatLine> FormatLines();

}  // namespace tool
