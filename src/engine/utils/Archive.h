#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/PendingLoad.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"

// Module 1: archives.
enum eArchiveError : unsigned
{
    error_archive_no_data = 0x10001,
    error_archive_wrong_direction = 0x10002,
    error_archive_class_map_not_stored = 0x10191,
    error_archive_class_map_not_loaded = 0x10192,
    error_archive_class_not_registered = 0x10193,
    // Also for a count that claims more than the archive still holds, or more
    // than its bound, and for objects nested past their bound.
    error_archive_read_past_end = 0x10196
};

// A typed serialisation stream. One Serialise function per class moves every
// member through operator<<, which writes in a storing archive and reads in a
// loading one. Object pointers travel with their class through a class map,
// each object written and read once, at its first reference.
class KcArchive
{
public:
    enum eMode
    {
        Load = 0,
        Store = 1
    };

    // Bounds on what a loading archive believes before it allocates.
    static constexpr unsigned largest_string_length = 1u << 24;
    static constexpr unsigned largest_count = 1u << 24;
    // Maps grow past this many buckets only by holding about as many
    // entries; smaller maps may keep any bucket count up to it.
    static constexpr unsigned largest_spare_bucket_count = 1091;
    // Class names are at most this long, terminator included.
    static constexpr unsigned largest_class_name = 1024;
    // An object's data follows its first reference, inside the data of the
    // object that refers to it, so each level of nesting is a level of calls.
    // Past this many, a load fails, every later object loading as null, and a
    // store writes null, so that nothing runs out of stack and what is stored
    // loads. A sibling chain of tree nodes nests once per node.
    static constexpr unsigned largest_object_depth = 4096;

    // Raw bytes in memory order.
    virtual void SerialiseBuffer(void* data, unsigned bytes);
    virtual ~KcArchive();
    // The transfer itself.
    virtual void SerialiseBytes(void* data, unsigned bytes) = 0;
    // What a loading archive still holds, in bits.
    virtual std::uint64_t BitsLeft() const = 0;

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    bool IsPersistent() const { return m_persistent; }

    KcArchive& operator<<(char& value) { return Numeric(value); }
    KcArchive& operator<<(unsigned char& value) { return Numeric(value); }
    KcArchive& operator<<(short& value) { return Numeric(value); }
    KcArchive& operator<<(unsigned short& value) { return Numeric(value); }
    KcArchive& operator<<(int& value) { return Numeric(value); }
    KcArchive& operator<<(unsigned int& value) { return Numeric(value); }
    KcArchive& operator<<(long long& value) { return Numeric(value); }
    KcArchive& operator<<(unsigned long long& value) { return Numeric(value); }
    KcArchive& operator<<(float& value) { return Numeric(value); }
    KcArchive& operator<<(double& value) { return Numeric(value); }
    // One byte, 0 or 1; any non-zero byte loads as true.
    KcArchive& operator<<(bool& value);
    KcArchive& operator<<(KcString& value);
    KcArchive& operator<<(KcObject*& object);

    // Persistent archives move the value most significant byte first, one
    // byte at a time; the others in memory order.
    void SerialiseNumeric(void* data, unsigned size);

    // Whether count items of at least item_bits each can still follow in a
    // loading archive, count staying within largest. Signals
    // error_archive_read_past_end otherwise, so that the caller allocates
    // nothing for a damaged or hostile count.
    bool IsCountPlausible(unsigned count, unsigned item_bits, unsigned largest) const;
    // Whether a loaded map of count entries may have this many buckets.
    bool IsBucketCountPlausible(unsigned bucket_count, unsigned count) const;
    // Both checks for a loaded hash table: its count of entries of at least
    // item_bits each, and both its bucket counts.
    bool IsTablePlausible(unsigned count, unsigned item_bits, unsigned bucket_count,
                          unsigned initial_bucket_count) const;
    // Whether a loading archive refused a count or came up short since it
    // was made, so that a caller can drop what it read.
    bool HasFailed() const { return m_failed; }

    // With a pending list set, a loading archive's records queue their taking
    // there, so that the caller takes them all only once the whole source has
    // read; without one they take what they read at once. Returns the list
    // it replaces.
    KcPendingLoad* SetPendingLoad(KcPendingLoad* pending)
    {
        std::swap(pending, m_p_pending);
        return pending;
    }
    // For a record read aside: take moves it into the live objects; drop
    // frees what take would have handed over.
    template<class Take, class Drop>
    void WhenWhole(Take take, Drop drop)
    {
        if (m_p_pending) {
            m_p_pending->Add(std::move(take), std::move(drop));
        } else {
            take();
        }
    }
    template<class Take>
    void WhenWhole(Take take)
    {
        WhenWhole(std::move(take), [] {});
    }

protected:
    KcArchive(eMode mode, bool persistent);

    void MarkFailed() const { m_failed = true; }

    void StoreClassMap();
    void LoadClassMap();

private:
    template<class T>
    KcArchive& Numeric(T& value)
    {
        SerialiseNumeric(&value, sizeof(value));
        return *this;
    }

    void StoreString(const KcString& value);
    void LoadString(KcString& value);
    template<class Char>
    void LoadCharacters(KcString& value, unsigned count);
    void StoreObject(KcObject* object);
    KcObject* LoadObject();
    // Moves the object's data one nesting level down.
    void SerialiseNested(KcObject& object);
    void LoadClassEntry();
    bool IsDirection(bool storing) const;

    bool m_storing;
    bool m_objects_stored;
    bool m_persistent;
    bool m_class_map_done;
    KcMap<unsigned, unsigned> m_class_indices;
    KcMap<unsigned, unsigned> m_class_ids;
    KcMap<KcObject*, unsigned> m_object_indices;
    KcMap<unsigned, KcObject*> m_objects;
    unsigned m_next_object_index;
    unsigned m_next_class_index;
    unsigned m_object_depth;
    bool m_objects_failed;
    mutable bool m_failed = false;
    KcPendingLoad* m_p_pending = nullptr;
};

// Members of any object-pointer type go straight into an archive. A loaded
// object of a class that the member cannot point at is not handed out.
template<class T>
requires(std::is_base_of_v<KcObject, T> && !std::is_same_v<T, KcObject>) KcArchive& operator<<(KcArchive& archive,
                                                                                               T*& pointer)
{
    KcObject* object = pointer;
    archive << object;
    pointer = dynamic_cast<T*>(object);
    return archive;
}

template<class T, class A>
KcArchive& operator<<(KcArchive& archive, KcArray<T, A>& array)
{
    array.Serialise(archive);
    return archive;
}

template<class K, class V>
KcArchive& operator<<(KcArchive& archive, KcMap<K, V>& map)
{
    map.Serialise(archive);
    return archive;
}

template<class T>
KcArchive& operator<<(KcArchive& archive, KcSet<T>& set)
{
    set.Serialise(archive);
    return archive;
}

// The archive forms of the container templates live here, where the archive
// is complete.

// The count, then every element in index order. Every element takes at least
// one byte of the stream.
template<class T, class A>
void KcArray<T, A>::Serialise(KcArchive& archive)
{
    unsigned count = m_count;
    archive << count;
    if (archive.IsLoading()) {
        Clear(true);
        if (!archive.IsCountPlausible(count, 8, KcArchive::largest_count)) {
            return;
        }
        SetSize(count);
    }
    for (unsigned i = 0; i < m_count; ++i) {
        archive << m_items[i];
    }
}

template<class K, class N>
bool KcHashTable<K, N>::SerialiseHead(KcArchive& archive, unsigned item_bits, unsigned& count)
{
    unsigned bucket_count = m_bucket_count;
    unsigned initial_bucket_count = m_initial_bucket_count;
    count = m_count;
    archive << bucket_count << initial_bucket_count << count;
    if (archive.IsStoring()) {
        return true;
    }
    RemoveAll();
    if (!archive.IsTablePlausible(count, item_bits, bucket_count, initial_bucket_count)) {
        return false;
    }
    Reinitialise(bucket_count, initial_bucket_count);
    return true;
}

// The bucket count, the initial bucket count and the count, then every entry
// in bucket order, key before value. Loading keeps the stored bucket counts;
// every entry takes at least two bytes of the stream.
template<class K, class V>
void KcMap<K, V>::Serialise(KcArchive& archive)
{
    unsigned count = 0;
    if (!this->SerialiseHead(archive, 16, count)) {
        return;
    }
    if (archive.IsStoring()) {
        for (sNode* node = this->FirstNode(); node; node = this->NextNode(node)) {
            archive << node->m_key << node->m_value;
        }
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        K key{};
        V value{};
        archive << key << value;
        (*this)[key] = value;
    }
}

// The bucket count, the initial bucket count and the count, then every entry
// in bucket order. Loading keeps the stored bucket counts and holds a repeated
// entry once; every entry takes at least one byte of the stream.
template<class T>
void KcSet<T>::Serialise(KcArchive& archive)
{
    unsigned count = 0;
    if (!this->SerialiseHead(archive, 8, count)) {
        return;
    }
    if (archive.IsStoring()) {
        for (sNode* node = this->FirstNode(); node; node = this->NextNode(node)) {
            archive << node->m_key;
        }
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        T key{};
        archive << key;
        Add(key);
    }
}
