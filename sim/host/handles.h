// Element handles of the simulated host: an element's layer and number
// encoded into a pointer-sized value that is never null and resolves in
// O(1). The scheme decides the unsigned order of the handles, so tests can
// hand the command keys that rise, fall, carry the top bit, or come in no
// order at all.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/document/element_ref.h"

namespace sim {

enum class HandleScheme {
    Ascending,   // handles rise with the layer, then the number
    Descending,  // handles fall
    TopBit,      // rising, every handle with bit 63 set
    Mixed,       // rising in the low bits, bit 63 set on every other number
    Shuffled,    // an invertible multiplicative hash: no order at all
};

enum class ElementKind { Point, Polygon };

namespace handle_detail {

constexpr uint32_t kMaxLayers = 1u << 24;
constexpr uint64_t kTopBit = 1ull << 63;
constexpr uint64_t kPolygonSpace = 1ull << 57;  // keeps point and polygon handles apart
constexpr uint64_t kDescendingBase = 1ull << 62;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;  // odd, so invertible modulo 2^64

constexpr uint64_t Inverse(uint64_t odd) {
    uint64_t x = odd;  // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t kInverse = Inverse(kMultiplier);
static_assert(kMultiplier * kInverse == 1);

// 1 + (layer, index) packed, in the kind's space: below 2^58.
inline uint64_t Raw(ElementKind kind, ElementRef element) {
    return ((uint64_t(element.layer) << 32) | element.index) + 1 + (kind == ElementKind::Polygon ? kPolygonSpace : 0);
}

inline bool FromRaw(ElementKind kind, uint64_t raw, ElementRef &element) {
    const uint64_t base = kind == ElementKind::Polygon ? kPolygonSpace : 0;
    if (raw <= base) return false;
    const uint64_t packed = raw - base - 1;
    if ((packed >> 32) >= kMaxLayers) return false;
    element = {uint32_t(packed >> 32), uint32_t(packed)};
    return true;
}

template <HandleScheme scheme>
uint64_t Encode(ElementKind kind, ElementRef element) {
    const uint64_t raw = Raw(kind, element);
    if constexpr (scheme == HandleScheme::Ascending) return raw << 4;
    if constexpr (scheme == HandleScheme::Descending) return kDescendingBase - (raw << 4);
    if constexpr (scheme == HandleScheme::TopBit) return kTopBit | (raw << 4);
    if constexpr (scheme == HandleScheme::Mixed) return ((raw & 1) ? kTopBit : 0) | (raw << 4);
    if constexpr (scheme == HandleScheme::Shuffled) return raw * kMultiplier;
}

template <HandleScheme scheme>
bool Decode(ElementKind kind, uint64_t handle, ElementRef &element) {
    uint64_t raw = 0;
    if constexpr (scheme == HandleScheme::Ascending) {
        if (handle & 15) return false;
        raw = handle >> 4;
    } else if constexpr (scheme == HandleScheme::Descending) {
        if (handle >= kDescendingBase || ((kDescendingBase - handle) & 15)) return false;
        raw = (kDescendingBase - handle) >> 4;
    } else if constexpr (scheme == HandleScheme::TopBit) {
        if (!(handle & kTopBit) || (handle & 15)) return false;
        raw = (handle & ~kTopBit) >> 4;
    } else if constexpr (scheme == HandleScheme::Mixed) {
        if (handle & 15) return false;
        raw = (handle & ~kTopBit) >> 4;
        if (((handle & kTopBit) != 0) != ((raw & 1) != 0)) return false;
    } else {
        raw = handle * kInverse;
    }
    return FromRaw(kind, raw, element);
}

}  // namespace handle_detail

// A scheme's pair of functions, chosen once: the host calls them on nearly
// every call, and this spares it a switch each time.
struct HandleCodec {
    uint64_t (*encode)(ElementKind kind, ElementRef element);
    // False when the value is no handle of that kind.
    bool (*decode)(ElementKind kind, uint64_t handle, ElementRef &element);
};

inline HandleCodec CodecFor(HandleScheme scheme) {
    using namespace handle_detail;
    switch (scheme) {
    case HandleScheme::Ascending: return {Encode<HandleScheme::Ascending>, Decode<HandleScheme::Ascending>};
    case HandleScheme::Descending: return {Encode<HandleScheme::Descending>, Decode<HandleScheme::Descending>};
    case HandleScheme::TopBit: return {Encode<HandleScheme::TopBit>, Decode<HandleScheme::TopBit>};
    case HandleScheme::Mixed: return {Encode<HandleScheme::Mixed>, Decode<HandleScheme::Mixed>};
    case HandleScheme::Shuffled: return {Encode<HandleScheme::Shuffled>, Decode<HandleScheme::Shuffled>};
    }
    return {Encode<HandleScheme::Ascending>, Decode<HandleScheme::Ascending>};
}

inline uint64_t EncodeHandle(HandleScheme scheme, ElementKind kind, ElementRef element) {
    return CodecFor(scheme).encode(kind, element);
}

inline std::optional<ElementRef> DecodeHandle(HandleScheme scheme, ElementKind kind, uint64_t handle) {
    ElementRef element{};
    if (!CodecFor(scheme).decode(kind, handle, element)) return std::nullopt;
    return element;
}

}  // namespace sim
