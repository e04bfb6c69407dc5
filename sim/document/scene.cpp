/*
 * Builds small scenes through Document: each shape function adds its points first, then polygons
 * over the numbers it got back, and returns both in a Shape. That Shape is what AddPlanarUVs and
 * SelectAll take to reach the same elements again.
 */
#include "sim/document/scene.h"

namespace sim {

Shape AddCube(Document &document, uint32_t layer, double size, const Vec3 &centre, const std::string &surface) {
    Shape shape;
    shape.layer = layer;
    double h = size / 2;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 is binary 101, so it lies at +x, -y, +z.
        Vec3 p{centre[0] + ((i & 1) ? h : -h), centre[1] + ((i & 2) ? h : -h), centre[2] + ((i & 4) ? h : -h)};
        shape.points.push_back(document.AddPoint(layer, p));
    }
    // Corner order gives outward normals by the right-hand rule.
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &face : faces) {
        std::vector<uint32_t> corners;
        for (int c : face) corners.push_back(shape.points[size_t(c)]);
        shape.polygons.push_back(document.AddPolygon(layer, corners, surface));
    }
    return shape;
}

Shape AddGrid(Document &document, uint32_t layer, int nx, int nz, double y, const std::string &surface) {
    Shape shape;
    shape.layer = layer;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) shape.points.push_back(document.AddPoint(layer, {double(x), y, double(z)}));
    // Points lie row by row, nx + 1 to a row; with nx = 2, at(1, 1) is entry 1 * 3 + 1 = 4.
    auto at = [&](int x, int z) { return shape.points[size_t(z * (nx + 1) + x)]; };
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
            shape.polygons.push_back(
                document.AddPolygon(layer, {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z)}, surface));
    return shape;
}

Shape AddFace(Document &document, uint32_t layer, const std::vector<Vec3> &points, const std::string &surface,
              LWID type) {
    Shape shape;
    shape.layer = layer;
    for (const Vec3 &p : points) shape.points.push_back(document.AddPoint(layer, p));
    // The shape's points serve as the corner list, so corner k of the polygon is points[k].
    shape.polygons.push_back(document.AddPolygon(layer, shape.points, surface, type));
    return shape;
}

uint32_t AddPlanarUVs(Document &document, const Shape &shape, const std::string &name) {
    uint32_t map = document.AddVMap(LWVMAP_TXUV, name, 2);
    for (uint32_t point : shape.points) {
        const Vec3 &p = document.layer(shape.layer).position(point);
        // The height y is dropped, so points above one another get the same value.
        document.SetPointValue(map, shape.layer, point, {float(p[0]), float(p[2])});
    }
    return map;
}

void SelectAll(Document &document, const Shape &shape, bool selected) {
    for (uint32_t polygon : shape.polygons) document.SetSelected(shape.layer, polygon, selected);
}

TwoLayers MakeTwoLayers(Document &document) {
    uint32_t fg = document.AddLayer(LayerRole::Foreground);
    uint32_t bg = document.AddLayer(LayerRole::Background);
    return {fg, bg};
}

}  // namespace sim
