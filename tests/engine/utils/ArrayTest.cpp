/*
 * Checks how KcArray and KcCompactArray grow, shrink, copy, remove and iterate. Capacities are
 * observed through RecordingAllocator, which notes each block size that an array asks for, and a
 * test clears that list just before the step it measures. The list and the growth step are static
 * and so shared by all recorded arrays; the ArrayGrowth fixture resets them before each test.
 * Contents are compared by copying them out with Items or RangeItems.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/utils/Array.h"

namespace
{
// Records the block sizes an array asks for, so capacities can be checked
// through the array's own allocation policy.
template<class T>
struct RecordingAllocator
{
    // Notes the size first and then passes the request on, so the array works on real memory.
    static T* Allocate(unsigned n)
    {
        requests.push_back(n);
        return KcAllocatorDynamic<T>::Allocate(n);
    }
    static void Free(T* block) { KcAllocatorDynamic<T>::Free(block); }
    // Zero leaves growth to the array's own rule; any other value is proposed as the new capacity.
    static unsigned GrowthStep() { return step; }

    // Static because the array calls its allocator without an instance. Entries stay until a test
    // or the fixture clears them.
    static std::vector<unsigned> requests;
    static unsigned step;
};
template<class T>
std::vector<unsigned> RecordingAllocator<T>::requests;
template<class T>
unsigned RecordingAllocator<T>::step = 0;

using Recorder = RecordingAllocator<int>;
using RecordedArray = KcArray<int, Recorder>;

class ArrayGrowth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Recorder::requests.clear();
        Recorder::step = 0;
    }
    // Puts the step back to zero so that a test that changed it does not affect later arrays.
    void TearDown() override { Recorder::step = 0; }

    // Returns 0 both when nothing was requested and when the last request was for 0.
    static unsigned LastCapacity() { return Recorder::requests.empty() ? 0 : Recorder::requests.back(); }
};

// Stays below Count, because writing through an index past the end is what makes an array grow.
template<class T, class A>
std::vector<T> Items(const KcArray<T, A>& a)
{
    std::vector<T> items;
    for (unsigned i = 0; i < a.Count(); ++i) {
        items.push_back(a[i]);
    }
    return items;
}
}  // namespace

TEST_F(ArrayGrowth, WritingPastTheEndGrowsByHalfPlusOne)
{
    // The new capacity is the needed count plus half of it, rounded down, plus one. Index 5 needs
    // 6 elements: 6 + 3 + 1 = 10. Index 10 needs 11: 11 + 5 + 1 = 17.
    const struct
    {
        unsigned index;
        unsigned capacity;
    } cases[] = {{0, 2}, {2, 5}, {5, 10}, {7, 13}, {10, 17}};
    for (const auto& c : cases) {
        RecordedArray a;
        // Drops the request for 0 that the constructor makes.
        Recorder::requests.clear();
        a[c.index] = 42;
        EXPECT_EQ(Recorder::requests, std::vector<unsigned>{c.capacity}) << "index " << c.index;
        EXPECT_EQ(a.Count(), c.index + 1);
        EXPECT_EQ(a[c.index], 42);
    }
}

TEST_F(ArrayGrowth, WritesWithinCapacityDoNotReallocate)
{
    RecordedArray a;
    a[7] = 1;  // capacity 13
    Recorder::requests.clear();
    // Index 12 is the last slot of the 13, so the count rises without a new block. Index 13 needs
    // 14 elements and asks for 14 + 7 + 1 = 22.
    a[12] = 2;
    EXPECT_TRUE(Recorder::requests.empty());
    EXPECT_EQ(a.Count(), 13u);
    a[13] = 3;
    EXPECT_EQ(Recorder::requests, std::vector<unsigned>{22});
    EXPECT_EQ(a[7], 1);
    EXPECT_EQ(a[12], 2);
}

TEST_F(ArrayGrowth, AppendingKeepsElementsInOrder)
{
    KcArray<std::string> a;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        a.Add(std::to_string(i));
        expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(Items(a), expected);
}

TEST_F(ArrayGrowth, RegrowingWithinTheBlockShowsEarlierValues)
{
    RecordedArray a;
    a.Add(1);
    a.Add(2);
    a.Add(3);
    a.SetSize(1);
    // SetSize(1) lowered the count but left the block alone. Writing index 2 raises the count to
    // 3, and the old 2 at index 1 shows again without being reset.
    a[2] = 9;
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 9}));
}

TEST_F(ArrayGrowth, AppendingAnElementOfTheSameArraySurvivesGrowth)
{
    KcArray<std::string> a;
    a.Add(std::string(40, 'x'));
    for (int i = 0; i < 20; ++i) {
        // The argument refers into the array's own block, so growth has to keep that element
        // readable until it has been copied. The 40 characters make the string hold heap memory in
        // the common standard libraries.
        a.Add(a[0]);
    }
    EXPECT_EQ(a.Count(), 21u);
    EXPECT_EQ(a[20], std::string(40, 'x'));
}

TEST_F(ArrayGrowth, NonZeroGrowthStepIsTheNewCapacity)
{
    // The step is the whole new capacity, not an amount added to the old one: index 3 gives 50.
    Recorder::step = 50;
    RecordedArray a;
    a[3] = 1;
    EXPECT_EQ(LastCapacity(), 50u);
}

TEST_F(ArrayGrowth, GrowthStepTooSmallForTheIndexFallsBackToTheRule)
{
    // A capacity of 4 cannot hold index 10, so the usual rule applies and gives 17.
    Recorder::step = 4;
    RecordedArray a;
    a[10] = 1;
    EXPECT_EQ(LastCapacity(), 17u);
    EXPECT_EQ(a[10], 1);
}

TEST(ArrayGrowthRule, CapsAtTheLargest32BitCapacity)
{
    EXPECT_EQ(KArrayGrowth(0), 2u);
    // KArrayGrowth takes the index. Here the count is 0xAAAAAAA9 and its half 0x55555554, which
    // with the extra one make 0xFFFFFFFE. Two indexes further on the sum passes 32 bits and is
    // held at 0xFFFFFFFF instead of wrapping to a small capacity.
    EXPECT_EQ(KArrayGrowth(0xAAAAAAA8u), 0xFFFFFFFEu);
    EXPECT_EQ(KArrayGrowth(0xAAAAAAAAu), 0xFFFFFFFFu);
    EXPECT_EQ(KArrayGrowth(0xFFFFFFFEu), 0xFFFFFFFFu);
}

TEST_F(ArrayGrowth, AnIndexNo32BitCountCanReachIsRefused)
{
    RecordedArray a;
    a.Add(5);
    Recorder::requests.clear();
    // This index would need a count of 2^32, which wraps to 0 in 32 bits. The throw comes before
    // any allocation, and the array keeps its element.
    EXPECT_THROW(a[0xFFFFFFFFu], std::bad_alloc);
    EXPECT_TRUE(Recorder::requests.empty());
    EXPECT_EQ(Items(a), std::vector<int>{5});
}

TEST_F(ArrayGrowth, SetSizeAllocatesExactly)
{
    RecordedArray a;
    a[0] = 1;  // capacity 2
    // Growing through SetSize asks for exactly 5, without the spare room that indexing adds.
    // Shrinking to 3 below changes only the count.
    a.SetSize(5);
    EXPECT_EQ(LastCapacity(), 5u);
    EXPECT_EQ(a.Count(), 5u);
    EXPECT_EQ(a[0], 1);
    Recorder::requests.clear();
    a.SetSize(3);
    EXPECT_TRUE(Recorder::requests.empty());
    EXPECT_EQ(a.Count(), 3u);
}

TEST_F(ArrayGrowth, SetCapacityKeepsWhatFits)
{
    RecordedArray a;
    for (int i = 0; i < 6; ++i) {
        a.Add(i);
    }
    // A capacity below the count cuts off the elements at the end. Even after a capacity of 0 the
    // array can be filled again.
    a.SetCapacity(4);
    EXPECT_EQ(LastCapacity(), 4u);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3}));
    a.SetCapacity(0);
    EXPECT_EQ(a.Count(), 0u);
    a.Add(7);
    EXPECT_EQ(Items(a), std::vector<int>{7});
}

TEST(ArrayRemove, RemoveAtMovesTheLastElementIntoTheHole)
{
    KcArray<std::string> a;
    a.Add("a");
    a.Add("b");
    a.Add("c");
    // The last element fills the hole, so nothing else moves but the order changes: a, b, c
    // becomes c, b. Removing the last element itself just drops it.
    a.RemoveAt(0);
    EXPECT_EQ(Items(a), (std::vector<std::string>{"c", "b"}));
    a.RemoveAt(1);
    EXPECT_EQ(Items(a), std::vector<std::string>{"c"});
    a.RemoveAt(0);
    EXPECT_EQ(a.Count(), 0u);
}

TEST(ArrayRemove, RemoveAtOutsideTheArrayChangesNothing)
{
    KcArray<int> empty;
    empty.RemoveAt(0);
    EXPECT_EQ(empty.Count(), 0u);

    KcArray<int> a;
    a.Add(1);
    a.Add(2);
    // Index 2 equals the count and is the first one outside the array.
    a.RemoveAt(2);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
}

TEST(ArrayRemove, RemoveTakesOutTheFirstEqualElementOnly)
{
    KcArray<int> a;
    for (int v : {4, 7, 9, 7}) {
        a.Add(v);
    }
    // The 7 at index 1 goes and the last element, also a 7, takes its place, leaving 4, 7, 9.
    // Closing the gap in order would have given 4, 9, 7.
    a.Remove(7);
    EXPECT_EQ(Items(a), (std::vector<int>{4, 7, 9}));
    a.Remove(5);
    EXPECT_EQ(Items(a), (std::vector<int>{4, 7, 9}));
}

TEST_F(ArrayGrowth, ClearKeepsOrFreesTheBlock)
{
    RecordedArray a;
    a[4] = 1;  // capacity 8
    // False keeps the block of 8, so index 7 fits without a request. True gives the block up, and
    // the next write starts again with a capacity of 2.
    a.Clear(false);
    EXPECT_EQ(a.Count(), 0u);
    Recorder::requests.clear();
    a[7] = 2;
    EXPECT_TRUE(Recorder::requests.empty());

    a.Clear(true);
    EXPECT_EQ(a.Count(), 0u);
    a[0] = 3;
    EXPECT_EQ(Recorder::requests, std::vector<unsigned>{2});
}

TEST_F(ArrayGrowth, ConstructorAllocatesTheCapacityAsked)
{
    RecordedArray none;
    // The default constructor still calls the allocator, with a size of 0, which is why other
    // tests clear the list after making an array.
    EXPECT_EQ(Recorder::requests, std::vector<unsigned>{0});
    RecordedArray a(9);
    EXPECT_EQ(LastCapacity(), 9u);
    EXPECT_EQ(a.Count(), 0u);
    Recorder::requests.clear();
    a[8] = 1;
    EXPECT_TRUE(Recorder::requests.empty());
}

TEST_F(ArrayGrowth, CopiesTakeTheSourceCapacityAndAreIndependent)
{
    RecordedArray source;
    for (int i = 0; i < 3; ++i) {
        source.Add(i);  // capacity 5
    }
    Recorder::requests.clear();
    RecordedArray copy(source);
    // A copy asks for the source's capacity of 5, not for its count of 3. Assignment does the same
    // below.
    EXPECT_EQ(Recorder::requests, std::vector<unsigned>{5});
    copy[0] = 10;
    EXPECT_EQ(Items(source), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Items(copy), (std::vector<int>{10, 1, 2}));

    RecordedArray assigned;
    assigned.Add(99);
    Recorder::requests.clear();
    assigned = source;
    EXPECT_EQ(Recorder::requests, std::vector<unsigned>{5});
    EXPECT_EQ(Items(assigned), (std::vector<int>{0, 1, 2}));

    RecordedArray& self = assigned;
    Recorder::requests.clear();
    // The reference names the same array, so this is a self-assignment. It has to leave the block
    // alone, since freeing it first would lose the elements.
    assigned = self;
    EXPECT_TRUE(Recorder::requests.empty());
    EXPECT_EQ(Items(assigned), (std::vector<int>{0, 1, 2}));
}

TEST(CompactArrayIterator, WalksTheElementsInIndexOrder)
{
    KcCompactArray<int> a;
    for (int v : {3, 1, 4}) {
        a.Add(v);
    }
    std::vector<int> seen;
    std::vector<unsigned> indices;
    for (KcCompactArrayIterator<int> it(a); !it.IsDone(); it.Next()) {
        seen.push_back(it.Current());
        indices.push_back(it.Index());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(indices, (std::vector<unsigned>{0, 1, 2}));

    KcCompactArrayIterator<int> it(a);
    it.Next();
    // Current returns a reference, so the write reaches the array itself.
    it.Current() = 8;
    EXPECT_EQ(a[1], 8);
    KcCompactArrayIterator<int> copy = it;
    // The copy has its own position: moving it back leaves the first iterator at index 1.
    copy.First();
    EXPECT_EQ(copy.Current(), 3);
    EXPECT_EQ(it.Index(), 1u);
}

TEST(CompactArrayIterator, EmptyArrayIsDoneAtOnce)
{
    KcCompactArray<int> a;
    KcCompactArrayIterator<int> it(a);
    it.First();
    EXPECT_TRUE(it.IsDone());
}

TEST(CompactArrayIterator, RemovingTheCurrentElementLetsTheLastTakeItsPlace)
{
    KcCompactArray<int> a;
    for (int v : {1, 2, 3}) {
        a.Add(v);
    }
    KcCompactArrayIterator<int> it(a);
    // The iterator keeps an index, which now holds the element moved in from the end. A loop that
    // removes as it goes must look at this index again before calling Next, or it skips that
    // element.
    a.RemoveAt(it.Index());
    EXPECT_EQ(it.Current(), 3);
    EXPECT_EQ(a.Count(), 2u);
}

namespace
{
template<class A>
std::vector<int> RangeItems(const A& a)
{
    std::vector<int> items;
    for (const int& x : a) {
        items.push_back(x);
    }
    return items;
}

// Range-based for over both array names: the count's elements in index order,
// writable only through a non-const array, and never a read that grows.
template<class A>
void ExpectRangeFor()
{
    // These checks run at compile time: a const array hands out const references, so a range loop
    // cannot write through it.
    static_assert(std::is_same_v<decltype(*std::declval<A&>().begin()), int&>);
    static_assert(std::is_same_v<decltype(*std::declval<const A&>().begin()), const int&>);

    A empty;
    EXPECT_TRUE(RangeItems(empty).empty());
    // The 8 is a capacity. The loop has to stop at the count, which is still 0.
    A reserved(8);
    EXPECT_TRUE(RangeItems(reserved).empty());

    A a(10);
    for (int v : {3, 1, 4}) {
        a.Add(v);
    }
    for (int& x : a) {
        x *= 2;
    }
    EXPECT_EQ(RangeItems(a), (std::vector<int>{6, 2, 8}));
    EXPECT_EQ(RangeItems(a), Items(a));
    EXPECT_EQ(a.Count(), 3u);

    a.RemoveAt(0);
    // The last element, 8, has moved into the hole at index 0, and the loop follows the new order.
    EXPECT_EQ(RangeItems(a), (std::vector<int>{8, 2}));
    a.Clear(false);
    EXPECT_TRUE(RangeItems(a).empty());
    a.Add(5);
    a.Clear(true);
    EXPECT_TRUE(RangeItems(a).empty());
}
}  // namespace

TEST(ArrayRangeFor, VisitsTheCountedElementsInIndexOrder)
{
    ExpectRangeFor<KcArray<int>>();
    ExpectRangeFor<KcCompactArray<int>>();
}

TEST(ArrayRangeFor, LayoutIsTheCountTheCapacityAndTheBlock)
{
    // Equality leaves no room for padding, a virtual table pointer or a further field. With 4-byte
    // counts and 8-byte pointers that makes 16 bytes.
    EXPECT_EQ(sizeof(KcArray<int>), 2 * sizeof(unsigned) + sizeof(int*));
    EXPECT_EQ(sizeof(KcCompactArray<int>), sizeof(KcArray<int>));
}
