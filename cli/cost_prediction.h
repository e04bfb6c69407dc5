// What a run will cost, predicted before the command runs from the counts
// the document holds after reading: the result's points, polygons and
// corners, the bytes of the result in each written format, and the peak
// resident memory and address space of the run, by the factors of
// cli/cost_factors.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/mesh_format.h"
#include "sim/document/document.h"

namespace tool {

struct ElementCounts {
    uint64_t points = 0, polygons = 0, corners = 0;
    uint64_t pointValues = 0, cornerValues = 0;  // of every vertex map: on points, on polygons' own corners
    // The vertices of a format that shares points between polygons (each
    // point used, and each corner with a value of its own), and their floats.
    uint64_t vertices = 0, vertexFloats = 0;
};

struct FormatBytes {
    const MeshFormat *format;
    uint64_t bytes;
};

struct CostPrediction {
    uint64_t copies = 0;
    ElementCounts own, copy;                 // the foreground layer's before the copies, and one copy's
    ElementCounts result;                    // the foreground layer once the copies are added
    std::vector<FormatBytes> bytesByFormat;  // the result as each written format, in table order
    uint64_t outputBytes = 0;                // as the run's own format
    uint64_t residentBytes = 0, addressBytes = 0;
    // The same run with the command in `slices` slices (cli/sliced_run.h);
    // one run's figures when there are fewer than two.
    uint64_t slices = 1;
    uint64_t slicedResidentBytes = 0, slicedAddressBytes = 0;
};

// What the prediction is made of: the document after reading and
// selecting, the foreground layer `fg` among the foreground file's
// `layers`, the copies the command will make, the inputs' bytes, the
// writer's threads, the output's format and the slices the command may run in.
struct CostInputs {
    const sim::Document &document;
    uint32_t fg;
    const std::vector<FileLayer> &layers;
    uint64_t copies, inputBytes;
    unsigned threads;
    const MeshFormat &format;
    size_t slices;
    // Where the copies go as instances (--instances): the bytes of each in
    // a .glb and in a .gltf; 0, 0 for copies written as points and polygons.
    std::array<double, 2> instanceBytes = {0, 0};
};

CostPrediction PredictCost(const CostInputs &inputs);

// The prediction as lines for the user: the copies and the result's counts,
// the output's bytes (the run's format first, then the others), the memory
// (in slices too, where there are slices).
std::vector<std::string> DescribeCost(const CostPrediction &prediction, const std::string &outputName);

}  // namespace tool
