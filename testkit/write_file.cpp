/*
 * Adds, prepares and commits one output in that order; a failure before Commit returns early, and
 * a silent Prepare failure gets a message.
 */
#include "testkit/write_file.h"

namespace tool {

bool WriteFileAtomically(const std::string &path, const ContentWriter &write, std::string &error) {
    OutputFiles outputs;
    if (!outputs.Add(path, "", error)) return false;
    if (!outputs.Prepare(0, write, error)) {
        if (error.empty()) error = outputs.Name(0) + ": cannot be written";
        return false;
    }
    return outputs.Commit(error);
}

}  // namespace tool
