// The point map: the heap sort by unsigned key with values moving along, and
// the binary search, over the filled entries only.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "clone/clone_job.h"
#include "clone/point_map.h"

namespace {

LWPntID Handle(uint64_t value) { return reinterpret_cast<LWPntID>(uintptr_t(value)); }
uint64_t Value(LWPntID handle) { return uint64_t(reinterpret_cast<uintptr_t>(handle)); }

// A job whose map holds the given keys, each with the value key + 1, in order.
void Fill(CloneJob &job, const std::vector<uint64_t> &keys) {
    job.fillCount = uint32_t(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        job.oldPoints[i + 1] = Handle(keys[i]);
        job.newPoints[i + 1] = Handle(keys[i] + 1);
    }
}

void ExpectSortedPairs(const CloneJob &job, std::vector<uint64_t> keys) {
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(Value(job.oldPoints[i + 1]), keys[i]) << "entry " << i + 1;
        EXPECT_EQ(Value(job.newPoints[i + 1]), keys[i] + 1) << "the value left its key at entry " << i + 1;
    }
}

TEST(PointMap, SortsByUnsignedKeyWithValuesAlongside) {
    const uint64_t top = 1ull << 63;
    std::vector<std::vector<uint64_t>> cases = {
        {42},
        {0x20, 0x10},
        {0x10, 0x20},
        {top | 0x10, 0x30, top, 0x20, ~0ull - 1},  // top-bit keys sort after the others
        {5, 4, 3, 2, 1, 9, 8, 7, 6},
    };
    std::mt19937_64 random(7);
    for (int n : {3, 16, 17, 100, 257}) {
        std::vector<uint64_t> keys;
        for (int i = 0; i < n; ++i) keys.push_back((random() & ~1ull) | (i & 1 ? top : 0));
        cases.push_back(keys);
    }
    for (const auto &keys : cases) {
        CloneJob job(1, uint32_t(keys.size()), 1, 0, 1);
        Fill(job, keys);
        SortPointMap(job);
        ExpectSortedPairs(job, keys);
    }
}

TEST(PointMap, LookupFindsEveryKeyAndNothingElse) {
    const uint64_t top = 1ull << 63;
    std::vector<uint64_t> keys = {0x100, 0x300, top | 0x200, 0x500};
    CloneJob job(1, 4, 1, 0, 1);
    Fill(job, keys);
    SortPointMap(job);
    for (uint64_t key : keys) EXPECT_EQ(Value(FindNewPoint(job, Handle(key))), key + 1);
    for (uint64_t absent : std::vector<uint64_t>{0x10, 0x200, 0x400, top, top | 0x300, ~0ull})
        EXPECT_EQ(FindNewPoint(job, Handle(absent)), nullptr) << std::hex << absent;

    job.newPoints[2] = nullptr;  // a key recorded without a new point counts as not found
    EXPECT_EQ(FindNewPoint(job, job.oldPoints[2]), nullptr);

    CloneJob one(1, 1, 1, 0, 1);
    Fill(one, {0x700});
    SortPointMap(one);
    EXPECT_EQ(Value(FindNewPoint(one, Handle(0x700))), 0x701u);
    EXPECT_EQ(FindNewPoint(one, Handle(0x600)), nullptr);
    EXPECT_EQ(FindNewPoint(one, Handle(0x800)), nullptr);
}

TEST(PointMap, EntriesBeyondTheFilledOnesNeverTakePart) {
    // A pass that visited three of five points: the pairs above it are stale.
    CloneJob job(1, 5, 1, 0, 1);
    Fill(job, {0x50, 0x40, 0x30, 0x20, 0x10});
    job.fillCount = 3;
    SortPointMap(job);
    ExpectSortedPairs(job, {0x50, 0x40, 0x30});
    EXPECT_EQ(Value(job.oldPoints[4]), 0x20u);  // untouched
    EXPECT_EQ(FindNewPoint(job, Handle(0x20)), nullptr);
    EXPECT_EQ(FindNewPoint(job, Handle(0x10)), nullptr);
    job.fillCount = 0;
    EXPECT_EQ(FindNewPoint(job, Handle(0x30)), nullptr);
}

}  // namespace
