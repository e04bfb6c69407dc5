/*
 * Finds materials that the foreground's and the background's libraries define differently under
 * one name, and moves the copies to a new name. FindMaterialClashes reads both sets of libraries
 * through Materials, compares the definitions as normalised text and returns the renames with a
 * warning for each. RenameOnCopies then applies those renames to the document, so it has to run
 * after the copies exist and with the list the first step returned.
 */
#include "cli/material_clashes.h"

#include <map>
#include <sstream>
#include <unordered_set>

#include "cli/material_libraries.h"

namespace tool {

namespace {

// With the carriage return counted as blank, a library with CRLF line ends compares equal to the
// same one with LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> Words(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // A '#' ends the line even inside a word: "Kd 1 0 0#red" gives Kd, 1, 0 and 0.
        if (c == '#') break;
        if (IsBlank(c)) {
            if (!word.empty()) words.push_back(word), word.clear();
        } else word += c;
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

struct Definition {
    std::string library;  // as the input names it
    std::string text;     // its statements, one per line, blanks made single
};

// The materials the input's libraries define (the first definition of a name counts).
std::map<std::string, Definition> Materials(const MtllibSource &input) {
    std::map<std::string, Definition> materials;
    for (const std::string &line : *input.lines) {
        std::vector<std::string> names = Words(line);
        // Word 0 is the keyword, so the library names start at 1.
        for (size_t n = 1; n < names.size(); ++n) {
            std::string bytes;
            if (!ReadLibrary(input.path, names[n], input.maxBytes, bytes)) continue;
            std::istringstream file(bytes);
            // Null until a newmtl opens a new material, and null again under a repeated name, so
            // statements before the first newmtl and those of later duplicates are dropped.
            Definition *current = nullptr;
            for (std::string text; std::getline(file, text);) {
                std::vector<std::string> words = Words(text);
                if (words.empty()) continue;
                if (words[0] == "newmtl") {
                    std::string name;
                    // A name of several words is joined by single blanks, whatever spacing the
                    // library has.
                    for (size_t w = 1; w < words.size(); ++w) name += (w > 1 ? " " : "") + words[w];
                    auto [at, fresh] = materials.try_emplace(name, Definition{names[n], {}});
                    current = fresh ? &at->second : nullptr;
                    continue;
                }
                if (!current) continue;
                // "Kd 1  0 0 # red" and "Kd 1 0 0" give the same line, but "Kd 1.0 0 0" does not:
                // definitions are compared as text, not as numbers, and the order of statements
                // counts.
                for (size_t w = 0; w < words.size(); ++w) current->text += (w ? " " : "") + words[w];
                current->text += '\n';
            }
        }
    }
    return materials;
}

}  // namespace

MaterialClashes FindMaterialClashes(const MtllibSource &foreground, const MtllibSource &background,
                                    const std::vector<std::string> &used, const std::vector<std::string> &taken) {
    MaterialClashes clashes;
    // A clash needs a definition on both sides, so when either has no mtllib lines no library is
    // read.
    if (background.lines->empty() || foreground.lines->empty()) return clashes;
    const auto fg = Materials(foreground), bg = Materials(background);
    std::unordered_set<std::string> names(taken.begin(), taken.end());
    for (const std::string &name : used) {
        const auto mine = bg.find(name), theirs = fg.find(name);
        if (mine == bg.end() || theirs == fg.end() || mine->second.text == theirs->second.text) continue;
        std::string resultName = name;
        // This relies on `taken` holding the name itself, which makes the loop run at least once.
        // Steel becomes "Steel (background)", or "Steel (background 2)" if that is taken as well.
        for (int k = 1; names.count(resultName); ++k)
            resultName = name + (k == 1 ? std::string(" (background)") : " (background " + std::to_string(k) + ")");
        // Keeps a later clash in this loop from being given the same new name.
        names.insert(resultName);
        clashes.renamed.emplace_back(name, resultName);
        clashes.warnings.push_back("the background's material \"" + name + "\" (" + mine->second.library + " of " +
                                   background.path + ") is not the foreground's of that name (" +
                                   theirs->second.library + "): the copies carry it as \"" + resultName +
                                   "\", which no library defines yet");
    }
    return clashes;
}

void RenameOnCopies(sim::Document &document, uint32_t layer, uint32_t firstCopy,
                    const std::vector<std::pair<std::string, std::string>> &renamed) {
    if (renamed.empty()) return;
    // Sized before any new name is set on a polygon, so the old names must already be surfaces of
    // the document.
    std::vector<int64_t> renamedTo(document.surfaceCount(), -1);  // by surface index: into renamed
    for (size_t r = 0; r < renamed.size(); ++r) renamedTo[document.InternSurface(renamed[r].first)] = int64_t(r);
    for (uint32_t p = firstCopy; p < document.layer(layer).polygonCount(); ++p) {
        const uint32_t surface = document.layer(layer).polygon(p).surface;
        // New names may add surfaces past the end of the table; the bound check leaves polygons
        // with such an index alone.
        if (surface < renamedTo.size() && renamedTo[surface] >= 0)
            document.SetSurface(layer, p, renamed[size_t(renamedTo[surface])].second);
    }
}

}  // namespace tool
