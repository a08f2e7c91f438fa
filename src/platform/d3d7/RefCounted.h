#pragma once

#include <cstdint>
#include <utility>

namespace d3d7
{

// Shared ownership by count: each AddRef is matched by a Release, and the last
// Release deletes the object.
class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    uint32_t AddRef() { return ++m_references; }
    uint32_t Release()
    {
        const uint32_t left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    uint32_t m_references = 1;
};

// Holds one reference and releases it when replaced or destroyed.
template<typename T>
class Ref
{
public:
    Ref() = default;
    // Takes over a reference the caller owns.
    explicit Ref(T* owned) : m_p(owned) {}
    Ref(const Ref& other) : m_p(other.m_p)
    {
        if (m_p) {
            m_p->AddRef();
        }
    }
    Ref& operator=(const Ref& other)
    {
        Ref copy(other);
        std::swap(m_p, copy.m_p);
        return *this;
    }
    ~Ref()
    {
        if (m_p) {
            m_p->Release();
        }
    }
    // Shares an object someone else owns.
    static Ref Share(T* p)
    {
        if (p) {
            p->AddRef();
        }
        return Ref(p);
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

}
