#include "picture/render.h"

#include "picture/legend.h"
#include "picture/outline.h"
#include "sim/document/geometry.h"
#include "sim/document/triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tool {

namespace {

using sim::Vec3;

// Below this many pixels for each coloured polygon the copies alias into a
// moire at one sample a pixel: such a picture is crowded, and takes enough
// samples a pixel to give each polygon at least this many, up to
// kMostSamplesPerSide squared (past 3 x 3 the moire fades no further)...
constexpr double kSamplesPerColouredPolygon = 64;
constexpr int kMostSamplesPerSide = 3;
// ... and fewer where its polygons, one over another, would fill more
// samples than this (a few tenths of a second): the cost of a picture is
// the samples its polygons fill. 2 x 2 samples smooth a crowd nearly as well.
constexpr double kMostSamplesFilled = 30e6;
// In a picture of many samples, the farthest polygons fade this far towards the background.
constexpr double kFarFade = 0.35;
// The outline is drawn unless it is longer than this many times the picture's width and height:
// then it would be a mesh of lines, no outline.
constexpr double kOutlineLengthPerSide = 8;
constexpr uint8_t kOutlineColour[3] = {236, 238, 242};
// Between two calls of the options' progress and cancel: this many
// polygons, or this many samples tested, whichever comes first (a few
// milliseconds of drawing either way).
constexpr uint32_t kPolygonsBetweenLooks = 1024;
constexpr uint64_t kSamplesBetweenLooks = uint64_t(1) << 20;

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3 &a, const Vec3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Unit(const Vec3 &v) {
    double length = std::sqrt(Dot(v, v));
    return length > 0 ? Vec3{v[0] / length, v[1] / length, v[2] / length} : Vec3{0, 0, 1};
}

// An orthographic camera: screen x along `right`, y along `up`, depth along
// the view direction; fitted so the bounding box fills 90% of the picture.
struct Camera {
    Vec3 right, up, toward;
    double scale = 1, centreX = 0, centreY = 0;
    double nearest = 0, farthest = 0;  // the layer's depths (larger is nearer the viewer)
    int width = 0, height = 0;

    Vec3 Project(const Vec3 &p) const {
        return {(Dot(p, right) - centreX) * scale + width / 2.0, height / 2.0 - (Dot(p, up) - centreY) * scale,
                Dot(p, toward)};
    }
    // 0 at the nearest depth of the layer, 1 at the farthest.
    double Farness(double depth) const { return nearest > farthest ? (nearest - depth) / (nearest - farthest) : 0; }
};

Camera Fit(const sim::Layer &layer, const Vec3 &towardViewer, int width, int height) {
    Camera camera;
    camera.toward = Unit(towardViewer);
    Vec3 worldUp = std::fabs(camera.toward[1]) > 0.99 ? Vec3{0, 0, -1} : Vec3{0, 1, 0};
    camera.right = Unit(Cross(worldUp, camera.toward));
    camera.up = Cross(camera.toward, camera.right);
    camera.width = width;
    camera.height = height;
    double lowX = std::numeric_limits<double>::max(), highX = -lowX, lowY = lowX, highY = -lowX;
    double lowZ = lowX, highZ = -lowX;
    for (uint32_t point = 0; point < layer.pointCount(); ++point) {
        const Vec3 &p = layer.position(point);
        if (!std::isfinite(p[0] + p[1] + p[2])) continue;
        double x = Dot(p, camera.right), y = Dot(p, camera.up), z = Dot(p, camera.toward);
        lowX = std::min(lowX, x), highX = std::max(highX, x), lowY = std::min(lowY, y), highY = std::max(highY, y);
        lowZ = std::min(lowZ, z), highZ = std::max(highZ, z);
    }
    if (lowX > highX) return camera;
    double spanX = std::max(highX - lowX, 1e-9), spanY = std::max(highY - lowY, 1e-9);
    camera.scale = 0.9 * std::min(width / spanX, height / spanY);
    camera.centreX = (lowX + highX) / 2;
    camera.centreY = (lowY + highY) / 2;
    camera.nearest = highZ, camera.farthest = lowZ;
    return camera;
}

class Raster {
public:
    static constexpr int kNarrowest = 5;  // the widest box, less one, that RowSpan cannot narrow

    // A raster of width x height samples, all of the background.
    Raster(int width, int height) : depth_(size_t(width) * size_t(height), -std::numeric_limits<float>::infinity()) {
        samples_.width = width;
        samples_.height = height;
        samples_.rgb.resize(size_t(width) * size_t(height) * 3);
        for (size_t i = 0; i < samples_.rgb.size(); i += 3) std::copy(kBackground, kBackground + 3, &samples_.rgb[i]);
    }

    // Fills the triangle where it is nearer the viewer than what is there.
    void Triangle(const Vec3 &a, const Vec3 &b, const Vec3 &c, const uint8_t colour[3]) {
        double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (area == 0 || !std::isfinite(area)) return;
        int x0 = std::max(0, int(std::floor(std::min({a[0], b[0], c[0]}))));
        int x1 = std::min(samples_.width - 1, int(std::ceil(std::max({a[0], b[0], c[0]}))));
        int y0 = std::max(0, int(std::floor(std::min({a[1], b[1], c[1]}))));
        int y1 = std::min(samples_.height - 1, int(std::ceil(std::max({a[1], b[1], c[1]}))));
        for (int y = y0; y <= y1; ++y) {
            double py = y + 0.5;
            // Only the pixels near the triangle's span on this row are tested: a
            // thin triangle (a fan of a large polygon has many) costs its rows, not its box.
            // In a box a few pixels wide the span, with its margins, is the box.
            int first = x0, last = x1;
            if (x1 - x0 > kNarrowest && !RowSpan(a, b, c, py, first, last)) continue;
            tested_ += uint64_t(last - first + 1);
            for (int x = first; x <= last; ++x) {
                double px = x + 0.5;
                // A weight's sign is its numerator's against the area's: most pixels
                // outside are told so without the divisions.
                const double na = (b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px);
                const double nb = (c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px);
                if ((area > 0 ? na < 0 || nb < 0 : na > 0 || nb > 0)) continue;
                double wa = na / area;
                double wb = nb / area;
                double wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                float z = float(wa * a[2] + wb * b[2] + wc * c[2]);
                float &nearest = depth_[size_t(y) * size_t(samples_.width) + size_t(x)];
                if (z <= nearest) continue;
                nearest = z;
                uint8_t *sample = samples_.Pixel(x, y);
                sample[0] = colour[0], sample[1] = colour[1], sample[2] = colour[2];
            }
        }
    }

    // A line `thickness` samples wide from a to b over whatever is there.
    void Line(const Vec3 &a, const Vec3 &b, int thickness, const uint8_t colour[3]) {
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double steps = std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
        if (!std::isfinite(steps)) return;
        const double half = thickness / 2.0;
        for (double k = 0; k <= steps; ++k) {
            const double t = steps > 0 ? k / steps : 0;
            const int left = int(std::floor(a[0] + t * dx - half + 0.5)),
                      top = int(std::floor(a[1] + t * dy - half + 0.5));
            for (int y = top; y < top + thickness; ++y)
                for (int x = left; x < left + thickness; ++x) samples_.Paint(x, y, colour);
        }
    }

    Image &samples() { return samples_; }
    // How many samples the triangles so far have tested.
    uint64_t tested() const { return tested_; }

private:
    // Narrows [first, last] to the pixels of row py that may lie in the
    // triangle, with two pixels to spare on each side so that the exact test
    // decides every pixel at the edge; false when none can.
    static bool RowSpan(const Vec3 &a, const Vec3 &b, const Vec3 &c, double py, int &first, int &last) {
        double low = first, high = last;
        const Vec3 *corners[3] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            // The edge from p to q, seen from r: the side r is on is inside.
            const Vec3 &p = *corners[(i + 1) % 3], &q = *corners[(i + 2) % 3], &r = *corners[i];
            const double slope = p[1] - q[1];  // d(edge)/d(px) up to the sign of the area
            const double side = (p[0] - r[0]) * (q[1] - r[1]) - (p[1] - r[1]) * (q[0] - r[0]);
            if (std::fabs(slope) < 1e-9 || !std::isfinite(slope) || !std::isfinite(side)) continue;
            // edge(px) = (p0 - px)(q1 - py) - (p1 - py)(q0 - px), zero at px = cross.
            const double cross = (p[0] * (q[1] - py) - (p[1] - py) * q[0]) / (q[1] - py - (p[1] - py));
            if (!std::isfinite(cross)) continue;
            // Inside where the edge has the sign of `side`: left or right of the crossing.
            const bool insideRight = (side > 0) == (-(q[1] - py) + (p[1] - py) > 0);
            if (insideRight) low = std::max(low, cross - 2);
            else high = std::min(high, cross + 2);
        }
        if (low > high) return false;
        first = std::max(first, int(std::floor(low)));
        last = std::min(last, int(std::ceil(high)));
        return first <= last;
    }

    Image samples_;
    std::vector<float> depth_;
    uint64_t tested_ = 0;
};

// The options' progress and cancel, called every kPolygonsBetweenLooks
// polygons or kSamplesBetweenLooks samples.
class Looks {
public:
    Looks(const RenderOptions &options, uint64_t total) : options_(options), total_(total) {}
    // False when the drawing is to stop.
    bool At(uint64_t drawn, uint64_t tested) {
        if (drawn < nextDrawn_ && tested < nextTested_) return true;
        nextDrawn_ = drawn + kPolygonsBetweenLooks;
        nextTested_ = tested + kSamplesBetweenLooks;
        return Look(drawn);
    }
    bool Look(uint64_t drawn) {
        if (options_.progress) options_.progress(drawn, total_);
        return !(options_.cancelled && options_.cancelled());
    }

private:
    const RenderOptions &options_;
    uint64_t total_, nextDrawn_ = 0, nextTested_ = 0;
};

// The colour of a polygon before shading, by surface: each surface's looked up once.
class SurfaceColours {
public:
    explicit SurfaceColours(const sim::Document &document) : document_(document), known_(document.surfaceCount(), 0) {
        colours_.resize(known_.size());
    }
    const std::array<float, 3> &Of(uint32_t surface) {
        if (!known_[surface]) known_[surface] = 1, colours_[surface] = SurfaceColour(document_.SurfaceName(surface));
        return colours_[surface];
    }

private:
    const sim::Document &document_;
    std::vector<char> known_;
    std::vector<std::array<float, 3>> colours_;
};

// Draws every polygon of the layer; false when cancelled.
bool DrawPolygons(const sim::Document &document, uint32_t layerIndex, const RenderOptions &options,
                  const Camera &camera, bool fade, Raster &raster) {
    const sim::Layer &layer = document.layer(layerIndex);
    Looks looks(options, layer.polygonCount());
    SurfaceColours surfaces(document);
    std::vector<Vec3> world, screen;
    sim::Triangulator triangulator;  // the triangles the glTF writer makes too
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
        if (!looks.At(polygon, raster.tested())) return false;
        world.clear();
        screen.clear();
        for (uint32_t c = 0; c < layer.cornerCount(polygon); ++c) {
            world.push_back(layer.position(layer.corner(polygon, c)));
            screen.push_back(camera.Project(world.back()));
        }
        if (world.size() < 3) continue;
        // Newell's normal: flat shading, lit from the viewer, both sides.
        const Vec3 normal =
            sim::NewellSum(uint32_t(world.size()), [&](uint32_t k) -> const Vec3 & { return world[k]; });
        const double light = 0.25 + 0.75 * std::fabs(Dot(Unit(normal), camera.toward));
        const std::array<float, 3> &base =
            polygon < options.firstColoured ? kForegroundGrey : surfaces.Of(layer.polygon(polygon).surface);
        double depth = 0;
        for (const Vec3 &corner : screen) depth += corner[2];
        const double far = fade ? kFarFade * camera.Farness(depth / double(screen.size())) : 0;
        uint8_t colour[3];
        for (int i = 0; i < 3; ++i) {
            const double lit = std::min(1.0, base[size_t(i)] * light) * 255;
            colour[i] = uint8_t(std::lround(far > 0 ? lit + (kBackground[i] - lit) * far : lit));
        }
        for (const auto &t :
             triangulator.Triangulate(uint32_t(world.size()), [&](uint32_t k) -> const Vec3 & { return world[k]; }))
            raster.Triangle(screen[t[0]], screen[t[1]], screen[t[2]], colour);
    }
    return looks.Look(layer.polygonCount());
}

// The foreground's outline over everything, two pixels wide (so that one is
// covered whole wherever the line falls among the samples); left out where
// it is too long to read as an outline.
void DrawOutline(const sim::Layer &layer, uint32_t ownPolygons, const Camera &camera, int samples, Raster &raster) {
    const std::vector<Edge> edges = OutlineEdges(layer, ownPolygons, camera.toward);
    std::vector<std::array<Vec3, 2>> projected;
    double length = 0;
    for (const Edge &edge : edges) {
        projected.push_back({camera.Project(edge[0]), camera.Project(edge[1])});
        length += std::hypot(projected.back()[1][0] - projected.back()[0][0],
                             projected.back()[1][1] - projected.back()[0][1]);
    }
    if (!(length <= kOutlineLengthPerSide * (camera.width + camera.height))) return;
    for (const auto &line : projected) raster.Line(line[0], line[1], 2 * samples, kOutlineColour);
}

// Each pixel the mean of its samples x samples samples.
Image Reduced(const Image &samples, int side) {
    Image image;
    image.width = samples.width / side;
    image.height = samples.height / side;
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    const unsigned count = unsigned(side * side);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx) {
                    const uint8_t *sample = samples.Pixel(x * side + dx, y * side + dy);
                    sum[0] += sample[0], sum[1] += sample[1], sum[2] += sample[2];
                }
            uint8_t *pixel = image.Pixel(x, y);
            for (int i = 0; i < 3; ++i) pixel[i] = uint8_t((sum[i] + count / 2) / count);
        }
    return image;
}

// The picture's pixels for each polygon drawn in colour; infinite for none.
double PixelsForEachColoured(const sim::Layer &layer, const RenderOptions &options) {
    const size_t polygons = layer.polygonCount(), coloured = polygons - std::min(options.firstColoured, polygons);
    return coloured == 0 ? std::numeric_limits<double>::infinity()
                         : double(options.width) * double(options.height) / double(coloured);
}

// The pixels the layer's polygons cover, each as often as polygons lie over it.
double PixelsFilled(const sim::Layer &layer, const Camera &camera) {
    double area = 0;
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
        // Newell's sum along the view: twice the polygon's area on the screen, in world units.
        const Vec3 normal = sim::NewellSum(layer.cornerCount(polygon), [&](uint32_t k) -> const Vec3 & {
            return layer.position(layer.corner(polygon, k));
        });
        const double onScreen = std::fabs(Dot(normal, camera.toward)) / 2;
        if (std::isfinite(onScreen)) area += onScreen;
    }
    return area * camera.scale * camera.scale;
}

}  // namespace

bool Crowded(const sim::Layer &layer, const RenderOptions &options) {
    return PixelsForEachColoured(layer, options) < kSamplesPerColouredPolygon;
}

int SamplesPerSide(const sim::Layer &layer, const RenderOptions &options) {
    const double pixelsEach = PixelsForEachColoured(layer, options);
    int side = 1;
    while (side < kMostSamplesPerSide && side * side * pixelsEach < kSamplesPerColouredPolygon) ++side;
    if (side == 1) return 1;
    const double filled = PixelsFilled(layer, Fit(layer, options.towardViewer, options.width, options.height));
    while (side > 1 && side * side * filled > kMostSamplesFilled) --side;
    return side;
}

Image RenderLayer(const sim::Document &document, uint32_t layerIndex, const RenderOptions &options) {
    const sim::Layer &layer = document.layer(layerIndex);
    const bool crowded = Crowded(layer, options);
    const int side = SamplesPerSide(layer, options);
    const Camera camera = Fit(layer, options.towardViewer, options.width * side, options.height * side);
    Raster raster(options.width * side, options.height * side);
    if (!DrawPolygons(document, layerIndex, options, camera, /*fade=*/crowded, raster)) return Image();
    const uint32_t own = uint32_t(std::min<size_t>(options.firstColoured, layer.polygonCount()));
    if (crowded) DrawOutline(layer, own, camera, side, raster);
    Image image = side > 1 ? Reduced(raster.samples(), side) : std::move(raster.samples());
    if (options.legend) DrawLegend(image, LegendOf(document, layerIndex, own, options.copies));
    if (options.cancelled && options.cancelled()) return Image();
    return image;
}

}  // namespace tool
