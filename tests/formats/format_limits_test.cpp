// What the file formats cannot hold: LWO2's refusals (each found before a
// byte is written, naming the layer or element and the limit) and what the
// OBJ writer warns about or writes in its own way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "formats/lwo/lwo_format.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"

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
    return tool::WriteLwo(
        built.document, built.object, [&](std::string_view) { return ++calls, true; }, error);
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
        {"a position beyond the float range",
         [&](Object &o) {
             o.AddTriangle(o.AddLayer(1), {0, 0, 0}), o.AddTriangle(o.AddLayer(3), {0, beyond, 0});
         },
         "layer 3: point 2 has the coordinate 1e+39, beyond the range of LWO2's 32-bit floats (about 3.4e38)"},
        {"a negative one",
         [&](Object &o) {
             o.AddTriangle(o.AddLayer(2), {0, 0, -4e38});
         },
         "layer 2: point 2 has the coordinate -4e+38, beyond the range of LWO2's 32-bit floats (about 3.4e38)"},
        {"the largest float",
         [&](Object &o) {
             o.AddTriangle(o.AddLayer(1), {largest, -largest, 0});
         },
         ""},
        // Refused, as every reader refuses it.
        {"an infinite position",
         [&](Object &o) {
             o.AddTriangle(o.AddLayer(1), {std::numeric_limits<double>::infinity(), 0, 0});
         },
         "layer 1: point 2 has the coordinate inf, not a finite number"},
        {"a UV that is not finite",
         [&](Object &o) {
             const uint32_t layer = o.AddLayer(1);
             o.AddTriangle(layer, {0, 1, 0});
             const uint32_t uv = o.document.AddVMap(LWVMAP_TXUV, "UV", 2);
             o.document.SetPointValue(uv, layer, 1, {0, 0});
             o.document.SetPolygonValue(uv, layer, 0, 2, {std::numeric_limits<float>::quiet_NaN(), 0});
         },
         "layer 1: polygon 0 at point 2 has the value nan in the vertex map \"UV\", not a finite number"},
        {"65,537 tag names", [&](Object &o) { AddSurfaces(o, o.AddLayer(1), 65537); },
         "the object uses 65537 tag names (surfaces, parts, smoothing groups; the first beyond the limit is "
         "\"S65536\"): "
         "LWO2 numbers at most 65536"},
        // PART tags go before SURF ones (order of type): the part's name is
        // numbered first, the last surface's is the one beyond the limit.
        {"65,536 surfaces and a part name",
         [&](Object &o) {
             const uint32_t layer = o.AddLayer(1);
             AddSurfaces(o, layer, 65536);
             o.document.SetTags(layer, 7, {{LWID_('P', 'A', 'R', 'T'), "Wheel"}});
         },
         "the object uses 65537 tag names (surfaces, parts, smoothing groups; the first beyond the limit is "
         "\"S65535\"): "
         "LWO2 numbers at most 65536"},
        {"65,536 tag names", [&](Object &o) { AddSurfaces(o, o.AddLayer(1), 65536); }, ""},
        {"a polygon of 1,024 corners",
         [&](Object &o) {
             const uint32_t layer = o.AddLayer(4);
             std::vector<uint32_t> corners;
             for (uint32_t i = 0; i < 1024; ++i)
                 corners.push_back(o.document.AddPoint(layer, {std::cos(i * 0.01), std::sin(i * 0.01), 0}));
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

// ---- OBJ -------------------------------------------------------------------

// A layer of unit triangles side by side, each on points of its own.
struct Triangles {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground, 1);
    // Polygon n stands on points 3n .. 3n + 2.
    uint32_t Add(uint32_t n, LWID type = LWPOLTYPE_FACE) {
        std::vector<uint32_t> points;
        for (int k = 0; k < 3; ++k) points.push_back(document.AddPoint(layer, {double(n), double(k), 0}));
        return document.AddPolygon(layer, points, "Default", type);
    }
    void PointUVs(uint32_t map, uint32_t polygon, float u) {
        for (uint32_t k = 0; k < 3; ++k) document.SetPointValue(map, layer, 3 * polygon + k, {u, float(k)});
    }
    void PolygonUVs(uint32_t map, uint32_t polygon, float u) {
        for (uint32_t k = 0; k < 3; ++k) document.SetPolygonValue(map, layer, polygon, 3 * polygon + k, {u, float(k)});
    }
    std::string Write(std::vector<std::string> *warnings = nullptr) const {
        std::string refusal;
        const std::string text = tool::FormatObj(document, layer, {}, &refusal, warnings);
        EXPECT_EQ(refusal, "");
        return text;
    }
    // The text after the points' lines.
    std::string Elements(std::vector<std::string> *warnings = nullptr) const {
        const std::string text = Write(warnings);
        size_t at = 0;
        while (text.compare(at, 2, "v ") == 0) at = text.find('\n', at) + 1;
        return text.substr(at);
    }
};

// An LWO2 foreground's map "Texture" and an OBJ background's "UV" in one
// document: each polygon takes its UVs from the first map (in map order)
// holding values for its corners, per point or per polygon.
TEST(ObjUVMaps, EachPolygonTakesTheFirstMapHoldingItsUVs) {
    Triangles mesh;
    const uint32_t texture = mesh.document.AddVMap(LWVMAP_TXUV, "Texture", 2);
    const uint32_t uv = mesh.document.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (uint32_t n = 0; n < 5; ++n) mesh.Add(n);
    mesh.PointUVs(texture, 0, 0.5f);  // per point in the first map
    mesh.PolygonUVs(uv, 1, 0.25f);    // per polygon in the second
    mesh.PointUVs(uv, 2, 0.75f);      // per point in the second
    mesh.PolygonUVs(texture, 3, 2);   // in both: the first map's
    mesh.PointUVs(uv, 3, 4);
    std::vector<std::string> warnings;  // polygon 4 has none
    EXPECT_EQ(mesh.Elements(&warnings),
              "vt 0.5 0\nvt 0.5 1\nvt 0.5 2\nf 1/1 2/2 3/3\n"
              "vt 0.25 0\nvt 0.25 1\nvt 0.25 2\nf 4/4 5/5 6/6\n"
              "vt 0.75 0\nvt 0.75 1\nvt 0.75 2\nf 7/7 8/8 9/9\n"
              "vt 2 0\nvt 2 1\nvt 2 2\nf 10/10 11/11 12/12\n"
              "f 13 14 15\n");
    EXPECT_EQ(warnings, std::vector<std::string>{"polygons with values in more than one UV map: 1; OBJ keeps one UV "
                                                 "per corner, each polygon's from the first of its maps"});
}

// A map of another dimension is no UV map: the next one is used.
TEST(ObjUVMaps, AMapOfAnotherDimensionIsPassedOver) {
    Triangles mesh;
    const uint32_t flat = mesh.document.AddVMap(LWVMAP_TXUV, "UV", 3);
    const uint32_t texture = mesh.document.AddVMap(LWVMAP_TXUV, "Texture", 2);
    mesh.Add(0);
    mesh.document.SetPointValue(flat, mesh.layer, 0, {1, 2, 3});
    mesh.PointUVs(texture, 0, 1);
    std::vector<std::string> warnings;
    EXPECT_EQ(mesh.Elements(&warnings), "vt 1 0\nvt 1 1\nvt 1 2\nf 1/1 2/2 3/3\n");
    EXPECT_EQ(warnings, std::vector<std::string>{"vertex maps other than UVs, one normal map and one colour per point, "
                                                 "left out (OBJ holds none): 1 (TXUV \"UV\")"});
}

// One line per kind of loss, with its count; none for what OBJ holds.
TEST(ObjWarnings, EachKindOnceWithItsCount) {
    struct Case {
        const char *what;
        std::function<void(Triangles &)> build;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"one UV map, faces only",
         [](Triangles &m) {
             const uint32_t uv = m.document.AddVMap(LWVMAP_TXUV, "UV", 2);
             m.Add(0), m.Add(1), m.PointUVs(uv, 0, 1), m.PolygonUVs(uv, 1, 2);
         },
         {}},
        {"weights and colours",
         [](Triangles &m) {
             m.Add(0);
             m.document.SetPointValue(m.document.AddVMap(LWVMAP_WGHT, "Weight", 1), m.layer, 1, {0.5f});
             m.document.AddVMap(LWVMAP_MORF, "Unused", 3);  // no values: nothing lost
             m.document.SetPolygonValue(m.document.AddVMap(LWVMAP_RGBA, "Paint", 4), m.layer, 0, 2, {1, 0, 0, 1});
         },
         {"vertex maps other than UVs, one normal map and one colour per point, left out (OBJ holds none): 2 (WGHT "
          "\"Weight\", the "
          "per-polygon values of RGBA \"Paint\")"}},
        {"a colour in two maps",
         [](Triangles &m) {
             m.Add(0);
             m.document.SetPointValue(m.document.AddVMap(LWVMAP_RGB, "Color", 3), m.layer, 1, {1, 0, 0});
             m.document.SetPointValue(m.document.AddVMap(LWVMAP_RGBA, "Color", 4), m.layer, 1, {0, 1, 0, 1});
             m.document.SetPointValue(m.document.AddVMap(LWVMAP_RGBA, "Color", 4), m.layer, 2, {0, 1, 0, 1});
         },
         {"points with colours in more than one colour map: 1; OBJ keeps one colour per point, each point's from the "
          "first of its maps"}},
        {"other polygon types",
         [](Triangles &m) { m.Add(0, LWPOLTYPE_SUBD), m.Add(1), m.Add(2, LWPOLTYPE_PTCH), m.Add(3, LWPOLTYPE_SUBD); },
         {"polygons of types OBJ cannot hold, written as plain faces, lines or points: 3 (PTCH 1, SUBD 2)"}},
        {"polygons without corners",
         [](Triangles &m) {
             uint32_t polygon;
             m.Add(0);
             for (int i = 0; i < 2; ++i)
                 m.document.AppendPolygon(m.layer, nullptr, 0, m.document.InternSurface("Default"), LWPOLTYPE_FACE,
                                          polygon);
         },
         {"polygons without corners, left out (OBJ has no element for them): 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Triangles mesh;
        c.build(mesh);
        std::vector<std::string> warnings{"kept"};
        mesh.Write(&warnings);
        warnings.erase(warnings.begin());
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The counts are the same whatever the thread count: blocks add theirs.
TEST(ObjWarnings, CountsOverManyBlocksOnAnyThreadCount) {
    Triangles mesh;
    for (uint32_t n = 0; n < 40000; ++n) mesh.Add(n, n % 3 == 0 ? LWPOLTYPE_SUBD : LWPOLTYPE_FACE);
    for (unsigned threads : {1u, 4u}) {
        std::vector<std::string> warnings;
        ASSERT_TRUE(tool::WriteObj(
            mesh.document, mesh.layer, {}, [](std::string_view) { return true; }, nullptr, threads, &warnings));
        EXPECT_EQ(warnings, std::vector<std::string>{"polygons of types OBJ cannot hold, written as plain faces, lines "
                                                     "or points: 13334 (SUBD 13334)"});
    }
}

// One corner makes a point element, two a line, three or more a face; no
// corner, no element.
TEST(ObjElements, PointsLinesAndFaces) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground, 1);
    for (int i = 0; i < 4; ++i) document.AddPoint(layer, {double(i), 0, 0});
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    document.SetPointValue(uv, layer, 1, {0.5f, 0.5f});
    document.AddPolygon(layer, {0});
    document.AddPolygon(layer, {0, 1});
    uint32_t polygon;
    document.AppendPolygon(layer, nullptr, 0, document.InternSurface("Other"), LWPOLTYPE_FACE, polygon);
    document.AddPolygon(layer, {1});
    document.AddPolygon(layer, {0, 1, 2});
    document.AddPolygon(layer, {0, 1, 2, 3}, "Other");
    EXPECT_EQ(tool::FormatObj(document, layer, {}),
              "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\n"
              "p 1\n"
              "vt 0.5 0.5\nl 1 2/1\n"
              "usemtl Other\n"
              "usemtl Default\n"
              "p 2/1\n"
              "f 1 2/1 3\n"
              "usemtl Other\n"
              "f 1 2/1 3 4\n");
}

}  // namespace
