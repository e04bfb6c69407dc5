#include "cli/cost_prediction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cli/cost_factors.h"
#include "cli/plural.h"
#include "clone/placement.h"
#include "numbers/number_text.h"
#include "platform/byte_size.h"
#include "sim/document/geometry.h"

namespace tool {

namespace {

// The floats of one vertex the glTF writer makes for the layer: a position,
// and the first normal map (NORM of 3), UV map and colour map with values there.
uint64_t VertexFloats(const sim::Document &document, uint32_t layer) {
    uint64_t floats = 3;
    bool normal = false, uv = false, colour = false;
    const sim::VMapList &maps = document.vmaps();
    for (uint32_t map = 0; map < maps.size(); ++map) {
        if (document.PointValueCount(map, layer) == 0 && document.CornerValueCount(map, layer) == 0) continue;
        const sim::VMapInfo &info = maps[map];
        if (!normal && info.type == LWVMAP_NORM && info.dim == 3) normal = true, floats += 3;
        else if (!uv && info.type == LWVMAP_TXUV && info.dim == 2) uv = true, floats += 2;
        else if (!colour && ((info.type == LWVMAP_RGB && info.dim == 3) || (info.type == LWVMAP_RGBA && info.dim == 4)))
            colour = true, floats += uint64_t(info.dim);
    }
    return floats;
}

// The vertices a format that shares a point between polygons makes: one for
// each point a polygon uses, and one more for each corner with a value of
// its own (a seam); a point shared by polygons is one vertex.
uint64_t SharedVertices(const sim::Document &document, uint32_t layerIndex) {
    const sim::Layer &layer = document.layer(layerIndex);
    std::vector<uint32_t> cornerMaps;  // the maps with values on this layer's corners
    for (uint32_t map = 0; map < document.vmaps().size(); ++map)
        if (document.CornerValueCount(map, layerIndex) > 0) cornerMaps.push_back(map);
    const auto ownValue = [&](uint32_t polygon, uint32_t k) {
        for (uint32_t map : cornerMaps)
            if (document.CornerValue(map, layerIndex, polygon, k)) return true;
        return false;
    };
    std::vector<char> used(layer.pointCount(), 0);
    uint64_t vertices = 0;
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon)
        for (uint32_t k = 0; k < layer.cornerCount(polygon); ++k) {
            char &point = used[layer.corner(polygon, k)];
            if (ownValue(polygon, k)) ++vertices;
            else if (!point) point = 1, ++vertices;
        }
    return vertices;
}

ElementCounts CountsOf(const sim::Document &document, uint32_t layer) {
    const sim::Layer &held = document.layer(layer);
    ElementCounts counts{held.pointCount(), held.polygonCount(), held.totalCorners()};
    for (uint32_t map = 0; map < document.vmaps().size(); ++map) {
        counts.pointValues += document.PointValueCount(map, layer);
        counts.cornerValues += document.CornerValueCount(map, layer);
    }
    counts.vertices = SharedVertices(document, layer);
    counts.vertexFloats = counts.vertices * VertexFloats(document, layer);
    return counts;
}

void Add(ElementCounts &to, const ElementCounts &more, uint64_t times = 1) {
    to.points += times * more.points;
    to.polygons += times * more.polygons;
    to.corners += times * more.corners;
    to.pointValues += times * more.pointValues;
    to.cornerValues += times * more.cornerValues;
    to.vertices += times * more.vertices;
    to.vertexFloats += times * more.vertexFloats;
}

// What one copy adds: every background layer's whole mesh.
ElementCounts OneCopy(const sim::Document &document) {
    ElementCounts copy;
    for (uint32_t bg : document.LayersWithRole(sim::LayerRole::Background)) Add(copy, CountsOf(document, bg));
    return copy;
}

const FormatCostFactors *FactorsOf(const MeshFormat &format) {
    for (const FormatCostFactors &factors : kFormatCostFactors)
        if (factors.format == format.name) return &factors;
    return nullptr;
}

constexpr uint32_t kSampledCopies = 16, kSampledPoints = 64;

// The mean text of a placed point's three coordinates (shortest round-trip
// form, a space before each): placing a copy on an axis-aligned polygon
// keeps short numbers, on any other it makes full-precision ones. Sampled
// from the copies on up to kSampledCopies selected polygons, spread evenly,
// of up to kSampledPoints background points each.
double PlacedPointText(const CostInputs &in) {
    const std::vector<uint32_t> bgs = in.document.LayersWithRole(sim::LayerRole::Background);
    if (in.copies == 0 || bgs.empty()) return 0;
    const sim::Layer &fg = in.document.layer(in.fg), &bg = in.document.layer(bgs[0]);
    const uint64_t stride = std::max<uint64_t>(1, in.copies / kSampledCopies);
    uint64_t selected = 0, characters = 0, points = 0;
    for (uint32_t polygon = 0; polygon < fg.polygonCount() && points < kSampledCopies * kSampledPoints; ++polygon) {
        sim::Vec3 normal;
        if (!fg.polygon(polygon).selected || selected++ % stride != 0) continue;
        if (!sim::NewellNormal(in.document, {in.fg, polygon}, normal)) continue;
        double centroid[3] = {0, 0, 0};
        const uint32_t corners = fg.cornerCount(polygon);
        for (uint32_t k = 0; k < corners; ++k)
            for (int axis = 0; axis < 3; ++axis) centroid[axis] += fg.position(fg.corner(polygon, k))[axis] / corners;
        PlacementMatrix matrix;
        ResetPlacement(matrix);
        if (OrientToNormal(matrix, normal.data()) != 0) continue;
        TranslatePlacement(matrix, centroid);
        for (uint32_t point = 0; point < std::min(bg.pointCount(), kSampledPoints); ++point, ++points) {
            double placed[3];
            TransformPoint(matrix, bg.position(point).data(), placed);
            char text[32];
            for (double coordinate : placed)
                characters += 1 + (numbers::ToChars(text, text + sizeof text, coordinate).ptr - text);
        }
    }
    return points ? double(characters) / double(points) : 0;
}

// The mean count of decimal digits of the numbers 1 to n: a text index's length.
double MeanDigits(uint64_t n) {
    double digits = 0;
    for (uint64_t low = 1, width = 1; low <= n; low *= 10, ++width)
        digits += double(std::min(n, low * 10 - 1) - low + 1) * double(width);
    return n ? digits / double(n) : 0;
}

// The mean bytes of LWO2's variable-length indexes of 0 to n - 1: 2 below 0xFF00, 4 from there on.
double MeanLwoIndex(uint64_t n) {
    constexpr uint64_t kShort = 0xFF00;
    return n > kShort ? 2 + 2 * double(n - kShort) / double(n) : 2;
}

double IndexBytes(IndexKind kind, uint64_t count) {
    switch (kind) {
    case IndexKind::Text: return MeanDigits(count);
    case IndexKind::Lwo: return MeanLwoIndex(count);
    case IndexKind::Narrow: return count < 0xFFFF ? 2 : 4;
    }
    return 0;
}

// The bytes of a file of `own` elements (the foreground's, and the file's
// other layers it writes) and `copies` of `copy`, whose points' coordinates
// take `placedText` characters as text.
double Bytes(const FormatCostFactors &f, const ElementCounts &own, const ElementCounts &copy, uint64_t copies,
             double placedText) {
    ElementCounts all = own;
    Add(all, copy, copies);
    const double pointIndex = IndexBytes(f.indexes, all.points), polygonIndex = IndexBytes(f.indexes, all.polygons);
    const double values = double(all.pointValues + all.cornerValues);
    const double triangles = double(all.corners) - 2 * double(all.polygons);
    return f.fixed + f.perOwnPoint * double(own.points) + f.perVertexFloat * double(all.vertexFloats) +
           f.vertexIndexesPerTriangle * triangles * IndexBytes(f.indexes, all.vertices) +
           (f.perCopiedPoint + f.perPlacedCharacter * placedText) * double(copies * copy.points) +
           f.perPolygon * double(all.polygons) + f.perCorner * double(all.corners) +
           f.perPointValue * double(all.pointValues) + f.perCornerValue * double(all.cornerValues) +
           pointIndex * (f.pointIndexesPerCorner * double(all.corners) + f.pointIndexesPerValue * values) +
           polygonIndex * (f.polygonIndexesPerPolygon * double(all.polygons) +
                           f.polygonIndexesPerValue * double(all.cornerValues));
}

// The foreground file's layers other than `fg`, where `format` writes them.
ElementCounts OtherLayers(const CostInputs &in, const MeshFormat &format) {
    ElementCounts others;
    if (format.Holds(InputContent::OtherLayers))
        for (const FileLayer &layer : in.layers)
            if (layer.documentLayer != in.fg) Add(others, CountsOf(in.document, layer.documentLayer));
    return others;
}

// The resident bytes of a document of these counts.
double ElementBytes(const ElementCounts &counts) {
    return kResidentPerPoint * double(counts.points) + kResidentPerPolygon * double(counts.polygons) +
           kResidentPerCorner * double(counts.corners) +
           kResidentPerValue * double(counts.pointValues + counts.cornerValues);
}

// The peak: the inputs read whole, or the document (less what it leaves
// unstored) and what the writer holds.
double Resident(const ElementCounts &document, double held, uint64_t inputBytes, double unstored = 0) {
    return kResidentFixed +
           std::max(kResidentPerInputByte * double(inputBytes), ElementBytes(document) - unstored + held);
}

// What the document leaves unstored when the command runs in slices: the
// copies' polygons and corners, repeats of the background's (sim::Layer's
// repeated room) worked out as they are read.
double UnstoredInSlices(const ElementCounts &copies) {
    return kSlicedUnstoredPerPolygon * double(copies.polygons) + kSlicedUnstoredPerCorner * double(copies.corners);
}

// What a run in `slices` slices holds beside what its document holds.
double SlicedExtra(uint64_t slices) { return slices < 2 ? 0 : double(slices) * kSlicedPerSliceBytes; }

}  // namespace

CostPrediction PredictCost(const CostInputs &in) {
    CostPrediction prediction;
    prediction.copies = in.copies;
    prediction.own = CountsOf(in.document, in.fg);
    prediction.copy = OneCopy(in.document);
    prediction.result = prediction.own;
    Add(prediction.result, prediction.copy, in.copies);
    const FormatCostFactors *chosen = nullptr;
    const double placedText = PlacedPointText(in);
    for (const MeshFormat *format : MeshFormats()) {
        const FormatCostFactors *factors = format->write ? FactorsOf(*format) : nullptr;
        if (!factors) continue;
        ElementCounts own = prediction.own;
        Add(own, OtherLayers(in, *format));
        const double instance = format->instances ? in.instanceBytes[format->name == std::string_view("gltf")] : 0;
        // As instances: the background's mesh once, and each copy's transform.
        const uint64_t bytes =
            instance > 0 && in.copies > 0
                ? uint64_t(Bytes(*factors, own, prediction.copy, 1, placedText) + instance * double(in.copies))
                : uint64_t(Bytes(*factors, own, prediction.copy, in.copies, placedText));
        prediction.bytesByFormat.push_back({format, bytes});
        if (format == &in.format) prediction.outputBytes = bytes, chosen = factors;
    }
    ElementCounts input, copies;  // every layer as read; the copies the command adds
    for (uint32_t layer = 0; layer < in.document.layerCount(); ++layer) Add(input, CountsOf(in.document, layer));
    Add(copies, prediction.copy, in.copies);
    ElementCounts document = input;  // every layer once the copies are added
    Add(document, copies);
    const double output = double(prediction.outputBytes);
    const double held = chosen ? std::min(chosen->heldFixed, output) + chosen->heldPerOutputByte * output : 0;
    const double resident = Resident(document, held, in.inputBytes);
    prediction.residentBytes = uint64_t(resident);
    // A small output is written on fewer threads than the writer may take.
    const double threads = std::min(double(in.threads), std::floor(output / kOutputBytesPerWriterThread));
    const double reserved = chosen ? chosen->addressPerHeldByte * held + chosen->addressPerThread * threads : 0;
    prediction.addressBytes = uint64_t(kAddressFixed + resident + reserved);
    prediction.slices = std::max<size_t>(1, in.slices);
    const double extra = SlicedExtra(prediction.slices);
    const double slicedResident =
        prediction.slices < 2 ? resident : Resident(document, held, in.inputBytes, UnstoredInSlices(copies)) + extra;
    prediction.slicedResidentBytes = uint64_t(slicedResident);
    const double stacks = prediction.slices < 2 ? 0 : double(prediction.slices) * kSlicedStackBytes;
    prediction.slicedAddressBytes = uint64_t(double(prediction.addressBytes) - resident + slicedResident + stacks);
    return prediction;
}

std::vector<std::string> DescribeCost(const CostPrediction &prediction, const std::string &outputName) {
    std::vector<std::string> lines;
    lines.push_back(Counted(prediction.copies, "copy", "copies") + ": a result of " +
                    Counted(prediction.result.points, "point") + " and " +
                    Counted(prediction.result.polygons, "polygon"));
    std::string byFormat;
    for (const FormatBytes &entry : prediction.bytesByFormat)
        byFormat += std::string(byFormat.empty() ? "" : ", ") + entry.format->title + " " + ShortByteSize(entry.bytes);
    lines.push_back(outputName + ": about " + ShortByteSize(prediction.outputBytes) + " (" + byFormat + ")");
    lines.push_back("memory: about " + ShortByteSize(prediction.residentBytes) + " resident at the peak, " +
                    ShortByteSize(prediction.addressBytes) + " of address space");
    if (prediction.slices >= 2)
        lines.push_back("memory with the command in " + std::to_string(prediction.slices) + " slices: about " +
                        ShortByteSize(prediction.slicedResidentBytes) + " resident at the peak, " +
                        ShortByteSize(prediction.slicedAddressBytes) + " of address space");
    return lines;
}

}  // namespace tool
