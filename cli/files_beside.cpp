#include "cli/files_beside.h"

#include "platform/input_file.h"
#include "platform/progress_hook.h"

namespace tool {

namespace {

// The folder part of `input`, up to and with its last separator.
std::string FolderPart(const std::string &input) {
    if (input == "-") return {};
    const size_t slash = input.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
}

}  // namespace

FilesBeside::FilesBeside(const std::string &input, uint64_t maxBytes)
    : folder_(FolderPart(input)), maxBytes_(maxBytes) {}

bool FilesBeside::Read(const std::string &name, std::string &bytes, std::string &error) const {
    // The input's parsing is what the progress line shows meanwhile, not this file's bytes.
    const ProgressListener unheard = [](uint64_t, uint64_t) {};
    const ListenToProgress quiet(unheard);
    return ReadInputFile(folder_ + name, maxBytes_, bytes, error);
}

}  // namespace tool
