// What the process is given at its start, in the form the tool reads it: the
// arguments as UTF-8 (on Windows, from the UTF-16 command line, whatever the
// code page), standard input and output as bytes (on Windows, binary mode:
// no CRLF and no end at Ctrl-Z), and whether standard error is a terminal.
#pragma once

#include <string>
#include <vector>

namespace tool {

// The arguments after the program's name.
std::vector<std::string> CommandLineArguments(int argc, char **argv);
void UseBinaryStandardStreams();
bool StandardErrorIsTerminal();

}  // namespace tool
