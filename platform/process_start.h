// What the process is given at its start, in the form the tool reads it: the
// arguments as UTF-8 (on Windows, from the UTF-16 command line, whatever the
// code page), standard input and output as bytes (on Windows, binary mode:
// no CRLF and no end at Ctrl-Z; the console shown those bytes as UTF-8), and
// whether standard error is a terminal.
#pragma once

#include <string>
#include <vector>

namespace tool {

// The arguments after the program's name.
std::vector<std::string> CommandLineArguments(int argc, char **argv);
// What the system's rules for splitting the command line made of a mistake
// in it, as the problem for the usage error (on Windows a backslash before a
// closing quote: platform/quote_mistake.h); empty when none, always on POSIX.
std::string CommandLineMistake(const std::vector<std::string> &args);
void UseBinaryStandardStreams();
// On Windows, the console shows the UTF-8 the tool writes as the characters
// it stands for: its output code page is UTF-8 until the process ends, then
// the one it had (signals.h gives it back at a cancel too), and a standard
// stream on it is buffered, so that a character reaches it whole. Files and
// pipes get the same bytes either way. Nothing to do on POSIX.
void ShowUtf8OnConsole();
bool StandardErrorIsTerminal();

}  // namespace tool
