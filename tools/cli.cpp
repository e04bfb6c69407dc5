/*
 * Turns the command line into a RunOptions and hands it to RunApply or RunDemo, whose exit status
 * it returns. Help and version text goes to `out`; a mistake in the arguments goes through Usage
 * to `err` before a run starts. Options are taken from left to right, so a repeated one keeps its
 * last value, and what is still missing is checked after the loop.
 */
#include "tools/cli.h"

#include <charconv>

namespace tool {

namespace {

const char kUsage[] =
    "usage:\n"
    "  quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj [--select SPEC] [--png PICTURE.png] [--quiet]\n"
    "  quorvane apply OBJECT.lwo -o OUT.lwo [--fg-layer N] [--bg-layer M] [--select SPEC] ...\n"
    "  quorvane apply --fg FG.lwo --bg BG.lwo -o OUT.lwo [--fg-layer N] [--bg-layer M] ...\n"
    "  quorvane demo [-o OUT.obj] [--quiet]     (also writes OUT.png beside it)\n"
    "  quorvane --help | --version\n"
    "\n"
    "Places one copy of the background mesh onto every selected foreground polygon,\n"
    "as the Modeler command \"Quorvane LE\" does, and writes the foreground layer\n"
    "(its own polygons followed by the copies).\n"
    "\n"
    "  --select all          every foreground polygon (the default)\n"
    "  --select surface:NAME the polygons of one surface (usemtl NAME)\n"
    "  --select poly:0,4,7-9 the polygons at these 0-based indexes, in file order\n"
    "  --fg-layer N          the foreground layer (LAYR number) of an LWO2 object; by default\n"
    "                        its first layer\n"
    "  --bg-layer M          the background layer; by default the second layer of a lone\n"
    "                        object, or the first layer of the --bg file\n"
    "  --png PICTURE.png     also draw the result: the copies in a colour per surface,\n"
    "                        the foreground's own polygons in grey (1280 x 800)\n"
    "\n"
    "OBJ and LWO2 files mix freely; the output's format follows the extension of -o.\n"
    "An LWO2 output holds the foreground file's whole object, its foreground layer\n"
    "with the copies; positions are stored as 32-bit floats there, rounded once.\n"
    "Ctrl-C cancels like Modeler's cancel button: nothing is written (status 130).\n"
    "A refusal or failure writes nothing (status 2).\n";

// Returns the failure status so that a caller can report and leave in one `return`. The text goes
// through %s, so a percent sign in an argument is printed, not interpreted.
int Usage(std::FILE *err, const std::string &problem) {
    std::fprintf(err, "quorvane: %s\n%s", problem.c_str(), kUsage);
    return kExitFailed;
}

}  // namespace

int RunTool(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, bool terminal,
            const RunHooks &hooks) {
    if (args.empty()) return Usage(err, "no command given");
    const std::string &command = args[0];
    // The comma drops the result of fputs, so the status is kExitOk whatever the write returned.
    if (command == "--help" || command == "-h") return std::fputs(kUsage, out), kExitOk;
    if (command == "--version") return std::fputs("quorvane " QUORVANE_VERSION "\n", out), kExitOk;
    if (command != "apply" && command != "demo") return Usage(err, "unknown command \"" + command + "\"");

    RunOptions options;
    options.progress = terminal;
    // Set before the loop so that -o can still replace it; apply has no such default and is
    // checked for a missing output below.
    if (command == "demo") options.output = "quorvane-demo.obj";
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Moves `i` on to the value, so the loop does not look at it again as an option. At the
        // end of the list it returns false and leaves `into` as it was.
        auto value = [&](std::string &into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--quiet" || arg == "-q") options.quiet = true;
        else if (arg == "-o" || arg == "--output") ok = value(options.output);
        else if (command == "apply" && arg == "--fg") ok = value(options.foreground);
        else if (command == "apply" && arg == "--bg") ok = value(options.background);
        else if (command == "apply" && arg == "--select") ok = value(options.select);
        else if (command == "apply" && arg == "--png") ok = value(options.picture);
        else if (command == "apply" && (arg == "--fg-layer" || arg == "--bg-layer")) {
            std::string number;
            ok = value(number);
            int parsed = 0;
            // from_chars stops at the first character that does not fit, so the end has to be
            // compared too: "3x" parses as 3 but stops before the x and is refused.
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
            if (ok && (ec != std::errc() || end != number.data() + number.size() || number.empty()))
                return Usage(err, arg + " takes a layer number, not \"" + number + "\"");
            (arg == "--fg-layer" ? options.fgLayer : options.bgLayer) = parsed;
        } else if (command == "apply" && arg[0] != '-' && options.foreground.empty() && !arg.empty())
            options.foreground = arg;
        else return Usage(err, "unknown option \"" + arg + "\" for " + command);
        if (!ok) return Usage(err, arg + " needs a value");
    }
    if (command == "demo") {
        // The picture's name is the output's with its extension replaced: "quorvane-demo.obj"
        // gives "quorvane-demo.png".
        const size_t dot = options.output.rfind('.');
        const size_t slash = options.output.find_last_of("/\\");
        // A dot counts only after the last slash. In "out.d/mesh" the dot is at 3 and the slash at
        // 5, so nothing is cut and the picture is "out.d/mesh.png".
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        options.picture = (hasExtension ? options.output.substr(0, dot) : options.output) + ".png";
        return RunDemo(options, err, hooks);
    }
    // A missing background is let through, since a lone object may hold both layers.
    if (options.foreground.empty() || options.output.empty())
        return Usage(err, "apply needs --fg and --bg (or one LWO2 object) and -o");
    return RunApply(options, err, hooks);
}

}  // namespace tool
