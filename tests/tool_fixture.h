// What the tests that run the real binary share: a work folder and a folder
// for its streams, made fresh for each test, and the small meshes they feed it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tool_process.h"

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
struct ToolFolders : ::testing::Test {
    std::filesystem::path work, streams;

    static std::filesystem::path MakeFolder(const std::string &kind) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("quorvane-" + kind + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }
    void SetUp() override {
        work = MakeFolder("work");
        streams = MakeFolder("streams");
    }
    void TearDown() override {
        std::filesystem::remove_all(work);
        std::filesystem::remove_all(streams);
    }
    std::string Path(const std::string &name) const { return (work / name).string(); }
    void Write(const std::string &name, const std::string &text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    Finished Run(const std::vector<std::string> &args, const ToolProcess::Setup &setup = {}) {
        return ToolProcess(work, streams, args, setup).Wait();
    }
};

}  // namespace tooltest
