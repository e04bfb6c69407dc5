// Element handles of the simulated host: an element's layer and number
// encoded into a pointer-sized value that is never null and resolves in
// O(1). The scheme decides the unsigned order of the handles, so tests can
// hand the command keys that rise, fall, carry the top bit, or come in no
// order at all. A handle is as wide as a pointer, and what it can name is
// the build's HandleLimits: every element past them is refused by the host,
// never given a handle that names another.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

#include "sim/document/element_ref.h"

namespace sim {

enum class HandleScheme {
    Ascending,   // handles rise with the layer, then the number
    Descending,  // handles fall
    TopBit,      // rising, every handle with the top bit set
    Mixed,       // rising in the low bits, the top bit set on every other number
    Shuffled,    // an invertible multiplicative hash: no order at all
};

enum class ElementKind { Point, Polygon };

namespace handle_detail {

// Where a handle of a Word keeps each part: the element's number in its
// layer, then the layer, then the kind, all of it plus one (never null) and
// shifted left, so that its lowest bits are zero as a pointer's are; all of
// it below Descending's base (the handles fall from there) and the top bit
// (which TopBit and Mixed set). 64 bits: 2^24 layers of 2^32 elements; 32
// bits: 16 layers of 2^24 elements, about as many as a 32-bit address space
// can hold.
template <typename Word>
struct Layout;

template <>
struct Layout<uint64_t> {
    static constexpr int kIndexBits = 32, kLayerBits = 24, kShift = 4, kDescendingBit = 62;
};

template <>
struct Layout<uint32_t> {
    static constexpr int kIndexBits = 24, kLayerBits = 4, kShift = 1, kDescendingBit = 31;
};

template <typename Word>
struct Bits : Layout<Word> {
    using Layout<Word>::kIndexBits, Layout<Word>::kLayerBits, Layout<Word>::kShift, Layout<Word>::kDescendingBit;
    static constexpr int kWordBits = int(sizeof(Word) * 8);
    // (layer, index) + 1 fits below the kind bit, and the shifted raw value
    // below Descending's base, which lies below the top bit.
    static constexpr int kKindBit = kIndexBits + kLayerBits + 1;
    static_assert(kKindBit + 1 + kShift <= kDescendingBit && kDescendingBit < kWordBits, "a handle's parts overlap");
    static constexpr uint64_t kMaxLayers = uint64_t(1) << kLayerBits;
    static constexpr uint64_t kMaxElements = uint64_t(1) << kIndexBits;
    static constexpr Word kLowMask = Word((Word(1) << kShift) - 1);
    static constexpr Word kTopBit = Word(Word(1) << (kWordBits - 1));
    static constexpr Word kPolygonSpace = Word(Word(1) << kKindBit);  // keeps point and polygon handles apart
    static constexpr Word kDescendingBase = Word(Word(1) << kDescendingBit);
    static constexpr Word kMultiplier = Word(0x9E3779B97F4A7C15ull);  // odd, so invertible modulo 2^kWordBits
};

template <typename Word>
constexpr Word Inverse(Word odd) {
    Word x = odd;  // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 6; ++i) x = Word(x * Word(2 - Word(odd * x)));
    return x;
}
template <typename Word>
constexpr Word kInverse = Inverse(Bits<Word>::kMultiplier);
static_assert(uint64_t(Bits<uint64_t>::kMultiplier * kInverse<uint64_t>) == 1);
static_assert(uint32_t(Bits<uint32_t>::kMultiplier * kInverse<uint32_t>) == 1);

// 1 + (layer, index) packed, in the kind's space. The element must lie
// within the Word's limits (kMaxLayers, kMaxElements).
template <typename Word>
constexpr Word Raw(ElementKind kind, ElementRef element) {
    using B = Bits<Word>;
    const Word packed = Word((Word(element.layer) << B::kIndexBits) | Word(element.index));
    return Word(packed + 1 + (kind == ElementKind::Polygon ? B::kPolygonSpace : 0));
}

template <typename Word>
constexpr bool FromRaw(ElementKind kind, Word raw, ElementRef &element) {
    using B = Bits<Word>;
    const Word base = kind == ElementKind::Polygon ? B::kPolygonSpace : 0;
    if (raw <= base) return false;
    const Word packed = Word(raw - base - 1);
    if ((packed >> B::kIndexBits) >= B::kMaxLayers) return false;
    element = {uint32_t(packed >> B::kIndexBits), uint32_t(packed & Word(B::kMaxElements - 1))};
    return true;
}

template <HandleScheme scheme, typename Word>
constexpr Word Encode(ElementKind kind, ElementRef element) {
    using B = Bits<Word>;
    const Word raw = Raw<Word>(kind, element), shifted = Word(raw << B::kShift);
    if constexpr (scheme == HandleScheme::Ascending) return shifted;
    if constexpr (scheme == HandleScheme::Descending) return Word(B::kDescendingBase - shifted);
    if constexpr (scheme == HandleScheme::TopBit) return Word(B::kTopBit | shifted);
    if constexpr (scheme == HandleScheme::Mixed) return Word((raw & 1 ? B::kTopBit : 0) | shifted);
    if constexpr (scheme == HandleScheme::Shuffled) return Word(raw * B::kMultiplier);
}

template <HandleScheme scheme, typename Word>
constexpr bool Decode(ElementKind kind, Word handle, ElementRef &element) {
    using B = Bits<Word>;
    Word raw = 0;
    if constexpr (scheme == HandleScheme::Ascending) {
        if (handle & B::kLowMask) return false;
        raw = Word(handle >> B::kShift);
    } else if constexpr (scheme == HandleScheme::Descending) {
        if (handle >= B::kDescendingBase || (Word(B::kDescendingBase - handle) & B::kLowMask)) return false;
        raw = Word(Word(B::kDescendingBase - handle) >> B::kShift);
    } else if constexpr (scheme == HandleScheme::TopBit) {
        if (!(handle & B::kTopBit) || (handle & B::kLowMask)) return false;
        raw = Word(Word(handle & ~B::kTopBit) >> B::kShift);
    } else if constexpr (scheme == HandleScheme::Mixed) {
        if (handle & B::kLowMask) return false;
        raw = Word(Word(handle & ~B::kTopBit) >> B::kShift);
        if (((handle & B::kTopBit) != 0) != ((raw & 1) != 0)) return false;
    } else {
        raw = Word(handle * kInverse<Word>);
    }
    return FromRaw<Word>(kind, raw, element);
}

// Whether every scheme gives the element a handle of a Word that decodes
// as itself and as no element of the other kind.
template <typename Word, HandleScheme... schemes>
constexpr bool RoundTrips(ElementKind kind, ElementRef element) {
    const ElementKind other = kind == ElementKind::Point ? ElementKind::Polygon : ElementKind::Point;
    ElementRef back{}, wrong{};
    return ((Decode<schemes, Word>(kind, Encode<schemes, Word>(kind, element), back) && back == element &&
             !Decode<schemes, Word>(other, Encode<schemes, Word>(kind, element), wrong)) &&
            ...);
}

// The build's handles are pointers: their word is the pointer's.
using HandleWord = std::conditional_t<sizeof(uintptr_t) == 8, uint64_t, uint32_t>;
static_assert(sizeof(HandleWord) == sizeof(void *), "handles are pointer-sized");

// Every scheme round-trips the first and the last element of the first and
// the last layer this build's handles can name.
template <HandleScheme... schemes>
constexpr bool EveryCornerRoundTrips() {
    using B = Bits<HandleWord>;
    const uint32_t lastLayer = uint32_t(B::kMaxLayers - 1), lastIndex = uint32_t(B::kMaxElements - 1);
    for (const ElementKind kind : {ElementKind::Point, ElementKind::Polygon})
        for (const ElementRef element : {ElementRef{0, 0}, ElementRef{0, lastIndex}, ElementRef{lastLayer, 0},
                                         ElementRef{lastLayer, lastIndex}, ElementRef{1, 1}})
            if (!RoundTrips<HandleWord, schemes...>(kind, element)) return false;
    return true;
}
static_assert(EveryCornerRoundTrips<HandleScheme::Ascending, HandleScheme::Descending, HandleScheme::TopBit,
                                    HandleScheme::Mixed, HandleScheme::Shuffled>());

}  // namespace handle_detail

// What the build's handles can name: layers 0 to layers - 1, and in each
// the points and the polygons 0 to elements - 1.
struct HandleLimits {
    uint64_t layers, elements;
};
inline constexpr HandleLimits kHandleLimits = {handle_detail::Bits<handle_detail::HandleWord>::kMaxLayers,
                                               handle_detail::Bits<handle_detail::HandleWord>::kMaxElements};

// Whether handles within `limits` can name the element.
constexpr bool Nameable(ElementRef element, const HandleLimits &limits) {
    return uint64_t(element.layer) < limits.layers && uint64_t(element.index) < limits.elements;
}

// Empty where handles within `limits` can name `count` elements of one kind
// (`kinds`, "points" or "polygons") in a layer; else what is too many, as
// "20000000 points, more than the 16777216 in a layer that this build's
// element handles can name (32-bit pointers)".
inline std::string TooManyToName(uint64_t count, const char *kinds, const HandleLimits &limits) {
    if (count <= limits.elements) return {};
    return std::to_string(count) + " " + kinds + ", more than the " + std::to_string(limits.elements) +
           " in a layer that this build's element handles can name (" + std::to_string(sizeof(void *) * 8) +
           "-bit pointers)";
}

// A scheme's pair of functions, chosen once: the host calls them on nearly
// every call, and this spares it a switch each time.
struct HandleCodec {
    // The element must fit the build's handles (HandleLimits).
    uint64_t (*encode)(ElementKind kind, ElementRef element);
    // False when the value is no handle of that kind.
    bool (*decode)(ElementKind kind, uint64_t handle, ElementRef &element);
};

namespace handle_detail {

// A scheme's encoding in the build's word, as the codec's functions.
template <HandleScheme scheme>
uint64_t EncodeInWord(ElementKind kind, ElementRef element) {
    return Encode<scheme, HandleWord>(kind, element);
}
template <HandleScheme scheme>
bool DecodeInWord(ElementKind kind, uint64_t handle, ElementRef &element) {
    return handle == HandleWord(handle) && Decode<scheme, HandleWord>(kind, HandleWord(handle), element);
}
template <HandleScheme scheme>
constexpr HandleCodec kCodec = {EncodeInWord<scheme>, DecodeInWord<scheme>};

}  // namespace handle_detail

inline HandleCodec CodecFor(HandleScheme scheme) {
    using namespace handle_detail;
    switch (scheme) {
    case HandleScheme::Ascending: return kCodec<HandleScheme::Ascending>;
    case HandleScheme::Descending: return kCodec<HandleScheme::Descending>;
    case HandleScheme::TopBit: return kCodec<HandleScheme::TopBit>;
    case HandleScheme::Mixed: return kCodec<HandleScheme::Mixed>;
    case HandleScheme::Shuffled: return kCodec<HandleScheme::Shuffled>;
    }
    return kCodec<HandleScheme::Ascending>;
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
