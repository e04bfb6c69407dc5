/*
 * Gives typed access to the elements of a glTF accessor straight from the bytes of the file's
 * buffers. Open follows the chain from accessor to buffer view to buffer, checks each link and
 * records where the elements start, their type and their stride. Get works out addresses from that
 * record without a bounds check, so it needs an Open that returned true and an element below the
 * count. Nothing is copied, so the buffers' bytes must outlive the Accessor. Failures return false
 * and leave their reason in `error`.
 */
#include "formats/gltf/gltf_accessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tool::gltf {

namespace {

constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kUnsignedInt = 5125,
              kFloat = 5126;

// 0 marks a code that is not one of glTF's; Open turns it into an error.
int ComponentSize(int type) {
    switch (type) {
    case kByte:
    case kUnsignedByte: return 1;
    case kShort:
    case kUnsignedShort: return 2;
    case kUnsignedInt:
    case kFloat: return 4;
    default: return 0;
    }
}

int ComponentsOf(const std::string &type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT2") return 4;
    if (type == "MAT3") return 9;
    if (type == "MAT4") return 16;
    return 0;
}

// The bytes may stand at any alignment, so they are copied out; reading through a cast pointer
// would be undefined.
template <typename T>
T Load(const uint8_t *at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

// A negative `fallback` makes the key required. A key that is present must be an unsigned integer
// even where a fallback exists: a byteOffset of -4 or 2.0 is refused, not taken as 0.
bool Unsigned(const nlohmann::json &object, const char *key, int64_t fallback, const std::string &element,
              uint64_t &value, std::string &error) {
    const auto found = object.find(key);
    if (found == object.end()) {
        if (fallback < 0) return error = element + " has no " + key, false;
        value = uint64_t(fallback);
        return true;
    }
    if (!found->is_number_unsigned()) return error = element + ": its " + key + " is not an unsigned integer", false;
    value = *found;
    return true;
}

// On success `object` points into file.json itself, so it is good only while that JSON stays
// unchanged.
bool Element(const File &file, const char *array, const nlohmann::json &index, const std::string &element,
             const nlohmann::json *&object, std::string &error) {
    if (!index.is_number_unsigned()) return error = element + " is not an index into " + array, false;
    const uint64_t i = index;
    const auto list = file.json.find(array);
    if (list == file.json.end() || !list->is_array() || i >= list->size())
        return error = element + " names " + std::string(array) + " " + std::to_string(i) + ", which the file lacks",
               false;
    object = &(*list)[size_t(i)];
    if (!object->is_object()) return error = std::string(array) + " " + std::to_string(i) + " is not an object", false;
    return true;
}

// Members are filled as the checks proceed, so after a false return the accessor is partly set and
// must not be read.
bool Accessor::Open(const File &file, const nlohmann::json &index, const std::string &role, int minComponents,
                    int maxComponents, bool integers, std::string &error) {
    const nlohmann::json *accessor = nullptr;
    if (!Element(file, "accessors", index, "the accessor of " + role, accessor, error)) return false;
    name_ = "accessor " + std::to_string(uint64_t(index)) + " (" + role + ")";
    if (accessor->contains("sparse")) return error = name_ + " is sparse, which this reader does not take", false;
    uint64_t componentType = 0, offset = 0;
    if (!Unsigned(*accessor, "componentType", -1, name_, componentType, error) ||
        !Unsigned(*accessor, "count", -1, name_, count_, error) ||
        !Unsigned(*accessor, "byteOffset", 0, name_, offset, error))
        return false;
    componentType_ = int(componentType);
    // The comparison catches a code too large for int: 2^32 + 5126 would be cut to 5126 and pass
    // as a float, but it no longer equals the original and gets size 0.
    const int size = componentType == uint64_t(componentType_) ? ComponentSize(componentType_) : 0;
    if (size == 0) return error = name_ + ": componentType " + std::to_string(componentType) + " is not glTF's", false;
    const auto type = accessor->find("type");
    components_ = type != accessor->end() && type->is_string() ? ComponentsOf(*type) : 0;
    if (components_ == 0) return error = name_ + " has no type glTF knows", false;
    if (components_ < minComponents || components_ > maxComponents)
        return error = name_ + ": type " + type->get<std::string>() + " does not fit " + role, false;
    const auto normalized = accessor->find("normalized");
    normalized_ = normalized != accessor->end() && normalized->is_boolean() && normalized->get<bool>();
    if (integers && (normalized_ || (componentType_ != kUnsignedByte && componentType_ != kUnsignedShort &&
                                     componentType_ != kUnsignedInt)))
        return error = name_ + ": indices must be unsigned integers", false;
    // Checked before any size is worked out, because the sums and products below rely on this cap
    // to stay within 64 bits.
    if (count_ > (uint64_t(1) << 32)) return error = name_ + " claims more than 2^32 elements", false;

    const uint64_t elementSize = uint64_t(size) * uint64_t(components_);
    const auto viewIndex = accessor->find("bufferView");
    // Without a buffer view the elements are all zeros: data_ is not set on this path, and Get
    // answers 0 while it is null.
    if (viewIndex == accessor->end()) return ZerosFit(file, elementSize, error);
    const nlohmann::json *view = nullptr;
    if (!Element(file, "bufferViews", *viewIndex, "the bufferView of " + name_, view, error)) return false;
    const std::string viewName = "bufferView " + std::to_string(uint64_t(*viewIndex));
    uint64_t viewOffset = 0, viewLength = 0, stride = 0;
    if (!Unsigned(*view, "byteOffset", 0, viewName, viewOffset, error) ||
        !Unsigned(*view, "byteLength", -1, viewName, viewLength, error) ||
        !Unsigned(*view, "byteStride", 0, viewName, stride, error))
        return false;
    uint64_t bufferIndex = 0;
    if (!Unsigned(*view, "buffer", -1, viewName, bufferIndex, error)) return false;
    if (bufferIndex >= file.buffers.size())
        return error = viewName + " names buffer " + std::to_string(bufferIndex) + ", which the file lacks", false;
    const std::string_view buffer = file.buffers[size_t(bufferIndex)];
    // Said as a start and a length: their sum may pass 2^64.
    if (viewOffset > buffer.size() || viewLength > buffer.size() - viewOffset)
        return error = viewName + " spans " + std::to_string(viewLength) + " bytes from byte " +
                       std::to_string(viewOffset) + " of buffer " + std::to_string(bufferIndex) + ", which holds " +
                       std::to_string(buffer.size()),
               false;
    // A stride of 0 or none means packed elements: three floats stand 12 bytes apart. A stride
    // below the element size would make neighbours overlap, and 252 is glTF's upper limit.
    if (stride == 0) stride = elementSize;
    if (stride < elementSize || stride > 252)
        return error = viewName + ": byteStride " + std::to_string(stride) + " does not fit the elements of " + name_,
               false;
    stride_ = stride;
    // An accessor of no elements has a span of 0 and would pass the span check with any offset, so
    // its start is checked separately.
    if (offset > viewLength)
        return error = name_ + " starts at byte " + std::to_string(offset) + " of " + viewName + ", which holds " +
                       std::to_string(viewLength),
               false;
    // offset <= viewLength <= the buffer's size, count <= 2^32 and stride <= 252: no overflow.
    const uint64_t span = count_ == 0 ? 0 : offset + stride_ * (count_ - 1) + elementSize;
    // The last element needs its own size, not a whole stride: 3 elements of 12 bytes at stride 16
    // from offset 4 span 4 + 32 + 12 = 48 bytes.
    if (span > viewLength)
        return error = name_ + " needs " + std::to_string(span) + " bytes of " + viewName + ", which holds " +
                       std::to_string(viewLength),
               false;
    data_ = reinterpret_cast<const uint8_t *>(buffer.data()) + viewOffset + offset;
    return true;
}

// With no view to measure against, the claim is held to the total of the file's bytes: 1,000
// elements of 12 bytes need 12,000, so a file of 10,000 is refused.
bool Accessor::ZerosFit(const File &file, uint64_t elementSize, std::string &error) const {
    // count <= 2^32 and an element <= 64 bytes: no overflow.
    if (count_ * elementSize <= file.bytes) return true;
    return error = name_ + " has no bufferView and claims " + std::to_string(count_) + " elements of " +
                   std::to_string(elementSize) + " bytes, more than the " + std::to_string(file.bytes) +
                   " bytes of the file and its buffers could hold",
           false;
}

// Open does not run this check, so a caller that needs finite values must ask for it after
// opening. It stops at the first bad component.
bool Accessor::AllFinite(std::string &error) const {
    if (componentType_ != kFloat || !data_) return true;  // integers and zeros are finite
    for (uint64_t i = 0; i < count_; ++i)
        for (int c = 0; c < components_; ++c)
            if (const double value = Get(i, c); !std::isfinite(value))
                return error = name_ + ": element " + std::to_string(i) + " holds " +
                               (std::isnan(value) ? "nan"
                                : value > 0       ? "inf"
                                                  : "-inf") +
                               ", not a finite number",
                       false;
    return true;
}

// Normalized integers are scaled to 0..1 or -1..1, so an unsigned byte of 255 gives 1.0. The
// signed types reach one step further below zero: -128 / 127 is about -1.008, which max brings
// back to -1. Each component type fits a double exactly.
double Accessor::Get(uint64_t i, int c) const {
    if (!data_) return 0.0;
    const uint8_t *at = data_ + i * stride_ + uint64_t(c) * uint64_t(ComponentSize(componentType_));
    switch (componentType_) {
    case kFloat: return Load<float>(at);
    case kUnsignedInt: return Load<uint32_t>(at);
    case kUnsignedShort: return normalized_ ? Load<uint16_t>(at) / 65535.0 : Load<uint16_t>(at);
    case kShort: return normalized_ ? std::max(Load<int16_t>(at) / 32767.0, -1.0) : Load<int16_t>(at);
    case kUnsignedByte: return normalized_ ? Load<uint8_t>(at) / 255.0 : Load<uint8_t>(at);
    // Only kByte arrives here, since Open refuses every code ComponentSize does not know.
    default: return normalized_ ? std::max(Load<int8_t>(at) / 127.0, -1.0) : Load<int8_t>(at);
    }
}

// Meant for accessors opened with `integers`, whose values are whole and at most 2^32 - 1, so the
// way through double loses nothing. A negative or larger value would make the cast undefined.
uint32_t Accessor::Index(uint64_t i) const { return uint32_t(Get(i, 0)); }

}  // namespace tool::gltf
