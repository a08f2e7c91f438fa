#pragma once

#include <cstdint>

#include "engine/utils/Hash.h"

class KcArchive;

// The chained bucket table that KcMap and KcSet share. N is the node type: it
// holds m_key, m_bucket (the index of the chain it is in) and m_p_next, and is
// built from (key, bucket, next). Each chain holds its newest node first.
template<class K, class N>
class KcHashTable
{
public:
    unsigned Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    unsigned BucketCount() const { return m_bucket_count; }
    unsigned InitialBucketCount() const { return m_initial_bucket_count; }

    void RemoveAll()
    {
        FreeAllChains();
        m_count = 0;
        if (m_bucket_count != m_initial_bucket_count) {
            delete[] m_p_buckets;
            m_bucket_count = m_initial_bucket_count;
            m_p_buckets = NewBuckets(m_bucket_count);
        }
    }

    // Bucket-order walk: chains in bucket order, each from its first node.
    N* FirstNode() const { return FirstNodeFrom(0); }

    N* NextNode(const N* node) const { return node->m_p_next ? node->m_p_next : FirstNodeFrom(node->m_bucket + 1); }

    static const K& NodeKey(const N* node) { return node->m_key; }

    // The walk of FirstNode and NextNode, calling visit(node) on each. Each
    // chain's head is read from the bucket array rather than reached through
    // the node before, so the misses of a walk over nodes out of cache overlap.
    template<class F>
    void ForEachNode(F visit) const
    {
        for (unsigned b = 0; b < m_bucket_count; ++b) {
            for (const N* node = m_p_buckets[b]; node; node = node->m_p_next) {
                visit(*node);
            }
        }
    }

protected:
    explicit KcHashTable(unsigned initial_bucket_count)
        : m_bucket_count(initial_bucket_count ? initial_bucket_count : 1), m_initial_bucket_count(m_bucket_count),
          m_p_buckets(NewBuckets(m_bucket_count)), m_count(0)
    {}

    KcHashTable(const KcHashTable& other)
        : m_bucket_count(other.m_bucket_count), m_initial_bucket_count(other.m_initial_bucket_count),
          m_p_buckets(NewBuckets(m_bucket_count)), m_count(other.m_count)
    {
        CopyChains(other);
    }

    KcHashTable& operator=(const KcHashTable& other)
    {
        if (this != &other) {
            RemoveAll();
            delete[] m_p_buckets;
            m_bucket_count = other.m_bucket_count;
            m_initial_bucket_count = other.m_initial_bucket_count;
            m_p_buckets = NewBuckets(m_bucket_count);
            m_count = other.m_count;
            CopyChains(other);
        }
        return *this;
    }

    ~KcHashTable()
    {
        RemoveAll();
        delete[] m_p_buckets;
    }

    // The three words that open the table's archive form: the bucket count,
    // the initial bucket count and the count. Loading empties the table and
    // takes the stored bucket counts when the count of entries of at least
    // item_bits each can follow; false when it cannot. Defined with the
    // archive.
    bool SerialiseHead(KcArchive& archive, unsigned item_bits, unsigned& count);

    // Empty again, with new bucket counts (0 counts as 1).
    void Reinitialise(unsigned bucket_count, unsigned initial_bucket_count)
    {
        const unsigned new_bucket_count = bucket_count ? bucket_count : 1;
        N** buckets = NewBuckets(new_bucket_count);
        FreeAllChains();
        delete[] m_p_buckets;
        m_p_buckets = buckets;
        m_bucket_count = new_bucket_count;
        m_initial_bucket_count = initial_bucket_count ? initial_bucket_count : 1;
        m_count = 0;
    }

    unsigned BucketOf(unsigned hash) const { return hash % m_bucket_count; }

    N* FindNode(const K& key, unsigned bucket, N** p_predecessor = nullptr) const
    {
        N* predecessor = nullptr;
        for (N* node = m_p_buckets[bucket]; node; node = node->m_p_next) {
            if (KSameItems(node->m_key, key)) {
                if (p_predecessor) {
                    *p_predecessor = predecessor;
                }
                return node;
            }
            predecessor = node;
        }
        return nullptr;
    }

    N* PushNode(const K& key, unsigned bucket)
    {
        N* node = new N(key, bucket, m_p_buckets[bucket]);
        m_p_buckets[bucket] = node;
        ++m_count;
        return node;
    }

    void UnlinkNode(N* node, N* predecessor)
    {
        if (predecessor) {
            predecessor->m_p_next = node->m_p_next;
        } else {
            m_p_buckets[node->m_bucket] = node->m_p_next;
        }
        delete node;
        --m_count;
    }

    // Average chains of more than two nodes call for more buckets. Compared in
    // 64 bits, so the bucket count is below 2^31 whenever this holds and
    // doubling it or taking the next prime cannot overflow.
    bool IsOverfull() const
    {
        return static_cast<std::uint64_t>(m_count) > 2 * static_cast<std::uint64_t>(m_bucket_count);
    }

    void Rehash(unsigned bucket_count)
    {
        N** buckets = NewBuckets(bucket_count);
        for (unsigned b = 0; b < m_bucket_count; ++b) {
            N* node = m_p_buckets[b];
            while (node) {
                N* next = node->m_p_next;
                node->m_bucket = KHashItem(node->m_key) % bucket_count;
                node->m_p_next = buckets[node->m_bucket];
                buckets[node->m_bucket] = node;
                node = next;
            }
        }
        delete[] m_p_buckets;
        m_p_buckets = buckets;
        m_bucket_count = bucket_count;
    }

private:
    static N** NewBuckets(unsigned n) { return new N*[n](); }

    static void FreeChain(N* node)
    {
        while (node) {
            N* next = node->m_p_next;
            delete node;
            node = next;
        }
    }

    void FreeAllChains()
    {
        for (unsigned b = 0; b < m_bucket_count; ++b) {
            FreeChain(m_p_buckets[b]);
            m_p_buckets[b] = nullptr;
        }
    }

    N* FirstNodeFrom(unsigned bucket) const
    {
        for (unsigned b = bucket; b < m_bucket_count; ++b) {
            if (m_p_buckets[b]) {
                return m_p_buckets[b];
            }
        }
        return nullptr;
    }

    // Copies keep each chain's order and each node's bucket index.
    void CopyChains(const KcHashTable& other)
    {
        for (unsigned b = 0; b < m_bucket_count; ++b) {
            N** p_link = &m_p_buckets[b];
            for (const N* node = other.m_p_buckets[b]; node; node = node->m_p_next) {
                *p_link = new N(*node);
                (*p_link)->m_p_next = nullptr;
                p_link = &(*p_link)->m_p_next;
            }
        }
    }

    unsigned m_bucket_count;
    unsigned m_initial_bucket_count;
    N** m_p_buckets;
    unsigned m_count;
};
