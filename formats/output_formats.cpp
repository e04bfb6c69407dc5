/*
 * Adds an output path to the run's OutputFiles, then settles its format from the extension or, for
 * a mesh, from an explicit format name first. Add has to come before the IsFile question, which is
 * asked of the last entry. Where the extension decides, an unknown one is refused with an error,
 * and a missing one passes only if the output is no ordinary file.
 */
#include "formats/output_formats.h"

#include <cctype>

namespace tool {

namespace {

constexpr char kMeshFormats[] = "the mesh formats are .obj, .lwo, .gltf and .glb";
constexpr char kPictureFormats[] = "the picture format is .png";

size_t ExtensionDot(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, and one at the name's start opens no
    // extension: "v1.2/mesh" and "v1/.obj" both have none.
    return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

// A name without an extension is fine where it names no ordinary file:
// standard output, /dev/null, a FIFO.
bool CheckExtension(const std::string &option, const std::string &path, const std::string &extension, bool file,
                    const char *formats, std::string &error) {
    if (extension.empty() && !file) return true;
    error =
        option + " " + path + ": " +
        (extension.empty() ? std::string("no extension to tell the format by; ") : "cannot write " + extension + "; ") +
        formats;
    return false;
}

// Takes the name without its dot; whatever is not matched here becomes OBJ, with no error.
MeshFormat FormatNamed(const std::string &name) {
    if (name == "lwo") return MeshFormat::Lwo;
    if (name == "gltf") return MeshFormat::Gltf;
    if (name == "glb") return MeshFormat::Glb;
    return MeshFormat::Obj;
}

}  // namespace

std::string Extension(const std::string &path) {
    const size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    // The cast matters: std::tolower is undefined for negative values, which a plain char may hold
    // for non-ASCII bytes.
    for (char &c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool PlanMeshOutput(const std::string &path, const std::string &format, OutputFiles &outputs, MeshFormat &chosen,
                    std::string &error) {
    if (!outputs.Add(path, "-o", error)) return false;
    const std::string extension = Extension(path);
    const bool named = extension == ".obj" || extension == ".lwo" || extension == ".gltf" || extension == ".glb";
    if (!format.empty()) {
        // Only a known extension can contradict the format: "a.glb" with "obj" fails, "a.dat" with
        // "obj" passes.
        if (named && extension != "." + format)
            return error = "-o " + path + ": the name says " + extension + " but --format says " + format, false;
        chosen = FormatNamed(format);
        return true;
    }
    // Set even when the check below then refuses the name.
    chosen = named ? FormatNamed(extension.substr(1)) : MeshFormat::Obj;
    return named || CheckExtension("-o", path, extension, outputs.IsFile(outputs.size() - 1), kMeshFormats, error);
}

bool PlanPictureOutput(const std::string &path, OutputFiles &outputs, std::string &error) {
    if (!outputs.Add(path, "--png", error)) return false;
    const std::string extension = Extension(path);
    return extension == ".png" ||
           CheckExtension("--png", path, extension, outputs.IsFile(outputs.size() - 1), kPictureFormats, error);
}

std::string PictureBeside(const std::string &meshPath) {
    const size_t dot = ExtensionDot(meshPath);
    // The suffix is added where there is none to replace: "v1.2/mesh" gives "v1.2/mesh.png".
    return (dot == std::string::npos ? meshPath : meshPath.substr(0, dot)) + ".png";
}

}  // namespace tool
