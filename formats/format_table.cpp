// The table of mesh formats. A new format is a folder of its own beside
// obj/, lwo/, lwob/ and gltf/ (its CMakeLists.txt adds its sources to
// quorvane_formats) and one row here, its fields named; a field left out
// is null, false or empty.
#include <algorithm>
#include <cctype>

#include "formats/gltf/gltf_format.h"
#include "formats/lwo/lwo_format.h"
#include "formats/lwob/lwob_format.h"
#include "formats/mesh_format.h"
#include "formats/obj/obj_format.h"

namespace tool {

namespace {

// What the inputs may bring that a format's writer passes over.
constexpr CannotHold kNoSurfaceSettings{"surface settings (LWO2 SURF chunks; the names are kept)", Fate::LeftOut,
                                        InputContent::SurfaceSettings, nullptr, "their names only"};
// Listed by the LWO2 row only: the glTF rows use kGltfMaterialLibraries, since they keep the Kd
// colours as well as the names.
constexpr CannotHold kNoMaterialLibraries{"material libraries (OBJ mtllib lines)", Fate::LeftOut,
                                          InputContent::MaterialLibraries, nullptr, "their names"};
// Shared by the OBJ and LWO2 rows. The glTF rows have no entry with this content, so Holds answers
// true for them.
constexpr CannotHold kNoMaterialSettings{"glTF material settings (factors, textures, images; the names are kept)",
                                         Fate::LeftOut, InputContent::MaterialSettings, nullptr, "their names only"};
// glTF keeps a surface's base colour as its material's.
constexpr CannotHold kGltfSurfaceSettings{"surface settings beyond the colour (LWO2 SURF chunks; the names and COLR "
                                          "colours are kept)",
                                          Fate::LeftOut, InputContent::SurfaceSettings, nullptr,
                                          "their names and colours (COLR) only"};
// Carries the same content as kNoMaterialLibraries, so Holds answers false for glTF too, although
// the colours survive; only the texts tell the two apart.
constexpr CannotHold kGltfMaterialLibraries{"material libraries (OBJ mtllib lines; the names and Kd colours are kept)",
                                            Fate::LeftOut, InputContent::MaterialLibraries, nullptr,
                                            "their names and colours (Kd)"};

// What glTF cannot hold in either container, and `more` for one of them.
std::vector<CannotHold> GltfCannotHold(std::initializer_list<CannotHold> more = {}) {
    // The gltf and glb rows both start from this list, so a limit added here shows in both; one
    // that concerns a single container belongs in that row's `more`.
    std::vector<CannotHold> list = {
        {"a position beyond 32-bit floats", Fate::Refused},
        {"a UV that is not finite", Fate::Refused},
        kGltfSurfaceSettings,
        kGltfMaterialLibraries,
        {"UV maps beyond the first", Fate::LeftOut},
        {"weight and other vertex maps", Fate::LeftOut},
        {"polygon tags other than one part per polygon (smoothing groups among them)", Fate::LeftOut},
        {"the types of polygons other than faces", Fate::LeftOut},
        {"polygons without corners", Fate::LeftOut},
        {"points on no polygon", Fate::LeftOut},
    };
    // Extras follow the shared entries: gltf passes none and has 10 entries, glb adds its 4 GiB
    // limit and has 11.
    list.insert(list.end(), more);
    return list;
}

// Content is asked in this order, so LWOB comes before LWO2 (which takes
// any FORM); OBJ, which takes what no other claims, is first among the
// writers: the output's format where a name says none.
const std::vector<MeshFormat> &Table() {
    // Built on the first call and kept until the program ends, so the row pointers that
    // MeshFormats hands out stay valid. Designated initializers must follow the order in which
    // MeshFormat declares its fields, so a new row has to keep that order too.
    static const std::vector<MeshFormat> table = {
        {
            .name = "obj",
            .title = "OBJ",
            .extensions = {".obj"},
            .read = ReadObjMesh,
            .write = WriteObjMesh,
            .cannotHold =
                {
                    {"a surface, group, smoothing group or object name that would not read back as itself",
                     Fate::Refused},
                    {"an mtllib line with a control character", Fate::Refused},
                    {"a position, UV, normal or colour that is not finite", Fate::Refused},
                    {"the foreground object's other layers", Fate::LeftOut, InputContent::OtherLayers},
                    kNoSurfaceSettings,
                    kNoMaterialSettings,
                    {"a second UV map on a polygon or colour map on a point", Fate::LeftOut},
                    {"vertex maps other than UVs, one normal map and one colour per point", Fate::LeftOut},
                    {"the normals of lines and points", Fate::LeftOut},
                    {"polygon tags beyond one group, smoothing group and object name", Fate::LeftOut},
                    {"the types of polygons other than faces", Fate::LeftOut},
                    {"polygons without corners", Fate::LeftOut},
                },
            .writtenAs = "a point's colour follows its position (RGB or RGBA), one- and two-corner polygons are p "
                         "and l elements",
        },
        {
            .name = "lwob",
            .title = "LWOB",
            .extensions = {".lwo"},
            .recognises = IsLwobForm,
            .signature = "FORM of type LWOB at byte 0",
            .numberedLayers = true,
            .read = ReadLwobMesh,
        },
        {
            .name = "lwo",
            .title = "LWO2",
            .extensions = {".lwo"},
            .recognises = IsIffForm,
            .signature = "FORM of type LWO2 or LWOB at byte 0",
            .numberedLayers = true,
            .read = ReadLwoMesh,
            .write = WriteLwoMesh,
            .cannotHold =
                {
                    {"more than 16,777,216 points in a layer", Fate::Refused, InputContent::None, ForeseeLwoRefusal},
                    {"more than 65,536 tag names", Fate::Refused},
                    {"more than 1,023 corners in a polygon", Fate::Refused},
                    {"a coordinate beyond 32-bit floats", Fate::Refused},
                    {"a vertex map value that is not finite", Fate::Refused},
                    {"a chunk past 4 GiB", Fate::Refused},
                    kNoMaterialLibraries,
                    kNoMaterialSettings,
                    {"OBJ object names", Fate::LeftOut},
                },
            .writtenAs = "positions are stored as 32-bit floats",
        },
        {
            .name = "gltf",
            .title = "glTF",
            .extensions = {".gltf"},
            .recognises = IsGltfJson,
            .signature = "JSON text (an object)",
            .read = ReadGltfMesh,
            .write = WriteGltfMesh,
            .cannotHold = GltfCannotHold(),
            .writtenAs = "polygons are triangulated, the buffer is embedded",
            .instances = true,
        },
        {
            .name = "glb",
            .title = "GLB",
            .extensions = {".glb"},
            .recognises = IsGlb,
            .signature = "the GLB magic \"glTF\" at byte 0",
            .read = ReadGltfMesh,
            .write = WriteGlbMesh,
            .cannotHold = GltfCannotHold({{"a file past 4 GiB", Fate::Refused}}),
            .writtenAs = "polygons are triangulated",
            .instances = true,
        },
    };
    return table;
}

// The last separator stands only before the last item: obj, lwo and glb with ", " and " or " give
// "obj, lwo or glb". The test for the first item comes first, so a single item gets no separator;
// an empty list gives an empty string.
std::string Joined(const std::vector<std::string> &items, const char *separator, const char *lastSeparator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? lastSeparator : separator) + items[i];
    return text;
}

// Where the extension's dot stands, or npos when the name has none. A dot before the last slash
// belongs to a folder: in "v1.2/mesh" the dot is at 2 and the name starts at 5, so there is no
// extension. The test is <= and not <, so that a name whose only dot is its first character, such
// as ".obj", counts as a bare name.
size_t ExtensionDot(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

}  // namespace

// Compares the exact spelling, dot and case included, so the argument must be in the lower-case
// form that Extension returns. An empty extension matches no format, even if a row were to list an
// empty one.
bool MeshFormat::HasExtension(std::string_view extension) const {
    return !extension.empty() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// A content counts as held unless an entry of cannotHold carries it, whatever that entry's fate:
// OtherLayers is listed by OBJ, so OBJ answers false and LWO2 true. The lwob row lists nothing and
// so answers true for every content, though it has no writer.
bool MeshFormat::Holds(InputContent content) const {
    return std::none_of(cannotHold.begin(), cannotHold.end(),
                        [content](const CannotHold &unheld) { return unheld.content == content; });
}

// Pointers to the rows of Table(), in table order, gathered once on the first call. The lookups
// below depend on that order wherever the first match wins.
const std::vector<const MeshFormat *> &MeshFormats() {
    static const std::vector<const MeshFormat *> formats = [] {
        std::vector<const MeshFormat *> rows;
        for (const MeshFormat &row : Table()) rows.push_back(&row);
        return rows;
    }();
    return formats;
}

// Matches the short name with its case: "glb" finds a row, "GLB" finds none and gives null.
const MeshFormat *FormatNamed(std::string_view name) {
    for (const MeshFormat *format : MeshFormats())
        if (name == format->name) return format;
    return nullptr;
}

// A format that writes wins over one that only reads, wherever they stand in the table. For ".lwo"
// the scan meets lwob first and remembers it, then reaches lwo, which has a writer, and returns
// that. An extension no row lists gives null.
const MeshFormat *FormatOfExtension(std::string_view extension) {
    const MeshFormat *reader = nullptr;
    for (const MeshFormat *format : MeshFormats()) {
        if (!format->HasExtension(extension)) continue;
        if (format->write) return format;
        if (!reader) reader = format;
    }
    return reader;
}

// Returns the first readable format whose recogniser accepts the bytes. OBJ has no recogniser and
// heads the table, so it is set aside while the others are asked; taken at once, it would claim
// every input.
const MeshFormat &FormatOfContent(std::string_view bytes) {
    const MeshFormat *fallback = nullptr;
    for (const MeshFormat *format : MeshFormats()) {
        if (!format->read) continue;
        if (!format->recognises) fallback = format;
        else if (format->recognises(bytes)) return *format;
    }
    // The table must keep a readable row without a recogniser, or this dereferences null. With two
    // such rows the later one would be used, since each overwrites the fallback.
    return *fallback;
}

// Takes the first writing row in table order, so reordering the rows can change the default
// output.
const MeshFormat &DefaultOutputFormat() {
    for (const MeshFormat *format : MeshFormats())
        if (format->write) return *format;
    return *MeshFormats().front();
}

// With ", " and " or " the present rows give "obj, lwo, gltf or glb"; lwob is passed over because
// it has no writer.
std::string WrittenNames(const char *separator, const char *lastSeparator) {
    std::vector<std::string> names;
    for (const MeshFormat *format : MeshFormats())
        if (format->write) names.push_back(format->name);
    return Joined(names, separator, lastSeparator);
}

// Duplicates are not removed: two writers sharing an extension would list it twice. At present
// .lwo appears once, because lwob, which shares it, has no writer.
std::string WrittenExtensions(const char *separator, const char *lastSeparator) {
    std::vector<std::string> extensions;
    for (const MeshFormat *format : MeshFormats())
        if (format->write)
            for (std::string_view extension : format->extensions)
                if (!extension.empty()) extensions.emplace_back(extension);
    return Joined(extensions, separator, lastSeparator);
}

// Goes by readers and takes titles, so LWOB, absent from the written lists, appears here.
std::string ReadTitles(const char *separator, const char *lastSeparator) {
    std::vector<std::string> titles;
    for (const MeshFormat *format : MeshFormats())
        if (format->read) titles.push_back(format->title);
    return Joined(titles, separator, lastSeparator);
}

// Only the last extension counts, and it keeps its dot: "Scan.OBJ" gives ".obj" and "a.tar.gz"
// gives ".gz". A path without one gives an empty string.
std::string Extension(const std::string &path) {
    const size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    // tolower is undefined for negative values other than EOF, and a char above 127 may be
    // negative, hence the cast to unsigned char.
    for (char &c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Replaces the last extension, or appends where there is none: with ".glb", "out/mesh.lwo" becomes
// "out/mesh.glb" and "v1.2/mesh" becomes "v1.2/mesh.glb". `extension` must bring its own dot.
std::string WithExtension(const std::string &path, const std::string &extension) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

}  // namespace tool
