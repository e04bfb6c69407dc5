// Element handles of the simulated host: document indexes encoded into
// pointer-sized values that are never null and resolve in O(1). The scheme
// decides the unsigned order of the handles, so tests can hand the command
// keys that rise, fall, carry the top bit, or come in no order at all.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

enum class HandleScheme {
    Ascending,   // handles rise with the index
    Descending,  // handles fall with the index
    TopBit,      // rising, every handle with bit 63 set
    Mixed,       // rising in the low bits, bit 63 set on every other index
    Shuffled,    // an invertible multiplicative hash: no order at all
};

enum class ElementKind { Point, Polygon };

// Encodes an index of the given kind; never 0.
uint64_t EncodeHandle(HandleScheme scheme, ElementKind kind, uint32_t index);
// The index a handle stands for, or nothing when it is no handle of that kind.
std::optional<uint32_t> DecodeHandle(HandleScheme scheme, ElementKind kind, uint64_t handle);

}  // namespace sim
