// picture/: pictures of a document layer for --png and the demo: this
// renderer, and PNG encoding (png_file.h) with stb_image_write, the same
// bytes on every platform. It reads the simulated document and nothing else.
//
// A picture of a layer: a small z-buffered rasteriser of its polygons
// (triangulated by ear clipping, as the glTF writer does), orthographic, fitted to the
// layer's bounding box, flat-shaded from a light at the viewer. No window,
// no GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/document/document.h"

namespace tool {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // row by row, top row first
    const uint8_t *Pixel(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

struct RenderOptions {
    int width = 1280, height = 800;
    // Direction from the scene towards the viewer; the default is a 3/4 view.
    sim::Vec3 towardViewer{1.0, 0.8, 1.2};
    // Polygons of the layer from this position on (in layer order) are drawn
    // in their surface's colour, the ones before it in grey.
    size_t firstColoured = 0;
};

inline constexpr uint8_t kBackground[3] = {32, 36, 44};

Image RenderLayer(const sim::Document &document, uint32_t layer, const RenderOptions &options);
// The colour of a surface's copies before shading; the same name, the same colour.
std::array<float, 3> SurfaceColour(const std::string &surface);

}  // namespace tool
