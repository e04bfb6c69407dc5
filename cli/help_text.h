// The tool's help: one text per command and the overview, the single source
// of `quorvane help`, every `--help`, the usage shown beside a usage error,
// and the man page (cli/man_page.cpp). Paragraphs are kept unwrapped here
// and wrapped where they are shown; the options come from cli/options.h.
#pragma once

#include <string>
#include <vector>

namespace tool {

struct CommandText {
    const char *name;
    const char *usage;    // lines of "  quorvane NAME ...\n"
    const char *summary;  // what the command does, one paragraph
    const char *notes;    // after its options (may be empty)
};
// apply, info, demo, help: the order every list follows.
const std::vector<CommandText> &CommandTexts();

// A term and what it means: an exit status, a variable of the environment,
// an example's command line.
struct Entry {
    const char *term, *meaning;
};
const std::vector<Entry> &ExitStatuses();
const std::vector<Entry> &EnvironmentVariables();
const std::vector<Entry> &Examples();
// The paragraphs about inputs, outputs and streams, and the progress line.
const std::vector<const char *> &FilesParagraphs();

bool IsCommand(const std::string &name);
// The overview: every command's usage and help, the files and streams, the
// exit statuses, the environment.
std::string OverviewHelp();
// "usage:" once, then every command's usage lines and those of --help and
// --version: the overview's first lines, and the usage of an error that
// names no command.
std::string OverviewUsage();
// The exit statuses as the README lists them, a Markdown table.
std::string ExitStatusesMarkdown();
// One command's usage lines ("usage:\n  quorvane apply ...").
std::string CommandUsage(const std::string &command);
// One command's usage followed by what it does and its options.
std::string CommandHelp(const std::string &command);

}  // namespace tool
