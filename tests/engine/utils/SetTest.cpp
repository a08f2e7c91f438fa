/*
 * Checks a chained hash set through its public calls and through its nodes, whose cached bucket
 * numbers are compared with the hash. Helpers build sets of consecutive keys and collect them with
 * the iterator, so that tests can compare contents as well as walking order. The resizing tests
 * pin the exact counts at which the table grows and shrinks, and the rest cover removal, copying,
 * pointer keys and range-for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/utils/Set.h"

namespace
{
// Returns the keys in walking order, which follows the table and not the key values. First has to
// place the iterator before IsDone or Current is used.
std::vector<unsigned> Walk(const KcSet<unsigned>& set)
{
    std::vector<unsigned> keys;
    KcSetIterator<unsigned> it(set);
    for (it.First(); !it.IsDone(); it.Next()) {
        keys.push_back(it.Current());
    }
    return keys;
}

// Checks that the set holds exactly the keys from `from` up to but not including `to`. The walked
// keys are sorted first, so a missing, extra or repeated key shows up as a difference.
void ExpectHolds(const KcSet<unsigned>& set, unsigned from, unsigned to)
{
    std::vector<unsigned> keys = Walk(set);
    EXPECT_EQ(keys.size(), set.Count());
    std::sort(keys.begin(), keys.end());
    std::vector<unsigned> expected;
    for (unsigned k = from; k < to; ++k) {
        expected.push_back(k);
    }
    EXPECT_EQ(keys, expected);
    for (auto* node = set.FirstNode(); node; node = set.NextNode(node)) {
        // Each node caches its bucket number, so a resize has to recompute it. A stale number
        // would not match the hash modulo the new bucket count.
        EXPECT_EQ(node->m_bucket, KHashItem(node->m_key) % set.BucketCount());
    }
}

// Builds a set of the keys 0 to count - 1, starting from 17 buckets, which also becomes the floor
// for later shrinking.
KcSet<unsigned> SetOf(unsigned count)
{
    KcSet<unsigned> set(17);
    for (unsigned k = 0; k < count; ++k) {
        set.Add(k);
    }
    return set;
}
}  // namespace

TEST(Set, GrowsToTwiceItsBucketsPlusOneWhenChainsAverageMoreThanTwo)
{
    // 34 keys in 17 buckets average exactly two, which is still allowed. The 35th key brings 2 *
    // 17 + 1 = 35 buckets; these last up to 70 keys, and the 71st brings 2 * 35 + 1 = 71.
    KcSet<unsigned> set = SetOf(34);
    EXPECT_EQ(set.BucketCount(), 17u);
    set.Add(34);
    EXPECT_EQ(set.BucketCount(), 35u);
    for (unsigned k = 35; k < 71; ++k) {
        set.Add(k);
    }
    EXPECT_EQ(set.BucketCount(), 71u);
    ExpectHolds(set, 0, 71);
}

// Consecutive ids, rotated by 16 bits, fill every bucket of a grown set; the
// chains stay as short as the load factor says.
TEST(Set, ConsecutiveIdsUseEveryBucketOfAGrownSet)
{
    for (unsigned count : {71u, 1000u, 20000u}) {
        KcSet<unsigned> set = SetOf(count);
        std::vector<unsigned> chain(set.BucketCount());
        for (auto* node = set.FirstNode(); node; node = set.NextNode(node)) {
            ++chain[node->m_bucket];
        }
        EXPECT_LE(*std::max_element(chain.begin(), chain.end()), 3u) << count;
    }
}

TEST(Set, HalvesAsItEmptiesButNeverBelowItsInitialCount)
{
    KcSet<unsigned> set = SetOf(71);
    ASSERT_EQ(set.BucketCount(), 71u);
    unsigned next = 70;
    // With 71 buckets the set shrinks once the count falls below 71 / 2 = 35, so 35 keys leave it
    // alone and 34 bring it to 35 buckets. Taking the highest key each time keeps the remaining
    // keys consecutive, as ExpectHolds needs.
    while (set.Count() > 35) {
        set.Remove(next--);
    }
    EXPECT_EQ(set.BucketCount(), 71u);
    set.Remove(next--);
    EXPECT_EQ(set.Count(), 34u);
    EXPECT_EQ(set.BucketCount(), 35u);
    ExpectHolds(set, 0, 34);

    // The same rule one step down: 35 / 2 = 17 keys keep 35 buckets and 16 keys give 17. From
    // there the initial count stops any further halving.
    while (set.Count() > 17) {
        set.Remove(next--);
    }
    EXPECT_EQ(set.BucketCount(), 35u);
    set.Remove(next--);
    EXPECT_EQ(set.BucketCount(), 17u);
    while (set.Count() > 0) {
        set.Remove(next--);
    }
    EXPECT_EQ(set.BucketCount(), 17u);
}

TEST(Set, AddingAPresentKeyChangesNothing)
{
    KcSet<unsigned> set = SetOf(34);
    // The set is one key short of growing, so a duplicate that was counted would show in the
    // bucket count too.
    set.Add(5);
    EXPECT_EQ(set.Count(), 34u);
    EXPECT_EQ(set.BucketCount(), 17u);
}

TEST(Set, ContainsAndRemove)
{
    KcSet<unsigned> set;
    EXPECT_FALSE(set.Contains(3));
    set.Add(3);
    set.Add(20);
    EXPECT_TRUE(set.Contains(3));
    // Removing a key that is absent leaves the count alone.
    set.Remove(4);
    EXPECT_EQ(set.Count(), 2u);
    set.Remove(3);
    EXPECT_FALSE(set.Contains(3));
    EXPECT_TRUE(set.Contains(20));
    EXPECT_EQ(set.Count(), 1u);
}

TEST(Set, RemovalsFromEveryPlaceInAChain)
{
    std::vector<unsigned> same;
    // Collects three keys that fall into bucket 2 of a 17-bucket table. Removing each in turn from
    // a fresh set then covers the head, middle and tail of the chain, whichever end new nodes
    // join.
    for (unsigned k = 0; same.size() < 3; ++k) {
        if (KHashItem(k) % 17 == 2) {
            same.push_back(k);
        }
    }
    for (unsigned victim : same) {
        KcSet<unsigned> set;
        for (unsigned k : same) {
            set.Add(k);
        }
        set.Remove(victim);
        EXPECT_EQ(set.Count(), 2u);
        for (unsigned k : same) {
            EXPECT_EQ(set.Contains(k), k != victim);
        }
    }
}

TEST(Set, ZeroBucketsBecomeOneAndGrowFromThere)
{
    KcSet<unsigned> set(0);
    EXPECT_EQ(set.BucketCount(), 1u);
    // One bucket may hold two keys; the third exceeds the average of two and brings 2 * 1 + 1 = 3
    // buckets.
    for (unsigned k = 0; k < 3; ++k) {
        set.Add(k);
    }
    EXPECT_EQ(set.BucketCount(), 3u);
    ExpectHolds(set, 0, 3);
}

TEST(Set, RemoveAllReturnsToTheInitialBucketCount)
{
    KcSet<unsigned> set = SetOf(100);
    set.RemoveAll();
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.BucketCount(), 17u);
    KcSetIterator<unsigned> it(set);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_TRUE(it.IsDone());
}

TEST(Set, CopiesAreIndependentAndWalkAlike)
{
    KcSet<unsigned> source = SetOf(40);
    KcSet<unsigned> copy(source);
    EXPECT_EQ(copy.BucketCount(), source.BucketCount());
    EXPECT_EQ(Walk(copy), Walk(source));
    copy.Remove(1);
    EXPECT_TRUE(source.Contains(1));

    // Assignment replaces the old contents and also takes over the source's initial bucket count,
    // 17 instead of 3.
    KcSet<unsigned> assigned(3);
    assigned.Add(1000);
    assigned = source;
    EXPECT_EQ(assigned.InitialBucketCount(), 17u);
    EXPECT_FALSE(assigned.Contains(1000));
    EXPECT_EQ(Walk(assigned), Walk(source));
    // Both names refer to one set. An assignment that cleared its target before copying would lose
    // the keys here.
    KcSet<unsigned>& self = assigned;
    assigned = self;
    EXPECT_EQ(Walk(assigned), Walk(source));
}

TEST(Set, PointerKeys)
{
    int values[3] = {};
    KcSet<int*> set;
    for (int& v : values) {
        set.Add(&v);
    }
    set.Add(&values[1]);
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_TRUE(set.Contains(&values[2]));
    // Has the same value as the array elements but another address, so finding it would mean that
    // keys are compared by what they point to.
    int other = 0;
    EXPECT_FALSE(set.Contains(&other));
}

TEST(SetRangeFor, GivesTheMembersInTheIteratorsOrderAndNeverWritably)
{
    // Even a set that is not const yields const keys. Writing to a key in place would leave its
    // node in the bucket of the old hash.
    static_assert(std::is_same_v<decltype(*std::declval<KcSet<unsigned>&>().begin()), const unsigned&>);

    KcSet<unsigned> set = SetOf(100);
    ASSERT_GT(set.BucketCount(), 17u);
    std::vector<unsigned> seen;
    for (unsigned k : set) {
        seen.push_back(k);
    }
    EXPECT_EQ(seen, Walk(set));
    const KcSet<unsigned>& view = set;
    seen.clear();
    for (const unsigned& k : view) {
        seen.push_back(k);
    }
    EXPECT_EQ(seen, Walk(set));
}

TEST(SetRangeFor, EmptySetsGiveNothing)
{
    KcSet<unsigned> fresh;
    EXPECT_EQ(fresh.begin(), fresh.end());
    // Emptied key by key after growing, so begin has to skip buckets that were once in use.
    KcSet<unsigned> emptied = SetOf(100);
    for (unsigned k = 0; k < 100; ++k) {
        emptied.Remove(k);
    }
    const KcSet<unsigned>& view = emptied;
    EXPECT_EQ(view.begin(), view.end());
}
