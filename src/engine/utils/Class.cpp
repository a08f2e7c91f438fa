/*
 * Answers queries about one registered class: its instances, its ancestry and its static
 * properties. Objects whose registration is pending are not yet in the instance map, so the walks
 * that must see them first ask the registry to finish registration. Messages and change notices
 * share one pattern: ids are gathered into a local array, then each is looked up again just before
 * its object is called. Property access by name goes through FindStaticProperty, which hides
 * per-object members.
 */
#include "engine/utils/Class.h"

#include "engine/utils/Object.h"
#include "engine/utils/Statistic.h"

namespace
{}  // namespace

KcClass::sPrivatePropertyInfo::sPrivatePropertyInfo(const KcString& name, KeType type, unsigned flags,
                                                    unsigned member_offset)
    : m_name(name), m_type(type), m_flags(flags), m_member_offset(member_offset), m_p_static_address(nullptr)
{}

KcClass::sPrivatePropertyInfo::sPrivatePropertyInfo(const KcString& name, KeType type, unsigned flags,
                                                    void* static_address)
    : m_name(name), m_type(type), m_flags(flags), m_member_offset(0), m_p_static_address(static_address)
{}

KcClass::KcClass()
    : m_id(0), m_factory(nullptr), m_p_base(nullptr), m_p_extension(nullptr), m_instances(17), m_p_timer(nullptr),
      m_p_property_map(nullptr)
{}

KcClass::~KcClass()
{
    // The timer is the one thing deleted here; instances and derived records are only pointed at.
    delete m_p_timer;
}

KcMapIterator<unsigned, KcObject*> KcClass::InstanceIterator()
{
    // Pending objects are filed before the iterator is made, so that it covers them too.
    KcRegistry::Instance().FinishInstanceRegistration();
    return KcMapIterator<unsigned, KcObject*>(m_instances);
}

KcObject* KcClass::FindInstance(unsigned id) const
{
    // Stays null unless Find stores an object. Unlike the lookup by name, this one does not finish
    // pending registrations, so it sees filed instances only.
    KcObject* object = nullptr;
    m_instances.Find(id, object);
    return object;
}

KcObject* KcClass::FindInstance(const KcString& name, bool search_derived)
{
    KcRegistry::Instance().FinishInstanceRegistration();
    for (auto* node = m_instances.FirstNode(); node; node = m_instances.NextNode(node)) {
        if (node->m_value->Name() == name) {
            return node->m_value;
        }
    }
    if (!search_derived) {
        return nullptr;
    }
    // Depth first: a derived class's own instances and its whole subtree are searched before the
    // next derived class. With duplicate names, the first match in this order is returned.
    for (unsigned i = 0; i < m_derived.Count(); ++i) {
        if (KcObject* object = m_derived[i]->FindInstance(name, true)) {
            return object;
        }
    }
    return nullptr;
}

void KcClass::BroadcastMessage(KcPtr<KmBase> message, bool include_derived)
{
    KcRegistry::Instance().FinishInstanceRegistration();
    KcCompactArray<unsigned> ids;
    CollectInstanceIDs(ids, include_derived);
    Deliver(ids, message);
}

KcStatisticTimer& KcClass::Timer()
{
    if (!m_p_timer) {
        // The timer is given a pointer into this copy, so the copy must be set before the timer is
        // made and must not change while the timer lives.
        m_timer_name = m_name;
        m_p_timer = new KcStatisticTimer(m_timer_name.CString(), KcStatisticRegistry::Instance().UserTimer());
    }
    return *m_p_timer;
}

bool KcClass::IsDerivedFrom(const KcClass* c) const
{
    for (const KcClass* base = m_p_base; base; base = base->m_p_base) {
        if (base == c) {
            return true;
        }
    }
    return false;
}

void KcClass::SetProperty(const KcString& name, const KcValue& value)
{
    const sPrivatePropertyInfo* entry = FindStaticProperty(name);
    // An unknown name, a per-object member or a read-only entry is ignored without any report to
    // the caller.
    if (entry && entry->IsWritable()) {
        KcObject::WriteStaticProperty(value, entry->m_type, entry->m_p_static_address, KcObject::no_index);
    }
}

KcValue KcClass::Property(const KcString& name) const
{
    const sPrivatePropertyInfo* entry = FindStaticProperty(name);
    return entry ? KcObject::ReadStaticProperty(entry->m_type, entry->m_p_static_address) : KcValue();
}

bool KcClass::IsProperty(const KcString& name) const
{
    return FindStaticProperty(name) != nullptr;
}

unsigned KcClass::PropertyCount() const
{
    return m_p_property_map ? m_p_property_map->m_count : 0;
}

const KcString& KcClass::PropertyName(unsigned index) const
{
    // A record without a table reports a count of 0, so no index is valid for it and the pointer
    // is not tested here.
    return m_p_property_map->m_p_entries[index].m_name;
}

bool KcClass::IsPropertyStatic(unsigned index) const
{
    return m_p_property_map->m_p_entries[index].IsStatic();
}

const KcClass::sPrivatePropertyInfo* KcClass::FindStaticProperty(const KcString& name) const
{
    if (!m_p_property_map) {
        return nullptr;
    }
    const sPrivatePropertyInfo* entry = KcObject::FindProperty(name, *m_p_property_map);
    // A per-object member found under the name counts as absent, since a class has no object to
    // read it from.
    return entry && entry->IsStatic() ? entry : nullptr;
}

// By id, after the instances were gathered, so that a handler may create or
// destroy objects without upsetting the walk.
void KcClass::NotifyInstances() const
{
    KcRegistry& registry = KcRegistry::Instance();
    registry.FinishInstanceRegistration();
    KcCompactArray<unsigned> ids;
    CollectInstanceIDs(ids, false);
    for (unsigned i = 0; i < ids.Count(); ++i) {
        // An object destroyed by an earlier handler is no longer found and is skipped; one created
        // during the loop is not in the list.
        if (KcObject* object = registry.FindInstance(ids[i])) {
            object->OnPropertiesChanged();
        }
    }
}

void KcClass::CollectInstanceIDs(KcCompactArray<unsigned>& ids, bool include_derived) const
{
    for (auto* node = m_instances.FirstNode(); node; node = m_instances.NextNode(node)) {
        ids.Add(node->m_key);
    }
    if (!include_derived) {
        return;
    }
    // Ids of this class come before those of its derived classes, which sets the order of
    // delivery.
    for (unsigned i = 0; i < m_derived.Count(); ++i) {
        m_derived[i]->CollectInstanceIDs(ids, true);
    }
}

// By id, after the targets were gathered, so that a handler may create or
// destroy objects without upsetting the walk.
void KcClass::Deliver(const KcCompactArray<unsigned>& ids, const KcPtr<KmBase>& message)
{
    const KcRegistry& registry = KcRegistry::Instance();
    for (unsigned i = 0; i < ids.Count(); ++i) {
        // The lookup goes through the registry, not this class's map, because the ids may belong
        // to derived classes.
        if (KcObject* object = registry.FindInstance(ids[i])) {
            object->SendMessage(message);
        }
    }
}
