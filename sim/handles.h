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

// Inline: the host resolves a handle on nearly every call.
namespace handle_detail {

constexpr uint64_t kTopBit = 1ull << 63;
constexpr uint64_t kPolygonSpace = 1ull << 40;  // keeps point and polygon handles apart
constexpr uint64_t kDescendingBase = 1ull << 62;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;  // odd, so invertible modulo 2^64

constexpr uint64_t Inverse(uint64_t odd) {
    uint64_t x = odd;  // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t kInverse = Inverse(kMultiplier);
static_assert(kMultiplier * kInverse == 1);

inline uint64_t Raw(ElementKind kind, uint32_t index) {
    return uint64_t(index) + 1 + (kind == ElementKind::Polygon ? kPolygonSpace : 0);
}

}  // namespace handle_detail

// Encodes an index of the given kind; never 0.
inline uint64_t EncodeHandle(HandleScheme scheme, ElementKind kind, uint32_t index) {
    using namespace handle_detail;
    uint64_t raw = Raw(kind, index);
    switch (scheme) {
    case HandleScheme::Ascending: return raw << 4;
    case HandleScheme::Descending: return kDescendingBase - (raw << 4);
    case HandleScheme::TopBit: return kTopBit | (raw << 4);
    case HandleScheme::Mixed: return ((raw & 1) ? kTopBit : 0) | (raw << 4);
    case HandleScheme::Shuffled: return raw * kMultiplier;
    }
    return raw << 4;
}

// The index a handle stands for; false when it is no handle of that kind.
// (An out-parameter, not std::optional: this sits on every host call.)
inline bool DecodeHandle(HandleScheme scheme, ElementKind kind, uint64_t handle, uint32_t &index) {
    using namespace handle_detail;
    uint64_t raw = 0;
    switch (scheme) {
    case HandleScheme::Ascending:
        if (handle & 15) return false;
        raw = handle >> 4;
        break;
    case HandleScheme::Descending:
        if (handle >= kDescendingBase || ((kDescendingBase - handle) & 15)) return false;
        raw = (kDescendingBase - handle) >> 4;
        break;
    case HandleScheme::TopBit:
        if (!(handle & kTopBit) || (handle & 15)) return false;
        raw = (handle & ~kTopBit) >> 4;
        break;
    case HandleScheme::Mixed:
        if (handle & 15) return false;
        raw = (handle & ~kTopBit) >> 4;
        if (((handle & kTopBit) != 0) != ((raw & 1) != 0)) return false;
        break;
    case HandleScheme::Shuffled:
        raw = handle * kInverse;
        break;
    }
    const uint64_t base = kind == ElementKind::Polygon ? kPolygonSpace : 0;
    if (raw <= base || raw - base - 1 > UINT32_MAX - 1ull) return false;
    index = uint32_t(raw - base - 1);
    return true;
}

inline std::optional<uint32_t> DecodeHandle(HandleScheme scheme, ElementKind kind, uint64_t handle) {
    uint32_t index = 0;
    if (!DecodeHandle(scheme, kind, handle, index)) return std::nullopt;
    return index;
}

}  // namespace sim
