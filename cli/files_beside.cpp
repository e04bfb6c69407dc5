#include "cli/files_beside.h"

#include "platform/input_file.h"
#include "platform/open_input.h"
#include "platform/progress_hook.h"
#include "platform/windows_paths.h"

namespace tool {

namespace {

// The folder part of `input` as the system splits it (platform/windows_paths.h),
// up to its last entry: empty for the current folder, which is the folder of
// an input read from an open descriptor.
std::string FolderPart(const std::string &input) {
    if (ReadsAnOpenDescriptor(input)) return {};
    const std::string plain = PlainPath(input);
    return plain.substr(0, EntryStart(plain));
}

}  // namespace

FilesBeside::FilesBeside(const std::string &input, uint64_t maxBytes)
    : folder_(FolderPart(input)), maxBytes_(maxBytes) {}

bool FilesBeside::Read(const std::string &name, std::string &bytes, std::string &error) const {
    // The input's parsing is what the progress line shows meanwhile, not this file's bytes.
    const ProgressListener unheard = [](uint64_t, uint64_t) {};
    const ListenToProgress quiet(unheard);
    asked_.push_back(folder_ + name);
    return ReadInputBeneath(folder_, name, maxBytes_, bytes, error);
}

}  // namespace tool
