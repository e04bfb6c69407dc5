#include "picture/render.h"

#include "sim/document/geometry.h"
#include "sim/document/triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tool {

namespace {

using sim::Vec3;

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
    int width = 0, height = 0;

    Vec3 Project(const Vec3 &p) const {
        return {(Dot(p, right) - centreX) * scale + width / 2.0, height / 2.0 - (Dot(p, up) - centreY) * scale,
                Dot(p, toward)};
    }
};

Camera Fit(const sim::Layer &layer, const RenderOptions &options) {
    Camera camera;
    camera.toward = Unit(options.towardViewer);
    Vec3 worldUp = std::fabs(camera.toward[1]) > 0.99 ? Vec3{0, 0, -1} : Vec3{0, 1, 0};
    camera.right = Unit(Cross(worldUp, camera.toward));
    camera.up = Cross(camera.toward, camera.right);
    camera.width = options.width;
    camera.height = options.height;
    double lowX = std::numeric_limits<double>::max(), highX = -lowX, lowY = lowX, highY = -lowX;
    for (uint32_t point = 0; point < layer.pointCount(); ++point) {
        const Vec3 &p = layer.position(point);
        if (!std::isfinite(p[0] + p[1] + p[2])) continue;
        double x = Dot(p, camera.right), y = Dot(p, camera.up);
        lowX = std::min(lowX, x), highX = std::max(highX, x), lowY = std::min(lowY, y), highY = std::max(highY, y);
    }
    if (lowX > highX) return camera;
    double spanX = std::max(highX - lowX, 1e-9), spanY = std::max(highY - lowY, 1e-9);
    camera.scale = 0.9 * std::min(options.width / spanX, options.height / spanY);
    camera.centreX = (lowX + highX) / 2;
    camera.centreY = (lowY + highY) / 2;
    return camera;
}

class Raster {
public:
    Raster(Image &image)
        : image_(image), depth_(size_t(image.width) * size_t(image.height), -std::numeric_limits<float>::infinity()) {}

    // Fills the triangle where it is nearer the viewer than what is there.
    void Triangle(const Vec3 &a, const Vec3 &b, const Vec3 &c, const uint8_t colour[3]) {
        double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (area == 0 || !std::isfinite(area)) return;
        int x0 = std::max(0, int(std::floor(std::min({a[0], b[0], c[0]}))));
        int x1 = std::min(image_.width - 1, int(std::ceil(std::max({a[0], b[0], c[0]}))));
        int y0 = std::max(0, int(std::floor(std::min({a[1], b[1], c[1]}))));
        int y1 = std::min(image_.height - 1, int(std::ceil(std::max({a[1], b[1], c[1]}))));
        for (int y = y0; y <= y1; ++y) {
            double py = y + 0.5;
            // Only the pixels near the triangle's span on this row are tested: a
            // thin triangle (a fan of a large polygon has many) costs its rows, not its box.
            int first = x0, last = x1;
            if (!RowSpan(a, b, c, py, first, last)) continue;
            for (int x = first; x <= last; ++x) {
                double px = x + 0.5;
                double wa = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) / area;
                double wb = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) / area;
                double wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                float z = float(wa * a[2] + wb * b[2] + wc * c[2]);
                float &nearest = depth_[size_t(y) * size_t(image_.width) + size_t(x)];
                if (z <= nearest) continue;
                nearest = z;
                uint8_t *pixel = &image_.rgb[(size_t(y) * size_t(image_.width) + size_t(x)) * 3];
                pixel[0] = colour[0], pixel[1] = colour[1], pixel[2] = colour[2];
            }
        }
    }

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

    Image &image_;
    std::vector<float> depth_;
};

}  // namespace

std::array<float, 3> SurfaceColour(const std::string &surface) {
    static const std::array<float, 3> kPalette[] = {
        {0.90f, 0.45f, 0.20f}, {0.25f, 0.65f, 0.90f}, {0.45f, 0.80f, 0.35f}, {0.90f, 0.75f, 0.20f},
        {0.75f, 0.40f, 0.85f}, {0.90f, 0.35f, 0.45f}, {0.30f, 0.80f, 0.75f}, {0.60f, 0.55f, 0.95f},
    };
    uint32_t hash = 2166136261u;  // FNV-1a: stable across runs and platforms
    for (unsigned char c : surface) hash = (hash ^ c) * 16777619u;
    return kPalette[hash % (sizeof kPalette / sizeof kPalette[0])];
}

Image RenderLayer(const sim::Document &document, uint32_t layerIndex, const RenderOptions &options) {
    Image image;
    image.width = options.width;
    image.height = options.height;
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (size_t i = 0; i < image.rgb.size(); i += 3) std::copy(kBackground, kBackground + 3, &image.rgb[i]);

    const sim::Layer &layer = document.layer(layerIndex);
    const Camera camera = Fit(layer, options);
    Raster raster(image);
    std::vector<Vec3> world, screen;
    sim::Triangulator triangulator;  // the triangles the glTF writer makes too
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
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
        const std::array<float, 3> base = polygon < options.firstColoured
                                              ? std::array<float, 3>{0.62f, 0.62f, 0.62f}
                                              : SurfaceColour(document.SurfaceOf(layerIndex, polygon));
        uint8_t colour[3];
        for (int i = 0; i < 3; ++i) colour[i] = uint8_t(std::lround(std::min(1.0, base[size_t(i)] * light) * 255));
        for (const auto &t :
             triangulator.Triangulate(uint32_t(world.size()), [&](uint32_t k) -> const Vec3 & { return world[k]; }))
            raster.Triangle(screen[t[0]], screen[t[1]], screen[t[2]], colour);
    }
    return image;
}

}  // namespace tool
