/*
 * Writes go to a randomly suffixed sibling of the target, which replaces it only once the writer
 * and the close have both succeeded. A separate check tells whether two paths lead to one file.
 */
#include "tools/output_file.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace tool {

namespace fs = std::filesystem;

bool WriteFileAtomically(const std::string &path,
                         const std::function<bool(const std::function<bool(std::string_view)> &)> &write,
                         std::string &error) {
    fs::path target(path);
    fs::path temporary = target;
    // The suffix is appended to the full path, so the temporary shares the target's folder and the
    // rename stays within it.
    temporary += ".tmp" + std::to_string(std::random_device{}() % 1000000);
    std::FILE *file = std::fopen(temporary.string().c_str(), "wb");
    if (!file) {
        error = path + ": cannot be written (" + temporary.string() + " cannot be created)";
        return false;
    }
    bool written = write([file](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    });
    // fclose comes first in the condition so that it runs even after a failed write; it also
    // reports errors from flushing buffered data.
    written = std::fclose(file) == 0 && written;
    std::error_code code;
    if (written) fs::rename(temporary, target, code);
    if (!written || code) {
        fs::remove(temporary, code);
        error = path + ": cannot be written" + (written ? " (rename failed)" : "");
        return false;
    }
    return true;
}

bool SameFile(const std::string &a, const std::string &b) {
    std::error_code code;
    // Comparing the files themselves sees through links; with either one missing, only the
    // resolved paths can be compared.
    if (fs::exists(a, code) && fs::exists(b, code)) return fs::equivalent(a, b, code);
    return fs::weakly_canonical(a, code) == fs::weakly_canonical(b, code);
}

}  // namespace tool
