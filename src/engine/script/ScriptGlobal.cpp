/*
 * Keeps a table from names to typed cells and owns the objects that string, list and set entries
 * refer to. An owned object is held by its handle and looked up afresh at each use, and it crosses
 * the table's edge only as a copy, made on the way in and again on the way out. Saving writes a
 * count and then the entries worth keeping. Loading gathers entries aside first and moves them
 * into the table only in a callback handed to the archive.
 */
#include "engine/script/ScriptGlobal.h"

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptState.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Registry.h"

namespace
{
KiScriptObject::eType ObjectTypeOf(unsigned global_type)
{
    switch (global_type) {
    case KcScriptGlobal::global_string: return KiScriptObject::type_string;
    case KcScriptGlobal::global_list: return KiScriptObject::type_list;
    case KcScriptGlobal::global_set: return KiScriptObject::type_set;
    default: return KiScriptObject::type_none;
    }
}

// Null both when no instance has the id and when the instance that has it is of another class.
KcScriptState* LiveState(unsigned id)
{
    return dynamic_cast<KcScriptState*>(KcRegistry::Instance().FindInstance(id));
}

// The handle of an object the table now owns; an object that got no handle
// (the handle table is full) could never be reached again and goes at once.
unsigned Adopt(KiScriptObject* object)
{
    const unsigned handle = object->Handle();
    if (handle == 0) {
        delete object;
    }
    return handle;
}

// Lists and sets are never saved, so their entries carry no value either.
bool IsWrittenType(unsigned type)
{
    // Rests on the order of eGlobalType: 0 to 4 pass, while 5, 6 and larger numbers read from an
    // archive fail. A new type has to be placed with this in mind.
    return type <= KcScriptGlobal::global_string;
}
}  // namespace

KcScriptGlobal& KcScriptGlobal::Instance()
{
    static KcScriptGlobal instance;
    return instance;
}

KcScriptGlobal::~KcScriptGlobal()
{
    Clean();
}

bool KcScriptGlobal::IsObjectType(unsigned type)
{
    return ObjectTypeOf(type) != KiScriptObject::type_none;
}

KiScriptObject* KcScriptGlobal::OwnedObject(const sEntry& entry)
{
    return KiScriptObject::Find(entry.m_value.m_handle, ObjectTypeOf(entry.m_type));
}

unsigned KcScriptGlobal::CopyObject(KtQuillValue value, eGlobalType type)
{
    // The lookup checks the type too, so the handle of a string given for a list global finds
    // nothing and yields 0.
    const KiScriptObject* object = KiScriptObject::Find(value.m_handle, ObjectTypeOf(type));
    return object ? Adopt(object->Copy()) : 0;
}

void KcScriptGlobal::Release(const sEntry& entry)
{
    // A state global holds just an id, so its state is left alone here.
    if (IsObjectType(entry.m_type)) {
        delete OwnedObject(entry);
    }
}

void KcScriptGlobal::Create(const KcString& name, KtQuillValue value, eGlobalType type, eGlobalAccess access)
{
    sEntry existing{};
    const bool exists = m_globals.Find(name, existing);
    // A fixed global keeps its first value against Create and Set, but Destroy and loading still
    // replace it.
    if (exists && existing.m_access == access_fixed) {
        return;
    }
    if (IsObjectType(type)) {
        // The copy is made before the old entry is released. A failed copy then leaves the old
        // entry whole, and the cell may even name the object this global already owns.
        const unsigned handle = CopyObject(value, type);
        if (handle == 0) {
            return;
        }
        value.m_handle = handle;
    }
    if (exists) {
        Release(existing);
    }
    m_globals[name] = sEntry{value, type, access};
}

void KcScriptGlobal::Destroy(const KcString& name)
{
    sEntry entry{};
    // Access is not looked at, so fixed globals go too. The object is released first, while the
    // entry still holds its handle.
    if (m_globals.Find(name, entry)) {
        Release(entry);
        m_globals.Remove(name);
    }
}

bool KcScriptGlobal::Exists(const KcString& name) const
{
    return m_globals.Contains(name);
}

KcScriptGlobal::eGlobalType KcScriptGlobal::Type(const KcString& name) const
{
    sEntry entry{};
    return m_globals.Find(name, entry) ? entry.m_type : global_int;
}

bool KcScriptGlobal::HoldsObject(const KcString& name) const
{
    return IsObjectType(Type(name));
}

KtQuillValue KcScriptGlobal::Access(const KcString& name) const
{
    sEntry entry{};
    if (!m_globals.Find(name, entry)) {
        return KtQuillValue();
    }
    if (IsObjectType(entry.m_type)) {
        // Each call makes a new object that the caller has to delete; the handle is 0 when no copy
        // could be made.
        return KtQuillValue::FromUnsigned(CopyObject(entry.m_value, entry.m_type));
    }
    return entry.m_value;
}

void KcScriptGlobal::Set(const KcString& name, KtQuillValue value)
{
    if (!m_globals.Contains(name)) {
        return;
    }
    sEntry& entry = m_globals.Lookup(name);
    if (entry.m_access != access_writable) {
        return;
    }
    if (!IsObjectType(entry.m_type)) {
        entry.m_value = value;
        return;
    }
    // As in Create, copying comes before releasing, so setting a global from its own object works.
    // The type and access given at creation stay.
    const unsigned handle = CopyObject(value, entry.m_type);
    if (handle != 0) {
        Release(entry);
        entry.m_value.m_handle = handle;
    }
}

void KcScriptGlobal::Clean()
{
    // Entries are released during the walk but removed only after it, so the walk never steps from
    // a removed node.
    for (auto* node = m_globals.FirstNode(); node; node = m_globals.NextNode(node)) {
        Release(node->m_value);
    }
    m_globals.RemoveAll();
}

bool KcScriptGlobal::IsSaved(const sEntry& entry)
{
    switch (entry.m_type) {
    case global_list:
    case global_set: return false;
    case global_state: {
        // A state global is saved only while its state is alive and unlocked; otherwise the whole
        // entry is left out, name included.
        const KcScriptState* state = LiveState(entry.m_value.m_id);
        return state && !state->IsLocked();
    }
    default: return true;
    }
}

void KcScriptGlobal::Serialise(KcArchive& archive)
{
    if (archive.IsStoring()) {
        unsigned count = 0;
        for (auto* node = m_globals.FirstNode(); node; node = m_globals.NextNode(node)) {
            // The count must come from the same test as the writing loop below, because loading
            // reads exactly that many entries. With an int, a list and a string in the table, 2 is
            // written, followed by the int and the string.
            count += IsSaved(node->m_value) ? 1 : 0;
        }
        archive << count;
        for (auto* node = m_globals.FirstNode(); node; node = m_globals.NextNode(node)) {
            if (IsSaved(node->m_value)) {
                StoreEntry(archive, node->m_key, node->m_value);
            }
        }
        return;
    }
    unsigned count = 0;
    archive << count;
    // A name, a type and an access take at least nine bytes.
    if (!archive.IsCountPlausible(count, 72, KcArchive::largest_count)) {
        return;
    }
    KcArray<sNamedEntry> loaded;
    for (unsigned i = 0; i < count; ++i) {
        sNamedEntry entry;
        if (LoadEntry(archive, entry)) {
            loaded.Add(entry);
        }
    }
    // Both callbacks capture the array by value, so neither needs this function's local to live
    // on. The copies share the same object handles: the first callback hands them to the table,
    // the second frees them when the entries are not to be kept.
    archive.WhenWhole(
        [this, loaded] {
            for (const sNamedEntry& entry : loaded) {
                // Assigning over an entry would not free its old object, so it is destroyed first.
                // When a name occurs twice among the loaded entries, the later one wins and the
                // earlier one's object is freed.
                Destroy(entry.m_name);
                m_globals[entry.m_name] = entry.m_entry;
            }
        },
        [loaded] {
            for (const sNamedEntry& entry : loaded) {
                Release(entry.m_entry);
            }
        });
}

void KcScriptGlobal::StoreEntry(KcArchive& archive, const KcString& name, const sEntry& entry)
{
    // The archive's << also reads, so it is given local variables rather than members of a const
    // entry.
    KcString key = name;
    unsigned type = entry.m_type;
    unsigned access = entry.m_access;
    KtQuillValue value = entry.m_value;
    // The order of name, type, access and value has to match LoadEntry.
    archive << key << type << access;
    switch (entry.m_type) {
    case global_int: archive << value.m_int; break;
    case global_float: archive << value.m_float; break;
    case global_bool: {
        bool flag = value.Bool();
        archive << flag;
        break;
    }
    // Needs no null check, as IsSaved has just let through only entries whose state is live.
    case global_state: LiveState(value.m_id)->Serialise(archive); break;
    case global_string: {
        const KcScriptString* string = KcScriptString::Find(value.m_handle);
        // A text is written even when the object is gone, since the loader expects one after a
        // string entry's access.
        KcString text = string ? string->String() : KcString();
        archive << text;
        break;
    }
    default: break;
    }
}

bool KcScriptGlobal::LoadEntry(KcArchive& archive, sNamedEntry& loaded)
{
    KcString& name = loaded.m_name;
    unsigned type = 0;
    unsigned access = 0;
    archive << name << type << access;
    KtQuillValue value;
    // The type is still a raw number here. One without a case reads no value, so the next entry is
    // taken to start right after the access.
    switch (type) {
    case global_int: archive << value.m_int; break;
    case global_float: archive << value.m_float; break;
    case global_bool: {
        bool flag = false;
        archive << flag;
        value.SetBool(flag);
        break;
    }
    case global_state: {
        KcScriptState* state = new KcScriptState;
        state->Serialise(archive);
        // The id is taken after Serialise, so it is the one the state has once loaded.
        value.m_id = state->ID();
        break;
    }
    case global_string: {
        KcString text;
        archive << text;
        // With the handle table full this is 0. The entry is still kept, and Access then returns
        // handle 0 for it.
        value.m_handle = Adopt(new KcScriptString(text));
        break;
    }
    default: break;
    }
    loaded.m_entry = sEntry{value, static_cast<eGlobalType>(type), static_cast<eGlobalAccess>(access)};
    return IsWrittenType(type);
}
