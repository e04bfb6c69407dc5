// The table of formats holds together whatever rows it has: each written
// format is found by its name and its extensions, reads back what it writes
// (told by content alone), and exactly one format takes what no other claims.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/mesh_format.h"
#include "tests/formats/seamed_mesh.h"

namespace {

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
        if (!format->write) continue;
        EXPECT_NE(format->cannotHold, nullptr) << format->name;
        EXPECT_FALSE(format->extensions[0].empty()) << format->name;
        for (std::string_view extension : format->extensions) {
            if (extension.empty()) continue;
            EXPECT_EQ(tool::FormatOfExtension(extension), format) << extension;
        }
    }
    EXPECT_EQ(tool::FormatOfExtension(".stl"), nullptr);
    EXPECT_EQ(tool::FormatNamed("stl"), nullptr);
}

// What a writer makes is told by its content as its own format (or one that
// reads its extension), and reads back with the same points and polygons; a
// format written only (no row reads its extension) is left out.
// Polygons of more than three corners count as the triangles they cover:
// a format that triangulates (glTF) keeps every one.
uint64_t TriangleCount(const sim::Layer &layer) {
    uint64_t count = 0;
    for (uint32_t p = 0; p < layer.polygonCount(); ++p) count += std::max<uint32_t>(layer.cornerCount(p), 3) - 2;
    return count;
}

TEST(FormatTable, EveryWrittenFormatReadsBackWhatItWrote) {
    test::SeamedMesh mesh;
    test::BuildSeamedMesh(mesh, 40);
    const tool::LwoObject object = tool::SingleLayerObject(mesh.layer);
    const std::vector<std::string> mtllibs;
    for (const tool::MeshFormat *format : tool::MeshFormats()) {
        if (!format->write) continue;
        const bool readBack = std::any_of(tool::MeshFormats().begin(), tool::MeshFormats().end(), [&](auto *row) {
            return row->read && row->HasExtension(format->extensions[0]);
        });
        if (!readBack) continue;
        std::string bytes;
        tool::WriteReport report;
        ASSERT_TRUE(format->write(
            {mesh.document, mesh.layer, object, mtllibs},
            [&](std::string_view piece) { return bytes.append(piece), true; }, report))
            << format->name << ": " << report.refusal;
        const tool::MeshFormat &told = tool::FormatOfContent(bytes);
        ASSERT_NE(told.read, nullptr) << format->name;
        EXPECT_TRUE(&told == format || told.HasExtension(format->extensions[0])) << format->name << " → " << told.name;
        sim::Document document;
        tool::MeshFile file;
        std::string error;
        ASSERT_TRUE(told.read(bytes, "written", document, file, error)) << format->name << ": " << error;
        ASSERT_EQ(file.object.layers.size(), 1u) << format->name;
        const sim::Layer &back = document.layer(file.object.layers[0].documentLayer);
        EXPECT_EQ(back.pointCount(), mesh.document.layer(mesh.layer).pointCount()) << format->name;
        // Counted as triangles: a format that triangulates (glTF) keeps every one.
        EXPECT_EQ(TriangleCount(back), TriangleCount(mesh.document.layer(mesh.layer))) << format->name;
    }
}

}  // namespace
