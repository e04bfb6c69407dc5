// The OBJ reader: one pass over the text, line by line, into the layer. The
// words of a line and the corners of a face go into buffers kept from line
// to line, so reading allocates only as the document grows. Faces (`f`)
// become polygons as they are; a point element (`p`) becomes a one-point
// polygon per vertex and a line (`l`) a two-point polygon per segment, the
// polygons Modeler makes of them. A corner's `vt` and `vn` go into the UV
// and normal maps, per point where the point's corners agree, else per
// polygon. `g`, `o` and `s` lines give the polygons that follow their tags;
// what has no place in the document is counted and warned of once, at the
// end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "sim/document/text.h"
#include "platform/progress_hook.h"
#include "formats/gltf/gltf_frame.h"
#include "formats/obj/obj_format.h"
#include "formats/obj/obj_text.h"
#include "formats/vertex_normals.h"
#include "numbers/number_text.h"

namespace tool {

namespace {

// A well-formed number beyond what its type holds: too large, or so near
// zero that it would read as 0.
std::string OutOfRange(std::string_view word, const char *largest, const char *smallest) {
    const size_t exponent = word.find_first_of("eE");
    const bool small = exponent != std::string_view::npos && exponent + 1 < word.size() && word[exponent + 1] == '-';
    return "number \"" + std::string(word) + "\" is out of range: " +
           (small ? std::string("nearer zero than ") + smallest + ", the least"
                  : std::string("beyond ") + largest + ", the most") +
           " it can hold";
}

struct Corner {
    long point = 0;    // index into the file's points, from 0
    long uv = -1;      // index into the file's UVs, or -1
    long normal = -1;  // index into the file's normals, or -1
};

// The values of one kind that faces name by index (`vt`, `vn`): as the file
// lists them, and the vertex map they go into (-1 until the first).
struct IndexedValues {
    int dim;
    const char *plural;         // in the warning of a point with two of them at one face: "UVs"
    std::vector<float> values;  // dim per element
    int map = -1;
    // Per file point, for the polygon being read: the element its first corner with one took (-1: none yet).
    std::vector<long> decided;
    bool repeatWarned = false;
    size_t count() const { return values.size() / size_t(dim); }
    const float *at(long element) const { return values.data() + size_t(element) * size_t(dim); }
};

class ObjParser {
public:
    ObjParser(const std::string &name, sim::Document &document, uint32_t layer, ObjInfo &info, NumbersFrame frame)
        : name_(name), document_(document), layer_(layer), info_(info),
          rightHanded_(frame == NumbersFrame::RightHanded) {}

    bool Parse(std::string_view text, std::string &error);
    // The warnings about what the file held that the document does not keep.
    void WarnOfDrops();

private:
    // The error, naming the file and line; `what` in parts (text, names, numbers as text).
    template <typename... Parts>
    bool Fail(const Parts &...what) {
        error_.clear();
        sim::Append(error_, name_, ":", std::to_string(line_), ": ", what...);
        return false;
    }
    // The line's words, into words_.
    void Split(std::string_view line);
    // The surface of the faces that follow: the words after the keyword,
    // joined by single spaces ("Default" if none).
    void UseSurface(const std::vector<std::string_view> &words) {
        if (words.size() < 2) surface_ = "Default";
        else surface_.assign(words[1]);
        for (size_t i = 2; i < words.size(); ++i) surface_.append(" ").append(words[i]);
        surfaceIndex_ = -1;
    }
    // The words after the keyword joined by single spaces: the name a `g`
    // or `o` line gives (empty if none).
    static std::string NameOf(const std::vector<std::string_view> &words);
    // The tag of `type` the polygons that follow take; empty: none.
    void SetTag(std::string &current, std::string name) {
        if (name != current) current = std::move(name), tagSet_ = -1;
    }
    void Smoothing(const std::vector<std::string_view> &words);
    bool Number(std::string_view word, double &value);
    bool Index(std::string_view word, size_t count, const char *kind, long &index);
    bool Vertex(const std::vector<std::string_view> &words);
    bool TextureVertex(const std::vector<std::string_view> &words);
    bool VertexNormal(const std::vector<std::string_view> &words);
    // A word as a 32-bit float (what UVs and normals are), or false saying why.
    bool Float(std::string_view word, float &value);
    // The corners of an f, l or p line, into corners_.
    bool Corners(const std::vector<std::string_view> &words);
    bool Face(const std::vector<std::string_view> &words);
    bool Line(const std::vector<std::string_view> &words);
    bool PointElement(const std::vector<std::string_view> &words);
    // A polygon of the current surface on `count` corners from corners_[first].
    void AddPolygon(size_t first, uint32_t count);
    // The polygon's corners' values of one kind (Corner::*index names them) into its map.
    void AddValues(uint32_t polygon, size_t first, uint32_t count, IndexedValues &kind, long Corner::*index);
    void Warn(const std::string &warning);
    // An OBJ statement the tool has no place for, counted by keyword.
    void Unsupported(std::string_view keyword) { ++unsupported_[std::string(keyword)]; }
    // A line that begins with no OBJ keyword.
    void NotObj(std::string_view keyword) {
        if (notObj_++ == 0) firstNotObj_ = line_;
        hasNewmtl_ = hasNewmtl_ || keyword == "newmtl";
    }

    std::string name_;
    sim::Document &document_;
    uint32_t layer_;
    ObjInfo &info_;
    const bool rightHanded_;  // the file's numbers are turned into the document's frame (gltf_frame.h)
    size_t line_ = 0;
    std::string error_;
    std::string surface_ = "Default";
    int64_t surfaceIndex_ = -1;     // surface_ in the document, once a face has used it
    std::vector<uint32_t> points_;  // file point → document point
    IndexedValues uvs_{2, "UVs"}, normals_{3, "normals"};
    int colorMaps_[2] = {-1, -1};  // RGB, RGBA
    // The tags of the polygons that follow, and their set in the document (-1: not looked up).
    std::string object_, part_, smoothing_;
    int64_t tagSet_ = 0;
    // What is dropped, for the warnings; and the lines that were no OBJ.
    size_t weights_ = 0, uvDepths_ = 0, normalsOnLines_ = 0;
    std::map<std::string, size_t> unsupported_;
    size_t statements_ = 0, notObj_ = 0, firstNotObj_ = 0;
    bool hasNewmtl_ = false;
    bool repeatWarned_ = false;
    // Kept from line to line:
    std::vector<std::string_view> words_;
    std::vector<Corner> corners_;
    std::vector<uint32_t> facePoints_;
    // Per file point, for the polygon and kind of value being read: whether
    // it has stood at a corner of it yet (seenIn_ equals polygonSerial_) and
    // at which corner first (its value there is IndexedValues::decided).
    // Sized to the points as they come, so a corner costs O(1) however many
    // a polygon has.
    uint64_t polygonSerial_ = 0;
    std::vector<uint64_t> seenIn_;
    std::vector<uint32_t> firstCornerOf_;
};

// Words are separated by spaces, tabs and carriage returns; every other
// byte (even other control characters) belongs to a word.
inline bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\r'); }

void ObjParser::Split(std::string_view line) {
    words_.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsSeparator(line[i])) ++i;
        if (i > start) words_.push_back(line.substr(start, i - start));
    }
}

bool ObjParser::Number(std::string_view word, double &value) {
    const char *first = word.data(), *last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = numbers::FromChars(first, last, value);
    if (ec == std::errc::result_out_of_range && end == last) return Fail(OutOfRange(word, "1.8e308", "4.9e-324"));
    if (ec != std::errc() || end != last) return Fail("malformed number \"", word, "\"");
    if (!std::isfinite(value)) return Fail("\"", word, "\" is not a finite number");
    return true;
}

// OBJ indices count from 1; negative ones count back from the latest element.
bool ObjParser::Index(std::string_view word, size_t count, const char *kind, long &index) {
    long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || word.empty())
        return Fail("malformed ", kind, " index \"", word, "\"");
    if (value == 0) return Fail(kind, " index 0: OBJ indices start at 1");
    long resolved = value > 0 ? value - 1 : long(count) + value;
    if (resolved < 0 || resolved >= long(count))
        return Fail(kind, " index ", word, " is out of range (", std::to_string(count), " defined so far)");
    index = resolved;
    return true;
}

// x y z, then a weight w (dropped) or a colour r g b, or r g b a.
bool ObjParser::Vertex(const std::vector<std::string_view> &words) {
    if (words.size() < 4 || words.size() > 8 || words.size() == 6)
        return Fail("a vertex takes 3 coordinates, then a weight or an RGB or RGBA colour");
    double numbers[7] = {};
    for (size_t i = 1; i < words.size(); ++i)
        if (!Number(words[i], numbers[i - 1])) return false;
    if (rightHanded_) gltf::SwapFrame(numbers);
    const uint32_t point = document_.AddPoint(layer_, {numbers[0], numbers[1], numbers[2]});
    points_.push_back(point);
    if (words.size() == 5) {
        weights_ += numbers[3] != 1.0;
        return true;
    }
    if (words.size() < 7) return true;
    for (size_t i = 3; i < words.size() - 1; ++i)
        if (std::fabs(numbers[i]) > double(std::numeric_limits<float>::max()))
            return Fail("the colour value \"", words[i + 1], "\" is beyond the range of 32-bit floats, which hold it");
    const bool alpha = words.size() == 8;
    int &map = colorMaps_[alpha];
    if (map < 0) map = int(document_.AddVMap(alpha ? LWVMAP_RGBA : LWVMAP_RGB, kColorMapName, alpha ? 4 : 3));
    const float color[4] = {float(numbers[3]), float(numbers[4]), float(numbers[5]), float(numbers[6])};
    document_.WritePointValue(uint32_t(map), layer_, point, color);
    return true;
}

std::string ObjParser::NameOf(const std::vector<std::string_view> &words) {
    std::string name;
    for (size_t i = 1; i < words.size(); ++i) name.append(i > 1 ? " " : "").append(words[i]);
    return name;
}

// `s off` and `s 0` end smoothing; any other word names a group.
void ObjParser::Smoothing(const std::vector<std::string_view> &words) {
    const std::string group = NameOf(words);
    SetTag(smoothing_, group == "off" || group == "0" ? std::string() : group);
}

bool ObjParser::Float(std::string_view word, float &value) {
    const char *first = word.data(), *last = first + word.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = numbers::FromChars(first, last, value);
    if (ec == std::errc::result_out_of_range && end == last) return Fail(OutOfRange(word, "3.4e38", "1.4e-45"));
    if (ec != std::errc() || end != last) return Fail("malformed number \"", word, "\"");
    if (!std::isfinite(value)) return Fail("\"", word, "\" is not a finite number");
    return true;
}

bool ObjParser::TextureVertex(const std::vector<std::string_view> &words) {
    if (words.size() < 2 || words.size() > 4) return Fail("a texture vertex takes 1 to 3 coordinates");
    std::array<float, 2> uv{0, 0};
    for (size_t i = 1; i < words.size(); ++i) {
        float value = 0;
        if (!Float(words[i], value)) return false;
        if (i <= 2) uv[i - 1] = value;
        else uvDepths_ += value != 0;
    }
    uvs_.values.insert(uvs_.values.end(), uv.begin(), uv.end());
    if (uvs_.map < 0) uvs_.map = int(document_.AddVMap(LWVMAP_TXUV, kUVMapName, 2));
    return true;
}

// A normal as the file gives it, not scaled: the NORM map holds what the file says.
bool ObjParser::VertexNormal(const std::vector<std::string_view> &words) {
    if (words.size() != 4) return Fail("a vertex normal takes 3 coordinates");
    for (size_t i = 1; i < 4; ++i) {
        float value = 0;
        if (!Float(words[i], value)) return false;
        normals_.values.push_back(value);
    }
    if (normals_.map < 0) normals_.map = int(document_.AddVMap(kNormalMapType, kNormalMapName, 3));
    return true;
}

bool ObjParser::Corners(const std::vector<std::string_view> &words) {
    corners_.clear();
    for (size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i];
        size_t slash = word.find('/');
        Corner corner;
        if (!Index(word.substr(0, slash), points_.size(), "vertex", corner.point)) return false;
        if (slash != std::string_view::npos) {
            std::string_view rest = word.substr(slash + 1);
            size_t second = rest.find('/');
            std::string_view uv = rest.substr(0, second);
            if (!uv.empty() && !Index(uv, uvs_.count(), "texture vertex", corner.uv)) return false;
            if (second != std::string_view::npos) {
                std::string_view normal = rest.substr(second + 1);
                if (!normal.empty() && !Index(normal, normals_.count(), "normal", corner.normal)) return false;
            }
        }
        corners_.push_back(corner);
    }
    return true;
}

bool ObjParser::Face(const std::vector<std::string_view> &words) {
    if (words.size() < 2) return Fail("a face needs at least one corner");
    if (!Corners(words)) return false;
    if (rightHanded_) gltf::ReverseWinding(corners_.begin(), corners_.end());
    AddPolygon(0, uint32_t(corners_.size()));
    return true;
}

// A polyline of n vertices: n - 1 two-point polygons, one per segment.
bool ObjParser::Line(const std::vector<std::string_view> &words) {
    if (words.size() < 3) return Fail("a line needs at least two vertices");
    if (!Corners(words)) return false;
    for (size_t k = 0; k + 1 < corners_.size(); ++k) AddPolygon(k, 2);
    return true;
}

bool ObjParser::PointElement(const std::vector<std::string_view> &words) {
    if (words.size() < 2) return Fail("a point element needs at least one vertex");
    if (!Corners(words)) return false;
    for (size_t k = 0; k < corners_.size(); ++k) AddPolygon(k, 1);
    return true;
}

void ObjParser::AddPolygon(size_t first, uint32_t count) {
    facePoints_.clear();
    bool uvs = false, normals = false;
    for (size_t k = first; k < first + count; ++k) {
        facePoints_.push_back(points_[size_t(corners_[k].point)]);
        uvs = uvs || corners_[k].uv >= 0;
        normals = normals || corners_[k].normal >= 0;
    }
    if (surfaceIndex_ < 0) surfaceIndex_ = document_.InternSurface(surface_);
    uint32_t polygon = 0;
    if (!document_.AppendPolygon(layer_, facePoints_.data(), count, uint32_t(surfaceIndex_), LWPOLTYPE_FACE, polygon))
        throw std::length_error("too many corners in one layer");
    if (tagSet_ < 0) {
        sim::PolygonTags tags;  // in order of type, as the LWO2 reader keeps them
        if (!object_.empty()) tags.emplace_back(kObjectTag, object_);
        if (!part_.empty()) tags.emplace_back(kPartTag, part_);
        if (!smoothing_.empty()) tags.emplace_back(kSmoothingTag, smoothing_);
        std::sort(tags.begin(), tags.end());
        tagSet_ = document_.InternTags(tags);
    }
    if (tagSet_ != 0) document_.SetTagSet(layer_, polygon, uint32_t(tagSet_));
    if (uvs) AddValues(polygon, first, count, uvs_, &Corner::uv);
    // A normal says which way a face looks; OBJ writes none for a point or a
    // line (p and l elements), so one read there would not come back.
    if (normals && count < 3) ++normalsOnLines_;
    else if (normals) AddValues(polygon, first, count, normals_, &Corner::normal);
}

// A point holds one value for a polygon, at its first corner: where it
// stands at several corners of one polygon, the first of them with a value
// decides it. A value equal to the point's own adds nothing.
void ObjParser::AddValues(uint32_t polygon, size_t first, uint32_t count, IndexedValues &kind, long Corner::*index) {
    ++polygonSerial_;
    if (seenIn_.size() < points_.size()) {
        seenIn_.resize(points_.size(), 0);
        firstCornerOf_.resize(points_.size());
    }
    if (kind.decided.size() < points_.size()) kind.decided.resize(points_.size());
    for (uint32_t c = 0; c < count; ++c) {
        const Corner &corner = corners_[first + c];
        const size_t filePoint = size_t(corner.point);
        if (seenIn_[filePoint] != polygonSerial_) {
            seenIn_[filePoint] = polygonSerial_;
            firstCornerOf_[filePoint] = c;
            kind.decided[filePoint] = -1;
        }
        const long element = corner.*index;
        if (element < 0) continue;
        const float *value = kind.at(element);
        long &decided = kind.decided[filePoint];
        if (decided >= 0) {
            if (!std::equal(value, value + kind.dim, kind.at(decided)) && !kind.repeatWarned) {
                Warn("line " + std::to_string(line_) + ": a point at two corners of one face with two " + kind.plural +
                     " keeps the first");
                kind.repeatWarned = true;
            }
            continue;
        }
        decided = element;
        const uint32_t point = facePoints_[c];
        float own[3];
        if (!document_.GetPointValue(uint32_t(kind.map), layer_, point, own))
            document_.WritePointValue(uint32_t(kind.map), layer_, point, value);
        else if (!std::equal(value, value + kind.dim, own))
            document_.WriteCornerValue(uint32_t(kind.map), layer_, polygon, firstCornerOf_[filePoint], value);
    }
}

void ObjParser::Warn(const std::string &warning) { info_.warnings.push_back(name_ + ": " + warning); }

void ObjParser::WarnOfDrops() {
    const auto counted = [](size_t count, const char *what) { return std::to_string(count) + " " + what; };
    if (weights_ > 0) Warn(counted(weights_, "vertex weights (w) other than 1 dropped: the document holds positions"));
    if (uvDepths_ > 0) Warn(counted(uvDepths_, "texture vertices' third coordinates (w) other than 0 dropped"));
    if (normalsOnLines_ > 0)
        Warn(counted(normalsOnLines_, "points and lines (of one or two corners) with normals: the normals "
                                      "dropped, as a point or a line has no side to face"));
    if (!unsupported_.empty()) {
        size_t total = 0;
        std::string kinds;
        for (const auto &[keyword, count] : unsupported_)
            total += count, kinds += (kinds.empty() ? "" : ", ") + keyword + " " + std::to_string(count);
        Warn(counted(total, "statements the tool has no place for, dropped") + " (" + kinds + ")");
    }
    if (notObj_ > 0)
        Warn(counted(notObj_, "lines beginning with no OBJ keyword, ignored") + " (the first on line " +
             std::to_string(firstNotObj_) + ")");
}

bool ObjParser::Parse(std::string_view text, std::string &error) {
    if (const std::string_view fault = ObjEncodingFault(text); !fault.empty()) {
        error = name_ + ": " + std::string(fault);
        return false;
    }
    // Lines end in LF or CRLF (the CR is a separator), or, in a file with no
    // LF at all, in CR alone.
    const char *at = text.data(), *const end = at + text.size();
    const char lineEnd = std::memchr(at, '\n', text.size()) || !std::memchr(at, '\r', text.size()) ? '\n' : '\r';
    ProgressReports reports(text.size());
    while (at != end) {
        reports.At(uint64_t(at - text.data()));
        ++line_;
        const char *newline = static_cast<const char *>(std::memchr(at, lineEnd, size_t(end - at)));
        std::string_view line(at, size_t((newline ? newline : end) - at));
        at = newline ? newline + 1 : end;
        if (const void *hash = std::memchr(line.data(), '#', line.size()))
            line = line.substr(0, size_t(static_cast<const char *>(hash) - line.data()));
        // Names go to the host as C strings, which a NUL would cut short.
        if (std::memchr(line.data(), '\0', line.size())) {
            Fail("a NUL byte is not text");
            error = error_;
            return false;
        }
        Split(line);
        const std::vector<std::string_view> &words = words_;
        if (words.empty()) continue;
        std::string_view keyword = words[0];
        bool ok = true;
        ++statements_;
        if (keyword == "v") ok = Vertex(words);
        else if (keyword == "vt") ok = TextureVertex(words);
        else if (keyword == "f") ok = Face(words);
        else if (keyword == "l") ok = Line(words);
        else if (keyword == "p") ok = PointElement(words);
        else if (keyword == "usemtl") UseSurface(words);
        else if (keyword == "mtllib") info_.mtllibs.emplace_back(line);
        else if (keyword == "g") SetTag(part_, NameOf(words));
        else if (keyword == "o") SetTag(object_, NameOf(words));
        else if (keyword == "s") Smoothing(words);
        else if (keyword == "vn") ok = VertexNormal(words);
        else if (keyword == "curv" || keyword == "curv2" || keyword == "surf")
            ok = Fail("\"", keyword, "\" elements are not supported; only faces, lines and points are");
        else if (IsObjKeyword(keyword)) Unsupported(keyword);
        else NotObj(keyword);
        if (!ok) {
            error = error_;
            return false;
        }
    }
    if (notObj_ * 2 > statements_) {
        error = name_ + ": this seems to be " + WhatTextSeems(hasNewmtl_) + " (" + std::to_string(notObj_) + " of " +
                std::to_string(statements_) + " lines; the first on line " + std::to_string(firstNotObj_) + ")";
        return false;
    }
    WarnOfDrops();
    return true;
}

}  // namespace

bool ParseObj(const std::string &text, const std::string &name, sim::Document &document, uint32_t layer, ObjInfo &info,
              std::string &error, NumbersFrame frame) {
    std::string_view body = text;
    // A UTF-8 byte-order mark is no part of the first line's keyword.
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    return ObjParser(name, document, layer, info, frame).Parse(body, error);
}

}  // namespace tool

namespace tool {

bool ReadObjMesh(const std::string &bytes, const std::string &name, const ReadOptions &options, sim::Document &document,
                 MeshFile &file, std::string &error) {
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    file.layers = OneLayer(layer);
    ObjInfo info;
    const bool read = ParseObj(bytes, name, document, layer, info, error, options.frame);
    file.kept = std::make_shared<ObjKept>(std::move(info.mtllibs));
    file.warnings = std::move(info.warnings);
    return read;
}

}  // namespace tool
