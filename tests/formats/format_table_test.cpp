// The table of formats holds together whatever rows it has: each written
// format is found by its name and its extensions and reads back what it
// writes (through the row that tells its content, or a reader the tests
// give it), a row that tells content says how, and exactly one format takes
// what no other claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string_view>

#include "formats/mesh_format.h"
#include "tests/formats/seamed_mesh.h"

namespace {

// The readers of written formats that no row reads, each in its format's
// folder of tests (tests/formats/NAME/), by the format's name. None yet:
// every format written today is read too.
const std::map<std::string_view, tool::MeshReader> kReadersOfTheTests = {};

TEST(FormatTable, OneFormatTakesWhatNoOtherClaims) {
    int fallbacks = 0;
    for (const tool::MeshFormat *format : tool::MeshFormats())
        if (format->read && !format->recognises) ++fallbacks;
    EXPECT_EQ(fallbacks, 1);
    EXPECT_NE(tool::DefaultOutputFormat().write, nullptr);
}

TEST(FormatTable, EveryWrittenFormatIsFoundByItsNameAndItsExtensions) {
    for (const tool::MeshFormat *format : tool::MeshFormats()) {
        EXPECT_EQ(tool::FormatNamed(format->name), format) << format->name;
        // A refusal of content another row was promised quotes its signature.
        if (format->recognises) {
            EXPECT_NE(format->signature, nullptr) << format->name;
        }
        if (!format->write) continue;
        EXPECT_FALSE(format->extensions[0].empty()) << format->name;
        for (std::string_view extension : format->extensions) {
            if (extension.empty()) continue;
            EXPECT_EQ(tool::FormatOfExtension(extension), format) << extension;
        }
    }
    EXPECT_EQ(tool::FormatOfExtension(".stl"), nullptr);
    EXPECT_EQ(tool::FormatNamed("stl"), nullptr);
}

// Polygons of more than three corners count as the triangles they cover: a
// format that triangulates (glTF) keeps every one.
uint64_t TriangleCount(const sim::Layer &layer) {
    uint64_t count = 0;
    for (uint32_t p = 0; p < layer.polygonCount(); ++p) count += std::max<uint32_t>(layer.cornerCount(p), 3) - 2;
    return count;
}

// The reader of what `format` wrote: the row its content names (itself, or
// one that reads its extension), else the tests' own; null when neither.
tool::MeshReader ReaderOfWhatItWrote(const tool::MeshFormat &format, const std::string &bytes) {
    const tool::MeshFormat &told = tool::FormatOfContent(bytes);
    if (told.read && (&told == &format || told.HasExtension(format.extensions[0]))) return told.read;
    const auto ours = kReadersOfTheTests.find(format.name);
    return ours == kReadersOfTheTests.end() ? nullptr : ours->second;
}

// A UV that is not finite, which every reader refuses, no writer writes:
// each refuses it before a byte, at a point's value or at a corner's.
TEST(FormatTable, EveryWriterRefusesAUVThatIsNotFiniteBeforeAByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (bool atCorner : {false, true}) {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None);
        for (int i = 0; i < 3; ++i) document.AddPoint(layer, {double(i), double(i % 2), 0});
        const uint32_t polygon = document.AddPolygon(layer, {0, 1, 2});
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        for (uint32_t point = 0; point < 3; ++point) document.SetPointValue(uv, layer, point, {0.5f, 0.5f});
        if (atCorner) document.SetPolygonValue(uv, layer, polygon, 1, {inf, 0});
        else document.SetPointValue(uv, layer, 2, {0, nan});
        const std::vector<tool::FileLayer> layers = tool::OneLayer(layer);
        for (const tool::MeshFormat *format : tool::MeshFormats()) {
            if (!format->write) continue;
            SCOPED_TRACE(format->name + std::string(atCorner ? ", at a corner" : ", at a point"));
            size_t pieces = 0;
            tool::WriteReport report;
            EXPECT_FALSE(format->write({document, layer, layers, {}, {}},
                                       [&](std::string_view) { return ++pieces, true; }, report));
            EXPECT_NE(report.refusal, "");
            EXPECT_EQ(pieces, 0u);
        }
    }
}

TEST(FormatTable, EveryWrittenFormatReadsBackWhatItWrote) {
    test::SeamedMesh mesh;
    test::BuildSeamedMesh(mesh, 40);
    const std::vector<tool::FileLayer> layers = tool::OneLayer(mesh.layer);
    for (const tool::MeshFormat *format : tool::MeshFormats()) {
        if (!format->write) continue;
        std::string bytes;
        tool::WriteReport report;
        ASSERT_TRUE(format->write(
            {mesh.document, mesh.layer, layers, {}, {}},
            [&](std::string_view piece) { return bytes.append(piece), true; }, report))
            << format->name << ": " << report.refusal;
        const tool::MeshReader read = ReaderOfWhatItWrote(*format, bytes);
        ASSERT_NE(read, nullptr) << format->name << ": nothing reads what it writes; give it a reader in tests/formats/"
                                 << format->name << "/ and name it in kReadersOfTheTests";
        sim::Document document;
        tool::MeshFile file;
        std::string error;
        ASSERT_TRUE(read(bytes, "written", {}, document, file, error)) << format->name << ": " << error;
        ASSERT_EQ(file.layers.size(), 1u) << format->name;
        const sim::Layer &back = document.layer(file.layers[0].documentLayer);
        EXPECT_EQ(back.pointCount(), mesh.document.layer(mesh.layer).pointCount()) << format->name;
        EXPECT_EQ(TriangleCount(back), TriangleCount(mesh.document.layer(mesh.layer))) << format->name;
    }
}

}  // namespace
