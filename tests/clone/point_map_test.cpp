// The point map: the heap sort by unsigned key with values moving along, the
// binary search over the filled entries only, and the lookup table in front
// of it, which must give the search's every answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "clone/clone_job.h"
#include "clone/point_lookup.h"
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

// What the binary search over entries 1 to fillCount answers: the value of
// the first entry whose key is not below the source, if its key is the source.
LWPntID SearchAnswer(const CloneJob &job, LWPntID source) {
    const LWPntID *first = job.oldPoints + 1, *last = first + job.fillCount;
    const LWPntID *found =
        std::lower_bound(first, last, source, [](LWPntID a, LWPntID b) { return Value(a) < Value(b); });
    return found != last && *found == source ? job.newPoints[found - job.oldPoints] : nullptr;
}

// Every key of the map and a spread of handles that are not in it.
void ExpectTheSearchsAnswers(const CloneJob &job, const std::vector<uint64_t> &keys) {
    std::vector<uint64_t> asked = keys;
    for (uint64_t key : keys) asked.insert(asked.end(), {key - 1, key + 1, key ^ (1ull << 63), key * 3});
    asked.insert(asked.end(), {0, 1, ~0ull});
    for (uint64_t x : asked) EXPECT_EQ(FindNewPoint(job, Handle(x)), SearchAnswer(job, Handle(x))) << std::hex << x;
}

std::vector<uint64_t> Keys(std::mt19937_64 &random, int n, int order) {
    std::vector<uint64_t> keys;
    for (int i = 0; i < n; ++i) {
        switch (order) {
        case 0: keys.push_back(0x10000 + 16 * uint64_t(i)); break;               // rising, pointer-like
        case 1: keys.push_back((1ull << 62) - 8 * uint64_t(i)); break;           // falling
        case 2: keys.push_back((1ull << 63) | (0x400 + uint64_t(i))); break;     // top bit set
        case 3: keys.push_back(uint64_t(i + 1) * 0x9E3779B97F4A7C15ull); break;  // the table's own multiplier
        default: keys.push_back(random()); break;
        }
    }
    return keys;
}

TEST(PointMap, TheTableGivesTheSearchsAnswersWhateverTheKeys) {
    std::mt19937_64 random(21);
    for (int n : {1, 2, 3, 7, 64, 1000}) {
        for (int order = 0; order < 5; ++order) {
            SCOPED_TRACE(testing::Message() << n << " keys, order " << order);
            CloneJob job(1, uint32_t(n), 1, 0, 1);
            ASSERT_NE(job.lookup.slots, nullptr);
            std::vector<uint64_t> keys = Keys(random, n, order);
            Fill(job, keys);
            SortPointMap(job);
            ExpectTheSearchsAnswers(job, keys);
            // The table itself holds nearly every key, at its entry.
            uint32_t proposed = 0;
            for (uint32_t entry = 1; entry <= job.fillCount; ++entry)
                proposed += ProposedEntry(job.lookup, job.oldPoints, job.oldPoints[entry]) == entry;
            EXPECT_GE(proposed, uint32_t(n) * 95 / 100);

            // The next copy: the same keys in another order, then other keys.
            std::shuffle(keys.begin(), keys.end(), random);
            Fill(job, keys);
            SortPointMap(job);
            ExpectTheSearchsAnswers(job, keys);
            for (uint64_t &key : keys) key += 24;
            Fill(job, keys);
            SortPointMap(job);
            ExpectTheSearchsAnswers(job, keys);
        }
    }
}

TEST(PointMap, AStaleOrMissingTableChangesNoAnswer) {
    std::mt19937_64 random(5);
    std::vector<uint64_t> keys = Keys(random, 300, 4);
    CloneJob job(1, 300, 1, 0, 1);
    Fill(job, keys);
    SortPointMap(job);
    // Other keys, and a table that believes it still holds these: each of its
    // proposals is checked against the map itself.
    std::vector<uint64_t> others = keys;
    for (size_t i = 0; i < others.size(); i += 2) others[i] = random();
    Fill(job, others);
    SortPointMap(job);
    RefreshPointLookup(job.lookup, job.oldPoints, job.fillCount, job.lookup.digest);
    ExpectTheSearchsAnswers(job, others);
    ExpectTheSearchsAnswers(job, keys);

    // Fewer entries filled than the table was built from, and keys repeated
    // (a host that visits a point twice): the search's first entry decides.
    job.fillCount = 120;
    ExpectTheSearchsAnswers(job, keys);
    std::vector<uint64_t> repeated = {0x50, 0x50, 0x60, 0x70, 0x70, 0x70, 0x10};
    CloneJob twice(1, uint32_t(repeated.size()), 1, 0, 1);
    for (size_t i = 0; i < repeated.size(); ++i) {
        twice.oldPoints[i + 1] = Handle(repeated[i]);
        twice.newPoints[i + 1] = Handle(0x1000 + i);  // each entry its own value
    }
    twice.fillCount = uint32_t(repeated.size());
    SortPointMap(twice);
    ExpectTheSearchsAnswers(twice, repeated);

    // Without a table the search alone serves; the job is ready all the same.
    SetPointLookupAllocator([](size_t, size_t) -> void * { return nullptr; }, nullptr);
    CloneJob without(1, 300, 1, 0, 1);
    SetPointLookupAllocator(nullptr, nullptr);
    EXPECT_EQ(without.status, kCloneJobReady);
    EXPECT_EQ(without.lookup.slots, nullptr);
    Fill(without, keys);
    SortPointMap(without);
    ExpectTheSearchsAnswers(without, keys);
}

}  // namespace
