// glTF in the shape of every format (formats/mesh_format.h): the reader
// with external buffers read through the caller's file access, and a writer
// per container.
#include "formats/gltf/gltf_format.h"
#include "formats/mesh_format.h"

namespace tool {

namespace {

// The file's layers as it names them; the layer alone where the file names none.
std::vector<FileLayer> LayersOf(const MeshToWrite &mesh) {
    if (!mesh.layers.empty()) return mesh.layers;
    return {FileLayer{.number = mesh.document.layer(mesh.layer).number, .documentLayer = mesh.layer}};
}

bool Write(const MeshToWrite &mesh, GltfContainer container, const ContentSink &sink, WriteReport &report) {
    report.warnings.clear();
    return WriteGltfLayers(mesh.document, LayersOf(mesh), container, sink, &report.refusal, &report.warnings, mesh.kept,
                           mesh.options.instances, mesh.options.threads);
}

}  // namespace

bool ReadGltfMesh(const std::string &bytes, const std::string &name, const ReadOptions &options,
                  sim::Document &document, MeshFile &file, std::string &error) {
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    file.layers = OneLayer(layer);
    GltfInfo info;
    const bool read = ParseGltf(bytes, name, options.files, document, layer, info, error);
    file.warnings = std::move(info.warnings);
    file.layers[0].name = std::move(info.layerName);
    file.kept = std::move(info.materials);
    return read;
}

bool WriteGltfMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report) {
    return Write(mesh, GltfContainer::Embedded, sink, report);
}

bool WriteGlbMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report) {
    return Write(mesh, GltfContainer::Glb, sink, report);
}

}  // namespace tool
