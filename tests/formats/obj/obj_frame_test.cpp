// OBJ in a right-handed frame (--obj-frame right-handed): read into the
// document's frame and written back out of it as glTF's frame is (Z
// inverted, a face's corners the other way round with the first kept, its
// UVs with their corners), lines and points as they are; by default the
// numbers stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"
#include "tests/cli/tool_fixture.h"
#include "tests/formats/obj/obj_parse.h"

namespace {

using tool::NumbersFrame;

// An arrow (tip along +Z, barb along +X) in LightWave's frame, and the same
// arrow as a right-handed program writes it: tip along -Z, the face wound the
// other way from its first corner.
const char kLightWaveArrow[] = "v 0 0 0\nv 1 0 0\nv 0 0 2\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\nl 1/1 3/3\n";
const char kRightHandedArrow[] = "v 0 0 0\nv 1 0 0\nv 0 0 -2\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 3/3 2/2\nl 1/1 3/3\n";

std::string Written(const sim::Document &document, uint32_t layer, NumbersFrame frame) {
    std::string out, refusal;
    EXPECT_TRUE(tool::WriteObj(
        document, layer, {}, [&](std::string_view piece) { return out.append(piece), true; }, &refusal, 1, nullptr,
        frame))
        << refusal;
    return out;
}

TEST(ObjFrame, RightHandedNumbersReadAsTheArrowTheyShowAndWriteBackAsTheyWere) {
    const auto lightWave = tooltest::Parse(kLightWaveArrow);
    const auto rightHanded = tooltest::Parse(kRightHandedArrow, NumbersFrame::RightHanded);
    ASSERT_TRUE(lightWave->ok && rightHanded->ok) << lightWave->error << rightHanded->error;
    // One document: the same points, corners and UVs at each corner.
    EXPECT_EQ(tool::FormatObj(rightHanded->document, rightHanded->layer, {}), kLightWaveArrow);
    EXPECT_EQ(Written(lightWave->document, lightWave->layer, NumbersFrame::RightHanded), kRightHandedArrow);
    // By default the numbers are kept: the tip where the file puts it, the corners in file order.
    const auto kept = tooltest::Parse(kRightHandedArrow);
    ASSERT_TRUE(kept->ok) << kept->error;
    const sim::Layer &layer = kept->document.layer(kept->layer);
    EXPECT_EQ(layer.position(2), (sim::Vec3{0, 0, -2}));
    EXPECT_EQ(layer.corner(0, 1), 2u);
}

struct ObjFrameTool : tooltest::ToolFolders {};

// The option converts every OBJ input and an OBJ output; info reads as apply does.
TEST_F(ObjFrameTool, TheOptionConvertsEachObjInputAndTheObjOutput) {
    Write("arrow.obj", kRightHandedArrow);
    Write("target.obj", "v 0 0 0\nv 0 0 -1\nv 1 0 -1\nv 1 0 0\nf 1 4 3 2\n");  // a quad facing +Y, right-handed
    const tooltest::Finished info = Run({"info", "--obj-frame", "right-handed", "arrow.obj"});
    ASSERT_EQ(info.status, 0) << info.Describe();
    EXPECT_NE(info.out.find("bounding box (0, 0, 0) to (1, 0, 2)"), std::string::npos) << info.out;
    for (const char *frame : {"lightwave", "right-handed"}) {
        const tooltest::Finished run = Run({"apply", "--fg", "target.obj", "--bg", "arrow.obj", "--obj-frame", frame,
                                            "-o", std::string(frame) + ".obj", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.Describe();
    }
    // In the right-handed run the copy is the arrow as it shows, placed and written back right-handed.
    Write("target-lw.obj", "v 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0 0\nf 1 2 3 4\n");
    Write("arrow-lw.obj", kLightWaveArrow);
    ASSERT_EQ(Run({"apply", "--fg", "target-lw.obj", "--bg", "arrow-lw.obj", "-o", "reference.obj", "--quiet"}).status,
              0);
    const auto reference = tooltest::Parse(Read("reference.obj"));
    ASSERT_TRUE(reference->ok) << reference->error;
    EXPECT_EQ(Read("right-handed.obj"), Written(reference->document, reference->layer, NumbersFrame::RightHanded));
    EXPECT_NE(Read("right-handed.obj"), Read("lightwave.obj"));
}

}  // namespace
