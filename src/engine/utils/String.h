#pragma once

#include <array>
#include <cstring>

template<class T>
class KcTypedPool;

// The engine's 8-bit string: one pointer to a shared, reference-counted buffer.
// Copies share; a shared buffer is copied only right before it is written.
class KcString
{
public:
    struct sBuffer
    {
        char* m_p_characters;  // m_length + 1 bytes, the last one 0
        unsigned m_length;
        unsigned m_references;

        // Every empty string points here; its count never reaches 0.
        static sBuffer null;

        static KcTypedPool<sBuffer>& Pool();

        // All return a buffer with count 0 for the caller to reference.
        static sBuffer* CreateEmpty(unsigned n);
        static sBuffer* CreateCopy(const sBuffer* b);
        static sBuffer* CreateCopy(const sBuffer* b, unsigned n);
        static sBuffer* CreateFromCString(const char* s);
        static sBuffer* CreateFromCString(const char* s, unsigned n);
        static sBuffer* CreateFromChar(char c);
        static void Destroy(sBuffer* b);

        void IncRef() { ++m_references; }
        void DecRef()
        {
            if (--m_references == 0)
                Destroy(this);
        }
    };

    KcString();
    KcString(const char* s);
    KcString(const char* s, unsigned n);
    explicit KcString(char c);
    KcString(const KcString& other);
    ~KcString();

    KcString& operator=(const KcString& other);
    KcString& operator=(const char* s);

    static KcString EmptyString();
    // The number in decimal digits.
    static KcString Decimal(long long value);

    unsigned Length() const { return m_p_buffer->m_length; }
    bool IsEmpty() const { return m_p_buffer->m_length == 0; }
    operator const char*() const { return m_p_buffer->m_p_characters; }
    const char* CString() const { return m_p_buffer->m_p_characters; }

    char GetAt(unsigned i) const;
    void SetAt(unsigned i, char c);

    void FromSingleChar(const char* s);
    void FromWideChar(const unsigned short* s);
    void ToSingleChar(char* dst, unsigned size) const;
    int ToInt() const;
    float ToFloat() const;

    void MakeEmpty();
    void MakeUpperCase();
    void MakeLowerCase();

    int Find(char c) const;
    int ReverseFind(char c) const;
    int Find(const char* s) const;
    bool Contains(char c) const { return Find(c) >= 0; }
    bool Contains(const char* s) const { return Find(s) >= 0; }

    KcString Left(unsigned n) const;
    KcString Right(unsigned n) const;
    KcString Mid(unsigned start, unsigned n) const;

    void TrimLeft(unsigned n);
    void TrimRight(unsigned n);
    KcString GetToken(const char* delimiters);
    void Strip(const char* set);

    KcString& operator+=(const KcString& s);
    KcString& operator+=(const char* s);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool MatchWithWildcards(const KcString& pattern) const;

    // Hands idle chunks of the character pools back to the global pool.
    static void Purge();

    // Locale-independent case maps over all 256 byte values.
    static const std::array<unsigned char, 256> m_upper_case;
    static const std::array<unsigned char, 256> m_lower_case;

private:
    explicit KcString(sBuffer* b);

    // References b first, then releases the current buffer, so b may be built
    // from this string's own characters.
    void Replace(sBuffer* b);
    void MaybeCopyBeforeWrite();
    void MapCharacters(const std::array<unsigned char, 256>& table);

    sBuffer* m_p_buffer;

    friend KcString operator+(const KcString& a, const KcString& b);
    friend KcString operator+(const KcString& a, const char* b);
    friend KcString operator+(const char* a, const KcString& b);
};

KcString operator+(const KcString& a, const KcString& b);
KcString operator+(const KcString& a, const char* b);
KcString operator+(const char* a, const KcString& b);

inline bool operator==(const KcString& a, const KcString& b)
{
    if (a.CString() == b.CString())
        return true;
    return a.Length() == b.Length() && std::memcmp(a.CString(), b.CString(), a.Length()) == 0;
}
bool operator<(const KcString& a, const KcString& b);
bool operator>(const KcString& a, const KcString& b);
inline bool operator!=(const KcString& a, const KcString& b)
{
    return !(a == b);
}
inline bool operator<=(const KcString& a, const KcString& b)
{
    return a < b || a == b;
}
inline bool operator>=(const KcString& a, const KcString& b)
{
    return a > b || a == b;
}

// A null C string compares neither equal, less nor greater.
bool operator==(const KcString& a, const char* b);
bool operator<(const KcString& a, const char* b);
bool operator>(const KcString& a, const char* b);
inline bool operator!=(const KcString& a, const char* b)
{
    return !(a == b);
}
inline bool operator<=(const KcString& a, const char* b)
{
    return a < b || a == b;
}
inline bool operator>=(const KcString& a, const char* b)
{
    return a > b || a == b;
}

inline bool operator==(const char* a, const KcString& b)
{
    return b == a;
}
inline bool operator<(const char* a, const KcString& b)
{
    return b > a;
}
inline bool operator>(const char* a, const KcString& b)
{
    return b < a;
}
inline bool operator!=(const char* a, const KcString& b)
{
    return !(b == a);
}
inline bool operator<=(const char* a, const KcString& b)
{
    return b >= a;
}
inline bool operator>=(const char* a, const KcString& b)
{
    return b <= a;
}

unsigned KHashItem(const KcString& s);
unsigned KHashItem(const char* const& s);
bool KSameItems(const char* const& a, const char* const& b);

// Counts live instances in "String count" while string statistics are on.
class KcStringCounter
{
public:
    KcStringCounter();
    KcStringCounter(const KcStringCounter& other);
    ~KcStringCounter();
    KcStringCounter& operator=(const KcStringCounter&) { return *this; }
};
