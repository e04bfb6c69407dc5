#include <unistd.h>

#include <cstdio>

#include "platform/process_start.h"

namespace tool {

std::vector<std::string> CommandLineArguments(int argc, char **argv) { return {argv + 1, argv + argc}; }

std::string CommandLineMistake(const std::vector<std::string> &) { return std::string(); }

void UseBinaryStandardStreams() {}  // they are

void ShowUtf8OnConsole() {}  // a terminal takes the bytes as its locale says

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace tool
