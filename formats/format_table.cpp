// The table of mesh formats. A new format is a folder of its own beside
// obj/, lwo/, lwob/ and gltf/ (its CMakeLists.txt adds its sources to
// quorvane_formats) and one row here.
#include <algorithm>
#include <cctype>

#include "formats/gltf/gltf_format.h"
#include "formats/lwo/lwo_format.h"
#include "formats/lwob/lwob_format.h"
#include "formats/mesh_format.h"
#include "formats/obj/obj_format.h"

namespace tool {

namespace {

// Content is asked in this order, so LWOB comes before LWO2 (which takes
// any FORM); OBJ, which takes what no other claims, is first among the
// writers: the output's format where a name says none.
const MeshFormat kTable[] = {
    {"obj",
     "OBJ",
     {".obj"},
     nullptr,
     "text that no other format claims",
     false,
     ReadObjMesh,
     WriteObjMesh,
     "a surface name or mtllib line with a control character (refused); a second UV map on a polygon, "
     "vertex maps other than UVs, polygon types other than faces, points and lines (left out, counted in a "
     "warning)"},
    {"lwob", "LWOB", {".lwo"}, IsLwobForm, "FORM of type LWOB at byte 0", true, ReadLwobMesh, nullptr, nullptr},
    {"lwo",
     "LWO2",
     {".lwo"},
     IsIffForm,
     "FORM of type LWO2 or LWOB at byte 0",
     true,
     ReadLwoMesh,
     WriteLwoMesh,
     "more than 16,777,216 points in a layer, 65,536 tag names or 1,023 corners in a polygon, a coordinate beyond "
     "32-bit floats, a chunk past 4 GiB (refused); positions are stored as 32-bit floats"},
    {"gltf",
     "glTF",
     {".gltf"},
     IsGltfJson,
     "JSON text (an object)",
     false,
     ReadGltfMesh,
     WriteGltfMesh,
     "a position beyond 32-bit floats (refused); UV maps beyond the first, weight and other vertex maps, polygon "
     "types other than faces, points on no polygon (left out, counted in a warning); polygons are triangulated, "
     "the buffer is embedded"},
    {"glb",
     "GLB",
     {".glb"},
     IsGlb,
     "the GLB magic \"glTF\" at byte 0",
     false,
     ReadGltfMesh,
     WriteGlbMesh,
     "as glTF, and a file past 4 GiB (refused)"},
};

std::string Joined(const std::vector<std::string> &items, const char *separator, const char *lastSeparator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? lastSeparator : separator) + items[i];
    return text;
}

size_t ExtensionDot(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

}  // namespace

bool MeshFormat::HasExtension(std::string_view extension) const {
    return !extension.empty() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

const std::vector<const MeshFormat *> &MeshFormats() {
    static const std::vector<const MeshFormat *> formats = [] {
        std::vector<const MeshFormat *> rows;
        for (const MeshFormat &row : kTable) rows.push_back(&row);
        return rows;
    }();
    return formats;
}

const MeshFormat *FormatNamed(std::string_view name) {
    for (const MeshFormat *format : MeshFormats())
        if (name == format->name) return format;
    return nullptr;
}

const MeshFormat *FormatOfExtension(std::string_view extension) {
    const MeshFormat *reader = nullptr;
    for (const MeshFormat *format : MeshFormats()) {
        if (!format->HasExtension(extension)) continue;
        if (format->write) return format;
        if (!reader) reader = format;
    }
    return reader;
}

const MeshFormat &FormatOfContent(std::string_view bytes) {
    const MeshFormat *fallback = nullptr;
    for (const MeshFormat *format : MeshFormats()) {
        if (!format->read) continue;
        if (!format->recognises) fallback = format;
        else if (format->recognises(bytes)) return *format;
    }
    return *fallback;
}

const MeshFormat &DefaultOutputFormat() {
    for (const MeshFormat *format : MeshFormats())
        if (format->write) return *format;
    return *MeshFormats().front();
}

std::string WrittenNames(const char *separator, const char *lastSeparator) {
    std::vector<std::string> names;
    for (const MeshFormat *format : MeshFormats())
        if (format->write) names.push_back(format->name);
    return Joined(names, separator, lastSeparator);
}

std::string WrittenExtensions(const char *separator, const char *lastSeparator) {
    std::vector<std::string> extensions;
    for (const MeshFormat *format : MeshFormats())
        if (format->write)
            for (std::string_view extension : format->extensions)
                if (!extension.empty()) extensions.emplace_back(extension);
    return Joined(extensions, separator, lastSeparator);
}

std::string ReadTitles(const char *separator, const char *lastSeparator) {
    std::vector<std::string> titles;
    for (const MeshFormat *format : MeshFormats())
        if (format->read) titles.push_back(format->title);
    return Joined(titles, separator, lastSeparator);
}

std::string Extension(const std::string &path) {
    const size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    for (char &c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string WithExtension(const std::string &path, const std::string &extension) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

}  // namespace tool
