/*
 * Resolves the names of an input's companion files against the input's folder and reads them under
 * one byte allowance, which the input has already drawn on.
 */
#include "cli/files_beside.h"

#include <algorithm>

#include "platform/byte_size.h"

#include "platform/input_file.h"
#include "platform/open_input.h"
#include "platform/progress_hook.h"
#include "platform/windows_paths.h"

namespace tool {

std::string FolderPart(const std::string &input) {
    if (ReadsAnOpenDescriptor(input)) return {};
    const std::string plain = PlainPath(input);
    return plain.substr(0, EntryStart(plain));
}

// The input's size is capped at the limit, so the subtraction in Read can't wrap: with 150 input
// bytes and a limit of 100, 0 remain.
FilesBeside::FilesBeside(const std::string &input, uint64_t inputBytes, uint64_t maxBytes)
    : folder_(FolderPart(input)), input_(InputName(input)), maxBytes_(maxBytes), read_(std::min(inputBytes, maxBytes)) {
}

bool FilesBeside::Read(const std::string &name, uint64_t length, std::string &bytes, std::string &error) const {
    // The input's parsing is what the progress line shows meanwhile, not this file's bytes.
    const ProgressListener unheard = [](uint64_t, uint64_t) {};
    const ListenToProgress quiet(unheard);
    // Noted before the read, so Asked also lists a file that failed to open.
    asked_.push_back(folder_ + name);
    bool overLimit = false;
    if (!ReadInputBeneath(folder_, name, length, maxBytes_ - read_, bytes, error, overLimit)) {
        if (overLimit)
            error = folder_ + name + ": passes the input size limit of " + DescribeByteSize(maxBytes_) + ", which " +
                    input_ + " and all the files it reads share (--max-input-size raises it)";
        return false;
    }
    // Only a successful read uses up the allowance.
    read_ += bytes.size();
    return true;
}

}  // namespace tool
