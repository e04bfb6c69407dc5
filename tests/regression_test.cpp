// Inputs the fuzzers once broke, kept in tests/regressions: each must now
// keep the promises the fuzzers check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/command_checks.h"
#include "fuzz/gltf_checks.h"
#include "fuzz/lwo_checks.h"
#include "fuzz/obj_checks.h"

namespace {

std::string ReadBytes(const std::filesystem::path &path) {
    // Binary mode keeps line ends as stored, and an empty file comes back as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(FuzzRegressions, EveryKeptInputNowHolds) {
    size_t checked = 0;
    for (const auto &entry : std::filesystem::directory_iterator(QUORVANE_REGRESSIONS_DIR)) {
        const std::string name = entry.path().filename().string(), bytes = ReadBytes(entry.path());
        const char *broken = nullptr;
        // With position 0, rfind can match only at the start, so this is a prefix test. A name
        // with none of the four prefixes leaves broken null and fails through ADD_FAILURE.
        if (name.rfind("obj-", 0) == 0) broken = CheckObjText(bytes);
        else if (name.rfind("lwo-", 0) == 0) broken = CheckLwoBytes(bytes);
        else if (name.rfind("gltf-", 0) == 0) broken = CheckGltfBytes(bytes);
        else if (name.rfind("command-", 0) == 0)
            broken = CheckCommandRun(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        else ADD_FAILURE() << name << ": name it obj-…, lwo-…, gltf-… or command-…";
        // The message is streamed only on failure, when broken is not null.
        EXPECT_EQ(broken, nullptr) << name << ": " << broken;
        ++checked;
    }
    // An empty directory would otherwise pass without checking anything.
    EXPECT_GT(checked, 0u);
}

TEST(FuzzRegressions, ANulByteInAnObjLineIsAnError) {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo info;
    std::string error;
    // The explicit length carries the text past its NUL; built from the pointer alone, it would
    // stop after 16 bytes, at "usemtl a".
    EXPECT_FALSE(tool::ParseObj(std::string("v 0 0 0\nusemtl a\0b\nf 1\n", 20), "x.obj", document, layer, info, error));
    EXPECT_EQ(error, "x.obj:2: a NUL byte is not text");
}

}  // namespace
