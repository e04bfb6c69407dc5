/*
 * Turns an element index into a handle and back in two steps: Raw numbers the element, adding 1 so
 * that index 0 does not give zero, and the scheme then maps that number to the handle. RawOf
 * undoes the scheme, and DecodeHandle checks kind and range before it gives the index back.
 * EncodeHandle and RawOf must change together.
 */
#include "sim/handles.h"

namespace sim {

namespace {

constexpr uint64_t kTopBit = 1ull << 63;
constexpr uint64_t kPolygonSpace = 1ull << 40;  // keeps point and polygon handles apart
constexpr uint64_t kDescendingBase = 1ull << 62;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;  // odd, so invertible modulo 2^64

constexpr uint64_t Inverse(uint64_t odd) {
    uint64_t x = odd;  // Newton's iteration doubles the correct low bits each round
    // An odd number is its own inverse modulo 8, so 3 bits are right at the start; 6, 12, 24, 48
    // and then all 64 follow.
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t kInverse = Inverse(kMultiplier);
static_assert(kMultiplier * kInverse == 1);

uint64_t Raw(ElementKind kind, uint32_t index) {
    return uint64_t(index) + 1 + (kind == ElementKind::Polygon ? kPolygonSpace : 0);
}

std::optional<uint64_t> RawOf(HandleScheme scheme, uint64_t handle) {
    switch (scheme) {
    case HandleScheme::Ascending:
        if (handle & 15) return std::nullopt;
        return handle >> 4;
    case HandleScheme::Descending:
        // The point of index 0 has raw 1 and gives 2^62 - 16; the base itself would mean raw 0.
        if (handle >= kDescendingBase || ((kDescendingBase - handle) & 15)) return std::nullopt;
        return (kDescendingBase - handle) >> 4;
    case HandleScheme::TopBit:
        if (!(handle & kTopBit) || (handle & 15)) return std::nullopt;
        return (handle & ~kTopBit) >> 4;
    case HandleScheme::Mixed: {
        if (handle & 15) return std::nullopt;
        uint64_t raw = (handle & ~kTopBit) >> 4;
        // Bit 63 must agree with the parity of raw: the point of index 0 has raw 1 and carries it.
        if (((handle & kTopBit) != 0) != ((raw & 1) != 0)) return std::nullopt;
        return raw;
    }
    case HandleScheme::Shuffled:
        return handle * kInverse;
    }
    return std::nullopt;
}

}  // namespace

uint64_t EncodeHandle(HandleScheme scheme, ElementKind kind, uint32_t index) {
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

std::optional<uint32_t> DecodeHandle(HandleScheme scheme, ElementKind kind, uint64_t handle) {
    if (handle == 0) return std::nullopt;
    std::optional<uint64_t> raw = RawOf(scheme, handle);
    if (!raw) return std::nullopt;
    uint64_t base = kind == ElementKind::Polygon ? kPolygonSpace : 0;
    // raw <= base is tested first, so that the subtraction cannot wrap. A polygon's raw read as a
    // point exceeds the 32-bit range and fails here.
    if (*raw <= base || *raw - base - 1 > UINT32_MAX - 1ull) return std::nullopt;
    uint64_t index = *raw - base - 1;
    if (kind == ElementKind::Point && *raw > kPolygonSpace) return std::nullopt;
    return uint32_t(index);
}

}  // namespace sim
