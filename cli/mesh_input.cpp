#include "cli/mesh_input.h"

#include <filesystem>
#include <new>

#include "platform/input_file.h"
#include "formats/lwob/lwob_format.h"
#include "formats/output_formats.h"

namespace tool {

namespace {

InputFormat FormatOf(const std::string &bytes) {
    if (IsForm(bytes, lwob::kLwob)) return InputFormat::Lwob;
    // Any other FORM goes to the LWO2 reader, which says what it is not.
    return bytes.compare(0, 4, "FORM") == 0 ? InputFormat::Lwo2 : InputFormat::Obj;
}

bool ParseAsObj(const std::string &path, const std::string &bytes, sim::Document &document, MeshInput &input,
                std::string &error) {
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    input.object = SingleLayerObject(layer);
    if (ParseObj(bytes, InputName(path), document, layer, input.obj, error)) return true;
    // A name that promises an object: say why it was read as text.
    if (Extension(path) == ".lwo")
        error = InputName(path) + ": no FORM of type LWO2 or LWOB at byte 0, so read as OBJ text: " + error;
    return false;
}

}  // namespace

bool LoadMesh(const std::string &path, uint64_t maxBytes, sim::Document &document, MeshInput &input, std::string &error,
              const std::function<void(uint64_t bytes)> &reading) {
    std::error_code ignored;
    if (path != "-" && std::filesystem::is_directory(path, ignored))
        return error = path + ": is a folder, not a mesh file", false;
    std::string bytes;
    if (!ReadInputFile(path, maxBytes, bytes, error)) return false;
    input.bytes = bytes.size();
    if (reading) reading(input.bytes);
    input.format = FormatOf(bytes);
    input.lwo = input.format != InputFormat::Obj;
    try {
        switch (input.format) {
        case InputFormat::Lwo2: return ParseLwo(bytes, InputName(path), document, input.object, error);
        case InputFormat::Lwob:
            return ParseLwob(bytes, InputName(path), document, input.object, input.obj.warnings, error);
        case InputFormat::Obj: break;
        }
        return ParseAsObj(path, bytes, document, input, error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryReading(path), false;
    }
}

const char *InputFormatName(InputFormat format) {
    switch (format) {
    case InputFormat::Lwo2: return "LWO2";
    case InputFormat::Lwob: return "LWOB";
    case InputFormat::Obj: break;
    }
    return "OBJ";
}

bool IsNormalsNote(const std::string &warning) { return warning.find(" (vn) dropped: ") != std::string::npos; }

}  // namespace tool
