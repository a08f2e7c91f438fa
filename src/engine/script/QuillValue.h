#pragma once

#include <cstdint>

// One Quill cell: 32 bits whose meaning the instruction gives. A script object
// is referred to by its handle in the table of live script objects, never by
// its address, so a cell stays 32 bits on a 64-bit build and a forged cell
// cannot reach memory.
union KtQuillValue
{
    constexpr KtQuillValue() : m_unsigned(0) {}

    static KtQuillValue FromInt(int value)
    {
        KtQuillValue cell;
        cell.m_int = value;
        return cell;
    }
    static KtQuillValue FromUnsigned(unsigned value)
    {
        KtQuillValue cell;
        cell.m_unsigned = value;
        return cell;
    }
    static KtQuillValue FromFloat(float value)
    {
        KtQuillValue cell;
        cell.m_float = value;
        return cell;
    }
    static KtQuillValue FromBool(bool value) { return FromUnsigned(value ? 1u : 0u); }

    // The boolean lives in the lowest byte; the other three are not read.
    bool Bool() const { return (m_unsigned & 0xFFu) != 0; }
    // Writes the lowest byte only.
    void SetBool(bool value) { m_unsigned = (m_unsigned & ~0xFFu) | (value ? 1u : 0u); }

    int m_int;
    unsigned m_unsigned;
    float m_float;
    unsigned m_id;  // object id of an engine object
    unsigned m_handle;  // handle of a script object, 0 for none
};

static_assert(sizeof(KtQuillValue) == 4, "a Quill cell is 32 bits");
