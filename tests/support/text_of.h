// Text that tests read whole: a file's bytes, and what a shell command
// prints on its standard output.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tooltest {

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What `command` (run by the shell) writes on its standard output; empty when it cannot be started.
inline std::string CommandOutput(const std::string &command) {
    std::string text;
    if (std::FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

}  // namespace tooltest
