// The tool's help: one text per subcommand and the overview, the single
// source of `quorvane help`, every `--help`, the usage shown beside a usage
// error, and the installed man page.
#pragma once

#include <string>

namespace tool {

// The subcommands, in the order the overview lists them.
inline constexpr const char *kCommands[] = {"apply", "info", "demo", "help"};

bool IsCommand(const std::string &name);
// The overview: every command's usage, the files and streams, the exit statuses.
std::string OverviewHelp();
// One command's usage lines ("usage:\n  quorvane apply ...").
std::string CommandUsage(const std::string &command);
// One command's usage followed by its options and what it does.
std::string CommandHelp(const std::string &command);

}  // namespace tool
