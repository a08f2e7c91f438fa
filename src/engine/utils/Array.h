#pragma once

#include <cstdint>
#include <new>
#include <utility>

class KcArchive;

// Allocation policy of the arrays: blocks of default-constructed elements from
// the general heap. A growth step of 0 leaves the arrays to their own rule.
template<class T>
class KcAllocatorDynamic
{
public:
    static T* Allocate(unsigned n) { return n ? new T[n] : nullptr; }
    static void Free(T* block) { delete[] block; }
    static unsigned GrowthStep() { return 0; }
};

// The capacity an array takes to hold index i: half as much again plus one.
// Worked in 64 bits and capped at the largest count a 32-bit field can hold, so
// a huge index never wraps to a small block.
inline unsigned KArrayGrowth(unsigned index)
{
    const std::uint64_t wanted = (static_cast<std::uint64_t>(index) + 1) * 3 / 2 + 1;
    return wanted > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(wanted);
}

template<class T, class A = KcAllocatorDynamic<T>>
class KcArray
{
public:
    explicit KcArray(unsigned capacity = 0) : m_count(0), m_capacity(capacity), m_items(A::Allocate(capacity)) {}

    KcArray(const KcArray& other)
        : m_count(other.m_count), m_capacity(other.m_capacity), m_items(A::Allocate(other.m_capacity))
    {
        CopyItems(other.m_items, m_count);
    }

    KcArray& operator=(const KcArray& other)
    {
        if (this != &other) {
            T* block = A::Allocate(other.m_capacity);
            A::Free(m_items);
            m_items = block;
            m_capacity = other.m_capacity;
            m_count = other.m_count;
            CopyItems(other.m_items, m_count);
        }
        return *this;
    }

    ~KcArray() { A::Free(m_items); }

    // Trades contents with the other array; nothing is copied.
    void Swap(KcArray& other)
    {
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_items, other.m_items);
    }

    unsigned Count() const { return m_count; }
    unsigned Capacity() const { return m_capacity; }

    // Writing past the end grows the array; an index the 32-bit count cannot
    // reach fails like any allocation that cannot be made.
    T& operator[](unsigned i)
    {
        if (i >= m_count) {
            if (i >= m_capacity) {
                Grow(i);
            }
            m_count = i + 1;
        }
        return m_items[i];
    }

    const T& operator[](unsigned i) const { return m_items[i]; }

    // The elements in index order, for range-based for.
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    void SetCapacity(unsigned n)
    {
        T* block = A::Allocate(n);
        const unsigned kept = m_count < n ? m_count : n;
        for (unsigned i = 0; i < kept; ++i) {
            block[i] = m_items[i];
        }
        A::Free(m_items);
        m_items = block;
        m_capacity = n;
        m_count = kept;
    }

    void SetSize(unsigned n)
    {
        if (m_capacity < n) {
            SetCapacity(n);
        }
        m_count = n;
    }

    // Appends as writing index Count() does. The count is stored after the
    // element, so a loop of appends need not reload it.
    void Add(const T& x)
    {
        const unsigned i = m_count;
        if (i < m_capacity) {
            m_items[i] = x;
        } else {
            AddGrowing(x);
        }
        m_count = i + 1;
    }

    void Remove(const T& x)
    {
        for (unsigned i = 0; i < m_count; ++i) {
            if (m_items[i] == x) {
                RemoveAt(i);
                return;
            }
        }
    }

    // Order is given up for O(1) removal: the last element fills the hole.
    void RemoveAt(unsigned i)
    {
        if (i >= m_count) {
            return;
        }
        m_items[i] = m_items[m_count - 1];
        SetSize(m_count - 1);
    }

    void Clear(bool free)
    {
        if (free) {
            A::Free(m_items);
            m_items = nullptr;
            m_capacity = 0;
        }
        m_count = 0;
    }

    // The count, then every element; defined with the archive.
    void Serialise(KcArchive& archive);

private:
    // Out of line so that indexing and appending stay small enough to inline.
    [[gnu::noinline]] void Grow(unsigned i)
    {
        if (i == UINT32_MAX) {
            throw std::bad_alloc();
        }
        const unsigned step = A::GrowthStep();
        SetCapacity(step && step > i ? step : KArrayGrowth(i));
    }

    // x may be an element of this array: it is copied before growing frees it.
    [[gnu::noinline]] void AddGrowing(const T& x)
    {
        const T copy(x);
        Grow(m_count);
        m_items[m_count] = copy;
    }

    void CopyItems(const T* source, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            m_items[i] = source[i];
        }
    }

    unsigned m_count;
    unsigned m_capacity;
    T* m_items;
};

// Same layout and operations as KcArray; the name marks arrays that owners walk
// with KcCompactArrayIterator.
template<class T, class A = KcAllocatorDynamic<T>>
class KcCompactArray : public KcArray<T, A>
{
public:
    using KcArray<T, A>::KcArray;
};

template<class T, class A = KcAllocatorDynamic<T>>
class KcCompactArrayIterator
{
public:
    explicit KcCompactArrayIterator(KcCompactArray<T, A>& array) : m_array(&array), m_index(0) {}

    void First() { m_index = 0; }
    void Next() { ++m_index; }
    bool IsDone() const { return m_index >= m_array->Count(); }
    // Read through the const operator so that a stray read never grows the array.
    T& Current() const
    {
        const KcCompactArray<T, A>& array = *m_array;
        return const_cast<T&>(array[m_index]);
    }

    // Lets an owner remove the element the iterator stands on.
    unsigned Index() const { return m_index; }

private:
    KcCompactArray<T, A>* m_array;
    unsigned m_index;
};
