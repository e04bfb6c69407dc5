// glTF in the shape of every format (formats/mesh_format.h): the reader
// with external buffers found beside the file, and a writer per container.
#include <filesystem>
#include <fstream>

#include "formats/gltf/gltf_format.h"
#include "formats/mesh_format.h"

namespace tool {

namespace {

constexpr uint64_t kMaxBufferBytes = uint64_t(4) << 30;  // a buffer's byteLength cannot say more

// A file named by a URI the reader has found safe, relative to the folder
// of `name` (the glTF file's path; from standard input, the current folder).
GltfBufferLoader BufferBeside(const std::string &name) {
    return [name](const std::string &uri, std::string &bytes, std::string &error) {
        const size_t slash = name.find_last_of("/\\");
        const std::string path = (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + uri;
        const std::filesystem::path file = std::filesystem::u8path(path);
        std::error_code failed;
        const uint64_t size = std::filesystem::file_size(file, failed);
        if (failed) return error = path + ": cannot be read: " + failed.message(), false;
        if (size > kMaxBufferBytes) return error = path + ": larger than 4 GiB", false;
        std::ifstream in(file, std::ios::binary);
        bytes.resize(size_t(size));
        if (!in.read(bytes.data(), std::streamsize(size))) return error = path + ": cannot be read", false;
        return true;
    };
}

std::vector<uint32_t> LayersOf(const MeshToWrite &mesh) {
    std::vector<uint32_t> layers;
    for (const LwoLayer &layer : mesh.object.layers) layers.push_back(layer.documentLayer);
    if (layers.empty()) layers.push_back(mesh.layer);
    return layers;
}

bool Write(const MeshToWrite &mesh, GltfContainer container, const ContentSink &sink, WriteReport &report) {
    report.warnings.clear();
    return WriteGltf(mesh.document, LayersOf(mesh), container, sink, &report.refusal, &report.warnings);
}

}  // namespace

bool ReadGltfMesh(const std::string &bytes, const std::string &name, sim::Document &document, MeshFile &file,
                  std::string &error) {
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    file.object = SingleLayerObject(layer);
    GltfInfo info;
    const bool read = ParseGltf(bytes, name, BufferBeside(name), document, layer, info, error);
    file.warnings = std::move(info.warnings);
    return read;
}

bool WriteGltfMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report) {
    return Write(mesh, GltfContainer::Embedded, sink, report);
}

bool WriteGlbMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report) {
    return Write(mesh, GltfContainer::Glb, sink, report);
}

}  // namespace tool
