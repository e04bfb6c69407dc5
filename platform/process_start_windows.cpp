#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/process_start.h"
#include "platform/quote_mistake.h"
#include "platform/signals.h"
#include "platform/utf8_path.h"

namespace tool {

namespace {

UINT gConsoleCodePage = 0;  // the console's output code page at the start
constexpr size_t kConsoleBuffer = size_t(1) << 16;

bool IsConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

void GiveBackConsoleCodePage() {
    std::fflush(stdout), std::fflush(stderr);  // what is still buffered is shown in UTF-8 too
    SetConsoleOutputCP(gConsoleCodePage);
}

// The first argument that is not valid UTF-16 (a surrogate without its
// pair, which no UTF-8 name can carry), as shown, and its place; -1: none.
int gUntranslatable = -1;
std::string gUntranslatableShown;

bool IsValidUtf16(const wchar_t *text) {
    const int length = int(wcslen(text));
    return length == 0 ||
           WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr) > 0;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char **) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        args.push_back(NarrowToUtf8(wide[i]));
        if (gUntranslatable < 0 && !IsValidUtf16(wide[i])) gUntranslatable = i, gUntranslatableShown = args.back();
    }
    LocalFree(wide);
    return args;
}

std::string CommandLineMistake(const std::vector<std::string> &args) {
    // Read on, the argument would name another file than the one meant (its
    // odd code unit turned into U+FFFD).
    if (gUntranslatable >= 0)
        return "argument " + std::to_string(gUntranslatable) + " (\"" + gUntranslatableShown +
               "\", with U+FFFD for what cannot be shown) is not valid UTF-16: it holds half of a surrogate pair, "
               "which no name the tool reads can hold; rename the file";
    return BackslashQuoteMistake(args);
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    // Messages are UTF-8 lines ending in "\n", as on every other platform.
    _setmode(_fileno(stderr), _O_BINARY);
}

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }  // a console, not a pipe or file

void ShowUtf8OnConsole() {
    // A stream without a buffer goes out a byte at a time, and a console that
    // decodes each write on its own (wine's) shows a character cut in two as
    // two wrong ones: a buffer keeps the pieces whole. It is emptied wherever
    // the tool flushes (the progress line, what goes to standard output), at
    // the end, at a cancel and before an output is written to a stream.
    if (IsConsole(STD_OUTPUT_HANDLE)) std::setvbuf(stdout, nullptr, _IOFBF, kConsoleBuffer);
    if (IsConsole(STD_ERROR_HANDLE)) std::setvbuf(stderr, nullptr, _IOFBF, kConsoleBuffer);
    gConsoleCodePage = GetConsoleOutputCP();  // 0: the process has no console
    if (gConsoleCodePage == 0 || gConsoleCodePage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    std::atexit(GiveBackConsoleCodePage);
    SetConsoleCodePageAtEnd(gConsoleCodePage);
}

}  // namespace tool
