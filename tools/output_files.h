// The outputs of one run: planned before anything is read, each prepared in
// full, and put in place only when all of them are complete, so that a
// failed or cancelled run leaves every existing file as it was.
//
// An ordinary file (or the file a symbolic link leads to: the link stays) is
// replaced at once, by renaming a complete temporary file beside it that has
// the old file's mode and, where the system allows, its owner. A file with
// several hard links is rewritten in place instead, once the new contents
// are complete, so that every link sees them. Anything else (standard output
// as "-", a device, a FIFO, a socket) is written to and never replaced.
// Temporaries are registered with the signal handler (tools/signals.h),
// which removes them if the process ends at a signal.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Receives the contents in pieces; false when they cannot be written.
using ContentSink = std::function<bool(std::string_view piece)>;
// Produces the contents into the sink; false when the sink or the producer failed.
using ContentWriter = std::function<bool(const ContentSink &sink)>;

class OutputFiles {
public:
    OutputFiles() = default;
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
    const std::string &Name(size_t index) const { return outputs_[index].name; }
    const std::string &Option(size_t index) const { return outputs_[index].option; }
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
    // held, the files. False with `error` naming the output and the reason.
    bool Commit(std::string &error);

private:
    enum class Kind { StandardOutput, Stream, Replace, Create, Rewrite };
    struct Output {
        std::string path, name, option;
        Kind kind = Kind::Create;
        struct stat found = {};     // the file as planned (not for Create)
        std::string canonical;      // Create: its folder's real path and its name
        int folder = -1;            // Replace, Create: the folder it is in, after links
        std::string entry;          // its name in that folder
        long nameMax = 255;         // the longest name the folder takes
        int contents = -1;          // the prepared contents: a temporary file
        std::string temporaryName;  // Replace, Create: the temporary's name in `folder`
        int slot = -1;              // its registration with the signal handler
    };

    bool Plan(Output &output, std::string &error) const;
    bool PlanFile(Output &output, const std::string &resolved, bool exists, std::string &error) const;
    bool OpenContents(Output &output, std::string &error);
    bool WriteStream(Output &output, std::string &error);
    bool Rewrite(Output &output, std::string &error);
    bool Rename(Output &output, std::string &error);
    void Discard(Output &output);
    static bool SameFile(const Output &a, const Output &b);

    std::vector<Output> outputs_;
};

}  // namespace tool
