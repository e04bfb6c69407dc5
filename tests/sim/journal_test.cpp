// The command's conversation with the host, call for call: a fixed scene run
// with the journal on must give the journal kept in tests/data. A change to
// the simulated host that alters what the command sees shows up here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "clone/activate.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"

namespace {

std::string ReadText(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Foreground: two selected quads and an unselected one; the collection
// cycles, so the first quad is listed twice. Background: a cube with planar
// UVs, a seam on one corner of one face, and a weight on two points.
std::string JournalOfFixedScene(sim::HandleScheme handles = sim::HandleScheme::Ascending) {
    sim::Host host({handles, /*journal=*/true});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    sim::Shape grid = sim::AddGrid(host.document, layers.fg, 3, 1);
    host.document.SetSelected(layers.fg, grid.polygons[0], true);
    host.document.SetSelected(layers.fg, grid.polygons[1], true);
    sim::Shape cube = sim::AddCube(host.document, layers.bg);
    const uint32_t uv = sim::AddPlanarUVs(host.document, cube);
    const uint32_t seamFace = cube.polygons[2];
    host.document.SetPolygonValue(uv, layers.bg, seamFace, host.document.layer(layers.bg).corner(seamFace, 1),
                                  {0.125f, 0.875f});
    const uint32_t weight = host.document.AddVMap(LWVMAP_WGHT, "Weight", 1);
    host.document.SetPointValue(weight, layers.bg, cube.points[0], {0.25f});
    host.document.SetPointValue(weight, layers.bg, cube.points[7], {1.0f});
    host.faults.scanLengths = {{{sim::Op::PolyScan, 1, 1}, 3},
                               {{sim::Op::PolyScan, 3, 1}, 3}};  // survey and collection: quad 0, quad 1, quad 0
    EXPECT_EQ(host.Activate(CloneActivate), AFUNC_OK);
    EXPECT_EQ(host.BreachReport(), "");
    EXPECT_TRUE(host.messages().empty());
    return host.journal.Describe();
}

TEST(CommandJournal, FixedSceneMakesTheRecordedCalls) {
    const std::string expected = ReadText(QUORVANE_TEST_DATA_DIR "/fixed_scene_journal.txt");
    ASSERT_FALSE(expected.empty()) << "tests/data/fixed_scene_journal.txt is missing";
    const std::string got = JournalOfFixedScene();
    EXPECT_TRUE(got == expected) << "the command's host calls changed; first lines now:\n" << got.substr(0, 2000);
}

// However the host's handles are ordered (the point map sorts by them, and
// finds them through its table or its search), the calls are the same.
TEST(CommandJournal, EveryHandleOrderMakesTheSameCalls) {
    const std::string expected = ReadText(QUORVANE_TEST_DATA_DIR "/fixed_scene_journal.txt");
    for (sim::HandleScheme handles : {sim::HandleScheme::Descending, sim::HandleScheme::TopBit,
                                      sim::HandleScheme::Mixed, sim::HandleScheme::Shuffled})
        EXPECT_TRUE(JournalOfFixedScene(handles) == expected) << int(handles);
}

}  // namespace
