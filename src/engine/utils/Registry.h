#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Class.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Message.h"
#include "engine/utils/String.h"

class KcExtension;
class KcObject;

// The directory of the object model: every registered class (by id and by
// name), every live object (by object id) and every loaded extension. It
// creates objects by class, loading the extension that a qualified name
// ("extension.Class") names, and delivers messages to object ids, sending
// those for another machine's objects through the network device.
class KcRegistry
{
public:
    // A static beside each registered class: registers the class while its
    // library is loaded. When the registry refuses the class (its table is
    // full), the class's record stays null and nothing is unregistered later.
    class cRegistrar
    {
    public:
        cRegistrar(const char* name, const char* base_name, KcClass::Factory factory, KcClass*& p_class,
                   const KcClass::sPropertyMap* property_map);
        ~cRegistrar();
        cRegistrar(const cRegistrar&) = delete;
        cRegistrar& operator=(const cRegistrar&) = delete;

    private:
        const char* m_name;
        bool m_registered;
    };

    // Decides whether a message reaches its local target.
    typedef bool (*MessageListener)(KcPtr<KmBase> message, KcObject* target, void* user);
    // Sends a message to the object with that id on another machine.
    typedef void (*RemoteSender)(unsigned char machine, unsigned id, const KcPtr<KmBase>& message);
    // Configures a class that an extension has just registered.
    typedef void (*ClassConfigurator)(KcClass& c);

    // Class id 0 is never given out, so 1023 classes fit.
    static constexpr unsigned class_table_size = 1024;
    static constexpr unsigned last_object_serial = 0xFFFFFF;

    static KcRegistry& Instance();

    KcRegistry(const KcRegistry&) = delete;
    KcRegistry& operator=(const KcRegistry&) = delete;

    // Null when the class table is full. A class may register before its
    // base; it is linked when the base registers.
    KcClass* RegisterClass(const char* name, const char* base_name, KcClass::Factory factory,
                           const KcClass::sPropertyMap* property_map);
    // Keeps the class's id for a later registration of the same name.
    void UnregisterClass(const char* name);

    void RegisterInstance(KcObject& object);
    void UnregisterInstance(KcObject& object);
    // Files pending objects under their classes, which is only possible
    // once their constructors have finished.
    void FinishInstanceRegistration();

    KcObject* FindInstance(unsigned id) const;
    // Class id 0 searches every live object.
    KcObject* FindInstance(const KcString& name, unsigned class_id, bool search_derived);

    KcObject* CreateInstance(unsigned class_id);
    // Loads the extension of a qualified name when the class is not
    // registered yet, and reports that extension (possibly empty), also
    // when it loaded but no object could be made.
    KcObject* CreateInstance(const KcString& name, KcString* p_extension = nullptr);
    static void SplitQualifiedName(const KcString& qualified_name, KcString& extension, KcString& class_name);

    bool LoadExtension(const KcString& name);
    // The library stays loaded while any of its classes has instances.
    void UnloadExtension(const KcString& name);

    void DispatchMessage(unsigned id, KcPtr<KmBase> message);
    // Class id 0 reaches every live object. Listeners are not consulted.
    void BroadcastMessage(unsigned class_id, KcPtr<KmBase> message);

    // Listeners nest like a stack; only the newest one filters.
    void MessageListenerAdd(MessageListener listener, void* user);
    // Removes the newest listener only, and only when it is this one.
    void MessageListenerRemove(MessageListener listener);

    unsigned ClassCount() const { return m_classes_by_name.Count(); }
    bool IsClass(unsigned class_id) const;
    bool IsClass(const KcString& name) const { return m_classes_by_name.Contains(name); }
    const KcClass* FindClass(const KcString& name) const;
    KcClass* ClassFromName(const KcString& name) const;
    unsigned IDFromName(const KcString& name) const;
    KcString NameFromID(unsigned class_id) const;
    // A class counts as derived from itself here.
    bool IsDerivedFrom(unsigned class_id, unsigned base_class_id) const;

    // Over the class's filed instances. An id outside the class table gives
    // an empty iteration.
    KcMapIterator<unsigned, KcObject*> InstanceIterator(unsigned class_id);

    void SetUniqueMachineID(unsigned char machine) { m_machine = machine; }

    // The network layer installs the sender and the configuration layer the
    // configurator as the library loads; null leaves that step out. Each
    // returns the one it replaces.
    static RemoteSender SetRemoteSender(RemoteSender sender);
    static ClassConfigurator SetClassConfigurator(ClassConfigurator configurator);

    // Configures every registered class that has a section in the engine
    // configuration, in section order.
    void LoadSystemConfiguration();
    // Copies the static properties of every registered class back into the
    // engine configuration, in class-id order.
    void SaveSystemConfiguration() const;

private:
    struct sListener
    {
        MessageListener m_listener;
        void* m_p_user;
    };

    // Lets tests move the object serial to its limit without creating 16
    // million objects; defined by the tests alone.
    friend class KcRegistryTestAccess;

    KcRegistry();
    virtual ~KcRegistry();

    void ForgetPendingInstance(unsigned id);
    void DropStalePendingInstances();
    unsigned TakeClassID(const KcString& name);
    void FillRecord(KcClass& record, const KcString& name, KcClass::Factory factory,
                    const KcClass::sPropertyMap* property_map);
    void AdoptWaitingClasses(KcClass& base);
    void LinkToBase(KcClass& record, const KcString& base_name);
    void StopWaiting(const KcClass& record);
    void DetachInstances(KcClass& record);
    bool HasInstances(KcExtension& extension);
    void DeleteExtension(KcExtension* extension);

    KcClass m_classes[class_table_size];
    KcMap<KcString, KcClass*> m_classes_by_name;
    KcMap<KcString, KcList<KcClass*>> m_waiting_classes;
    KcMap<KcString, unsigned> m_reserved_class_ids;
    KcMap<unsigned, KcObject*> m_instances;
    KcCompactArray<unsigned> m_pending_instances;
    // Ids left in the pending list by objects deleted before filing.
    unsigned m_stale_pending = 0;
    KcMap<KcString, KcExtension*> m_extensions;
    KcExtension* m_p_loading_extension;
    KcStack<sListener> m_listeners;
    unsigned m_next_class_id;
    unsigned m_next_serial;
    unsigned char m_machine;
};
