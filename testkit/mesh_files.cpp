/*
 * Wraps the stream and buffer based format code for callers that have a path or want one string.
 * Reading loads the whole file into memory and hands it to the parser under the file's display
 * name; writing gathers the writer's pieces through a sink that appends to a string.
 */
#include "testkit/mesh_files.h"

#include <new>

#include "platform/input_file.h"

namespace tool {

namespace {

template <typename Parse>
bool ReadWith(const std::string &path, std::string &error, const Parse &parse) {
    std::string bytes;
    if (!ReadInputFile(path, kDefaultMaxInputBytes, bytes, error)) return false;
    try {
        return parse(bytes, InputName(path));
    } catch (const std::bad_alloc &) {
        // Running out of memory while parsing becomes an ordinary error, so callers have one
        // failure path.
        return error = OutOfMemoryParsing(path), false;
    }
}

}  // namespace

bool ReadObj(const std::string &path, sim::Document &document, uint32_t layer, ObjInfo &info, std::string &error) {
    return ReadWith(path, error, [&](const std::string &bytes, const std::string &name) {
        return ParseObj(bytes, name, document, layer, info, error);
    });
}

bool ReadLwo(const std::string &path, sim::Document &document, LwoObject &object, std::string &error) {
    return ReadWith(path, error, [&](const std::string &bytes, const std::string &name) {
        return ParseLwo(bytes, name, document, object, error);
    });
}

ContentSink AppendTo(std::string &bytes) {
    // The sink keeps a reference, so the string must outlive it.
    return [&bytes](std::string_view piece) { return bytes.append(piece), true; };
}

std::string FormatObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs,
                      std::string *refusal, std::vector<std::string> *warnings) {
    std::string text;
    // Pieces may have arrived before a refusal, and they must not pass for a whole file.
    if (!WriteObj(document, layer, mtllibs, AppendTo(text), refusal, 1, warnings)) text.clear();
    return text;
}

bool FormatLwo(const sim::Document &document, const LwoObject &object, std::string &bytes, std::string &error,
               unsigned threads) {
    // The sink only appends, so old content has to go first.
    bytes.clear();
    return WriteLwo(document, object, AppendTo(bytes), error, threads);
}

}  // namespace tool
