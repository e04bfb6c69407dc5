/*
 * Opens a glTF file already in memory, plain JSON or a GLB container, and gives its parsed JSON
 * and a view of each buffer's bytes. Open splits a GLB into its chunks, parses the JSON once its
 * nesting is checked, then handles the buffers in three steps: Add checks each entry and finds its
 * source, ReadExternal reads the external files, and Views cuts each buffer to its declared
 * length. The views point into the caller's bytes or into file.held, so both must outlive them.
 */
#include "formats/gltf/gltf_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "formats/gltf/gltf_base64.h"

namespace tool::gltf {

namespace {

constexpr uint32_t kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;
constexpr int kMaxJsonDepth = 64;  // far beyond any glTF; keeps nesting from exhausting the stack

// The four bytes at `at` must exist: callers check the size first. Without the uint8_t cast a byte
// of 0x80 or more could sign-extend and spoil the higher bits.
uint32_t Le32(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// Nesting deeper than kMaxJsonDepth, found before the parser sees it.
bool TooDeep(std::string_view text) {
    // Brackets inside strings are text, not nesting, so strings have to be tracked too.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 64th level passes, the 65th is refused.
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the depth below zero, but the parser stops at the
            // first of them, so the levels undercounted after it are never parsed.
            --depth;
        }
    }
    return false;
}

bool ParseJson(std::string_view text, nlohmann::json &json, std::string &error) {
    // The comma expression sets the error and returns false in one statement; the functions below
    // fail the same way.
    if (TooDeep(text)) return error = "the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels", false;
    try {
        json = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception &e) {
        std::string what = e.what();
        // The library's messages begin with a bracketed exception id; only the text after it is
        // kept.
        if (const size_t bracket = what.find("] "); what[0] == '[' && bracket != std::string::npos)
            what.erase(0, bracket + 2);
        return error = "not valid JSON: " + what, false;
    }
    if (!json.is_object()) return error = "the JSON is not an object", false;
    const auto asset = json.find("asset");
    if (asset == json.end() || !asset->is_object()) return error = "no \"asset\" object: not a glTF file", false;
    const auto version = asset->find("version");
    if (version == asset->end() || !version->is_string())
        return error = "the asset has no version: not a glTF file", false;
    const std::string v = *version;
    // The dot is part of the match: "2.0" and "2.1" pass, "2" and "20.0" do not.
    if (v.rfind("2.", 0) != 0) return error = "asset version \"" + v + "\": only glTF 2.x is read", false;
    return true;
}

// The container: a 12-byte header, the JSON chunk, then an optional BIN chunk.
bool SplitGlb(const std::string &bytes, std::string_view &json, std::string_view &bin, bool &hasBin,
              std::string &error) {
    // 12 bytes of file header and 8 of chunk header. This also keeps the reads at bytes 4 and 8 in
    // bounds and makes the loop below run at least once, so `json` is set on success.
    if (bytes.size() < 20)
        return error = "a GLB header and first chunk take 20 bytes; the file has " + std::to_string(bytes.size()),
               false;
    if (Le32(bytes, 4) != 2) return error = "GLB version " + std::to_string(Le32(bytes, 4)) + ": only 2 is read", false;
    // Must match exactly: a file cut short and one with bytes after its end both fail.
    if (Le32(bytes, 8) != bytes.size())
        return error = "the GLB header gives a length of " + std::to_string(Le32(bytes, 8)) + " bytes; the file has " +
                       std::to_string(bytes.size()),
               false;
    hasBin = false;
    for (size_t at = 12, chunk = 0; at < bytes.size(); ++chunk) {
        if (bytes.size() - at < 8) return error = "GLB chunk " + std::to_string(chunk) + " has no whole header", false;
        const uint64_t length = Le32(bytes, at), type = Le32(bytes, at + 4);
        // The check above leaves at least 8 bytes, so the subtraction cannot wrap. Comparing with
        // what remains also avoids a sum that could overflow.
        if (length > bytes.size() - at - 8)
            return error = "GLB chunk " + std::to_string(chunk) + " at byte " + std::to_string(at) + " claims " +
                           std::to_string(length) + " bytes; the file holds " + std::to_string(bytes.size() - at - 8) +
                           " after its header",
                   false;
        // A view into `bytes`, not a copy, so it lasts only as long as they do.
        const std::string_view body(bytes.data() + at + 8, size_t(length));
        if (chunk == 0) {
            if (type != kJsonChunk) return error = "the first GLB chunk is not JSON", false;
            json = body;
        } else if (chunk == 1 && type == kBinChunk) {
            bin = body, hasBin = true;
        }  // other chunks are for extensions, and skipped
        // Moves on by at least the 8 header bytes, so an empty chunk cannot stall the loop.
        at += 8 + size_t(length);
    }
    return true;
}

// A data: URI's bytes; only base64 data is read.
bool DecodeDataUri(const std::string &uri, std::string &bytes, std::string &error) {
    const size_t comma = uri.find(',');
    // The marker has to stand right before the first comma, as in "data:;base64,AAAA". Testing
    // comma < 7 first keeps comma - 7 from wrapping.
    if (comma == std::string::npos || comma < 7 || uri.compare(comma - 7, 7, ";base64") != 0)
        return error = "its data: URI is not base64", false;
    if (!DecodeBase64(std::string_view(uri).substr(comma + 1), bytes))
        return error = "its data: URI holds a character that is not base64", false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where a buffer's bytes come from before they are at hand.
struct BufferSource {
    // The buffer's byteLength; Views refuses a source with fewer bytes.
    uint64_t declared = 0;
    std::string_view bytes;  // the BIN chunk or a data: URI's bytes; else those of external[file]
    size_t file = SIZE_MAX;  // an index into the external files, or SIZE_MAX
};

// A file beside the glTF file that buffers name, read once for all of them:
// as far as the longest of them reaches.
struct ExternalFile {
    std::string path;  // as the first buffer naming it spells it
    // The buffer that a failed read is reported under.
    size_t firstBuffer;
    uint64_t length;
};

// The same file however its name is spelt between separators: "a//b",
// "./a/b" and "a\\b" all name a/b.
std::string FileKey(const std::string &path) {
    std::string key;
    size_t start = 0;
    // With "./a//b" the parts are ".", "a", "" and "b"; the first and third are dropped, giving
    // "a/b". After the last part start is size + 1, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (!part.empty() && part != ".") key.append(key.empty() ? "" : "/").append(part);
        start = end + 1;
    }
    return key;
}

// A buffer's source, its text checked; an external file it names joins
// `external`, once by its key. Decoded data: URIs are kept in `held`.
class BufferSources {
public:
    BufferSources(const std::string_view *bin, const FileAccess *files, std::deque<std::string> &held)
        : bin_(bin), files_(files), held_(held) {}

    // Call once per buffer, in the array's order: Views numbers the buffers by their place in
    // sources_.
    bool Add(const nlohmann::json &buffer, size_t index, std::string &error);
    // Each external file read once, its bytes then in `held`; `read` gains their count.
    bool ReadExternal(uint64_t &read, std::string &error);
    // The buffers, each exactly its byteLength.
    bool Views(std::vector<std::string_view> &buffers, std::string &error) const;

private:
    // Null when there is no BIN chunk.
    const std::string_view *bin_;
    // Null when external files may not be read; Add then refuses a buffer that names one.
    const FileAccess *files_;
    // Views are taken of these strings while more are added. A deque growing at its end leaves its
    // elements where they are; a vector could move them and leave views of short strings dangling.
    std::deque<std::string> &held_;
    std::vector<BufferSource> sources_;
    std::vector<ExternalFile> external_;
    // Parallel to external_, filled by ReadExternal.
    std::vector<std::string_view> externalBytes_;
    // FileKey of a path to its index in external_.
    std::unordered_map<std::string, size_t> externalByKey_;
};

bool BufferSources::Add(const nlohmann::json &buffer, size_t index, std::string &error) {
    const std::string element = "buffer " + std::to_string(index);
    if (!buffer.is_object()) return error = element + " is not an object", false;
    const auto length = buffer.find("byteLength");
    // Negative numbers and fractions are not unsigned, so they fail here as well.
    if (length == buffer.end() || !length->is_number_unsigned())
        return error = element + " has no byteLength (a count of bytes)", false;
    BufferSource source{*length};
    const auto uri = buffer.find("uri");
    if (uri == buffer.end()) {
        // Only the first buffer can stand for the BIN chunk, and only when the file has one.
        if (index != 0 || !bin_) return error = element + " has no uri and is not a GLB's BIN chunk", false;
        source.bytes = *bin_;
    } else {
        if (!uri->is_string()) return error = element + ": its uri is not a string", false;
        const std::string text = *uri;
        std::string path, why;
        if (text.rfind("data:", 0) == 0) {
            if (!DecodeDataUri(text, held_.emplace_back(), why)) return error = element + ": " + why, false;
            source.bytes = held_.back();
        } else if (const std::string fault = ExternalUriFault(text, path); !fault.empty()) {
            return error = element + ": its uri \"" + text + "\" " + fault, false;
        } else if (!files_) {
            return error = element + ": external buffers cannot be read here", false;
        } else {
            // A new key gets the index its entry is about to take; a known key keeps its old index
            // and `made` is false.
            const auto [found, made] = externalByKey_.try_emplace(FileKey(path), external_.size());
            if (made) external_.push_back({path, index, 0});
            ExternalFile &file = external_[found->second];
            // If two buffers declare 100 and 300 bytes of one file, it is read once for 300 and
            // each buffer takes its own length from the start.
            file.length = std::max(file.length, source.declared);
            source.file = found->second;
        }
    }
    sources_.push_back(source);
    return true;
}

// Runs after the last Add, because a later buffer can still raise a file's length, and before
// Views, which looks up externalBytes_.
bool BufferSources::ReadExternal(uint64_t &read, std::string &error) {
    for (const ExternalFile &file : external_) {
        std::string why;
        if (!files_->Read(file.path, file.length, held_.emplace_back(), why))
            return error = "buffer " + std::to_string(file.firstBuffer) + ": " + why, false;
        externalBytes_.push_back(held_.back());
        read += held_.back().size();
    }
    return true;
}

bool BufferSources::Views(std::vector<std::string_view> &buffers, std::string &error) const {
    buffers.clear();
    for (const BufferSource &source : sources_) {
        const std::string_view bytes = source.file == SIZE_MAX ? source.bytes : externalBytes_[source.file];
        // A BIN chunk may be padded by up to 3 bytes; any buffer may hold more than it declares.
        if (bytes.size() < source.declared)
            return error = "buffer " + std::to_string(buffers.size()) + " declares " + std::to_string(source.declared) +
                           " bytes but holds " + std::to_string(bytes.size()),
                   false;
        // The size was checked just above, so the cast to size_t loses nothing.
        buffers.push_back(bytes.substr(0, size_t(source.declared)));
    }
    return true;
}

}  // namespace

// Returns the fault as words that follow the quoted uri in a message, or an empty string if there
// is none. Escapes are decoded before the checks, so "%2e%2e/x" is judged as "../x", the same path
// that would be opened.
std::string ExternalUriFault(const std::string &uri, std::string &path) {
    path.clear();
    for (size_t i = 0; i < uri.size(); ++i) {
        // A '%' without two hex digits after it, as in "100%", is kept as it stands.
        if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 && HexDigit(uri[i + 2]) >= 0) {
            path.push_back(char(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2])));
            i += 2;
        } else {
            path.push_back(uri[i]);
        }
    }
    // Has to come before path[0] is looked at.
    if (path.empty()) return "is empty";
    if (path.find('\0') != std::string::npos) return "holds a NUL byte";
    if (path.find(':') != std::string::npos) return "has a scheme or drive; only files beside the glTF file are read";
    if (path[0] == '/' || path[0] == '\\') return "is absolute; only files beside the glTF file are read";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        // Compares whole parts between separators: "a/../b" is refused, "a..b" passes.
        if (path.compare(start, end - start, "..") == 0)
            return "leads out of the glTF file's folder (\"..\"); only files beside it or below are read";
        start = end + 1;
    }
    return {};
}

bool Open(const std::string &bytes, const FileAccess *files, File &file, std::string &error) {
    // For plain JSON the whole file is the text; SplitGlb narrows it to the first chunk.
    std::string_view json = bytes, bin;
    bool hasBin = false;
    const bool glb = IsGlb(bytes);
    if (glb && !SplitGlb(bytes, json, bin, hasBin, error)) return false;
    // Starts as the size of the file itself; ReadExternal adds the bytes of the external files.
    file.bytes = bytes.size();
    if (!ParseJson(json, file.json, error)) return false;
    const auto buffers = file.json.find("buffers");
    // A file without buffers is accepted, and file.buffers is left as it was.
    if (buffers == file.json.end()) return true;
    if (!buffers->is_array()) return error = "\"buffers\" is not an array", false;
    // Passing null rather than an empty view keeps a missing BIN chunk apart from one of zero
    // length.
    BufferSources sources(hasBin ? &bin : nullptr, files, file.held);
    for (size_t i = 0; i < buffers->size(); ++i)
        if (!sources.Add((*buffers)[i], i, error)) return false;
    return sources.ReadExternal(file.bytes, error) && sources.Views(file.buffers, error);
}

}  // namespace tool::gltf

namespace tool {

bool IsGlb(std::string_view bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0; }

bool IsGltfJson(std::string_view bytes) {
    // A UTF-8 byte order mark may precede the text. compare clamps its count, so input shorter
    // than three bytes is simply unequal.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.remove_prefix(3);
    // Looks no further than the first character that is not white space; whether the rest is glTF
    // is left to Open.
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '{';
}

}  // namespace tool
