/*
 * Turns meshes held as flat arrays into points, polygons and vertex maps of a simulated document's
 * layer. The background and target helpers only generate a mesh and pass it on; the shared routine
 * adds maps, points, polygons and per-corner values in that order, because later steps use the ids
 * returned by earlier ones.
 */
#include "bench/bench_scenes.h"

namespace bench {

void AddMesh(sim::Document &document, uint32_t layer, const MeshArrays &mesh) {
    std::vector<uint32_t> maps;
    for (const MapArrays &map : mesh.maps) maps.push_back(document.AddVMap(map.type, map.name, map.dim));
    std::vector<uint32_t> points, polygons;
    for (uint32_t p = 0; p < mesh.pointCount(); ++p) {
        const double *position = &mesh.positions[size_t(p) * 3];
        points.push_back(document.AddPoint(layer, {position[0], position[1], position[2]}));
        for (size_t m = 0; m < maps.size(); ++m) {
            // Values are packed `dim` floats per point with no gaps: for dim 2, point 3 reads
            // floats 6 and 7.
            const float *value = mesh.maps[m].pointValues.data() + size_t(p) * size_t(mesh.maps[m].dim);
            document.SetPointValue(maps[m], layer, points.back(), {value, value + mesh.maps[m].dim});
        }
    }
    for (uint32_t f = 0; f < mesh.polygonCount(); ++f) {
        std::vector<uint32_t> corners;
        // `cornerStarts` needs one entry more than there are polygons, as f + 1 closes the last
        // one.
        for (uint32_t c = mesh.cornerStarts[f]; c < mesh.cornerStarts[f + 1]; ++c)
            corners.push_back(points[mesh.corners[c]]);
        polygons.push_back(document.AddPolygon(layer, corners, mesh.surfaces[f], LWPOLTYPE_FACE, mesh.selected[f]));
    }
    for (size_t m = 0; m < maps.size(); ++m) {
        const MapArrays &map = mesh.maps[m];
        // Unlike point values, these are sparse: entry k names its own polygon and point.
        for (size_t k = 0; k < map.corners.size(); ++k) {
            const float *value = map.cornerValues.data() + k * size_t(map.dim);
            document.SetPolygonValue(maps[m], layer, polygons[map.corners[k].polygon], points[map.corners[k].point],
                                     {value, value + map.dim});
        }
    }
}

void AddBackground(sim::Document &document, uint32_t layer, const std::string &name) {
    AddMesh(document, layer, MakeBackground(name));
}

void AddTargets(sim::Document &document, uint32_t layer, uint32_t count) {
    AddMesh(document, layer, MakeTargetStrip(count));
}

}  // namespace bench
