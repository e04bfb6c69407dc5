// The one table of the tool's commands and options: the parser reads it to
// know which command takes which option and whether it takes a value, each
// row takes its own value into the parsed command line, and the help, the
// man page and the README's option list are written from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/apply.h"
#include "cli/info.h"

namespace tool {

// The commands an option belongs to, as bits.
enum CommandSet : unsigned { kApply = 1, kInfo = 2, kDemo = 4, kRuns = kApply | kInfo | kDemo };

// An option that answers at once instead of running its command.
enum class Answer { None, Help, Version };

// What the options of apply, demo and info read into.
struct ParsedCommandLine {
    RunOptions run;
    InfoOptions info;
    Answer answer = Answer::None;  // the first --help or --version given
};

struct ParsedWord;

// How a row's value goes into the parsed command line: false with `problem`
// (the sentence the user sees) for a value the option refuses. It has no
// default, so a row that leaves it out does not build.
class OptionTake {
public:
    using Function = bool (*)(const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem);
    template <typename Take>
    constexpr OptionTake(Take take) : function_(take) {}
    OptionTake(std::nullptr_t) = delete;
    bool operator()(const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) const {
        return function_(word, parsed, problem);
    }

private:
    Function function_;
};

struct OptionSpec {
    const char *name;                  // "--output"
    const char *shortName = nullptr;   // "-o", or null
    const char *argument = nullptr;    // "FILE", or null for a flag
    unsigned commands;                 // CommandSet bits
    const char *help;                  // one sentence, wrapped where it is shown
    OptionTake take;                   // its value into the parsed command line
    bool repeats = false;              // may be given again, each value taken in turn
};

const std::vector<OptionSpec> &Options();

// Whether `word` is --help, -h or Windows' "/?" (taken everywhere).
bool AsksForHelp(const std::string &word);

// The bit of "apply", "info" or "demo"; 0 for any other word.
unsigned CommandBit(const std::string &command);

// "-o, --output FILE", "--strict".
std::string OptionLabel(const OptionSpec &option);

// "apply, demo": the commands that take `option`.
std::string CommandsOf(const OptionSpec &option);

// The options as the README lists them: a Markdown table of each option,
// the commands that take it and what it does.
std::string OptionsMarkdown();

// The options of `command` as help lines: each label in a column of its
// own, its sentence wrapped beside it, no line wider than `width`.
std::string OptionsHelp(const std::string &command, size_t width = 79);

// `text` wrapped into lines of at most `width` columns, each after `indent`
// spaces; a `label` hangs before the first (on a line of its own where it
// reaches the indent).
std::string Wrapped(const std::string &text, size_t width, size_t indent, const std::string &label = "");

// One word of a command line as the parser sees it.
struct ParsedWord {
    const OptionSpec *option = nullptr;  // null: an operand (a file name or "-")
    std::string spelled;                 // the option as written ("-o", "--fg")
    std::string value;                   // the option's value, or the operand
};

// Reads args[1...] of `command` into `words`: "--opt value", "--opt=value"
// and "-o value" alike, "/?" as --help. False with `problem` for an unknown
// option or one of another command (with the near options of `command`
// where there are: "did you mean --select?"), a missing value or a value
// given to a flag.
bool ParseWords(const std::vector<std::string> &args, std::vector<ParsedWord> &words, std::string &problem);

}  // namespace tool
