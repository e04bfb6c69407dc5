// The OBJ writer on a mesh of many blocks: the same text on any thread
// count, each vt line just before the first face that uses it, a faithful
// round trip, and a sink that fails.
#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <set>
#include <sstream>

#include "tests/formats/seamed_mesh.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"

namespace {

// What a sink was given, piece by piece.
struct Pieces {
    std::vector<std::string> pieces;
    tool::ContentSink Sink() {
        return [this](std::string_view piece) {
            pieces.emplace_back(piece);
            return true;
        };
    }
    std::string Joined() const {
        std::string text;
        for (const std::string &piece : pieces) text += piece;
        return text;
    }
};

class ObjWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mesh = std::make_unique<test::SeamedMesh>();
        test::BuildSeamedMesh(*mesh, 256);  // 65,536 points and 260,100 corners: 16 blocks
    }
    static void TearDownTestSuite() { mesh.reset(); }
    static std::string Write(unsigned threads, Pieces &pieces) {
        EXPECT_TRUE(tool::WriteObj(mesh->document, mesh->layer, {"mtllib scene.mtl"}, pieces.Sink(), nullptr, threads));
        return pieces.Joined();
    }

    static std::unique_ptr<test::SeamedMesh> mesh;
};

std::unique_ptr<test::SeamedMesh> ObjWriter::mesh;

TEST_F(ObjWriter, TheTextIsTheSameOnAnyThreadCount) {
    Pieces single;
    const std::string one = Write(1, single);
    EXPECT_GE(single.pieces.size(), 16u) << "the mesh should span many blocks";
    EXPECT_GT(mesh->seams, 500u);
    for (unsigned threads : {2u, 3u, 8u}) {
        Pieces pieces;
        EXPECT_TRUE(Write(threads, pieces) == one) << threads << " threads wrote other text";
    }
    EXPECT_TRUE(tool::FormatObj(mesh->document, mesh->layer, {"mtllib scene.mtl"}) == one);
}

// The vt index after the first slash of a corner word, or 0.
size_t UVIndex(std::string_view word) {
    const size_t slash = word.find('/');
    if (slash == std::string_view::npos) return 0;
    size_t index = 0;
    std::from_chars(word.data() + slash + 1, word.data() + word.size(), index);
    return index;
}

// Each distinct UV is one vt line, in a run just before the first face that
// uses it: the face uses the run's lines in order of their numbers.
TEST_F(ObjWriter, EachUVLineStandsJustBeforeTheFirstFaceThatUsesIt) {
    Pieces pieces;
    std::istringstream text(Write(4, pieces));
    std::set<std::string> uvLines;
    size_t defined = 0, faces = 0, facesWithNewUVs = 0;
    size_t runStart = 0;  // the vt count before the run of vt lines now open
    bool inRun = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("vt ", 0) == 0) {
            if (!inRun) runStart = defined, inRun = true;
            ++defined;
            EXPECT_TRUE(uvLines.insert(line).second) << "a UV written twice: " << line;
            continue;
        }
        if (line.rfind("f ", 0) != 0) {
            EXPECT_FALSE(inRun) << "vt lines not followed by a face, but by: " << line;
            continue;
        }
        const size_t before = inRun ? runStart : defined;
        size_t next = before + 1;  // the first use of a new line must come in order
        std::istringstream words(line.substr(2));
        for (std::string word; words >> word;) {
            const size_t index = UVIndex(word);
            ASSERT_LE(index, defined) << line;
            if (index > before && index == next) ++next;
            else EXPECT_TRUE(index <= before || index < next) << "vt " << index << " used out of order in: " << line;
        }
        EXPECT_EQ(next - 1, defined) << "a vt line not used by the face after it: " << line;
        facesWithNewUVs += inRun;
        inRun = false;
        ++faces;
    }
    EXPECT_EQ(faces, mesh->document.layer(mesh->layer).polygonCount());
    EXPECT_GT(facesWithNewUVs, mesh->seams);
}

TEST_F(ObjWriter, TheTextReadsBackToTheSameLayer) {
    Pieces pieces;
    const std::string text = Write(8, pieces);
    sim::Document again;
    const uint32_t layer = again.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo info;
    std::string error;
    ASSERT_TRUE(tool::ParseObj(text, "written.obj", again, layer, info, error)) << error;
    EXPECT_TRUE(info.warnings.empty()) << info.warnings.front();
    EXPECT_EQ(info.mtllibs, std::vector<std::string>{"mtllib scene.mtl"});
    EXPECT_TRUE(sim::DescribeDocument(again) == sim::DescribeDocument(mesh->document));
    EXPECT_TRUE(tool::FormatObj(again, layer, info.mtllibs) == text);
}

// A sink that fails stops the write there, on one thread as on several.
TEST_F(ObjWriter, ASinkThatFailsStopsTheWrite) {
    for (unsigned threads : {1u, 4u}) {
        size_t calls = 0;
        const bool written = tool::WriteObj(
            mesh->document, mesh->layer, {}, [&](std::string_view) { return ++calls < 3; }, nullptr, threads);
        EXPECT_FALSE(written);
        EXPECT_EQ(calls, 3u) << threads << " threads";
    }
}

// A small mesh of two surfaces with a seam reads back from what the writer
// wrote as the same document, and writes the same text again.
TEST(ObjRoundTrip, WrittenTextReadsBackToTheSameDocument) {
    const char text[] =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\n"
        "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\nvt 0.25 0.75\n"
        "usemtl Rock\nf 1/1 2/2 3/3\nusemtl Moss\nf 1/4 3/3 4/5\n";
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo info;
    std::string error;
    ASSERT_TRUE(tool::ParseObj(text, "bg.obj", document, layer, info, error)) << error;
    const std::string once = tool::FormatObj(document, layer, {});
    sim::Document again;
    uint32_t againLayer = again.AddLayer(sim::LayerRole::Foreground);
    ASSERT_TRUE(tool::ParseObj(once, "once", again, againLayer, info, error)) << error;
    EXPECT_EQ(sim::DescribeDocument(again), sim::DescribeDocument(document));
    EXPECT_EQ(tool::FormatObj(again, againLayer, {}), once);
}

}  // namespace
