#include "cli/cli.h"

#include <set>

#include "cli/help_text.h"
#include "cli/info.h"
#include "cli/near_names.h"
#include "cli/options.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"

namespace tool {

namespace {

// The problem, then the usage of the command it concerns (the overview's
// first lines when there is no command yet).
int Usage(std::FILE *err, const std::string &command, const std::string &problem) {
    const std::string usage = IsCommand(command) ? CommandUsage(command) : OverviewUsage();
    std::fprintf(err, "quorvane: %s\n%sTry \"quorvane help%s%s\".\n", Visible(problem).c_str(), usage.c_str(),
                 IsCommand(command) ? " " : "", IsCommand(command) ? command.c_str() : "");
    return kExitFailed;
}

// The commands' names, in the order of the help.
std::vector<std::string> CommandList() {
    std::vector<std::string> names;
    for (const CommandText &text : CommandTexts()) names.push_back(text.name);
    return names;
}

// What may stand where the command does: a command, --help or --version.
std::vector<std::string> FirstWords() {
    std::vector<std::string> words = CommandList();
    words.insert(words.end(), {"--help", "--version"});
    return words;
}

// "apply, info, demo, help".
std::string CommaSeparated(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

int Help(std::FILE *out, std::FILE *err, const std::vector<std::string> &args) {
    if (args.size() > 2) return Usage(err, "help", "help takes one command at most, not \"" + args[2] + "\"");
    if (args.size() == 1) return ShowOnStandardOutput(OverviewHelp(), out, err);
    if (!IsCommand(args[1]))
        return Usage(err, "help",
                     "there is no command \"" + args[1] + "\" (" + CommaSeparated(CommandList()) + ")" +
                         DidYouMean(args[1], CommandList()));
    return ShowOnStandardOutput(CommandHelp(args[1]), out, err);
}

// What apply lacks of its inputs and output, named; empty when nothing is.
// A lone input may hold both layers: only reading it can tell.
std::string MissingForApply(const RunOptions &options) {
    const bool input = !options.foreground.empty(), background = !options.background.empty(),
               output = !options.output.empty();
    if (input && output) return std::string();
    if (input) return "apply needs -o, the file the result goes to (\"-\" for standard output)";
    if (background && output) return "apply needs --fg, the foreground whose polygons get the copies of --bg";
    return std::string("apply needs ") + (background ? "--fg" : "--fg and --bg (or one LWO2 object)") +
           (output ? "" : " and -o");
}

// --json's document goes to standard output: a result there would be mixed with it.
std::string JsonBesideStandardOutput(const RunOptions &options) {
    if (!options.json || options.output != "-") return std::string();
    return "--json writes its document to standard output, where -o - would write the result; give -o a file";
}

int PrintVersion(std::FILE *out, std::FILE *err) {
    return ShowOnStandardOutput("quorvane " QUORVANE_VERSION "\n", out, err);
}

// An operand of `command` into `parsed`: info's files, apply's lone input.
bool TakeOperand(const std::string &command, const std::string &value, ParsedCommandLine &parsed,
                 std::string &problem) {
    RunOptions &options = parsed.run;
    if (command == "info") parsed.info.files.push_back(value);
    else if (command == "apply" && options.foreground.empty()) options.foreground = value;
    else if (command == "apply")
        problem = "\"" + value + "\" is a second input without an option; name the files with --fg and --bg";
    else problem = command + " takes no file \"" + value + "\"; name the output with -o";
    return problem.empty();
}

// Every word into `parsed` by its row of the option table, in order; false
// with the first word's problem. The later words are taken all the same, so
// that a --help or --version among them still answers.
bool TakeWords(const std::string &command, const std::vector<ParsedWord> &words, ParsedCommandLine &parsed,
               std::string &firstProblem) {
    for (const ParsedWord &word : words) {
        std::string problem;
        const bool taken =
            word.option ? word.option->take(word, parsed, problem) : TakeOperand(command, word.value, parsed, problem);
        if (!taken && firstProblem.empty()) firstProblem = problem;
    }
    return firstProblem.empty();
}

// Reads args[1...] of `command`; kExitOk to go on, -1 when help or the
// version was shown, else the status to return.
int ParseOptions(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, ParsedCommandLine &parsed) {
    const std::string &command = args[0];
    std::vector<ParsedWord> words;
    std::string problem, valueProblem;
    const bool understood = ParseWords(args, words, problem);
    const bool taken = TakeWords(command, words, parsed, valueProblem);
    // --help and --version answer even beside a mistake further on.
    if (parsed.answer == Answer::Help)
        return ShowOnStandardOutput(CommandHelp(command), out, err) == kExitOk ? -1 : kExitFailed;
    if (parsed.answer == Answer::Version) return PrintVersion(out, err) == kExitOk ? -1 : kExitFailed;
    if (!understood) return Usage(err, command, problem);
    std::set<std::string> given;  // each option once: a second one would silently win or be lost
    for (const ParsedWord &word : words)
        if (word.option && !word.option->repeats && !given.insert(word.option->name).second)
            return Usage(err, command, std::string(word.option->name) + " is given more than once; give it once");
    if (!taken) return Usage(err, command, valueProblem);
    return kExitOk;
}

}  // namespace

int RunTool(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, bool terminal,
            const RunHooks &hooks) {
    if (args.empty()) return Usage(err, "", "no command given");
    const std::string &command = args[0];
    // Arguments the quoting ran together: none of them can be trusted.
    if (!hooks.commandLineMistake.empty()) return Usage(err, command, hooks.commandLineMistake);
    if (AsksForHelp(command)) return ShowOnStandardOutput(OverviewHelp(), out, err);
    if (command == "--version") return PrintVersion(out, err);
    if (command == "help") return Help(out, err, args);
    if (!IsCommand(command))
        return Usage(err, "", "unknown command \"" + command + "\"" + DidYouMean(command, FirstWords()));

    ParsedCommandLine parsed;
    parsed.run.progress = parsed.info.progress = terminal;
    if (command == "demo") parsed.run.output = "quorvane-demo.obj";
    if (const int status = ParseOptions(args, out, err, parsed); status != kExitOk)
        return status < 0 ? kExitOk : status;
    if (command == "info") {
        if (parsed.info.files.empty()) return Usage(err, command, "info needs at least one FILE");
        return RunInfo(parsed.info, out, err);
    }
    if (command == "demo") return RunDemo(parsed.run, err, hooks);
    if (const std::string missing = MissingForApply(parsed.run); !missing.empty()) return Usage(err, command, missing);
    if (const std::string problem = JitterUsageProblem(parsed.run.jitter); !problem.empty())
        return Usage(err, command, problem);
    if (const std::string clash = JsonBesideStandardOutput(parsed.run); !clash.empty())
        return Usage(err, command, clash);
    RunHooks withOut = hooks;
    withOut.out = out;
    return RunApply(parsed.run, err, withOut);
}

}  // namespace tool
