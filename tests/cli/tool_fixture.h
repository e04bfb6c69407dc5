// What the tests that run the real binary share: a work folder and a folder
// for its streams, made fresh for each test, and the small meshes they feed it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/cli/tool_process.h"

namespace tooltest {

// Two quads on two surfaces (Ground, Wall), no UVs.
inline const char kTwoSurfaces[] =
    "v 4 1 0\nv 4 1 2\nv 6 1 2\nv 6 1 0\n"
    "v 0 0 0\nv 0 1 0\nv 0 1 1\nv 0 0 1\n"
    "usemtl Ground\nf 1 2 3 4\nusemtl Wall\nf 5 6 7 8\n";

// A grid of `n` x `n` quads in y = 0, with a UV at every corner.
inline std::string QuadGrid(int n, double step) {
    std::string text = "vt 0 0\n";
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) text += "v " + std::to_string(i * step) + " 0 " + std::to_string(j * step) + "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = i * (n + 1) + j + 1;
            text += "f " + std::to_string(a) + "/1 " + std::to_string(a + 1) + "/1 " + std::to_string(a + n + 2) +
                    "/1 " + std::to_string(a + n + 1) + "/1\n";
        }
    return text;
}

// A test that runs the tool in a folder of its own.
struct ToolFolders : ::testing::Test, TempFolder {
    ToolFolders() : TempFolder("work") {}
    TempFolder streamFolder{"streams"};
    const std::filesystem::path &work = path, &streams = streamFolder.path;

    static std::filesystem::path MakeFolder(const std::string &kind) {
        std::filesystem::path folder = TempFolder::Make(kind);
        if (folder.empty()) throw std::runtime_error("mkdtemp failed");
        return folder;
    }
    void SetUp() override { ASSERT_FALSE(work.empty() || streams.empty()) << "mkdtemp failed"; }
    Finished Run(const std::vector<std::string> &args, const ToolProcess::Setup &setup = {}) {
        return ToolProcess(work, streams, args, setup).Wait();
    }
};

}  // namespace tooltest
