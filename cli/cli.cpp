#include "cli/cli.h"

#include <charconv>
#include <set>

#include "platform/byte_size.h"
#include "cli/help_text.h"
#include "cli/info.h"
#include "cli/options.h"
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

bool IsHelpFlag(const std::string &arg) { return arg == "--help" || arg == "-h"; }

// What the options of apply, demo and info read into.
struct Parsed {
    RunOptions run;
    InfoOptions info;
};

int PrintVersion(std::FILE *out, std::FILE *err) {
    return ShowOnStandardOutput("quorvane " QUORVANE_VERSION "\n", out, err);
}

// One option or operand of `command` into `parsed`; kExitOk to go on.
int TakeWord(const std::string &command, const ParsedWord &word, std::FILE *err, Parsed &parsed) {
    RunOptions &options = parsed.run;
    const std::string name = word.option ? word.option->name : "";
    const std::string &value = word.value;
    if (!word.option) {
        if (command == "info") parsed.info.files.push_back(value);
        else if (command == "apply" && options.foreground.empty()) options.foreground = value;
        else if (command == "apply")
            return Usage(err, command,
                         "\"" + value + "\" is a second input without an option; name the files with --fg and --bg");
        else return Usage(err, command, command + " takes no file \"" + value + "\"; name the output with -o");
    } else if (name == "--quiet") options.quiet = parsed.info.quiet = true;
    else if (name == "--verbose") options.verbose = true;
    else if (name == "--strict") options.strict = true;
    else if (name == "--json") parsed.info.json = true;
    else if (name == "--output") options.output = value;
    else if (name == "--png") options.picture = value;
    else if (name == "--fg") options.foreground = value;
    else if (name == "--bg") options.background = value;
    else if (name == "--select") options.select = value;
    else if (name == "--format") {
        const MeshFormat *format = FormatNamed(value);
        if (!format || !format->write)
            return Usage(err, command, "--format takes " + WrittenNames(", ", " or ") + ", not \"" + value + "\"");
        options.format = value;
    } else if (name == "--max-input-size") {
        if (!ParseByteSize(value, options.maxInputBytes))
            return Usage(err, command, "--max-input-size takes a size such as 512M or 8G, not \"" + value + "\"");
        parsed.info.maxInputBytes = options.maxInputBytes;
    } else if (name == "--fg-layer" || name == "--bg-layer") {
        int layer = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), layer);
        if (ec != std::errc() || end != value.data() + value.size())
            return Usage(err, command, word.spelled + " takes a layer number, not \"" + value + "\"");
        (name == "--fg-layer" ? options.fgLayer : options.bgLayer) = layer;
    }
    return kExitOk;
}

// Reads args[1...] of `command`; kExitOk to go on, -1 when help or the
// version was shown, else the status to return.
int ParseOptions(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, Parsed &parsed) {
    const std::string &command = args[0];
    std::vector<ParsedWord> words;
    std::string problem;
    const bool understood = ParseWords(args, words, problem);
    // --help and --version answer even beside a mistake further on.
    for (const ParsedWord &word : words) {
        if (!word.option) continue;
        if (word.option->name == std::string("--help"))
            return ShowOnStandardOutput(CommandHelp(command), out, err) == kExitOk ? -1 : kExitFailed;
        if (word.option->name == std::string("--version")) return PrintVersion(out, err) == kExitOk ? -1 : kExitFailed;
    }
    if (!understood) return Usage(err, command, problem);
    std::set<std::string> given;  // each option once: a second one would silently win or be lost
    for (const ParsedWord &word : words)
        if (word.option && !given.insert(word.option->name).second)
            return Usage(err, command, std::string(word.option->name) + " is given more than once; give it once");
    for (const ParsedWord &word : words)
        if (const int status = TakeWord(command, word, err, parsed); status != kExitOk) return status;
    return kExitOk;
}

}  // namespace

int RunTool(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, bool terminal,
            const RunHooks &hooks) {
    if (args.empty()) return Usage(err, "", "no command given");
    const std::string &command = args[0];
    // Arguments the quoting ran together: none of them can be trusted.
    if (!hooks.commandLineMistake.empty()) return Usage(err, command, hooks.commandLineMistake);
    if (IsHelpFlag(command)) return ShowOnStandardOutput(OverviewHelp(), out, err);
    if (command == "--version") return PrintVersion(out, err);
    if (command == "help") return Help(out, err, args);
    if (!IsCommand(command)) return Usage(err, "", "unknown command \"" + command + "\"");

    Parsed parsed;
    parsed.run.progress = parsed.info.progress = terminal;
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
