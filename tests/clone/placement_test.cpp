// The placement of one copy: orientation results and refusals at the band
// edges, the centroid, the translation and the point transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "clone/placement.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"

namespace {

PlacementMatrix Identity() {
    PlacementMatrix matrix;
    ResetPlacement(matrix);
    return matrix;
}

// The upper-left 3 × 3 block, row by row.
std::array<double, 9> Block(const PlacementMatrix &matrix) {
    const double *m = matrix.m;
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

double Distance(const std::array<double, 3> &a, const std::array<double, 3> &b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

bool Unchanged(const PlacementMatrix &matrix) {
    PlacementMatrix identity = Identity();
    for (int k = 0; k < 16; ++k)
        if (matrix.m[k] != identity.m[k]) return false;
    return true;
}

void ExpectBlockNear(const PlacementMatrix &matrix, const std::array<double, 9> &expected, double tolerance) {
    auto block = Block(matrix);
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(block[i], expected[i], tolerance) << "element " << i;
}

TEST(Placement, AxisNormalsAndTheDiagonalGiveTheirBlocks) {
    const double a = 1 / std::sqrt(2.0), b = 1 / std::sqrt(3.0), c = 1 / std::sqrt(6.0);
    struct Case {
        double n[3];
        std::array<double, 9> rows;
    } cases[] = {
        {{0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},       {{0, -1, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0, 0, 0, -1, -1, 0, 0}},     {{-1, 0, 0}, {0, -1, 0, 0, 0, -1, 1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},      {{0, 0, -1}, {-1, 0, 0, 0, 0, -1, 0, -1, 0}},
        {{b, b, b}, {a, b, c, 0, b, -2 * c, -a, b, c}},
    };
    for (const Case &k : cases) {
        PlacementMatrix matrix = Identity();
        EXPECT_EQ(OrientToNormal(matrix, k.n), 0);
        ExpectBlockNear(matrix, k.rows, 4e-16);  // a few units in the last place
        // +Y lands on the normal, and the image of +X stays level.
        EXPECT_NEAR(matrix.m[1], k.n[0], 2e-16);
        EXPECT_NEAR(matrix.m[5], k.n[1], 2e-16);
        EXPECT_NEAR(matrix.m[9], k.n[2], 2e-16);
        EXPECT_EQ(matrix.m[4], 0.0);
        EXPECT_EQ(matrix.m[3] + matrix.m[7] + matrix.m[11], 0.0);
        EXPECT_EQ(matrix.m[12] + matrix.m[13] + matrix.m[14], 0.0);
        EXPECT_EQ(matrix.m[15], 1.0);
    }
}

TEST(Placement, ATurnedBlockMatchesTheClosedFormToTheBit) {
    // From the identity, each product is by 1 or 0, so the block must equal
    // (w, u·s, u·ny), (0, ny, −s), (−u, w·s, w·ny) exactly.
    for (auto n : {std::array<double, 3>{0.48, 0.6, 0.64}, {-0.6, 0.0, -0.8}, {0.0, -0.6, 0.8}, {0.36, -0.8, -0.48}}) {
        const double ny = n[1], s = std::sqrt(1.0 - ny * ny), r = 1.0 / s, u = n[0] * r, w = n[2] * r;
        PlacementMatrix matrix = Identity();
        ASSERT_EQ(OrientToNormal(matrix, n.data()), 0);
        std::array<double, 9> expected = {w, u * s, u * ny, 0, ny, -s, -u, w * s, w * ny};
        EXPECT_EQ(Block(matrix), expected);
    }
}

TEST(Placement, BandEdgesAndRefusals) {
    const double aboveOne = std::nextafter(1.0, 2.0);
    struct Case {
        const char *name;
        double n[3];
        int result;
        bool identity;
    } cases[] = {
        {"one ulp above up", {0, aboveOne, 0}, 0, true},
        {"just inside the up band", {0, 1.00000000000005, 0}, 0, true},
        {"beyond up", {0, 1.0000000000001, 0}, 1, true},
        {"zero", {0, 0, 0}, 1, true},
        {"too long", {0, 2, 0}, 1, true},
        {"too short", {0.6 * 0.99, 0, 0.8 * 0.99}, 1, true},
        {"not a number", {std::nan(""), 1, 0}, 1, true},
        {"not a number in y", {0, std::nan(""), 0}, 1, true},
        {"infinite", {0, 0, std::numeric_limits<double>::infinity()}, 1, true},
    };
    for (const Case &c : cases) {
        PlacementMatrix matrix = Identity();
        EXPECT_EQ(OrientToNormal(matrix, c.n), c.result) << c.name;
        EXPECT_EQ(Unchanged(matrix), c.identity) << c.name;
    }

    PlacementMatrix matrix = Identity();
    const double shortest[3] = {0, 0, 0.999999};  // exactly the lower length bound
    EXPECT_EQ(OrientToNormal(matrix, shortest), 0);
    EXPECT_EQ(Block(matrix), (std::array<double, 9>{0.999999, 0, 0, 0, 0, -1, 0, 0.999999, 0}));

    // Shorter than 1 and steep: the length passes, so the heading does too.
    // Its sine is the horizontal part, 0.001, not √(1 − ny²) ≈ 0.0014, which
    // gave u·u + w·w ≈ 0.5; the tilt with no heading turn is the whole block.
    matrix = Identity();
    const double steep[3] = {0, 0.999999, 0.001};
    EXPECT_EQ(OrientToNormal(matrix, steep), 0);
    EXPECT_EQ(Block(matrix), (std::array<double, 9>{1, 0, 0, 0, 0.999999, -0.001, 0, 0.001, 0.999999}));
}

TEST(Placement, EveryNormalThatPassesTheLengthTestIsPlaced) {
    // Lengths at both ends of the length band, every tilt from the bands'
    // edges outwards, both hemispheres, several headings, and no horizontal
    // part at all: each is placed, with every element finite.
    std::vector<double> cosines = {0,
                                   0.5,
                                   0.8,
                                   0.86,
                                   0.87,
                                   0.9,
                                   0.99,
                                   0.99995,
                                   0.999999,
                                   0.99999999,
                                   0.9999999999,
                                   0.99999999999999,
                                   std::nextafter(0.99999999999999, 0.0)};
    for (double length : {0.999999, 0.9999995, 1.0, 1.0000000000001}) {
        for (double c : cosines) {
            for (double sign : {1.0, -1.0}) {
                for (double heading : {0.0, 0.4, 2.0, -2.9}) {
                    const double s = std::sqrt(std::max(0.0, length * length - c * c));
                    double n[3] = {s * std::sin(heading), sign * c, s * std::cos(heading)};
                    if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 0.999999) continue;
                    PlacementMatrix matrix = Identity();
                    EXPECT_EQ(OrientToNormal(matrix, n), 0) << length << " " << sign * c << " " << heading;
                    for (double element : matrix.m) EXPECT_TRUE(std::isfinite(element));
                }
            }
        }
        // Straight up or down, yet too short for the bands: no heading turn.
        for (double sign : {1.0, -1.0}) {
            if (length >= 1.0) continue;
            const double n[3] = {0, sign * length, 0};
            PlacementMatrix matrix = Identity();
            EXPECT_EQ(OrientToNormal(matrix, n), 0) << sign * length;
            EXPECT_EQ(Block(matrix), (std::array<double, 9>{1, 0, 0, 0, n[1], 0, 0, 0, n[1]}));
        }
    }
    // A horizontal part whose squares fall below the normal range still turns the heading.
    PlacementMatrix matrix = Identity();
    const double tiny[3] = {3e-300, 0.9999995, -4e-300};
    EXPECT_EQ(OrientToNormal(matrix, tiny), 0);
    EXPECT_NEAR(matrix.m[0], -0.8, 1e-15);
    EXPECT_NEAR(matrix.m[2], 0.6 * 0.9999995, 1e-15);
}

TEST(Placement, TiltsNearStraightUpAndDownGiveRigidCopies) {
    // For a unit normal the block must be a rotation with +Y on the normal:
    // the copy of a spread of points keeps every distance between them.
    const std::vector<std::array<double, 3>> points = {{0, 0, 0},  {10, 0, 0},   {0, 10, 0},     {0, 0, 10},
                                                       {-7, 3, 5}, {4, -9, 2.5}, {-6, -6, -6.5}, {1, 8, -9}};
    const double centroid[3] = {-20.55, -19.003, -45.5};
    int cases = 0;
    for (double tilt = 1e-9; tilt < 1.5e-2; tilt *= std::sqrt(10.0)) {
        for (double sign : {1.0, -1.0}) {
            for (double heading : {0.0, 0.9, 2.3, -1.2, -2.8}) {
                SCOPED_TRACE(testing::Message()
                             << "tilt " << tilt << (sign > 0 ? " up" : " down") << ", heading " << heading);
                const double n[3] = {std::sin(tilt) * std::sin(heading), sign * std::cos(tilt),
                                     std::sin(tilt) * std::cos(heading)};
                PlacementMatrix matrix = Identity();
                ASSERT_EQ(OrientToNormal(matrix, n), 0);
                TranslatePlacement(matrix, centroid);
                std::vector<std::array<double, 3>> placed(points.size());
                for (size_t i = 0; i < points.size(); ++i) TransformPoint(matrix, points[i].data(), placed[i].data());
                for (size_t i = 0; i < points.size(); ++i)
                    for (size_t j = i + 1; j < points.size(); ++j)
                        EXPECT_NEAR(Distance(placed[i], placed[j]), Distance(points[i], points[j]), 1e-12)
                            << "points " << i << " and " << j;
                // +Y lands on the normal. Inside the up band it stays; inside
                // the down band the tilt is all: no heading turn follows it.
                const bool up = n[1] > 0.99999999999999, down = n[1] < -0.99999999999999;
                const double horizontal = std::sqrt(n[0] * n[0] + n[2] * n[2]);
                const double y[3] = {up || down ? 0 : n[0], up ? 1 : n[1], up ? 0 : down ? horizontal : n[2]};
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(matrix.m[4 * k + 1], y[k], 2e-16) << "row " << k;
                EXPECT_EQ(matrix.m[4], 0.0);  // +X stays level
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, 150);
}

TEST(Placement, NearVerticalNormals) {
    // Just outside the up band: a quarter heading turn, +X lands on −Z.
    const double ny = 0.99999999999999;
    const double nearUp[3] = {std::sqrt(1 - ny * ny), ny, 0};
    PlacementMatrix matrix = Identity();
    EXPECT_EQ(OrientToNormal(matrix, nearUp), 0);
    EXPECT_NEAR(matrix.m[0], 0, 1e-9);
    EXPECT_NEAR(matrix.m[4], 0, 1e-15);
    EXPECT_NEAR(matrix.m[8], -1, 1e-9);
    const double insideBand[3] = {nearUp[0], std::nextafter(ny, 2.0), 0};
    matrix = Identity();
    EXPECT_EQ(OrientToNormal(matrix, insideBand), 0);
    EXPECT_TRUE(Unchanged(matrix));

    // Just outside the down band: the mirror case, a heading turn after the tilt.
    const double nearDown[3] = {std::sqrt(1 - ny * ny), -ny, 0};
    matrix = Identity();
    EXPECT_EQ(OrientToNormal(matrix, nearDown), 0);
    EXPECT_NEAR(matrix.m[0], 0, 1e-9);
    EXPECT_NEAR(matrix.m[8], -1, 1e-9);
    EXPECT_NEAR(matrix.m[5], -ny, 1e-15);

    // Downward and a little longer than 1, up to the very end of the length
    // band: placed as the half turn, every element finite.
    for (double down : {-1.00000000000005, std::nextafter(-1.0000000000001, 0.0), -1.0000000000001}) {
        const double longDown[3] = {0, down, 0};
        matrix = Identity();
        EXPECT_EQ(OrientToNormal(matrix, longDown), 0) << down;
        EXPECT_EQ(Block(matrix), (std::array<double, 9>{1, 0, 0, 0, down, 0, 0, 0, down})) << down;
        for (double element : matrix.m) EXPECT_TRUE(std::isfinite(element)) << down;
    }
    // One unit in the last place further down, the length test refuses it.
    const double tooLongDown[3] = {0, std::nextafter(-1.0000000000001, -2.0), 0};
    matrix = Identity();
    EXPECT_EQ(OrientToNormal(matrix, tooLongDown), 1);
    EXPECT_TRUE(Unchanged(matrix));
}

TEST(Placement, OrientThenTranslateMovesTheOriginOntoTheCentroid) {
    PlacementMatrix matrix = Identity();
    const double normal[3] = {0, 0, 1}, centroid[3] = {10, 20, 30};
    ASSERT_EQ(OrientToNormal(matrix, normal), 0);
    TranslatePlacement(matrix, centroid);
    struct Case {
        double in[3], out[3];
    } cases[] = {
        {{0, 0, 0}, {10, 20, 30}}, {{0, 1, 0}, {10, 20, 31}}, {{0, 0, 1}, {10, 19, 30}}, {{1, 0, 0}, {11, 20, 30}}};
    for (const Case &c : cases) {
        double placed[3];
        TransformPoint(matrix, c.in, placed);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(placed[k], c.out[k]);
    }
}

// An edit that forwards to the simulated one but gives no record for one
// point, as a host might for a point it has lost.
struct EditLosingAPoint {
    static inline const MeshEditOp *real = nullptr;
    static inline LWPntID lost = nullptr;
    static EDPointInfo *PointInfo(EDStateRef state, LWPntID point) {
        return point == lost ? nullptr : real->pointInfo(state, point);
    }
};

TEST(Placement, CentroidIsThePlainAverageOfTheListedPoints) {
    sim::Host host;
    sim::Host::Binding binding(&host);
    uint32_t layer = host.document.AddLayer(sim::LayerRole::Foreground);
    sim::Shape triangle = sim::AddFace(host.document, layer, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}});
    uint32_t repeated = host.document.AddPolygon(layer, {0, 1, 1, 2});  // a point listed twice counts twice
    MeshEditOp *edit = host.command()->editBegin(0, 0, OPSEL_GLOBAL);
    struct Case {
        uint32_t polygon;
        double centroid[3];
    } cases[] = {{triangle.polygons[0], {1, 1, 0}}, {repeated, {1.5, 0.75, 0}}};
    for (const Case &c : cases) {
        std::vector<LWPntID> points;
        for (uint32_t p : host.document.layer(layer).CornerList(c.polygon))
            points.push_back(host.PointHandle({layer, p}));
        EDPolygonInfo info{};
        info.numPnts = int(points.size());
        info.points = points.data();
        double centroid[3];
        PolygonCentroid(edit, info, centroid);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(centroid[k], c.centroid[k]);
    }

    // A corner without a record leaves no place to put the copy, wherever it
    // stands in the list: every coordinate of the centroid is not finite.
    std::vector<LWPntID> corners;
    for (uint32_t p : host.document.layer(triangle.layer).CornerList(triangle.polygons[0]))
        corners.push_back(host.PointHandle({triangle.layer, p}));
    MeshEditOp losing = *edit;
    losing.pointInfo = EditLosingAPoint::PointInfo;
    EditLosingAPoint::real = edit;
    for (LWPntID lost : corners) {
        EditLosingAPoint::lost = lost;
        EDPolygonInfo info{};
        info.numPnts = int(corners.size());
        info.points = corners.data();
        double centroid[3] = {0, 0, 0};
        PolygonCentroid(&losing, info, centroid);
        for (int k = 0; k < 3; ++k) EXPECT_FALSE(std::isfinite(centroid[k])) << "coordinate " << k;
        EXPECT_FALSE(AllFinite(centroid));
    }
    edit->done(edit->state, EDERR_NONE, 0);
}

}  // namespace
