// The refusal of a result the host's handles could not name, foreseen from
// the counts before the command runs: the result's points, then its
// polygons, each against the limit a layer may hold, named with the count.
#include <gtest/gtest.h>

#include <string>

#include "cli/foreseen_refusal.h"
#include "sim/document/scene.h"

namespace {

TEST(ForeseenHandleRefusal, TheResultPastTheLimitsIsNamedWithItsCount) {
    sim::Document document;
    const sim::TwoLayers layers = sim::MakeTwoLayers(document);
    for (int i = 0; i < 4; ++i) document.AddPoint(layers.fg, {double(i), 0, 0});
    document.AddPolygon(layers.fg, {0, 1, 2});
    // A background of 3 points and 5 polygons: its copies add more polygons than points.
    for (int i = 0; i < 3; ++i) document.AddPoint(layers.bg, {0, double(i), 0});
    for (int i = 0; i < 5; ++i) document.AddPolygon(layers.bg, {0, 1, 2});
    const std::string bits = std::to_string(sizeof(void *) * 8);
    const struct {
        uint64_t copies, elements;
        std::string refusal;
    } cases[] = {
        {4, 21, ""},  // 16 points and 21 polygons: exactly the limit
        {4, 20,
         "the result would hold 21 polygons, more than the 20 in a layer that this build's element handles "
         "can name (" +
             bits + "-bit pointers)"},
        {10, 30,
         "the result would hold 34 points, more than the 30 in a layer that this build's element handles "
         "can name (" +
             bits + "-bit pointers)"},
        {0, 4, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tool::ForeseenHandleRefusal(document, layers.fg, c.copies, {16, c.elements}), c.refusal)
            << c.copies << " copies, " << c.elements << " elements";
}

}  // namespace
