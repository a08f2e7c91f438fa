#pragma once

// A word of 32 flag bits with set-style tests. Every mask is a set of bits.
class KcFlags
{
public:
    KcFlags() : m_bits(0) {}
    KcFlags(unsigned bits) : m_bits(bits) {}

    unsigned Bits() const { return m_bits; }
    operator unsigned() const { return m_bits; }
    KcFlags& operator=(unsigned bits)
    {
        m_bits = bits;
        return *this;
    }

    void Set(unsigned mask) { m_bits |= mask; }
    void Set(unsigned mask, bool on) { on ? Set(mask) : Clear(mask); }
    void Clear(unsigned mask) { m_bits &= ~mask; }
    void Clear() { m_bits = 0; }

    bool IsSet(unsigned mask) const { return AreAnySet(mask); }
    bool AreAnySet(unsigned mask) const { return (m_bits & mask) != 0; }
    // True for the empty mask.
    bool AreAllSet(unsigned mask) const { return (m_bits & mask) == mask; }
    bool IsClear(unsigned mask) const { return AreAllClear(mask); }
    bool AreAllClear(unsigned mask) const { return (m_bits & mask) == 0; }
    // False for the empty mask.
    bool AreAnyClear(unsigned mask) const { return (m_bits & mask) != mask; }
    bool IsClear() const { return m_bits == 0; }

private:
    unsigned m_bits;
};
