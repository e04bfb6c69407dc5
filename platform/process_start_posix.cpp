#include <unistd.h>

#include <cstdio>

#include "platform/process_start.h"

namespace tool {

std::vector<std::string> CommandLineArguments(int argc, char **argv) { return {argv + 1, argv + argc}; }

void UseBinaryStandardStreams() {}  // they are

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace tool
