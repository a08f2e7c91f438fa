/*
 * Copies, grows and sets the result of a native call's argument list. Storage picks the inline
 * array or the heap by capacity alone, and Release frees only what is not inline, so m_p_args must
 * come from Storage.
 */
#include "engine/script/Args.h"

#include <algorithm>

#include "engine/script/ScriptObject.h"

KcArgs::KcArgs(const KcArgs& other) : m_count(0), m_capacity(0), m_p_args(nullptr)
{
    CopyFrom(other);
}

KcArgs& KcArgs::operator=(const KcArgs& other)
{
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

KtQuillValue* KcArgs::Storage(unsigned capacity)
{
    return capacity <= inline_capacity ? m_inline : new KtQuillValue[capacity];
}

// Frees nothing itself: m_p_args must be null or released beforehand, and stays null when other
// has no capacity.
void KcArgs::CopyFrom(const KcArgs& other)
{
    m_return_value = other.m_return_value;
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    if (m_capacity) {
        m_p_args = Storage(m_capacity);
        std::copy(other.m_p_args, other.m_p_args + m_count, m_p_args);
    }
}

// Capacities run 0, 2, 5, 10: from 5, (15 + 3) / 2 + 1 = 10, which exceeds the inline 8 and moves
// to the heap.
void KcArgs::Grow()
{
    // Computed wide: a count near the top of the range must not wrap.
    const unsigned long long wanted = (m_count * 3ull + 3) / 2 + 1;
    const unsigned capacity = static_cast<unsigned>(std::min<unsigned long long>(wanted, UINT32_MAX));
    if (capacity == m_count) {
        return;
    }
    KtQuillValue* p_block = Storage(capacity);
    if (p_block != m_p_args) {
        std::copy(m_p_args, m_p_args + m_count, p_block);
        Release();
        m_p_args = p_block;
    }
    m_capacity = capacity;
}

void KcArgs::SetReturnValue(bool value)
{
    m_return_value.SetBool(value);
}

void KcArgs::SetReturnValue(KiScriptObject* p_object)
{
    m_return_value = KtQuillValue::FromUnsigned(p_object ? p_object->Handle() : 0);
}
