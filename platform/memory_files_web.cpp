/*
 * Keeps the web build's inputs and outputs in one static Files object, which the functions here
 * share. Inputs are stored and looked up under their NormalName, so different spellings of a name
 * meet in one entry; outputs keep the name given and their order, and a repeated name adds a
 * second entry.
 */
#include "platform/memory_files.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace tool::memory_files {

namespace {

// A name is in `inputs` or in `withoutRoom`, not in both: AddInput takes it out of one when it
// puts it in the other.
struct Files {
    std::unordered_map<std::string, std::string> inputs;  // by NormalName
    std::unordered_set<std::string> withoutRoom;          // by NormalName
    std::vector<Output> outputs;
};

Files &TheFiles() {
    static Files files;
    return files;
}

}  // namespace

std::string NormalName(std::string_view name) {
    std::string normal;
    if (!name.empty() && name.front() == '/') normal = "/";  // an absolute name stays one
    size_t at = 0;
    // `at` may equal the size, which gives one last empty entry and ends the loop. "/a/" gives "",
    // "a" and "", and becomes "/a".
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view entry = name.substr(at, end - at);
        if (!entry.empty() && entry != ".") {
            if (!normal.empty() && normal.back() != '/') normal += '/';
            normal += entry;
        }
        at = end + 1;
    }
    return normal;
}

char *AddInput(const std::string &name, size_t size) {
    Files &files = TheFiles();
    const std::string normal = NormalName(name);
    // The old bytes go first, so that their memory can serve the new ones.
    files.inputs.erase(normal);
    try {
        std::string &bytes = files.inputs[normal];
        bytes.resize(size);
        files.withoutRoom.erase(normal);
        return bytes.data();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    // A failed resize leaves an empty entry behind, which FindInput would hand out as an empty
    // input.
    files.inputs.erase(normal);
    files.withoutRoom.insert(normal);  // a name's few bytes: had they no room either, the run fails as out of memory
    return nullptr;
}

bool LackedRoom(const std::string &name) { return TheFiles().withoutRoom.count(NormalName(name)) > 0; }

const std::string *FindInput(const std::string &name) {
    const auto &inputs = TheFiles().inputs;
    const auto found = inputs.find(NormalName(name));
    return found == inputs.end() ? nullptr : &found->second;
}

void Pieces::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        // A new piece starts once the last is full: 40 MiB appended to nothing makes pieces of 32
        // and 8, and 30 MiB more fills the second with 24 and starts a third with 6.
        if (pieces.empty() || pieces.back().size() == kPieceBytes) pieces.emplace_back();
        std::string &last = pieces.back();
        const size_t taken = std::min(bytes.size(), kPieceBytes - last.size());
        last.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
    }
}

void PutOutput(const std::string &name, Pieces bytes) {
    TheFiles().outputs.push_back(Output{name, std::move(bytes)});
}

const std::vector<Output> &Outputs() { return TheFiles().outputs; }

// Pointers from AddInput and FindInput, and references to elements of Outputs, are invalid after
// this.
void Clear() {
    Files &files = TheFiles();
    std::unordered_map<std::string, std::string>().swap(files.inputs);  // the memory given back, not kept
    files.withoutRoom.clear();
    std::vector<Output>().swap(files.outputs);
}

}  // namespace tool::memory_files
