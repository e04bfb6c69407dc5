#include "web/quorvane_web.h"

#include <emscripten/emscripten.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/guarded_run.h"
#include "platform/memory_files.h"

namespace {

// The page's side of the run (run_tool.js sets the three functions). A
// pointer past 2 GiB reaches JavaScript as a negative number: >>> 0 makes it
// the address again.
EM_JS(void, TellText, (int stream, const char *bytes, size_t size), {
    Module.quorvaneText(stream, HEAPU8.subarray(bytes >>> 0, (bytes >>> 0) + (size >>> 0)));
});
EM_JS(void, TellProgress, (double done, double total), { Module.quorvaneProgress(done, total); });
EM_JS(int, CancelAsked, (), { return Module.quorvaneCancelled() ? 1 : 0; });

constexpr int kStandardOutput = 0, kStandardError = 1;

ssize_t WriteText(void *stream, const char *bytes, size_t size) {
    if (size > 0) TellText(int(reinterpret_cast<intptr_t>(stream)), bytes, size);
    return ssize_t(size);
}

// A stream whose every write goes to the page at once, unbuffered, so that
// standard output and standard error reach it in the order printed.
FILE *PageStream(int stream) {
    cookie_io_functions_t functions{};
    functions.write = WriteText;
    FILE *file = fopencookie(reinterpret_cast<void *>(intptr_t(stream)), "w", functions);
    if (!file) return stream == kStandardOutput ? stdout : stderr;  // no memory for it: the console's
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

const tool::memory_files::Output &OutputAt(size_t index) { return tool::memory_files::Outputs().at(index); }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void quorvane_clear() { tool::memory_files::Clear(); }

EMSCRIPTEN_KEEPALIVE char *quorvane_input(const char *name, size_t size) {
    return tool::memory_files::AddInput(name, size);
}

EMSCRIPTEN_KEEPALIVE int quorvane_run(int argc, const char *const *argv, int progress, int cancellable) {
    static FILE *const out = PageStream(kStandardOutput);
    static FILE *const err = PageStream(kStandardError);
    tool::RunHooks hooks;
    if (progress) hooks.commandProgress = [](uint64_t done, uint64_t total) { TellProgress(double(done), double(total)); };
    if (cancellable) hooks.cancelRequested = [] { return CancelAsked() != 0; };
    return tool::RunGuarded(err, [&] {
        const std::vector<std::string> args(argv, argv + argc);
        return tool::RunTool(args, out, err, /*terminal=*/false, hooks);
    });
}

EMSCRIPTEN_KEEPALIVE size_t quorvane_output_count() { return tool::memory_files::Outputs().size(); }
EMSCRIPTEN_KEEPALIVE const char *quorvane_output_name(size_t index) { return OutputAt(index).name.c_str(); }
EMSCRIPTEN_KEEPALIVE size_t quorvane_output_pieces(size_t index) { return OutputAt(index).bytes.pieces.size(); }
EMSCRIPTEN_KEEPALIVE const char *quorvane_output_piece(size_t index, size_t piece) {
    return OutputAt(index).bytes.pieces.at(piece).data();
}
EMSCRIPTEN_KEEPALIVE size_t quorvane_output_piece_size(size_t index, size_t piece) {
    return OutputAt(index).bytes.pieces.at(piece).size();
}

}
