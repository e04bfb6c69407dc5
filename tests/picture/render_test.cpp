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
