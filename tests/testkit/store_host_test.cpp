// The benchmark's store host is honest: a run of the command leaves in it
// every copy's points, polygons and vertex-map values, the monitor sees every
// step, and an edit that ends with an error takes back what it changed.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "testkit/mesh_arrays.h"
#include "testkit/store_host.h"
#include "clone/activate.h"
#include "clone/placement.h"

namespace {

using bench::MapArrays;
using bench::MeshArrays;
using bench::StoreDocument;

// One run of StoreHostRun: a scene name for MakeBackground and the number of targets in the strip,
// which is also the number of copies expected. `targets` must be at least 1, since the test checks
// copy `targets - 1` in unsigned arithmetic.
struct StoreCase {
    const char *scene;
    uint32_t targets;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case prints as "cube onto 5"
// and not as raw bytes.
void PrintTo(const StoreCase &c, std::ostream *out) { *out << c.scene << " onto " << c.targets; }

// Where copy k's elements start: copies follow the foreground, one after another.
struct CopyPlace {
    // With 100 points in the document before the run and 8 in the background, copy 2 has
    // firstPoint 100 + 2 * 8 = 116.
    uint32_t firstPoint, firstPolygon;
};

std::vector<float> Values(const float *from, int dim) { return std::vector<float>(from, from + dim); }

// An empty result means that the document holds no value here, so a missing value never compares
// equal to a stored zero. The buffer takes its size from the map's dimension before the document
// writes into it.
std::vector<float> PointValue(const StoreDocument &document, uint32_t map, uint32_t point) {
    std::vector<float> value(size_t(document.map(map).dim));
    if (!document.PointValue(map, point, value.data())) return {};
    return value;
}

std::vector<float> CornerValue(const StoreDocument &document, uint32_t map, uint32_t polygon, uint32_t point) {
    std::vector<float> value(size_t(document.map(map).dim));
    if (!document.CornerValue(map, polygon, point, value.data())) return {};
    return value;
}

// Target k of the strip faces +Y with its point average at (k + 0.5, 0, 0.5).
PlacementMatrix PlacementOf(uint32_t k) {
    // The matrix is declared without values, so it must be reset before the other calls build on
    // it. For k = 2 the centre is (2.5, 0, 0.5).
    PlacementMatrix matrix;
    ResetPlacement(matrix);
    const double up[3] = {0, 1, 0}, centre[3] = {k + 0.5, 0, 0.5};
    EXPECT_EQ(OrientToNormal(matrix, up), 0);
    TranslatePlacement(matrix, centre);
    return matrix;
}

// Compares doubles with no tolerance: the expected position must come from the same arithmetic as
// the stored one, down to the last rounding.
void ExpectPositions(const StoreDocument &document, const MeshArrays &background, uint32_t k, CopyPlace copy) {
    const PlacementMatrix matrix = PlacementOf(k);
    for (uint32_t p = 0; p < background.pointCount(); ++p) {
        double placed[3];
        TransformPoint(matrix, &background.positions[size_t(p) * 3], placed);
        const double *kept = document.Position(copy.firstPoint + p);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(kept[c], placed[c]) << "copy " << k << ", point " << p << ", axis " << c;
    }
}

// A copy's value from its source's: normals and morph offsets (dimension 3)
// turn with the copy, spot positions are placed as its points are, the rest
// is the source's.
std::vector<float> CopiedValue(const MapArrays &map, const float *source, const PlacementMatrix &matrix) {
    const bool turned = map.type == LWVMAP_NORM || map.type == LWVMAP_MORF, placed = map.type == LWVMAP_SPOT;
    // The dimension is tested as well as the type, because the transforms below read exactly three
    // components. Weights and UVs leave here unchanged.
    if (map.dim != 3 || !(turned || placed)) return Values(source, map.dim);
    // The source is widened to double, transformed, and rounded to float once at the end. Rounding
    // earlier could change the last bit and fail the exact comparisons in ExpectValues.
    const double value[3] = {source[0], source[1], source[2]};
    double moved[3];
    if (turned) TurnVector(matrix, value, moved);
    else TransformPoint(matrix, value, moved);
    return {float(moved[0]), float(moved[1]), float(moved[2])};
}

// Beside the scene's own maps: a NORM, a MORF and a SPOT map on every point,
// with per-polygon values at each polygon's first corner.
void AddMovingMaps(MeshArrays &mesh) {
    // Has to run before the StoreHost is built from the mesh, or the host's background would lack
    // these maps.
    MapArrays normal{LWVMAP_NORM, "Normal", 3, {}, {}, {}}, offset{LWVMAP_MORF, "Offset", 3, {}, {}, {}},
        spot{LWVMAP_SPOT, "Spot", 3, {}, {}, {}};
    for (uint32_t p = 0; p < mesh.pointCount(); ++p) {
        const double *at = &mesh.positions[size_t(p) * 3];
        // Needs every point off the origin: a length of 0 would give NaN normals, and NaN never
        // equals itself in the later comparisons.
        const double length = std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
        for (int c = 0; c < 3; ++c) {
            normal.pointValues.push_back(float(at[c] / length));
            // Adding the axis number keeps the three components apart even where the coordinates
            // agree: a point at (1, 1, 1) gets (0.125, 1.125, 2.125), so swapped axes show.
            offset.pointValues.push_back(float(at[c] * 0.125 + c));
            spot.pointValues.push_back(float(at[c]));
        }
    }
    for (uint32_t f = 0; f < mesh.polygonCount(); ++f) {
        const uint32_t first = mesh.corners[mesh.cornerStarts[f]];
        for (MapArrays *map : {&normal, &offset, &spot}) {
            // Keys and values grow in step: entry e of `corners` owns the three floats from
            // cornerValues[e * 3]. ExpectValues relies on this pairing.
            map->corners.push_back({f, first});
            // The middle component cycles through -1, 0, 1 by polygon; polygon 4 gets 0. The cast
            // comes before the subtraction because 0 - 1 in unsigned arithmetic would wrap to a
            // huge number.
            map->cornerValues.insert(map->cornerValues.end(), {0.0f, float(f % 3) - 1, 0.5f});
        }
    }
    mesh.maps.insert(mesh.maps.end(), {normal, offset, spot});
}

void ExpectPolygons(const StoreDocument &document, const MeshArrays &background, uint32_t k, CopyPlace copy) {
    for (uint32_t f = 0; f < background.polygonCount(); ++f) {
        const uint32_t polygon = copy.firstPolygon + f;
        // cornerStarts has one entry more than there are polygons, so f + 1 is valid for the last
        // one too.
        const uint32_t count = background.cornerStarts[f + 1] - background.cornerStarts[f];
        // A wrong count leaves this helper at once, which keeps the loop below from reading past
        // the polygon's corners. The calling test still goes on to its next check.
        ASSERT_EQ(document.CornerCount(polygon), count) << "copy " << k << ", polygon " << f;
        for (uint32_t c = 0; c < count; ++c) {
            const uint32_t source = background.corners[background.cornerStarts[f] + c];
            // Corners must name the copy's own points: source point 3 in a copy starting at 100
            // becomes 103. A copy still tied to the background's points fails here.
            EXPECT_EQ(document.Corners(polygon)[c], copy.firstPoint + source)
                << "copy " << k << ", polygon " << f << ", corner " << c;
        }
        EXPECT_EQ(document.Type(polygon), LWPOLTYPE_FACE);
        // Surfaces are compared by name, so the document is free to number them differently from
        // the mesh.
        EXPECT_EQ(std::string(document.SurfaceName(document.Surface(polygon))), background.surfaces[f]);
    }
}

// Every point's value in every map, and exactly the background's per-polygon
// values, each as the copy carries it.
void ExpectValues(const StoreDocument &document, const MeshArrays &background, uint32_t k, CopyPlace copy) {
    const PlacementMatrix matrix = PlacementOf(k);
    for (const MapArrays &source : background.maps) {
        // Looked up by type and name together; a negative index means that the map is absent, and
        // the check must stop before it is cast to unsigned.
        const int found = document.FindMap(source.type, source.name);
        ASSERT_GE(found, 0) << source.name;
        const uint32_t map = uint32_t(found);
        for (uint32_t p = 0; p < background.pointCount(); ++p)
            EXPECT_EQ(PointValue(document, map, copy.firstPoint + p),
                      CopiedValue(source, &source.pointValues[size_t(p) * source.dim], matrix))
                << source.name << ", copy " << k << ", point " << p;
        // Counts values over every corner of the copy, because the loop over the known keys below
        // cannot notice extra ones. A quad with a value at its first corner alone adds 1, not 4.
        size_t held = 0;
        for (uint32_t f = 0; f < background.polygonCount(); ++f)
            for (uint32_t c = background.cornerStarts[f]; c < background.cornerStarts[f + 1]; ++c)
                held +=
                    !CornerValue(document, map, copy.firstPolygon + f, copy.firstPoint + background.corners[c]).empty();
        EXPECT_EQ(held, source.corners.size()) << source.name << ", copy " << k << ": per-polygon values";
        for (size_t e = 0; e < source.corners.size(); ++e) {
            const MapArrays::CornerKey key = source.corners[e];
            // Both halves of the key are moved by the copy's starts; the values are found by the
            // entry's position e, not by the polygon number.
            EXPECT_EQ(CornerValue(document, map, copy.firstPolygon + key.polygon, copy.firstPoint + key.point),
                      CopiedValue(source, &source.cornerValues[e * size_t(source.dim)], matrix))
                << source.name << ", copy " << k << ", polygon " << key.polygon << ", point " << key.point;
        }
    }
}

class StoreHostRun : public ::testing::TestWithParam<StoreCase> {};

// Runs the real command once, then checks the totals, the monitor's log and the contents of the
// first and last copies.
TEST_P(StoreHostRun, KeepsEveryCopyWithItsValues) {
    MeshArrays background = bench::MakeBackground(GetParam().scene);
    AddMovingMaps(background);
    const MeshArrays targets = bench::MakeTargetStrip(GetParam().targets);
    const uint32_t n = GetParam().targets;
    bench::StoreHost host(targets, background);
    // Taken before the activation: these counts cover what the host loaded itself, and the copies
    // are numbered from there.
    const uint32_t pointsBefore = host.document().pointCount(), polygonsBefore = host.document().polygonCount();
    ASSERT_EQ(host.Activate(CloneActivate), AFUNC_OK);
    ASSERT_TRUE(host.errors().empty()) << host.errors().front();
    for (EDError result : host.editResults()) EXPECT_EQ(result, EDERR_NONE);

    const StoreDocument &document = host.document();
    // One factor is widened to 64 bits so that the product cannot wrap. The equality also rules
    // out stray points outside the copies.
    ASSERT_EQ(document.pointCount() - pointsBefore, uint64_t(n) * background.pointCount());
    ASSERT_EQ(document.polygonCount() - polygonsBefore, uint64_t(n) * background.polygonCount());
    // The totals above would hold whichever layer received the copies; this range ties them to the
    // foreground.
    const StoreDocument::Range added = document.PointRange(bench::kForegroundLayer);
    EXPECT_EQ(added.end - added.first, targets.pointCount() + n * background.pointCount())
        << "the copies go to the foreground";

    const bench::StoreMonitorLog &monitor = host.monitor();
    EXPECT_EQ(monitor.created, 1);
    EXPECT_EQ(monitor.destroyed, 1);
    EXPECT_EQ(monitor.initialised, 1);
    EXPECT_EQ(monitor.done, 1);
    // One step for each point and each polygon copied: 8 points and 6 polygons onto 5 targets
    // would make (8 + 6) * 5 = 70.
    EXPECT_EQ(monitor.total, (background.pointCount() + background.polygonCount()) * n);
    EXPECT_EQ(monitor.steps, monitor.total);

    // The last copy is where a wrong stride between copies adds up to the most. With one target
    // both values are 0 and the same copy is checked twice.
    for (uint32_t k : {0u, n - 1}) {
        const CopyPlace copy{pointsBefore + k * background.pointCount(),
                             polygonsBefore + k * background.polygonCount()};
        ExpectPositions(document, background, k, copy);
        ExpectPolygons(document, background, k, copy);
        ExpectValues(document, background, k, copy);
    }
}

INSTANTIATE_TEST_SUITE_P(StoreHost, StoreHostRun,
                         ::testing::Values(StoreCase{"cube", 1}, StoreCase{"cube", 5}, StoreCase{"rock", 3}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores here and
                             // wants each name unique; the second case becomes "cube_5".
                             return std::string(info.param.scene) + "_" + std::to_string(info.param.targets);
                         });

// An edit that changes the seam cube everywhere it can, then ends with an
// error; what it read back before the end.
struct Changes {
    bool added = false, writesRefused = false, readBack = false;
};
// Global because the activation function has a fixed signature with no room for the test's own
// data. The test clears it before the run and reads it after.
Changes gChanges;

// Handles of the background: its first point, its first polygon, and its
// last polygon (a seam face of the cube) with that one's first corner.
struct Background {
    LWPntID firstPoint = nullptr, seamCorner = nullptr;
    LWPolID firstPolygon = nullptr, seamFace = nullptr;
};

// Keeps the first point and ignores later ones; returning EDERR_NONE lets the scan go on.
EDError NotePoint(void *user, const EDPointInfo *point) {
    auto &background = *static_cast<Background *>(user);
    if (!background.firstPoint) background.firstPoint = point->pnt;
    return EDERR_NONE;
}
EDError NotePolygon(void *user, const EDPolygonInfo *polygon) {
    auto &background = *static_cast<Background *>(user);
    if (!background.firstPolygon) background.firstPolygon = polygon->pol;
    // Overwritten on every call, so the last polygon scanned remains. The test finds the same face
    // by index, which relies on the scan following the document's order.
    background.seamFace = polygon->pol;
    background.seamCorner = polygon->points[0];
    return EDERR_NONE;
}

// Stands in for the command: scans the background for handles, adds a point and a triangle, writes
// map values, reads them back, then closes the edit with an error.
int ChangeEverythingThenFail(int, GlobalFunc *, void *local, void *) {
    MeshEditOp *edit = static_cast<LWModCommand *>(local)->editBegin(0, 0, OPSEL_GLOBAL);
    Background bg;
    edit->pointScan(edit->state, NotePoint, &bg, OPLYR_BG);
    edit->polyScan(edit->state, NotePolygon, &bg, OPLYR_BG);
    double xyz[3] = {5, 5, 5};
    const LWPntID fresh = edit->addPoint(edit->state, xyz);
    LWPntID triangle[3] = {fresh, bg.firstPoint, bg.seamCorner};
    const LWPolID face = edit->addPoly(edit->state, LWPOLTYPE_FACE, bg.seamFace, nullptr, 3, triangle);
    const float weight = 9, uv[2] = {7, 8};
    auto *state = edit->state;
    gChanges.added = fresh && face;
    // True when any write gives an unexpected result, including the two that must be refused: the
    // wrong dimension and the point that is no corner of the polygon. The chain stops at the first
    // surprise, so later writes are then not made.
    gChanges.writesRefused =
        edit->pntVMap(state, fresh, LWVMAP_WGHT, "Fresh", 1, &weight) != EDERR_NONE ||     // a new map
        edit->pntVMap(state, bg.firstPoint, LWVMAP_TXUV, "UV", 2, uv) != EDERR_NONE ||     // an older point's value
        edit->pntVMap(state, bg.firstPoint, LWVMAP_TXUV, "UV", 3, uv) != EDERR_BADVMAP ||  // UV has dimension 2
        edit->pntVPMap(state, bg.seamCorner, bg.seamFace, LWVMAP_TXUV, "UV", 2, uv) != EDERR_NONE ||      // replaced
        edit->pntVPMap(state, bg.firstPoint, bg.firstPolygon, LWVMAP_TXUV, "UV", 2, uv) != EDERR_NONE ||  // a new one
        edit->pntVPMap(state, bg.firstPoint, bg.seamFace, LWVMAP_TXUV, "UV", 2, uv) != EDERR_BADARGS;     // no corner
    // Zeros differ from the 7 and 8 written above, so a read that stores nothing cannot pass.
    float seam[2] = {0, 0}, own[2] = {0, 0};
    // Selects the UV map that the two reads below use.
    edit->pointVSet(state, nullptr, LWVMAP_TXUV, "UV");
    gChanges.readBack = edit->pointVPGet(state, bg.seamCorner, bg.seamFace, seam) && seam[0] == 7 && seam[1] == 8 &&
                        edit->pointVGet(state, bg.firstPoint, own) && own[0] == 7 && own[1] == 8;
    // The error code goes to the edit alone; the activation still returns AFUNC_OK, because the
    // function itself ran to its end.
    edit->done(state, EDERR_USERABORT, 0);
    return AFUNC_OK;
}

TEST(StoreHostEdit, AnErrorTakesBackEverythingTheEditChanged) {
    const MeshArrays cube = bench::MakeSeamCube();
    bench::StoreHost host(bench::MakeTargetStrip(1), cube);
    const StoreDocument &document = host.document();
    const uint32_t points = document.pointCount(), polygons = document.polygonCount(), maps = document.mapCount();
    // Mesh indices are used directly as document indices, which relies on the background being
    // stored first.
    const uint32_t seamFace = cube.polygonCount() - 1, seamCorner = cube.corners[cube.cornerStarts[seamFace]];
    const uint32_t uv = uint32_t(document.FindMap(LWVMAP_TXUV, "UV"));
    const std::vector<float> pointBefore = PointValue(document, uv, 0);
    const std::vector<float> seamBefore = CornerValue(document, uv, seamFace, seamCorner);
    // Were there no value to begin with, the comparison after the run would not show that a
    // replaced value comes back.
    ASSERT_FALSE(seamBefore.empty());

    gChanges = {};
    host.Activate(ChangeEverythingThenFail);
    // These three checks give the rest its meaning: an edit that changed nothing would also leave
    // every count and value as it was.
    ASSERT_TRUE(gChanges.added);
    ASSERT_FALSE(gChanges.writesRefused);
    ASSERT_TRUE(gChanges.readBack) << "the writes did not land before the edit ended";

    EXPECT_EQ(document.pointCount(), points);
    EXPECT_EQ(document.polygonCount(), polygons);
    EXPECT_EQ(document.mapCount(), maps);
    EXPECT_LT(document.FindMap(LWVMAP_WGHT, "Fresh"), 0);
    EXPECT_EQ(PointValue(document, uv, 0), pointBefore);
    EXPECT_EQ(CornerValue(document, uv, seamFace, seamCorner), seamBefore);
    EXPECT_TRUE(CornerValue(document, uv, 0, 0).empty()) << "a per-polygon value the edit gave an older polygon";
    EXPECT_EQ(host.editResults(), std::vector<EDError>{EDERR_USERABORT});
}

}  // namespace
