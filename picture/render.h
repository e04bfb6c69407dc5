// picture/: pictures of a document layer for --png and the demo: this
// renderer, where it is seen from (view.h), its outline (outline.h), its
// legend (legend.h) in a bitmap font of its own (bitmap_font.h), its colours
// (palette.h), and PNG encoding (png_file.h) with stb_image_write, the same
// bytes on every platform. It reads the simulated document and nothing else.
//
// A picture of a layer: a small z-buffered rasteriser of its polygons
// (triangulated by ear clipping, as the glTF writer does), orthographic, fitted to the
// layer's bounding box, flat-shaded from a light at the viewer. No window,
// no GPU. Where the copies' polygons are many for the pixels, it is drawn
// with several samples a pixel and averaged (no moire), the far polygons
// fading towards the background, and the foreground's outline drawn over
// the copies.
#pragma once

#include <cstdint>
#include <functional>

#include "picture/image.h"
#include "picture/palette.h"
#include "picture/view.h"
#include "sim/document/document.h"

namespace tool {

struct RenderOptions {
    int width = 1280, height = 800;
    // Direction from the scene towards the viewer (view.h chooses it).
    sim::Vec3 towardViewer = kIsoView;
    // Polygons of the layer from this position on (in layer order) are drawn
    // in their surface's colour, the ones before it in grey.
    size_t firstColoured = 0;
    // The legend (legend.h) in the top left corner, saying `copies`.
    bool legend = false;
    uint64_t copies = 0;
    // Told now and then how many of the layer's polygons are drawn, of all.
    std::function<void(uint64_t drawn, uint64_t total)> progress;
    // Asked often enough that an answer of true stops the drawing within a
    // few milliseconds.
    std::function<bool()> cancelled;
};

// Whether the coloured polygons are so many for the picture's pixels that
// they would alias into a moire: then the far ones fade towards the
// background and the foreground's outline is drawn over them.
bool Crowded(const sim::Layer &layer, const RenderOptions &options);
// Samples along each side of a pixel: 1, or up to 3 in a crowded picture,
// as many as its polygons can fill at a cost in proportion to their number.
int SamplesPerSide(const sim::Layer &layer, const RenderOptions &options);

// The picture; an empty image (no pixels) when `options.cancelled` stopped it.
Image RenderLayer(const sim::Document &document, uint32_t layer, const RenderOptions &options);

}  // namespace tool
