// What an LWO2 object holds comes back out: every chunk the tool does not
// rewrite, byte for byte, VMPA options with the map they stand before (VMAP
// or VMAD), and the layers other than the foreground as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "formats/lwo/lwo_format.h"
#include "testkit/mesh_files.h"
#include "formats/lwob/lwob_format.h"
#include "formats/obj/obj_format.h"
#include "sim/document/document.h"
#include "tests/formats/iff_bytes.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_of.h"

namespace fs = std::filesystem;

namespace {

using namespace tooltest::iff;
using tooltest::RunInProcess;
using tooltest::TempFolder;
using tooltest::ToolRun;

// Runs hand-built FORMs and assimp's models through the reader and the writer and compares the
// results chunk by chunk. Chunks cuts a FORM into pieces that keep their header and pad byte, so
// equal IffChunks are equal bytes. RoundTrip carries one Document and its LwoObject from ParseLwo
// to FormatLwo, and SplitAtFirstLayer sorts the pieces by whether a copy onto the first layer may
// change them. Other tests check how NaN and infinity are refused, and that a file of one layer
// counts as layer 1 in listings and objects.
struct IffChunk {
    std::string id, bytes;  // bytes: the whole chunk, header and pad included
    bool operator==(const IffChunk &) const = default;
};

// Walks the top-level chunks from byte 12, past the FORM's id, size and type. An odd size is
// followed by a pad byte that the size does not count: a size of 5 puts the next chunk 8 + 5 + 1 =
// 14 bytes on. A tail of less than 8 bytes ends the walk, and substr shortens a last chunk that
// claims more than is there.
std::vector<IffChunk> Chunks(const std::string &form) {
    std::vector<IffChunk> chunks;
    for (size_t at = 12; at + 8 <= form.size();) {
        // The size is big-endian. Each char goes through uint8_t first, because a plain char may
        // be signed and a byte such as 0xF0 would then spread its sign over the higher bytes.
        const uint32_t size = uint32_t(uint8_t(form[at + 4])) << 24 | uint32_t(uint8_t(form[at + 5])) << 16 |
                              uint32_t(uint8_t(form[at + 6])) << 8 | uint8_t(form[at + 7]);
        const size_t whole = 8 + size + (size & 1);
        chunks.push_back({form.substr(at, 4), form.substr(at, whole)});
        at += whole;
    }
    return chunks;
}

std::string RoundTrip(const std::string &bytes) {
    sim::Document document;
    tool::LwoObject object;
    std::string error, written;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function that
    // returns a string does not allow.
    EXPECT_TRUE(tool::ParseLwo(bytes, "in.lwo", document, object, error)) << error;
    EXPECT_TRUE(tool::FormatLwo(document, object, written, error)) << error;
    return written;
}

// The only map value belongs to point 1 within polygon 0, and no point has one of its own. The
// expected list therefore has a VMAD with no VMAP, and a BBOX that the input lacks. Searching for
// vmpa + vmad as one string also proves that nothing stands between the two and that neither
// changed by a byte.
TEST(LwoMapOptions, AVmpaBeforeAVmadStaysWithItAndNoEmptyVmapIsAdded) {
    const std::string points = Chunk("PNTS", F4(0) + F4(0) + F4(0) + F4(1) + F4(0) + F4(0) + F4(0) + F4(1) + F4(0));
    const std::string vmpa = Chunk("VMPA", U4(1) + U4(0x00FF00FF));
    const std::string vmad = Chunk("VMAD", U4(LWVMAP_TXUV) + U2(2) + S0("Seam") + U2(1) + U2(0) + F4(0.5f) + F4(1));
    const std::string bytes =
        Form("LWO2", Chunk("TAGS", S0("Default")) + Chunk("LAYR", std::string(18, '\0')) + points +
                         Chunk("POLS", U4(LWPOLTYPE_FACE) + U2(3) + U2(0) + U2(1) + U2(2)) +
                         Chunk("PTAG", U4(LWID_('S', 'U', 'R', 'F')) + U2(0) + U2(0)) + vmpa + vmad);
    const std::string written = RoundTrip(bytes);
    std::vector<std::string> ids;
    for (const IffChunk &chunk : Chunks(written)) ids.push_back(chunk.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "POLS", "PTAG", "VMPA", "VMAD"}));
    EXPECT_NE(written.find(vmpa + vmad), std::string::npos);
}

// COLR holds 7 although TAGS has only two strings, so it has to come back as a plain number. PART
// 1 and SURF 0 are places in TAGS, and come back as 1 and 0 only if the strings keep their order.
TEST(LwoMapOptions, PolygonTagsComeInOrderOfTypeAsModelerWritesThem) {
    const std::string pols = Chunk("POLS", U4(LWPOLTYPE_FACE) + U2(3) + U2(0) + U2(1) + U2(2));
    const std::string colr = Chunk("PTAG", U4(LWID_('C', 'O', 'L', 'R')) + U2(0) + U2(7));
    const std::string part = Chunk("PTAG", U4(LWID_('P', 'A', 'R', 'T')) + U2(0) + U2(1));
    const std::string surf = Chunk("PTAG", U4(LWID_('S', 'U', 'R', 'F')) + U2(0) + U2(0));
    const std::string bytes =
        Form("LWO2", Chunk("TAGS", S0("Default") + S0("Arm")) + Chunk("LAYR", std::string(18, '\0')) +
                         Chunk("PNTS", std::string(36, '\0')) + pols + colr + part + surf);
    EXPECT_NE(RoundTrip(bytes).find(pols + colr + part + surf), std::string::npos);
}

// ---- Values that are no numbers ----------------------------------------------------

TEST(NonFiniteValues, EveryReaderRefusesThemNamingTheChunkAndElement) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::string layr = Chunk("LAYR", std::string(18, '\0'));
    // Puts x in the height of point 1, the last point. The offsets in the messages follow from the
    // sizes: 12 bytes of FORM header and 8 + 18 of LAYR put PNTS at 38, its 8 + 24 put the next
    // chunk at 70, and a POLS of 8 + 10 puts the VMAD at 88. The VMAD's entry comes after 8 bytes
    // of header, 4 of type, 2 of dimension and 6 of name, at 108.
    const auto points = [](float x) { return Chunk("PNTS", F4(0) + F4(0) + F4(0) + F4(1) + F4(x) + F4(0)); };
    const std::string pols = Chunk("POLS", U4(LWPOLTYPE_FACE) + U2(2) + U2(0) + U2(1));
    struct Case {
        std::string bytes, error;
    } cases[] = {
        {Form("LWO2", layr + points(nan)),
         "in.lwo: chunk PNTS at byte 38: point 1 is at (1, nan, 0): not a finite position"},
        {Form("LWO2", layr + points(-inf)),
         "in.lwo: chunk PNTS at byte 38: point 1 is at (1, -inf, 0): not a finite position"},
        {Form("LWO2",
              layr + points(0) + Chunk("VMAP", U4(LWVMAP_TXUV) + U2(2) + S0("UV") + U2(1) + F4(0.5f) + F4(nan))),
         "in.lwo: chunk VMAP at byte 70: map \"UV\": the value of point 1 holds nan, not a finite number (entry at "
         "byte 88)"},
        {Form("LWO2",
              layr + points(0) + pols +
                  Chunk("VMAD", U4(LWVMAP_RGB) + U2(3) + S0("Color") + U2(0) + U2(0) + F4(1) + F4(inf) + F4(0))),
         "in.lwo: chunk VMAD at byte 88: map \"Color\": the value of point 0 for polygon 0 holds inf, not a finite "
         "number (entry at byte 108)"},
        {"FORM" + U4(4 + 32) + "LWOB" + points(nan),
         "in.lwo: chunk PNTS at byte 12: point 1 is at (1, nan, 0): not a finite position"},
    };
    for (const Case &c : cases) {
        sim::Document document;
        tool::LwoObject object;
        std::string error;
        EXPECT_FALSE(tool::ParseLwo(c.bytes, "in.lwo", document, object, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(NonFiniteValues, TheObjWriterNeverWritesWhatTheReaderRefuses) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    for (int i = 0; i < 3; ++i) document.AddPoint(layer, {double(i), double(i % 2), 0});
    document.AddPolygon(layer, {0, 1, 2});
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    document.SetPointValue(uv, layer, 2, {0, std::numeric_limits<float>::quiet_NaN()});
    std::string refusal;
    EXPECT_EQ(tool::FormatObj(document, layer, {}, &refusal), "");
    EXPECT_EQ(refusal, "point 2: its position, a UV or a colour is not finite");
    // Point 3 belongs to no polygon and is refused all the same, but it is named only once point 2
    // is finite: the refusal gives the lowest bad point.
    document.AddPoint(layer, {0, std::numeric_limits<double>::infinity(), 0});
    EXPECT_EQ(tool::FormatObj(document, layer, {}, &refusal), "");
    EXPECT_EQ(refusal, "point 2: its position, a UV or a colour is not finite");
    document.SetPointValue(uv, layer, 2, {0, 0});
    EXPECT_EQ(tool::FormatObj(document, layer, {}, &refusal), "");
    EXPECT_EQ(refusal, "point 3: its position, a UV or a colour is not finite");
}

// ---- Layer numbers ---------------------------------------------------------------

TEST(LayerNumbers, AnObjsOrAnLwobsOneLayerIsLayerOneEverywhere) {
    TempFolder temp("lwo-fidelity");
    ASSERT_FALSE(temp.path.empty());
    const fs::path &folder = temp.path;
    const std::string obj = (folder / "one.obj").string(), lwo = (folder / "one.lwo").string();
    std::ofstream(obj) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
    ToolRun run = RunInProcess({"apply", obj, "-o", (folder / "x.obj").string()});
    EXPECT_NE(run.err.find("one.obj has one layer, "), std::string::npos) << run.err;
    run = RunInProcess({"apply", "--fg", obj, "--bg", obj, "-o", lwo, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string &file : {obj, lwo}) {
        run = RunInProcess({"info", file});
        EXPECT_NE(run.out.find("\n  layer 1: "), std::string::npos) << run.out;
    }
    sim::Document document;
    tool::LwoObject object;
    std::string error;
    ASSERT_TRUE(tool::ParseLwo(tooltest::FileText(lwo), "one.lwo", document, object, error)) << error;
    EXPECT_EQ(object.layers.at(0).number, 1);
    // The FORM's size counts its type and its chunk: 4 + (8 + 12) bytes. No LAYR is there to give
    // a number, so the reader has to supply the 1.
    const std::string lwob = "FORM" + U4(4 + 20) + "LWOB" + Chunk("PNTS", F4(0) + F4(0) + F4(0));
    ASSERT_TRUE(tool::ParseLwo(lwob, "old.lwo", document, object, error)) << error;
    EXPECT_EQ(object.layers.at(0).number, 1);
}

// ---- assimp's LWO2 models --------------------------------------------------------

// The foreground layer's chunks that the copies change: its geometry.
bool IsGeometry(const std::string &id) {
    return id == "PNTS" || id == "BBOX" || id == "POLS" || id == "PTAG" || id == "VMAP" || id == "VMAD";
}

struct Split {
    std::vector<IffChunk> before, fgGeometry, fgKept, after;
    std::string tags;
};

// The chunks of a FORM around its first layer (the foreground): TAGS, what
// comes before it, its geometry, its other chunks (LAYR, VMPA, kept ones),
// and every chunk after it.
Split SplitAtFirstLayer(const std::string &form) {
    Split split;
    int layers = 0;
    for (const IffChunk &chunk : Chunks(form)) {
        // Counting before sorting puts a LAYR with the layer it opens: the first lands in fgKept,
        // the second in after.
        if (chunk.id == "LAYR") ++layers;
        // Only the strings are kept, without the 8 bytes of id and size: the size grows when
        // surfaces are added and would spoil the comparison of beginnings.
        if (chunk.id == "TAGS") split.tags = chunk.bytes.substr(8);
        else if (layers == 0) split.before.push_back(chunk);
        else if (layers == 1) (IsGeometry(chunk.id) ? split.fgGeometry : split.fgKept).push_back(chunk);
        else split.after.push_back(chunk);
    }
    return split;
}

TEST(AssimpModels, Lwo2ModelsKeepEveryChunkButTheForegroundsGeometry) {
    const fs::path models = "/usr/share/assimp/models/LWO/LWO2";
    ASSERT_TRUE(fs::exists(models)) << "install assimp-testmodels (script/bootstrap does)";
    TempFolder folder("lwo-fidelity");
    ASSERT_FALSE(folder.path.empty());
    const fs::path bg = folder.path / "leaf.obj", out = folder.path / "out.lwo";
    std::ofstream(bg) << "v 0 0 0\nv 0.01 0 0\nv 0 0.01 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";
    size_t checked = 0;
    for (const auto &entry : fs::recursive_directory_iterator(models)) {
        if (entry.path().extension() != ".lwo") continue;
        SCOPED_TRACE(entry.path().string());
        const ToolRun run =
            RunInProcess({"apply", "--fg", entry.path().string(), "--bg", bg.string(), "-o", out.string(), "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Split original = SplitAtFirstLayer(tooltest::FileText(entry.path())), result = SplitAtFirstLayer(tooltest::FileText(out));
        // The PTAGs of later layers are kept byte for byte and refer to these strings by position,
        // so new strings may only follow the old ones.
        EXPECT_EQ(result.tags.substr(0, original.tags.size()), original.tags) << "the TAGS strings, then new ones";
        EXPECT_TRUE(result.before == original.before);
        EXPECT_TRUE(result.fgKept == original.fgKept);
        EXPECT_TRUE(result.after == original.after);
        EXPECT_GT(result.fgGeometry.size(), 0u);
        ++checked;
    }
    EXPECT_GE(checked, 30u);
}

}  // namespace
