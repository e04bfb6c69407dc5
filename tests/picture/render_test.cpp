// Pictures of the result: the file, the pixels a known scene covers, and
// that drawing is repeatable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "sim/document/scene.h"
#include "cli/cli.h"
#include "testkit/png_read.h"
#include "picture/render.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace {
std::string gPng, gErr;

bool SameColour(const uint8_t *pixel, std::array<int, 3> colour) {
    return pixel[0] == colour[0] && pixel[1] == colour[1] && pixel[2] == colour[2];
}

std::array<int, 3> Lit(const std::array<float, 3> &base) {  // head-on: full light
    return {int(std::lround(base[0] * 255)), int(std::lround(base[1] * 255)), int(std::lround(base[2] * 255))};
}

// A 2 × 2 quad facing +Y and, above its middle, a half-size "copy" quad.
struct QuadScene {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    QuadScene() {
        sim::AddFace(document, layer, {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, "Ground");
        sim::AddFace(document, layer, {{0.5, 0.5, 0.5}, {0.5, 0.5, 1.5}, {1.5, 0.5, 1.5}, {1.5, 0.5, 0.5}}, "Copy");
    }
};

TEST(Render, AQuadSeenHeadOnCoversWhatItShouldInItsColours) {
    QuadScene scene;
    tool::RenderOptions view;
    view.width = 200;
    view.height = 100;
    view.towardViewer = {0, 1, 0};
    view.firstColoured = 1;
    tool::Image image = tool::RenderLayer(scene.document, scene.layer, view);
    ASSERT_EQ(image.rgb.size(), 200u * 100u * 3u);
    // The 2 × 2 quad fills 90 of the 100 rows, centred: x 55..145, y 5..95.
    const std::array<int, 3> grey = {158, 158, 158}, background = {32, 36, 44};
    const std::array<int, 3> copy = Lit(tool::SurfaceColour("Copy"));
    EXPECT_TRUE(SameColour(image.Pixel(100, 50), copy));
    EXPECT_TRUE(SameColour(image.Pixel(60, 10), grey));
    EXPECT_TRUE(SameColour(image.Pixel(140, 90), grey));
    EXPECT_TRUE(SameColour(image.Pixel(70, 50), grey));   // beside the copy (x 77.5..122.5)
    EXPECT_TRUE(SameColour(image.Pixel(120, 30), copy));  // inside the copy
    EXPECT_TRUE(SameColour(image.Pixel(50, 50), background));
    EXPECT_TRUE(SameColour(image.Pixel(150, 50), background));
    EXPECT_TRUE(SameColour(image.Pixel(100, 2), background));
    size_t copyPixels = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) copyPixels += SameColour(image.Pixel(x, y), copy);
    EXPECT_NEAR(double(copyPixels), 45.0 * 45.0, 2 * 45 + 1);  // half the quad's side
}

TEST(Render, TheSameSceneGivesTheSamePixels) {
    QuadScene scene;
    tool::RenderOptions view;
    view.firstColoured = 1;
    EXPECT_EQ(tool::RenderLayer(scene.document, scene.layer, view).rgb,
              tool::RenderLayer(scene.document, scene.layer, view).rgb);
}

TEST(Render, WithoutCopiesTheForegroundIsDrawnInGrey) {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    sim::AddCube(document, layer, 2.0);
    tool::RenderOptions view;
    view.firstColoured = document.layer(layer).polygonCount();
    tool::Image image = tool::RenderLayer(document, layer, view);
    size_t grey = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        const uint8_t *p = &image.rgb[i];
        if (p[0] == p[1] && p[1] == p[2]) ++grey;
        else EXPECT_TRUE(SameColour(p, {32, 36, 44})) << "pixel " << i / 3;
    }
    EXPECT_GT(grey, image.rgb.size() / 3 / 10);
}

TEST(Render, TheDemoWritesAPictureThatDecodes) {
    namespace fs = std::filesystem;
    const tooltest::TempFolder folder("render-test");
    ASSERT_FALSE(folder.path.empty());
    const fs::path &dir = folder.path;
    const tooltest::ToolRun run = tooltest::RunInProcess({"demo", "-o", (dir / "demo.obj").string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    tool::Image image;
    std::string error;
    ASSERT_TRUE(tool::ReadPng((dir / "demo.png").string(), image, error)) << error;
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 800);
    size_t coloured = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3)
        coloured += image.rgb[i] != image.rgb[i + 1] && !SameColour(&image.rgb[i], {32, 36, 44});
    EXPECT_GT(coloured, 1000u) << "the copies show";
}

}  // namespace

namespace {

// A floor of n x n unit quads, each with a small pyramid on it (the copies,
// surface "Copy"): at n = 143, 81,796 coloured polygons, some 12 pixels each.
struct CrowdedScene {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    uint32_t own = 0;
    explicit CrowdedScene(int n) {
        sim::AddGrid(document, layer, n, n);
        own = document.layer(layer).polygonCount();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = i + 0.25, z = j + 0.25, h = 0.5;
                const sim::Vec3 base[4] = {{x, 0, z}, {x, 0, z + 0.5}, {x + 0.5, 0, z + 0.5}, {x + 0.5, 0, z}};
                const sim::Vec3 apex{x + 0.25, h, z + 0.25};
                for (int k = 0; k < 4; ++k) sim::AddFace(document, layer, {base[k], base[(k + 1) % 4], apex}, "Copy");
            }
    }
};

// How much the picture's brightness, averaged over blocks of 40 x 40 pixels
// (eight copies across), varies from block to block over the middle of the
// picture: the bands of a moire, where an even crowd of copies should give
// an even shade.
double Banding(const tool::Image &image) {
    constexpr int kBlock = 40;
    std::vector<double> means;
    for (int top = image.height / 3; top + kBlock <= 2 * image.height / 3; top += kBlock)
        for (int left = image.width / 3; left + kBlock <= 2 * image.width / 3; left += kBlock) {
            double sum = 0;
            for (int y = top; y < top + kBlock; ++y)
                for (int x = left; x < left + kBlock; ++x)
                    for (int i = 0; i < 3; ++i) sum += image.Pixel(x, y)[i];
            means.push_back(sum / (kBlock * kBlock * 3));
        }
    double mean = 0, variance = 0;
    for (double m : means) mean += m / double(means.size());
    for (double m : means) variance += (m - mean) * (m - mean) / double(means.size());
    return std::sqrt(variance);
}

TEST(Render, FewCopiesAreDrawnOneSampleAPixel) {
    QuadScene scene;
    tool::RenderOptions view;
    view.firstColoured = 1;
    EXPECT_FALSE(tool::Crowded(scene.document.layer(scene.layer), view));
    EXPECT_EQ(tool::SamplesPerSide(scene.document.layer(scene.layer), view), 1);
}

TEST(Render, ManyTinyCopiesAreAveragedIntoACalmPictureWithTheForegroundsOutline) {
    const CrowdedScene scene(143);
    tool::RenderOptions view;
    view.towardViewer = {0, 1, 0};  // from above: the floor's border is the picture's outline
    view.firstColoured = scene.own;
    const sim::Layer &layer = scene.document.layer(scene.layer);
    ASSERT_TRUE(tool::Crowded(layer, view));
    EXPECT_EQ(tool::SamplesPerSide(layer, view), 3);
    const tool::Image image = tool::RenderLayer(scene.document, scene.layer, view);
    // At one sample a pixel this scene bands by about 1.7 (a moire of
    // stripes some 140 pixels apart); evenly drawn, by about 0.1.
    EXPECT_LT(Banding(image), 0.5);
    // The outline: nearly white pixels (no polygon's shade is) all along the floor's border.
    size_t outline = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3)
        outline += image.rgb[i] > 200 && image.rgb[i + 1] > 200 && image.rgb[i + 2] > 200;
    const double side = 0.9 * 800;  // the floor fills 90% of the picture's height
    EXPECT_GT(double(outline), 4 * side * 0.9);
}

TEST(Render, CopiesThatFillThePictureManyTimesOverStayAtOneSampleAPixel) {
    // 20,000 copies each as large as the floor: 3 x 3 samples would cost 9
    // times the 20,000 pictures' worth of pixels these already fill.
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    sim::AddFace(document, layer, {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}});
    for (int k = 0; k < 20000; ++k) {
        const double y = 0.001 * k;
        sim::AddFace(document, layer, {{0, y, 0}, {0, y, 10}, {10, y, 10}}, "Copy");
    }
    tool::RenderOptions view;
    view.firstColoured = 1;
    EXPECT_TRUE(tool::Crowded(document.layer(layer), view));
    EXPECT_EQ(tool::SamplesPerSide(document.layer(layer), view), 1);
}

TEST(Render, DrawingReportsItsProgressUpToEveryPolygon) {
    const CrowdedScene scene(40);
    const uint64_t polygons = scene.document.layer(scene.layer).polygonCount();
    tool::RenderOptions view;
    view.firstColoured = scene.own;
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    view.progress = [&](uint64_t drawn, uint64_t total) { reports.push_back({drawn, total}); };
    EXPECT_FALSE(tool::RenderLayer(scene.document, scene.layer, view).rgb.empty());
    ASSERT_GT(reports.size(), polygons / 1024);
    for (size_t k = 0; k < reports.size(); ++k) {
        EXPECT_EQ(reports[k].second, polygons);
        if (k > 0) {
            EXPECT_GT(reports[k].first, reports[k - 1].first);
        }
    }
    EXPECT_EQ(reports.back().first, polygons);
}

TEST(Render, ACancelStopsTheDrawingAtItsNextLook) {
    const CrowdedScene scene(60);
    tool::RenderOptions view;
    view.firstColoured = scene.own;
    uint64_t looks = 0, drawn = 0;
    view.progress = [&](uint64_t done, uint64_t) { drawn = done; };
    view.cancelled = [&] { return ++looks >= 3; };
    const tool::Image image = tool::RenderLayer(scene.document, scene.layer, view);
    EXPECT_TRUE(image.rgb.empty());
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(looks, 3u);
    EXPECT_LT(drawn, uint64_t(scene.document.layer(scene.layer).polygonCount()) / 4);
}

TEST(Render, ACancelAmongLargePolygonsWaitsForFewOfThem) {
    // Each triangle covers half the picture: looks come by the samples tested, not only by the polygons.
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    for (int k = 0; k < 2000; ++k) {
        const double y = 0.001 * k;
        sim::AddFace(document, layer, {{0, y, 0}, {0, y, 10}, {10, y, 10}});
    }
    tool::RenderOptions view;
    uint64_t looks = 0, drawn = 0;
    view.progress = [&](uint64_t done, uint64_t) { drawn = done; };
    view.cancelled = [&] { return ++looks >= 2; };
    EXPECT_TRUE(tool::RenderLayer(document, layer, view).rgb.empty());
    EXPECT_EQ(looks, 2u);
    EXPECT_LE(drawn, 10u) << "polygons of some 400,000 pixels each drawn between two looks";
}

}  // namespace
