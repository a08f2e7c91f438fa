/*
 * Gives objects named, typed properties that can be read and written at run time, and enters each
 * object in the registry for as long as it lives. A write goes from SetProperty through SplitIndex
 * and FindProperty to WriteEntry, which casts the value and has Store put it at a member offset or
 * a static address; a read takes the matching path through ReadEntry to Load. Names missing from
 * the class tables fall back to a per-object map of user properties, allocated on first use.
 * Successful writes end in OnPropertiesChanged, held back by one static flag that all objects
 * share.
 */
#include "engine/utils/Object.h"

#include <cstdlib>

#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"

KM_DEFINE_CLASS_STATICS(KcObject)

bool KcObject::m_notifications_enabled = true;

// The id is readable only, so SetProperty on "id" signals error_property_not_writable and leaves
// the member alone.
KM_BEGIN_PROPERTIES(KcObject)
KM_RW_PROPERTY(KcObject, m_name, "name", KtString),
    KM_PROPERTY(KcObject, m_id, "id", KtOID, KcClass::property_readable), KM_END_TABLE(KcObject, nullptr);

KM_DEFINE_CLASS_REGISTRAR(KcObject, nullptr, nullptr);

namespace
{
// Arrays grow to hold the index written, so an index from data is capped.
constexpr int max_array_index = 65535;

// With no_index, storage is the value itself; with another index it must be a KcArray<T>. The cast
// is unchecked, so the caller has to pass the T that the property's type stands for.
template<class T>
T& Slot(void* storage, int index)
{
    if (index == KcObject::no_index) {
        return *static_cast<T*>(storage);
    }
    return (*static_cast<KcArray<T>*>(storage))[static_cast<unsigned>(index)];
}

// A payload of another type is never written: strings, double vectors and
// the types with no conversion keep their own type through a cast.
bool Store(void* storage, const KcValue& value, KeType type, int index)
{
    const bool array = KIsArrayType(type);
    // The type test protects the casts in Slot: the payload must be exactly what the property
    // stores. For arrays, 0 to 65535 is accepted, and 65536 is refused before the array could grow
    // for it.
    if (value.Type() != KStoredType(type) || (array && (index < 0 || index > max_array_index))) {
        return false;
    }
    // For a property that is no array the index is dropped, so storage is not mistaken for a
    // KcArray.
    const int slot = array ? index : KcObject::no_index;
    switch (value.Type()) {
    case KtInt: Slot<int>(storage, slot) = value.Int(); return true;
    case KtFloat: Slot<float>(storage, slot) = value.Float(); return true;
    case KtBool: Slot<bool>(storage, slot) = value.Bool(); return true;
    case KtOID: Slot<unsigned>(storage, slot) = value.OID(); return true;
    case KtString: Slot<KcString>(storage, slot) = value.String(); return true;
    case KtVector: Slot<KcGenericVector<float>>(storage, slot) = value.Vector(); return true;
    case KtColour: Slot<KcColour>(storage, slot) = value.Colour(); return true;
    case KtDoubleVector: Slot<KcGenericVector<double>>(storage, slot) = value.DoubleVector(); return true;
    default: return false;
    }
}

// Arrays and other types read as an empty value.
KcValue Load(const void* storage, KeType type)
{
    switch (type) {
    case KtInt: return KcValue(*static_cast<const int*>(storage));
    case KtFloat: return KcValue(*static_cast<const float*>(storage));
    case KtBool: return KcValue(*static_cast<const bool*>(storage));
    case KtOID: return KcValue(*static_cast<const unsigned*>(storage));
    case KtString: return KcValue(*static_cast<const KcString*>(storage));
    case KtVector: return KcValue(*static_cast<const KcGenericVector<float>*>(storage));
    case KtColour: return KcValue(*static_cast<const KcColour*>(storage));
    case KtDoubleVector: return KcValue(*static_cast<const KcGenericVector<double>*>(storage));
    default: return KcValue();
    }
}

// "name[i]" names element i; an index out of range is kept out of range.
void SplitIndex(const KcString& full_name, KcString& name, int& index)
{
    name = full_name;
    index = KcObject::no_index;
    const unsigned length = full_name.Length();
    const int open = full_name.Find('[');
    // The length is tested first because length - 1 would wrap round for an empty name. A name
    // without '[' or without a closing ']' stays whole, with no_index.
    if (length == 0 || full_name.GetAt(length - 1) != ']' || open < 0) {
        return;
    }
    name = full_name.Left(static_cast<unsigned>(open));
    // strtol stops at the ']', and text that is no number gives 0. "slots[3]" becomes "slots" and
    // 3; "slots[70000]" becomes "slots" and 65536, one past the cap, which Store then refuses
    // instead of writing to the last element.
    const long parsed = std::strtol(full_name.CString() + open + 1, nullptr, 10);
    index =
        parsed < 0 ? KcObject::no_index : (parsed > max_array_index ? max_array_index + 1 : static_cast<int>(parsed));
}

const char* TypeName(KeType type)
{
    switch (type) {
    case KtInt: return "KtInt";
    case KtFloat: return "KtFloat";
    case KtBool: return "KtBool";
    case KtOID: return "KcOID";
    case KtString: return "KcString";
    case KtVector: return "KcVector";
    case KtDoubleVector: return "KcDoubleVector";
    default: return "unknown";
    }
}

// An id is printed as a signed number, so 4294967295 comes out as -1. Types without a case,
// colours among them, print as "?".
void AppendValue(KcString& out, const KcValue& value)
{
    switch (value.Type()) {
    case KtInt: out.AppendFormat("%d", value.Int()); break;
    case KtBool: out.AppendFormat("%d", value.Bool() ? 1 : 0); break;
    case KtOID: out.AppendFormat("%d", static_cast<int>(value.OID())); break;
    case KtFloat: out.AppendFormat("%f", value.Float()); break;
    case KtString: out += value.String(); break;
    case KtVector: out.AppendFormat("%f %f %f", value.Vector().x, value.Vector().y, value.Vector().z); break;
    case KtDoubleVector:
        out.AppendFormat("%f %f %f", value.DoubleVector().x, value.DoubleVector().y, value.DoubleVector().z);
        break;
    default: out += "?"; break;
    }
}

}  // namespace

KcObject::KcObject() : m_id(0), m_p_class(nullptr), m_p_user_properties(nullptr)
{
    KcRegistry::Instance().RegisterInstance(*this);
}

// Name and user properties are copied, but id and class start out empty as in a new object, since
// the copy is registered as an instance of its own. The map pointer must be null before
// CopyUserProperties, which deletes what it finds there.
KcObject::KcObject(const KcObject& other)
    : m_id(0), m_p_class(nullptr), m_name(other.m_name), m_p_user_properties(nullptr)
{
    CopyUserProperties(other);
    KcRegistry::Instance().RegisterInstance(*this);
}

KcObject& KcObject::operator=(const KcObject& other)
{
    // Needed for more than speed: CopyUserProperties deletes this object's map before it reads the
    // other's, so on self-assignment it would copy from freed memory. Id and class stay those of
    // the target.
    if (this != &other) {
        m_name = other.m_name;
        CopyUserProperties(other);
    }
    return *this;
}

KcObject::~KcObject()
{
    delete m_p_user_properties;
    KcRegistry::Instance().UnregisterInstance(*this);
}

// Only the name passes through the archive here; the id and the user properties do not.
void KcObject::Serialise(KcArchive& archive)
{
    archive << m_name;
}

// No copy is made at this level, so callers must expect null.
KcObject* KcObject::Clone() const
{
    return nullptr;
}

void KcObject::OnMessage(KcPtr<KmBase>) {}

void KcObject::OnPropertiesChanged() {}

// Comparing the object's own id first answers the exact match without asking the registry.
bool KcObject::IsKindOf(unsigned class_id) const
{
    return ClassID() == class_id || KcRegistry::Instance().IsDerivedFrom(ClassID(), class_id);
}

bool KcObject::IsKindOf(const KcClass* c) const
{
    const KcClass* own = DynamicClass();
    return own == c || (own && own->IsDerivedFrom(c));
}

void KcObject::SetProperty(const KcString& full_name, const KcValue& value)
{
    KcString name;
    int index = no_index;
    SplitIndex(full_name, name, index);
    // Registered properties come before user ones, and a match ends the call even when the write
    // is refused. A value that cannot be stored changes nothing and sends no notification.
    if (const sEntry* entry = FindProperty(name, *PropertyMap())) {
        if (!entry->IsWritable()) {
            KDebugSignalError(error_property_not_writable);
        } else if (WriteEntry(*entry, value, index)) {
            NotifyPropertiesChanged();
        }
        return;
    }
    // Only a user property that already exists is set; an unknown name is ignored, and
    // AddUserProperty is the way to create one. The value replaces the old one without a cast, so
    // the property's type may change with it.
    if (m_p_user_properties && m_p_user_properties->Contains(name)) {
        (*m_p_user_properties)[name] = value;
        NotifyPropertiesChanged();
    }
}

// The name is looked up whole, without SplitIndex. An unknown name yields a default KcValue.
KcValue KcObject::Property(const KcString& name) const
{
    if (const sEntry* entry = FindProperty(name, *PropertyMap())) {
        return ReadEntry(*this, *entry);
    }
    KcValue value;
    if (m_p_user_properties) {
        m_p_user_properties->Find(name, value);
    }
    return value;
}

bool KcObject::IsProperty(const KcString& name) const
{
    return FindProperty(name, *PropertyMap()) || (m_p_user_properties && m_p_user_properties->Contains(name));
}

// Applies a batch with a single OnPropertiesChanged at the end, which is called even if no value
// was stored.
void KcObject::SetProperties(const PropertyValues& values)
{
    m_notifications_enabled = false;
    KcMapIterator<KcString, KcValue> it(values);
    for (it.First(); !it.IsDone(); it.Next()) {
        SetProperty(it.Key(), it.Current());
    }
    // Called while the flag is still off, so that a handler that sets properties itself does not
    // set off further notifications.
    OnPropertiesChanged();
    m_notifications_enabled = true;
}

void KcObject::AddUserProperty(const KcString& name, const KcValue& value)
{
    // A name already taken, by a registered or a user property, keeps its present value. This also
    // stops a user property from being hidden behind a registered one.
    if (IsProperty(name)) {
        return;
    }
    if (!m_p_user_properties) {
        m_p_user_properties = new PropertyValues(17);
    }
    (*m_p_user_properties)[name] = value;
}

void KcObject::RemoveUserProperty(const KcString& name)
{
    if (m_p_user_properties) {
        m_p_user_properties->Remove(name);
    }
}

// Lists the class's own table first, then those of its bases, then the user properties. A name
// registered in both a class and its base appears twice.
KcList<KcObject::sPropertyInfo> KcObject::PropertyDescriptions() const
{
    KcList<sPropertyInfo> descriptions;
    for (const KcClass::sPropertyMap* map = PropertyMap(); map; map = map->m_p_base) {
        for (unsigned i = 0; i < map->m_count; ++i) {
            const sEntry& entry = map->m_p_entries[i];
            descriptions.AddTail({entry.m_name, entry.m_type, entry.m_flags});
        }
    }
    if (m_p_user_properties) {
        const unsigned user_flags = KcClass::property_readable | KcClass::property_writable | KcClass::property_user;
        KcMapIterator<KcString, KcValue> it(*m_p_user_properties);
        for (it.First(); !it.IsDone(); it.Next()) {
            descriptions.AddTail({it.Key(), it.Current().Type(), user_flags});
        }
    }
    return descriptions;
}

void KcObject::DumpProperties(KcString& out) const
{
    out.Format("Instance with ID %d of class \"%s\" (Class ID %d)\n", static_cast<int>(ID()), ClassName(),
               static_cast<int>(ClassID()));
    out += "\nRegistered properties:\n\n";
    const KcList<sPropertyInfo> descriptions = PropertyDescriptions();
    for (auto* node = descriptions.Head(); node; node = node->m_p_next) {
        const sPropertyInfo& info = node->m_value;
        out += info.m_name;
        out += " (";
        out += TypeName(info.m_type);
        out += ", R";
        if (info.m_flags & KcClass::property_writable) {
            out += "W";
        }
        if (info.m_flags & KcClass::property_user) {
            out += "U";
        }
        out += ") = ";
        AppendValue(out, Property(info.m_name));
        out += "\n";
    }
}

// Searches from the given table towards the bases and returns the first match, so an entry of a
// derived class hides one of the same name further up. The pointer leads into the table itself and
// is not the caller's to delete.
const KcObject::sEntry* KcObject::FindProperty(const KcString& name, const KcClass::sPropertyMap& map)
{
    for (const KcClass::sPropertyMap* table = &map; table; table = table->m_p_base) {
        for (unsigned i = 0; i < table->m_count; ++i) {
            if (table->m_p_entries[i].m_name == name) {
                return &table->m_p_entries[i];
            }
        }
    }
    return nullptr;
}

// The offset counts bytes from the KcObject part of the object, so tables must measure it from
// there, and the type must be that of the member found at that place.
KcValue KcObject::ReadProperty(const KcObject& object, KeType type, unsigned member_offset)
{
    return Load(reinterpret_cast<const char*>(&object) + member_offset, type);
}

bool KcObject::WriteProperty(KcObject& object, const KcValue& value, KeType type, unsigned member_offset, int index)
{
    return Store(reinterpret_cast<char*>(&object) + member_offset, value, type, index);
}

KcValue KcObject::ReadStaticProperty(KeType type, const void* address)
{
    return Load(address, type);
}

bool KcObject::WriteStaticProperty(const KcValue& value, KeType type, void* address, int index)
{
    return Store(address, value, type, index);
}

KcValue KcObject::ReadEntry(const KcObject& object, const sEntry& entry)
{
    return entry.IsStatic() ? ReadStaticProperty(entry.m_type, entry.m_p_static_address)
                            : ReadProperty(object, entry.m_type, entry.m_member_offset);
}

// The value is converted to the property's type first; what cannot convert
// is refused by the write.
bool KcObject::WriteEntry(const sEntry& entry, const KcValue& value, int index)
{
    // The cast works on a copy, since the caller's value is const. For an array property the
    // target is the type KStoredType gives, the same one Store compares against.
    KcValue converted(value);
    converted.Cast(KStoredType(entry.m_type));
    return entry.IsStatic() ? WriteStaticProperty(converted, entry.m_type, entry.m_p_static_address, index)
                            : WriteProperty(*this, converted, entry.m_type, entry.m_member_offset, index);
}

// Makes a deep copy, so that each object owns its map and can delete it. If other has none, this
// object ends up with none as well.
void KcObject::CopyUserProperties(const KcObject& other)
{
    delete m_p_user_properties;
    m_p_user_properties = other.m_p_user_properties ? new PropertyValues(*other.m_p_user_properties) : nullptr;
}

void KcObject::NotifyPropertiesChanged()
{
    if (m_notifications_enabled) {
        OnPropertiesChanged();
    }
}

// Holds for an object between its registration in the constructor and its removal in the
// destructor.
bool KObjectExists(unsigned id)
{
    return KcRegistry::Instance().FindInstance(id) != nullptr;
}
