#include "sim/document/layer.h"

namespace sim {

std::vector<uint32_t> Layer::CornerList(uint32_t polygon) const {
    std::vector<uint32_t> points(cornerCount(polygon));
    for (uint32_t k = 0; k < points.size(); ++k) points[k] = corner(polygon, k);
    return points;
}

int64_t Layer::CornerOf(uint32_t polygon, uint32_t point) const {
    const PolygonRecord &record = polygons_[polygon];
    const uint32_t count = cornerCount(polygon);
    if (const uint32_t *run = corners_.Run(record.firstCorner, count)) {
        for (uint32_t k = 0; k < count; ++k)
            if (run[k] == point) return int64_t(record.firstCorner) + k;
        return -1;
    }
    for (uint32_t k = 0; k < count; ++k)
        if (corners_[size_t(record.firstCorner) + k] == point) return int64_t(record.firstCorner) + k;
    return -1;
}

bool Layer::AddPolygon(const uint32_t *points, uint32_t count, uint32_t surface, LWID type, uint32_t &polygon) {
    // Polygons mostly come in runs of one type: the last one's index is tried first.
    uint16_t typeIndex = 0;
    if (!polygons_.empty() && types_[polygons_[polygons_.size() - 1].typeIndex] == type) {
        typeIndex = polygons_[polygons_.size() - 1].typeIndex;
    } else if (auto found = typeIndexes_.find(type); found != typeIndexes_.end()) {
        typeIndex = found->second;
    } else {
        if (types_.size() > UINT16_MAX) return false;
        typeIndex = uint16_t(types_.size());
        types_.push_back(type);
        typeIndexes_.emplace(type, typeIndex);
    }
    const size_t first = corners_.Grow(count);
    for (uint32_t k = 0; k < count; ++k) corners_[first + k] = points[k];
    polygons_.push_back({uint32_t(first), surface, 0, typeIndex, 0, false});
    polygon = uint32_t(polygons_.size() - 1);
    return true;
}

bool Layer::TypeIndex(LWID type, uint16_t &typeIndex) {
    if (auto found = typeIndexes_.find(type); found != typeIndexes_.end()) {
        typeIndex = found->second;
        return true;
    }
    if (types_.size() > UINT16_MAX) return false;
    typeIndex = uint16_t(types_.size());
    types_.push_back(type);
    typeIndexes_.emplace(type, typeIndex);
    return true;
}

Layer::Room Layer::MakeRoom(uint32_t points, uint32_t polygons, uint32_t corners) {
    return {uint32_t(positions_.Grow(points)), uint32_t(polygons_.Grow(polygons)), corners_.Grow(corners)};
}

LayerValues &Layer::ValuesForWriting(uint32_t map, int dim) {
    if (map >= values_.size()) values_.resize(size_t(map) + 1);
    if (!values_[map]) values_[map] = std::make_unique<LayerValues>(dim);
    return *values_[map];
}

void Layer::Rollback(const Mark &mark) {
    positions_.Truncate(mark.points);
    polygons_.Truncate(mark.polygons);
    corners_.Truncate(size_t(mark.corners));
    for (auto &values : values_) {
        if (!values) continue;
        values->points.ClearFrom(mark.points);
        values->corners.DropRunsFrom(mark.polygons);
    }
}

}  // namespace sim
