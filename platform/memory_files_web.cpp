#include "platform/memory_files.h"

#include <algorithm>
#include <unordered_map>

namespace tool::memory_files {

namespace {

struct Files {
    std::unordered_map<std::string, std::string> inputs;  // by NormalName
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
    std::string &bytes = TheFiles().inputs[NormalName(name)];
    bytes.assign(size, '\0');
    return bytes.data();
}

const std::string *FindInput(const std::string &name) {
    const auto &inputs = TheFiles().inputs;
    const auto found = inputs.find(NormalName(name));
    return found == inputs.end() ? nullptr : &found->second;
}

void Pieces::Append(std::string_view bytes) {
    while (!bytes.empty()) {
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

void Clear() {
    Files &files = TheFiles();
    std::unordered_map<std::string, std::string>().swap(files.inputs);  // the memory given back, not kept
    std::vector<Output>().swap(files.outputs);
}

}  // namespace tool::memory_files
