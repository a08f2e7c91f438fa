/*
 * Pins down a chained hash map: how it grows, the exact order in which it is walked, and how its
 * iterators, copies and prehashed keys behave. The walk goes bucket by bucket and along each
 * chain, and several tests compare one walk with another through KeysInWalkOrder. ExpectConsistent
 * checks the inner state after growth, removal or assignment. MapWithKeys fills a map with keys
 * from 0 upwards, and KeysInBucket finds keys that must collide.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/utils/Map.h"
#include "engine/utils/String.h"

// A key whose hashing is counted, to see when a map hashes. Its hash lives in a
// namespace of its own, found by the maps through the key's type.
namespace counted
{
struct CountedKey
{
    unsigned value;
    bool operator==(const CountedKey& other) const { return value == other.value; }
};

// Shared by the tests that count, so each sets it to 0 just before the calls it measures.
unsigned g_hash_calls = 0;

unsigned KHashItem(const CountedKey& key)
{
    ++g_hash_calls;
    // The leading :: is needed: inside this namespace the overload above hides the global one, and
    // a plain unsigned brings no namespace of its own to search.
    return ::KHashItem(key.value);
}
}  // namespace counted

namespace
{
using counted::CountedKey;
using counted::g_hash_calls;

using IntMap = KcMap<unsigned, int>;

std::vector<unsigned> KeysInWalkOrder(const IntMap& map)
{
    std::vector<unsigned> keys;
    KcMapIterator<unsigned, int> it(map);
    for (it.First(); !it.IsDone(); it.Next()) {
        keys.push_back(it.Key());
    }
    return keys;
}

// Every node sits in the chain its hash names, the walk meets each once in
// bucket order, and the walk's length is the count.
template<class K, class V>
void ExpectConsistent(const KcMap<K, V>& map)
{
    unsigned visited = 0;
    unsigned last_bucket = 0;
    for (auto* node = map.FirstNode(); node; node = map.NextNode(node)) {
        EXPECT_EQ(node->m_bucket, KHashItem(node->m_key) % map.BucketCount());
        EXPECT_GE(node->m_bucket, last_bucket);
        last_bucket = node->m_bucket;
        EXPECT_TRUE(map.Contains(node->m_key));
        ++visited;
    }
    EXPECT_EQ(visited, map.Count());
}

// Keys that land in one bucket of a map with the given bucket count.
std::vector<unsigned> KeysInBucket(unsigned bucket, unsigned bucket_count, unsigned n)
{
    // Keys come out distinct and in ascending order. The bucket must be below bucket_count;
    // otherwise no key matches and the loop does not end.
    std::vector<unsigned> keys;
    for (unsigned k = 0; keys.size() < n; ++k) {
        if (KHashItem(k) % bucket_count == bucket) {
            keys.push_back(k);
        }
    }
    return keys;
}

// The value is twice the key. With the default 17 buckets, the number of keys decides the final
// size: 40 or 60 keys give 37 buckets, 100 give 71.
IntMap MapWithKeys(unsigned count, unsigned bucket_count = 17)
{
    IntMap map(bucket_count);
    for (unsigned k = 0; k < count; ++k) {
        map[k] = static_cast<int>(k) * 2;
    }
    return map;
}
}  // namespace

TEST(PrimeBucketCount, StepsThroughTheTableThenDoublesPlusOne)
{
    // A listed count gives the next one in the table: 17 gives 37 and 37 gives 71. A count between
    // entries is rounded up first, so 18 is treated as 37 and also gives 71. From 36822 on the
    // result is 2n + 1: 2 * 36822 + 1 = 73645, and 0x7FFFFFFF reaches the largest 32-bit value.
    const struct
    {
        unsigned n;
        unsigned next;
    } cases[] = {
        {0, 3},          {2, 3},          {3, 5},          {13, 17},         {17, 37},
        {18, 71},        {37, 71},        {100, 277},      {36821, 69653},   {36822, 73645},
        {50000, 100001}, {69653, 139307}, {69654, 139309}, {139307, 278615}, {0x7FFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrimeBucketCount(c.n), c.next) << "n = " << c.n;
    }
}

TEST(PrimeBucketCount, KeepsACountWhoseGrowthWouldOverflow)
{
    // Here 2n + 1 would be 0x100000001, which wraps to 1 in 32 bits, so the count is returned
    // unchanged.
    EXPECT_EQ(PrimeBucketCount(0x80000000u), 0x80000000u);
    EXPECT_EQ(PrimeBucketCount(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(Map, ZeroBucketsBecomeOne)
{
    // A bucket is picked by taking the hash modulo the count, so a count of 0 would divide by
    // zero. The two keys below then share the single bucket.
    IntMap map(0);
    EXPECT_EQ(map.BucketCount(), 1u);
    EXPECT_EQ(map.InitialBucketCount(), 1u);
    map[5] = 1;
    map[6] = 2;
    EXPECT_EQ(map.Lookup(5), 1);
    EXPECT_EQ(map.Lookup(6), 2);
}

TEST(Map, GrowsThroughThePrimesWhenChainsAverageMoreThanTwo)
{
    // 34 entries in 17 buckets average exactly 2, which is still allowed; the 35th goes over and
    // moves the map to 37. Likewise 74 entries fit in 37 buckets and the 75th, key 74, brings 71.
    IntMap map = MapWithKeys(34);
    EXPECT_EQ(map.BucketCount(), 17u);
    map[34] = 68;
    EXPECT_EQ(map.BucketCount(), 37u);
    for (unsigned k = 35; k < 74; ++k) {
        map[k] = static_cast<int>(k) * 2;
    }
    EXPECT_EQ(map.BucketCount(), 37u);
    map[74] = 148;
    EXPECT_EQ(map.BucketCount(), 71u);
    EXPECT_EQ(map.InitialBucketCount(), 17u);
    ExpectConsistent(map);
    for (unsigned k = 0; k <= 74; ++k) {
        EXPECT_EQ(map.Lookup(k), static_cast<int>(k) * 2);
    }
}

TEST(Map, VisitsInBucketOrderOfTheRotatedKey)
{
    IntMap map(17);
    map[100] = 1;
    map[1000] = 2;
    map[20] = 3;
    // A 16-bit rotation multiplies keys this small by 65536, which leaves remainder 1 modulo 17,
    // so the bucket is the key modulo 17: 20 goes to 3, 1000 to 14 and 100 to 15.
    EXPECT_EQ(KeysInWalkOrder(map), (std::vector<unsigned>{20, 1000, 100}));
}

TEST(Map, ForEachNodeWalksAsTheIterator)
{
    // Chains of several nodes, empty buckets and removals between them.
    IntMap map = MapWithKeys(60, 7);
    for (unsigned k = 0; k < 60; k += 7) {
        map.Remove(k);
    }
    std::vector<unsigned> keys;
    map.ForEachNode([&keys](const IntMap::sNode& node) { keys.push_back(node.m_key); });
    EXPECT_EQ(keys, KeysInWalkOrder(map));
    keys.clear();
    IntMap(17).ForEachNode([&keys](const IntMap::sNode& node) { keys.push_back(node.m_key); });
    EXPECT_TRUE(keys.empty());
}

TEST(Map, ChainsHoldTheirNewestEntryFirst)
{
    const std::vector<unsigned> keys = KeysInBucket(4, 17, 3);
    IntMap map(17);
    for (unsigned k : keys) {
        map[k] = 0;
    }
    EXPECT_EQ(KeysInWalkOrder(map), (std::vector<unsigned>{keys[2], keys[1], keys[0]}));
}

// Keys m << 16 hash to m, so each key's bucket is m mod the bucket count.
TEST(Map, RehashMovesOldBucketsInOrderPushingEachNodeOnItsNewChain)
{
    IntMap map(2);
    for (unsigned m : {0u, 1u, 3u, 6u}) {
        map[m << 16] = 0;
    }
    ASSERT_EQ(map.BucketCount(), 2u);
    map[9u << 16] = 0;  // old chains: [6, 0] and [9, 3, 1]
    ASSERT_EQ(map.BucketCount(), 3u);
    std::vector<unsigned> hashes;
    for (unsigned key : KeysInWalkOrder(map)) {
        hashes.push_back(key >> 16);
    }
    // Buckets are now m mod 3. Old chain [6, 0] moves first and, as each node goes in front,
    // becomes [0, 6]; then 9 and 3 join in front and 1 goes to bucket 1. The walk is therefore 3,
    // 9, 0, 6, 1.
    EXPECT_EQ(hashes, (std::vector<unsigned>{3, 9, 0, 6, 1}));
}

TEST(Map, IndexingInsertsADefaultValueOnlyWhenAbsent)
{
    KcMap<unsigned, std::string> map;
    EXPECT_EQ(map[7], "");
    EXPECT_EQ(map.Count(), 1u);
    map[7] = "seven";
    EXPECT_EQ(map[7], "seven");
    EXPECT_EQ(map.Count(), 1u);
}

TEST(Map, FindCopiesOutOnlyWhatIsPresent)
{
    IntMap map;
    map[3] = 30;
    int out = -1;
    EXPECT_TRUE(map.Find(3, out));
    EXPECT_EQ(out, 30);
    out = -1;
    EXPECT_FALSE(map.Find(4, out));
    EXPECT_EQ(out, -1);
    EXPECT_FALSE(map.IsEmpty());
}

TEST(Map, FindValueGivesTheStoredValueInPlaceOrNull)
{
    IntMap map;
    map[3] = 30;
    const int* found = map.FindValue(3);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &map.Lookup(3));
    EXPECT_EQ(*found, 30);
    EXPECT_EQ(map.FindValue(4), nullptr);
}

TEST(Map, ContainsOnAnEmptyMapDoesNotHash)
{
    KcMap<CountedKey, int> map;
    g_hash_calls = 0;
    EXPECT_FALSE(map.Contains(CountedKey{1}));
    EXPECT_EQ(g_hash_calls, 0u);
    map[CountedKey{1}] = 1;
    EXPECT_TRUE(map.Contains(CountedKey{1}));
    EXPECT_FALSE(map.Contains(CountedKey{2}));
}

TEST(Map, RemoveUnlinksFromAnyPlaceInAChain)
{
    const std::vector<unsigned> keys = KeysInBucket(9, 17, 3);  // chain: keys[2], keys[1], keys[0]
    for (unsigned victim : keys) {
        IntMap map(17);
        for (unsigned k : keys) {
            map[k] = static_cast<int>(k);
        }
        // A fourth key, in a different chain, that must survive: 4 entries less the victim leave
        // 3.
        map[1] = 1;
        map.Remove(victim);
        EXPECT_EQ(map.Count(), 3u);
        EXPECT_FALSE(map.Contains(victim));
        for (unsigned k : keys) {
            if (k != victim) {
                EXPECT_EQ(map.Lookup(k), static_cast<int>(k));
            }
        }
        ExpectConsistent(map);
    }
}

TEST(Map, RemoveOfAnAbsentKeyAndRemovalsNeverShrinkTheBuckets)
{
    IntMap map = MapWithKeys(35);
    map.Remove(1000);
    EXPECT_EQ(map.Count(), 35u);
    for (unsigned k = 0; k < 35; ++k) {
        map.Remove(k);
    }
    EXPECT_TRUE(map.IsEmpty());
    // The growth caused by the 35th key is kept even when every entry is gone; RemoveAll, in
    // contrast, goes back to the initial count.
    EXPECT_EQ(map.BucketCount(), 37u);
    KcMapIterator<unsigned, int> it(map);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_TRUE(it.IsDone());
}

TEST(Map, RemoveAllReturnsToTheInitialBucketCount)
{
    IntMap map = MapWithKeys(100);
    EXPECT_EQ(map.BucketCount(), 71u);
    map.RemoveAll();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.BucketCount(), 17u);
    EXPECT_EQ(map.FirstNode(), nullptr);
    map[5] = 50;
    EXPECT_EQ(map.Lookup(5), 50);
    ExpectConsistent(map);
}

TEST(Map, CopiesKeepBucketsChainOrderAndAreIndependent)
{
    IntMap source = MapWithKeys(40);
    source.Remove(3);
    IntMap copy(source);
    EXPECT_EQ(copy.BucketCount(), source.BucketCount());
    EXPECT_EQ(copy.InitialBucketCount(), 17u);
    EXPECT_EQ(copy.Count(), source.Count());
    // Pushing copied nodes on the front of their chains one by one would reverse each chain.
    // Comparing the walks catches that, since keys such as 0 and 37 share a bucket.
    EXPECT_EQ(KeysInWalkOrder(copy), KeysInWalkOrder(source));
    copy[3] = 6;
    copy[0] = 99;
    EXPECT_FALSE(source.Contains(3));
    EXPECT_EQ(source.Lookup(0), 0);

    IntMap assigned(5);
    assigned[1] = 1;
    assigned = source;
    EXPECT_EQ(assigned.BucketCount(), 37u);
    EXPECT_EQ(assigned.InitialBucketCount(), 17u);
    EXPECT_EQ(KeysInWalkOrder(assigned), KeysInWalkOrder(source));
    ExpectConsistent(assigned);

    IntMap& self = assigned;
    assigned = self;
    EXPECT_EQ(KeysInWalkOrder(assigned), KeysInWalkOrder(source));
}

TEST(Map, IteratorGivesKeysAndWritableValues)
{
    IntMap map;
    map[1] = 10;
    map[2] = 20;
    KcMapIterator<unsigned, int> it(map);
    // base and it are the same object, so stepping base also moves the key that it reports: 10 + 1
    // = 11 and 20 + 2 = 22.
    KiIterator<int, IntMap::sNode>& base = it;
    for (base.First(); !base.IsDone(); base.Next()) {
        base.Current() += static_cast<int>(it.Key());
    }
    EXPECT_EQ(map.Lookup(1), 11);
    EXPECT_EQ(map.Lookup(2), 22);
    const IntMap::sNode* first = it.First();
    EXPECT_EQ(IntMap::NodeKey(first), it.Key());
}

TEST(MapKey, HashesOnceAndFollowsTheMapThroughRehashes)
{
    KcMap<CountedKey, int> map;
    map[CountedKey{500}] = 5;
    g_hash_calls = 0;
    const KcMapKey<CountedKey> key(CountedKey{500});
    EXPECT_EQ(g_hash_calls, 1u);
    EXPECT_EQ(key.Hash(), ::KHashItem(500u));

    int out = 0;
    EXPECT_TRUE(map.Find(key, out));
    EXPECT_EQ(out, 5);
    for (unsigned k = 0; k < 100; ++k) {
        map[CountedKey{k}] = static_cast<int>(k);
    }
    // Key 500 plus 0 to 99 make 101 entries, hence 71 buckets. A bucket remembered from an earlier
    // size could name the wrong chain, so it has to be worked out again from the stored hash, with
    // no new hash call.
    ASSERT_EQ(map.BucketCount(), 71u);
    g_hash_calls = 0;
    EXPECT_TRUE(map.Contains(key));
    EXPECT_EQ(map.Lookup(key), 5);
    map[key] = 6;
    EXPECT_TRUE(map.Find(key, out));
    EXPECT_EQ(out, 6);
    EXPECT_EQ(g_hash_calls, 0u);
}

TEST(MapKey, AssigningAKeyForgetsTheCachedBucket)
{
    IntMap map;
    map[100] = 1;
    map[1000] = 2;
    KcMapKey<unsigned> key(100u);
    EXPECT_EQ(map.Lookup(key), 1);
    // Keeping the bucket found for 100 would send the search for 1000 down the wrong chain
    // whenever the two buckets differ.
    key = 1000u;
    EXPECT_EQ(key.Key(), 1000u);
    EXPECT_EQ(map.Lookup(key), 2);
    key = 7u;
    EXPECT_FALSE(map.Contains(key));
}

TEST(MapKey, AbsentKeyThroughAMapKeyIsInserted)
{
    IntMap map;
    const KcMapKey<unsigned> key(42u);
    int out = 0;
    EXPECT_FALSE(map.Find(key, out));
    map[key] = 4;
    EXPECT_EQ(map.Lookup(42u), 4);
    EXPECT_EQ(map.Count(), 1u);
}

TEST(Map, CStringKeysCompareByText)
{
    KcMap<const char*, int> map;
    // Two arrays with the same text at different addresses must act as one key, so the second
    // write replaces the value.
    char first[] = "engine";
    char second[] = "engine";
    const char* a = first;
    const char* b = second;
    map[a] = 1;
    EXPECT_TRUE(map.Contains(b));
    map[b] = 2;
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(map.Lookup("engine"), 2);
    const char* none = nullptr;
    EXPECT_FALSE(map.Contains(none));
    map[none] = 3;
    EXPECT_EQ(map.Lookup(none), 3);
    EXPECT_EQ(map.Count(), 2u);
}

TEST(Map, StringKeysGrowAndLookUp)
{
    KcMap<KcString, int> map;
    for (int i = 0; i < 200; ++i) {
        KcString key;
        key.Format("key%d", i);
        map[key] = i;
    }
    EXPECT_EQ(map.Count(), 200u);
    EXPECT_EQ(map.BucketCount(), 137u);
    ExpectConsistent(map);
    EXPECT_EQ(map.Lookup(KcString("key150")), 150);
    const KcMapKey<KcString> key(KcString("key7"));
    EXPECT_EQ(map.Lookup(key), 7);
    EXPECT_FALSE(map.Contains(KcString("key200")));
}

TEST(MapRangeFor, GivesKeysAndValuesInTheIteratorsOrder)
{
    static_assert(std::is_same_v<decltype((*std::declval<IntMap&>().begin()).m_value), int&>);
    static_assert(std::is_same_v<decltype((*std::declval<const IntMap&>().begin()).m_value), const int&>);
    static_assert(std::is_same_v<decltype((*std::declval<IntMap&>().begin()).m_key), const unsigned&>);

    IntMap map = MapWithKeys(60);
    ASSERT_GT(map.BucketCount(), 17u);
    std::vector<unsigned> keys;
    // The entry itself is a copy, but its m_value is a reference into the map, so adding 1 changes
    // the stored value.
    for (auto [key, value] : map) {
        value += 1;
        keys.push_back(key);
    }
    EXPECT_EQ(keys, KeysInWalkOrder(map));
    const IntMap& view = map;
    unsigned visited = 0;
    for (const auto& entry : view) {
        EXPECT_EQ(entry.m_value, static_cast<int>(entry.m_key) * 2 + 1);
        ++visited;
    }
    EXPECT_EQ(visited, map.Count());
}

TEST(MapRangeFor, EmptyMapsGiveNothing)
{
    IntMap fresh;
    EXPECT_EQ(fresh.begin(), fresh.end());
    IntMap emptied = MapWithKeys(60);
    emptied.RemoveAll();
    const IntMap& view = emptied;
    EXPECT_EQ(view.begin(), view.end());
    IntMap removed = MapWithKeys(3);
    for (unsigned k = 0; k < 3; ++k) {
        removed.Remove(k);
    }
    EXPECT_EQ(removed.begin(), removed.end());
}
