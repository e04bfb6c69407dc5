// The OBJ writer on a mesh of many blocks: the same text on any thread
// count, each vt line just before the first face that uses it, a faithful
// round trip, and a sink that fails; and on many copies of one tile, whose
// later blocks meet no UV or normal new to the file but now and then one
// first seen late: each corner's vt and vn the corner's own values.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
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
        test::BuildSeamedMesh(*mesh, 368);  // 135,424 points and 538,756 corners and more: 18 blocks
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

// Copies of a 5 × 5 tile of quads, every copy's points holding the tile's UVs
// and normals (some points none), so that most blocks meet only values the
// file has numbered already; now and then a copy brings a value first seen
// there: a seam (a polygon's own UV), a polygon's own normal, a point's UV
// of its own. Each corner's UV and normal, as the file should give them.
struct TiledMesh {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    uint32_t normal = document.AddVMap(LWVMAP_NORM, "Normal", 3);
    std::vector<std::optional<std::array<float, 2>>> uvOfCorner;
    std::vector<std::optional<std::array<float, 3>>> normalOfCorner;
    size_t lateValues = 0;

    explicit TiledMesh(uint32_t copies) {
        constexpr uint32_t kSide = 6;  // points a side
        for (uint32_t copy = 0; copy < copies; ++copy) {
            const uint32_t first = document.layer(layer).pointCount();
            std::map<uint32_t, std::array<float, 2>> uvs;
            std::map<uint32_t, std::array<float, 3>> normals;
            for (uint32_t i = 0; i < kSide * kSide; ++i) {
                const uint32_t point = document.AddPoint(layer, {double(copy) + i % kSide, 0.0, double(i / kSide)});
                std::array<float, 2> uv{float(i % kSide) / 5.0f, float(i / kSide) / 5.0f};
                if (copy % 1801 == 900 && i == 7) uv = {2.0f + float(copy), 0.5f}, ++lateValues;
                if (i % 13 != 4) uvs[point] = uv, document.SetPointValue(this->uv, layer, point, {uv[0], uv[1]});
                const std::array<float, 3> n{0.0f, 1.0f, float(i % 5) / 8.0f};
                if (i % 17 != 2) normals[point] = n, document.SetPointValue(normal, layer, point, {n[0], n[1], n[2]});
            }
            for (uint32_t y = 0; y + 1 < kSide; ++y)
                for (uint32_t x = 0; x + 1 < kSide; ++x) {
                    const uint32_t a = first + y * kSide + x;
                    const std::vector<uint32_t> corners{a, a + 1, a + 1 + kSide, a + kSide};
                    const uint32_t polygon = document.AddPolygon(layer, corners);
                    std::map<uint32_t, std::array<float, 2>> ownUVs;
                    std::map<uint32_t, std::array<float, 3>> ownNormals;
                    if (copy % 997 == 500 && x == 2 && y == 1) {  // a seam first seen here
                        ownUVs[a + 1] = {-1.0f - float(copy), 0.25f}, ++lateValues;
                        document.SetPolygonValue(uv, layer, polygon, a + 1, {ownUVs[a + 1][0], 0.25f});
                    }
                    if (copy % 1409 == 700 && x == 3 && y == 3) {  // a polygon's own normal, new
                        ownNormals[a] = {1.0f, 0.0f, float(copy)}, ++lateValues;
                        document.SetPolygonValue(normal, layer, polygon, a, {1.0f, 0.0f, float(copy)});
                    }
                    for (uint32_t point : corners) {
                        uvOfCorner.push_back(ownUVs.count(point) ? ownUVs[point] : Lookup(uvs, point));
                        normalOfCorner.push_back(ownNormals.count(point) ? ownNormals[point] : Lookup(normals, point));
                    }
                }
        }
    }
    template <typename Value>
    static std::optional<Value> Lookup(const std::map<uint32_t, Value> &values, uint32_t point) {
        const auto found = values.find(point);
        return found == values.end() ? std::nullopt : std::optional<Value>(found->second);
    }
};

// The numbers of a "vt" or "vn" line's words.
template <size_t N>
std::array<float, N> ValuesOf(std::istringstream &words) {
    std::array<float, N> values{};
    for (float &value : values) {
        std::string word;
        words >> word;
        std::from_chars(word.data(), word.data() + word.size(), value);
    }
    return values;
}

// Reads the OBJ text back by hand: every corner's vt and vn lines must hold
// the corner's values, each line distinct and defined after the face before
// the first face that uses it, and the lines numbered in order of first use.
void ExpectCornersToNameTheirValues(const std::string &text, const TiledMesh &mesh) {
    std::vector<std::array<float, 2>> uvLines;
    std::vector<std::array<float, 3>> normalLines;
    std::set<std::array<float, 2>> distinctUVs;
    std::set<std::array<float, 3>> distinctNormals;
    size_t uvsBeforeFace = 0, normalsBeforeFace = 0, firstUnusedUV = 1, firstUnusedNormal = 1, corner = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "vt") {
            uvLines.push_back(ValuesOf<2>(words));
            EXPECT_TRUE(distinctUVs.insert(uvLines.back()).second) << "a UV written twice: " << line;
        } else if (keyword == "vn") {
            normalLines.push_back(ValuesOf<3>(words));
            EXPECT_TRUE(distinctNormals.insert(normalLines.back()).second) << "a normal written twice: " << line;
        }
        if (keyword != "f") continue;
        EXPECT_GT(firstUnusedUV, uvsBeforeFace) << "a vt line before the face before it was first used: " << line;
        EXPECT_GT(firstUnusedNormal, normalsBeforeFace) << "a vn line stood too early: " << line;
        for (std::string word; words >> word; ++corner) {
            ASSERT_LT(corner, mesh.uvOfCorner.size());
            size_t point = 0, uv = 0, normal = 0;
            const char *at = word.data(), *end = word.data() + word.size();
            at = std::from_chars(at, end, point).ptr;
            if (at != end) at = std::from_chars(at + 1, end, uv).ptr;
            if (at != end) std::from_chars(at + 1, end, normal);
            ASSERT_LE(uv, uvLines.size()) << line;
            ASSERT_LE(normal, normalLines.size()) << line;
            EXPECT_EQ(uv ? std::optional(uvLines[uv - 1]) : std::nullopt, mesh.uvOfCorner[corner]) << line;
            EXPECT_EQ(normal ? std::optional(normalLines[normal - 1]) : std::nullopt, mesh.normalOfCorner[corner])
                << line;
            if (uv == firstUnusedUV) ++firstUnusedUV;
            else EXPECT_LT(uv, firstUnusedUV) << "vt " << uv << " used first out of order: " << line;
            if (normal == firstUnusedNormal) ++firstUnusedNormal;
            else EXPECT_LT(normal, firstUnusedNormal) << "vn " << normal << " used first out of order: " << line;
        }
        EXPECT_EQ(firstUnusedUV - 1, uvLines.size()) << "a vt line not used by the face after it: " << line;
        EXPECT_EQ(firstUnusedNormal - 1, normalLines.size()) << "a vn line not used by the face after it: " << line;
        uvsBeforeFace = uvLines.size(), normalsBeforeFace = normalLines.size();
    }
    EXPECT_EQ(corner, mesh.uvOfCorner.size());
}

TEST(ObjWriterTiles, EveryCornerNamesItsOwnValuesAndTheTextIsTheSameOnAnyThreadCount) {
    const TiledMesh mesh(6000);  // 600,000 corners: many blocks, most meeting nothing new
    EXPECT_GE(mesh.lateValues, 12u);
    Pieces single;
    ASSERT_TRUE(tool::WriteObj(mesh.document, mesh.layer, {}, single.Sink(), nullptr, 1));
    const std::string one = single.Joined();
    EXPECT_GE(single.pieces.size(), 8u) << "the mesh should span many blocks";
    ExpectCornersToNameTheirValues(one, mesh);
    for (unsigned threads : {2u, 3u, 8u, 15u}) {
        Pieces pieces;
        ASSERT_TRUE(tool::WriteObj(mesh.document, mesh.layer, {}, pieces.Sink(), nullptr, threads));
        EXPECT_TRUE(pieces.Joined() == one) << threads << " threads wrote other text";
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
