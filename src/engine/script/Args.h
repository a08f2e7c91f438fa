#pragma once

#include "engine/script/QuillValue.h"

class KcScriptTask;
class KiScriptObject;

// The arguments of one native call and the value it gives back.
class KcArgs
{
public:
    // Every native call makes one: the common members are inline.
    KcArgs() : m_count(0), m_capacity(0), m_p_args(nullptr) {}
    KcArgs(const KcArgs& other);
    KcArgs& operator=(const KcArgs& other);
    ~KcArgs() { Release(); }

    void AddInt(int value) { Append(KtQuillValue::FromInt(value)); }
    void Add(unsigned value) { Append(KtQuillValue::FromUnsigned(value)); }
    void AddFloat(float value) { Append(KtQuillValue::FromFloat(value)); }

    // An argument that was not passed reads as 0.
    KtQuillValue Arg(unsigned index) const { return index < m_count ? m_p_args[index] : KtQuillValue(); }
    KtQuillValue operator()(unsigned index) const { return Arg(index); }
    unsigned Count() const { return m_count; }
    unsigned Capacity() const { return m_capacity; }

    void SetReturnValue(int value) { m_return_value = KtQuillValue::FromInt(value); }
    void SetReturnValue(unsigned value) { m_return_value = KtQuillValue::FromUnsigned(value); }
    void SetReturnValue(float value) { m_return_value = KtQuillValue::FromFloat(value); }
    // Writes the lowest byte only; the other three stay as they were.
    void SetReturnValue(bool value);
    // The object is handed to the calling code, which takes ownership.
    void SetReturnValue(KiScriptObject* p_object);
    void SetReturnValue(KtQuillValue value) { m_return_value = value; }
    KtQuillValue ReturnValue() const { return m_return_value; }

private:
    // Natives take few arguments: up to this many live inside the object, so
    // a call allocates nothing. The capacity reported grows as it always did.
    static constexpr unsigned inline_capacity = 8;

    void Append(KtQuillValue value)
    {
        if (m_count == m_capacity) {
            Grow();
        }
        if (m_count < m_capacity) {
            m_p_args[m_count++] = value;
        }
    }
    // Room for at least one more, unless the count is at the top of its range.
    void Grow();
    void CopyFrom(const KcArgs& other);
    void Release()
    {
        if (m_p_args != m_inline) {
            delete[] m_p_args;
        }
        m_p_args = nullptr;
    }
    KtQuillValue* Storage(unsigned capacity);

    KtQuillValue m_return_value;
    unsigned m_count;
    unsigned m_capacity;
    KtQuillValue* m_p_args;
    KtQuillValue m_inline[inline_capacity];
};
