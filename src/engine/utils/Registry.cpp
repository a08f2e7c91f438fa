/*
 * Keeps the class, object and extension tables behind the object model, and routes messages
 * through them. Static registrars feed classes in while a library loads, and each class is linked
 * to its base at once or parked until the base arrives. Objects get an id first and are filed
 * under their class in a later step, because the class can't be known while constructors still
 * run. Unloading relies on that filing step to see whether an extension's classes are still in
 * use. The sender and configurator hooks live outside the registry object, so they can be set
 * before it exists.
 */
#include "engine/utils/Registry.h"

#include "engine/utils/Debug.h"
#include "engine/utils/Extension.h"
#include "engine/utils/Object.h"

namespace
{
// Both hooks start from a constant null, which is set before dynamic initialisation, so a static
// constructor in another unit can install one without it being overwritten later.
KcRegistry::RemoteSender remote_sender = nullptr;
KcRegistry::ClassConfigurator class_configurator = nullptr;
}  // namespace

// The name pointer is kept, not copied, and the destructor uses it again, so it must outlive the
// registrar, as a string literal does.
KcRegistry::cRegistrar::cRegistrar(const char* name, const char* base_name, KcClass::Factory factory, KcClass*& p_class,
                                   const KcClass::sPropertyMap* property_map)
    : m_name(name)
{
    p_class = KcRegistry::Instance().RegisterClass(name, base_name, factory, property_map);
    m_registered = p_class != nullptr;
}

KcRegistry::cRegistrar::~cRegistrar()
{
    if (m_registered) {
        KcRegistry::Instance().UnregisterClass(m_name);
    }
}

// The registry is built on first use, so registrars in other units can call it whatever their
// initialisation order. A static registrar finishes construction after the registry does, so it is
// also destroyed before it.
KcRegistry& KcRegistry::Instance()
{
    static KcRegistry registry;
    return registry;
}

// Class ids and object serials start at 1, which leaves 0 free to mean "no class" and "not
// registered".
KcRegistry::KcRegistry()
    : m_classes_by_name(109), m_waiting_classes(17), m_reserved_class_ids(17), m_instances(109), m_extensions(17),
      m_p_loading_extension(nullptr), m_next_class_id(1), m_next_serial(1), m_machine(0)
{}

// Unloading runs the libraries' static destructors, which unregister their
// classes here while the tables still stand.
KcRegistry::~KcRegistry()
{
    while (auto* node = m_extensions.FirstNode()) {
        KcExtension* extension = node->m_value;
        // The key is copied because removing the entry destroys the node that holds it. The entry
        // goes before the extension does, and the loop starts from the first node again each time.
        // Reference counts play no part here.
        const KcString name = node->m_key;
        m_extensions.Remove(name);
        DeleteExtension(extension);
    }
}

// Fills one slot of the fixed class table and returns its address, which stays valid because the
// table never moves. Derived classes that registered earlier are adopted as soon as the record has
// its name. If "Lamp" registers before its base "Light", it waits under "Light" and is linked when
// "Light" comes through here.
KcClass* KcRegistry::RegisterClass(const char* name, const char* base_name, KcClass::Factory factory,
                                   const KcClass::sPropertyMap* property_map)
{
    const KcString class_name(name);
    const unsigned id = TakeClassID(class_name);
    if (id == 0) {
        return nullptr;
    }
    KcClass& record = m_classes[id];
    record.m_id = id;
    FillRecord(record, class_name, factory, property_map);
    m_classes_by_name[class_name] = &record;
    AdoptWaitingClasses(record);
    if (base_name) {
        LinkToBase(record, base_name);
    }
    return &record;
}

void KcRegistry::UnregisterClass(const char* name)
{
    const KcString class_name(name);
    KcClass* record = nullptr;
    if (!m_classes_by_name.Find(class_name, record)) {
        return;
    }
    // The id is saved before it is cleared. Clearing it makes IsClass refuse the record, while the
    // reservation lets the same name get its old id back, so ids held elsewhere keep their meaning
    // after a library is reloaded.
    m_reserved_class_ids[class_name] = record->m_id;
    record->m_id = 0;
    if (record->m_p_base) {
        record->m_p_base->m_derived.Remove(record);
    }
    // Derived classes lose their base but aren't put back on the waiting list, so registering this
    // class again doesn't relink them by itself.
    for (unsigned i = 0; i < record->m_derived.Count(); ++i) {
        record->m_derived[i]->m_p_base = nullptr;
    }
    if (record->m_p_extension) {
        record->m_p_extension->RemoveClass(record);
    }
    m_classes_by_name.Remove(class_name);
    StopWaiting(*record);
    DetachInstances(*record);
}

// The id holds the machine number in its top 8 bits and the serial in the lower 24: machine 2 with
// serial 5 gives 0x02000005. The machine number is read at this moment, so changing it later
// leaves existing ids as they were. Once serials run out, the object is entered in no table.
void KcRegistry::RegisterInstance(KcObject& object)
{
    if (m_next_serial > last_object_serial) {
        KDebugSignalError(error_object_ids_exhausted);
        return;
    }
    object.m_id = (static_cast<unsigned>(m_machine) << 24) | m_next_serial++;
    m_instances[object.m_id] = &object;
    m_pending_instances.Add(object.m_id);
}

void KcRegistry::UnregisterInstance(KcObject& object)
{
    if (object.m_id == 0) {
        return;
    }
    // The object leaves the id table first, because a sweep of the pending list recognises stale
    // ids by failing to find them there.
    m_instances.Remove(object.m_id);
    if (object.m_p_class) {
        object.m_p_class->m_instances.Remove(object.m_id);
    } else {
        ForgetPendingInstance(object.m_id);
    }
}

// An object whose class is not registered stays unfiled.
void KcRegistry::FinishInstanceRegistration()
{
    const KcCompactArray<unsigned>& pending = m_pending_instances;
    for (unsigned i = 0; i < pending.Count(); ++i) {
        // The lookup gives null for an id whose object was deleted while still pending, and such
        // entries are skipped.
        KcObject* object = FindInstance(pending[i]);
        KcClass* c = object ? object->DynamicClass() : nullptr;
        if (c && c->m_id != 0) {
            object->m_p_class = c;
            c->m_instances[object->m_id] = object;
        }
    }
    m_pending_instances.Clear(false);
    m_stale_pending = 0;
}

// Short-lived objects are mostly the newest ones still pending, so only the
// last few entries are searched. Any other id stays behind as a stale entry,
// which filing skips since its object is gone and ids are never reused; the
// stale entries are dropped once they make half the list, so deleting a batch
// oldest first costs linear time rather than quadratic.
void KcRegistry::ForgetPendingInstance(unsigned id)
{
    // With 20 entries, indexes 19 down to 12 are searched. The test compares before it decrements,
    // so an empty list ends the loop at once without wrapping below 0.
    const unsigned newest_searched = 8;
    const unsigned count = m_pending_instances.Count();
    const unsigned searched = count < newest_searched ? count : newest_searched;
    for (unsigned i = count; i-- > count - searched;) {
        if (m_pending_instances[i] == id) {
            m_pending_instances.RemoveAt(i);
            return;
        }
    }
    // With 20 entries, the 11th miss triggers the sweep, since 22 exceeds 20. Objects that were
    // detached or never filed also get here after their ids have left the list; they only bring
    // the sweep forward.
    if (++m_stale_pending * 2 > count) {
        DropStalePendingInstances();
    }
}

void KcRegistry::DropStalePendingInstances()
{
    unsigned kept = 0;
    for (unsigned i = 0; i < m_pending_instances.Count(); ++i) {
        if (FindInstance(m_pending_instances[i])) {
            // Survivors are packed in place and keep their order. The write position never passes
            // the read position, so no unread entry is overwritten.
            m_pending_instances[kept++] = m_pending_instances[i];
        }
    }
    m_pending_instances.SetSize(kept);
    m_stale_pending = 0;
}

KcObject* KcRegistry::FindInstance(unsigned id) const
{
    KcObject* object = nullptr;
    m_instances.Find(id, object);
    return object;
}

KcObject* KcRegistry::FindInstance(const KcString& name, unsigned class_id, bool search_derived)
{
    if (class_id != 0) {
        if (!IsClass(class_id)) {
            KDebugSignalError(error_class_id_not_registered);
            return nullptr;
        }
        return m_classes[class_id].FindInstance(name, search_derived);
    }
    // Without a class this walks the whole object table, so the cost grows with the number of live
    // objects. If several share the name, the first in table order is returned.
    for (auto* node = m_instances.FirstNode(); node; node = m_instances.NextNode(node)) {
        if (node->m_value->Name() == name) {
            return node->m_value;
        }
    }
    return nullptr;
}

KcObject* KcRegistry::CreateInstance(unsigned class_id)
{
    if (!IsClass(class_id)) {
        KDebugSignalError(error_class_id_not_registered);
        return nullptr;
    }
    if (m_classes[class_id].IsAbstract()) {
        KDebugSignalError(error_class_abstract);
        return nullptr;
    }
    return m_classes[class_id].CreateInstance();
}

// A class that is already registered is used as it is, and its extension gains no reference. The
// extension is written to the caller's string only after a load or once creation has been tried,
// so on other failures the string keeps its earlier value.
KcObject* KcRegistry::CreateInstance(const KcString& name, KcString* p_extension)
{
    KcString extension;
    KcString class_name;
    SplitQualifiedName(name, extension, class_name);
    const bool load = !IsClass(class_name) && !extension.IsEmpty();
    if (load && !LoadExtension(extension)) {
        return nullptr;
    }
    // A library loaded for a class it does not hold is reported too, so that
    // the caller can unload it.
    if (load && p_extension) {
        *p_extension = extension;
    }
    KcClass* c = ClassFromName(class_name);
    if (!c) {
        return nullptr;
    }
    if (c->IsAbstract()) {
        KDebugSignalError(error_class_abstract);
        return nullptr;
    }
    KcObject* object = c->CreateInstance();
    if (p_extension) {
        *p_extension = extension;
    }
    return object;
}

// "fx.Smoke" splits into "fx" and "Smoke". Without a dot only the class name is written, so the
// caller must pass in an empty extension string.
void KcRegistry::SplitQualifiedName(const KcString& qualified_name, KcString& extension, KcString& class_name)
{
    if (!qualified_name.Contains('.')) {
        class_name = qualified_name;
        return;
    }
    KcString rest(qualified_name);
    extension = rest.GetToken(".");
    class_name = rest.GetToken(".");
}

bool KcRegistry::LoadExtension(const KcString& name)
{
    KcExtension* extension = nullptr;
    if (m_extensions.Find(name, extension)) {
        extension->AddReference();
        return true;
    }
    // Every unnamed object would "bear" the empty name.
    if (!name.IsEmpty() && FindInstance(name, 0, false)) {
        return true;
    }
    extension = new KcExtension;
    // This must be set before the library loads: its static registrars run during the load, and
    // FillRecord uses this pointer to assign their classes to the extension.
    m_p_loading_extension = extension;
    if (!extension->Library().Load(name)) {
        m_p_loading_extension = nullptr;
        DeleteExtension(extension);
        return false;
    }
    extension->AddReference();
    m_extensions[name] = extension;
    // Classes are configured only after the load has finished, when all of the library's
    // registrars have run.
    for (KcCompactArrayIterator<KcClass*> it = extension->Classes(); class_configurator && !it.IsDone(); it.Next()) {
        class_configurator(*it.Current());
    }
    m_p_loading_extension = nullptr;
    return true;
}

void KcRegistry::UnloadExtension(const KcString& name)
{
    KcExtension* extension = nullptr;
    if (!m_extensions.Find(name, extension)) {
        return;
    }
    extension->ReleaseReference();
    if (extension->ReferenceCount() > 0) {
        return;
    }
    // Objects still pending aren't yet counted under their class. Without filing them first, the
    // check below could miss a new object and the library holding its code would be unloaded.
    FinishInstanceRegistration();
    if (HasInstances(*extension)) {
        // The extension stays in the table although its references are used up, so a later load of
        // the same name finds it there instead of loading the library again.
        return;
    }
    m_extensions.Remove(name);
    DeleteExtension(extension);
}

void KcRegistry::DispatchMessage(unsigned id, KcPtr<KmBase> message)
{
    const unsigned char machine = static_cast<unsigned char>(id >> 24);
    // The remote copy goes out before the local lookup and the listener, so a listener can't hold
    // it back. Ids with machine 0 are treated as local.
    if (machine != 0 && machine != m_machine && remote_sender) {
        remote_sender(machine, id, message);
    }
    KcObject* target = FindInstance(id);
    if (!target) {
        return;
    }
    if (m_listeners.Count() > 0) {
        const sListener& newest = m_listeners.Top();
        if (!newest.m_listener(message, target, newest.m_p_user)) {
            return;
        }
    }
    target->SendMessage(message);
}

void KcRegistry::BroadcastMessage(unsigned class_id, KcPtr<KmBase> message)
{
    if (class_id != 0) {
        if (!IsClass(class_id)) {
            KDebugSignalError(error_class_id_not_registered);
            return;
        }
        m_classes[class_id].BroadcastMessage(message, true);
        return;
    }
    // The ids are gathered before anything is delivered, so the walk is over by the time handlers
    // run and may add objects to the table or remove them.
    KcCompactArray<unsigned> ids(m_instances.Count());
    for (auto* node = m_instances.FirstNode(); node; node = m_instances.NextNode(node)) {
        ids.Add(node->m_key);
    }
    KcClass::Deliver(ids, message);
}

void KcRegistry::MessageListenerAdd(MessageListener listener, void* user)
{
    m_listeners.Push({listener, user});
}

void KcRegistry::MessageListenerRemove(MessageListener listener)
{
    if (m_listeners.Count() > 0 && m_listeners.Top().m_listener == listener) {
        m_listeners.Pop();
    }
}

KcRegistry::RemoteSender KcRegistry::SetRemoteSender(RemoteSender sender)
{
    const RemoteSender previous = remote_sender;
    remote_sender = sender;
    return previous;
}

KcRegistry::ClassConfigurator KcRegistry::SetClassConfigurator(ClassConfigurator configurator)
{
    const ClassConfigurator previous = class_configurator;
    class_configurator = configurator;
    return previous;
}

bool KcRegistry::IsClass(unsigned class_id) const
{
    return class_id < class_table_size && m_classes[class_id].m_id != 0;
}

// Returns null quietly for an unknown name, whereas ClassFromName also signals an error.
const KcClass* KcRegistry::FindClass(const KcString& name) const
{
    KcClass* c = nullptr;
    m_classes_by_name.Find(name, c);
    return c;
}

KcClass* KcRegistry::ClassFromName(const KcString& name) const
{
    KcClass* c = nullptr;
    if (!m_classes_by_name.Find(name, c)) {
        KDebugSignalError(error_class_name_not_registered);
    }
    return c;
}

unsigned KcRegistry::IDFromName(const KcString& name) const
{
    const KcClass* c = ClassFromName(name);
    return c ? c->ID() : 0;
}

KcString KcRegistry::NameFromID(unsigned class_id) const
{
    if (!IsClass(class_id)) {
        KDebugSignalError(error_class_id_not_registered);
        return KcString();
    }
    return m_classes[class_id].Name();
}

bool KcRegistry::IsDerivedFrom(unsigned class_id, unsigned base_class_id) const
{
    if (!IsClass(class_id) || !IsClass(base_class_id)) {
        KDebugSignalError(error_class_id_not_registered);
        return false;
    }
    return class_id == base_class_id || m_classes[class_id].IsDerivedFrom(&m_classes[base_class_id]);
}

KcMapIterator<unsigned, KcObject*> KcRegistry::InstanceIterator(unsigned class_id)
{
    // An id outside the table is mapped to record 0, which is never given to a class and so has no
    // instances to visit.
    return m_classes[class_id < class_table_size ? class_id : 0].InstanceIterator();
}

unsigned KcRegistry::TakeClassID(const KcString& name)
{
    unsigned id = 0;
    if (m_reserved_class_ids.Find(name, id)) {
        m_reserved_class_ids.Remove(name);
        return id;
    }
    // When the table is full this gives 0 and the counter stops. A name with a reserved id can
    // still register then, because its slot is already set aside.
    return m_next_class_id < class_table_size ? m_next_class_id++ : 0;
}

// A reused record starts over: the classes that were derived from it lost
// their link when it was unregistered and join again when they register,
// and it belongs to the extension loading now or to none, never to one
// that may have gone meanwhile.
void KcRegistry::FillRecord(KcClass& record, const KcString& name, KcClass::Factory factory,
                            const KcClass::sPropertyMap* property_map)
{
    record.m_name = name;
    record.m_factory = factory;
    record.m_p_property_map = property_map;
    record.m_p_base = nullptr;
    record.m_derived.Clear(false);
    record.m_p_extension = m_p_loading_extension;
    if (m_p_loading_extension) {
        m_p_loading_extension->AddClass(&record);
    }
}

void KcRegistry::AdoptWaitingClasses(KcClass& base)
{
    if (!m_waiting_classes.Contains(base.m_name)) {
        return;
    }
    const KcList<KcClass*>& waiting = m_waiting_classes.Lookup(base.m_name);
    for (auto* node = waiting.Head(); node; node = node->m_p_next) {
        node->m_value->m_p_base = &base;
        base.m_derived.Add(node->m_value);
    }
    m_waiting_classes.Remove(base.m_name);
}

void KcRegistry::LinkToBase(KcClass& record, const KcString& base_name)
{
    KcClass* base = nullptr;
    if (m_classes_by_name.Find(base_name, base)) {
        record.m_p_base = base;
        base->m_derived.Add(&record);
    } else {
        // The base name need not be known yet; indexing creates its waiting list on first use.
        m_waiting_classes[base_name].AddTail(&record);
    }
}

// A class unregistered while it waits for its base must not be adopted
// later, nor wait twice when it registers again.
void KcRegistry::StopWaiting(const KcClass& record)
{
    for (auto* node = m_waiting_classes.FirstNode(); node; node = m_waiting_classes.NextNode(node)) {
        KcList<KcClass*>& waiting = node->m_value;
        KcList<KcClass*> others;
        for (auto* entry = waiting.Head(); entry; entry = entry->m_p_next) {
            if (entry->m_value != &record) {
                others.AddTail(entry->m_value);
            }
        }
        if (others.Count() == waiting.Count()) {
            continue;
        }
        if (others.Count() == 0) {
            // The key is copied because Remove destroys the node it belongs to. Lists left empty
            // are dropped, so an entry in the map means that some class is waiting.
            const KcString base_name = node->m_key;
            m_waiting_classes.Remove(base_name);
        } else {
            waiting = others;
        }
        // A class names one base and so waits in one list at most, which lets the search end here.
        // It also means the walk never continues after the map has been changed.
        return;
    }
}

// Objects of an unregistered class stay alive and registered by id but
// belong to no class record, so the record keeps none of them.
void KcRegistry::DetachInstances(KcClass& record)
{
    for (auto* node = record.m_instances.FirstNode(); node; node = record.m_instances.NextNode(node)) {
        node->m_value->m_p_class = nullptr;
    }
    record.m_instances.RemoveAll();
}

bool KcRegistry::HasInstances(KcExtension& extension)
{
    for (KcCompactArrayIterator<KcClass*> it = extension.Classes(); !it.IsDone(); it.Next()) {
        if (it.Current()->InstanceCount() > 0) {
            return true;
        }
    }
    return false;
}

// The classes forget the extension before its library unloads, so that
// their unregistration does not reach back into it.
void KcRegistry::DeleteExtension(KcExtension* extension)
{
    for (KcCompactArrayIterator<KcClass*> it = extension->Classes(); !it.IsDone(); it.Next()) {
        it.Current()->m_p_extension = nullptr;
    }
    delete extension;
}
