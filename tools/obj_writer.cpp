#include <charconv>
#include <cstring>
#include <map>

#include "sim/text.h"
#include "tools/obj_format.h"

namespace tool {

namespace {

template <typename T>
void AppendNumber(std::string &out, T value) {
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round-trip form
    out.append(buffer, result.ptr);
}

// Distinct UVs in order of first use, keyed by their bits.
class UVTable {
public:
    size_t IndexOf(const float uv[2]) {
        uint64_t key;
        std::memcpy(&key, uv, sizeof key);
        auto [it, added] = index_.emplace(key, index_.size() + 1);
        if (added) values_.push_back({uv[0], uv[1]});
        return it->second;
    }
    const std::vector<std::array<float, 2>> &values() const { return values_; }

private:
    std::map<uint64_t, size_t> index_;
    std::vector<std::array<float, 2>> values_;
};

}  // namespace

std::string FormatObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs) {
    const sim::Document::Layer &source = document.layers()[layer];
    const sim::VMap *uvs = nullptr;
    if (int map = document.FindVMap(LWVMAP_TXUV, kUVMapName); map >= 0) uvs = &document.vmaps()[size_t(map)];

    std::string head, faces;
    for (const std::string &line : mtllibs) sim::Append(head, line, "\n");
    std::vector<size_t> objIndex(document.points().size(), 0);  // document point → OBJ index from 1
    for (size_t i = 0; i < source.points.size(); ++i) {
        uint32_t point = source.points[i];
        objIndex[point] = i + 1;
        const sim::Vec3 &p = document.points()[point].position;
        head += "v ";
        AppendNumber(head, p[0]);
        head += ' ';
        AppendNumber(head, p[1]);
        head += ' ';
        AppendNumber(head, p[2]);
        head += '\n';
    }

    UVTable table;
    const std::string *surface = nullptr;
    for (uint32_t polygon : source.polygons) {
        if (!surface || *surface != document.SurfaceName(polygon)) {
            surface = &document.SurfaceName(polygon);
            sim::Append(faces, "usemtl ", *surface, "\n");
        }
        faces += 'f';
        for (uint32_t point : document.CornerList(polygon)) {
            faces += ' ';
            AppendNumber(faces, objIndex[point]);
            float uv[2];
            // The value the corner holds for this polygon comes first.
            if (uvs && (uvs->GetPolygon(polygon, point, uv) || uvs->GetPoint(point, uv))) {
                faces += '/';
                AppendNumber(faces, table.IndexOf(uv));
            }
        }
        faces += '\n';
    }
    for (const auto &uv : table.values()) {
        head += "vt ";
        AppendNumber(head, uv[0]);
        head += ' ';
        AppendNumber(head, uv[1]);
        head += '\n';
    }
    return head + faces;
}

}  // namespace tool
