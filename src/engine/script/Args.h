#pragma once

#include "engine/script/QuillValue.h"

class KcScriptTask;
class KiScriptObject;

// The arguments of one native call and the value it gives back.
class KcArgs
{
public:
    KcArgs();
    KcArgs(const KcArgs& other);
    KcArgs& operator=(const KcArgs& other);
    ~KcArgs();

    void AddInt(int value);
    void Add(unsigned value);
    void AddFloat(float value);

    // An argument that was not passed reads as 0.
    KtQuillValue Arg(unsigned index) const;
    KtQuillValue operator()(unsigned index) const { return Arg(index); }
    unsigned Count() const { return m_count; }
    unsigned Capacity() const { return m_capacity; }

    void SetReturnValue(int value);
    void SetReturnValue(unsigned value);
    void SetReturnValue(float value);
    // Writes the lowest byte only; the other three stay as they were.
    void SetReturnValue(bool value);
    // The object is handed to the calling code, which takes ownership.
    void SetReturnValue(KiScriptObject* p_object);
    void SetReturnValue(KtQuillValue value);
    KtQuillValue ReturnValue() const { return m_return_value; }

private:
    // Natives take few arguments: up to this many live inside the object, so
    // a call allocates nothing. The capacity reported grows as it always did.
    static constexpr unsigned inline_capacity = 8;

    void Append(KtQuillValue value);
    void CopyFrom(const KcArgs& other);
    void Release();
    KtQuillValue* Storage(unsigned capacity);

    KtQuillValue m_return_value;
    unsigned m_count;
    unsigned m_capacity;
    KtQuillValue* m_p_args;
    KtQuillValue m_inline[inline_capacity];
};
