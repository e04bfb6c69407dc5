// --instances nodes and gpu: the background's mesh once and a node per copy,
// or one node with EXT_mesh_gpu_instancing. A small reader of its own
// composes every node's (and instance's) translation, rotation and scale on
// the mesh's positions (double, then float32) and must land on the realized
// file's points within 2 float32 units in the last place of the larger of
// |translation| and |R·S·p|, on the examples, a rock-like background, and
// targets just off straight up and straight down; both forms pass the
// validator, and the tool reads both back as the realized file. A
// background with points or lines stays realized, with a warning; an output
// that cannot hold instances is refused; a transform a few units off its
// copy is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "cli/copy_instances.h"
#include "formats/gltf/gltf_format.h"
#include "tests/cli/in_process_tool.h"
#include "tests/cli/tool_fixture.h"
#include "tests/formats/gltf/gltf_validator.h"

namespace {

using Json = nlohmann::json;
using P = std::array<double, 3>;

// A point of the scene as a viewer places it, with the tolerance it is held to.
struct Placed {
    std::array<float, 3> at;
    double tolerance;
};

double Length(const P &v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double FloatUlp(double x) { return std::ldexp(1.0, std::ilogb(std::max(x, double(FLT_MIN))) - 23); }

// An affine transform: p ↦ t + L·p.
struct Affine {
    double l[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    P t = {0, 0, 0};
    P Linear(const P &p) const {
        P out;
        for (int r = 0; r < 3; ++r) out[r] = l[r][0] * p[0] + l[r][1] * p[1] + l[r][2] * p[2];
        return out;
    }
    Affine Then(const Affine &inner) const {  // this ∘ inner
        Affine out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.l[r][c] = l[r][0] * inner.l[0][c] + l[r][1] * inner.l[1][c] + l[r][2] * inner.l[2][c];
        const P moved = Linear(inner.t);
        for (int r = 0; r < 3; ++r) out.t[r] = t[r] + moved[r];
        return out;
    }
};

// The transform of a translation, rotation (x, y, z, w) and scale.
Affine TrsTransform(const Json &t, const Json &q, const Json &s) {
    Affine a;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) a.l[row][c] = r[row][c] * double(s[c]);
    for (int c = 0; c < 3; ++c) a.t[c] = t[c];
    return a;
}

Affine NodeTransform(const Json &node) {
    return TrsTransform(node.value("translation", Json::array({0.0, 0.0, 0.0})),
                        node.value("rotation", Json::array({0.0, 0.0, 0.0, 1.0})),
                        node.value("scale", Json::array({1.0, 1.0, 1.0})));
}

// A .glb's JSON and binary chunk.
struct Glb {
    Json json;
    std::string bin;
};

Glb ParseGlb(const std::string &bytes) {
    uint32_t jsonLength = 0, binLength = 0;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    Glb glb{Json::parse(bytes.substr(20, jsonLength)), {}};
    const size_t bin = 20 + jsonLength;
    if (bin + 8 <= bytes.size()) {
        std::memcpy(&binLength, bytes.data() + bin, 4);
        glb.bin = bytes.substr(bin + 8, binLength);
    }
    return glb;
}

// Element `index` of a float accessor, as JSON numbers.
Json FloatsAt(const Glb &glb, size_t accessorIndex, size_t index) {
    const Json &accessor = glb.json["accessors"][accessorIndex];
    const Json &view = glb.json["bufferViews"][accessor["bufferView"].get<size_t>()];
    const size_t components = accessor["type"] == "VEC4" ? 4 : 3;
    const size_t offset = view.value("byteOffset", size_t(0)) + accessor.value("byteOffset", size_t(0));
    Json out = Json::array();
    for (size_t c = 0; c < components; ++c) {
        float f;
        std::memcpy(&f, glb.bin.data() + offset + 4 * (components * index + c), 4);
        out.push_back(double(f));
    }
    return out;
}

// The transforms EXT_mesh_gpu_instancing gives a node's mesh; one identity without it.
std::vector<Affine> InstancesOf(const Glb &glb, const Json &node) {
    if (!node.contains("extensions")) return {Affine{}};
    const Json &attributes = node["extensions"]["EXT_mesh_gpu_instancing"]["attributes"];
    const size_t t = attributes["TRANSLATION"], r = attributes["ROTATION"], s = attributes["SCALE"];
    std::vector<Affine> instances;
    for (size_t i = 0; i < glb.json["accessors"][t]["count"].get<size_t>(); ++i)
        instances.push_back(TrsTransform(FloatsAt(glb, t, i), FloatsAt(glb, r, i), FloatsAt(glb, s, i)));
    return instances;
}

// Every vertex of every mesh of the default scene, placed by its nodes' transforms.
std::vector<Placed> ScenePoints(const Glb &glb) {
    std::vector<Placed> points;
    const Json &nodes = glb.json["nodes"];
    std::function<void(size_t, const Affine &)> visit = [&](size_t index, const Affine &parent) {
        const Json &node = nodes[index];
        const Affine world = parent.Then(NodeTransform(node));
        for (const Affine &instance : InstancesOf(glb, node)) {
            if (!node.contains("mesh")) break;
            const Affine placed = world.Then(instance);
            for (const Json &primitive : glb.json["meshes"][node["mesh"].get<size_t>()]["primitives"]) {
                const Json &accessor = glb.json["accessors"][primitive["attributes"]["POSITION"].get<size_t>()];
                const Json &view = glb.json["bufferViews"][accessor["bufferView"].get<size_t>()];
                const size_t offset = view.value("byteOffset", size_t(0)) + accessor.value("byteOffset", size_t(0));
                for (size_t v = 0; v < accessor["count"].get<size_t>(); ++v) {
                    float f[3];
                    std::memcpy(f, glb.bin.data() + offset + 12 * v, 12);
                    const P turned = placed.Linear({f[0], f[1], f[2]});
                    Placed point{{}, 2.0 * FloatUlp(std::max(Length(placed.t), Length(turned)))};
                    for (int c = 0; c < 3; ++c) point.at[c] = float(placed.t[c] + turned[c]);
                    points.push_back(point);
                }
            }
        }
        for (const Json &child : node.value("children", Json::array())) visit(child.get<size_t>(), world);
    };
    for (const Json &root : glb.json["scenes"][0]["nodes"]) visit(root.get<size_t>(), Affine{});
    return points;
}

// The meshes a node and its children show.
std::vector<Json> MeshesShown(const Json &root, const Json &index) {
    const Json &node = root["nodes"][index.get<size_t>()];
    std::vector<Json> meshes;
    if (node.contains("mesh")) meshes.push_back(node["mesh"]);
    for (const Json &child : node.value("children", Json::array()))
        meshes.push_back(root["nodes"][child.get<size_t>()]["mesh"]);
    return meshes;
}

// The points and polygons the tool's own reader makes of a file.
std::pair<uint32_t, uint32_t> ReadBack(const std::string &bytes) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    tool::GltfInfo info;
    std::string error;
    EXPECT_TRUE(tool::ParseGltf(bytes, "t.glb", nullptr, document, layer, info, error)) << error;
    return {document.layer(layer).pointCount(), document.layer(layer).polygonCount()};
}

bool Near(const Placed &composed, const std::array<float, 3> &realized) {
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(double(composed.at[c]) - double(realized[c])) <= composed.tolerance)) return false;
    return true;
}

// How many composed points find no realized point of their own within their tolerance.
size_t Unmatched(std::vector<Placed> composed, std::vector<Placed> realized) {
    const auto byX = [](const Placed &a, const Placed &b) { return a.at[0] < b.at[0]; };
    std::sort(realized.begin(), realized.end(), byX);
    std::vector<bool> used(realized.size(), false);
    size_t unmatched = 0;
    for (const Placed &point : composed) {
        auto at = std::lower_bound(realized.begin(), realized.end(),
                                   Placed{{float(point.at[0] - point.tolerance), 0, 0}, 0}, byX);
        bool found = false;
        for (; !found && at != realized.end() && at->at[0] <= point.at[0] + point.tolerance; ++at) {
            const size_t i = size_t(at - realized.begin());
            if (!used[i] && Near(point, at->at)) used[i] = found = true;
        }
        unmatched += found ? 0 : 1;
    }
    return unmatched;
}

// A lumpy ball of 12 × 8 quads with UVs: a background like a rock.
std::string RockObj() {
    std::string text;
    constexpr int kAround = 12, kUp = 8;
    for (int j = 0; j <= kUp; ++j)
        for (int i = 0; i < kAround; ++i) {
            const double a = 2 * M_PI * i / kAround, b = M_PI * j / kUp - M_PI / 2;
            const double r = 0.4 + 0.07 * std::sin(3 * a + 1.3) * std::cos(2 * b) + 0.03 * std::cos(5 * a);
            text += "v " + std::to_string(r * std::cos(b) * std::cos(a) + 0.1) + " " +
                    std::to_string(0.6 * r * std::sin(b) + 0.25) + " " + std::to_string(r * std::cos(b) * std::sin(a)) +
                    "\nvt " + std::to_string(double(i) / kAround) + " " + std::to_string(double(j) / kUp) + "\n";
        }
    for (int j = 0; j < kUp; ++j)
        for (int i = 0; i < kAround; ++i) {
            const int a = j * kAround + i + 1, b = j * kAround + (i + 1) % kAround + 1;
            const int c = b + kAround, d = a + kAround;
            text += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(d) + "/" +
                    std::to_string(d) + " " + std::to_string(c) + "/" + std::to_string(c) + " " + std::to_string(b) +
                    "/" + std::to_string(b) + "\n";
        }
    return text;
}

// A quad about (x, 0, 0) whose normal leans `tilt` radians from +Y (or from -Y, `down`) towards +X and +Z.
std::string TiltedQuad(double x, double tilt, bool down, int first) {
    const double s = std::sin(tilt), c = std::cos(tilt);
    // Two edges perpendicular to the normal n = (s, ±c, s·0.5) (not unit; the command takes its direction).
    const P n{s, down ? -c : c, 0.5 * s};
    const P u = Length({n[1], -n[0], 0}) > 0 ? P{n[1], -n[0], 0} : P{1, 0, 0};
    const P w{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    std::string text;
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &k : corners) {
        P p{x + 0.5 * (k[0] * u[0] + k[1] * w[0]), 0.5 * (k[0] * u[1] + k[1] * w[1]),
            0.5 * (k[0] * u[2] + k[1] * w[2])};
        char line[128];
        std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", p[0], p[1], p[2]);
        text += line;
    }
    // Corner order picks the side: +Y-facing quads wind one way, -Y ones the other.
    text += "f " + std::to_string(first) + " " + std::to_string(first + 3) + " " + std::to_string(first + 2) + " " +
            std::to_string(first + 1) + "\n";
    return text;
}

std::string SteepTargets() {
    std::string text;
    int point = 1;
    double x = 0;
    for (bool down : {false, true})
        for (double tilt : {0.0, 1e-8, 1e-6, 1e-4, 1e-2, 0.3})
            text += TiltedQuad(x, tilt, down, point), point += 4, x += 2;
    return text;
}

struct InstancesTest : tooltest::ToolFolders {
    tooltest::ToolRun Apply(const std::string &fg, const std::string &bg, const std::string &out,
                            const std::vector<std::string> &more) {
        std::vector<std::string> args = {"apply", "--fg", fg, "--bg", bg, "-o", (work / out).string()};
        args.insert(args.end(), more.begin(), more.end());
        return tooltest::RunInProcess(args);
    }
    std::string Read(const std::string &name) const { return ToolFolders::Read(name); }
};

struct Job {
    const char *name;
    std::string fg, bg;  // file names in the work folder, or paths
    std::vector<std::string> options;
};

TEST_F(InstancesTest, EveryNodeComposedAsAViewerDoesLandsOnTheRealizedCopy) {
    const std::string examples = QUORVANE_SOURCE_DIR "/examples/";
    Write("rock.obj", RockObj());
    Write("steep.obj", SteepTargets());
    Write("grid.obj", tooltest::QuadGrid(6, 1.5));
    // A background in two parts (each a mesh of its own) on two surfaces, and one polygon in none.
    Write("parts.obj",
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 1\ng Blade\nusemtl Steel\nf 1 2 3\n"
          "g Hilt\nusemtl Wood\nf 1 3 4\ng\nf 2 5 3\n");
    const std::string rock = Path("rock.obj"), steep = Path("steep.obj"), grid = Path("grid.obj");
    const std::vector<Job> jobs = {
        {"examples", examples + "fg.obj", examples + "bg.obj", {}},
        {"examples, shaped and jittered",
         examples + "fg.obj",
         examples + "bg.obj",
         {"--scale", "1,2,0.5", "--rotate", "10,-20,30", "--offset", "0,0.5,0", "--jitter-rotate", "40",
          "--jitter-scale", "0.3", "--seed", "7"}},
        {"rock on a grid", grid, rock, {"--jitter-rotate", "180", "--jitter-scale", "0.2"}},
        {"rock on steep targets", steep, rock, {}},
        {"a background in parts", grid, Path("parts.obj"), {"--jitter-rotate", "90"}},
        {"rock on steep targets, turned", steep, rock, {"--rotate", "0,90,0", "--scale", "-1,-1,1"}},
    };
    for (const Job &job : jobs)
        for (const char *form : {"nodes", "gpu"}) {
            SCOPED_TRACE(std::string(job.name) + ", " + form);
            const tooltest::ToolRun realized = Apply(job.fg, job.bg, "realized.glb", job.options);
            ASSERT_EQ(realized.status, 0) << realized.err;
            std::vector<std::string> options = job.options;
            options.insert(options.end(), {"--instances", form});
            const tooltest::ToolRun instanced = Apply(job.fg, job.bg, "instanced.glb", options);
            ASSERT_EQ(instanced.status, 0) << instanced.err;
            EXPECT_EQ(instanced.err.find("not matched"), std::string::npos) << instanced.err;
            const Glb flat = ParseGlb(Read("realized.glb")), shared = ParseGlb(Read("instanced.glb"));
            const Json &copies = shared.json["nodes"][shared.json["scenes"][0]["nodes"].back().get<size_t>()];
            EXPECT_EQ(copies["name"], "Copies");
            if (std::string(form) == "gpu") {
                EXPECT_EQ(shared.json["extensionsRequired"], Json::array({"EXT_mesh_gpu_instancing"}));
            } else {  // every copy shows the background's meshes, written once
                ASSERT_GT(copies["children"].size(), 1u);
                const std::vector<Json> first = MeshesShown(shared.json, copies["children"][0]);
                EXPECT_FALSE(first.empty());
                for (const Json &copy : copies["children"]) EXPECT_EQ(MeshesShown(shared.json, copy), first);
            }
            const std::vector<Placed> composed = ScenePoints(shared), expected = ScenePoints(flat);
            EXPECT_EQ(composed.size(), expected.size());
            EXPECT_EQ(Unmatched(composed, expected), 0u);
            EXPECT_EQ(ReadBack(Read("instanced.glb")), ReadBack(Read("realized.glb"))) << "the tool's round trip";
            tooltest::ExpectValid({Path("realized.glb"), Path("instanced.glb")});
        }
}

TEST_F(InstancesTest, ANodeMovedBySixteenUnitsInTheLastPlaceMissesItsCopy) {
    // The check itself: a composed file whose copy is moved must not match.
    Write("rock.obj", RockObj());
    Write("grid.obj", tooltest::QuadGrid(2, 3.0));
    ASSERT_EQ(Apply(Path("grid.obj"), Path("rock.obj"), "nodes.glb", {"--instances", "nodes"}).status, 0);
    ASSERT_EQ(Apply(Path("grid.obj"), Path("rock.obj"), "realized.glb", {}).status, 0);
    Glb shared = ParseGlb(Read("nodes.glb"));
    Json &copy = shared.json["nodes"][shared.json["nodes"].back()["children"][1].get<size_t>()];
    const double x = copy["translation"][0];
    copy["translation"][0] = x + 16 * FloatUlp(std::fabs(x) + 1.0);
    EXPECT_GT(Unmatched(ScenePoints(shared), ScenePoints(ParseGlb(Read("realized.glb")))), 0u);
}

TEST_F(InstancesTest, ABackgroundWithALineKeepsEveryCopyRealized) {
    Write("grid.obj", tooltest::QuadGrid(2, 3.0));
    Write("bg.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 2 0\nf 1 2 3\nl 3 4\n");
    const tooltest::ToolRun run = Apply(Path("grid.obj"), Path("bg.obj"), "nodes.glb", {"--instances", "nodes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--instances nodes: the background has 1 polygon of one or two corners"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("every copy written as points and polygons"), std::string::npos) << run.err;
    ASSERT_EQ(Apply(Path("grid.obj"), Path("bg.obj"), "realized.glb", {}).status, 0);
    EXPECT_EQ(Read("nodes.glb"), Read("realized.glb"));
}

TEST_F(InstancesTest, AnOutputThatCannotHoldInstancesIsRefusedBeforeAnythingIsRead) {
    for (const char *out : {"out.obj", "out.lwo"}) {
        const tooltest::ToolRun run = Apply(Path("missing.obj"), Path("missing.obj"), out, {"--instances", "nodes"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("holds every copy as points and polygons; instances are written to .gltf and .glb"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(work / out));
    }
}

TEST_F(InstancesTest, ATransformAFewUnitsOffItsCopyDoesNotMatch) {
    sim::Document document;
    const uint32_t bg = document.AddLayer(sim::LayerRole::Background), fg = document.AddLayer(sim::LayerRole::None);
    document.AddPoint(bg, {0.3, 0.7, -0.2});
    document.AddPoint(fg, {10.25, 3.5, -7.0});
    tool::CopyTransform transform{0, {0, 0, 0, 1}, {1, 1, 1}, {10.25 - 0.3, 3.5 - 0.7, -7.0 + 0.2}};
    const tool::CopyInstances instances{tool::InstanceLayout::Nodes, bg, fg, 0, 0, 1, 0, {}, {true}};
    EXPECT_TRUE(tool::TransformMatches(document, instances, transform));
    for (int c = 0; c < 3; ++c) {
        tool::CopyTransform moved = transform;
        moved.translation[c] += 4 * FloatUlp(Length({10.25, 3.5, 7.0}));
        EXPECT_FALSE(tool::TransformMatches(document, instances, moved)) << "component " << c;
    }
}

}  // namespace
