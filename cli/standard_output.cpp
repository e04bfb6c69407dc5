/*
 * Writes a whole text and flushes it as one checked step, turning the result into an exit status.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>

#include "cli/apply.h"
#include "platform/signals.h"

namespace tool {

int ShowOnStandardOutput(const std::string &text, std::FILE *out, std::FILE *err) {
    // Cleared first so an older error is not reported; a failure that leaves it 0 is shown as EIO.
    errno = 0;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0 && !std::ferror(out);
    if (written) return kExitOk;
    const int code = errno != 0 ? errno : EIO;
    if (code == EPIPE && out == stdout) EndAtClosedStandardOutput();
    std::fprintf(err, "quorvane: standard output: cannot be written: %s\n", std::strerror(code));
    return kExitFailed;
}

}  // namespace tool
