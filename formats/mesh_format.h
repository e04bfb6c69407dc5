// The mesh file formats: one shape for every reader and every writer, and
// one table of formats (formats/format_table.cpp) that everything else asks
// which formats there are and what each can do. Each format lives in a
// folder of its own (formats/obj/, formats/lwo/, formats/lwob/,
// formats/gltf/) and appears in the table as one row: its name, extensions,
// how its content is recognised, its reader, its writer and what a written
// file of it cannot hold. A reader fills new layers of a simulated document
// and keeps what else its format's writer will want; a writer turns a
// document layer (with what the inputs kept) into bytes for a sink. Formats
// know nothing of the command line and reach no system: what they need
// comes in their options.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/copy_instances.h"
#include "formats/file_access.h"
#include "platform/content_sink.h"
#include "sim/document/document.h"

namespace tool {

struct MeshFormat;

// A layer of a file as read: the document layer that holds it and how the
// file names it.
struct FileLayer {
    int number = 1;                  // its number in the file (LWO2's LAYR); 1 for a format without layers
    std::string name = {};           // its name in the file; empty for none
    std::optional<int> parent = {};  // the number of its parent layer, where the file names one
    uint32_t documentLayer = 0;
    // The vertex maps (type, name) the file gives this layer, with values
    // or without (a map without values still exists in Modeler); a format
    // that names no map without values leaves it empty.
    std::set<std::pair<LWID, std::string>> maps = {};
    std::array<float, 3> pivot = {0, 0, 0};  // the point it turns about (LWO2's LAYR pivot), in the document's frame
};

// The one layer of a file whose format has no layers.
inline std::vector<FileLayer> OneLayer(uint32_t documentLayer) {
    return {FileLayer{.number = 1, .documentLayer = documentLayer}};
}
// The layer of that number, or null.
const FileLayer *LayerNumbered(const std::vector<FileLayer> &layers, int number);
// "1, 2, 5" ("none" for no layer), for messages.
std::string LayerNumbers(const std::vector<FileLayer> &layers);

// A surface's base colour (red, green, blue in [0, 1]) as an input gives it.
struct SurfaceBaseColour {
    std::string surface;
    std::array<float, 3> rgb;
};

// What a format keeps of a file beyond the document's layers, for its own
// writer (LWO2: the chunks it does not read, as bytes; OBJ: its mtllib
// lines). Only that format's code looks inside; the tool hands it on. Each
// format declares its kind beside its reader (formats/lwo/lwo_object.h,
// formats/obj/obj_format.h).
class KeptByFormat {
public:
    virtual ~KeptByFormat() = default;
    // The names of the surfaces whose settings it keeps (LWO2's SURF
    // chunks), which a format without them loses: none by default.
    virtual std::vector<std::string> SurfaceSettings() const { return {}; }
    // The names of the surfaces whose glTF material says more than its name
    // (factors, textures), which a format without them loses: none by default.
    virtual std::vector<std::string> MaterialSettings() const { return {}; }
    // The base colours it gives surfaces (LWO2's COLR, an OBJ library's Kd),
    // for a writer of materials: none by default.
    virtual std::vector<SurfaceBaseColour> BaseColours() const { return {}; }

protected:
    KeptByFormat() = default;
    KeptByFormat(const KeptByFormat &) = default;
    KeptByFormat &operator=(const KeptByFormat &) = default;
};

// What the inputs keep for the writers, most particular first (what the
// tool made of both inputs, then the foreground file's own): a writer reads
// the first of its own format's kind and passes over the others.
using KeptList = std::vector<const KeptByFormat *>;
template <typename Kept>
const Kept *FirstKept(const KeptList &kept) {
    for (const KeptByFormat *entry : kept)
        if (const Kept *mine = dynamic_cast<const Kept *>(entry)) return mine;
    return nullptr;
}

// The background file's kept object, handed to the writers after the
// foreground's for the looks of the copies' surfaces (base colours, glTF
// materials) alone: wrapped, so that no writer takes it for the file it
// writes.
struct BackgroundKept : KeptByFormat {
    explicit BackgroundKept(const KeptByFormat *kept) : kept(kept) {}
    const KeptByFormat *kept;
};

// The frame a file's numbers are in, for a format that defines none (OBJ):
// LightWave's, as the document holds it (the numbers kept as they are), or
// a right-handed one (+Y up, +Z toward the viewer), converted as glTF's is
// (formats/gltf/gltf_frame.h: Z inverted, each face's corners reversed with
// the first kept).
enum class NumbersFrame : uint8_t { LightWave, RightHanded };

// What a reader is given besides the bytes and the file's name.
struct ReadOptions {
    const FileAccess *files = nullptr;  // the files beside the input; null: none can be read
    NumbersFrame frame = NumbersFrame::LightWave;  // for a format of no frame of its own
    // Copies to write as instances of the background, where the row says it
    // can (MeshFormat::instances); null: every copy as points and polygons.
    const CopyInstances *instances = nullptr;
};

// One input file as read.
struct MeshFile {
    const MeshFormat *format = nullptr;        // the table's row that read it
    uint64_t bytes = 0;                        // the file's size
    std::vector<FileLayer> layers;             // in file order
    std::shared_ptr<const KeptByFormat> kept;  // what its format keeps beyond the layers; null: nothing
    std::vector<std::string> warnings;         // what the reader dropped, each once, naming the file
    std::vector<std::string> besideFiles;      // files read beside it (glTF buffers), as the tool names them
};

// Reads `bytes` into new layers of `document`; `name` stands for the file in
// messages. False with `error` naming the file and where; the document may
// then hold part of the file.
using MeshReader = bool (*)(const std::string &bytes, const std::string &name, const ReadOptions &options,
                            sim::Document &document, MeshFile &file, std::string &error);

// What a writer is given besides the mesh.
struct WriteOptions {
    unsigned threads = 1;  // for a writer that formats in parallel: at most this many (0 counts as 1)
    NumbersFrame frame = NumbersFrame::LightWave;  // for a format of no frame of its own
    // Copies to write as instances of the background, where the row says it
    // can (MeshFormat::instances); null: every copy as points and polygons.
    const CopyInstances *instances = nullptr;
};

// What a writer is given: the layer to write, in the document, and what the
// inputs brought along for it.
struct MeshToWrite {
    const sim::Document &document;
    uint32_t layer;                        // the layer written (the result)
    const std::vector<FileLayer> &layers;  // its file's layers, `layer` among them; a writer of layers writes them all
    KeptList kept;                         // what the inputs kept for writers (see KeptList)
    WriteOptions options;
};

// What a writer says besides the bytes.
struct WriteReport {
    std::string refusal;                // why the format cannot hold the mesh (found before any byte goes out)
    std::vector<std::string> warnings;  // what it could not hold and left out, with counts
};

// Writes the mesh to `sink` in pieces. False with `report.refusal` set when
// the format cannot hold it, or with it empty when the sink said no. The
// bytes are the same whatever `options.threads`.
using MeshWriter = bool (*)(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report);

// What the tool itself looks for in what the inputs brought, beyond what a
// writer reports: where a format cannot hold it, the tool warns.
enum class InputContent : uint8_t {
    None,               // nothing: the writer refuses or warns in its own words
    OtherLayers,        // the foreground file's layers besides the result (the format holds one)
    SurfaceSettings,    // the surface settings an input keeps (KeptByFormat::SurfaceSettings)
    MaterialLibraries,  // the material libraries the inputs name (OBJ's mtllib lines)
    MaterialSettings,   // the glTF material settings an input keeps (KeptByFormat::MaterialSettings)
};

// The points of a layer the writer would write, known before the command runs.
struct LayerCount {
    int number;  // FileLayer::number
    uint64_t points;
};
// The writer's own refusal of layers of these counts (the layers it writes,
// in order), in its words; empty when it would write them.
using Foresight = std::string (*)(const std::vector<LayerCount> &layers);

// What a writer does with what its format cannot hold.
enum class Fate : uint8_t {
    Refused,  // it refuses the mesh, before the first byte
    LeftOut,  // it writes the rest, and a warning counts what it left out
};

// One thing a written file of a format cannot hold.
struct CannotHold {
    const char *what;  // for the help: "more than 16,777,216 points in a layer"
    Fate fate;
    InputContent content = InputContent::None;
    Foresight foresee = nullptr;  // where the refusal can be known from the counts, before the command runs
    const char *keeps = nullptr;  // for the warning of a content left out: what is kept of it ("their names only")
};

// One row of the table.
struct MeshFormat {
    const char *name;   // the format's name for --format and in info --json: "obj"
    const char *title;  // in messages and info: "OBJ"
    // The names a file of this format takes, lower case with their dot.
    std::array<std::string_view, 2> extensions;
    // Whether `bytes` are this format's. Null for a row not read, and for the
    // one format that takes what no other claims (OBJ text); the others are
    // asked in table order.
    bool (*recognises)(std::string_view bytes) = nullptr;
    // How content is recognised, for messages: "a FORM of type LWO2". Only
    // for a row that recognises content.
    const char *signature = nullptr;
    bool numberedLayers = false;  // its layers carry numbers (LAYR), as --fg-layer names them
    MeshReader read = nullptr;    // null: not read
    MeshWriter write = nullptr;   // null: not written
    // What a written file cannot hold: the help lists it, the tool warns of
    // the input content it names and foresees its refusals.
    std::vector<CannotHold> cannotHold = {};
    const char *writtenAs = nullptr;  // how a written file holds what it does, for the help; may be null
    bool instances = false;           // its writer takes WriteOptions::instances

    bool HasExtension(std::string_view extension) const;
    // Whether a written file holds that content of the inputs.
    bool Holds(InputContent content) const;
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
