// The web build's inputs are the files handed in (platform/memory_files.h):
// nothing is opened, and no name leads anywhere else.
#include <cerrno>

#include "platform/memory_files.h"
#include "platform/open_input.h"

namespace tool {

// Standard input is the file handed in as "-", when there is one.
bool ReadsAnOpenDescriptor(const std::string &path) { return path == "-"; }

int FindInputBeneath(const std::string &folder, const std::string &name, bool &regular) {
    regular = memory_files::FindInput(folder + name) != nullptr;
    return regular ? 0 : ENOENT;
}

bool IsFolder(const std::filesystem::path &) { return false; }

}  // namespace tool
