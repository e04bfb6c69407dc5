// A mistake Windows' rules for splitting a command line cannot tell from a
// wish: a backslash before a closing quote ("C:\My Meshes\sub dir\") makes
// the quote part of the argument, which then runs on over the arguments
// after it. String work on the arguments as Windows split them, which every
// build can test; the Windows build asks it where it takes its arguments
// (process_start_windows.cpp). On POSIX a quote in an argument is the
// user's own.
#pragma once

#include <string>
#include <vector>

namespace tool {

namespace quote_mistake {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string Trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace quote_mistake

// The problem to name in the usage error when an argument holds a quote
// that was meant to close it (its first quote, followed by a blank or the
// end): what the user typed, what it took in, and "did you mean `NAME`?";
// empty when no argument does. A quote inside a word (surface:"Big Rock")
// is taken as meant.
inline std::string BackslashQuoteMistake(const std::vector<std::string> &args) {
    using namespace quote_mistake;
    for (const std::string &arg : args) {
        const size_t quote = arg.find('"');
        if (quote == std::string::npos || (quote + 1 < arg.size() && !IsBlank(arg[quote + 1]))) continue;
        // --fg="C:\dir\": the option stays out of the name meant.
        const size_t equals = arg.rfind('=', quote);
        const size_t start = arg.rfind("--", 0) == 0 && equals != std::string::npos ? equals + 1 : 0;
        std::string meant = arg.substr(start, quote - start);
        if (meant.empty()) continue;
        const std::string typed = arg.substr(0, start) + "\"" + meant + "\\\"";
        if (meant.back() == ':') meant += '\\';  // C: alone is the drive's current folder, not its root
        const std::string swallowed = Trimmed(arg.substr(quote + 1));
        return "a backslash before the closing quote of " + typed + " keeps the quote in the argument" +
               (swallowed.empty() ? std::string() : ", which then takes in " + swallowed) + "; did you mean `" + meant +
               "`?";
    }
    return std::string();
}

}  // namespace tool
