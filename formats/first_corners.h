// A point that stands at several corners of one polygon holds one value for
// that polygon, the one at its first corner. FirstCorners finds, for every
// corner of a polygon, the first corner at the same point: by a scan for
// small polygons, by sorting for large ones, so that a polygon of n corners
// costs O(n log n) and not O(n^2). Its buffers are reused from polygon to
// polygon.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tool {

class FirstCorners {
public:
    // `pointAt(k)` is the point at corner k, for k < count.
    template <typename PointAt>
    void Find(uint32_t count, PointAt &&pointAt) {
        first_.resize(count);
        if (count <= kScanned) {
            for (uint32_t k = 0; k < count; ++k) {
                const auto point = pointAt(k);
                uint32_t j = 0;
                while (pointAt(j) != point) ++j;
                first_[k] = j;
            }
            return;
        }
        sorted_.resize(count);
        for (uint32_t k = 0; k < count; ++k) sorted_[k] = {uint64_t(pointAt(k)), k};
        std::sort(sorted_.begin(), sorted_.end());
        for (uint32_t i = 0; i < count; ++i) {
            const bool opensRun = i == 0 || sorted_[i].first != sorted_[i - 1].first;
            first_[sorted_[i].second] = opensRun ? sorted_[i].second : first_[sorted_[i - 1].second];
        }
    }
    // The first corner at the point of corner k.
    uint32_t operator[](uint32_t k) const { return first_[k]; }

private:
    static constexpr uint32_t kScanned = 16;
    std::vector<uint32_t> first_;
    std::vector<std::pair<uint64_t, uint32_t>> sorted_;
};

}  // namespace tool
