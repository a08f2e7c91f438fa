#pragma once

#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class KcBitArchive;
class KmBase;

// The per-class statics of a message class: its id and name constants, the
// registrar that registers it, and the factory the registry calls.
#define KM_MESSAGE_STATICS(cls)                                                                                        \
    static const unsigned m_##cls##_id;                                                                                \
    static const char* const m_##cls##_name;                                                                           \
    static KcMessageRegistry::Registrar m_registrar;                                                                   \
    static KmBase* CreateMessage()

// One line in the body of every message class below KmBase (it leaves the
// access public) ...
#define KM_DECLARE_MESSAGE(cls)                                                                                        \
public:                                                                                                                \
    KM_MESSAGE_STATICS(cls);                                                                                           \
    const unsigned& ID() const override;                                                                               \
    const char* Name() const override

// ... and one in its source file. base_name is the base message's class name,
// or nullptr at a root.
#define KM_DEFINE_MESSAGE(cls, base_name, id)                                                                          \
    const unsigned cls::m_##cls##_id = (id);                                                                           \
    const char* const cls::m_##cls##_name = #cls;                                                                      \
    KmBase* cls::CreateMessage()                                                                                       \
    {                                                                                                                  \
        return new cls();                                                                                              \
    }                                                                                                                  \
    const unsigned& cls::ID() const                                                                                    \
    {                                                                                                                  \
        return m_##cls##_id;                                                                                           \
    }                                                                                                                  \
    const char* cls::Name() const                                                                                      \
    {                                                                                                                  \
        return m_##cls##_name;                                                                                         \
    }                                                                                                                  \
    KcMessageRegistry::Registrar cls::m_registrar(m_##cls##_name, base_name, &cls::CreateMessage, m_##cls##_id)

// Message classes by id and name, with the chain of their base messages. A
// class may register before its base; it is linked when the base arrives.
class KcMessageRegistry
{
public:
    typedef KmBase* (*Factory)();

    // A static of each message class: registers it for as long as its
    // library is loaded.
    class Registrar
    {
    public:
        Registrar(const char* name, const char* base_name, Factory factory, const unsigned& id);
        ~Registrar();
        Registrar(const Registrar&) = delete;
        Registrar& operator=(const Registrar&) = delete;

    private:
        const unsigned& m_id;
    };

    static KcMessageRegistry& Instance();

    // A second registration of an id replaces its name, factory and base.
    void RegisterMessage(const char* name, const char* base_name, Factory factory, const unsigned& id);
    void UnregisterMessage(const unsigned& id);
    // A new message with no holder yet, or null for an unknown id.
    KmBase* CreateMessage(const unsigned& id) const;
    bool IsMessage(const unsigned& id) const;
    bool IsMessage(const KcString& name) const;
    // A message id is derived from itself.
    bool IsDerivedFrom(const unsigned& id, const unsigned& base_id) const;

    KcMessageRegistry(const KcMessageRegistry&) = delete;
    KcMessageRegistry& operator=(const KcMessageRegistry&) = delete;

private:
    struct sRecord
    {
        unsigned m_id;
        const char* m_name;
        Factory m_factory;
        sRecord* m_p_base;
        // The base name while the base is not registered.
        KcString m_awaited_base;
    };

    KcMessageRegistry();
    ~KcMessageRegistry();

    sRecord* FindRecord(unsigned id) const;
    sRecord* FindRecord(const char* name) const;
    void LinkToBase(sRecord* record, const char* base_name);
    void LinkWaitingRecords(sRecord* base);
    void ForgetNameAndWait(sRecord* record);
    void StopWaiting(sRecord* record);
    void UnlinkDerivedRecords(const sRecord* base);

    KcMap<unsigned, sRecord*> m_records_by_id;
    KcMap<const char*, sRecord*> m_records_by_name;
    // Keyed by the base name's own copy: the C string of a waiting class
    // lives in its library, which may unload before the base registers.
    KcMap<KcString, KcList<sRecord*>> m_waiting_records;
};

// The base of every message: reference counted, sent by an object (and, over
// the network, by a player's machine). The message id is a constant of each
// class, not a field.
class KmBase : public KcReferenceTracker
{
public:
    KM_MESSAGE_STATICS(KmBase);

    KmBase();
    explicit KmBase(unsigned sender);

    unsigned Sender() const { return m_sender; }
    unsigned char SenderPlayer() const { return m_sender_player; }
    void SetSenderPlayer(unsigned char player) { m_sender_player = player; }

    // True for this message's class and every class it derives from.
    bool IsKindOf(const unsigned& id) const;

    virtual const unsigned& ID() const;
    virtual const char* Name() const;
    // The header of every message: the sender player (8 bits), then the
    // sender's object id (32 bits). Derived messages add their fields after
    // it; the transport writes the message id.
    virtual void Serialise(KcBitArchive& archive);

private:
    unsigned m_sender;
    unsigned char m_sender_player;
};
