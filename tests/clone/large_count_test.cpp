// The survey's refusals of counts from 0xFFFFFFFD on, driven through the
// simulated host. Slow (billions of scan callbacks), so it is its own binary.
#include <gtest/gtest.h>

#include "clone/activate.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"

namespace {

// The survey's largest-count refusals need a scan of 0xFFFFFFFD elements: the
// host cycles a one-element layer that many times.
struct LargeCount {
    const char *name;
    sim::Place scan;
    const char *error;
};
void PrintTo(const LargeCount &c, std::ostream *out) { *out << c.name; }

class LargeCounts : public ::testing::TestWithParam<LargeCount> {};

TEST_P(LargeCounts, FourBillionAreRefusedWithTheirMessages) {
    const LargeCount &c = GetParam();
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    sim::SelectAll(host.document, sim::AddFace(host.document, layers.fg, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}));
    sim::AddPlanarUVs(host.document, sim::AddFace(host.document, layers.bg, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}));
    const std::string before = sim::DescribeDocument(host.document);
    host.faults.scanLengths = {{c.scan, 0xFFFFFFFDull}};

    EXPECT_EQ(host.Activate(CloneActivate), AFUNC_OK);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, c.error);
    EXPECT_EQ(host.edits().back().result, EDERR_NONE);
    EXPECT_EQ(host.edits().size(), size_t(c.scan.edit));
    EXPECT_EQ(host.UnfiredFaults(), std::vector<std::string>{});
    EXPECT_EQ(sim::DescribeDocument(host.document), before);
    EXPECT_EQ(host.BreachReport(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Survey, LargeCounts,
    ::testing::Values(
        LargeCount{
            "selectedPolygons", {sim::Op::PolyScan, 1, 1}, "Can't use so many selected polygons on foreground layer."},
        LargeCount{"backgroundPolygons", {sim::Op::PolyScan, 2, 1}, "Can't use so many polygons on background layer."},
        LargeCount{"backgroundPoints", {sim::Op::PointScan, 2, 1}, "Can't use so many points on background layer."}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
