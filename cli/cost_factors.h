// The factors of the cost prediction (cli/cost_prediction.h), all in one
// place: the bytes each written format spends on a point, a polygon and a
// corner of the layers it writes, and the memory a run holds per point,
// polygon and corner of the document, per byte of input read and per byte
// of a result its writer holds whole.
//
// Measured with bench/measure_cost (predicted beside measured on the
// benchmark jobs, the seam cube and the rock each x 10,000 targets and the
// torus with the rock, and on examples/ and two generated shapes of
// bench/cost_shapes.py, each written in every format; peak resident memory
// by /usr/bin/time -v, address space by VmPeak with one allocator arena) on
// 2026-12-19, on Linux x86-64 with glibc, a RelWithDebInfo build, 8 writer
// threads: points, bytes and resident memory within 20 % on every job. Work that changes the memory per point or a writer's buffering
// (the speed work above all) must run bench/measure_cost again and set
// these anew.
#pragma once

#include <cstdint>
#include <string_view>

namespace tool {

// How far the prediction may be from the run: the margin a refusal
// allows before it says a run cannot fit.
constexpr double kCostPredictionError = 0.25;

// How a format writes an index of a point, a polygon or a vertex: as
// decimal text (its mean length over the indexes written), as LWO2's
// variable-length index (2 bytes below 0xFF00, 4 above), or as 2 bytes
// where every index is below 0xFFFF, else 4 (glTF's).
enum class IndexKind { Text, Lwo, Narrow };

// Output bytes: `fixed` plus, for the layers written, these per element: a
// point of the foreground's own, a point of a copy (and per character of
// its placed coordinates as text, sampled from the copies), a polygon, a
// corner, a vertex map's value on a point and on a polygon's corner; and
// an index of `indexes` kind per corner, per value (its point) and per
// polygon and corner value (its polygon), as weighed here; a float of a
// shared vertex (cli/cost_prediction.h) and its indexes per triangle.
struct FormatCostFactors {
    std::string_view format;  // the format's name in formats/format_table.cpp
    double fixed, perOwnPoint, perCopiedPoint, perPlacedCharacter, perPolygon, perCorner, perPointValue, perCornerValue,
        perVertexFloat;
    IndexKind indexes;
    double pointIndexesPerCorner, pointIndexesPerValue, polygonIndexesPerPolygon, polygonIndexesPerValue,
        vertexIndexesPerTriangle;
    // Memory its writer holds: its buffers (at most the output's size), and
    // per byte of the output; address space it reserves beyond that, per
    // byte held and per writer thread with work.
    double heldFixed, heldPerOutputByte, addressPerHeldByte, addressPerThread;
};

constexpr double kMB = 1e6;
// A writer thread has work for each this many bytes of output, up to the writer threads.
constexpr double kOutputBytesPerWriterThread = 0.5 * kMB;

// OBJ: "v X Y Z" (own points as read, about 20 bytes), "f" and a newline,
// " INDEX/UV" per corner (the UV's index short: OBJ writes each UV value once).
// LWO2: 12 bytes a point, a polygon's count and its PTAG tag, UVs of two
// floats. glTF: 4 bytes per float of a vertex (a position, and a normal, UV
// and colour where the layer has them), a vertex per point and per seam,
// and a polygon of n corners is n - 2 triangles of three indexes; its text
// form in base64 (4/3 of that). Its writer holds the mesh once, packed
// (about a third of the .glb's bytes: no floats a vertex's point gives), and
// streams the rest: nothing reserved.
inline constexpr FormatCostFactors kFormatCostFactors[] = {
    {"obj", 60, 20, 2, 1, 2, 5, 0, 0, 0, IndexKind::Text, 1, 0, 0, 0, 0, 6 * kMB, 0, 0, 11.5 * kMB},
    {"lwo", 200, 12, 12, 0, 4, 0, 8, 8, 0, IndexKind::Lwo, 1, 1, 1, 1, 0, 0, 0, 0, 8.5 * kMB},
    {"gltf", 2900, 0, 0, 0, 0, 0, 0, 0, 5.333, IndexKind::Narrow, 0, 0, 0, 0, 4, 2 * kMB, 0.265, 0, 0},
    {"glb", 1900, 0, 0, 0, 0, 0, 0, 0, 4, IndexKind::Narrow, 0, 0, 0, 0, 3, 2 * kMB, 0.355, 0, 0},
};

// Peak resident memory: the process itself, plus the larger of the inputs
// (read whole before they are parsed) and the document once the command
// has run (a point's position, a corner's index, a polygon's record, a UV
// value, each with its container's growth room) with what the writer holds.
constexpr double kResidentFixed = 5 * kMB, kResidentPerInputByte = 2;
constexpr double kResidentPerPoint = 29.3, kResidentPerPolygon = 9.8, kResidentPerCorner = 4.9, kResidentPerValue = 9.8;

// Address space the run needs beyond its resident peak and the writer's
// share above: the program's own mappings. (glibc reserves 64 MB arenas
// for threads ahead of need, and gives them up under a limit: measured
// with MALLOC_ARENA_MAX=1, they are left out.)
constexpr double kAddressFixed = 5 * kMB;

// The command run in slices (cli/sliced_run.h) fills the one document in
// place, and leaves the copies' polygons and corners unstored (a repeated
// room, sim/document/layer.h: a polygon's 16-byte record and a corner's
// 4-byte index each), so it holds what one run holds less those and, per
// slice, its thread's heap, its host and the command's workspace, which
// stay resident through the write; with as many threads, the writer holds
// more than the figures above (measured on one thread) say, most of all
// OBJ's. Each slice's thread reserves its stack in address space. Measured
// with 8 slices by bench/measure_cost (peak resident MB, in slices predicted
// / measured): rock x 10,000 .obj 403.5 / 375.7, .lwo 397.5 / 358.0, .glb
// 559.1 / 522.0; torus x rock .obj 204.7 / 191.8; grid x cone .obj 74.1 /
// 73.1, .lwo 68.1 / 49.6 (the slices' share above is mostly the OBJ
// writer's, so a small job's other formats are over-predicted).
constexpr double kSlicedUnstoredPerPolygon = 16, kSlicedUnstoredPerCorner = 4;
constexpr double kSlicedPerSliceBytes = 3 * kMB;
constexpr double kSlicedStackBytes = 8 * 1024 * 1024;

// A copy written as an instance (--instances) rather than as points and
// polygons, in a .glb / .gltf: a node of its own (nodes: its name,
// translation, rotation, scale as JSON text) or one element of each of the
// instancing accessors (gpu: 40 bytes, in base64 in a .gltf). Measured on
// rock onto 2,000 targets (the file less that of one copy, over the copies).
constexpr double kNodeInstanceBytes[] = {94, 168}, kGpuInstanceBytes[] = {40, 53};  // .glb, .gltf

}  // namespace tool
