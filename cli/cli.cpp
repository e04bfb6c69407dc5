#include "cli/cli.h"

#include <charconv>
#include <set>

#include "platform/byte_size.h"
#include "cli/help_text.h"
#include "cli/info.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "formats/mesh_format.h"

namespace tool {

namespace {

// The problem, then the usage of the command it concerns (the overview's
// first lines when there is no command yet).
int Usage(std::FILE *err, const std::string &command, const std::string &problem) {
    const std::string usage = IsCommand(command) ? CommandUsage(command) : CommandUsage("apply") + CommandUsage("info");
    std::fprintf(err, "quorvane: %s\n%sTry \"quorvane help%s%s\".\n", Visible(problem).c_str(), usage.c_str(),
                 IsCommand(command) ? " " : "", IsCommand(command) ? command.c_str() : "");
    return kExitFailed;
}

int Help(std::FILE *out, std::FILE *err, const std::vector<std::string> &args) {
    if (args.size() > 2) return Usage(err, "help", "help takes one command at most, not \"" + args[2] + "\"");
    if (args.size() == 1) return ShowOnStandardOutput(OverviewHelp(), out, err);
    if (!IsCommand(args[1]))
        return Usage(err, "help", "there is no command \"" + args[1] + "\" (apply, info, demo, help)");
    return ShowOnStandardOutput(CommandHelp(args[1]), out, err);
}

// The option an argument is, whichever of its spellings it has ("-o" and
// "--output" are one), or empty for an operand.
std::string OptionName(const std::string &arg) {
    if (arg == "-o") return "--output";
    if (arg == "-q") return "--quiet";
    if (arg == "-v") return "--verbose";
    return arg.size() > 1 && arg[0] == '-' ? arg : std::string();
}

bool IsHelpFlag(const std::string &arg) { return arg == "--help" || arg == "-h"; }

// What the options of apply, demo and info read into.
struct Parsed {
    RunOptions run;
    InfoOptions info;
};

// Reads args[1...] of `command`; kExitOk to go on, else the status to return.
int ParseOptions(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, Parsed &parsed) {
    const std::string &command = args[0];
    const bool apply = command == "apply", info = command == "info";
    RunOptions &options = parsed.run;
    std::set<std::string> given;  // each option once: a second one would silently win or be lost
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (IsHelpFlag(arg)) return ShowOnStandardOutput(CommandHelp(command), out, err) == kExitOk ? -1 : kExitFailed;
        if (const std::string option = OptionName(arg); !option.empty() && !given.insert(option).second)
            return Usage(err, command, option + " is given more than once; give it once");
        auto value = [&](std::string &into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            into = args[++i];
            return true;
        };
        const bool isOperand = !arg.empty() && (arg == "-" || arg[0] != '-');
        bool ok = true;
        if (arg == "--quiet" || arg == "-q") options.quiet = parsed.info.quiet = true;
        else if (!info && (arg == "--verbose" || arg == "-v")) options.verbose = true;
        else if (!info && arg == "--strict") options.strict = true;
        else if (info && arg == "--json") parsed.info.json = true;
        else if (info && isOperand) parsed.info.files.push_back(arg);
        else if (!info && (arg == "-o" || arg == "--output")) ok = value(options.output);
        else if (!info && arg == "--png") ok = value(options.picture);
        else if (!info && arg == "--format") {
            ok = value(options.format);
            const MeshFormat *format = FormatNamed(options.format);
            if (ok && (!format || !format->write))
                return Usage(err, command,
                             "--format takes " + WrittenNames(", ", " or ") + ", not \"" + options.format + "\"");
        } else if (apply && arg == "--fg") ok = value(options.foreground);
        else if (apply && arg == "--bg") ok = value(options.background);
        else if (apply && arg == "--select") ok = value(options.select);
        else if ((apply || info) && arg == "--max-input-size") {
            std::string size;
            ok = value(size);
            if (ok && !ParseByteSize(size, options.maxInputBytes))
                return Usage(err, command, "--max-input-size takes a size such as 512M or 8G, not \"" + size + "\"");
            parsed.info.maxInputBytes = options.maxInputBytes;
        } else if (apply && (arg == "--fg-layer" || arg == "--bg-layer")) {
            std::string number;
            ok = value(number);
            int layer = 0;
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), layer);
            if (ok && (ec != std::errc() || end != number.data() + number.size() || number.empty()))
                return Usage(err, command, arg + " takes a layer number, not \"" + number + "\"");
            (arg == "--fg-layer" ? options.fgLayer : options.bgLayer) = layer;
        } else if (apply && isOperand && options.foreground.empty()) options.foreground = arg;
        else if (apply && isOperand)
            return Usage(err, command,
                         "\"" + arg + "\" is a second input without an option; name the files with --fg and --bg");
        else if (isOperand)
            return Usage(err, command, command + " takes no file \"" + arg + "\"; name the output with -o");
        else return Usage(err, command, "unknown option \"" + arg + "\" for " + command);
        if (!ok) return Usage(err, command, arg + " needs a value");
    }
    return kExitOk;
}

}  // namespace

int RunTool(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, bool terminal,
            const RunHooks &hooks) {
    if (args.empty()) return Usage(err, "", "no command given");
    const std::string &command = args[0];
    if (IsHelpFlag(command)) return ShowOnStandardOutput(OverviewHelp(), out, err);
    if (command == "--version") return ShowOnStandardOutput("quorvane " QUORVANE_VERSION "\n", out, err);
    if (command == "help") return Help(out, err, args);
    if (!IsCommand(command)) return Usage(err, "", "unknown command \"" + command + "\"");

    Parsed parsed;
    parsed.run.progress = terminal;
    if (command == "demo") parsed.run.output = "quorvane-demo.obj";
    if (const int status = ParseOptions(args, out, err, parsed); status != kExitOk)
        return status < 0 ? kExitOk : status;
    if (command == "info") {
        if (parsed.info.files.empty()) return Usage(err, command, "info needs at least one FILE");
        return RunInfo(parsed.info, out, err);
    }
    if (command == "demo") return RunDemo(parsed.run, err, hooks);
    if (parsed.run.foreground.empty() || parsed.run.output.empty())
        return Usage(err, command, "apply needs --fg and --bg (or one LWO2 object) and -o");
    return RunApply(parsed.run, err, hooks);
}

}  // namespace tool
