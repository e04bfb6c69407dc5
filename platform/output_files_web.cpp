// The web build's outputs: each prepared in memory, and all of them put in
// place together at the commit, as the files the page collects
// (platform/memory_files.h). Standard output, "-", is collected the same way,
// under that name. Nothing is put in place before the commit, so that a
// failed or cancelled run hands over nothing.
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/memory_files.h"
#include "platform/output_files.h"

namespace tool {

struct PlannedOutput {
    std::string path, name, option;
    memory_files::Pieces contents;
    bool prepared = false;
};

namespace {

std::string CannotWrite(const std::string &name, int code) { return name + ": cannot be written: " + std::strerror(code); }

// A name that can name no file: empty, or ending in a folder's "/", "." or "..".
bool NamesAFolder(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    const std::string entry = slash == std::string::npos ? path : path.substr(slash + 1);
    return entry.empty() || entry == "." || entry == "..";
}

}  // namespace

OutputFiles::OutputFiles() = default;
OutputFiles::~OutputFiles() = default;

bool OutputFiles::Add(const std::string &path, const std::string &option, std::string &error) {
    auto output = std::make_unique<PlannedOutput>();
    output->path = path;
    output->name = path == "-" ? "standard output" : path;
    output->option = option;
    if (path != "-" && NamesAFolder(path)) return error = CannotWrite(output->name, EISDIR), false;
    const std::string normal = memory_files::NormalName(path);
    for (const auto &earlier : outputs_)
        if (memory_files::NormalName(earlier->path) == normal) {
            error = option + " " + path + " and " + earlier->option + " " + earlier->path + " name the same file";
            return false;
        }
    outputs_.push_back(std::move(output));
    return true;
}

const std::string &OutputFiles::Name(size_t index) const { return outputs_[index]->name; }
const std::string &OutputFiles::Option(size_t index) const { return outputs_[index]->option; }

bool OutputFiles::IsFile(size_t index) const { return outputs_[index]->path != "-"; }

int OutputFiles::SameFileAs(const std::string &path) const {
    if (!memory_files::FindInput(path)) return -1;  // only a file handed in is one an output can be
    const std::string normal = memory_files::NormalName(path);
    for (size_t i = 0; i < outputs_.size(); ++i)
        if (memory_files::NormalName(outputs_[i]->path) == normal) return int(i);
    return -1;
}

bool OutputFiles::Prepare(size_t index, const ContentWriter &write, std::string &error) {
    PlannedOutput &output = *outputs_[index];
    output.contents = {};
    output.prepared = false;
    bool outOfMemory = false;
    const ContentSink sink = [&](std::string_view piece) {
        try {
            output.contents.Append(piece);
            return true;
        } catch (const std::bad_alloc &) {
        } catch (const std::length_error &) {
        }
        return outOfMemory = true, false;
    };
    if (write(sink)) return output.prepared = true;
    output.contents = {};
    error = outOfMemory ? CannotWrite(output.name, ENOMEM) : std::string();
    return false;
}

bool OutputFiles::Commit(std::string &error) {
    for (const auto &output : outputs_)
        if (!output->prepared) return error = output->name + ": cannot be written: it was not prepared", false;
    for (const auto &output : outputs_) {
        memory_files::PutOutput(output->path, std::move(output->contents));
        output->prepared = false;
    }
    return true;
}

}  // namespace tool
