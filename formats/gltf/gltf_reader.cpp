// The scene of a glTF file into one layer: the node tree walked from the
// scene's roots, each mesh instance's vertices merged by position into
// points, its primitives into polygons (of the part its mesh's name names),
// all turned from glTF's frame into the document's (gltf_frame.h).
#include <array>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "formats/gltf/gltf_accessor.h"
#include "formats/gltf/gltf_file.h"
#include "formats/gltf/gltf_format.h"
#include "formats/gltf/gltf_frame.h"
#include "formats/gltf/gltf_instance_reading.h"
#include "formats/gltf/gltf_materials.h"
#include "formats/gltf/gltf_point_weld.h"
#include "formats/gltf/gltf_unread.h"
#include "formats/polygon_tags.h"
#include "formats/vertex_normals.h"

namespace tool {

namespace {

using nlohmann::json;
using gltf::Matrix;

// Matrices are column-major: the element at column c and row r is at c * 4 + r, so a translation
// lies at 12, 13 and 14.
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr int kPoints = 0, kLines = 1, kLineLoop = 2, kLineStrip = 3, kTriangles = 4, kStrip = 5, kFan = 6;

// Extensions that change nothing the reader takes, or that it handles.
bool KnownExtension(const std::string &name) {
    // CheckExtensions asks this of required extensions alone, so an unknown one that a file merely
    // uses does not stop the read. The rfind at 0 is a prefix test, so whatever begins with
    // KHR_materials_ passes.
    return name == "KHR_mesh_quantization" || name.rfind("KHR_materials_", 0) == 0 || name == "KHR_lights_punctual" ||
           name == "KHR_texture_basisu" || name == gltf::kGpuInstancingName;
}

// The product a * b applies b first: Multiply(parent, local) takes a node's own space through its
// local transform and then through its parent's.
Matrix Multiply(const Matrix &a, const Matrix &b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[size_t(k * 4 + row)] * b[size_t(column * 4 + k)];
            m[size_t(column * 4 + row)] = sum;
        }
    return m;
}

// A missing key is a success that leaves `out` as it was, so the caller's defaults stand. On
// failure some of `out` may already be overwritten. The returns here and below set `error` and
// then, by the comma operator, yield the value after it.
bool Numbers(const json &node, const char *key, size_t count, double *out, const std::string &element,
             std::string &error) {
    const auto found = node.find(key);
    if (found == node.end()) return true;
    if (!found->is_array() || found->size() != count)
        return error = element + ": its " + key + " is not " + std::to_string(count) + " numbers", false;
    for (size_t i = 0; i < count; ++i) {
        if (!(*found)[i].is_number()) return error = element + ": its " + key + " is not all numbers", false;
        out[i] = (*found)[i].get<double>();
        if (!std::isfinite(out[i])) return error = element + ": its " + key + " holds a non-finite number", false;
    }
    return true;
}

// The node's local transform: its matrix, or translation * rotation * scale.
bool LocalTransform(const json &node, const std::string &element, Matrix &m, std::string &error) {
    m = kIdentity;
    // A matrix wins: translation, rotation and scale are then not looked at.
    if (node.contains("matrix")) return Numbers(node, "matrix", 16, m.data(), element, error);
    // The defaults make up the identity, the rotation being a quaternion with w last, so a node
    // that gives only one of the three needs no case of its own.
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    if (!Numbers(node, "translation", 3, t, element, error) || !Numbers(node, "rotation", 4, q, element, error) ||
        !Numbers(node, "scale", 3, s, element, error))
        return false;
    m = gltf::TrsMatrix(t, q, s);
    return true;
}

// Expanded along the first row of the 3 x 3 part; the translation plays no part. The callers use
// its sign alone: below zero means that the transform mirrors.
double Determinant3(const Matrix &m) {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// The matrix that turns normals as `world` turns the positions: the
// cofactors of its 3 x 3 part (its inverse transposed, times its
// determinant), times the determinant's sign so that a mirror keeps each
// normal on its side; column-major. A normal it turns needs scaling to unit
// length again, as a shear or a scale changes its length.
std::array<double, 9> NormalMatrix(const Matrix &world) {
    // Each column of the result is the cross product of the other two columns. A scale of (2, 1,
    // 1) gives the diagonal (1, 2, 2), so the normal (1, 1, 0) becomes (1, 2, 0), still at right
    // angles to the surface direction (1, -1, 0), which the scale turned into (2, -1, 0). Nothing
    // is divided by the determinant, so a scale that flattens an axis to 0 needs no special case.
    const double *a0 = &world[0], *a1 = &world[4], *a2 = &world[8];
    const auto cross = [](const double *u, const double *v, double *out) {
        out[0] = u[1] * v[2] - u[2] * v[1], out[1] = u[2] * v[0] - u[0] * v[2], out[2] = u[0] * v[1] - u[1] * v[0];
    };
    std::array<double, 9> m;
    cross(a1, a2, &m[0]), cross(a2, a0, &m[3]), cross(a0, a1, &m[6]);
    // Written 0 - c, as -c would turn a cofactor of 0 into -0.
    if (Determinant3(world) < 0)
        for (double &c : m) c = 0 - c;
    return m;
}

// A vertex map the primitive feeds, and the accessor it reads.
struct MapFeed {
    enum Kind { UV, Colour, Normal } kind;
    uint32_t map;
    gltf::Accessor accessor;
};

// Reads one file's scene into one layer. Read walks the nodes and calls Instance for each
// placement of a mesh; Instance sets the transform, winding and part, then calls Primitive, which
// fills the per-primitive fields and hands each polygon to Emit. Emit relies on both sets of
// fields, so that order must hold.
class SceneReader {
public:
    // The file, document and info are held by reference and must outlive the reader.
    SceneReader(const gltf::File &file, sim::Document &document, uint32_t layer, GltfInfo &info)
        : file_(file), document_(document), layer_(layer), info_(info) {}

    bool Read(std::string &error);

private:
    bool CheckExtensions(std::string &error) const;
    bool Roots(std::vector<uint64_t> &roots, std::string &error) const;
    // The layer's name: the first root node's, where it has one.
    void NameLayer(const std::vector<uint64_t> &roots);
    bool Instance(uint64_t meshIndex, const Matrix &world, std::string &error);
    bool Primitive(const json &primitive, const std::string &element, std::string &error);
    bool Feeds(const json &attributes, const std::string &element, uint64_t vertices, std::vector<MapFeed> &feeds,
               std::string &error);
    std::string SurfaceOf(const json &primitive, const std::string &element, std::string &error) const;
    // The point of vertex v, made on first use; false when its position is not finite.
    bool PointOf(uint32_t v, std::string &error);
    void Emit(const std::vector<uint32_t> &vertices, const std::string &surface);
    // Vertex v's normal turned by the instance's transform and into the
    // document's frame, at unit length (one of no direction as it is).
    void TurnNormal(const gltf::Accessor &normals, uint32_t v, float *out) const;

    const gltf::File &file_;
    sim::Document &document_;
    const uint32_t layer_;
    GltfInfo &info_;
    // The mesh instance being read.
    gltf::PointWeld pointAt_;
    Matrix world_;
    // Derived from world_ and set along with it in Instance; a change to one without the other
    // would turn normals differently from positions.
    std::array<double, 9> normalMatrix_;
    uint32_t partTags_ = 0;  // the instance's polygons' tag set: its mesh's name as their part, or none
    // The frame change alone turns the winding round, so this is true for an ordinary instance.
    // With a scale of (-1, 1, 1) the determinant is -1, the two turns cancel and the corners keep
    // their order.
    bool reverse_ = false;  // whether the instance's corners are taken in reverse
    // The primitive being read.
    gltf::Accessor positions_;
    std::vector<uint32_t> pointOf_;  // by vertex; UINT32_MAX until made
    std::vector<MapFeed> feeds_;
    // Scratch space for one corner's value and the value its point already has, kept as members so
    // that their storage is reused from corner to corner.
    std::vector<float> value_, held_;
    std::vector<uint32_t> corners_, order_;
    // Totals over the whole scene: the first two become warnings at the end of Read, and a
    // polygons_ of 0 makes it fail.
    uint64_t dropped_ = 0, skipped_ = 0, polygons_ = 0;
};

// Runs before anything is added to the document, so a file refused here leaves the layer
// untouched.
bool SceneReader::CheckExtensions(std::string &error) const {
    const auto required = file_.json.find("extensionsRequired");
    if (required == file_.json.end()) return true;
    if (!required->is_array()) return error = "\"extensionsRequired\" is not an array", false;
    for (const json &name : *required) {
        if (!name.is_string()) return error = "\"extensionsRequired\" holds a name that is not a string", false;
        const std::string text = name;
        if (!KnownExtension(text))
            return error = "the file requires the extension " + text +
                           (text == "KHR_draco_mesh_compression" || text == "EXT_meshopt_compression"
                                ? " (compressed meshes), which this reader does not take"
                                : ", which this reader does not take"),
                   false;
    }
    return true;
}

bool SceneReader::Roots(std::vector<uint64_t> &roots, std::string &error) const {
    const auto scenes = file_.json.find("scenes");
    // An empty scenes array counts as having none. A value that is not an array goes this way too,
    // so it does not pass for a file without scenes.
    if (scenes != file_.json.end() && (!scenes->is_array() || !scenes->empty())) {
        const auto chosen = file_.json.find("scene");
        // Without a "scene" member the first scene is taken.
        const json index = chosen != file_.json.end() ? *chosen : json(uint64_t(0));
        const json *scene = nullptr;
        if (!gltf::Element(file_, "scenes", index, "the default scene", scene, error)) return false;
        const auto nodes = scene->find("nodes");
        // A scene without nodes is no error here; the roots stay empty and Read then reports that
        // the scene places no mesh.
        if (nodes == scene->end()) return true;
        if (!nodes->is_array()) return error = "scene " + index.dump() + ": its nodes are not an array", false;
        for (const json &node : *nodes) {
            if (!node.is_number_unsigned())
                return error = "scene " + index.dump() + " names a node that is not an index", false;
            roots.push_back(node);
        }
        return true;
    }
    // No scene: every node no other names as its child.
    const auto nodes = file_.json.find("nodes");
    if (nodes == file_.json.end() || !nodes->is_array()) return true;
    // With node 0 naming 1 as its child and node 2 standing alone, only 1 is marked, and the roots
    // are 0 and 2. Nodes that name each other in a ring are all marked and give no root.
    std::vector<char> child(nodes->size(), 0);
    for (const json &node : *nodes) {
        const auto children = node.is_object() ? node.find("children") : node.end();
        // Malformed children are passed over here; Read refuses them when its walk reaches the
        // node.
        if (children == node.end() || !children->is_array()) continue;
        for (const json &c : *children)
            if (c.is_number_unsigned() && uint64_t(c) < child.size()) child[size_t(uint64_t(c))] = 1;
    }
    for (size_t i = 0; i < child.size(); ++i)
        if (!child[i]) roots.push_back(i);
    return true;
}

// Runs before the walk has looked up any root, so it tests the range and the types itself and,
// where something does not fit, leaves the name as it was.
void SceneReader::NameLayer(const std::vector<uint64_t> &roots) {
    const auto nodes = file_.json.find("nodes");
    if (roots.empty() || nodes == file_.json.end() || !nodes->is_array() || roots[0] >= nodes->size()) return;
    const json &node = (*nodes)[size_t(roots[0])];
    const auto name = node.is_object() ? node.find("name") : node.end();
    if (name != node.end() && name->is_string()) info_.layerName = name->get<std::string>();
}

// A false return undoes nothing: the points and polygons of instances read before the failure stay
// in the document.
bool SceneReader::Read(std::string &error) {
    if (!CheckExtensions(error)) return false;
    std::vector<uint64_t> roots;
    if (!Roots(roots, error)) return false;
    NameLayer(roots);
    const auto nodes = file_.json.find("nodes");
    const size_t nodeCount = nodes != file_.json.end() && nodes->is_array() ? nodes->size() : 0;
    std::vector<char> visited(nodeCount, 0);
    std::vector<std::pair<uint64_t, Matrix>> stack;  // depth-first, without recursion
    // Pushed in reverse so that they are popped in the file's order, as are the children below.
    // Children 4 and 7 go on as 7, 4; then 4 and its whole subtree are read before 7.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) stack.push_back({*root, kIdentity});
    size_t instances = 0;
    while (!stack.empty()) {
        // A copy, not a reference, because pop_back destroys the entry.
        const auto [index, parent] = stack.back();
        stack.pop_back();
        const std::string element = "node " + std::to_string(index);
        const json *node = nullptr;
        // visited has one flag for each node, so this lookup must come first and fail for an index
        // past the array.
        if (!gltf::Element(file_, "nodes", json(index), element, node, error)) return false;
        // This also ends the walk on a ring of nodes, and it refuses a root that is another root's
        // descendant, whose meshes would otherwise be read twice.
        if (visited[size_t(index)]) return error = element + " is reached twice: the nodes do not form a tree", false;
        visited[size_t(index)] = 1;
        Matrix local;
        if (!LocalTransform(*node, element, local, error)) return false;
        const Matrix world = Multiply(parent, local);
        if (const auto mesh = node->find("mesh"); mesh != node->end()) {
            if (!mesh->is_number_unsigned()) return error = element + ": its mesh is not an index", false;
            std::vector<Matrix> placements;  // EXT_mesh_gpu_instancing's, else one identity
            if (!gltf::NodeInstances(file_, *node, element, placements, error)) return false;
            // The placement is applied first, within the node's space, and the node's world
            // transform after it. The children below inherit `world` without the placements.
            for (const Matrix &placement : placements)
                if (!Instance(*mesh, Multiply(world, placement), error)) return false;
            instances += placements.size();
        }
        if (const auto children = node->find("children"); children != node->end()) {
            if (!children->is_array()) return error = element + ": its children are not an array", false;
            for (auto c = children->rbegin(); c != children->rend(); ++c) {
                if (!c->is_number_unsigned()) return error = element + " names a child that is not an index", false;
                stack.push_back({uint64_t(*c), world});
            }
        }
    }
    // Placements are counted even where their mesh yields no polygon, so the two errors tell a
    // scene without meshes from meshes with nothing to take.
    if (instances == 0) return error = "the scene places no mesh", false;
    if (polygons_ == 0) return error = "the scene's meshes hold no primitive this reader takes", false;
    if (dropped_ > 0)
        info_.warnings.push_back("degenerate triangles of strips and fans, left out: " + std::to_string(dropped_));
    if (skipped_ > 0) info_.warnings.push_back("primitives without POSITION, left out: " + std::to_string(skipped_));
    return true;
}

// Called once for each placement, so a mesh placed twice is read twice, with its own points and
// polygons each time.
bool SceneReader::Instance(uint64_t meshIndex, const Matrix &world, std::string &error) {
    const std::string element = "mesh " + std::to_string(meshIndex);
    const json *mesh = nullptr;
    if (!gltf::Element(file_, "meshes", json(meshIndex), element, mesh, error)) return false;
    const auto primitives = mesh->find("primitives");
    if (primitives == mesh->end() || !primitives->is_array())
        return error = element + " has no primitives array", false;
    // Cleared here and not in Primitive: the primitives of one mesh share points where they meet,
    // while two instances that touch stay apart.
    pointAt_.Clear();
    world_ = world;
    normalMatrix_ = NormalMatrix(world);
    const auto name = mesh->find("name");
    const bool named = name != mesh->end() && name->is_string() && !name->get<std::string>().empty();
    // Tag set 0 stands for no part; Emit then sets none.
    partTags_ = named ? document_.InternTags({{kPartTag, name->get<std::string>()}}) : 0;
    // A mirroring transform turns the winding round; so does the frame change.
    reverse_ = !(Determinant3(world) < 0);
    for (size_t p = 0; p < primitives->size(); ++p)
        if (!Primitive((*primitives)[p], element + " primitive " + std::to_string(p), error)) return false;
    return true;
}

// An empty result means failure, with `error` set. A primitive without a material gets "Default",
// and an unnamed material's surface is named by its index, so neither is taken for a failure.
std::string SceneReader::SurfaceOf(const json &primitive, const std::string &element, std::string &error) const {
    const auto material = primitive.find("material");
    if (material == primitive.end()) return "Default";
    const json *object = nullptr;
    if (!gltf::Element(file_, "materials", *material, "the material of " + element, object, error)) return {};
    return MaterialSurfaceName(*object, uint64_t(*material));
}

bool SceneReader::Feeds(const json &attributes, const std::string &element, uint64_t vertices,
                        std::vector<MapFeed> &feeds, std::string &error) {
    feeds.clear();
    for (const auto &[semantic, index] : attributes.items()) {
        const bool uv = semantic.rfind("TEXCOORD_", 0) == 0, normal = semantic == "NORMAL";
        // Other attributes, such as TANGENT or COLOR_1, are passed over without being opened, so
        // nothing wrong in them stops the read.
        if (!uv && !normal && semantic != "COLOR_0") continue;
        MapFeed feed{uv ? MapFeed::UV : normal ? MapFeed::Normal : MapFeed::Colour, 0, {}};
        // Texture coordinates must have 2 components and normals 3; colours may have 3 or 4, which
        // later picks the RGB or RGBA map.
        const int least = uv ? 2 : 3, most = uv ? 2 : normal ? 3 : 4;
        if (!feed.accessor.Open(file_, index, semantic + " of " + element, least, most, false, error) ||
            !feed.accessor.AllFinite(error))
            return false;
        // Equal counts let a vertex number checked once against POSITION be used in every feed
        // without another check.
        if (feed.accessor.count() != vertices)
            return error = feed.accessor.name() + " has " + std::to_string(feed.accessor.count()) +
                           " elements; POSITION has " + std::to_string(vertices),
                   false;
        // Cuts off the 9 characters of "TEXCOORD_": TEXCOORD_0 feeds the map "UV", TEXCOORD_1
        // feeds "UV 1".
        const std::string n = uv ? semantic.substr(9) : "";
        if (uv) feed.map = document_.AddVMap(LWVMAP_TXUV, n == "0" ? "UV" : "UV " + n, 2);
        else if (normal) feed.map = document_.AddVMap(kNormalMapType, kNormalMapName, 3);
        else
            feed.map = document_.AddVMap(feed.accessor.components() == 3 ? LWVMAP_RGB : LWVMAP_RGBA, "Color",
                                         feed.accessor.components());
        feeds.push_back(std::move(feed));
    }
    return true;
}

// Several vertices may end at one point, as where a seam repeats a position with other texture
// coordinates. Emit sorts out their differing values.
bool SceneReader::PointOf(uint32_t v, std::string &error) {
    if (pointOf_[v] != UINT32_MAX) return true;
    double p[3];
    for (int c = 0; c < 3; ++c) p[c] = positions_.Get(v, c);
    sim::Vec3 at;
    for (int row = 0; row < 3; ++row) {
        // Starts from the translation and adds each matrix column times its coordinate, in double
        // precision. The test is on the result, so a finite position that the transform carries
        // past the range of a double is refused too.
        at[size_t(row)] = world_[size_t(12 + row)];
        for (int c = 0; c < 3; ++c) at[size_t(row)] += world_[size_t(c * 4 + row)] * p[c];
        if (!std::isfinite(at[size_t(row)]))
            return error = positions_.name() + ": element " + std::to_string(v) + " is not a finite position", false;
    }
    // Turned before the weld, which compares with the positions the layer holds, and those are in
    // the document's frame.
    gltf::SwapFrame(at.data());
    pointOf_[v] = pointAt_.PointAt(document_.layer(layer_), at, [&] { return document_.AddPoint(layer_, at); });
    return true;
}

void SceneReader::TurnNormal(const gltf::Accessor &normals, uint32_t v, float *out) const {
    const double n[3] = {normals.Get(v, 0), normals.Get(v, 1), normals.Get(v, 2)};
    // normalMatrix_ is column-major with 3 to a column, so a row's elements lie at row, 3 + row
    // and 6 + row.
    for (size_t row = 0; row < 3; ++row)
        out[row] = float(normalMatrix_[row] * n[0] + normalMatrix_[3 + row] * n[1] + normalMatrix_[6 + row] * n[2]);
    MakeUnit(out);
    gltf::SwapFrame(out);
}

// Takes vertex numbers, not points: two vertices at one point can differ in normal, colour or
// texture coordinates. The point of each must have been made by PointOf already.
void SceneReader::Emit(const std::vector<uint32_t> &vertices, const std::string &surface) {
    order_.assign(vertices.begin(), vertices.end());
    // Reversed before the points are looked up, so that order_[k] and corners_[k] remain the same
    // corner; the values below are read by the one and stored by the other.
    if (reverse_) gltf::ReverseWinding(order_.begin(), order_.end());
    corners_.clear();
    for (uint32_t v : order_) corners_.push_back(pointOf_[v]);
    const uint32_t polygon = document_.AddPolygon(layer_, corners_, surface);
    if (partTags_ != 0) document_.SetTagSet(layer_, polygon, partTags_);
    ++polygons_;
    for (const MapFeed &feed : feeds_) {
        const int dim = feed.accessor.components();
        value_.resize(size_t(dim));
        held_.resize(size_t(dim));
        for (size_t k = 0; k < order_.size(); ++k) {
            if (feed.kind == MapFeed::Normal) TurnNormal(feed.accessor, order_[k], value_.data());
            else
                for (int c = 0; c < dim; ++c) value_[size_t(c)] = float(feed.accessor.Get(order_[k], c));
            // glTF measures v from the image's top and the document's maps from the bottom: 0.25
            // becomes 0.75.
            if (feed.kind == MapFeed::UV) value_[1] = 1.0f - value_[1];
            // The first value to reach a point becomes the point's own; a later one that differs
            // is set for this polygon's corner alone. At a seam where one polygon has u = 0 and
            // the next u = 1, the point keeps 0 and the second polygon holds its own 1. Equal
            // values add nothing.
            if (!document_.GetPointValue(feed.map, layer_, corners_[k], held_.data()))
                document_.SetPointValue(feed.map, layer_, corners_[k], value_);
            else if (held_ != value_) document_.SetPolygonValue(feed.map, layer_, polygon, corners_[k], value_);
        }
    }
}

// Everything that can fail comes before the first Emit, so a primitive that is refused leaves no
// polygons, though it may leave maps and points.
bool SceneReader::Primitive(const json &primitive, const std::string &element, std::string &error) {
    if (!primitive.is_object()) return error = element + " is not an object", false;
    const auto attributes = primitive.find("attributes");
    if (attributes == primitive.end() || !attributes->is_object())
        return error = element + " has no attributes object", false;
    const auto position = attributes->find("POSITION");
    // Counted and passed over as a success, before its mode, material or indices are looked at.
    if (position == attributes->end()) return ++skipped_, true;
    if (!positions_.Open(file_, *position, "POSITION of " + element, 3, 3, false, error)) return false;
    const uint64_t vertices = positions_.count();
    uint64_t mode = kTriangles;
    if (!gltf::Unsigned(primitive, "mode", kTriangles, element, mode, error)) return false;
    if (mode > kFan) return error = element + ": mode " + std::to_string(mode) + " is not glTF's", false;
    const std::string surface = SurfaceOf(primitive, element, error);
    // The only sign of failure SurfaceOf gives; the error is already set.
    if (surface.empty()) return false;
    if (!Feeds(*attributes, element, vertices, feeds_, error)) return false;

    gltf::Accessor indices;
    const auto indexAccessor = primitive.find("indices");
    const bool indexed = indexAccessor != primitive.end();
    if (indexed && !indices.Open(file_, *indexAccessor, "indices of " + element, 1, 1, true, error)) return false;
    // Without indices the vertices are taken in order, as if the indices were 0, 1, 2 and so on.
    const uint64_t count = indexed ? indices.count() : vertices;
    // Every index is checked, and every position used made a point in vertex
    // order, before any polygon.
    pointOf_.assign(size_t(vertices), UINT32_MAX);
    // The vertex count is the most that can be added, as some may weld together or go unused. The
    // weld may already hold points of the mesh's earlier primitives.
    pointAt_.Reserve(document_.layer(layer_), size_t(vertices));
    std::vector<uint32_t> order(static_cast<size_t>(count));
    // Vertices that no index names make no point, and their positions are not tested.
    std::vector<char> used(size_t(vertices), 0);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t v = indexed ? indices.Index(i) : i;
        if (v >= vertices)
            return error = indices.name() + ": index " + std::to_string(v) + " at element " + std::to_string(i) +
                           " is out of range (POSITION has " + std::to_string(vertices) + " vertices)",
                   false;
        order[size_t(i)] = uint32_t(v);
        used[size_t(v)] = 1;
    }
    // Going by vertex and not by index keeps the order of new points independent of the order in
    // which the polygons use them.
    for (uint32_t v = 0; v < uint32_t(vertices); ++v)
        if (used[v] && !PointOf(v, error)) return false;
    std::vector<uint32_t> polygon;
    // The numbers passed are places in `order`, not vertices. The degenerate test compares vertex
    // numbers, so a triangle whose distinct vertices were welded into one point is still emitted.
    auto emit = [&](std::initializer_list<uint64_t> at, bool dropDegenerate) {
        polygon.clear();
        for (uint64_t i : at) polygon.push_back(order[size_t(i)]);
        if (dropDegenerate && polygon.size() == 3 &&
            (polygon[0] == polygon[1] || polygon[1] == polygon[2] || polygon[0] == polygon[2]))
            return void(++dropped_);
        Emit(polygon, surface);
    };
    switch (mode) {
    case kPoints:
        for (uint64_t i = 0; i < count; ++i) emit({i}, false);
        break;
    case kLines:
        // Each pair is a segment of its own; with 5 elements the segments are (0, 1) and (2, 3),
        // and the last element is left over.
        for (uint64_t i = 0; i + 1 < count; i += 2) emit({i, i + 1}, false);
        break;
    case kLineStrip:
    case kLineLoop:
        for (uint64_t i = 0; i + 1 < count; ++i) emit({i, i + 1}, false);
        // Of 4 elements the loop above joins 0-1, 1-2 and 2-3, and this adds 3-0. With 2 elements
        // the closing segment would repeat the one already made.
        if (mode == kLineLoop && count > 2) emit({count - 1, 0}, false);
        break;
    case kTriangles:
        // Left-over elements make no triangle: 7 elements give 2. Degenerate triangles are kept
        // here, unlike in strips and fans, where a repeated index is a common way to join runs.
        for (uint64_t i = 0; i + 2 < count; i += 3) emit({i, i + 1, i + 2}, false);
        break;
    case kStrip:
        // Every second triangle has its first two corners swapped, as a strip's winding
        // alternates: 4 elements give (0, 1, 2) and (2, 1, 3), both facing the same way.
        for (uint64_t i = 0; i + 2 < count; ++i)
            if (i % 2 == 0) emit({i, i + 1, i + 2}, true);
            else emit({i + 1, i, i + 2}, true);
        break;
    case kFan:
        // All triangles share element 0: 5 elements give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        for (uint64_t i = 1; i + 1 < count; ++i) emit({0, i, i + 1}, true);
        break;
    }
    return true;
}

}  // namespace

bool ParseGltf(const std::string &bytes, const std::string &name, const FileAccess *files, sim::Document &document,
               uint32_t layer, GltfInfo &info, std::string &error) {
    gltf::File file;
    // The scene is read only if the file opened; either step leaves its reason in `error`, which
    // gets the file's name in front.
    if (!gltf::Open(bytes, files, file, error) || !SceneReader(file, document, layer, info).Read(error)) {
        error = name + ": " + error;
        return false;
    }
    WarnOfUnreadContent(file.json, info.warnings);
    info.materials = KeepMaterials(file, files, info.warnings);
    // Done last so that the name also precedes the warnings the two calls above add. Any warning
    // the caller left in `info` beforehand would get it too.
    for (std::string &warning : info.warnings) warning = name + ": " + warning;
    return true;
}

}  // namespace tool
