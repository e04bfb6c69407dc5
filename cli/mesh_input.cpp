#include "cli/mesh_input.h"

#include <new>

#include "cli/files_beside.h"
#include "cli/known_non_mesh.h"
#include "cli/material_libraries.h"
#include "cli/path_parts.h"
#include "cli/run_phase.h"
#include "platform/input_file.h"
#include "platform/open_input.h"
#include "platform/progress_hook.h"

namespace tool {

namespace {

// A phase of LoadMesh: the run's phase (for a last-resort message), and on
// `progress` while it lives, what the reader or parser reports, in bytes.
class LoadPhase {
public:
    LoadPhase(ProgressLine *progress, const std::string &label, uint64_t total)
        : progress_(progress), listener_([progress](uint64_t done, uint64_t of) {
              if (progress) progress->Update(done, of);
          }),
          listening_(listener_) {
        SetRunPhase(label);
        if (progress_) progress_->Begin(label, total, /*bytes=*/true);
    }
    ~LoadPhase() {
        if (progress_) progress_->End();
    }

private:
    ProgressLine *progress_;
    ProgressListener listener_;
    ListenToProgress listening_;
};

bool Parse(const std::string &path, const std::string &bytes, uint64_t maxBytes, NumbersFrame frame,
           sim::Document &document, MeshFile &input, std::string &error) {
    const MeshFormat &format = *input.format;
    const FilesBeside files(path, bytes.size(), maxBytes);
    const bool read =
        format.read(bytes, InputName(path), ReadOptions{.files = &files, .frame = frame}, document, input, error);
    input.besideFiles = files.Asked();
    if (read) return ReadLibraryColours(path, maxBytes, input), true;
    // A name that promises a format told by its content: say why it was read as another.
    const MeshFormat *promised = FormatOfExtension(NameExtension(path));
    if (!format.recognises && promised && promised->recognises)
        error = InputName(path) + ": no " + promised->signature + ", so read as " + format.title + " text: " + error;
    return false;
}

// An input no reader should be handed: an empty file, or one that opens as
// a known kind of file that is not a mesh. False with `error` saying which.
bool RefuseNonMesh(const std::string &path, const std::string &bytes, std::string &error) {
    if (bytes.empty()) return error = InputName(path) + " is empty (0 bytes), not a mesh", false;
    if (const char *kind = KnownNonMesh(bytes)) return error = InputName(path) + " is " + kind + ", not a mesh", false;
    return true;
}

}  // namespace

bool LoadMesh(const std::string &path, uint64_t maxBytes, sim::Document &document, MeshFile &input, std::string &error,
              ProgressLine *progress, NumbersFrame frame) {
    if (path != "-" && IsFolder(FileSystemPath(path)))
        return error = path + ": is a folder, not a mesh file", false;
    std::string bytes;
    {
        const LoadPhase reading(progress, "reading " + InputName(path), 0);
        if (!ReadInputFile(path, maxBytes, bytes, error)) return false;
    }
    if (!RefuseNonMesh(path, bytes, error)) return false;
    input.bytes = bytes.size();
    input.format = &FormatOfContent(bytes);
    try {
        const LoadPhase parsing(progress, "parsing " + InputName(path), bytes.size());
        return Parse(path, bytes, maxBytes, frame, document, input, error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryParsing(path), false;
    }
}

}  // namespace tool
