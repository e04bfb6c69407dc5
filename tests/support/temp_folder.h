// A folder of a test's own (mkdtemp), removed with all it holds at the end,
// and its files written and read by name.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tooltest {

class TempFolder {
public:
    // A new folder "quorvane-KIND-XXXXXX" in the temporary folder; `path` is empty when none could be made.
    explicit TempFolder(const std::string &kind) : path(Make(kind)) {}
    ~TempFolder() {
        std::error_code error;
        if (!path.empty() && std::filesystem::remove_all(path, error) == static_cast<std::uintmax_t>(-1))
            ADD_FAILURE() << "cannot remove " << path << ": " << error.message();
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    static std::filesystem::path Make(const std::string &kind) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("quorvane-" + kind + "-XXXXXX")).string();
        return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
    }

    std::string Path(const std::string &name) const { return (path / name).string(); }
    // Writes `bytes` to `name` (its folders made as needed); returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string &name) const {
        std::ifstream file(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    const std::filesystem::path path;
};

}  // namespace tooltest
