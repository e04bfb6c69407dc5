// web/: the tool built for a page (Emscripten): one run at a time through
// this C API, its inputs handed in and its outputs taken out as memory
// (platform/memory_files.h), its text and progress told to the page as they
// come, through the module's JavaScript (run_tool.js wraps it all). What the
// build leaves out of the native tool: the module, quorvane-host, the
// program's entry (main.cpp), the man page and the packages.
#pragma once

#include <cstddef>

extern "C" {

// Forgets the files handed in and the outputs of the run before.
void quorvane_clear();
// Room for the `size` bytes of the input `name` (UTF-8, relative, '/'
// between folders), which the caller fills before quorvane_run; null when
// there is none (the run then finds the input out of memory).
char *quorvane_input(const char *name, size_t size);
// Runs the tool on the `argc` words of `argv` (the command line after the
// program's name) over the files handed in: its exit status, as the native
// tool's. Its text goes to the module's quorvaneText(stream, bytes) (0:
// standard output, 1: standard error) as it is printed; with `progress`,
// the command's monitor to quorvaneProgress(done, total); with `cancellable`,
// quorvaneCancelled() is asked where the native tool looks for a Ctrl-C.
int quorvane_run(int argc, const char *const *argv, int progress, int cancellable);
// The outputs the run put in place, in order: each one's name and its bytes,
// in pieces (platform/memory_files.h) to be joined in order.
size_t quorvane_output_count();
const char *quorvane_output_name(size_t index);
size_t quorvane_output_pieces(size_t index);
const char *quorvane_output_piece(size_t index, size_t piece);
size_t quorvane_output_piece_size(size_t index, size_t piece);

}
