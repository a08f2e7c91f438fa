#pragma once

// Intrusive reference count of shared objects (messages, scene nodes). The
// object starts with no holder; the release that brings the count to 0
// deletes it through the virtual destructor.
class KcReferenceTracker
{
public:
    KcReferenceTracker() : m_reference_count(0) {}
    // A copy is a new object: nobody holds it yet, whatever holds the source.
    KcReferenceTracker(const KcReferenceTracker&) : m_reference_count(0) {}
    virtual ~KcReferenceTracker();

    // The holders of this object stay its holders, so the count is kept.
    KcReferenceTracker& operator=(const KcReferenceTracker&) { return *this; }

    unsigned IncRef() { return ++m_reference_count; }
    unsigned DecRef();
    // For owners that delete the object themselves.
    unsigned DecRefNoDelete() { return --m_reference_count; }
    unsigned RefCount() const { return m_reference_count; }

private:
    unsigned m_reference_count;
};

// Counted pointer over any type with IncRef and DecRef. Every holder owns one
// reference for as long as it points at the object.
template<class T>
class KcPtr
{
public:
    KcPtr(T* p = nullptr) : m_p_object(p) { Acquire(); }
    KcPtr(const KcPtr& other) : m_p_object(other.m_p_object) { Acquire(); }
    template<class U>
    KcPtr(const KcPtr<U>& other) : m_p_object(other.Get())
    {
        Acquire();
    }
    ~KcPtr() { Release(m_p_object); }

    // The new target is referenced before the old one is released, so
    // assigning a pointer to itself never deletes its target.
    KcPtr& operator=(const KcPtr& other)
    {
        T* const old = m_p_object;
        if (other.m_p_object)
            other.m_p_object->IncRef();
        Release(old);
        m_p_object = other.m_p_object;
        return *this;
    }

    T* Get() const { return m_p_object; }
    T* operator->() const { return m_p_object; }
    T& operator*() const { return *m_p_object; }
    explicit operator bool() const { return m_p_object != nullptr; }

private:
    void Acquire()
    {
        if (m_p_object)
            m_p_object->IncRef();
    }
    static void Release(T* p)
    {
        if (p)
            p->DecRef();
    }

    T* m_p_object;
};

// A bare count that never deletes anything: its holders only record their
// interest (resources, which only a purge deletes).
class KcPtrObject
{
public:
    KcPtrObject() : m_reference_count(0) {}
    KcPtrObject(const KcPtrObject&) : m_reference_count(0) {}
    KcPtrObject& operator=(const KcPtrObject&) { return *this; }

    unsigned IncRef() { return ++m_reference_count; }
    unsigned DecRef() { return --m_reference_count; }
    void Release() { DecRef(); }
    unsigned RefCount() const { return m_reference_count; }

private:
    unsigned m_reference_count;
};
