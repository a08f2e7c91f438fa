#pragma once

#include <cstdint>

// Hash and key equality used by the hashed containers. Integer keys (ids, counts)
// tend to differ in their low bits, so swapping the halves spreads them over the
// buckets before the modulo.

inline unsigned KHashItem(unsigned v)
{
    return (v >> 16) | (v << 16);
}

inline bool KSameItems(unsigned a, unsigned b)
{
    return a == b;
}

// Pointers hash by their address, folded to 32 bits so that both halves of a
// 64-bit address take part.
template<class T>
inline unsigned KHashItem(T* const& p)
{
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    return KHashItem(static_cast<unsigned>(v ^ (static_cast<std::uint64_t>(v) >> 32)));
}

template<class T>
inline bool KSameItems(T* const& a, T* const& b)
{
    return a == b;
}

// Any other key type compares with its own operator== (KcString among them).
template<class T>
inline bool KSameItems(const T& a, const T& b)
{
    return a == b;
}

// C strings are keyed by their text; defined with the string hash.
unsigned KHashItem(const char* const& s);
bool KSameItems(const char* const& a, const char* const& b);
