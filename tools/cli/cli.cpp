/*
 * Reads the arguments into a RunOptions, then starts RunApply or RunDemo and returns its status.
 * Values that can be judged by their text alone (format, size, layer number) are checked here,
 * while paths and the selection are passed on as given. Each mistake ends the parse at once
 * through Usage, so a run starts only with a command line that was understood to its end. Within
 * RunOptions an empty string stands for "not given", and the parser takes care never to store one
 * as a value.
 */
#include "tools/cli/cli.h"

#include <charconv>

#include "tools/byte_size.h"

namespace tool {

namespace {

// Kept in step by hand with the branches of RunTool: an option added there needs its line here,
// and the defaults quoted here are set elsewhere.
const char kUsage[] =
    "usage:\n"
    "  quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj [--select SPEC] [--png PICTURE.png] [--quiet]\n"
    "  quorvane apply OBJECT.lwo -o OUT.lwo [--fg-layer N] [--bg-layer M] [--select SPEC] ...\n"
    "  quorvane apply --fg FG.lwo --bg BG.lwo -o OUT.lwo [--fg-layer N] [--bg-layer M] ...\n"
    "  quorvane demo [-o OUT.obj] [--png PICTURE.png] [--quiet]   (by default also OUT.png beside it)\n"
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
    "  --format obj|lwo      the mesh format where the name of -o does not say it\n"
    "                        (standard output, a device, a FIFO, a name without .obj or .lwo)\n"
    "  --max-input-size SIZE refuse an input larger than SIZE, such as 512M or 8G\n"
    "                        (default 4G)\n"
    "\n"
    "OBJ and LWO2 files mix freely; the output's format follows the extension of -o\n"
    "(.obj or .lwo), the picture's is .png. An LWO2 output holds the foreground file's\n"
    "whole object, its foreground layer with the copies; positions are stored as\n"
    "32-bit floats there, rounded once. \"-\" reads standard input (as --fg, --bg or\n"
    "the lone object) or writes standard output (as -o or --png).\n"
    "\n"
    "Every output is prepared in full and put in place only when all of them are\n"
    "complete: an existing file is replaced at once, keeping its mode and owner (and\n"
    "its other hard links), a symbolic link stays a link; a device or FIFO is written\n"
    "to. A refusal, a failure or a cancelled run leaves every file as it was.\n"
    "Ctrl-C (or SIGTERM, SIGHUP) cancels at any phase: while the command runs as\n"
    "Modeler's cancel button does, elsewhere (and at a second Ctrl-C) at once.\n"
    "\n"
    "Exit status:\n"
    "  0        done\n"
    "  2        refused, failed, a usage or file error, or out of memory; nothing written\n"
    "  130      cancelled by Ctrl-C (SIGINT); nothing written\n"
    "  128+N    cancelled by signal N (SIGTERM: 143, SIGHUP: 129); nothing written\n";

// Puts the problem first and the full help after it, on `err`, and returns the failure status for
// the caller to pass on.
int Usage(std::FILE *err, const std::string &problem) {
    std::fprintf(err, "quorvane: %s\n%s", problem.c_str(), kUsage);
    return kExitFailed;
}

}  // namespace

// `out` is used for the requested help and version text alone; the runs get `err`, which leaves
// standard output free for a mesh or picture written to "-". `terminal` turns the progress bar on.
int RunTool(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, bool terminal,
            const RunHooks &hooks) {
    if (args.empty()) return Usage(err, "no command given");
    const std::string &command = args[0];
    // Recognised as the first argument only; after apply or demo, --help is reported as an unknown
    // option.
    if (command == "--help" || command == "-h") return std::fputs(kUsage, out), kExitOk;
    if (command == "--version") return std::fputs("quorvane " QUORVANE_VERSION "\n", out), kExitOk;
    if (command != "apply" && command != "demo") return Usage(err, "unknown command \"" + command + "\"");

    RunOptions options;
    options.progress = terminal;
    // The default comes before the loop, so -o replaces it.
    if (command == "demo") options.output = "quorvane-demo.obj";
    // Options that apply alone understands test `command` as well, so demo falls through to the
    // "unknown option" message for them. A bare name, or "-" for standard input, is taken as the
    // foreground while none is set; a second bare name is therefore refused.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Takes the next argument as it stands, even with a leading dash, which is what lets "-o
        // -" name standard output. An empty one counts as missing: `--bg ""` would otherwise look
        // to RunApply like a lone object holding both layers.
        auto value = [&](std::string &into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            into = args[++i];
            return true;
        };
        // Stays true for flags without a value. The branches check a value's form only when `ok`
        // holds, so a missing value gets the "needs a value" message at the end of the loop.
        bool ok = true;
        if (arg == "--quiet" || arg == "-q") options.quiet = true;
        else if (arg == "-o" || arg == "--output") ok = value(options.output);
        else if (arg == "--png") ok = value(options.picture);
        else if (arg == "--format") {
            // Any other word is refused here, so the planning of the output sees "obj", "lwo" or
            // the untouched default.
            ok = value(options.format);
            if (ok && options.format != "obj" && options.format != "lwo")
                return Usage(err, "--format takes obj or lwo, not \"" + options.format + "\"");
        } else if (command == "apply" && arg == "--fg") ok = value(options.foreground);
        else if (command == "apply" && arg == "--bg") ok = value(options.background);
        else if (command == "apply" && arg == "--select") ok = value(options.select);
        else if (command == "apply" && arg == "--max-input-size") {
            std::string size;
            ok = value(size);
            // Writes straight into the options; without this option the limit keeps the default
            // from RunOptions.
            if (ok && !ParseByteSize(size, options.maxInputBytes))
                return Usage(err, "--max-input-size takes a size such as 512M or 8G, not \"" + size + "\"");
        } else if (command == "apply" && (arg == "--fg-layer" || arg == "--bg-layer")) {
            std::string number;
            ok = value(number);
            int parsed = 0;
            // Accepts a decimal integer without spaces or a plus sign. The whole text must be used
            // up: "12" passes, while "1,2" stops at the comma and is refused.
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
            if (ok && (ec != std::errc() || end != number.data() + number.size() || number.empty()))
                return Usage(err, arg + " takes a layer number, not \"" + number + "\"");
            (arg == "--fg-layer" ? options.fgLayer : options.bgLayer) = parsed;
        } else if (command == "apply" && !arg.empty() && (arg == "-" || arg[0] != '-') && options.foreground.empty())
            options.foreground = arg;
        else return Usage(err, "unknown option \"" + arg + "\" for " + command);
        if (!ok) return Usage(err, arg + " needs a value");
    }
    // Needs no check for a missing output: it starts with a default, and `value` refuses an empty
    // replacement.
    if (command == "demo") return RunDemo(options, err, hooks);
    // The background is not demanded, because one LWO2 object can supply both layers; whether it
    // does is found out once the file is read.
    if (options.foreground.empty() || options.output.empty())
        return Usage(err, "apply needs --fg and --bg (or one LWO2 object) and -o");
    return RunApply(options, err, hooks);
}

}  // namespace tool
