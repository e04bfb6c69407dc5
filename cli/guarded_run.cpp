#include "cli/guarded_run.h"

#include <exception>
#include <new>

#include "cli/apply.h"
#include "cli/run_phase.h"
#include "cli/terminal_text.h"

namespace tool {

int RunGuarded(std::FILE *err, const std::function<int()> &run) {
    try {
        return run();
    } catch (const std::bad_alloc &) {
        // The run's memory is given back by now; should the message find no
        // room all the same, it goes without its phase.
        try {
            std::fprintf(err, "quorvane: %s; nothing written\n", Visible(OutOfMemoryWhile(RunPhase())).c_str());
        } catch (const std::bad_alloc &) {
            std::fputs("quorvane: out of memory; nothing written\n", err);
        }
    } catch (const std::exception &failure) {
        std::fprintf(err, "quorvane: %s; nothing written\n", Visible(failure.what()).c_str());
    }
    return kExitFailed;
}

}  // namespace tool
