/*
 * Registers an output path with OutputFiles, then decides from its extension, or from --format for
 * a mesh, whether it can be written. Both planners add the path first and hand CheckExtension the
 * names that match no writable format. That helper lets a name pass only when it has no extension
 * and is no ordinary file.
 */
#include "cli/output_plan.h"

#include "cli/path_parts.h"

namespace tool {

namespace {

constexpr char kPictureFormats[] = "the picture format is .png";

std::string WrittenFormats() { return "the mesh formats are " + WrittenExtensions(", ", " and "); }

// A name without an extension is fine where it names no ordinary file:
// standard output, /dev/null, a FIFO.
bool CheckExtension(const std::string &option, const std::string &path, const std::string &extension, bool file,
                    const std::string &formats, std::string &error) {
    // Both conditions are needed: an unknown extension is refused even on a device or a FIFO.
    if (extension.empty() && !file) return true;
    error =
        option + " " + path + ": " +
        (extension.empty() ? std::string("no extension to tell the format by; ") : "cannot write " + extension + "; ") +
        formats;
    return false;
}

}  // namespace

bool PlanMeshOutput(const std::string &path, const std::string &format, OutputFiles &outputs, const MeshFormat *&chosen,
                    std::string &error) {
    // Add must come first, because IsFile below asks about the entry just added, at size() - 1.
    if (!outputs.Add(path, "-o", error)) return false;
    const std::string extension = NameExtension(path);
    const MeshFormat *named = FormatOfExtension(extension);
    // A format without a writer counts as no match, so its extension alone cannot choose it.
    if (named && !named->write) named = nullptr;
    if (!format.empty()) {
        chosen = FormatNamed(format);
        if (!chosen || !chosen->write)
            return error = "--format takes " + WrittenNames(", ", " or ") + ", not \"" + format + "\"", false;
        // Only the extension of another writable format conflicts; with an unknown or missing one,
        // --format decides alone.
        if (named && named != chosen)
            return error = "-o " + path + ": the name says " + extension + " but --format says " + format, false;
        return true;
    }
    // The default is set even if the check then fails, so `chosen` means something only when the
    // result is true.
    chosen = named ? named : &DefaultOutputFormat();
    return named || CheckExtension("-o", path, extension, outputs.IsFile(outputs.size() - 1), WrittenFormats(), error);
}

bool PlanPictureOutput(const std::string &path, OutputFiles &outputs, std::string &error) {
    if (!outputs.Add(path, "--png", error)) return false;
    const std::string extension = NameExtension(path);
    return extension == ".png" ||
           CheckExtension("--png", path, extension, outputs.IsFile(outputs.size() - 1), kPictureFormats, error);
}

std::string PictureBeside(const std::string &meshPath) {
    const size_t entry = EntryStart(meshPath);
    return meshPath.substr(0, entry) + WithExtension(meshPath.substr(entry), ".png");
}

}  // namespace tool
