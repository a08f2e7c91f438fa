#pragma once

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

    static inline T* m_p_instance = nullptr;
};
