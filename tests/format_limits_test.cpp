// What the file formats cannot hold: LWO2's refusals (each found before a
// byte is written, naming the layer or element and the limit) and what the
// OBJ writer warns about or writes in its own way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tools/lwo_format.h"
#include "tools/obj_format.h"

namespace {

// A document whose layers carry LAYR numbers, and its object.
struct Object {
    sim::Document document;
    tool::LwoObject object;

    uint32_t AddLayer(int number) {
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, number);
        tool::LwoLayer lwoLayer = tool::SingleLayerObject(layer).layers[0];
        lwoLayer.layr[1] = char(number), lwoLayer.number = number;
        object.layers.push_back(lwoLayer);
        return layer;
    }
    // A triangle at `corner`, the rest at the origin's side.
    void AddTriangle(uint32_t layer, const sim::Vec3 &corner, const std::string &surface = "Default") {
        const uint32_t a = document.AddPoint(layer, {0, 0, 0}), b = document.AddPoint(layer, {1, 0, 0});
        document.AddPolygon(layer, {a, b, document.AddPoint(layer, corner)}, surface);
    }
};

// Writes, counting the sink's calls: a refusal must make none.
bool Write(const Object &built, std::string &error, size_t &calls) {
    calls = 0;
    return tool::WriteLwo(built.document, built.object, [&](std::string_view) { return ++calls, true; }, error);
}

// A layer of one-point polygons, one per surface "S0", "S1", ...
void AddSurfaces(Object &built, uint32_t layer, size_t surfaces) {
    for (size_t i = 0; i < surfaces; ++i)
        built.document.AddPolygon(layer, {built.document.AddPoint(layer, {double(i), 0, 0})}, "S" + std::to_string(i));
}

struct Refusal {
    const char *what;
    std::function<void(Object &)> build;
    std::string error;  // empty: written
};

TEST(LwoLimits, EachLimitIsRefusedBeforeAByteIsWritten) {
    const double beyond = 1e39, largest = double(std::numeric_limits<float>::max());
    const Refusal cases[] = {
        {"a position beyond the float range", [&](Object &o) { o.AddTriangle(o.AddLayer(1), {0, 0, 0}), o.AddTriangle(o.AddLayer(3), {0, beyond, 0}); },
         "layer 3: point 2 has the coordinate 1e+39, beyond the range of LWO2's 32-bit floats (about 3.4e38)"},
        {"a negative one", [&](Object &o) { o.AddTriangle(o.AddLayer(2), {0, 0, -4e38}); },
         "layer 2: point 2 has the coordinate -4e+38, beyond the range of LWO2's 32-bit floats (about 3.4e38)"},
        {"the largest float", [&](Object &o) { o.AddTriangle(o.AddLayer(1), {largest, -largest, 0}); }, ""},
        {"an infinite position (not a rounding: kept)",
         [&](Object &o) { o.AddTriangle(o.AddLayer(1), {std::numeric_limits<double>::infinity(), 0, 0}); }, ""},
        {"65,537 tag names", [&](Object &o) { AddSurfaces(o, o.AddLayer(1), 65537); },
         "the object uses 65537 tag names (surfaces, parts, smoothing groups; the first beyond the limit is \"S65536\"): "
         "LWO2 numbers at most 65536"},
        {"65,536 surfaces and a part name",
         [&](Object &o) {
             const uint32_t layer = o.AddLayer(1);
             AddSurfaces(o, layer, 65536);
             o.document.SetTags(layer, 7, {{LWID_('P', 'A', 'R', 'T'), "Wheel"}});
         },
         "the object uses 65537 tag names (surfaces, parts, smoothing groups; the first beyond the limit is \"Wheel\"): "
         "LWO2 numbers at most 65536"},
        {"65,536 tag names", [&](Object &o) { AddSurfaces(o, o.AddLayer(1), 65536); }, ""},
        {"a polygon of 1,024 corners",
         [&](Object &o) {
             const uint32_t layer = o.AddLayer(4);
             std::vector<uint32_t> corners;
             for (uint32_t i = 0; i < 1024; ++i) corners.push_back(o.document.AddPoint(layer, {std::cos(i * 0.01), std::sin(i * 0.01), 0}));
             o.document.AddPolygon(layer, corners);
         },
         "a polygon of 1024 corners: LWO2 allows 1023"},
    };
    for (const Refusal &refusal : cases) {
        SCOPED_TRACE(refusal.what);
        Object built;
        refusal.build(built);
        std::string error;
        size_t calls = 0;
        EXPECT_EQ(Write(built, error, calls), refusal.error.empty());
        EXPECT_EQ(error, refusal.error);
        if (!refusal.error.empty()) {
            EXPECT_EQ(calls, 0u) << "bytes went to the sink before the refusal";
        }
    }
}

// The 65,536th tag name is index 65,535: it must come back on its polygon.
TEST(LwoLimits, TheLastTagIndexReadsBack) {
    Object built;
    AddSurfaces(built, built.AddLayer(1), 65536);
    std::string bytes, error;
    ASSERT_TRUE(tool::FormatLwo(built.document, built.object, bytes, error)) << error;
    sim::Document back;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ParseLwo(bytes, "written", back, object, error)) << error;
    EXPECT_EQ(back.SurfaceOf(0, 65535), "S65535");
    EXPECT_EQ(back.SurfaceOf(0, 256), "S256");
}

// Chunk sizes are 32-bit: the check the counting walk makes, on sizes no
// test would build.
TEST(LwoLimits, ChunksAndTheFileStopAt4GiB) {
    struct Size {
        LWID chunk;
        uint64_t size;
        std::string fault;
    };
    const Size sizes[] = {
        {tool::lwo::kPnts, 0xFFFFFFFFull, ""},
        {tool::lwo::kPnts, 0x100000000ull,
         "a PNTS chunk would hold 4294967296 bytes: LWO2 sizes are 32-bit, at most 4294967295 (4 GiB)"},
        {tool::lwo::kVmad, 12884901888ull,
         "a VMAD chunk would hold 12884901888 bytes: LWO2 sizes are 32-bit, at most 4294967295 (4 GiB)"},
        {tool::lwo::kForm, 0xFFFFFFFFull, ""},
        {tool::lwo::kForm, 0x100000001ull,
         "the FORM would hold 4294967297 bytes: LWO2 sizes are 32-bit, at most 4294967295 (4 GiB)"},
    };
    for (const Size &size : sizes) EXPECT_EQ(tool::LwoSizeFault(size.chunk, size.size), size.fault) << size.size;
}

}  // namespace
