// The mesh file formats: one shape for every reader and every writer, and
// one table of formats (formats/format_table.cpp) that everything else asks
// which formats there are. Each format lives in a folder of its own
// (formats/obj/, formats/lwo/, formats/lwob/) and appears in the table as one
// row: its name, extensions, how its content is recognised, its reader, its
// writer and what it cannot hold. A reader fills new layers of a simulated
// document; a writer turns one document layer (with what the inputs brought
// along) into bytes for a sink. Formats know nothing of the command line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/lwo/lwo_object.h"
#include "platform/content_sink.h"
#include "sim/document/document.h"

namespace tool {

struct MeshFormat;

// One input file as read. Every format describes its layers as an object
// (formats/lwo/lwo_format.h): a format without layers reads as an object of
// one layer (SingleLayerObject).
struct MeshFile {
    const MeshFormat *format = nullptr;  // the table's row that read it
    uint64_t bytes = 0;                  // the file's size
    LwoObject object;                    // its layers in file order, and what an LWO2 writer keeps
    std::vector<std::string> mtllibs;    // material library lines (OBJ's mtllib), as written
    std::vector<std::string> warnings;   // what the reader dropped, each once, naming the file
};

// Reads `bytes` into new layers of `document`; `name` stands for the file in
// messages. False with `error` naming the file and where; the document may
// then hold part of the file.
using MeshReader = bool (*)(const std::string &bytes, const std::string &name, sim::Document &document, MeshFile &file,
                            std::string &error);

// What a writer is given: the layer to write, in the document, and what the
// inputs brought along for it.
struct MeshToWrite {
    const sim::Document &document;
    uint32_t layer;                           // the layer written (the result)
    const LwoObject &object;                  // the object the layer belongs to; a writer of objects writes it whole
    const std::vector<std::string> &mtllibs;  // material library lines, for a format that names them
    unsigned threads = 0;                     // for a writer that formats in parallel (0: its own choice)
};

// What a writer says besides the bytes.
struct WriteReport {
    std::string refusal;                // why the format cannot hold the mesh (found before any byte goes out)
    std::vector<std::string> warnings;  // what it could not hold and left out, with counts
};

// Writes the mesh to `sink` in pieces. False with `report.refusal` set when
// the format cannot hold it, or with it empty when the sink said no. The
// bytes are the same whatever `threads`.
using MeshWriter = bool (*)(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report);

// One row of the table.
struct MeshFormat {
    const char *name;   // the format's name for --format and in info --json: "obj"
    const char *title;  // in messages and info: "OBJ"
    // The names a file of this format takes, lower case with their dot.
    std::array<std::string_view, 2> extensions;
    // Whether `bytes` are this format's. Null for the one format that takes
    // what no other claims (OBJ text); the others are asked in table order.
    bool (*recognises)(std::string_view bytes);
    // How content is recognised, for messages: "a FORM of type LWO2".
    const char *signature;
    bool numberedLayers;     // its layers carry numbers (LAYR), as --fg-layer names them
    MeshReader read;         // null: not read
    MeshWriter write;        // null: not written
    const char *cannotHold;  // what a written file cannot hold, for the help

    bool HasExtension(std::string_view extension) const;
};

// Every format, in table order; the first that writes is the output's
// format where a name does not say one.
const std::vector<const MeshFormat *> &MeshFormats();
// The format of that --format name, or null.
const MeshFormat *FormatNamed(std::string_view name);
// The format that writes files of that extension (".obj"), else the first
// that reads them; null when none.
const MeshFormat *FormatOfExtension(std::string_view extension);
// The format whose content `bytes` are: the first row that recognises them,
// else the one that takes what no other claims.
const MeshFormat &FormatOfContent(std::string_view bytes);
// The format written where an output's name says none.
const MeshFormat &DefaultOutputFormat();

// For messages and the help: the names ("obj or lwo") or the extensions
// (".obj and .lwo") of the formats that write, or the titles of those that
// read ("OBJ, LWOB or LWO2"), `separator` between them and `lastSeparator`
// before the last.
std::string WrittenNames(const char *separator, const char *lastSeparator);
std::string WrittenExtensions(const char *separator, const char *lastSeparator);
std::string ReadTitles(const char *separator, const char *lastSeparator);

// The extension of the file name in `path`, lower case with its dot ("" for
// none; a name's leading dot starts no extension).
std::string Extension(const std::string &path);
// `path` with its extension (if any) replaced by `extension`.
std::string WithExtension(const std::string &path, const std::string &extension);

}  // namespace tool
