// The glTF writer's and reader's own containers: base64 given in pieces,
// the packed numbers and rows that hold a primitive's mesh, the buffer made
// in pieces on threads, and the weld of vertices into points by their exact
// position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/gltf/gltf_base64.h"
#include "formats/gltf/gltf_buffer.h"
#include "formats/gltf/gltf_point_weld.h"
#include "formats/gltf/gltf_vertex_store.h"
#include "sim/document/layer.h"

namespace {

// Every split of each text into three pieces (empty ones too) encodes as the whole.
TEST(GltfBase64, PiecesEncodeAsTheWholeDoes) {
    const std::string texts[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x80\x7f\x01", 5),
                                 "a longer text of thirty-one b."};
    for (const std::string &text : texts)
        for (size_t a = 0; a <= text.size(); ++a)
            for (size_t b = a; b <= text.size(); ++b) {
                tool::gltf::Base64Encoder encoder;
                std::string out;
                encoder.Put(std::string_view(text).substr(0, a), out);
                encoder.Put(std::string_view(text).substr(a, b - a), out);
                encoder.Put(std::string_view(text).substr(b), out);
                encoder.Finish(out);
                EXPECT_EQ(out, tool::gltf::EncodeBase64(text)) << "\"" << text << "\" split at " << a << ", " << b;
            }
}

// Steps of every size either way (the largest wrap round 2^32), and enough
// numbers that some straddle the blocks they are held in.
TEST(GltfVertexStore, PackedNumbersReadBackInOrder) {
    std::vector<uint32_t> numbers = {0, UINT32_MAX, 0, 1, 0x80000000u, 0x7FFFFFFFu, 127, 128, 16383, 16384, 5, 5};
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) numbers.push_back(random() >> (random() % 32));
    tool::gltf::PackedNumbers packed;
    for (uint32_t n : numbers) packed.Append(n);
    ASSERT_EQ(packed.size(), numbers.size());
    tool::gltf::PackedNumbers::Reader reader(packed);
    for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(reader.Next(), numbers[i]) << "number " << i;
}

// A reader may start at every multiple of kReadFrom: where a mark falls
// at a block's very end (70,000 one-byte steps: 16 marks to a block) and
// amid steps of every size.
TEST(GltfVertexStore, PackedNumbersReadFromEveryMark) {
    std::vector<uint32_t> numbers(70000, 9);
    std::mt19937 random(11);
    for (int i = 0; i < 60000; ++i) numbers.push_back(random() >> (random() % 32));
    tool::gltf::PackedNumbers packed;
    for (uint32_t n : numbers) packed.Append(n);
    constexpr uint64_t kFrom = tool::gltf::PackedNumbers::kReadFrom;
    for (uint64_t first = 0; first < numbers.size(); first += kFrom) {
        tool::gltf::PackedNumbers::Reader reader(packed, first);
        for (uint64_t i = first; i < std::min<uint64_t>(numbers.size(), first + 2 * kFrom); ++i)
            ASSERT_EQ(reader.Next(), numbers[i]) << "from " << first << ", number " << i;
    }
}

TEST(GltfVertexStore, RowsReadBackWholeAcrossBlocks) {
    for (uint32_t width : {1u, 2u, 3u, 9u}) {
        tool::gltf::FloatRows rows(width);
        const uint32_t count = 40000;  // more than one block of rows
        std::vector<float> row(width);
        for (uint32_t i = 0; i < count; ++i) {
            for (uint32_t c = 0; c < width; ++c) row[c] = float(i) + 0.125f * float(c);
            rows.Append(row.data());
        }
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < width; ++c)
                ASSERT_EQ(rows.Row(i)[c], float(i) + 0.125f * float(c)) << "width " << width << " row " << i;
    }
}

// Views of sizes that put the pieces' ends at every offset modulo 3 and
// 4, in and around a piece's count of elements: the bytes streamed are the
// views' with their aligning zeros, and their base64 that of those bytes,
// on any number of threads.
TEST(GltfBuffer, PiecesOnThreadsStreamTheViewsInOrder) {
    constexpr uint64_t kPiece = tool::gltf::BufferLayout::kElementsPerFill;
    const std::vector<std::pair<uint64_t, uint64_t>> views = {  // count, element size
        {1, 1}, {kPiece + 1, 1}, {0, 4}, {kPiece, 3}, {5, 2}, {2 * kPiece - 1, 12}, {40000, 1}, {3, 36}};
    nlohmann::ordered_json root;
    tool::gltf::BufferLayout buffer(root);
    std::string expected;
    for (size_t v = 0; v < views.size(); ++v) {
        const auto [count, size] = views[v];
        const auto byte = [v](uint64_t element, uint64_t i) { return char((element * 7 + i * 3 + v) % 251); };
        while (expected.size() % 4) expected.push_back('\0');
        for (uint64_t e = 0; e < count; ++e)
            for (uint64_t i = 0; i < size; ++i) expected.push_back(byte(e, i));
        buffer.View(count, size, 0, [byte, size = size](uint64_t first, uint64_t n, char *out) {
            for (uint64_t e = first; e < first + n; ++e)
                for (uint64_t i = 0; i < size; ++i) *out++ = byte(e, i);
        });
    }
    ASSERT_EQ(buffer.size(), expected.size());
    for (unsigned threads : {1u, 2u, 5u}) {
        std::string bytes, text;
        ASSERT_TRUE(buffer.Stream(threads, [&](std::string_view piece) { return bytes.append(piece), true; }));
        ASSERT_TRUE(buffer.StreamBase64(threads, [&](std::string_view piece) { return text.append(piece), true; }));
        EXPECT_TRUE(bytes == expected) << threads << " threads";
        EXPECT_TRUE(text == tool::gltf::EncodeBase64(expected)) << threads << " threads";
    }
}

// A position seen again is its first point; positions that differ in any
// bit (+0 and -0 too) are points of their own, across the table's growth;
// after Clear every position makes a new point.
TEST(GltfPointWeld, OneExactPositionIsOnePoint) {
    sim::Layer layer(sim::LayerRole::None, 1);
    tool::gltf::PointWeld weld;
    std::vector<sim::Vec3> positions = {{0, 0, 0}, {-0.0, 0, 0}, {0, -0.0, 0}, {1, 2, 3}, {std::nextafter(1.0, 2.0), 2, 3}};
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i) positions.push_back({double(random() % 20), double(random() % 20), 0.5});
    std::map<std::vector<uint64_t>, uint32_t> expected;  // by position's bits: its point
    const auto bits = [](const sim::Vec3 &p) {
        std::vector<uint64_t> b(3);
        std::memcpy(b.data(), p.data(), sizeof p);
        return b;
    };
    for (const sim::Vec3 &at : positions) {
        size_t made = 0;
        const uint32_t point = weld.PointAt(layer, at, [&] { return ++made, layer.AddPoint(at); });
        const auto [known, fresh] = expected.try_emplace(bits(at), point);
        EXPECT_EQ(made, fresh ? 1u : 0u) << at[0] << " " << at[1] << " " << at[2];
        EXPECT_EQ(point, known->second) << at[0] << " " << at[1] << " " << at[2];
    }
    EXPECT_EQ(layer.pointCount(), expected.size());
    EXPECT_EQ(expected.size(), 5 + 400u);  // the 20 x 20 grid, all reached
    weld.Clear();
    const uint32_t again = weld.PointAt(layer, positions[3], [&] { return layer.AddPoint(positions[3]); });
    EXPECT_EQ(again, expected.size());
}

}  // namespace

// Rows a point gives are marked and not held; the held ones read back
// whole, found past any number of marked ones, across words of marks and
// blocks of rows.
TEST(GltfVertexStore, HeldRowsReadBackBesideRowsThePointsGive) {
    tool::gltf::VertexRows rows(2);
    const uint32_t count = 40000;
    const auto asPoint = [](uint32_t i) { return i % 3 == 0 || (i / 64) % 5 == 1; };
    for (uint32_t i = 0; i < count; ++i) {
        const float row[2] = {float(i), -float(i)};
        rows.Append(row, asPoint(i));
    }
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(rows.AsPoint(i), asPoint(i)) << i;
        if (asPoint(i)) continue;
        ASSERT_EQ(rows.Row(i)[0], float(i)) << i;
        ASSERT_EQ(rows.Row(i)[1], -float(i)) << i;
    }
}
