/*
 * Stores values in separately allocated nodes chained both ways, so adding or removing one element
 * leaves the other nodes at their addresses. Insertion goes through AddHead and AddTail and single
 * removal through Remove, which keep both end pointers and the count in step; head and tail are
 * null together, exactly when the list is empty. The list owns its nodes, and copying builds new
 * ones. Range-based for and KcListIterator read the links of the node they stand on, so a loop
 * must step past a node before removing it.
 */
#pragma once

#include "engine/utils/Iterator.h"

#include <utility>

// Doubly linked list; a position is a node pointer, null being the end.
template<class T>
class KcList
{
public:
    struct sNode
    {
        T m_value;  // first, so a node pointer is a pointer to its value
        sNode* m_p_previous;
        sNode* m_p_next;
    };

    KcList() = default;

    KcList(const KcList& other) { AppendAll(other); }

    KcList& operator=(const KcList& other)
    {
        // Without this test, assigning a list to itself would free the nodes it is about to copy.
        if (this != &other) {
            RemoveAll();
            AppendAll(other);
        }
        return *this;
    }

    ~KcList() { RemoveAll(); }

    // Exchanges the nodes of the two lists; no value is copied.
    void Swap(KcList& other)
    {
        std::swap(m_p_head, other.m_p_head);
        std::swap(m_p_tail, other.m_p_tail);
        std::swap(m_count, other.m_count);
    }

    void AddTail(const T& x)
    {
        // The braces fill the fields in declaration order: value, previous, next. In an empty list
        // the old tail is null, so the new node has no neighbours and becomes the head as well.
        sNode* node = new sNode{x, m_p_tail, nullptr};
        if (m_p_tail) {
            m_p_tail->m_p_next = node;
        } else {
            m_p_head = node;
        }
        m_p_tail = node;
        ++m_count;
    }

    void AddHead(const T& x)
    {
        sNode* node = new sNode{x, nullptr, m_p_head};
        if (m_p_head) {
            m_p_head->m_p_previous = node;
        } else {
            m_p_tail = node;
        }
        m_p_head = node;
        ++m_count;
    }

    void RemoveHead() { Remove(m_p_head); }

    // Unlinks and frees a node of this list; null does nothing.
    void Remove(sNode* node)
    {
        // RemoveHead on an empty list ends here. Below, a missing neighbour means the node is at
        // an end, so the head or tail pointer is rewritten in place of a link; removing the sole
        // node makes both null.
        if (!node) {
            return;
        }
        (node->m_p_previous ? node->m_p_previous->m_p_next : m_p_head) = node->m_p_next;
        (node->m_p_next ? node->m_p_next->m_p_previous : m_p_tail) = node->m_p_previous;
        delete node;
        --m_count;
    }

    // Removes every element equal to x.
    void RemoveValue(const T& x)
    {
        for (sNode* node = m_p_head; node;) {
            // Read before Remove, which may free the node that holds the link.
            sNode* next = node->m_p_next;
            if (node->m_value == x)
                Remove(node);
            node = next;
        }
    }

    bool Contains(const T& x) const
    {
        for (const sNode* node = m_p_head; node; node = node->m_p_next)
            if (node->m_value == x)
                return true;
        return false;
    }

    void RemoveAll()
    {
        while (m_p_head) {
            sNode* next = m_p_head->m_p_next;
            delete m_p_head;
            m_p_head = next;
        }
        // The loop leaves only the head null. AddTail tells an empty list by its tail, so that
        // must be cleared too.
        m_p_tail = nullptr;
        m_count = 0;
    }

    unsigned Count() const { return m_count; }

    sNode* Head() const { return m_p_head; }
    sNode* Tail() const { return m_p_tail; }

    static sNode* Next(sNode* pos) { return pos ? pos->m_p_next : nullptr; }
    static sNode* Previous(sNode* pos) { return pos ? pos->m_p_previous : nullptr; }
    // Unlike Next and Previous, this needs a node: null is not checked.
    static T& Value(sNode* pos) { return pos->m_value; }

private:
    // R is T or const T and decides whether the loop may write to the values.
    template<class R>
    struct sWalk
    {
        typedef KcList Container;
        typedef sNode Node;
        static sNode* Next(const KcList&, sNode* node) { return node->m_p_next; }
        static R& View(sNode& node) { return node.m_value; }
    };

public:
    // Head to tail, for range-based for.
    typedef KcNodeIterator<sWalk<T>> iterator;
    typedef KcNodeIterator<sWalk<const T>> const_iterator;
    iterator begin() { return iterator(*this, m_p_head); }
    iterator end() { return iterator(*this, nullptr); }
    const_iterator begin() const { return const_iterator(*this, m_p_head); }
    const_iterator end() const { return const_iterator(*this, nullptr); }

private:
    void AppendAll(const KcList& other)
    {
        for (sNode* node = other.m_p_head; node; node = node->m_p_next) {
            AddTail(node->m_value);
        }
    }

    sNode* m_p_head = nullptr;
    sNode* m_p_tail = nullptr;
    unsigned m_count = 0;
};

// A cursor over a list it does not own, so the list must outlive it. Stepping past either end
// makes the position null, and further steps keep it null until First or Last sets it again.
template<class T>
class KcListIterator : public KiBidirectionalIterator<T, typename KcList<T>::sNode>
{
public:
    using sNode = typename KcList<T>::sNode;

    explicit KcListIterator(const KcList<T>& list) : m_p_list(&list) {}

    sNode* First() override { return m_p_current = m_p_list->Head(); }
    void Next() override { m_p_current = KcList<T>::Next(m_p_current); }
    bool IsDone() const override { return m_p_current == nullptr; }
    T& Current() override { return m_p_current->m_value; }
    sNode* Last() override { return m_p_current = m_p_list->Tail(); }
    void Previous() override { m_p_current = KcList<T>::Previous(m_p_current); }

private:
    const KcList<T>* m_p_list;
    sNode* m_p_current = nullptr;
};

// A list used from its head: the top of the stack is the head node.
template<class T>
class KcStack : public KcList<T>
{
public:
    void Push(const T& x) { this->AddHead(x); }
    void Pop() { this->RemoveHead(); }
    // Only while the stack is not empty.
    T& Top() const { return this->Head()->m_value; }
};
