// --jitter-rotate, --jitter-scale and --seed: a feature of the tool, not of
// the command. After the command has placed its copies, exactly, the tool
// turns each copy about its own +Y axis (the target polygon's normal) and
// scales it about its anchor (the target's centroid) by amounts drawn for
// that target: a counter-based draw keyed by the seed and the target's
// polygon index, so the same seed gives the same copies on every system and
// for any number of threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/mesh_motion.h"
#include "clone/placement.h"
#include "sim/document/document.h"

namespace tool {

struct CopyJitter {
    double turnDegrees = 0.0;  // each copy turned by a uniform amount within ±turnDegrees
    double scale = 0.0;        // and scaled by a uniform factor within 1 ± scale
    uint64_t seed = 0;
    bool seedGiven = false;
    bool IsNone() const { return turnDegrees == 0.0 && scale == 0.0; }
};

// The options' values: degrees from 0 to 180, a fraction from 0 up to (not
// including) 1, a seed from 0 to 2^64 − 1. False with the sentence the user sees.
bool ReadJitterTurn(const std::string &value, CopyJitter &jitter, std::string &problem);
bool ReadJitterScale(const std::string &value, CopyJitter &jitter, std::string &problem);
bool ReadSeed(const std::string &value, CopyJitter &jitter, std::string &problem);

// What is wrong with the jitter asked for as a whole ("--seed" with no jitter
// to draw for); empty when nothing is.
std::string JitterUsageProblem(const CopyJitter &jitter);

// A draw in [-1, 1) for the target `polygon`: draw 0 its turn, draw 1 its
// scale. A pure function of its three arguments.
double JitterDraw(uint64_t seed, uint32_t polygon, uint32_t draw);

// Where the command put a target's copy: the placement it built from the
// polygon's normal and centroid (clone/placement.h), from the same numbers
// the simulated host gave it. False for a polygon that got no copy.
bool PlacementOf(const sim::Document &document, uint32_t layer, uint32_t polygon, PlacementMatrix &placement);
// The selected polygons among the first `polygons` of `layer` that the
// command can place a copy on, in layer order: copy j is on the j-th.
std::vector<uint32_t> CopyTargets(const sim::Document &document, uint32_t layer, uint32_t polygons);
// The factor the copy on `polygon` is scaled by.
double JitterFactor(const CopyJitter &jitter, uint32_t polygon);
// The jitter of the copy on `polygon`, placed by `placement`: a turn about
// the copy's +Y through its anchor (`normals`), and that times the scale factor (`linear`).
MeshMotion JitterOf(const CopyJitter &jitter, uint32_t polygon, const PlacementMatrix &placement);

}  // namespace tool
