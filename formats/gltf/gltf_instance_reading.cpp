/*
 * Builds one matrix per mesh instance of a node. NodeInstances opens the extension's accessors,
 * checks that those present agree in count, then reads them element by element and hands the
 * values to TrsMatrix. All checks come before the first instance is added, so a failure leaves the
 * list empty. The matrices are in the glTF file's own frame; no Z is inverted here.
 */
#include "formats/gltf/gltf_instance_reading.h"

#include "formats/gltf/gltf_accessor.h"

namespace tool::gltf {

// The quaternion must be of unit length: it is not normalised here, and another length would
// distort the matrix. A quarter turn about Z, q = (0, 0, √½, √½), gives the first column (0, 1,
// 0), so X turns to Y.
Matrix TrsMatrix(const double t[3], const double q[4], const double s[3]) {
    Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    // Scaling whole columns makes the scale act before the rotation; scaling rows would make it
    // act after.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) m[size_t(column * 4 + row)] = r[column * 3 + row] * s[column];
    m[12] = t[0], m[13] = t[1], m[14] = t[2];
    return m;
}

bool NodeInstances(const File &file, const nlohmann::json &node, const std::string &element,
                   std::vector<Matrix> &instances, std::string &error) {
    instances.clear();
    const auto extensions = node.find("extensions");
    // When there is no extensions object this is node.end(), a placeholder. The next test must
    // check extensions first, since nlohmann::json throws on comparing iterators of different
    // containers.
    const auto instancing =
        extensions != node.end() && extensions->is_object() ? extensions->find(kGpuInstancingName) : node.end();
    if (extensions == node.end() || !extensions->is_object() || instancing == extensions->end()) {
        instances.push_back(TrsMatrix(std::array<double, 3>{0, 0, 0}.data(), std::array<double, 4>{0, 0, 0, 1}.data(),
                                      std::array<double, 3>{1, 1, 1}.data()));
        return true;
    }
    const std::string where = element + "'s " + kGpuInstancingName;
    const auto attributes = instancing->is_object() ? instancing->find("attributes") : instancing->end();
    if (attributes == instancing->end() || !attributes->is_object())
        return error = where + " has no attributes object", false;
    const char *names[3] = {"TRANSLATION", "ROTATION", "SCALE"};
    const int components[3] = {3, 4, 3};
    Accessor accessors[3];
    bool given[3] = {false, false, false};
    uint64_t count = 0;
    bool counted = false;
    for (int a = 0; a < 3; ++a) {
        const auto index = attributes->find(names[a]);
        if (index == attributes->end()) continue;
        const std::string role = std::string(names[a]) + " of " + where;
        if (!accessors[a].Open(file, *index, role, components[a], components[a], false, error) ||
            !accessors[a].AllFinite(error))
            return false;
        // The first accessor found sets the count; 3 translations with 2 rotations are refused as
        // "(3 and 2)".
        if (counted && accessors[a].count() != count)
            return error = where + ": its accessors differ in count (" + std::to_string(count) + " and " +
                           std::to_string(accessors[a].count()) + ")",
                   false;
        count = accessors[a].count(), counted = given[a] = true;
    }
    if (!counted) return error = where + " has none of TRANSLATION, ROTATION and SCALE", false;
    for (uint64_t i = 0; i < count; ++i) {
        // A missing accessor leaves its defaults, and `given` keeps Get away from an accessor that
        // was never opened.
        double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        double *values[3] = {t, q, s};
        for (int a = 0; a < 3; ++a)
            for (int c = 0; given[a] && c < components[a]; ++c) values[a][c] = accessors[a].Get(i, c);
        instances.push_back(TrsMatrix(t, q, s));
    }
    return true;
}

}  // namespace tool::gltf
