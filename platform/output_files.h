// platform/: where the tool meets the system, one file per platform
// (_posix.cpp, _windows.cpp) behind each header: inputs read whole
// (input_file.h), the outputs of a run put in place together (this file),
// signals and console events (signals.h), the process's arguments and
// streams (process_start.h), the console's width. Nothing here knows meshes
// or the command.
//
// The outputs of one run: planned before anything is read, each prepared in
// full, and put in place only when all of them are complete, so that a
// failed or cancelled run leaves every existing file as it was.
//
// An ordinary file (or the file a symbolic link leads to: the link stays) is
// replaced at once, by exchanging it with a complete temporary file beside
// it that has the old file's owner, mode and extended attributes (its ACL
// among them). Where a new file could not keep all of them (another user's
// file, a file bind-mounted over its name, an attribute the system will not
// set), and for a file with several hard links, the file is rewritten in
// place instead, under an advisory lock, once the new contents are complete.
// Anything else (standard output as "-", a name such as /dev/stdout that
// stands for an open descriptor, a device, a FIFO, a socket) is written to
// and never replaced. A temporary beside a file has no name until the
// commit where the system allows it (O_TMPFILE): a new file is then linked
// straight to its name, and the contents that replace a file are named
// just before the exchange, their name (then the old contents') removed
// once every output is in place, the old contents' blocks freed by a process
// of their own once the run has ended (a thread of the run's, where no
// process can be made). Where there is no O_TMPFILE it is named from the start.
// Every named temporary is registered with the signal handler
// (platform/signals.h), which removes it if the process ends at a signal,
// and locked, so that a later run onto any output in its folder can tell
// it from one left behind by a killed run, which it removes
// (platform/leftovers_posix.h). A file put in place has its write-back
// started as it is written and is synced before the commit.
//
// On Windows (platform/output_files_windows.cpp) a file is replaced
// with ReplaceFileW, which keeps the old file's attributes and security, or
// made with MoveFileExW; "-", the console and devices are written to (a
// reserved name such as con, NUL or com1.obj, or \\.\NUL, is its device,
// platform/windows_paths.h); names are UTF-8, and the same file is told by
// its volume and file index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/content_sink.h"

namespace tool {

// What the platform knows of one planned output (platform/output_files_*.cpp).
struct PlannedOutput;

class OutputFiles {
public:
    OutputFiles();
    ~OutputFiles();  // removes the temporaries of outputs not put in place
    OutputFiles(const OutputFiles &) = delete;
    OutputFiles &operator=(const OutputFiles &) = delete;

    // Plans one more output; `option` ("-o", "--png") names it in messages.
    // False with `error` when it cannot be written (its folder is missing or
    // closed to new files, it is a folder, its name is too long) or names the
    // same file as an output planned before.
    bool Add(const std::string &path, const std::string &option, std::string &error);
    size_t size() const { return outputs_.size(); }
    // The output's name in messages: "standard output" for "-".
    const std::string &Name(size_t index) const;
    const std::string &Option(size_t index) const;
    // An ordinary file (existing or to be made), not a stream or device.
    bool IsFile(size_t index) const;
    // The output that is the same file as the input `path`, or -1. A
    // terminal or other character device read and written is no clash.
    int SameFileAs(const std::string &path) const;

    // Writes the contents of output `index` to its temporary. False when
    // they could not be written, with `error` naming the output and the
    // reason; or when `write` itself said no, with `error` left empty.
    bool Prepare(size_t index, const ContentWriter &write, std::string &error);
    // Puts every prepared output in place: first the streams and devices
    // (whose failure leaves every file as it was), then, with the signals
    // held, the files, all or none: when one cannot be put in place, the
    // ones before it are put back. False with `error` naming the output, the
    // reason, and what became of each of the others.
    bool Commit(std::string &error);

    // What planning removed: the temporaries of earlier runs that were
    // killed, one line each ("removed PATH, a temporary of NAME left by ...").
    const std::vector<std::string> &Leftovers() const { return leftovers_; }

private:
    std::string Outcome(const std::string &failure);

    std::vector<std::unique_ptr<PlannedOutput>> outputs_;
    std::vector<std::string> leftovers_;
};

}  // namespace tool
