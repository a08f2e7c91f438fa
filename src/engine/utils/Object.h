#pragma once

#include "engine/utils/Class.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Message.h"
#include "engine/utils/Registry.h"
#include "engine/utils/String.h"
#include "engine/utils/Value.h"

#include <type_traits>

class KcArchive;
class KcINIFile;

// The root of every engine and game object: an object id whose top byte names
// the machine that created it, a name, the typed properties of its class's
// table and optional untyped user properties.
class KcObject
{
    KM_DECLARE_CLASS_STATICS(KcObject)

    virtual KcClass* DynamicClass() const;
    virtual unsigned ClassID() const;
    virtual const char* ClassName() const;
    // The name only; derived classes add their own members after it.
    virtual void Serialise(KcArchive& archive);

    // One entry of PropertyDescriptions.
    struct sPropertyInfo
    {
        KcString m_name;
        KeType m_type;
        unsigned m_flags;
    };

    typedef KcMap<KcString, KcValue> PropertyValues;

    // Null unless the class supports copying.
    virtual KcObject* Clone() const;
    virtual void OnMessage(KcPtr<KmBase> message);
    // After properties were set from outside: once per single SetProperty,
    // once at the end of a batch.
    virtual void OnPropertiesChanged();
    virtual ~KcObject();

    static KcClass::sPrivatePropertyInfo m_property_map_entries[];
    static KcClass::sPropertyMap m_property_map;

protected:
    virtual const KcClass::sPropertyMap* PropertyMap() const;

public:
    unsigned ID() const { return m_id; }
    const KcString& Name() const { return m_name; }
    void SetName(const KcString& name) { m_name = name; }

    bool IsKindOf(unsigned class_id) const;
    bool IsKindOf(const KcClass* c) const;

    // Straight to OnMessage: no registry, no listeners.
    void SendMessage(KcPtr<KmBase> message) { OnMessage(message); }

    // "name[i]" sets element i of an array property. A value that cannot
    // take the property's type, an array without an index and an index
    // beyond 65,535 are refused; a name that is no property is ignored.
    void SetProperty(const KcString& name, const KcValue& value);
    KcValue Property(const KcString& name) const;
    bool IsProperty(const KcString& name) const;
    void SetProperties(const PropertyValues& values);

    // Ignored when the name is already a property.
    void AddUserProperty(const KcString& name, const KcValue& value);
    void RemoveUserProperty(const KcString& name);
    const PropertyValues* UserProperties() const { return m_p_user_properties; }

    // Table entries from the object's class down to the root, then the user
    // properties.
    KcList<sPropertyInfo> PropertyDescriptions() const;
    void DumpProperties(KcString& out) const;

    // Sets the writable per-object properties whose names are keys of the
    // section, then calls OnPropertiesChanged once. Nothing happens when the
    // section is missing.
    void ReadProperties(const KcINIFile& ini, const KcString& section);
    // Changes the writable integer and float properties named by the
    // section's keys by "*n", "/n", "+n" or "-n" (division by 0 skipped),
    // and sets booleans by "1" or "0"; RemoveModifiers undoes the same
    // section. Neither calls OnPropertiesChanged.
    void ReadModifiers(const KcINIFile& ini, const KcString& section);
    void RemoveModifiers(const KcINIFile& ini, const KcString& section);

    // An object of the class named by key "name" of section "Class" in the
    // INI template resource url, with its "Properties" section applied. Null
    // for a missing template and for a class that is not registered by that
    // very name or is abstract.
    static KcObject* Create(const KcString& url);

    // The index of a plain property, which is no array.
    static constexpr int no_index = -1;

protected:
    // Registers the object, which gives it its id.
    KcObject();
    KcObject(const KcObject& other);
    // Name and user properties; the id and class stay.
    KcObject& operator=(const KcObject& other);

private:
    friend class KcRegistry;
    friend class KcClass;

    typedef KcClass::sPrivatePropertyInfo sEntry;

    static const sEntry* FindProperty(const KcString& name, const KcClass::sPropertyMap& map);
    static KcValue ReadProperty(const KcObject& object, KeType type, unsigned member_offset);
    static bool WriteProperty(KcObject& object, const KcValue& value, KeType type, unsigned member_offset, int index);
    static KcValue ReadStaticProperty(KeType type, const void* address);
    static bool WriteStaticProperty(const KcValue& value, KeType type, void* address, int index);

    static KcValue ReadEntry(const KcObject& object, const sEntry& entry);
    // What the texts of the INI key named after the entry hold: one value
    // for a plain property, one per element of an array. The object is not
    // used for a static entry.
    static void WriteINIEntry(KcObject* object, const KcINIFile& ini, const KcString& section, const sEntry& entry,
                              const KcArray<KcString>& texts);
    void ApplyModifiers(const KcINIFile& ini, const KcString& section, bool remove);
    bool WriteEntry(const sEntry& entry, const KcValue& value, int index);
    void CopyUserProperties(const KcObject& other);
    void NotifyPropertiesChanged();

    // Off while a batch of properties is set, so that the object hears of the
    // batch once at its end.
    static bool m_notifications_enabled;

    unsigned m_id;
    KcClass* m_p_class;
    KcString m_name;
    PropertyValues* m_p_user_properties;
};

// True when a live object has the id.
bool KObjectExists(unsigned id);

// The object as a T when its class is T or derives from it, else null: the
// registry's class test, far cheaper than a dynamic_cast across libraries.
// Constness follows the object's.
template<class T, class From>
auto KObjectCast(From* object) -> std::conditional_t<std::is_const_v<From>, const T, T>*
{
    static_assert(std::is_base_of_v<From, T>, "KObjectCast only casts down");
    using To = std::conditional_t<std::is_const_v<From>, const T, T>;
    return object && object->IsKindOf(T::StaticClass()) ? static_cast<To*>(object) : nullptr;
}

// The live object with the id as a T, else null.
template<class T>
T* KObjectCast(unsigned id)
{
    return id ? KObjectCast<T>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}
