// Where a picture is seen from: the automatic view sees the side the
// selected polygons face, the named views look along their axes, and a
// foreground facing down shows the copies hanging below it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "picture/render.h"
#include "picture/view.h"
#include "sim/document/geometry.h"
#include "sim/document/scene.h"
#include "testkit/png_read.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using sim::Vec3;

// A square of side `size` centred at `centre`, facing along `normal` (an axis, either way).
std::vector<Vec3> Square(const Vec3 &centre, const Vec3 &normal, double size = 1.0) {
    // Two axes across the normal, in the order that makes the winding face it.
    const Vec3 u = normal[0] != 0 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 v = {normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
                    normal[0] * u[1] - normal[1] * u[0]};
    const double h = size / 2;
    std::vector<Vec3> corners;
    for (auto [a, b] : {std::pair{-h, -h}, std::pair{h, -h}, std::pair{h, h}, std::pair{-h, h}})
        corners.push_back(
            {centre[0] + a * u[0] + b * v[0], centre[1] + a * u[1] + b * v[1], centre[2] + a * u[2] + b * v[2]});
    return corners;
}

struct Face {
    Vec3 normal;
    double size = 1.0;
    bool selected = true;
};

struct ViewCase {
    const char *what;
    std::vector<Face> faces;
    Vec3 expected;
};

TEST(View, TheAutomaticViewSeesTheSideTheSelectedPolygonsFace) {
    const Vec3 iso = tool::kIsoView;
    const ViewCase cases[] = {
        {"a floor facing up: today's 3/4 view", {{{0, 1, 0}}}, iso},
        {"a ceiling facing down: from below", {{{0, -1, 0}}}, {1.0, -0.8, 1.2}},
        {"a wall facing +Z", {{{0, 0, 1}}}, iso},
        {"a wall facing -Z: from behind", {{{0, 0, -1}}}, {-1.0, 0.8, -1.2}},
        {"a wall facing +X: from the right", {{{1, 0, 0}}}, {1.2, 0.8, -1.0}},
        {"a wall facing -X: from the left", {{{-1, 0, 0}}}, {-1.2, 0.8, 1.0}},
        {"a ceiling and a smaller floor: the larger area leads",
         {{{0, -1, 0}, 2.0}, {{0, 1, 0}, 1.0}},
         {1.0, -0.8, 1.2}},
        {"a selected ceiling over a larger floor not selected",
         {{{0, -1, 0}, 1.0}, {{0, 1, 0}, 3.0, false}},
         {1.0, -0.8, 1.2}},
        {"nothing selected: every polygon counts", {{{0, -1, 0}, 1.0, false}}, {1.0, -0.8, 1.2}},
        {"a closed box faces no side",
         {{{0, 1, 0}}, {{0, -1, 0}}, {{1, 0, 0}}, {{-1, 0, 0}}, {{0, 0, 1}}, {{0, 0, -1}}},
         iso},
        {"both sides of a wall face no side", {{{1, 0, 0}}, {{-1, 0, 0}}}, iso},
        {"a floor and a wall facing -Z alike: up before back", {{{0, 1, 0}}, {{0, 0, -1}}}, iso},
    };
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(c.what);
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        double offset = 0;
        for (const Face &face : c.faces) {
            const sim::Shape shape = sim::AddFace(document, layer, Square({offset, 0, 0}, face.normal, face.size));
            document.SetSelected(layer, shape.polygons[0], face.selected);
            offset += 10;
        }
        const Vec3 toward =
            tool::TowardViewer(tool::ViewName::Auto, document, layer, document.layer(layer).polygonCount());
        EXPECT_EQ(toward, c.expected);  // exactly: the view of a floor is today's, to the byte
    }
}

TEST(View, TheCopiesDoNotChooseTheView) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    sim::SelectAll(document, sim::AddFace(document, layer, Square({0, 0, 0}, {0, 1, 0})));
    // A large polygon facing down after the foreground's own one: a copy.
    sim::SelectAll(document, sim::AddFace(document, layer, Square({0, -2, 0}, {0, -1, 0}, 5.0)));
    EXPECT_EQ(tool::TowardViewer(tool::ViewName::Auto, document, layer, 1), tool::kIsoView);
}

TEST(View, EachNamedViewLooksAlongItsAxis) {
    const struct {
        const char *word;
        Vec3 toward;
    } cases[] = {{"top", {0, 1, 0}},   {"bottom", {0, -1, 0}}, {"front", {0, 0, 1}},   {"back", {0, 0, -1}},
                 {"right", {1, 0, 0}}, {"left", {-1, 0, 0}},   {"iso", tool::kIsoView}};
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    sim::AddFace(document, layer, Square({0, 0, 0}, {0, -1, 0}));  // facing down, which only auto follows
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        tool::ViewName view = tool::ViewName::Auto;
        ASSERT_TRUE(tool::ViewNamed(c.word, view));
        EXPECT_EQ(tool::TowardViewer(view, document, layer, 1), c.toward);
    }
    tool::ViewName view = tool::ViewName::Top;
    EXPECT_TRUE(tool::ViewNamed("auto", view));
    EXPECT_EQ(view, tool::ViewName::Auto);
    for (const char *word : {"", "Top", "iso ", "up", "3/4"}) EXPECT_FALSE(tool::ViewNamed(word, view)) << word;
    EXPECT_EQ(tool::ViewWords(", ", " or "), "auto, top, bottom, front, back, left, right or iso");
}

// Pixels that are neither the background nor grey: the copies'.
size_t CopyPixels(const tool::Image &image) {
    size_t count = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3)
        count += !(image.rgb[i] == image.rgb[i + 1] && image.rgb[i + 1] == image.rgb[i + 2]) &&
                 !(image.rgb[i] == tool::kBackground[0] && image.rgb[i + 1] == tool::kBackground[1] &&
                   image.rgb[i + 2] == tool::kBackground[2]);
    return count;
}

TEST(View, AForegroundFacingDownShowsTheCopyBelowIt) {
    // A broad ceiling facing down and, under its middle, a pyramid hanging from it.
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    sim::SelectAll(document, sim::AddFace(document, layer, Square({0, 0, 0}, {0, -1, 0}, 8.0)));
    const Vec3 apex{0, -1, 0};
    const Vec3 base[4] = {{-0.5, 0, -0.5}, {0.5, 0, -0.5}, {0.5, 0, 0.5}, {-0.5, 0, 0.5}};
    for (int k = 0; k < 4; ++k) sim::AddFace(document, layer, {base[k], base[(k + 1) % 4], apex}, "Copy");
    tool::RenderOptions options;
    options.width = 320, options.height = 200;
    options.firstColoured = 1;
    EXPECT_EQ(CopyPixels(tool::RenderLayer(document, layer, options)), 0u) << "from above the ceiling hides it";
    options.towardViewer = tool::TowardViewer(tool::ViewName::Auto, document, layer, 1);
    EXPECT_GT(CopyPixels(tool::RenderLayer(document, layer, options)), 200u);
}

}  // namespace

namespace {

// Copy-coloured pixels of a picture file below its legend.
size_t CopyPixelsBelowTheLegend(const std::string &file) {
    tool::Image image;
    std::string error;
    if (!tool::ReadPng(file, image, error)) return ADD_FAILURE() << error, 0;
    const int legendBottom = 160;  // a legend of three lines at scale 2 ends above this
    tool::Image below;
    below.width = image.width, below.height = image.height - legendBottom;
    below.rgb.assign(image.rgb.begin() + ptrdiff_t(size_t(legendBottom) * size_t(image.width) * 3), image.rgb.end());
    return CopyPixels(below);
}

TEST(View, TheViewOptionChoosesWhereThePictureOfARunIsSeenFrom) {
    const tooltest::TempFolder folder("view-test");
    ASSERT_FALSE(folder.path.empty());
    const std::string fg = (folder.path / "ceiling.obj").string(), bg = (folder.path / "spike.obj").string();
    // A ceiling facing down (its normal -Y) and a spike with UVs: the copy hangs below the ceiling's middle.
    std::ofstream(fg) << "v -4 0 -4\nv 4 0 -4\nv 4 0 4\nv -4 0 4\nf 1 2 3 4\n";
    std::ofstream(bg) << "v 0.2 0 0.2\nv 0.2 0 -0.2\nv -0.2 0 -0.2\nv -0.2 0 0.2\nv 0 0.8 0\n"
                         "vt 0 0\nvt 1 0\nvt 0.5 1\nusemtl Spike\n"
                         "f 1/1 2/2 5/3\nf 2/1 3/2 5/3\nf 3/1 4/2 5/3\nf 4/1 1/2 5/3\n";
    const struct {
        std::vector<std::string> view;
        bool seen;
    } cases[] = {{{}, true},
                 {{"--view", "auto"}, true},
                 {{"--view", "bottom"}, true},
                 {{"--view", "iso"}, false},
                 {{"--view", "top"}, false}};
    for (const auto &c : cases) {
        const std::string picture = (folder.path / "picture.png").string();
        std::vector<std::string> args = {
            "apply", "--fg", fg, "--bg", bg, "-o", (folder.path / "out.obj").string(), "--png", picture, "--quiet"};
        args.insert(args.end(), c.view.begin(), c.view.end());
        SCOPED_TRACE(c.view.empty() ? "no --view" : c.view[1]);
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const size_t copy = CopyPixelsBelowTheLegend(picture);
        if (c.seen) EXPECT_GT(copy, 1000u);
        else EXPECT_EQ(copy, 0u);
    }
}

}  // namespace
