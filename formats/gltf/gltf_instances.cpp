#include "formats/gltf/gltf_instances.h"

#include <cmath>
#include <string>

#include "formats/gltf/gltf_frame.h"

namespace tool::gltf {

namespace {

using Json = nlohmann::ordered_json;

// Inverting Z on both sides of the rotation: the same turn in glTF's frame.
void SwapFrameOfRotation(const double in[3][3], double out[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = (r == 2) != (c == 2) ? 0.0 - in[r][c] : in[r][c];
}

// The copy's node: its name and transform in glTF's frame.
void PutTransform(Json &node, const CopyTransform &copy) {
    double rotation[3][3];
    SwapFrameOfRotation(copy.rotation, rotation);
    double translation[3] = {copy.translation[0], copy.translation[1], copy.translation[2]};
    SwapFrame(translation);
    const std::array<double, 4> q = QuaternionOf(rotation);
    node["name"] = "Copy " + std::to_string(copy.copy + 1);
    node["translation"] = {translation[0], translation[1], translation[2]};
    node["rotation"] = {q[0], q[1], q[2], q[3]};
    if (copy.Scaled()) node["scale"] = {copy.scale[0], copy.scale[1], copy.scale[2]};
}

}  // namespace

std::array<double, 4> QuaternionOf(const double m[3][3]) {
    // Shepperd's choice: the largest of w, x, y, z found first, so that no
    // division is by a small number.
    const double trace = m[0][0] + m[1][1] + m[2][2];
    std::array<double, 4> q;  // x, y, z, w
    if (trace >= m[0][0] && trace >= m[1][1] && trace >= m[2][2]) {
        const double w = std::sqrt(1.0 + trace) * 0.5, f = 0.25 / w;
        q = {(m[2][1] - m[1][2]) * f, (m[0][2] - m[2][0]) * f, (m[1][0] - m[0][1]) * f, w};
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const double x = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 0.5, f = 0.25 / x;
        q = {x, (m[0][1] + m[1][0]) * f, (m[0][2] + m[2][0]) * f, (m[2][1] - m[1][2]) * f};
    } else if (m[1][1] >= m[2][2]) {
        const double y = std::sqrt(1.0 - m[0][0] + m[1][1] - m[2][2]) * 0.5, f = 0.25 / y;
        q = {(m[0][1] + m[1][0]) * f, y, (m[1][2] + m[2][1]) * f, (m[0][2] - m[2][0]) * f};
    } else {
        const double z = std::sqrt(1.0 - m[0][0] - m[1][1] + m[2][2]) * 0.5, f = 0.25 / z;
        q = {(m[0][2] + m[2][0]) * f, (m[1][2] + m[2][1]) * f, z, (m[1][0] - m[0][1]) * f};
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double &c : q) c = c / length;
    return q;
}

void AddInstanceNodes(Json &root, size_t background, const CopyInstances &instances) {
    Json &nodes = root["nodes"];
    const Json shown = nodes[background];  // its mesh and part children, before it becomes copy 1
    Json parent = {{"name", "Copies"}, {"children", Json::array()}};
    for (const CopyTransform &copy : instances.transforms) {
        size_t at = background;
        if (&copy != &instances.transforms.front()) {
            Json node = Json::object();
            if (shown.contains("mesh")) node["mesh"] = shown["mesh"];
            for (const Json &part : shown.value("children", Json::array())) {
                Json child = {{"name", nodes[part.get<size_t>()]["name"]}, {"mesh", nodes[part.get<size_t>()]["mesh"]}};
                nodes.push_back(child);
                node["children"].push_back(nodes.size() - 1);
            }
            nodes.push_back(node);
            at = nodes.size() - 1;
        }
        Json &node = nodes[at];
        PutTransform(node, copy);
        parent["children"].push_back(at);
    }
    nodes.push_back(parent);
    root["scenes"][0]["nodes"].push_back(nodes.size() - 1);
}

}  // namespace tool::gltf
