#pragma once

#include <cstdint>

#include "engine/utils/HashTable.h"
#include "engine/utils/Iterator.h"

class KcArchive;

// The bucket count a map grows to from n buckets: the prime after the first
// table entry of at least n (17 is followed by 37), else 2n + 1. A count whose
// 2n + 1 does not fit in 32 bits is kept as it is.
inline unsigned PrimeBucketCount(unsigned n)
{
    static constexpr unsigned primes[] = {2,   3,   5,    7,    11,   13,   17,    37,    71,   137,
                                          277, 547, 1091, 2179, 4357, 8707, 17417, 36821, 69653};
    constexpr unsigned count = sizeof(primes) / sizeof(primes[0]);
    for (unsigned i = 0; i + 1 < count; ++i) {
        if (primes[i] >= n) {
            return primes[i + 1];
        }
    }
    return n > (UINT32_MAX - 1) / 2 ? n : 2 * n + 1;
}

// A key prepared for repeated lookups: its hash is taken once, and its bucket is
// recomputed only when it meets a map with another bucket count.
template<class K>
class KcMapKey
{
public:
    KcMapKey() : KcMapKey(K()) {}
    explicit KcMapKey(const K& key) : m_key(key), m_hash(KHashItem(m_key)) {}

    KcMapKey& operator=(const K& key)
    {
        m_key = key;
        m_hash = KHashItem(m_key);
        m_bucket_count = UINT32_MAX;
        return *this;
    }

    const K& Key() const { return m_key; }
    unsigned Hash() const { return m_hash; }

    unsigned Bucket(unsigned bucket_count) const
    {
        if (bucket_count != m_bucket_count) {
            m_bucket = m_hash % bucket_count;
            m_bucket_count = bucket_count;
        }
        return m_bucket;
    }

private:
    K m_key;
    unsigned m_hash;
    mutable unsigned m_bucket_count = UINT32_MAX;
    mutable unsigned m_bucket = UINT32_MAX;
};

// KcMap::sNode; declared outside the map because the map's base needs it.
template<class K, class V>
struct KcMapNode
{
    KcMapNode(const K& key, unsigned bucket, KcMapNode* next) : m_key(key), m_value(), m_bucket(bucket), m_p_next(next)
    {}

    K m_key;  // first, so a node pointer is a pointer to its key
    V m_value;
    unsigned m_bucket;
    KcMapNode* m_p_next;
};

// Chained hash map. It grows through the prime table when it averages more than
// two entries per bucket and shrinks only through RemoveAll.
template<class K, class V>
class KcMap : public KcHashTable<K, KcMapNode<K, V>>
{
    using Base = KcHashTable<K, KcMapNode<K, V>>;

public:
    using sNode = KcMapNode<K, V>;

    // Owners pass 17 unless they have a reason not to.
    explicit KcMap(unsigned initial_bucket_count = 17) : Base(initial_bucket_count) {}

    V& operator[](const K& key) { return ValueAt(key, this->BucketOf(KHashItem(key))); }
    V& operator[](const KcMapKey<K>& key) { return ValueAt(key.Key(), key.Bucket(this->BucketCount())); }

    bool Find(const K& key, V& out) const { return CopyOut(Locate(key), out); }
    bool Find(const KcMapKey<K>& key, V& out) const { return CopyOut(Locate(key), out); }
    // The value in place, or null: no copy for hot lookups of large values.
    // Valid until the map next changes.
    const V* FindValue(const K& key) const
    {
        const sNode* node = Locate(key);
        return node ? &node->m_value : nullptr;
    }

    // Only for keys known to be present.
    V& Lookup(const K& key) { return Locate(key)->m_value; }
    V& Lookup(const KcMapKey<K>& key) { return Locate(key)->m_value; }
    const V& Lookup(const K& key) const { return Locate(key)->m_value; }
    const V& Lookup(const KcMapKey<K>& key) const { return Locate(key)->m_value; }

    bool Contains(const K& key) const { return this->Count() != 0 && Locate(key); }
    bool Contains(const KcMapKey<K>& key) const { return this->Count() != 0 && Locate(key); }

    void Remove(const K& key)
    {
        sNode* predecessor = nullptr;
        sNode* node = this->FindNode(key, this->BucketOf(KHashItem(key)), &predecessor);
        if (node) {
            this->UnlinkNode(node, predecessor);
        }
    }

    // The bucket counts and the entries; defined with the archive.
    void Serialise(KcArchive& archive);

    // What range-based for sees of an entry: its key and its value.
    template<class R>
    struct sEntry
    {
        const K& m_key;
        R& m_value;
    };

private:
    template<class R>
    struct sWalk
    {
        typedef KcMap Container;
        typedef sNode Node;
        static sNode* Next(const KcMap& map, sNode* node) { return map.NextNode(node); }
        static sEntry<R> View(sNode& node) { return {node.m_key, node.m_value}; }
    };

public:
    // The entries in the order of KcMapIterator, for range-based for.
    typedef KcNodeIterator<sWalk<V>> iterator;
    typedef KcNodeIterator<sWalk<const V>> const_iterator;
    iterator begin() { return iterator(*this, this->FirstNode()); }
    iterator end() { return iterator(*this, nullptr); }
    const_iterator begin() const { return const_iterator(*this, this->FirstNode()); }
    const_iterator end() const { return const_iterator(*this, nullptr); }

private:
    sNode* Locate(const K& key) const { return this->FindNode(key, this->BucketOf(KHashItem(key))); }
    sNode* Locate(const KcMapKey<K>& key) const { return this->FindNode(key.Key(), key.Bucket(this->BucketCount())); }

    static bool CopyOut(const sNode* node, V& out)
    {
        if (!node) {
            return false;
        }
        out = node->m_value;
        return true;
    }

    V& ValueAt(const K& key, unsigned bucket)
    {
        sNode* node = this->FindNode(key, bucket);
        return node ? node->m_value : InsertNode(key, bucket)->m_value;
    }

    sNode* InsertNode(const K& key, unsigned bucket)
    {
        sNode* node = this->PushNode(key, bucket);
        if (this->IsOverfull()) {
            this->Rehash(PrimeBucketCount(this->BucketCount()));
        }
        return node;
    }
};

template<class K, class V>
class KcMapIterator : public KiIterator<V, KcMapNode<K, V>>
{
public:
    using sNode = KcMapNode<K, V>;

    explicit KcMapIterator(const KcMap<K, V>& map) : m_p_map(&map) {}

    sNode* First() override { return m_p_current = m_p_map->FirstNode(); }
    void Next() override
    {
        if (m_p_current) {
            m_p_current = m_p_map->NextNode(m_p_current);
        }
    }
    bool IsDone() const override { return m_p_current == nullptr; }
    V& Current() override { return m_p_current->m_value; }
    virtual const K& Key() { return m_p_current->m_key; }

private:
    const KcMap<K, V>* m_p_map;
    sNode* m_p_current = nullptr;
};
