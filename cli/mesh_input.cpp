#include "cli/mesh_input.h"

#include <filesystem>
#include <new>

#include "platform/input_file.h"

namespace tool {

namespace {

bool Parse(const std::string &path, const std::string &bytes, sim::Document &document, MeshFile &input,
           std::string &error) {
    const MeshFormat &format = *input.format;
    if (format.read(bytes, InputName(path), document, input, error)) return true;
    // A name that promises a format told by its content: say why it was read as another.
    const MeshFormat *promised = FormatOfExtension(Extension(path));
    if (!format.recognises && promised && promised->recognises)
        error = InputName(path) + ": no " + promised->signature + ", so read as " + format.title + " text: " + error;
    return false;
}

}  // namespace

bool LoadMesh(const std::string &path, uint64_t maxBytes, sim::Document &document, MeshFile &input, std::string &error,
              const std::function<void(uint64_t bytes)> &reading) {
    std::error_code ignored;
    if (path != "-" && std::filesystem::is_directory(path, ignored))
        return error = path + ": is a folder, not a mesh file", false;
    std::string bytes;
    if (!ReadInputFile(path, maxBytes, bytes, error)) return false;
    input.bytes = bytes.size();
    if (reading) reading(input.bytes);
    input.format = &FormatOfContent(bytes);
    try {
        return Parse(path, bytes, document, input, error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryParsing(path), false;
    }
}

bool IsNormalsNote(const std::string &warning) { return warning.find(" (vn) dropped: ") != std::string::npos; }

}  // namespace tool
