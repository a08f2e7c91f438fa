#pragma once

#include "engine/utils/Debug.h"

class KcArchive;
class KcPendingLoad;

// The one instance of a game service class T (CRTP): created and destroyed
// by whoever owns the session or world, reached by every part of the game
// through Instance, null while it does not exist. A KcObject names its
// Create with "using qcSingleton::Create;" over KcObject::Create(url).
template<class T>
class qcSingleton
{
public:
    static T* Instance() { return m_p_instance; }
    // Creates the instance when there is none; either way returns it.
    static T* Create()
    {
        if (!m_p_instance) {
            m_p_instance = new T;
        }
        return m_p_instance;
    }
    static void Destroy()
    {
        delete m_p_instance;
        m_p_instance = nullptr;
    }
    static void SetInstance(T* instance) { m_p_instance = instance; }

protected:
    qcSingleton() = default;
    // An instance deleted by other means leaves no dangling pointer behind.
    ~qcSingleton()
    {
        if (m_p_instance && static_cast<qcSingleton*>(m_p_instance) == this) {
            m_p_instance = nullptr;
        }
    }

    // Defined once, in the game library beside T's class, and declared as an
    // explicit specialisation after it: an inline definition would give every
    // script package, which is opened locally, a copy of its own that the game
    // never sets.
    static T* m_p_instance;
};

// Module 0x40: game core.
enum eGameCoreError : unsigned
{
    // A saved game was written or read while a session singleton was
    // missing; its record went empty (or was read and dropped).
    error_game_session_singleton_missing = 0x400001,
};

// KcArchive::SetPendingLoad, for the template below.
KcPendingLoad* QSetPendingLoad(KcArchive& archive, KcPendingLoad* pending);

// The singleton's record in a saved game. Without the singleton the record
// of a fresh one is written, or the stored one read and dropped, so that the
// records after it stay in step.
template<class T>
void QSerialiseInstance(KcArchive& archive)
{
    if (T* instance = T::Instance()) {
        instance->Serialise(archive);
        return;
    }
    KDebugSignalError(error_game_session_singleton_missing);
    T stand_in;
    // The stand-in is gone before a pending load would take its record.
    KcPendingLoad* pending = QSetPendingLoad(archive, nullptr);
    stand_in.Serialise(archive);
    QSetPendingLoad(archive, pending);
}
