// quorvane-host: loads a built module with the platform's loader, runs its
// command on a few scenes in the simulated Modeler, and prints each outcome in
// a stable text form. The same program, built natively and for Windows, lets
// the two builds of the module be compared to the bit.
#include <cstdio>
#include <functional>
#include <string>

#include "sim/host/host.h"
#include "sim/host/module_loader.h"
#include "sim/document/scene.h"
#include "sim/document/text.h"

namespace {

// One named case. The build function fills the document and may also set the host's faults, and
// RunScene calls it before the activation.
struct Scene {
    const char *name;
    std::function<void(sim::Host &, const sim::TwoLayers &)> build;
};

// A tilted target and a level one; a cube with UVs, a seam and a weight.
void CloneScene(sim::Host &host, const sim::TwoLayers &layers) {
    sim::Document &doc = host.document;
    sim::SelectAll(doc, sim::AddFace(doc, layers.fg, {{0, 0, 0}, {0, 1, 1}, {1, 0.25, 0}}));
    sim::Shape grid = sim::AddGrid(doc, layers.fg, 2, 1, 3.0);
    doc.SetSelected(layers.fg, grid.polygons[1], true);
    sim::Shape cube = sim::AddCube(doc, layers.bg, 0.5, {0.1, 0.3, -0.2}, "Rock");
    uint32_t uv = sim::AddPlanarUVs(doc, cube);
    // This value belongs to one polygon's corner and not to the point as a whole, which is what
    // makes the seam. The point index is read from the polygon itself, so the pair names a real
    // corner.
    doc.SetPolygonValue(uv, layers.bg, cube.polygons[2], doc.layer(layers.bg).corner(cube.polygons[2], 1),
                        {0.125f, 0.875f});
    uint32_t weight = doc.AddVMap(LWVMAP_WGHT, "Weight", 1);
    doc.SetPointValue(weight, layers.bg, cube.points[3], {0.75f});
}

const Scene kScenes[] = {
    {"clone", CloneScene},
    {"nothing selected",
     [](sim::Host &host, const sim::TwoLayers &layers) {
         sim::AddGrid(host.document, layers.fg, 1, 1);
         sim::AddPlanarUVs(host.document, sim::AddCube(host.document, layers.bg));
     }},
    {"cancel",
     [](sim::Host &host, const sim::TwoLayers &layers) {
         CloneScene(host, layers);
         // The 20th monitor step is answered with a cancel. The geometry is that of the clone
         // scene, so the two outputs can be compared directly.
         host.faults.cancelAtStep = 20;
     }},
    {"points only",
     [](sim::Host &host, const sim::TwoLayers &layers) {
         sim::SelectAll(host.document, sim::AddGrid(host.document, layers.fg, 1, 1));
         // The background layer gets a single weighted point and no polygon, while the foreground
         // has a selected grid as target.
         uint32_t point = host.document.AddPoint(layers.bg, {1, 2, 3});
         host.document.SetPointValue(host.document.AddVMap(LWVMAP_WGHT, "W", 1), layers.bg, point, {1});
     }},
};

std::string RunScene(sim::ModuleSession &session, const Scene &scene) {
    // Each scene gets a new host and document, but the session is shared, so whatever the module
    // keeps behind its server data carries over from one scene to the next.
    sim::Host host({sim::HandleScheme::Shuffled, true});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    scene.build(host, layers);
    int result = session.Activate(host);
    std::string out;
    sim::Append(out, "== ", scene.name, "\nresult ", std::to_string(result), "\n");
    for (const sim::Message &message : host.messages())
        sim::Append(out, "message ", message.title, ": ", message.text, "\n");
    for (const sim::EditRecord &edit : host.edits())
        sim::Append(out, "edit ", std::to_string(edit.number), " closed ", std::to_string(edit.result), "\n");
    // The breach line appears only when there is something to report.
    if (!host.BreachReport().empty()) sim::Append(out, "breach ", host.BreachReport(), "\n");
    sim::Append(out, sim::DescribeDocument(host.document));
    return out;
}

// The descriptor as raw bytes, read by its fixed layout, and the server list.
std::string DescribeDescriptor(const ModuleDescriptor *descriptor) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(descriptor);
    std::string out = "descriptor";
    char word[16];
    for (int w = 0; w < 4; ++w) {
        // The words are assembled from bytes in little-endian order: 01 02 00 00 prints as
        // 00000201. The top byte is made unsigned before its shift because a value of 128 or more
        // would not fit a signed int.
        const unsigned char *b = bytes + 4 * w;
        std::snprintf(word, sizeof word, " %08x", unsigned(b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24));
        out += word;
    }
    // Three 8-byte pointers are read at offsets 16, 24 and 32, so the layout assumes a 64-bit
    // build. Only null or non-null is printed, since addresses change between runs.
    for (int p = 0; p < 3; ++p) {
        bool zero = true;
        for (int k = 0; k < 8; ++k) zero = zero && bytes[16 + 8 * p + k] == 0;
        out += zero ? " null" : " pointer";
    }
    int servers = 0;
    for (const ServerRecord *server = descriptor->serverDefs; server->className; ++server, ++servers)
        sim::Append(out, " [", server->className, " \"", server->name, "\"",
                    server->tagInfo && !server->tagInfo[0].string && server->tagInfo[0].tag == 0 ? " no tags" : " tags",
                    "]");
    sim::Append(out, " servers ", std::to_string(servers));
    // Startup is called twice and its results are printed as integers, so the output repeats
    // between runs only if the module returns a fixed value and not a varying address.
    for (int call = 0; call < 2; ++call)
        sim::Append(out, " startup ", std::to_string(reinterpret_cast<uintptr_t>(descriptor->startup())));
    descriptor->shutdown(nullptr);
    return out + " shutdown(null) returned\n";
}

}  // namespace

// Exit status 2 means wrong usage or a module that could not be loaded or started. Once the scenes
// run the status is 0, whatever they return; results and breaches appear only in the text on
// stdout, and errors go to stderr.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvane-host MODULE\n");
        return 2;
    }
    std::string error;
    auto library = sim::ModuleLibrary::Open(argv[1], error);
    if (!library) {
        std::fprintf(stderr, "quorvane-host: %s\n", error.c_str());
        return 2;
    }
    std::fputs(DescribeDescriptor(library->descriptor()).c_str(), stdout);
    // The session is declared after the library and so is destroyed first, which lets the module's
    // shutdown run while its code is still loaded.
    auto session = sim::ModuleSession::Start(library->descriptor(), error);
    if (!session) {
        std::fprintf(stderr, "quorvane-host: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    for (const Scene &scene : kScenes) std::fputs(RunScene(*session, scene).c_str(), stdout);
    return 0;
}
