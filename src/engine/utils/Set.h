#pragma once

#include "engine/utils/HashTable.h"
#include "engine/utils/Iterator.h"

class KcArchive;

// KcSet::sNode; declared outside the set because the set's base needs it.
template<class T>
struct KcSetNode
{
    KcSetNode(const T& key, unsigned bucket, KcSetNode* next) : m_key(key), m_bucket(bucket), m_p_next(next) {}

    T m_key;
    unsigned m_bucket;
    KcSetNode* m_p_next;
};

// Chained hash set. Unlike the map it grows to twice its buckets plus one when
// it averages more than two entries per bucket, and halves again (never below
// its initial count) as it empties. The odd counts matter: ids hash with
// their halves swapped, so an even count would put every id below 65536 into
// a fraction of the buckets (17 of them however far the set grows from 17).
template<class T>
class KcSet : public KcHashTable<T, KcSetNode<T>>
{
    using Base = KcHashTable<T, KcSetNode<T>>;

public:
    using sNode = KcSetNode<T>;

    explicit KcSet(unsigned initial_bucket_count = 17) : Base(initial_bucket_count) {}

    void Add(const T& x)
    {
        const unsigned bucket = this->BucketOf(KHashItem(x));
        if (this->FindNode(x, bucket)) {
            return;
        }
        this->PushNode(x, bucket);
        if (this->IsOverfull()) {
            this->Rehash(this->BucketCount() * 2 + 1);
        }
    }

    bool Contains(const T& x) const { return this->FindNode(x, this->BucketOf(KHashItem(x))) != nullptr; }

    void Remove(const T& x)
    {
        sNode* predecessor = nullptr;
        sNode* node = this->FindNode(x, this->BucketOf(KHashItem(x)), &predecessor);
        if (node) {
            RemoveNode(node, predecessor);
        }
    }

    // The bucket counts and the members; defined with the archive.
    void Serialise(KcArchive& archive);

private:
    struct sWalk
    {
        typedef KcSet Container;
        typedef sNode Node;
        static sNode* Next(const KcSet& set, sNode* node) { return set.NextNode(node); }
        static const T& View(sNode& node) { return node.m_key; }
    };

public:
    // The members in the order of KcSetIterator, for range-based for; they
    // are never writable, since a changed member would sit in the wrong chain.
    typedef KcNodeIterator<sWalk> const_iterator;
    typedef const_iterator iterator;
    const_iterator begin() const { return const_iterator(*this, this->FirstNode()); }
    const_iterator end() const { return const_iterator(*this, nullptr); }

private:
    void RemoveNode(sNode* node, sNode* predecessor)
    {
        this->UnlinkNode(node, predecessor);
        const unsigned half = this->BucketCount() / 2;
        const unsigned target = half > this->InitialBucketCount() ? half : this->InitialBucketCount();
        if (target < this->BucketCount() && this->Count() < target) {
            this->Rehash(target);
        }
    }
};

template<class T>
class KcSetIterator : public KiIterator<const T, KcSetNode<T>>
{
public:
    using sNode = KcSetNode<T>;

    explicit KcSetIterator(const KcSet<T>& set) : m_p_set(&set) {}

    sNode* First() override { return m_p_current = m_p_set->FirstNode(); }
    void Next() override
    {
        if (m_p_current) {
            m_p_current = m_p_set->NextNode(m_p_current);
        }
    }
    bool IsDone() const override { return m_p_current == nullptr; }
    const T& Current() override { return m_p_current->m_key; }

private:
    const KcSet<T>* m_p_set;
    sNode* m_p_current = nullptr;
};
