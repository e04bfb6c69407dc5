// The LightWave 5 (LWOB) reader: every kind of polygon, the object written
// back as LWO2, malformed objects refused naming the chunk, and assimp's
// LWOB test models.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/lwo/lwo_format.h"
#include "formats/lwob/lwob_format.h"
#include "fuzz/lwo_checks.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/formats/layer_polygons.h"
#include "tests/formats/assimp_models.h"
#include "tests/formats/lwob/lwob_sample.h"

namespace {

using namespace tooltest::lwob;
using tooltest::ExpectCounts;
using tooltest::kAssimpModels;
using tooltest::ModelCount;
using tooltest::Polygons;

// The sample is read once and then checked polygon by polygon. Polygons are numbered in file
// order, those of POLS before the curve of CRVS, so indexes 0 to 4 mean the same polygon in every
// list below.
TEST(Lwob, PolygonsDetailsAndCurvesRead) {
    sim::Document document;
    tool::LwoObject object;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(tool::ParseLwob(SampleLwob(), "s.lwo", document, object, warnings, error)) << error;
    ASSERT_EQ(object.layers.size(), 1u);
    // The index of the layer in the document, which the document's own calls take; it is distinct
    // from the layer number checked next.
    const uint32_t layer = object.layers[0].documentLayer;
    EXPECT_EQ(document.layer(layer).number, 1);
    EXPECT_EQ(document.layer(layer).pointCount(), 5u);
    // The detail polygon {1, 2} comes straight after its parent {0, 1, 4} as a polygon of its own,
    // so the one POLS chunk yields four polygons and the curve is the fifth.
    EXPECT_EQ(Polygons(document, layer),
              (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3}, {0, 1, 4}, {1, 2}, {2, 3, 4}, {0, 1, 2, 3}}));
    std::vector<std::string> surfaces;
    std::vector<LWID> types;
    for (uint32_t p = 0; p < 5; ++p) {
        surfaces.push_back(document.SurfaceOf(layer, p));
        types.push_back(document.layer(layer).type(p));
    }
    // Surface numbers count from 1 in the order of SRFS, and a negative one only says that detail
    // polygons follow: -2 is surface 2, Blue, just as 2 is.
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Red", "Blue", "Red", "Blue", "Blue"}));
    EXPECT_EQ(types,
              (std::vector<LWID>{LWPOLTYPE_FACE, LWPOLTYPE_FACE, LWPOLTYPE_FACE, LWPOLTYPE_FACE, LWPOLTYPE_CURV}));
    // The 16-bit word after the curve's surface number, kept as the polygon's flags: 3 has both
    // low bits set, one for each end.
    EXPECT_EQ(document.layer(layer).polygon(4).flags, 3);
    EXPECT_EQ(object.tags, (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "s.lwo: the settings of 1 surface (LightWave 5 SURF chunks) are not carried: LWO2 lays them "
                  "out otherwise; the polygons keep their surface names"}));
}

TEST(Lwob, WritesAsLwo2ThatReadsToTheSameDocument) {
    // The LWO2 reader takes LWOB too; what it reads writes as LWO2, which
    // reads back to the same document and writes the same bytes again.
    const std::string bytes = SampleLwob();
    // A null result means that the check found nothing to complain of; otherwise it gives
    // something to print.
    EXPECT_EQ(CheckLwoBytes(bytes), nullptr);
    sim::Document document;
    tool::LwoObject object;
    std::string error, written;
    ASSERT_TRUE(tool::ParseLwo(bytes, "s.lwo", document, object, error)) << error;
    ASSERT_TRUE(tool::FormatLwo(document, object, written, error)) << error;
    EXPECT_TRUE(tool::IsForm(written, LWID_('L', 'W', 'O', '2')));
    // The surface names of SRFS must come out as the TAGS chunk with the same names in the same
    // order, since the polygons of an LWO2 object refer to them by index.
    EXPECT_NE(written.find(Chunk("TAGS", S0("Red") + S0("Blue"))), std::string::npos);
}

TEST(Lwob, MalformedObjectsAreRefusedNamingTheChunk) {
    const std::string points = Pnts(kFivePoints);  // 68 bytes; SRFS is 18
    // The offsets follow from the chunk sizes. The FORM header takes 12 bytes, so after SRFS and
    // PNTS the third chunk begins at 12 + 18 + 68 = 98 and its data at 106; without SRFS these are
    // 80 and 88. A three-cornered entry takes 2 + 6 + 2 = 10 bytes, so the missing detail count is
    // looked for at 116. An error about a surface number gives the byte where its entry begins,
    // not that of the number.
    struct Case {
        std::string chunks, error;
    } cases[] = {
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, 0)),
         "chunk POLS at byte 98: surface number 0 at byte 106 is out of range (2 surfaces in SRFS so far)"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, 3)),
         "chunk POLS at byte 98: surface number 3 at byte 106 is out of range (2 surfaces in SRFS so far)"},
        {points + kSurfaceNames + Chunk("CRVS", Entry({0, 1}, -1) + U2(0)),
         "chunk CRVS at byte 98: surface number -1 at byte 106 is out of range (2 surfaces in SRFS so far)"},
        {points + Chunk("POLS", Entry({0, 1, 2}, 1)),
         "chunk POLS at byte 80: surface number 1 at byte 88 is out of range (0 surfaces in SRFS so far)"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 9, 2}, 1)),
         "chunk POLS at byte 98: point index 9 out of range (5 points)"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, 1).substr(0, 7)),
         "chunk POLS at byte 98: truncated polygon at byte 106"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, -1)),
         "chunk POLS at byte 98: no count of detail polygons at byte 116"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, -1) + U2(2) + Entry({0, 1}, 1)),
         "chunk POLS at byte 98: 1 announced detail polygons are missing at its end"},
        {kSurfaceNames + points + Chunk("CRVS", Entry({0, 1, 2}, 1)),
         "chunk CRVS at byte 98: truncated polygon at byte 106"},
        {Chunk("SRFS", "Red"), "chunk SRFS at byte 12: a surface name without its terminating zero"},
        {Chunk("PNTS", std::string(10, '\0')), "chunk PNTS at byte 12: its size is not a whole number of points"},
    };
    // Each case gets a document and an object of its own, so nothing read before one refusal can
    // affect the next.
    for (const Case &c : cases) {
        sim::Document document;
        tool::LwoObject object;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_FALSE(tool::ParseLwob(Form("LWOB", c.chunks), "m.lwo", document, object, warnings, error));
        EXPECT_EQ(error, "m.lwo: " + c.error);
    }
    sim::Document document;
    tool::LwoObject object;
    std::vector<std::string> warnings;
    std::string error;
    // The whole form is 12 + 18 = 30 bytes and its size field says 22, which counts from byte 8.
    // Cutting 2 bytes leaves 28, short of the 8 + 22 = 30 needed, and the size field still holds
    // the old value.
    std::string tooShort = Form("LWOB", kSurfaceNames);
    tooShort.resize(tooShort.size() - 2);
    EXPECT_FALSE(tool::ParseLwob(tooShort, "m.lwo", document, object, warnings, error));
    EXPECT_EQ(error, "m.lwo: the FORM's size 22 runs past the end of the file (28 bytes)");
}

TEST(AssimpModels, LwobObjectsRead) {
    // Debian's `assimp info` fails on every one of these ("Unable to build a
    // valid node graph"); the counts are their PNTS sizes / 12 and their
    // POLS entries.
    for (const ModelCount &model : {ModelCount{"LWO/LWOB/ConcavePolygon.lwo", 64, 1},
                                    ModelCount{"LWO/LWOB/sphere_with_mat_gloss_10pc.lwo", 266, 288},
                                    ModelCount{"LWO/LWOB/sphere_with_mat_gloss_50pc.lwo", 266, 288},
                                    ModelCount{"LWO/LWOB/MappingModes/bluewithcylindrictexz.lwo", 8, 6}}) {
        ExpectCounts(model);
        // Binary mode keeps the bytes as they are on disk; a translation of line ends would shift
        // the chunks.
        std::ifstream file(kAssimpModels / model.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(CheckLwoBytes(bytes), nullptr) << model.file;
    }
}

}  // namespace
