#include "engine/utils/Archive.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"

// Persistent archives reverse each value's bytes to put the most significant
// one first, which only holds on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "archives assume a little-endian machine");

namespace
{
const unsigned narrow_string_flag = 0x80000000u;
// Strings up to this many characters load without a heap buffer.
const unsigned local_buffer_length = 4096;
}  // namespace

KcArchive::KcArchive(eMode mode, bool persistent)
    : m_storing(mode == Store), m_objects_stored(false), m_persistent(persistent), m_class_map_done(false),
      m_class_indices(17), m_class_ids(17), m_object_indices(17), m_objects(17), m_next_object_index(1),
      m_next_class_index(1), m_object_depth(0), m_objects_failed(false)
{}

KcArchive::~KcArchive()
{
    if (m_storing && m_objects_stored && !m_class_map_done) {
        KDebugSignalError(error_archive_class_map_not_stored);
    }
}

void KcArchive::SerialiseBuffer(void* data, unsigned bytes)
{
    SerialiseBytes(data, bytes);
}

void KcArchive::SerialiseNumeric(void* data, unsigned size)
{
    if (!m_persistent) {
        SerialiseBytes(data, size);
        return;
    }
    // One transfer per value, not per byte: numbers are most of what an
    // archive moves. A short read leaves the bytes it did not reach as they were.
    unsigned char* bytes = static_cast<unsigned char*>(data);
    unsigned char reversed[sizeof(std::uint64_t)];
    for (unsigned done = 0; done < size; done += sizeof(reversed)) {
        const unsigned n = size - done < sizeof(reversed) ? size - done : sizeof(reversed);
        unsigned char* const top = bytes + size - done;
        std::reverse_copy(top - n, top, reversed);
        SerialiseBytes(reversed, n);
        if (!m_storing) {
            std::reverse_copy(reversed, reversed + n, top - n);
        }
    }
}

KcArchive& KcArchive::operator<<(bool& value)
{
    unsigned char byte = value ? 1 : 0;
    *this << byte;
    value = byte != 0;
    return *this;
}

bool KcArchive::IsCountPlausible(unsigned count, unsigned item_bits, unsigned largest) const
{
    if (count <= largest && static_cast<std::uint64_t>(count) * item_bits <= BitsLeft()) {
        return true;
    }
    KDebugSignalError(error_archive_read_past_end);
    MarkFailed();
    return false;
}

bool KcArchive::IsBucketCountPlausible(unsigned bucket_count, unsigned count) const
{
    const std::uint64_t needed = 2 * static_cast<std::uint64_t>(count) + 1;
    if (bucket_count <= largest_spare_bucket_count || bucket_count <= needed) {
        return true;
    }
    KDebugSignalError(error_archive_read_past_end);
    MarkFailed();
    return false;
}

bool KcArchive::IsTablePlausible(unsigned count, unsigned item_bits, unsigned bucket_count,
                                 unsigned initial_bucket_count) const
{
    return IsCountPlausible(count, item_bits, largest_count) && IsBucketCountPlausible(bucket_count, count) &&
           IsBucketCountPlausible(initial_bucket_count, count);
}

bool KcArchive::IsDirection(bool storing) const
{
    if (m_storing == storing) {
        return true;
    }
    KDebugSignalError(error_archive_wrong_direction);
    return false;
}

// Strings

KcArchive& KcArchive::operator<<(KcString& value)
{
    if (m_storing) {
        StoreString(value);
    } else {
        LoadString(value);
    }
    return *this;
}

void KcArchive::StoreString(const KcString& value)
{
    const unsigned length = value.Length();
    unsigned header = length == 0 ? 0 : (length + 1) | narrow_string_flag;
    *this << header;
    if (length == 0) {
        return;
    }
    const char* characters = value.CString();
    for (unsigned i = 0; i < length; ++i) {
        char c = characters[i];
        *this << c;
    }
    char terminator = 0;
    *this << terminator;
}

void KcArchive::LoadString(KcString& value)
{
    unsigned header = 0;
    *this << header;
    if (header == 0) {
        value.MakeEmpty();
    } else if (header & narrow_string_flag) {
        LoadCharacters<char>(value, header & ~narrow_string_flag);
    } else {
        LoadCharacters<unsigned short>(value, header);
    }
}

// count characters, normally ending with their terminator; the string ends
// at the first 0 whatever the count says.
template<class Char>
void KcArchive::LoadCharacters(KcString& value, unsigned count)
{
    if (!IsCountPlausible(count, 8 * sizeof(Char), largest_string_length)) {
        value.MakeEmpty();
        return;
    }
    Char local[local_buffer_length + 1];
    std::unique_ptr<Char[]> heap;
    Char* buffer = local;
    if (count > local_buffer_length) {
        heap.reset(new Char[count + 1]);
        buffer = heap.get();
    }
    for (unsigned i = 0; i < count; ++i) {
        buffer[i] = 0;
        *this << buffer[i];
    }
    buffer[count] = 0;
    if constexpr (sizeof(Char) == 1) {
        value.FromSingleChar(buffer);
    } else {
        value.FromWideChar(buffer);
    }
}

// Object pointers

KcArchive& KcArchive::operator<<(KcObject*& object)
{
    if (m_storing) {
        StoreObject(object);
    } else {
        object = LoadObject();
    }
    return *this;
}

// An object's data follows its first reference; later ones are indices only.
void KcArchive::StoreObject(KcObject* object)
{
    m_objects_stored = true;
    unsigned class_index = 0;
    if (object && m_object_depth >= largest_object_depth) {
        KDebugSignalError(error_archive_read_past_end);
        object = nullptr;
    }
    if (!object) {
        *this << class_index;
        return;
    }
    const unsigned class_id = object->ClassID();
    if (!m_class_indices.Find(class_id, class_index)) {
        class_index = m_next_class_index++;
        m_class_indices[class_id] = class_index;
    }
    *this << class_index;
    unsigned object_index = 0;
    if (m_object_indices.Find(object, object_index)) {
        *this << object_index;
        return;
    }
    object_index = m_next_object_index++;
    m_object_indices[object] = object_index;
    *this << object_index;
    SerialiseNested(*object);
}

void KcArchive::SerialiseNested(KcObject& object)
{
    ++m_object_depth;
    object.Serialise(*this);
    --m_object_depth;
}

// A class index that the class map does not name asks the registry for class
// id 0, which it refuses: the pointer loads as null. Once nesting has gone
// past its bound the stream is out of step, so nothing more is read.
KcObject* KcArchive::LoadObject()
{
    if (!m_class_map_done) {
        KDebugSignalError(error_archive_class_map_not_loaded);
        return nullptr;
    }
    if (m_objects_failed) {
        return nullptr;
    }
    unsigned class_index = 0;
    *this << class_index;
    if (class_index == 0) {
        return nullptr;
    }
    unsigned object_index = 0;
    *this << object_index;
    KcObject* object = nullptr;
    if (m_objects.Find(object_index, object)) {
        return object;
    }
    if (m_object_depth >= largest_object_depth) {
        KDebugSignalError(error_archive_read_past_end);
        m_objects_failed = true;
        return nullptr;
    }
    unsigned class_id = 0;
    m_class_ids.Find(class_index, class_id);
    object = KcRegistry::Instance().CreateInstance(class_id);
    if (object) {
        m_objects[object_index] = object;
        SerialiseNested(*object);
    }
    return object;
}

// Class map

void KcArchive::StoreClassMap()
{
    if (!IsDirection(true)) {
        return;
    }
    unsigned count = m_class_indices.Count();
    *this << count;
    for (auto* node = m_class_indices.FirstNode(); node; node = m_class_indices.NextNode(node)) {
        const KcString name = KcRegistry::Instance().NameFromID(node->m_key);
        unsigned length = name.Length() + 1;
        *this << node->m_value << length;
        SerialiseBuffer(const_cast<char*>(name.CString()), length);
    }
    m_class_map_done = true;
}

void KcArchive::LoadClassMap()
{
    if (!IsDirection(false)) {
        return;
    }
    unsigned count = 0;
    *this << count;
    // An entry is at least its index and its length.
    if (IsCountPlausible(count, 64, largest_count)) {
        for (unsigned i = 0; i < count; ++i) {
            LoadClassEntry();
        }
    }
    m_next_object_index = 1;
    m_next_class_index = 1;
    m_class_map_done = true;
}

// Names longer than the bound are cut short, and the rest of their bytes is
// left in the stream.
void KcArchive::LoadClassEntry()
{
    unsigned class_index = 0;
    unsigned length = 0;
    *this << class_index << length;
    char name[largest_class_name] = {};
    SerialiseBuffer(name, length < largest_class_name ? length : largest_class_name);
    name[largest_class_name - 1] = 0;
    const KcString class_name(name);
    KcRegistry& registry = KcRegistry::Instance();
    if (!registry.IsClass(class_name)) {
        KDebugSignalError(error_archive_class_not_registered);
        return;
    }
    m_class_ids[class_index] = registry.IDFromName(class_name);
}
