/*
 * Parses OBJ text line by line into one layer of a document. Parse splits a line into words and
 * acts on the keyword: vertices and UVs go into tables in file order, and faces look them up
 * through Index, so an element must be defined before a face uses it. A face takes the surface
 * named by the latest usemtl. The first fault ends the parse with the file name and line number in
 * the error, and nothing here takes back what was added before it.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <string_view>

#include "tools/input_file.h"
#include "tools/obj_format.h"

namespace tool {

namespace {

struct Corner {
    long point = 0;  // index into the file's points, from 0
    long uv = -1;    // index into the file's UVs, or -1
};

class ObjParser {
public:
    ObjParser(const std::string &name, sim::Document &document, uint32_t layer, ObjInfo &info)
        : name_(name), document_(document), layer_(layer), info_(info) {}

    bool Parse(std::string_view text, std::string &error);

private:
    // Returns false so that a caller can report and leave in one statement. The text waits in
    // error_ until Parse copies it out.
    bool Fail(const std::string &what) {
        error_ = name_ + ":" + std::to_string(line_) + ": " + what;
        return false;
    }
    static std::vector<std::string_view> Words(std::string_view line);
    // The words after the keyword, joined by single spaces ("Default" if none).
    static std::string Rest(const std::vector<std::string_view> &words) {
        if (words.size() < 2) return "Default";
        std::string joined(words[1]);
        for (size_t i = 2; i < words.size(); ++i) joined.append(" ").append(words[i]);
        return joined;
    }
    bool Number(std::string_view word, double &value);
    bool Index(std::string_view word, size_t count, const char *kind, long &index);
    bool Vertex(const std::vector<std::string_view> &words);
    bool TextureVertex(const std::vector<std::string_view> &words);
    bool Face(const std::vector<std::string_view> &words);
    void Warn(const std::string &warning);

    std::string name_;
    sim::Document &document_;
    uint32_t layer_;
    ObjInfo &info_;
    size_t line_ = 0;
    std::string error_;
    std::string surface_ = "Default";
    // Faces must go through this table, as the document hands out its own point numbers.
    std::vector<uint32_t> points_;  // file point → document point
    std::vector<std::array<float, 2>> uvs_;
    // Stays -1 until the first vt line, so a file without UVs adds no UV map.
    int uvMap_ = -1;
    // Normals are counted but not stored; the count lets Face check the range of normal indices.
    size_t normals_ = 0;
    bool repeatWarned_ = false;
};

// The words are views into the text, which must outlive them. A carriage return counts as blank,
// so CRLF files need no other care.
std::vector<std::string_view> ObjParser::Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ObjParser::Number(std::string_view word, double &value) {
    const char *first = word.data(), *last = word.data() + word.size();
    // from_chars does not accept a leading plus, so it is skipped here.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return Fail("malformed number \"" + std::string(word) + "\"");
    // from_chars reads "inf" and "nan" without an error, so they are refused here.
    if (!std::isfinite(value)) return Fail("\"" + std::string(word) + "\" is not a finite number");
    return true;
}

// OBJ indices count from 1; negative ones count back from the latest element.
bool ObjParser::Index(std::string_view word, size_t count, const char *kind, long &index) {
    long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || word.empty())
        return Fail(std::string("malformed ") + kind + " index \"" + std::string(word) + "\"");
    if (value == 0) return Fail(std::string(kind) + " index 0: OBJ indices start at 1");
    // With 5 elements so far, 2 resolves to 1 and -1 to 4, while 6 and -6 resolve to 5 and -1 and
    // fail the range check.
    long resolved = value > 0 ? value - 1 : long(count) + value;
    if (resolved < 0 || resolved >= long(count))
        return Fail(std::string(kind) + " index " + std::string(word) + " is out of range (" + std::to_string(count) +
                    " defined so far)");
    index = resolved;
    return true;
}

bool ObjParser::Vertex(const std::vector<std::string_view> &words) {
    // The keyword is one of the words, so 4 to 8 words mean 3 to 7 values.
    if (words.size() < 4 || words.size() > 8) return Fail("a vertex takes 3 coordinates (with optional w or colour)");
    sim::Vec3 position{};
    for (size_t i = 1; i < words.size(); ++i) {
        double value = 0;
        if (!Number(words[i], value)) return false;
        // Values after the third must still be valid numbers, but they are dropped.
        if (i <= 3) position[i - 1] = value;
    }
    points_.push_back(document_.AddPoint(layer_, position));
    return true;
}

bool ObjParser::TextureVertex(const std::vector<std::string_view> &words) {
    if (words.size() < 2 || words.size() > 4) return Fail("a texture vertex takes 1 to 3 coordinates");
    // A missing second coordinate stays 0.
    std::array<float, 2> uv{0, 0};
    for (size_t i = 1; i < words.size(); ++i) {
        const char *first = words[i].data(), *last = first + words[i].size();
        if (first != last && *first == '+') ++first;
        // Parsed directly as float, so the text is rounded once and not through a double.
        float value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last) return Fail("malformed number \"" + std::string(words[i]) + "\"");
        if (!std::isfinite(value)) return Fail("\"" + std::string(words[i]) + "\" is not a finite number");
        // A third coordinate is checked and then dropped.
        if (i <= 2) uv[i - 1] = value;
    }
    uvs_.push_back(uv);
    if (uvMap_ < 0) uvMap_ = int(document_.AddVMap(LWVMAP_TXUV, kUVMapName, 2));
    return true;
}

// Reads all corners before it touches the document, so a face with a bad index adds no polygon.
// UVs are stored after the polygon exists, since a per-polygon value needs its number.
bool ObjParser::Face(const std::vector<std::string_view> &words) {
    if (words.size() < 2) return Fail("a face needs at least one corner");
    std::vector<Corner> corners;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i];
        // A corner is "7", "7/2", "7//5" or "7/2/5". Without a slash, substr takes the whole word
        // as the vertex index.
        size_t slash = word.find('/');
        Corner corner;
        if (!Index(word.substr(0, slash), points_.size(), "vertex", corner.point)) return false;
        if (slash != std::string_view::npos) {
            std::string_view rest = word.substr(slash + 1);
            size_t second = rest.find('/');
            std::string_view uv = rest.substr(0, second);
            // In "7//5" the UV part is empty, and corner.uv keeps its -1.
            if (!uv.empty() && !Index(uv, uvs_.size(), "texture vertex", corner.uv)) return false;
            if (second != std::string_view::npos) {
                long unused = 0;
                std::string_view normal = rest.substr(second + 1);
                // The normal index is checked like the others, though its value is not used.
                if (!normal.empty() && !Index(normal, normals_, "normal", unused)) return false;
            }
        }
        corners.push_back(corner);
    }
    std::vector<uint32_t> points;
    for (const Corner &corner : corners) points.push_back(points_[size_t(corner.point)]);
    const uint32_t polygon = document_.AddPolygon(layer_, points, surface_);
    for (size_t c = 0; c < corners.size(); ++c) {
        const Corner &corner = corners[c];
        // A corner with a UV index proves that a vt line was read, so from here on uvMap_ is set.
        if (corner.uv < 0) continue;
        const float *uv = uvs_[size_t(corner.uv)].data();
        uint32_t point = points_[size_t(corner.point)];
        // A point holds one value for a polygon: where it stands at several
        // corners of one polygon, the first of them with a UV decides it.
        auto earlier = std::find_if(corners.begin(), corners.begin() + long(c),
                                    [&](const Corner &other) { return other.point == corner.point && other.uv >= 0; });
        if (earlier != corners.begin() + long(c)) {
            const float *first = uvs_[size_t(earlier->uv)].data();
            // Equal UVs at the repeated corner lose nothing and raise no warning. Differing ones
            // are reported once per parse.
            if ((first[0] != uv[0] || first[1] != uv[1]) && !repeatWarned_) {
                Warn("line " + std::to_string(line_) + ": a point at two corners of one face with two UVs keeps the first");
                repeatWarned_ = true;
            }
            continue;
        }
        float own[2];
        // The first UV a point gets becomes its shared value. If face 0 gives a point (0,0) and
        // face 1 gives it (1,0), the point keeps (0,0) and face 1 stores (1,0) as its own; a face
        // that repeats (0,0) stores nothing more.
        if (!document_.GetPointValue(uint32_t(uvMap_), layer_, point, own))
            document_.WritePointValue(uint32_t(uvMap_), layer_, point, uv);
        else if (own[0] != uv[0] || own[1] != uv[1])
            document_.WritePolygonValue(uint32_t(uvMap_), layer_, polygon, point, uv);
    }
    return true;
}

void ObjParser::Warn(const std::string &warning) { info_.warnings.push_back(name_ + ": " + warning); }

bool ObjParser::Parse(std::string_view text, std::string &error) {
    std::string_view rest = text;
    while (!rest.empty()) {
        // Counted before any line is skipped, so blank and comment lines keep the reported number
        // equal to the one in the file.
        ++line_;
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline is still parsed; the empty rest then ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // Names go to the host as C strings, which a NUL would cut short.
        if (line.find('\0') != std::string_view::npos) {
            Fail("a NUL byte is not text");
            error = error_;
            return false;
        }
        std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        std::string_view keyword = words[0];
        bool ok = true;
        if (keyword == "v") ok = Vertex(words);
        else if (keyword == "vt") ok = TextureVertex(words);
        else if (keyword == "f") ok = Face(words);
        else if (keyword == "usemtl") surface_ = Rest(words);
        else if (keyword == "mtllib") info_.mtllibs.emplace_back(line);
        else if (keyword == "vn") {
            // The counter goes up at every vn line, but only the first one warns.
            if (normals_++ == 0) Warn("vertex normals are dropped (copies would carry them unrotated)");
        } else if (keyword == "p" || keyword == "l" || keyword == "curv" || keyword == "curv2" || keyword == "surf")
            ok = Fail("\"" + std::string(keyword) + "\" elements are not supported; only faces are");
        // o, g, s, vp, cstype and the like do not change the mesh.
        if (!ok) {
            error = error_;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseObj(const std::string &text, const std::string &name, sim::Document &document, uint32_t layer,
              ObjInfo &info, std::string &error) {
    std::string_view body = text;
    // A UTF-8 byte-order mark is no part of the first line's keyword.
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    // The parser lives for this call only, so indices and the current surface start afresh for
    // each text.
    return ObjParser(name, document, layer, info).Parse(body, error);
}

bool ReadObj(const std::string &path, sim::Document &document, uint32_t layer, ObjInfo &info, std::string &error) {
    std::string text;
    if (!ReadInputFile(path, kDefaultMaxInputBytes, text, error)) return false;
    // Running out of memory becomes an ordinary error text, so the caller has one result to test.
    try {
        return ParseObj(text, InputName(path), document, layer, info, error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryReading(path), false;
    }
}

}  // namespace tool
