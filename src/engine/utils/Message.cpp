/*
 * Keeps a process-wide table of message classes, used to create messages by id and to test what
 * they derive from. Static registrars add a record when constructed and remove it when destroyed.
 * A record whose base name is not yet known waits in a list under that name, and registering the
 * base links it. Derivation tests then climb the base pointers from record to record.
 */
#include "engine/utils/Message.h"

#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"

KM_DEFINE_MESSAGE(KmBase, nullptr, 0x10001);

KmBase::KmBase() : m_sender(0), m_sender_player(0) {}

KmBase::KmBase(unsigned sender) : m_sender(sender), m_sender_player(0) {}

bool KmBase::IsKindOf(const unsigned& id) const
{
    // Equal ids are settled here, without the registry's error for an unregistered id.
    return ID() == id || KcMessageRegistry::Instance().IsDerivedFrom(ID(), id);
}

void KmBase::Serialise(KcBitArchive& archive)
{
    archive << m_sender_player << m_sender;
}

KcMessageRegistry::Registrar::Registrar(const char* name, const char* base_name, Factory factory, const unsigned& id)
    : m_id(id)
{
    KcMessageRegistry::Instance().RegisterMessage(name, base_name, factory, m_id);
}

KcMessageRegistry::Registrar::~Registrar()
{
    KcMessageRegistry::Instance().UnregisterMessage(m_id);
}

KcMessageRegistry& KcMessageRegistry::Instance()
{
    // Built on first use, so a registrar can run during static initialisation whatever the order
    // of the source files.
    static KcMessageRegistry instance;
    return instance;
}

KcMessageRegistry::KcMessageRegistry() : m_records_by_id(209), m_records_by_name(209), m_waiting_records(17) {}

KcMessageRegistry::~KcMessageRegistry()
{
    // The id map owns the records; the name map and the waiting lists only point to them.
    for (auto* node = m_records_by_id.FirstNode(); node; node = m_records_by_id.NextNode(node))
        delete node->m_value;
}

void KcMessageRegistry::RegisterMessage(const char* name, const char* base_name, Factory factory, const unsigned& id)
{
    sRecord* record = FindRecord(id);
    if (record) {
        // Must run before the fields below are overwritten, because it finds the old entries by
        // the old name and awaited base. The record object itself is reused, so derived records
        // that point to it stay linked.
        ForgetNameAndWait(record);
    } else {
        record = new sRecord();
        m_records_by_id[id] = record;
    }
    record->m_id = id;
    record->m_name = name;
    record->m_factory = factory;
    record->m_p_base = nullptr;
    m_records_by_name[name] = record;
    if (base_name)
        LinkToBase(record, base_name);
    LinkWaitingRecords(record);
}

void KcMessageRegistry::UnregisterMessage(const unsigned& id)
{
    sRecord* record = FindRecord(id);
    if (!record) {
        KDebugSignalError(error_message_id_not_registered);
        return;
    }
    ForgetNameAndWait(record);
    // Derived records would otherwise point to the deleted record; their chains now end at
    // themselves.
    UnlinkDerivedRecords(record);
    m_records_by_id.Remove(id);
    delete record;
}

KmBase* KcMessageRegistry::CreateMessage(const unsigned& id) const
{
    const sRecord* record = FindRecord(id);
    return record && record->m_factory ? record->m_factory() : nullptr;
}

bool KcMessageRegistry::IsMessage(const unsigned& id) const
{
    return FindRecord(id) != nullptr;
}

bool KcMessageRegistry::IsMessage(const KcString& name) const
{
    return FindRecord(name.CString()) != nullptr;
}

bool KcMessageRegistry::IsDerivedFrom(const unsigned& id, const unsigned& base_id) const
{
    const sRecord* record = FindRecord(id);
    if (!record || !FindRecord(base_id)) {
        KDebugSignalError(error_message_id_not_registered);
        return false;
    }
    // The walk starts at the record itself, so equal ids match on the first step. A base that is
    // still awaited is null and ends the walk with false.
    for (; record; record = record->m_p_base) {
        if (record->m_id == base_id)
            return true;
    }
    return false;
}

KcMessageRegistry::sRecord* KcMessageRegistry::FindRecord(unsigned id) const
{
    sRecord* record = nullptr;
    m_records_by_id.Find(id, record);
    return record;
}

KcMessageRegistry::sRecord* KcMessageRegistry::FindRecord(const char* name) const
{
    sRecord* record = nullptr;
    m_records_by_name.Find(name, record);
    return record;
}

void KcMessageRegistry::LinkToBase(sRecord* record, const char* base_name)
{
    record->m_p_base = FindRecord(base_name);
    if (record->m_p_base)
        return;
    // If B names base A before A exists, B is listed under A here, and LinkWaitingRecords sets its
    // base when A registers.
    record->m_awaited_base = base_name;
    m_waiting_records[record->m_awaited_base].AddTail(record);
}

void KcMessageRegistry::LinkWaitingRecords(sRecord* base)
{
    const KcString name(base->m_name);
    if (!m_waiting_records.Contains(name))
        return;
    const KcList<sRecord*>& waiting = m_waiting_records.Lookup(name);
    for (auto* node = waiting.Head(); node; node = KcList<sRecord*>::Next(node)) {
        sRecord* record = KcList<sRecord*>::Value(node);
        record->m_p_base = base;
        record->m_awaited_base.MakeEmpty();
    }
    // Comes after the loop because waiting refers to the list inside the map.
    m_waiting_records.Remove(name);
}

// Drops the record's name entry (unless the name has passed to another
// record) and its place in a waiting list.
void KcMessageRegistry::ForgetNameAndWait(sRecord* record)
{
    if (FindRecord(record->m_name) == record)
        m_records_by_name.Remove(record->m_name);
    StopWaiting(record);
}

void KcMessageRegistry::StopWaiting(sRecord* record)
{
    // Copied because the next line empties the field, while the list is still to be found by its
    // name.
    const KcString awaited = record->m_awaited_base;
    record->m_awaited_base.MakeEmpty();
    if (!m_waiting_records.Contains(awaited))
        return;
    KcList<sRecord*>& waiting = m_waiting_records.Lookup(awaited);
    // The list is rebuilt without the record: A, B, C becomes A, C when B stops waiting. An entry
    // left with no records is removed.
    KcList<sRecord*> others;
    for (auto* node = waiting.Head(); node; node = KcList<sRecord*>::Next(node)) {
        if (KcList<sRecord*>::Value(node) != record)
            others.AddTail(KcList<sRecord*>::Value(node));
    }
    if (others.Count() == 0)
        m_waiting_records.Remove(awaited);
    else
        waiting = others;
}

void KcMessageRegistry::UnlinkDerivedRecords(const sRecord* base)
{
    // Records do not list their derived classes, so the whole table is scanned.
    for (auto* node = m_records_by_id.FirstNode(); node; node = m_records_by_id.NextNode(node)) {
        if (node->m_value->m_p_base == base)
            node->m_value->m_p_base = nullptr;
    }
}
