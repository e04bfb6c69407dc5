/*
 * Reads a whole mesh file under a size limit, tells the optional callback its size, and hands the
 * bytes to the LWO2 or the OBJ parser. The OBJ route first adds the single layer it fills, while
 * the LWO route leaves layers to its parser.
 */
#include "tools/cli/mesh_input.h"

#include <filesystem>
#include <new>

#include "tools/input_file.h"
#include "tools/output_formats.h"

namespace tool {

namespace {

bool IsLwo(const std::string &path, const std::string &bytes) {
    const std::string extension = Extension(path);
    // A known extension decides whatever the bytes hold. Any other name, or none, needs an IFF
    // header: FORM at byte 0 and LWO2 at byte 8, after the 4-byte size.
    if (extension == ".lwo" || extension == ".obj") return extension == ".lwo";
    return bytes.size() >= 12 && bytes.compare(0, 4, "FORM") == 0 && bytes.compare(8, 4, "LWO2") == 0;
}

}  // namespace

bool LoadMesh(const std::string &path, uint64_t maxBytes, sim::Document &document, MeshInput &input,
              std::string &error, const std::function<void(uint64_t bytes)> &reading) {
    std::error_code ignored;
    if (path != "-" && std::filesystem::is_directory(path, ignored))
        return error = path + ": is a folder, not a mesh file", false;
    std::string bytes;
    if (!ReadInputFile(path, maxBytes, bytes, error)) return false;
    input.bytes = bytes.size();
    if (reading) reading(input.bytes);
    input.lwo = IsLwo(path, bytes);
    try {
        if (input.lwo) return ParseLwo(bytes, InputName(path), document, input.object, error);
        const uint32_t layer = document.AddLayer(sim::LayerRole::None);
        input.object = SingleLayerObject(layer);
        return ParseObj(bytes, InputName(path), document, layer, input.obj, error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryReading(path), false;
    }
}

bool IsNormalsNote(const std::string &warning) {
    return warning.find(": vertex normals are dropped") != std::string::npos;
}

}  // namespace tool
