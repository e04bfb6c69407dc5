/*
 * Handles the material libraries that OBJ inputs name, on the way in and on the way out. For
 * reading, LibrariesOf and ReadLibrary confine each name to the input's folder through BeneathPath
 * and the platform's lookup, and ReadLibraryColours uses both to put base colours into what the
 * file keeps. For writing, ResultMtllibs works on path text alone, opens no library, and returns
 * lines that KeptMtllibs wraps for the writer.
 */
#include "cli/material_libraries.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>

#include "cli/files_beside.h"
#include "cli/path_parts.h"
#include "formats/obj/mtl_colours.h"
#include "formats/obj/obj_format.h"
#include "platform/input_file.h"
#include "platform/open_input.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(std::string_view text) { return FileSystemPath(text); }
// Gives UTF-8 with forward slashes on every platform, the form mtllib lines are written in. The
// bytes are copied across because u8string is a type of its own.
std::string TextOf(const fs::path &path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The folder a file's relative names start from, absolute and normal: the
// current folder for an input read from an open descriptor.
fs::path FolderOf(const std::string &file) {
    // If the current folder cannot be told, `here` is empty and no exception is thrown.
    std::error_code ignored;
    const fs::path here = fs::current_path(ignored);
    if (ReadsAnOpenDescriptor(file)) return here;
    const fs::path path = PathOf(file);
    // With /work as the current folder, a/fg.obj gives /work/a. The normal form lets folders be
    // compared as text in ResultMtllibs.
    return (path.is_absolute() ? path : here / path).parent_path().lexically_normal();
}

// Includes the carriage return, so that a line from a CRLF file does not carry it into the last
// name.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The names after the keyword, separated by blanks.
std::vector<std::string_view> Names(std::string_view line) {
    // The views point into `line`, which has to outlive them.
    std::vector<std::string_view> names;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsSeparator(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !IsSeparator(line[at])) ++at;
        if (at > start) names.push_back(line.substr(start, at - start));
    }
    if (!names.empty()) names.erase(names.begin());  // "mtllib"
    return names;
}

// Whether OBJ can spell `name` as one mtllib name: a blank would split it
// in two, a '#' would end the line.
bool Spellable(std::string_view name) { return name.find_first_of(" \t#") == std::string_view::npos; }

// `name` as a path beneath its OBJ file's folder, or false for one that
// lies outside it (absolute, or up through "..").
bool BeneathPath(std::string_view name, fs::path &path) {
    // Normalising gathers any climb out of the folder at the front, so testing the first part is
    // enough: tex/../a.mtl becomes a.mtl and passes, tex/../../a.mtl becomes ../a.mtl and fails.
    // The root name test also catches Windows names such as C:a.mtl, which have a drive but are
    // not absolute.
    path = PathOf(name).lexically_normal();
    return !(path.is_absolute() || path.has_root_name() || (!path.empty() && *path.begin() == ".."));
}

// The library `name` looked for beneath `folder` (FolderPart's), or why not.
NamedLibrary LookFor(const std::string &folder, std::string_view name) {
    NamedLibrary library{std::string(name), false, {}};
    fs::path path;
    if (!BeneathPath(name, path)) return library.notLookedFor = "outside the OBJ file's folder", library;
    // Only these two error codes mean the folder's bounds stopped the search. Any other outcome
    // leaves the reason empty, and `found` alone tells the result.
    const int problem = FindInputBeneath(folder, TextOf(path), library.found);
    if (problem == EXDEV) {
        library.notLookedFor = "leads out of the OBJ file's folder through a symbolic link";
    } else if (problem == ELOOP) {
        library.notLookedFor =
            "goes through a symbolic link, which this system cannot keep inside the OBJ file's folder, so none is "
            "followed";
    }
    return library;
}

}  // namespace

const std::vector<std::string> &MtllibLinesOf(const MeshFile &file) {
    // Static, so that the reference returned for a file without OBJ lines stays valid after the
    // call.
    static const std::vector<std::string> kNone;
    const ObjKept *kept = FirstKept<ObjKept>({file.kept.get()});
    return kept ? kept->mtllibs : kNone;
}

std::shared_ptr<const KeptByFormat> KeptMtllibs(std::vector<std::string> lines) {
    return std::make_shared<ObjKept>(std::move(lines));
}

void ReadLibraryColours(const std::string &input, uint64_t maxBytes, MeshFile &file) {
    const ObjKept *kept = FirstKept<ObjKept>({file.kept.get()});
    if (!kept || kept->mtllibs.empty()) return;
    // Absolute, so the paths recorded in besideFiles do not depend on the current folder later on.
    const fs::path folder = FolderOf(input);
    std::vector<SurfaceBaseColour> colours;
    for (const NamedLibrary &library : LibrariesOf(input, kept->mtllibs)) {
        if (!library.found) continue;
        std::string bytes;
        // A library that was found can still fail here, for instance by being larger than
        // maxBytes. Its path is recorded after this test, so besideFiles gains only libraries that
        // were read.
        if (!ReadLibrary(input, library.name, maxBytes, bytes)) continue;
        file.besideFiles.push_back(TextOf(folder / PathOf(library.name)));
        for (SurfaceBaseColour &colour : MtlBaseColours(bytes)) colours.push_back(std::move(colour));
    }
    // The kept object is replaced, not altered. `kept` points into the old one, whose lines are
    // copied into the new one before the assignment lets the old one go.
    if (!colours.empty()) file.kept = std::make_shared<ObjKept>(kept->mtllibs, std::move(colours));
}

bool ReadLibrary(const std::string &input, std::string_view name, uint64_t maxBytes, std::string &bytes) {
    fs::path path;
    // Checked here again because callers may pass a name straight from a mtllib line, without
    // asking LibrariesOf first.
    if (!BeneathPath(name, path)) return false;
    // The error text and the over-limit flag are dropped: callers learn only that the library was
    // not read.
    std::string ignored;
    bool overLimit = false;
    return ReadInputBeneath(FolderPart(input), TextOf(path), UINT64_MAX, maxBytes, bytes, ignored, overLimit);
}

// Keeps the order of the lines and repeats a library that is named twice, unlike ResultMtllibs.
std::vector<NamedLibrary> LibrariesOf(const std::string &input, const std::vector<std::string> &lines) {
    const std::string folder = FolderPart(input);
    std::vector<NamedLibrary> libraries;
    for (const std::string &line : lines)
        for (std::string_view name : Names(line)) libraries.push_back(LookFor(folder, name));
    return libraries;
}

std::vector<std::string> ResultMtllibs(const std::vector<MtllibSource> &inputs, const std::string &output,
                                       std::vector<std::string> *warnings) {
    const fs::path outputFolder = FolderOf(output);
    // Shared by all inputs, so a library that several of them name stays with the first one. Paths
    // are compared as text, without following links.
    std::set<fs::path> seen;  // each library by its absolute, normal path
    std::vector<std::string> result;
    for (const MtllibSource &input : inputs) {
        const fs::path inputFolder = FolderOf(input.path);
        for (const std::string &line : *input.lines) {
            const std::vector<std::string_view> names = Names(line);
            if (names.empty()) continue;  // names no library
            // These six characters are what the length test after the loop measures against: a
            // string no longer than that gained no name, and its line is dropped.
            std::string rewritten = "mtllib";
            bool changed = false;
            for (std::string_view name : names) {
                const fs::path library = PathOf(name);
                // For the input /work/a/fg.obj, m.mtl gives /work/a/m.mtl; with the result in
                // /work/out it is written as ../a/m.mtl.
                const fs::path target = (library.is_absolute() ? library : inputFolder / library).lexically_normal();
                // Entered before the spelling is tested, so a library that gets left out is warned
                // of once, even if named again. A repeat marks the line as changed, which makes
                // the rewritten form without it be used.
                if (!seen.insert(target).second) {
                    changed = true;
                    continue;
                }
                std::string shown(name);
                // An absolute name, or any name when both files share a folder, already points to
                // the right file and keeps its spelling.
                if (!library.is_absolute() && inputFolder != outputFolder) {
                    const fs::path relative = target.lexically_relative(outputFolder);
                    shown = TextOf(relative.empty() ? target : relative);  // no relative way: another drive
                    // The absolute path may spell where the relative one does not, as when a blank
                    // lies in a folder only the relative path has to name; if both fail, the
                    // warning shows the absolute one.
                    if (!Spellable(shown)) shown = TextOf(target);
                    if (!Spellable(shown)) {
                        // Written, it would name other files: left out, and said.
                        if (warnings)
                            warnings->push_back("the material library \"" + std::string(name) + "\" of " + input.path +
                                                " left out: from the result's folder its path (\"" + shown +
                                                "\") holds a blank or '#', which OBJ would read as other names; put "
                                                "the library beside the result");
                        changed = true;
                        continue;
                    }
                    // Stays set once any name of the line has changed, so the whole line is then
                    // rewritten with single blanks.
                    changed = changed || shown != name;
                }
                rewritten.append(" ").append(shown);
            }
            // A line in which nothing changed is kept as it came, spacing and all.
            if (!changed) result.push_back(line);
            else if (rewritten.size() > 6) result.push_back(rewritten);
        }
    }
    return result;
}

}  // namespace tool
