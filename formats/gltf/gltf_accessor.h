// A glTF accessor checked against the file before any element is read: its
// buffer view, that view's buffer, the offsets, stride and count all fit in
// the bytes the buffer holds. Elements are then read without further checks.
#pragma once

#include <cstdint>
#include <string>

#include "formats/gltf/gltf_file.h"

namespace tool::gltf {

class Accessor {
public:
    // Checks accessor `index` of the file, which must have `minComponents`
    // to `maxComponents` components (SCALAR 1 ... VEC4 4); `integers`: its
    // components must be unsigned integers not normalized (indices). False
    // with `error` naming the accessor as `role`, e.g. "POSITION of mesh 0
    // primitive 1".
    bool Open(const File &file, const nlohmann::json &index, const std::string &role, int minComponents,
              int maxComponents, bool integers, std::string &error);

    // False with `error` naming the element when a component of a float
    // accessor is not finite.
    bool AllFinite(std::string &error) const;

    uint64_t count() const { return count_; }
    int components() const { return components_; }
    const std::string &name() const { return name_; }  // "accessor 3 (POSITION of mesh 0 primitive 1)"
    // Component c of element i (normalized integers as glTF maps them to [0, 1] or [-1, 1]).
    double Get(uint64_t i, int c) const;
    uint32_t Index(uint64_t i) const;

private:
    // An accessor without a bufferView is all zeros: with no bytes behind its
    // count, the count may not pass what the file's bytes could hold.
    bool ZerosFit(const File &file, uint64_t elementSize, std::string &error) const;

    const uint8_t *data_ = nullptr;  // null: every element is zero
    uint64_t count_ = 0, stride_ = 0;
    int components_ = 0, componentType_ = 0;
    bool normalized_ = false;
    std::string name_;
};

// An unsigned integer member of `object` (a missing one is `fallback`, or
// an error when fallback < 0). False with `error` naming `element`.
bool Unsigned(const nlohmann::json &object, const char *key, int64_t fallback, const std::string &element,
              uint64_t &value, std::string &error);
// The object at `index` of the top-level array `array` (e.g. "meshes").
bool Element(const File &file, const char *array, const nlohmann::json &index, const std::string &element,
             const nlohmann::json *&object, std::string &error);

}  // namespace tool::gltf
