#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/Message.h"
#include "engine/utils/String.h"
#include "engine/utils/Value.h"

class KcExtension;
class KcINIFile;
class KcObject;
class KcStatisticTimer;

// The record of one class registered by name: its id, base, factory,
// property table, derived classes, filed instances and owning extension.
// Records live by value in the registry's class table.
class KcClass
{
public:
    typedef KcObject* (*Factory)();

    enum ePropertyFlag : unsigned
    {
        property_readable = 1,
        property_writable = 2,
        property_user = 4,
        property_static = 8
    };

    // One property: a member at an offset inside the object, or a
    // class-wide variable at a fixed address.
    struct sPrivatePropertyInfo
    {
        sPrivatePropertyInfo(const KcString& name, KeType type, unsigned flags, unsigned member_offset);
        sPrivatePropertyInfo(const KcString& name, KeType type, unsigned flags, void* static_address);

        bool IsWritable() const { return (m_flags & property_writable) != 0; }
        bool IsStatic() const { return (m_flags & property_static) != 0; }

        KcString m_name;
        KeType m_type;
        unsigned m_flags;
        unsigned m_member_offset;
        void* m_p_static_address;
    };

    // The table of one class; lookups continue in the base class's table.
    struct sPropertyMap
    {
        KcString m_name;
        const sPropertyMap* m_p_base;
        sPrivatePropertyInfo* m_p_entries;
        unsigned m_count;
    };

    KcClass();
    ~KcClass();
    KcClass(const KcClass&) = delete;
    KcClass& operator=(const KcClass&) = delete;

    const KcString& Name() const { return m_name; }
    // 0 while the record is free or its class unregistered.
    unsigned ID() const { return m_id; }
    const KcClass* BaseClass() const { return m_p_base; }
    const KcExtension* Extension() const { return m_p_extension; }
    KcCompactArrayIterator<KcClass*> DerivedClasses() { return KcCompactArrayIterator<KcClass*>(m_derived); }

    // Filed instances only: objects whose registration is still pending are
    // not counted.
    unsigned InstanceCount() const { return m_instances.Count(); }
    KcMapIterator<unsigned, KcObject*> InstanceIterator();
    KcObject* FindInstance(unsigned id) const;
    KcObject* FindInstance(const KcString& name, bool search_derived);
    // Every instance receives the message, with the derived classes'
    // instances after them when asked.
    void BroadcastMessage(KcPtr<KmBase> message, bool include_derived);
    // Under "User timer", named after the class; made on first use.
    KcStatisticTimer& Timer();

    // Null for an abstract class.
    KcObject* CreateInstance() const { return m_factory ? m_factory() : nullptr; }
    bool IsAbstract() const { return m_factory == nullptr; }
    // A class is not derived from itself.
    bool IsDerivedFrom(const KcClass* c) const;

    // Static properties only. The value must already have the property's
    // type; anything else, and array properties, which take no index here,
    // are refused.
    void SetProperty(const KcString& name, const KcValue& value);
    KcValue Property(const KcString& name) const;
    bool IsProperty(const KcString& name) const;
    // These three index the class's own table, not its bases'; the index
    // must be below PropertyCount().
    unsigned PropertyCount() const;
    const KcString& PropertyName(unsigned index) const;
    bool IsPropertyStatic(unsigned index) const;

    // From the engine configuration: every table of the class, its own and
    // its bases', sets its static writable entries from the keys of the
    // section named after the table; then every filed instance hears of it.
    void LoadConfiguration();
    // Back into the engine configuration: the section of every table is made
    // anew from the table's static entries.
    void SaveConfiguration() const;

private:
    friend class KcRegistry;

    static void LoadTable(const KcINIFile& config, const sPropertyMap& table);
    void NotifyInstances() const;

    const sPrivatePropertyInfo* FindStaticProperty(const KcString& name) const;
    void CollectInstanceIDs(KcCompactArray<unsigned>& ids, bool include_derived) const;
    static void Deliver(const KcCompactArray<unsigned>& ids, const KcPtr<KmBase>& message);

    KcString m_name;
    unsigned m_id;
    Factory m_factory;
    KcClass* m_p_base;
    KcExtension* m_p_extension;
    KcCompactArray<KcClass*> m_derived;
    KcMap<unsigned, KcObject*> m_instances;
    KcStatisticTimer* m_p_timer;
    // The text the timer's name points at, kept alive when a later
    // registration of the class replaces the name.
    KcString m_timer_name;
    const sPropertyMap* m_p_property_map;
};

// The byte offset of a data member inside C, for property tables. Read from
// the member pointer, whose representation on this ABI is that offset, since
// offsetof is not defined for classes with virtual functions.
template<class C, class M>
unsigned KMemberOffset(M C::*member)
{
    std::ptrdiff_t offset = 0;
    static_assert(sizeof(member) == sizeof(offset), "a data member pointer holds its offset");
    std::memcpy(&offset, &member, sizeof(offset));
    return static_cast<unsigned>(offset);
}

// The C++ type that a property of each type tag is read and written as; an
// array tag stores a KcArray of its element type. Tags with no storage map
// to void, which no variable has.
template<KeType type>
struct KsPropertyStorage
{
    typedef void Type;
};

#define KM_PROPERTY_STORAGE(tag, stored)                                                                               \
    template<>                                                                                                         \
    struct KsPropertyStorage<tag>                                                                                      \
    {                                                                                                                  \
        typedef stored Type;                                                                                           \
    };                                                                                                                 \
    template<>                                                                                                         \
    struct KsPropertyStorage<tag##Array>                                                                               \
    {                                                                                                                  \
        typedef KcArray<stored> Type;                                                                                  \
    }

KM_PROPERTY_STORAGE(KtInt, int);
KM_PROPERTY_STORAGE(KtFloat, float);
KM_PROPERTY_STORAGE(KtBool, bool);
KM_PROPERTY_STORAGE(KtOID, unsigned);
KM_PROPERTY_STORAGE(KtString, KcString);
KM_PROPERTY_STORAGE(KtVector, KcGenericVector<float>);
KM_PROPERTY_STORAGE(KtColour, KcColour);
KM_PROPERTY_STORAGE(KtDoubleVector, KcGenericVector<double>);
KM_PROPERTY_STORAGE(KtQuaternion, KcGenericQuaternion<float>);

#undef KM_PROPERTY_STORAGE

template<KeType type, class T>
inline constexpr bool KIsPropertyStorage = std::is_same_v<typename KsPropertyStorage<type>::Type, T>;

// The property tables read and write the bytes of a property as the type its
// tag names, so a member or variable of another type would be silently
// misread; these refuse it when the table compiles.
template<KeType type, class C, class M>
unsigned KPropertyOffset(M C::*member)
{
    static_assert(KIsPropertyStorage<type, M>, "the property's type tag does not match the member's type");
    return KMemberOffset(member);
}

template<KeType type, class T>
void* KPropertyAddress(T* variable)
{
    static_assert(KIsPropertyStorage<type, T>, "the property's type tag does not match the variable's type");
    return static_cast<void*>(variable);
}

// Per-class boilerplate. In the class body, one of the two DECLARE lines
// (and KM_DECLARE_PROPERTIES for a class with a table of its own); in its
// source file the matching DEFINE line (and the table between
// KM_BEGIN_PROPERTIES and KM_END_PROPERTIES). Each line leaves the class
// body in public access. A class without a table of its own registers its
// nearest base's table, which is what cls::m_property_map names then.

// The statics alone; the root class declares the virtual functions itself.
#define KM_DECLARE_CLASS_STATICS(cls)                                                                                  \
public:                                                                                                                \
    static const char* const m_static_class_name;                                                                      \
    static KcClass* m_p_static_class;                                                                                  \
    static KcRegistry::cRegistrar m_registrar;                                                                         \
    static KcClass* StaticClass()                                                                                      \
    {                                                                                                                  \
        return m_p_static_class;                                                                                       \
    }                                                                                                                  \
    static unsigned StaticClassID()                                                                                    \
    {                                                                                                                  \
        return m_p_static_class ? m_p_static_class->ID() : 0;                                                          \
    }                                                                                                                  \
    static const char* StaticClassName()                                                                               \
    {                                                                                                                  \
        return m_static_class_name;                                                                                    \
    }

#define KM_DECLARE_ABSTRACT_CLASS(cls)                                                                                 \
    KM_DECLARE_CLASS_STATICS(cls)                                                                                      \
    KcClass* DynamicClass() const override;                                                                            \
    unsigned ClassID() const override;                                                                                 \
    const char* ClassName() const override

#define KM_DECLARE_CLASS(cls)                                                                                          \
    KM_DECLARE_ABSTRACT_CLASS(cls);                                                                                    \
    static KcObject* CreateInstance()

#define KM_DECLARE_PROPERTIES()                                                                                        \
public:                                                                                                                \
    static KcClass::sPrivatePropertyInfo m_property_map_entries[];                                                     \
    static KcClass::sPropertyMap m_property_map;                                                                       \
                                                                                                                       \
protected:                                                                                                             \
    const KcClass::sPropertyMap* PropertyMap() const override;                                                         \
                                                                                                                       \
public:

#define KM_DEFINE_CLASS_STATICS(cls)                                                                                   \
    const char* const cls::m_static_class_name = #cls;                                                                 \
    KcClass* cls::m_p_static_class = nullptr;                                                                          \
    KcClass* cls::DynamicClass() const                                                                                 \
    {                                                                                                                  \
        return m_p_static_class;                                                                                       \
    }                                                                                                                  \
    unsigned cls::ClassID() const                                                                                      \
    {                                                                                                                  \
        return StaticClassID();                                                                                        \
    }                                                                                                                  \
    const char* cls::ClassName() const                                                                                 \
    {                                                                                                                  \
        return m_static_class_name;                                                                                    \
    }

#define KM_DEFINE_CLASS_REGISTRAR(cls, base_name, factory)                                                             \
    KcRegistry::cRegistrar cls::m_registrar(#cls, base_name, factory, cls::m_p_static_class, &cls::m_property_map)

// base is the C++ base class; its name is the registered base name.
#define KM_DEFINE_ABSTRACT_CLASS(cls, base)                                                                            \
    KM_DEFINE_CLASS_STATICS(cls)                                                                                       \
    KM_DEFINE_CLASS_REGISTRAR(cls, #base, nullptr)

#define KM_DEFINE_CLASS(cls, base)                                                                                     \
    KM_DEFINE_CLASS_STATICS(cls)                                                                                       \
    KcObject* cls::CreateInstance()                                                                                    \
    {                                                                                                                  \
        return new cls();                                                                                              \
    }                                                                                                                  \
    KM_DEFINE_CLASS_REGISTRAR(cls, #base, &cls::CreateInstance)

// A table: KM_BEGIN_PROPERTIES(cls), entries made with KM_PROPERTY and
// KM_STATIC_PROPERTY separated by commas, then KM_END_PROPERTIES(cls, base).
#define KM_BEGIN_PROPERTIES(cls)                                                                                       \
    const KcClass::sPropertyMap* cls::PropertyMap() const                                                              \
    {                                                                                                                  \
        return &m_property_map;                                                                                        \
    }                                                                                                                  \
    KcClass::sPrivatePropertyInfo cls::m_property_map_entries[] = {
#define KM_END_TABLE(cls, base_table)                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    KcClass::sPropertyMap cls::m_property_map = {                                                                      \
        #cls, base_table, cls::m_property_map_entries,                                                                 \
        static_cast<unsigned>(sizeof(cls::m_property_map_entries) / sizeof(cls::m_property_map_entries[0]))}

#define KM_END_PROPERTIES(cls, base) KM_END_TABLE(cls, &base::m_property_map)

// A member of cls with flags 1 (readable) and 2 (writable). The member's
// type must be the one the tag stores, or the table does not compile.
#define KM_PROPERTY(cls, member, name, type, flags)                                                                    \
    KcClass::sPrivatePropertyInfo(name, type, flags,                                                                   \
                                  KPropertyOffset<type>(static_cast<decltype(cls::member) cls::*>(&cls::member)))

// The common case: a member both readable and writable.
#define KM_RW_PROPERTY(cls, member, name, type)                                                                        \
    KM_PROPERTY(cls, member, name, type, KcClass::property_readable | KcClass::property_writable)

// A class-wide variable: static, writable and readable. Its type is checked
// against the tag as a member's is.
#define KM_STATIC_PROPERTY(variable, name, type)                                                                       \
    KcClass::sPrivatePropertyInfo(name, type,                                                                          \
                                  KcClass::property_static | KcClass::property_writable | KcClass::property_readable,  \
                                  KPropertyAddress<type>(&variable))
