/*
 * Gives each script object a handle that stops working when the object dies, and implements the
 * string, list and set objects on top of that. The base constructor enters the object in a shared
 * slot table and the destructor takes it out, so a lookup by handle yields either a live object or
 * null. The typed lookups also compare the object's stored type before casting. Copies are new
 * objects with handles of their own, whereas assignment changes only the contents.
 */
#include "engine/script/ScriptObject.h"

#include "engine/utils/Array.h"

namespace
{
// A handle is a slot index in its low bits and the slot's generation above
// them. A slot's generation moves on each time its object goes, and freed
// slots are reused oldest first, so a handle kept past its object's life
// finds nothing for as long as possible.
constexpr unsigned index_bits = 20;
constexpr unsigned index_mask = (1u << index_bits) - 1;
// The 12 bits left above the index allow generations up to 4095, and 0 is not used.
constexpr unsigned generation_limit = 1u << (32 - index_bits);
// Serves both as the end of the free queue and as the answer when no slot is left.
constexpr unsigned no_slot = 0;

// The object is null while the slot is free, and the link matters only while the slot waits in the
// free queue.
struct sSlot
{
    KiScriptObject* m_p_object;
    unsigned m_generation;
    unsigned m_next_free;
};

class KcScriptObjectTable
{
public:
    KcScriptObjectTable()
    {
        // Slot 0 is never given out, so neither handle 0 nor any handle with a
        // zero index names an object.
        m_slots.Add(sSlot{nullptr, 1, no_slot});
    }

    unsigned Insert(KiScriptObject* object)
    {
        const unsigned index = TakeSlot();
        if (index == no_slot) {
            return 0;
        }
        sSlot& slot = m_slots[index];
        slot.m_p_object = object;
        ++m_live;
        // Slot 5 in generation 3 gives (3 << 20) | 5, which is 3145733.
        return (slot.m_generation << index_bits) | index;
    }

    void Remove(unsigned handle)
    {
        const unsigned index = handle & index_mask;
        // Handle 0 and handles already removed stop here, so a slot cannot be queued twice or
        // taken from its next object.
        if (!Find(handle)) {
            return;
        }
        sSlot& slot = m_slots[index];
        slot.m_p_object = nullptr;
        // Goes from 4095 back to 1, so a slot has to be freed 4095 times before an old handle
        // could match again.
        slot.m_generation = slot.m_generation + 1 == generation_limit ? 1 : slot.m_generation + 1;
        slot.m_next_free = no_slot;
        // Freed slots join at the tail and are taken from the head. After freeing slot 3 and then
        // slot 7, the head is 3, the tail is 7, slot 3 links to 7, and the next object gets slot
        // 3.
        if (m_free_tail == no_slot) {
            m_free_head = index;
        } else {
            m_slots[m_free_tail].m_next_free = index;
        }
        m_free_tail = index;
        --m_live;
    }

    KiScriptObject* Find(unsigned handle) const
    {
        const unsigned index = handle & index_mask;
        if (index == no_slot || index >= m_slots.Count()) {
            return nullptr;
        }
        const sSlot& slot = m_slots[index];
        // A free slot already carries its next generation but has a null object, so even a handle
        // with that generation finds nothing.
        return slot.m_generation == handle >> index_bits ? slot.m_p_object : nullptr;
    }

    unsigned LiveCount() const { return m_live; }

private:
    unsigned TakeSlot()
    {
        if (m_free_head != no_slot) {
            const unsigned index = m_free_head;
            m_free_head = m_slots[index].m_next_free;
            // When the last free slot is taken the tail must be cleared as well. Otherwise the
            // next Remove would link its slot behind one in use, leave the head empty, and the
            // freed slot would never be handed out again.
            if (m_free_head == no_slot) {
                m_free_tail = no_slot;
            }
            return index;
        }
        const unsigned index = m_slots.Count();
        // The largest index is 1048575, and with slot 0 set aside that is also the largest number
        // of live objects with handles.
        if (index > index_mask) {
            return no_slot;
        }
        m_slots.Add(sSlot{nullptr, 1, no_slot});
        return index;
    }

    KcArray<sSlot> m_slots;
    unsigned m_free_head = no_slot;
    unsigned m_free_tail = no_slot;
    unsigned m_live = 0;
};

// Never destroyed: script objects owned by other statics may die after it
// would have.
KcScriptObjectTable& Table()
{
    static KcScriptObjectTable* table = new KcScriptObjectTable;
    return *table;
}

template<class T>
const T* SameClass(const KiScriptObject& other)
{
    // Casting the pointer rather than the reference gives null for another class instead of
    // throwing.
    return dynamic_cast<const T*>(&other);
}
}  // namespace

// The object gets its handle before the derived part is built. With the table full the handle is 0
// and the object exists but cannot be found.
KiScriptObject::KiScriptObject(eType type) : m_handle(Table().Insert(this)), m_type(type) {}

// Copies the type but not the handle; if two objects shared a handle, the death of one would make
// the other unreachable.
KiScriptObject::KiScriptObject(const KiScriptObject& other) : KiScriptObject(other.m_type) {}

KiScriptObject::~KiScriptObject()
{
    Table().Remove(m_handle);
}

// The caller owns the new, empty object; an unknown type gives null.
KiScriptObject* KiScriptObject::Create(unsigned type)
{
    switch (type) {
    case type_string: return new KcScriptString;
    case type_list: return new KcScriptList;
    case type_set: return new KcScriptSet;
    default: return nullptr;
    }
}

KiScriptObject::eType KiScriptObject::TypeFromName(const KcString& name)
{
    if (name == "KcScriptString") {
        return type_string;
    }
    if (name == "KcScriptList") {
        return type_list;
    }
    if (name == "KcScriptSet") {
        return type_set;
    }
    return type_none;
}

KiScriptObject* KiScriptObject::Find(unsigned handle)
{
    return Table().Find(handle);
}

KiScriptObject* KiScriptObject::Find(unsigned handle, eType type)
{
    KiScriptObject* object = Find(handle);
    // An object of the wrong type looks the same to the caller as a dead one. The static casts in
    // the derived Find methods depend on this check.
    return object && object->Type() == type ? object : nullptr;
}

unsigned KiScriptObject::LiveCount()
{
    // Objects that got handle 0 are not counted.
    return Table().LiveCount();
}

KcScriptString::KcScriptString() : KiScriptObject(type_string) {}

KcScriptString::KcScriptString(const KcString& value) : KiScriptObject(type_string), m_string(value) {}

KcScriptString::KcScriptString(const KcScriptString& other) : KiScriptObject(other), m_string(other.m_string) {}

KcScriptString& KcScriptString::operator=(const KcScriptString& other)
{
    // The base part is left alone, so this object keeps its handle and whoever holds that handle
    // sees the new text.
    m_string = other.m_string;
    return *this;
}

KcScriptString* KcScriptString::Find(unsigned handle)
{
    return static_cast<KcScriptString*>(KiScriptObject::Find(handle, type_string));
}

void KcScriptString::AssignObject(const KiScriptObject& other)
{
    // An object of another class leaves this one unchanged, without any signal to the caller.
    if (const KcScriptString* source = SameClass<KcScriptString>(other)) {
        m_string = source->m_string;
    }
}

bool KcScriptString::IsEqual(const KiScriptObject& other) const
{
    const KcScriptString* source = SameClass<KcScriptString>(other);
    return source && m_string == source->m_string;
}

KiScriptObject* KcScriptString::Copy() const
{
    // The caller owns the copy and should check its handle, which is 0 when the table is full.
    return new KcScriptString(*this);
}

KcScriptList::KcScriptList() : KiScriptObject(type_list) {}

KcScriptList::KcScriptList(const KcList<unsigned>& value) : KiScriptObject(type_list), m_list(value) {}

KcScriptList::KcScriptList(const KcScriptList& other) : KiScriptObject(other), m_list(other.m_list) {}

KcScriptList& KcScriptList::operator=(const KcScriptList& other)
{
    m_list = other.m_list;
    return *this;
}

KcScriptList* KcScriptList::Find(unsigned handle)
{
    return static_cast<KcScriptList*>(KiScriptObject::Find(handle, type_list));
}

void KcScriptList::AssignObject(const KiScriptObject& other)
{
    if (const KcScriptList* source = SameClass<KcScriptList>(other)) {
        m_list = source->m_list;
    }
}

bool KcScriptList::IsEqual(const KiScriptObject& other) const
{
    const KcScriptList* source = SameClass<KcScriptList>(other);
    // Equal counts are needed before the loop, which tests only its own node for the end and
    // follows the other list in step.
    if (!source || source->m_list.Count() != m_list.Count()) {
        return false;
    }
    auto* mine = m_list.Head();
    auto* theirs = source->m_list.Head();
    for (; mine; mine = mine->m_p_next, theirs = theirs->m_p_next) {
        // Order counts: 1, 2 and 2, 1 are different lists.
        if (mine->m_value != theirs->m_value) {
            return false;
        }
    }
    return true;
}

KiScriptObject* KcScriptList::Copy() const
{
    return new KcScriptList(*this);
}

KcScriptSet::KcScriptSet() : KiScriptObject(type_set) {}

KcScriptSet::KcScriptSet(const KcSet<unsigned>& value) : KiScriptObject(type_set), m_set(value) {}

KcScriptSet::KcScriptSet(const KcScriptSet& other) : KiScriptObject(other), m_set(other.m_set) {}

KcScriptSet& KcScriptSet::operator=(const KcScriptSet& other)
{
    m_set = other.m_set;
    return *this;
}

KcScriptSet* KcScriptSet::Find(unsigned handle)
{
    return static_cast<KcScriptSet*>(KiScriptObject::Find(handle, type_set));
}

void KcScriptSet::AssignObject(const KiScriptObject& other)
{
    if (const KcScriptSet* source = SameClass<KcScriptSet>(other)) {
        m_set = source->m_set;
    }
}

bool KcScriptSet::IsEqual(const KiScriptObject& other) const
{
    const KcScriptSet* source = SameClass<KcScriptSet>(other);
    if (!source || source->m_set.Count() != m_set.Count()) {
        return false;
    }
    for (auto* node = m_set.FirstNode(); node; node = m_set.NextNode(node)) {
        // With equal counts and no duplicates in a set, checking one direction is enough. For {1,
        // 2} against {2, 3} the counts match, but 1 is missing from the second, so they differ.
        if (!source->m_set.Contains(node->m_key)) {
            return false;
        }
    }
    return true;
}

KiScriptObject* KcScriptSet::Copy() const
{
    return new KcScriptSet(*this);
}
