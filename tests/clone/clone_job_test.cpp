// The workspace build: statuses, which arrays exist, failed allocations, and
// the release freeing exactly what exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "clone/clone_job.h"

namespace {

// Counts allocations and frees, and fails the n-th allocation when asked.
struct AllocationLog {
    // Calls are numbered from 1, so a failAt of 0 never fails one. The members are static because
    // the job's allocator is a pair of plain functions with no object of their own.
    static inline int failAt = 0, calls = 0;
    static inline std::set<void *> live;
    static void *Allocate(size_t count, size_t size) {
        // The call is counted before it is compared, and a failed one is not put in live, so the
        // job must not try to free it.
        if (++calls == failAt) return nullptr;
        void *memory = std::calloc(count, size);
        live.insert(memory);
        return memory;
    }
    static void Free(void *memory) {
        // Freeing an address twice, or null, fails here as well, since neither is in live.
        EXPECT_EQ(live.erase(memory), 1u) << "freed memory the job did not allocate";
        std::free(memory);
    }
};

struct CloneJobBuild : ::testing::Test {
    void SetUp() override {
        // The log is static and outlives each test, so it has to be emptied before the job's first
        // allocation.
        AllocationLog::failAt = AllocationLog::calls = 0;
        AllocationLog::live.clear();
        SetCloneJobAllocator(AllocationLog::Allocate, AllocationLog::Free);
    }
    void TearDown() override {
        // Other tests in the same program would otherwise go on allocating through this log.
        SetCloneJobAllocator(nullptr, nullptr);
        EXPECT_TRUE(AllocationLog::live.empty()) << "the release left arrays behind";
    }
};

bool IsIdentity(const PlacementMatrix &matrix) {
    // In 16 entries of a 4 by 4 matrix the diagonal is 0, 5, 10 and 15, the multiples of 5.
    for (int k = 0; k < 16; ++k)
        if (matrix.m[k] != (k % 5 == 0 ? 1.0 : 0.0)) return false;
    return true;
}

// Status 0 is ready, 1 is a failed allocation and 2 an unusable size. After 1 no array is left;
// after 2 those with a good size may remain, but none when there is no target. A dimension of 0 is
// usable, and so is a polygon count of 0 as long as the largest polygon size is not 0.
TEST_F(CloneJobBuild, StatusesAndArraysForEachSize) {
    struct Case {
        const char *name;
        uint32_t targets, points, polygons;
        int32_t maxDim, maxPoly;
        int failAt;
        int32_t status;
        bool targetsExist, pointMapExists, polyPointsExist, valuesExist;
    } cases[] = {
        {"smallest ready", 1, 1, 0, 0, 1, 0, 0, true, true, true, true},
        {"no polygon", 3, 8, 0, 2, 0, 0, 2, true, true, false, false},
        {"no target", 0, 8, 6, 2, 4, 0, 2, false, false, false, false},
        {"no vertex map", 3, 8, 6, -1, 4, 0, 2, true, true, true, false},
        {"no point", 3, 0, 6, 2, 4, 0, 2, true, false, false, false},
        {"targets fail", 3, 8, 6, 2, 4, 1, 1, false, false, false, false},
        {"old points fail", 3, 8, 6, 2, 4, 3, 1, false, false, false, false},
        {"poly points fail", 3, 8, 6, 2, 4, 4, 1, false, false, false, false},
        {"values fail", 3, 8, 6, 2, 4, 5, 1, false, false, false, false},
        {"fail after a bad size stays 2", 0, 8, 6, 2, 4, 1, 2, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case numbers its own allocations: targets is 1, the two point arrays are 2 and 3,
        // polygon points 4 and vmap values 5.
        AllocationLog::calls = 0;
        AllocationLog::failAt = c.failAt;
        CloneJob job(c.targets, c.points, c.polygons, c.maxDim, c.maxPoly);
        EXPECT_EQ(job.status, c.status);
        EXPECT_EQ(job.targets != nullptr, c.targetsExist);
        EXPECT_EQ(job.newPoints != nullptr, c.pointMapExists);
        EXPECT_EQ(job.oldPoints != nullptr, c.pointMapExists);
        EXPECT_EQ(job.polyPoints != nullptr, c.polyPointsExist);
        EXPECT_EQ(job.vmapValues != nullptr, c.valuesExist);
        // The point map counts twice because it is two arrays, old and new handles; a ready job
        // therefore holds five.
        EXPECT_EQ(AllocationLog::live.size(),
                  size_t(c.targetsExist) + 2 * c.pointMapExists + c.polyPointsExist + c.valuesExist);
        EXPECT_TRUE(IsIdentity(job.matrix));
        EXPECT_EQ(job.fillCount, 0u);
        EXPECT_EQ(job.edit, nullptr);
        EXPECT_EQ(job.monitor, nullptr);
        // The destructor runs again on the same job at the end of the loop body, so the release
        // must leave nothing for it to free.
        ReleaseCloneJob(job);
        EXPECT_TRUE(AllocationLog::live.empty());
    }
}

TEST_F(CloneJobBuild, ArraysHaveTheirSizesAndStartZeroed) {
    CloneJob job(4, 7, 3, 3, 5);
    ASSERT_EQ(job.status, 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(job.targets[i], nullptr);
    for (uint32_t i = 0; i <= 7; ++i) {  // count + 1 entries: the map is 1-based
        EXPECT_EQ(job.oldPoints[i], nullptr);
        EXPECT_EQ(job.newPoints[i], nullptr);
    }
    // The last of the five entries that the largest polygon size asks for.
    job.polyPoints[4] = nullptr;
    job.vmapValues[2] = 1.0f;  // the sanitizer build catches a short array here
    EXPECT_EQ(job.targetCapacity, 4u);
    EXPECT_EQ(job.bgPointCount, 7u);
    EXPECT_EQ(job.bgPolygonCount, 3u);
    EXPECT_EQ(job.maxVMapDim, 3);
    EXPECT_EQ(job.maxPolySize, 5);
}

TEST_F(CloneJobBuild, TheDestructorReleasesAndASecondReleaseFreesNothing) {
    {
        CloneJob job(2, 2, 1, 1, 3);
        ReleaseCloneJob(job);
        // The second call, and the destructor after it, must find the pointers already cleared; a
        // repeated free would fail in the log.
        ReleaseCloneJob(job);
        EXPECT_TRUE(AllocationLog::live.empty());
    }
    { CloneJob job(2, 2, 1, 1, 3); }
    // Here no release was called by hand, so the empty log shows the destructor's own work.
    EXPECT_TRUE(AllocationLog::live.empty());
}

}  // namespace
