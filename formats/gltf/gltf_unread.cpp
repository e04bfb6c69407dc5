/*
 * Looks each kind up in the parsed JSON and turns the counts above zero into warning lines. A key
 * that is missing or holds something other than an array counts as zero, so a malformed document
 * gives no warning here and no exception.
 */
#include "formats/gltf/gltf_unread.h"

#include <cstdint>

namespace tool {

namespace {

uint64_t Count(const nlohmann::json &root, const char *key) {
    const auto found = root.find(key);
    return found != root.end() && found->is_array() ? found->size() : 0;
}

// The morph targets of every primitive of every mesh.
uint64_t MorphTargets(const nlohmann::json &root) {
    uint64_t targets = 0;
    const auto meshes = root.find("meshes");
    if (meshes == root.end() || !meshes->is_array()) return 0;
    for (const nlohmann::json &mesh : *meshes) {
        // A mesh that is not an object yields end(), so the test below skips it too.
        const auto primitives = mesh.is_object() ? mesh.find("primitives") : mesh.end();
        if (primitives == mesh.end() || !primitives->is_array()) continue;
        // Counted per primitive: two primitives listing 3 targets each add 6.
        for (const nlohmann::json &primitive : *primitives)
            if (primitive.is_object()) targets += Count(primitive, "targets");
    }
    return targets;
}

}  // namespace

void WarnOfUnreadContent(const nlohmann::json &root, std::vector<std::string> &warnings) {
    const std::pair<const char *, uint64_t> kinds[] = {
        {"skins (joints and weights)", Count(root, "skins")},
        {"morph targets", MorphTargets(root)},
        {"animations", Count(root, "animations")},
    };
    for (const auto &[what, count] : kinds)
        if (count > 0)
            warnings.push_back(std::string(what) + " left out, the tool reads none: " + std::to_string(count));
}

}  // namespace tool
