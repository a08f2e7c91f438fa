/*
 * Checks a doubly linked list, the stack built on it, the cursor-style iterator and range-for
 * support. A typical test builds a list, changes it, then reads it back through Forward and
 * Backward, which drive the iterator from either end into a vector. Both directions are compared
 * because nodes are linked twice: a removal that repaired just the next links would still pass a
 * forward walk. Positions are raw node pointers, and null marks both an empty list and the place
 * beyond either end.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/utils/List.h"

namespace
{
// The iterator takes a const list, so one helper serves const and writable lists alike. First must
// come before the IsDone test, since it places the iterator on the head.
template<class T>
std::vector<T> Forward(const KcList<T>& list)
{
    std::vector<T> values;
    KcListIterator<T> it(list);
    for (it.First(); !it.IsDone(); it.Next()) {
        values.push_back(it.Current());
    }
    return values;
}

template<class T>
std::vector<T> Backward(const KcList<T>& list)
{
    std::vector<T> values;
    KcListIterator<T> it(list);
    for (it.Last(); !it.IsDone(); it.Previous()) {
        values.push_back(it.Current());
    }
    return values;
}

KcList<std::string> ListOf(std::initializer_list<const char*> values)
{
    KcList<std::string> list;
    for (const char* v : values) {
        list.AddTail(v);
    }
    return list;
}
}  // namespace

TEST(List, AddsAtBothEndsAndWalksBothWays)
{
    KcList<std::string> list;
    list.AddTail("b");
    list.AddHead("a");
    list.AddTail("c");
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(Forward(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Backward(list), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(List, FirstElementAddedEitherWayIsHeadAndTail)
{
    KcList<int> at_head;
    at_head.AddHead(1);
    KcList<int> at_tail;
    at_tail.AddTail(1);
    // An only element is both ends at once, so whichever call added it must have set head and tail
    // and left both neighbour links null.
    for (const KcList<int>* list : {&at_head, &at_tail}) {
        ASSERT_NE(list->Head(), nullptr);
        EXPECT_EQ(list->Head(), list->Tail());
        EXPECT_EQ(KcList<int>::Next(list->Head()), nullptr);
        EXPECT_EQ(KcList<int>::Previous(list->Head()), nullptr);
    }
}

TEST(List, RemoveHeadUnlinksAndEmptiesCleanly)
{
    KcList<std::string> list = ListOf({"a", "b"});
    list.RemoveHead();
    EXPECT_EQ(Forward(list), std::vector<std::string>{"b"});
    EXPECT_EQ(Backward(list), std::vector<std::string>{"b"});
    // The new head must not keep a link back to the removed node, or a backward walk would run on
    // into it.
    EXPECT_EQ(KcList<std::string>::Previous(list.Head()), nullptr);
    list.RemoveHead();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
    // Removing from an empty list does nothing: the count stays 0 and does not wrap round. The
    // AddTail that follows shows that the list can still be used.
    list.RemoveHead();
    EXPECT_EQ(list.Count(), 0u);
    list.AddTail("c");
    EXPECT_EQ(Backward(list), std::vector<std::string>{"c"});
}

TEST(List, RemoveUnlinksAnyNodeAndKeepsBothDirections)
{
    struct sCase
    {
        int m_index;
        std::vector<std::string> m_left;
    };
    // One case for each position: index 0 removes the head, 1 a node with two neighbours, 2 the
    // tail. The strings are what should be left.
    const sCase cases[] = {{0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}};
    for (const sCase& c : cases) {
        KcList<std::string> list = ListOf({"a", "b", "c"});
        auto* node = list.Head();
        for (int i = 0; i < c.m_index; ++i) {
            node = KcList<std::string>::Next(node);
        }
        list.Remove(node);
        EXPECT_EQ(Forward(list), c.m_left);
        EXPECT_EQ(Backward(list), (std::vector<std::string>(c.m_left.rbegin(), c.m_left.rend())));
        EXPECT_EQ(list.Count(), 2u);
    }
    KcList<std::string> single = ListOf({"a"});
    single.Remove(single.Tail());
    single.Remove(nullptr);
    EXPECT_EQ(single.Head(), nullptr);
    EXPECT_EQ(single.Tail(), nullptr);
    EXPECT_EQ(single.Count(), 0u);
}

TEST(List, RemoveAllEmptiesTheList)
{
    KcList<std::string> list = ListOf({"a", "b", "c"});
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
}

TEST(List, RemoveValueTakesEveryMatchAtEitherEndAndContainsFindsOne)
{
    // The value sits at the head, in the middle and at the tail, so removal has to move both ends
    // and carry on after a match.
    KcList<std::string> list = ListOf({"a", "b", "a", "c", "a"});
    EXPECT_TRUE(list.Contains("a"));
    EXPECT_FALSE(list.Contains("d"));
    list.RemoveValue("a");
    EXPECT_EQ(Forward(list), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Backward(list), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(list.Contains("a"));
    list.RemoveValue("d");
    EXPECT_EQ(list.Count(), 2u);
}

TEST(List, CopiesAreIndependentAndKeepOrder)
{
    KcList<std::string> source = ListOf({"a", "b", "c"});
    KcList<std::string> copy(source);
    copy.RemoveHead();
    EXPECT_EQ(Forward(source), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Forward(copy), (std::vector<std::string>{"b", "c"}));

    KcList<std::string> assigned = ListOf({"x"});
    assigned = source;
    EXPECT_EQ(Forward(assigned), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Backward(assigned), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(assigned.Count(), 3u);

    // The reference makes the list its own source. An assignment that emptied the target before
    // copying would lose all three elements here.
    KcList<std::string>& self = assigned;
    assigned = self;
    EXPECT_EQ(Forward(assigned), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(List, PositionsMoveAndStopAtTheEnds)
{
    KcList<int> list;
    list.AddTail(1);
    list.AddTail(2);
    KcList<int>::sNode* pos = list.Head();
    EXPECT_EQ(KcList<int>::Value(pos), 1);
    pos = KcList<int>::Next(pos);
    EXPECT_EQ(KcList<int>::Value(pos), 2);
    EXPECT_EQ(KcList<int>::Previous(pos), list.Head());
    EXPECT_EQ(KcList<int>::Next(pos), nullptr);
    EXPECT_EQ(KcList<int>::Next(nullptr), nullptr);
    EXPECT_EQ(KcList<int>::Previous(nullptr), nullptr);
}

TEST(ListIterator, FirstAndLastReturnTheNodeWhichIsItsValue)
{
    KcList<int> list;
    list.AddTail(5);
    list.AddTail(6);
    KcListIterator<int> it(list);
    KcList<int>::sNode* first = it.First();
    EXPECT_EQ(first, list.Head());
    // The value is the first thing in a node, so a node's address is also its value's address.
    // Putting a member ahead of it would break this cast.
    EXPECT_EQ(reinterpret_cast<int*>(first), &it.Current());
    EXPECT_EQ(it.Last(), list.Tail());
    // Current gives a reference into the node, and Last was the latest move, so the 7 lands in the
    // tail.
    it.Current() = 7;
    EXPECT_EQ(KcList<int>::Value(list.Tail()), 7);
}

TEST(ListIterator, EmptyListIsDoneAtOnceAndStepsPastTheEndStayDone)
{
    KcList<int> list;
    KcListIterator<int> it(list);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(it.Last(), nullptr);
    it.Next();
    it.Previous();
    EXPECT_TRUE(it.IsDone());

    list.AddTail(1);
    // The iterator was made while the list was empty; First reads the head afresh, so it finds the
    // element added since.
    it.First();
    it.Next();
    it.Next();
    EXPECT_TRUE(it.IsDone());
}

TEST(ListIterator, WorksThroughTheAbstractBase)
{
    KcList<int> list;
    list.AddTail(1);
    list.AddTail(2);
    KcListIterator<int> concrete(list);
    KiBidirectionalIterator<int, KcList<int>::sNode>& it = concrete;
    int sum = 0;
    for (it.Last(); !it.IsDone(); it.Previous()) {
        // The digits record the order of the visits: 2, then 2 * 10 + 1 = 21. A walk from the head
        // would give 12.
        sum = sum * 10 + it.Current();
    }
    EXPECT_EQ(sum, 21);
}

TEST(Stack, PushesAndPopsAtTheHead)
{
    KcStack<std::string> stack;
    stack.Push("bottom");
    stack.Push("top");
    EXPECT_EQ(stack.Count(), 2u);
    EXPECT_EQ(stack.Top(), "top");
    EXPECT_EQ(KcList<std::string>::Value(stack.Head()), "top");
    stack.Pop();
    EXPECT_EQ(stack.Top(), "bottom");
    stack.Pop();
    EXPECT_EQ(stack.Count(), 0u);
    stack.Pop();
    EXPECT_EQ(stack.Count(), 0u);
}

TEST(Stack, WalksFromTheTopDown)
{
    KcStack<int> stack;
    for (int v : {1, 2, 3}) {
        stack.Push(v);
    }
    EXPECT_EQ(Forward<int>(stack), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Backward<int>(stack), (std::vector<int>{1, 2, 3}));
}

TEST(ListRangeFor, WalksHeadToTailAndWritesThroughANonConstList)
{
    // Checked at compile time: a const list hands out const references, so its elements cannot be
    // changed through range-for.
    static_assert(std::is_same_v<decltype(*std::declval<KcList<int>&>().begin()), int&>);
    static_assert(std::is_same_v<decltype(*std::declval<const KcList<int>&>().begin()), const int&>);

    KcList<int> list;
    for (int x : list) {
        ADD_FAILURE() << "an empty list gave " << x;
    }
    list.AddTail(2);
    list.AddHead(1);
    list.AddTail(3);
    for (int& x : list) {
        x *= 10;
    }
    const KcList<int>& view = list;
    std::vector<int> seen;
    for (const int& x : view) {
        seen.push_back(x);
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(seen, Forward(list));

    list.RemoveAll();
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(view.begin(), view.end());
}

TEST(ListRangeFor, StackWalksFromTheTop)
{
    KcStack<std::string> stack;
    stack.Push("bottom");
    stack.Push("top");
    std::vector<std::string> seen;
    for (const std::string& s : stack) {
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"top", "bottom"}));
}

TEST(ListRangeFor, LayoutIsTheTwoEndsAndTheCount)
{
    // With 8-byte pointers this is 24 bytes. One more pointer-sized member, such as the hidden
    // pointer that a virtual function brings, would make it fail.
    EXPECT_EQ(sizeof(KcList<int>), 3 * sizeof(void*));
}
