// LightWave objects: real files round-trip, the format's edges, the errors,
// and the command on an object (its seams, surfaces and vertex normals).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "sim/document/scene.h"
#include "tests/formats/seamed_mesh.h"
#include "cli/cli.h"
#include "formats/lwo/lwo_format.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Checks the LWO2 reader and writer against each other, on assimp's models and on documents built
// in place, then the command from file to file. A document goes through FormatLwo or WriteLwo to
// bytes and through ParseLwo back to a document; an LwoObject goes along and tells the writer
// which document layers to write. Built holds one such trip for a single layer, and Streamed
// collects the pieces WriteLwo hands out, to be compared with FormatLwo's string. The last two
// tests run apply in process and compare its copies with positions, seams and normals worked out
// by hand.
const char kModels[] = "/usr/share/assimp/models/LWO/LWO2";  // Debian's assimp-testmodels

// A missing folder gives an empty list, which the callers turn into a failure by asking for at
// least 10 files. The sort fixes the order, as directory iteration promises none.
std::vector<fs::path> RealObjects() {
    std::vector<fs::path> files;
    if (fs::exists(kModels))
        for (const auto &entry : fs::recursive_directory_iterator(kModels))
            if (entry.path().extension() == ".lwo") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The source file's own bytes are not the measure. What must agree is the document after one trip,
// and from then on the bytes: `once` is written from the file's document, `twice` from the
// document read out of `once`.
TEST(Lwo, RealObjectsRoundTrip) {
    const auto files = RealObjects();
    ASSERT_GE(files.size(), 10u) << "install assimp-testmodels (script/bootstrap does)";
    // Counted so that the set is known to include objects of several layers and objects with
    // vertex maps; without them the comparisons would say nothing about either.
    size_t layered = 0, mapped = 0;
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.string());
        sim::Document first;
        tool::LwoObject object;
        std::string error, once, twice;
        ASSERT_TRUE(tool::ReadLwo(file.string(), first, object, error)) << error;
        ASSERT_TRUE(tool::FormatLwo(first, object, once, error)) << error;
        sim::Document second;
        tool::LwoObject again;
        ASSERT_TRUE(tool::ParseLwo(once, "written", second, again, error)) << error;
        EXPECT_EQ(sim::DescribeDocument(second), sim::DescribeDocument(first));
        ASSERT_TRUE(tool::FormatLwo(second, again, twice, error)) << error;
        EXPECT_TRUE(twice == once) << "writing what was read back changed the bytes";
        layered += object.layers.size() > 1;
        mapped += first.vmaps().size() > 0;
    }
    EXPECT_GT(layered, 0u);
    EXPECT_GT(mapped, 0u);
}

// A one-layer object written from a document, read back.
struct Built {
    sim::Document document;
    // Initialised by a call on `document`, so it has to stay declared after it: members are
    // initialised in order of declaration.
    uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    std::string bytes, error;
    bool Write() { return tool::FormatLwo(document, tool::SingleLayerObject(layer), bytes, error); }
    sim::Document Read() {
        sim::Document back;
        tool::LwoObject object;
        EXPECT_TRUE(tool::ParseLwo(bytes, "built.lwo", back, object, error)) << error;
        return back;
    }
};

TEST(Lwo, VariableLengthIndicesSwitchAt0xFF00) {
    Built built;
    // Points 0 to 0xFF00, 65,281 in all, the fewest that give a polygon the index 0xFF00. A
    // smaller index takes two bytes; from there on its first byte would be 0xFF, which marks the
    // four-byte form with the index in the other three: FF 00 FF 00. The chunk's data is thus 4 +
    // 2 + 2 + 4 + 2 = 14 bytes, the 0x0E expected below.
    for (uint32_t i = 0; i <= 0xFF00; ++i) built.document.AddPoint(built.layer, {double(i), 0, 0});
    built.document.AddPolygon(built.layer, {0xFEFF, 0xFF00, 0}, "Odd");  // odd-length name
    ASSERT_TRUE(built.Write()) << built.error;
    // POLS: type, then the count word, then 0xFEFF in two bytes, 0xFF00 in four, 0 in two.
    const std::string pols = std::string("POLS") + std::string("\0\0\0\x0E", 4) + "FACE" + std::string("\0\x03", 2) +
                             std::string("\xFE\xFF", 2) + std::string("\xFF\x00\xFF\x00", 4) + std::string("\0\0", 2);
    EXPECT_NE(built.bytes.find(pols), std::string::npos);
    sim::Document back = built.Read();
    ASSERT_EQ(back.layerCount(), 1u);
    ASSERT_EQ(back.layer(0).polygonCount(), 1u);
    EXPECT_EQ(back.layer(0).CornerList(0), (std::vector<uint32_t>{0xFEFF, 0xFF00, 0}));
    EXPECT_EQ(back.SurfaceOf(0, 0), "Odd");
}

TEST(Lwo, PolygonsUpTo1023CornersAndMapsOfDimensionZero) {
    Built built;
    std::vector<uint32_t> corners;
    for (uint32_t i = 0; i < 1024; ++i)
        corners.push_back(built.document.AddPoint(built.layer, {std::cos(i * 0.01), std::sin(i * 0.01), 0}));
    built.document.AddPolygon(built.layer, std::vector<uint32_t>(corners.begin(), corners.begin() + 1023), "Disc");
    // A map of dimension 0 holds no floats: a point is either in it or not. The empty value puts
    // point 5 in, and GetPointValue is later asked with nullptr because there is nothing to copy
    // out.
    uint32_t set = built.document.AddVMap(LWVMAP_PICK, "Picked", 0);
    built.document.SetPointValue(set, built.layer, 5, {});
    built.document.SetTags(built.layer, 0,
                           {{LWID_('P', 'A', 'R', 'T'), "Wheel"}, {LWID_('S', 'M', 'G', 'P'), "Sharp"}});
    ASSERT_TRUE(built.Write()) << built.error;
    sim::Document back = built.Read();
    // From the first polygon line on: the positions before it became 32-bit floats.
    auto fromPolygons = [](const std::string &text) { return text.substr(text.find("\nf")); };
    // Most of these sines and cosines do not fit a 32-bit float exactly, so the position lines are
    // cut off before comparing. substr throws if no line starts with f, so a description without
    // polygons cannot pass as two empty texts.
    EXPECT_EQ(fromPolygons(sim::DescribeDocument(back)), fromPolygons(sim::DescribeDocument(built.document)));
    ASSERT_EQ(back.layerCount(), 1u);
    EXPECT_TRUE(back.GetPointValue(0, 0, 5, nullptr));

    // One corner past the limit, beside the polygon that was accepted. The corner count has ten
    // bits of its 16-bit word, hence 2^10 - 1 = 1023, and the writer has to refuse rather than cut
    // it short.
    built.document.AddPolygon(built.layer, corners, "Disc");
    EXPECT_FALSE(built.Write());
    EXPECT_EQ(built.error, "a polygon of 1024 corners: LWO2 allows 1023");
}

TEST(Lwo, ErrorsNameTheFileTheChunkAndItsOffset) {
    Built built;
    for (int i = 0; i < 3; ++i) built.document.AddPoint(built.layer, {double(i), 0, 0});
    built.document.AddPolygon(built.layer, {0, 1, 2});
    ASSERT_TRUE(built.Write());
    const std::string good = built.bytes;
    // The damage below is placed from here: 4 bytes on is the chunk's size, replaced by 0x1000 =
    // 4096; 14 bytes on, after 8 of header, 4 of type and 2 of corner count, is the first point
    // index, replaced by 7 where only 0 to 2 exist. The messages have to give this same offset.
    const size_t pols = good.find("POLS");
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {good.substr(0, good.size() - 4), "built.lwo: the FORM's size"},
        {good.substr(0, pols + 4) + std::string("\0\0\x10\0", 4) + good.substr(pols + 8),
         "built.lwo: chunk POLS at byte " + std::to_string(pols) + ": its size 4096 runs past its FORM"},
        {good.substr(0, pols + 14) + std::string("\0\x07", 2) + good.substr(pols + 16),
         "built.lwo: chunk POLS at byte " + std::to_string(pols) + ": point index 7 out of range (3 points)"},
        {"RIFF0000WAVE", "built.lwo: not a LightWave object"},
    };
    for (const Case &c : cases) {
        sim::Document document;
        tool::LwoObject object;
        std::string error;
        EXPECT_FALSE(tool::ParseLwo(c.bytes, "built.lwo", document, object, error));
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
    }
}

// What WriteLwo gave its sink, piece by piece.
struct Streamed {
    std::vector<std::string> pieces;
    std::string error;
    bool Write(const sim::Document &document, const tool::LwoObject &object) {
        // Each piece is copied into a string, because a string_view does not own its bytes and
        // nothing here promises that they outlive the call. The comma then yields true, which
        // tells the writer to go on.
        return tool::WriteLwo(
            document, object, [&](std::string_view piece) { return pieces.emplace_back(piece), true; }, error);
    }
    std::string Joined() const {
        std::string bytes;
        for (const std::string &piece : pieces) bytes += piece;
        return bytes;
    }
};

// WriteLwo streams in bounded pieces the bytes FormatLwo makes: on every
// real object, and on a mesh of a few megabytes with seams and a weight map.
TEST(Lwo, WriteLwoStreamsTheBytesOfFormatLwo) {
    struct Case {
        std::string name;
        const sim::Document *document;
        tool::LwoObject object;
    };
    std::vector<Case> cases;
    std::deque<sim::Document> read;  // a deque: the documents stay where they are
    for (const fs::path &file : RealObjects()) {
        tool::LwoObject object;
        std::string error;
        ASSERT_TRUE(tool::ReadLwo(file.string(), read.emplace_back(), object, error)) << error;
        cases.push_back({file.string(), &read.back(), object});
    }
    ASSERT_GE(cases.size(), 10u) << "install assimp-testmodels (script/bootstrap does)";
    test::SeamedMesh mesh;
    test::BuildSeamedMesh(mesh, 200);
    const uint32_t weight = mesh.document.AddVMap(LWVMAP_WGHT, "Weight", 1);
    // A weight on every third point leaves gaps, so the map has fewer entries than the layer has
    // points.
    for (uint32_t p = 0; p < mesh.document.layer(mesh.layer).pointCount(); p += 3)
        mesh.document.SetPointValue(weight, mesh.layer, p, {float(p) * 0.5f});
    cases.push_back({"seamed mesh", &mesh.document, tool::SingleLayerObject(mesh.layer)});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string formatted, error;
        ASSERT_TRUE(tool::FormatLwo(*c.document, c.object, formatted, error)) << error;
        Streamed streamed;
        ASSERT_TRUE(streamed.Write(*c.document, c.object)) << streamed.error;
        EXPECT_TRUE(streamed.Joined() == formatted);
        for (const std::string &piece : streamed.pieces) EXPECT_LE(piece.size(), size_t(1) << 20);
        // A small object may fit in one piece, so only the mesh, pushed last, can show that the
        // bytes come in parts. Comparing addresses works because `c` is a reference into `cases`.
        if (&c == &cases.back()) {
            EXPECT_GE(streamed.pieces.size(), 4u) << "a few megabytes in one piece";
        }
    }
}

// The long chunks are made in blocks on the writer threads: the same bytes
// on any number of them, and the same first refusal.
TEST(Lwo, TheSameBytesAndRefusalsOnAnyNumberOfThreads) {
    test::SeamedMesh mesh;
    test::BuildSeamedMesh(mesh, 300);  // 90,000 points: VX indexes of both widths, blocks of both walks
    const uint32_t weight = mesh.document.AddVMap(LWVMAP_WGHT, "Weight", 1);
    for (uint32_t p = 0; p < mesh.document.layer(mesh.layer).pointCount(); p += 7)
        mesh.document.SetPointValue(weight, mesh.layer, p, {float(p) * 0.25f});
    const tool::LwoObject object = tool::SingleLayerObject(mesh.layer);
    std::string once, error;
    // One thread makes the reference. The other counts must give the same string, so the borders
    // between blocks may leave no trace in the bytes.
    ASSERT_TRUE(tool::FormatLwo(mesh.document, object, once, error, 1)) << error;
    for (unsigned threads : {2u, 3u, 8u}) {
        std::string formatted;
        ASSERT_TRUE(tool::FormatLwo(mesh.document, object, formatted, error, threads)) << error;
        EXPECT_TRUE(formatted == once) << threads << " threads";
    }
    sim::Document back;
    tool::LwoObject backObject;
    ASSERT_TRUE(tool::ParseLwo(once, "written", back, backObject, error)) << error;
    EXPECT_EQ(back.layer(0).pointCount(), 90000u);
    EXPECT_EQ(back.layer(0).polygonCount(), mesh.document.layer(mesh.layer).polygonCount());

    // Two points beyond the float range, in different blocks: the first is named.
    sim::Document far;
    const uint32_t layer = far.AddLayer(sim::LayerRole::None, 1);
    // Both odd values are finite doubles beyond a float's range. With several threads the one at
    // point 50000 may be met before the one at 20000, yet the refusal has to name 20000, as a walk
    // from the first point would.
    for (uint32_t i = 0; i < 70000; ++i)
        far.AddPoint(layer, {double(i), i == 50000 ? 1e39 : 0.0, i == 20000 ? -1e300 : 0.0});
    for (unsigned threads : {1u, 2u, 8u}) {
        std::string formatted;
        EXPECT_FALSE(tool::FormatLwo(far, tool::SingleLayerObject(layer), formatted, error, threads));
        EXPECT_EQ(error,
                  "layer 1: point 20000 has the coordinate -1e+300, beyond the range of LWO2's 32-bit floats "
                  "(about 3.4e38)")
            << threads << " threads";
    }
}

// A polygon LWO2 cannot hold, in the second layer, after a first layer of
// plenty of bytes: refused before the sink sees any. A sink that fails
// fails the write.
TEST(Lwo, ARefusalWritesNothingAndAFailingSinkFailsTheWrite) {
    sim::Document document;
    const uint32_t plenty = document.AddLayer(sim::LayerRole::None, 1),
                   disc = document.AddLayer(sim::LayerRole::None, 2);
    sim::AddGrid(document, plenty, 300, 300);
    std::vector<uint32_t> corners;
    for (uint32_t i = 0; i < 1024; ++i)
        corners.push_back(document.AddPoint(disc, {std::cos(i * 0.01), std::sin(i * 0.01), 0}));
    document.AddPolygon(disc, corners, "Disc");
    tool::LwoObject object;
    object.layers = {tool::SingleLayerObject(plenty).layers[0], tool::SingleLayerObject(disc).layers[0]};
    // SingleLayerObject describes a layer by itself, so two results are joined and numbered here.
    // The number stands in two places that must agree: in `number`, and in the first two bytes of
    // the LAYR data, big-endian, where layr[1] is the low byte.
    object.layers[0].layr[1] = 1, object.layers[0].number = 1;
    object.layers[1].layr[1] = 2, object.layers[1].number = 2;
    size_t calls = 0;
    std::string error;
    EXPECT_FALSE(tool::WriteLwo(
        document, object, [&](std::string_view) { return ++calls, true; }, error));
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(error, "a polygon of 1024 corners: LWO2 allows 1023");

    // Leaves out the disc: the document still holds it, but the writer goes by the object's
    // layers. `calls` is still 0, so the sink accepts the first piece and fails on the second, and
    // 2 at the end means that no third was offered.
    object.layers.pop_back();
    error.clear();
    EXPECT_FALSE(tool::WriteLwo(
        document, object, [&](std::string_view) { return ++calls < 2; }, error));
    EXPECT_EQ(calls, 2u) << "the sink was called again after it failed";
}

// The command on an object: a ground quad in layer 1, a seamed two-surface
// triangle pair in layer 2.
TEST(Lwo, TheCommandOnAnObjectWithASeamAndTwoSurfaces) {
    const tooltest::TempFolder folder("lwo-test");
    ASSERT_FALSE(folder.path.empty());
    const fs::path &dir = folder.path;
    sim::Document document;
    uint32_t ground = document.AddLayer(sim::LayerRole::None, 1), shape = document.AddLayer(sim::LayerRole::None, 2);
    sim::AddFace(document, ground, {{2, 1, 2}, {2, 1, 4}, {4, 1, 4}, {4, 1, 2}}, "Ground");
    uint32_t p0 = document.AddPoint(shape, {0, 0, 0}), p1 = document.AddPoint(shape, {1, 0, 0}),
             p2 = document.AddPoint(shape, {0, 1, 0}), p3 = document.AddPoint(shape, {0, 0, -1});
    document.AddPolygon(shape, {p0, p1, p2}, "Rock");
    uint32_t b = document.AddPolygon(shape, {p0, p2, p3}, "Moss");
    uint32_t uv = document.AddVMap(LWVMAP_TXUV, "Texture", 2);
    for (uint32_t p : {p0, p1, p2, p3}) document.SetPointValue(uv, shape, p, {float(p) * 0.25f, 0.5f});
    // Point p0 has u = 0 * 0.25 = 0 as its own value; this gives it u = 1 within the Moss triangle
    // alone, which makes the seam. After the copy it is looked up as polygon 2 (the quad is 0,
    // Rock 1) and point 4 (the quad's four points come first).
    document.SetPolygonValue(uv, shape, b, p0, {1.0f, 0.5f});
    tool::LwoObject object;
    object.layers = {tool::SingleLayerObject(ground).layers[0], tool::SingleLayerObject(shape).layers[0]};
    object.layers[0].layr[1] = 1, object.layers[0].number = 1;
    object.layers[1].layr[1] = 2, object.layers[1].number = 2;
    std::string bytes, error;
    ASSERT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    std::ofstream((dir / "in.lwo").string(), std::ios::binary) << bytes;

    // With no --fg or --bg the one file supplies both: its first layer receives the copy, and its
    // second is the shape.
    const tooltest::ToolRun run =
        tooltest::RunInProcess({"apply", (dir / "in.lwo").string(), "-o", (dir / "out.lwo").string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    sim::Document out;
    tool::LwoObject result;
    ASSERT_TRUE(tool::ReadLwo((dir / "out.lwo").string(), out, result, error)) << error;
    ASSERT_EQ(result.layers.size(), 2u);
    const uint32_t into = result.layers[0].documentLayer;
    const sim::Layer &layer1 = out.layer(into);
    ASSERT_EQ(layer1.pointCount(), 4u + 4u);
    // A +Y target (centroid (3, 1, 3)): the copy is only moved.
    const sim::Vec3 expected[4] = {{3, 1, 3}, {4, 1, 3}, {3, 2, 3}, {3, 1, 2}};
    // Each copied point is the shape's point plus (3, 1, 3): p3 goes from (0, 0, -1) to (3, 1, 2).
    // Exact equality works because 32-bit floats hold these small whole numbers without rounding.
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(layer1.position(4 + k), expected[k]);
    ASSERT_EQ(layer1.polygonCount(), 3u);
    EXPECT_EQ(out.SurfaceOf(into, 1), "Rock");
    EXPECT_EQ(out.SurfaceOf(into, 2), "Moss");
    const int texture = out.FindVMap(LWVMAP_TXUV, "Texture");
    ASSERT_GE(texture, 0);
    float value[2];
    ASSERT_TRUE(out.GetPolygonValue(uint32_t(texture), into, 2, 4, value));  // the seam came along
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(out.layer(result.layers[1].documentLayer).pointCount(), 4u);  // layer 2 as it was
}

// A LightWave object's vertex normals onto a box: each copy's normals, per
// point and per polygon, are the object's turned as the copy is (the rows of
// the turn for each axis normal), so that every copy shades as the object does.
TEST(Lwo, VertexNormalsTurnWithEachCopy) {
    const fs::path bg = fs::path(kModels) / "ModoExport_vertNormals.lwo", fg = "/usr/share/assimp/models/OBJ/box.obj";
    ASSERT_TRUE(fs::exists(bg) && fs::exists(fg)) << "install assimp-testmodels (script/bootstrap does)";
    const tooltest::TempFolder folder("lwo-test");
    ASSERT_FALSE(folder.path.empty());
    const fs::path out = folder.path / "out.lwo";
    const tooltest::ToolRun run =
        tooltest::RunInProcess({"apply", "--fg", fg.string(), "--bg", bg.string(), "-o", out.string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    sim::Document source, result;
    tool::LwoObject sourceObject, resultObject;
    std::string error;
    ASSERT_TRUE(tool::ReadLwo(bg.string(), source, sourceObject, error)) << error;
    ASSERT_TRUE(tool::ReadLwo(out.string(), result, resultObject, error)) << error;
    const int sourceMap = source.FindVMap(LWVMAP_NORM, "vert_normals"),
              map = result.FindVMap(LWVMAP_NORM, "vert_normals");
    ASSERT_GE(sourceMap, 0);
    ASSERT_GE(map, 0);
    const uint32_t from = sourceObject.layers.at(0).documentLayer, into = resultObject.layers.at(0).documentLayer;
    const sim::Layer &object = source.layer(from), &copies = result.layer(into);

    // The box's faces in its file's order, each with the rows of its copy's turn.
    struct Face {
        const char *facing;
        sim::Vec3 rows[3];
    } faces[] = {
        {"-X", {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},  {"-Y", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        {"-Z", {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}, {"+Y", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"+Z", {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},   {"+X", {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},
    };
    const uint32_t points = object.pointCount(), polygons = object.polygonCount();
    // The box's own 8 points and 6 faces come first, then one whole copy for each face. Copy t
    // therefore starts at point 8 + t * points and polygon 6 + t * polygons, with the object's
    // order kept inside it.
    ASSERT_EQ(copies.pointCount(), 8 + 6 * points);
    ASSERT_EQ(copies.polygonCount(), 6 + 6 * polygons);
    // Multiplies the rows by the object's normal. The middle column is where +Y goes, and it must
    // be the face's direction: the rows for +X turn (0, 1, 0) into (1, 0, 0).
    auto expectTurned = [](const Face &face, const float *value, const float *got, const std::string &where) {
        for (size_t r = 0; r < 3; ++r)
            EXPECT_NEAR(got[r], face.rows[r][0] * value[0] + face.rows[r][1] * value[1] + face.rows[r][2] * value[2],
                        1e-6)
                << "the copy on the " << face.facing << " face, " << where;
    };
    size_t perPolygon = 0;
    for (uint32_t t = 0; t < 6; ++t) {
        const uint32_t firstPoint = 8 + t * points, firstPolygon = 6 + t * polygons;
        float value[3], got[3];
        for (uint32_t p = 0; p < points; ++p) {
            const bool held = source.GetPointValue(uint32_t(sourceMap), from, p, value);
            // The copy must hold a value exactly where the object does. Where neither does, the
            // two arrays have nothing to compare, so the turn is checked only when `held`.
            ASSERT_EQ(held, result.GetPointValue(uint32_t(map), into, firstPoint + p, got));
            if (held) expectTurned(faces[t], value, got, "point " + std::to_string(p));
        }
        for (uint32_t f = 0; f < polygons; ++f)
            for (uint32_t p : object.CornerList(f)) {
                const bool held = source.GetPolygonValue(uint32_t(sourceMap), from, f, p, value);
                ASSERT_EQ(held, result.GetPolygonValue(uint32_t(map), into, firstPolygon + f, firstPoint + p, got));
                if (held) expectTurned(faces[t], value, got, "polygon " + std::to_string(f)), ++perPolygon;
            }
    }
    // Without this the half on polygon values could pass by finding none at all.
    EXPECT_GT(perPolygon, 0u);
    // The object's first point, (0.128, -0.992, -0.014) there, on the +X face's copy.
    float first[3];
    ASSERT_TRUE(result.GetPointValue(uint32_t(map), into, 8 + 5 * points, first));
    // By the rows for +X: y gives -0.992, -z gives 0.014 and -x gives -0.128. The tolerance is
    // half a unit of the third place.
    const double shown[3] = {-0.992, 0.014, -0.128};  // to three places
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(first[k], shown[k], 5e-4) << "component " << k;
}

}  // namespace
