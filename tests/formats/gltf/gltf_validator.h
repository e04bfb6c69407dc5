// The Khronos glTF-Validator run on files the tests write (through
// gltf_validate.js), for every test that writes glTF.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tooltest {

// What `command` prints (standard error too), with its exit status in `status`.
inline std::string Output(const std::string &command, int &status) {
    std::string text;
    if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        status = pclose(pipe);
    } else {
        status = -1;
    }
    return text;
}

// The Khronos glTF-Validator (npm gltf-validator, which script/test installs)
// finds no error and no warning in the files; without it the check is
// skipped, unless QUORVANE_REQUIRE_GLTF_VALIDATOR is set (script/test sets it).
inline void ExpectValid(const std::vector<std::string> &files) {
    const std::string validator = QUORVANE_GLTF_VALIDATOR;
    if (!std::filesystem::exists(validator + "/package.json")) {
        if (std::getenv("QUORVANE_REQUIRE_GLTF_VALIDATOR"))
            FAIL() << "no glTF-Validator at " << validator << " (script/test installs it with npm)";
        GTEST_SKIP() << "no glTF-Validator at " << validator;
    }
    std::string command = "node '" QUORVANE_SOURCE_DIR "/tests/formats/gltf/gltf_validate.js' '" + validator + "'";
    for (const std::string &file : files) command += " '" + file + "'";
    int status = 0;
    const std::string report = Output(command, status);
    EXPECT_EQ(status, 0) << report;
}

}  // namespace tooltest
