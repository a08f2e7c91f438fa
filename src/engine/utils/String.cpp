/*
 * Implements a string as one pointer to a reference-counted buffer, together with the character
 * pools behind it and the hashing, comparison and wildcard code around it. Most operations that
 * change the text build a new buffer with count 0 and hand it to Replace, which references it and
 * releases the old one. SetAt and the case changes write in place instead, after
 * MaybeCopyBeforeWrite has dealt with sharing. Empty text and failed buffer allocations both end
 * in the static null buffer. A buffer's length stays fixed after creation, because Destroy works
 * out the character pool from it.
 */
#include "engine/utils/String.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Hash.h"
#include "engine/utils/Memory.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Statistic.h"

namespace
{
char g_null_character = 0;

// Character storage of n bytes (n < 128) comes from pool n / 2, whose items
// are 2i + 2 bytes raised to the pools' minimum of one pointer. On this
// 64-bit build:
//   pool  0  1  2  3  4   5   6  ...  62   63
//   size  8  8  8  8  10  12  14 ...  126  128
// Pool 0 serves only the 1-byte scratch request; strings start at pool 1.
constexpr unsigned character_pool_count = 64;
// The largest pooled size is 127, served by pool 63; 128 would index one past the last pool.
constexpr unsigned pooled_size_limit = 2 * character_pool_count;

unsigned CharacterPoolItemSize(unsigned index)
{
    const unsigned size = 2 * index + 2;
    return size < sizeof(void*) ? static_cast<unsigned>(sizeof(void*)) : size;
}

void PurgeCharacterPools();

// Stays null until the first pooled request, so strings built by static constructors elsewhere get
// working pools whatever the initialisation order.
KcPool* g_character_pools = nullptr;

// The pool objects are never destroyed: strings held by statics of other
// libraries may be released after this library's own statics are gone.
// Out of line, so that the lookup on every allocation stays a few instructions.
[[gnu::noinline]] KcPool* CreateCharacterPools()
{
    // Raw static storage has no destructor to run at exit; placement new builds each pool in it
    // with its own item size.
    alignas(KcPool) static unsigned char storage[character_pool_count * sizeof(KcPool)];
    KcPool* pools = reinterpret_cast<KcPool*>(storage);
    for (unsigned i = 0; i < character_pool_count; ++i)
        new (&pools[i]) KcPool(CharacterPoolItemSize(i));
    // The exit handler only purges the pools, so they can still take back strings released after
    // it.
    std::atexit(PurgeCharacterPools);
    return pools;
}

KcPool& CharacterPool(unsigned size)
{
    if (!g_character_pools) [[unlikely]]
        g_character_pools = CreateCharacterPools();
    // Sizes 2k and 2k + 1 share pool k: "hello" needs 6 bytes with its terminator and takes an
    // 8-byte item from pool 3.
    return g_character_pools[size / 2];
}

void PurgeCharacterPools()
{
    for (unsigned i = 1; i < character_pool_count; ++i)
        CharacterPool(2 * i).Purge();
}

// Null only when memory is exhausted.
char* AllocateCharacters(unsigned size)
{
    if (size < pooled_size_limit)
        return static_cast<char*>(CharacterPool(size).Allocate());
    return static_cast<char*>(KcMemory::Allocate(size));
}

// The size must equal the one given to AllocateCharacters, since it alone decides between pool and
// KcMemory and which pool takes p back.
void ReleaseCharacters(char* p, unsigned size)
{
    if (size < pooled_size_limit)
        CharacterPool(size).Deallocate(p);
    else
        KcMemory::Deallocate(p);
}

// Writers go by the length the buffer really has: when memory runs out,
// CreateEmpty hands back the empty buffer instead.
KcString::sBuffer* CreateFromBytes(const char* p, unsigned n)
{
    KcString::sBuffer* b = KcString::sBuffer::CreateEmpty(n);
    if (b->m_length != 0)
        std::memcpy(b->m_p_characters, p, b->m_length);
    return b;
}

KcString::sBuffer* CreateJoined(const char* a, unsigned a_length, const char* b, unsigned b_length)
{
    KcString::sBuffer* joined = KcString::sBuffer::CreateEmpty(a_length + b_length);
    // Length 0 means that both parts are empty or that memory ran out; either way this is the
    // shared null buffer, which must not be written.
    if (joined->m_length != 0) {
        std::memcpy(joined->m_p_characters, a, a_length);
        std::memcpy(joined->m_p_characters + a_length, b, b_length);
    }
    return joined;
}

unsigned Smaller(unsigned a, unsigned b)
{
    return a < b ? a : b;
}

// The character 0 ends a C string and so is never part of a set.
bool IsInSet(char c, const char* set)
{
    // strchr also finds the terminator of the set, so without the first test 0 would count as a
    // member.
    return c != 0 && std::strchr(set, c) != nullptr;
}

int IndexIn(const char* text, const char* found)
{
    return found ? static_cast<int>(found - text) : -1;
}

constexpr unsigned format_area_size = 1024;

void FormatInto(char (&area)[format_area_size], const char* format, va_list args)
{
    // vsnprintf cuts the text at 1023 characters and ends it with 0, yet returns the full length,
    // so only a negative result is a failure.
    if (!format || std::vsnprintf(area, format_area_size, format, args) < 0)
        area[0] = 0;
}

constexpr std::array<unsigned char, 256> MakeCaseTable(bool to_upper)
{
    struct sRange
    {
        unsigned lower, upper, count;
    };
    // Each range holds its first lower-case byte, its first upper-case byte and the number of
    // pairs. 0xE9 lies 9 into the second range and so pairs with 0xC9. Bytes outside the ranges, 0
    // among them, map to themselves, so mapping never shortens a text.
    constexpr sRange pairs[] = {{'a', 'A', 26}, {0xE0, 0xC0, 16}, {0xF1, 0xD1, 6}, {0xF9, 0xD9, 4}};
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    for (const sRange& range : pairs)
        for (unsigned i = 0; i < range.count; ++i) {
            // One direction is written per table; letters already in the wanted case keep their
            // identity entry, which MapCharacters relies on to skip them.
            if (to_upper)
                table[range.lower + i] = static_cast<unsigned char>(range.upper + i);
            else
                table[range.upper + i] = static_cast<unsigned char>(range.lower + i);
        }
    return table;
}

// Fixed so that every string-keyed map visits its entries in the same order.
constexpr unsigned char hash_permutation[256] = {
    1,   14,  110, 25,  97,  174, 132, 119, 138, 170, 125, 118, 27,  233, 140, 51,  87,  197, 177, 107, 234, 169,
    56,  68,  30,  7,   173, 73,  188, 40,  36,  65,  49,  213, 104, 190, 57,  211, 148, 223, 48,  115, 15,  2,
    67,  186, 210, 28,  12,  181, 103, 70,  22,  58,  75,  78,  183, 167, 238, 157, 124, 147, 172, 144, 176, 161,
    141, 86,  60,  66,  128, 83,  156, 241, 79,  46,  168, 198, 41,  254, 178, 85,  253, 237, 250, 154, 133, 88,
    35,  206, 95,  116, 252, 192, 54,  221, 102, 218, 255, 240, 82,  106, 158, 201, 61,  3,   89,  9,   42,  155,
    159, 93,  166, 80,  50,  34,  175, 195, 100, 99,  26,  150, 16,  145, 4,   33,  8,   189, 121, 64,  77,  72,
    208, 245, 130, 122, 143, 55,  105, 134, 29,  164, 185, 194, 193, 239, 101, 242, 5,   171, 126, 11,  74,  59,
    137, 228, 108, 191, 232, 139, 6,   24,  81,  20,  127, 17,  91,  92,  251, 151, 225, 207, 21,  98,  113, 112,
    84,  226, 18,  214, 199, 187, 13,  32,  94,  220, 224, 212, 247, 204, 196, 43,  249, 236, 45,  244, 111, 182,
    153, 136, 129, 90,  217, 202, 19,  165, 231, 71,  230, 142, 96,  227, 62,  179, 246, 114, 162, 53,  160, 215,
    205, 180, 47,  109, 44,  38,  31,  149, 135, 0,   216, 52,  63,  23,  37,  69,  39,  117, 146, 184, 163, 200,
    222, 235, 248, 243, 219, 10,  152, 131, 123, 229, 203, 76,  120, 209,
};

// Four byte lanes, lane 0 in the top byte; character i goes to lane i mod 4.
unsigned HashText(const char* text)
{
    unsigned hash = 0;
    for (unsigned i = 0; text[i] != 0; ++i) {
        // Characters 0 to 3 shift by 24, 16, 8 and 0, and character 4 starts again at 24. Lanes
        // are combined by xor, so swapping characters 0 and 4 leaves the hash unchanged, and equal
        // hashes still need a text comparison.
        const unsigned shift = 24 - 8 * (i & 3);
        hash ^= static_cast<unsigned>(hash_permutation[static_cast<unsigned char>(text[i])]) << shift;
    }
    return hash;
}

// Runs of '*' act as one '*', so backtracking to the latest star alone is
// enough; this also keeps the stack flat for long texts.
bool MatchPattern(const char* text, unsigned text_length, const char* pattern, unsigned pattern_length)
{
    unsigned t = 0;
    unsigned p = 0;
    bool after_star = false;
    unsigned star_p = 0;
    unsigned star_t = 0;
    // For text "abcbd" and pattern "a*bd", the star is noted with star_t = 1. The 'b' at 1 matches
    // but 'd' fails against 'c', so the search resumes at 2, then at 3, where "bd" matches to the
    // end.
    while (t < text_length) {
        // The star test comes first, so a '*' in the pattern is a wildcard even where the text has
        // a '*' too.
        if (p < pattern_length && pattern[p] == '*') {
            after_star = true;
            star_p = ++p;
            star_t = t;
        } else if (p < pattern_length && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (after_star) {
            // Lets the latest star take in one more character and retries the pattern right after
            // it.
            p = star_p;
            t = ++star_t;
        } else
            return false;
    }
    // The text is used up, so the rest of the pattern may hold only stars, which also match
    // nothing.
    while (p < pattern_length && pattern[p] == '*')
        ++p;
    return p == pattern_length;
}
}  // namespace

// Built from constants alone, so it is ready before any static string's constructor runs.
KcString::sBuffer KcString::sBuffer::null = {&g_null_character, 0, 1};

// Both tables come from a constexpr function and so need no start-up code; static constructors may
// already use them.
const std::array<unsigned char, 256> KcString::m_upper_case = MakeCaseTable(true);
const std::array<unsigned char, 256> KcString::m_lower_case = MakeCaseTable(false);

KcTypedPool<KcString::sBuffer>& KcString::sBuffer::Pool()
{
    // Never destroyed, for the same reason as the character pools.
    static KcTypedPool<sBuffer>* const pool = new KcTypedPool<sBuffer>();
    return *pool;
}

// Only the terminator is written; the caller must fill the n characters before the text is read.
// The caller must also check m_length, not n, before writing, since a failure returns the null
// buffer.
KcString::sBuffer* KcString::sBuffer::CreateEmpty(unsigned n)
{
    if (n == 0)
        return &null;
    // Out of memory yields an empty string rather than a broken one.
    sBuffer* b = Pool().Allocate();
    if (!b)
        return &null;
    b->m_p_characters = AllocateCharacters(n + 1);
    if (!b->m_p_characters) {
        // The header was already taken from its pool and would leak if only the characters were
        // given up.
        Pool().Deallocate(b);
        return &null;
    }
    b->m_p_characters[n] = 0;
    b->m_length = n;
    b->m_references = 0;
    return b;
}

KcString::sBuffer* KcString::sBuffer::CreateCopy(const sBuffer* b)
{
    if (!b)
        return &null;
    return CreateFromBytes(b->m_p_characters, b->m_length);
}

KcString::sBuffer* KcString::sBuffer::CreateCopy(const sBuffer* b, unsigned n)
{
    if (!b)
        return &null;
    return CreateFromBytes(b->m_p_characters, Smaller(n, b->m_length));
}

KcString::sBuffer* KcString::sBuffer::CreateFromCString(const char* s)
{
    if (!s)
        return &null;
    return CreateFromBytes(s, static_cast<unsigned>(std::strlen(s)));
}

// strnlen looks at no more than n bytes, so s needs no terminator when it holds at least n
// characters.
KcString::sBuffer* KcString::sBuffer::CreateFromCString(const char* s, unsigned n)
{
    if (!s)
        return &null;
    return CreateFromBytes(s, static_cast<unsigned>(strnlen(s, n)));
}

KcString::sBuffer* KcString::sBuffer::CreateFromChar(char c)
{
    return CreateFromBytes(&c, 1);
}

void KcString::sBuffer::Destroy(sBuffer* b)
{
    // The null buffer and its character are static and belong to no pool.
    if (b == &null)
        return;
    // The same n + 1 that CreateEmpty asked for; a changed m_length would send the characters to
    // the wrong pool.
    ReleaseCharacters(b->m_p_characters, b->m_length + 1);
    Pool().Deallocate(b);
}

KcString::KcString() : m_p_buffer(&sBuffer::null)
{
    m_p_buffer->IncRef();
}

KcString::KcString(const char* s) : m_p_buffer(sBuffer::CreateFromCString(s))
{
    m_p_buffer->IncRef();
}

KcString::KcString(const char* s, unsigned n) : m_p_buffer(sBuffer::CreateFromCString(s, n))
{
    m_p_buffer->IncRef();
}

KcString::KcString(char c) : m_p_buffer(sBuffer::CreateFromChar(c))
{
    m_p_buffer->IncRef();
}

KcString::KcString(const KcString& other) : m_p_buffer(other.m_p_buffer)
{
    m_p_buffer->IncRef();
}

// Takes over a freshly created buffer, raising its count from 0 to 1; without this reference
// nobody would ever free it.
KcString::KcString(sBuffer* b) : m_p_buffer(b)
{
    m_p_buffer->IncRef();
}

KcString::~KcString()
{
    m_p_buffer->DecRef();
}

KcString& KcString::operator=(const KcString& other)
{
    Replace(other.m_p_buffer);
    return *this;
}

// The new buffer is complete before Replace releases the old one, so s may point into this string.
KcString& KcString::operator=(const char* s)
{
    Replace(sBuffer::CreateFromCString(s));
    return *this;
}

KcString KcString::EmptyString()
{
    return KcString();
}

KcString KcString::Decimal(long long value)
{
    KcString text;
    text.Format("%lld", value);
    return text;
}

void KcString::Replace(sBuffer* b)
{
    // On self-assignment with a count of 1, this goes to 2 and back to 1; releasing first would
    // destroy the buffer still needed.
    b->IncRef();
    sBuffer* old = m_p_buffer;
    m_p_buffer = b;
    // Null only for raw storage filled by FromSingleChar or FromWideChar.
    if (old)
        old->DecRef();
}

void KcString::MaybeCopyBeforeWrite()
{
    // With a count of 1 this string is the sole owner and may write directly. Otherwise it moves
    // to its own copy and the other owners keep the old text.
    if (m_p_buffer->m_references > 1)
        Replace(sBuffer::CreateCopy(m_p_buffer));
}

char KcString::GetAt(unsigned i) const
{
    return i < Length() ? m_p_buffer->m_p_characters[i] : 0;
}

void KcString::SetAt(unsigned i, char c)
{
    // Writing past the end is ignored and never lengthens the string; this also keeps the null
    // buffer from being written, as its length is 0.
    if (i >= Length())
        return;
    MaybeCopyBeforeWrite();
    m_p_buffer->m_p_characters[i] = c;
}

void KcString::FromSingleChar(const char* s)
{
    Replace(sBuffer::CreateFromCString(s));
}

void KcString::FromWideChar(const unsigned short* s)
{
    // The length is counted first because the buffer is allocated in one go. A null s counts as
    // length 0, so the copy loop below never reads it.
    unsigned length = 0;
    while (s && s[length] != 0)
        ++length;
    sBuffer* b = sBuffer::CreateEmpty(length);
    // Only the Latin-1 range has an 8-bit form; anything above it is marked.
    for (unsigned i = 0; i < b->m_length; ++i)
        b->m_p_characters[i] = s[i] <= 0xFF ? static_cast<char>(s[i]) : '?';
    Replace(b);
}

void KcString::ToSingleChar(char* dst, unsigned size) const
{
    if (size == 0)
        return;
    // The size includes the terminator: with size 4, "hello" becomes "hel" and a 0. A size of 0
    // leaves dst untouched.
    const unsigned n = Smaller(size - 1, Length());
    std::memcpy(dst, CString(), n);
    dst[n] = 0;
}

int KcString::ToInt() const
{
    // atoi stops at the first character that is not part of the number, so "12ab" gives 12 and
    // "ab" gives 0.
    return IsEmpty() ? 0 : std::atoi(CString());
}

float KcString::ToFloat() const
{
    float value = 0.0f;
    if (IsEmpty() || std::sscanf(CString(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

void KcString::MakeEmpty()
{
    Replace(&sBuffer::null);
}

void KcString::MakeUpperCase()
{
    MapCharacters(m_upper_case);
}

void KcString::MakeLowerCase()
{
    MapCharacters(m_lower_case);
}

void KcString::MapCharacters(const std::array<unsigned char, 256>& table)
{
    // A shared buffer is copied only when a character really changes: keys
    // already in the wanted case are looked up often.
    const char* first = m_p_buffer->m_p_characters;
    while (*first != 0 && table[static_cast<unsigned char>(*first)] == static_cast<unsigned char>(*first))
        ++first;
    if (*first == 0)
        return;
    // The position is kept as an offset because the copy may move the text to another buffer,
    // where the old pointer would be of no use.
    const unsigned offset = static_cast<unsigned>(first - m_p_buffer->m_p_characters);
    MaybeCopyBeforeWrite();
    for (char* p = m_p_buffer->m_p_characters + offset; *p != 0; ++p)
        *p = static_cast<char>(table[static_cast<unsigned char>(*p)]);
}

int KcString::Find(char c) const
{
    return IndexIn(CString(), std::strchr(CString(), c));
}

int KcString::ReverseFind(char c) const
{
    return IndexIn(CString(), std::strrchr(CString(), c));
}

int KcString::Find(const char* s) const
{
    // An empty s is found at index 0, a null s nowhere.
    return s ? IndexIn(CString(), std::strstr(CString(), s)) : -1;
}

// An n beyond the end yields the whole text, in a new buffer rather than a shared one.
KcString KcString::Left(unsigned n) const
{
    return KcString(sBuffer::CreateCopy(m_p_buffer, n));
}

KcString KcString::Right(unsigned n) const
{
    // For "hello" and n = 3, the copy starts at 5 - 3 = 2 and gives "llo".
    const unsigned count = Smaller(n, Length());
    return KcString(CreateFromBytes(CString() + Length() - count, count));
}

KcString KcString::Mid(unsigned start, unsigned n) const
{
    // Also keeps Length() - start below from wrapping around.
    if (start >= Length())
        return KcString();
    // Comparing n with the remaining length avoids the sum start + n, which could overflow: Mid(3,
    // 10) of "hello" takes 2 characters, "lo".
    return KcString(CreateFromBytes(CString() + start, Smaller(n, Length() - start)));
}

void KcString::TrimLeft(unsigned n)
{
    // Cutting the whole length or more leaves the empty string; cutting nothing keeps the current
    // buffer, shared or not.
    const unsigned cut = Smaller(n, Length());
    if (cut != 0)
        Replace(CreateFromBytes(CString() + cut, Length() - cut));
}

void KcString::TrimRight(unsigned n)
{
    const unsigned cut = Smaller(n, Length());
    if (cut != 0)
        Replace(CreateFromBytes(CString(), Length() - cut));
}

// Takes the next token off the front: with delimiter ',', "a,b" returns "a" and leaves ",b", whose
// leading delimiter the next call skips. Runs of delimiters therefore give no empty tokens, and an
// empty result means that none is left.
KcString KcString::GetToken(const char* delimiters)
{
    if (IsEmpty() || !delimiters)
        return KcString();
    const char* text = CString();
    const unsigned length = Length();
    unsigned start = 0;
    while (start < length && IsInSet(text[start], delimiters))
        ++start;
    unsigned end = start;
    while (end < length && !IsInSet(text[end], delimiters))
        ++end;
    KcString token(CreateFromBytes(text + start, end - start));
    // This must come after the token is copied, since text points into the buffer that Replace may
    // free.
    Replace(CreateFromBytes(text + end, length - end));
    return token;
}

void KcString::Strip(const char* set)
{
    if (!set || IsEmpty())
        return;
    const unsigned length = Length();
    char local[format_area_size];
    // Texts of up to 1023 characters are filtered on the stack. Longer ones need an allocation,
    // and if it fails the string stays as it was.
    char* scratch = length < sizeof(local) ? local : AllocateCharacters(length + 1);
    if (!scratch)
        return;
    unsigned kept = 0;
    for (const char* p = CString(); p != CString() + length; ++p)
        if (!IsInSet(*p, set))
            scratch[kept++] = *p;
    scratch[kept] = 0;
    // The kept characters are copied again into a buffer of exactly their length, so the scratch
    // area can be released below.
    Replace(sBuffer::CreateFromCString(scratch));
    if (scratch != local)
        ReleaseCharacters(scratch, length + 1);
}

KcString& KcString::operator+=(const KcString& s)
{
    // The joined buffer is finished before the old one goes, so a string can be appended to
    // itself; appending nothing keeps the buffer.
    if (!s.IsEmpty())
        Replace(CreateJoined(CString(), Length(), s.CString(), s.Length()));
    return *this;
}

KcString& KcString::operator+=(const char* s)
{
    if (s && *s)
        Replace(CreateJoined(CString(), Length(), s, static_cast<unsigned>(std::strlen(s))));
    return *this;
}

void KcString::Format(const char* format, ...)
{
    // Formatting into a separate area lets the arguments include this string's own text, which
    // stays intact until the assignment.
    char area[format_area_size];
    va_list args;
    va_start(args, format);
    FormatInto(area, format, args);
    va_end(args);
    *this = area;
}

void KcString::AppendFormat(const char* format, ...)
{
    // The limit of 1023 characters applies to the appended part, not to the whole string.
    char area[format_area_size];
    va_list args;
    va_start(args, format);
    FormatInto(area, format, args);
    va_end(args);
    *this += area;
}

bool KcString::MatchWithWildcards(const KcString& pattern) const
{
    return MatchPattern(CString(), Length(), pattern.CString(), pattern.Length());
}

void KcString::Purge()
{
    PurgeCharacterPools();
}

KcString operator+(const KcString& a, const KcString& b)
{
    // When one side is empty, the result shares the other side's buffer and copies no characters.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return KcString(CreateJoined(a.CString(), a.Length(), b.CString(), b.Length()));
}

KcString operator+(const KcString& a, const char* b)
{
    if (!b)
        return a;
    if (a.IsEmpty())
        return KcString(b);
    return KcString(CreateJoined(a.CString(), a.Length(), b, static_cast<unsigned>(std::strlen(b))));
}

KcString operator+(const char* a, const KcString& b)
{
    if (!a)
        return b;
    if (b.IsEmpty())
        return KcString(a);
    return KcString(CreateJoined(a, static_cast<unsigned>(std::strlen(a)), b.CString(), b.Length()));
}

bool operator<(const KcString& a, const KcString& b)
{
    // Strings sharing a buffer are equal, so strcmp is skipped for them; it compares bytes as
    // unsigned values, independent of locale.
    return a.CString() != b.CString() && std::strcmp(a.CString(), b.CString()) < 0;
}

bool operator>(const KcString& a, const KcString& b)
{
    return a.CString() != b.CString() && std::strcmp(a.CString(), b.CString()) > 0;
}

bool operator==(const KcString& a, const char* b)
{
    return b && std::strcmp(a.CString(), b) == 0;
}

bool operator<(const KcString& a, const char* b)
{
    return b && std::strcmp(a.CString(), b) < 0;
}

bool operator>(const KcString& a, const char* b)
{
    return b && std::strcmp(a.CString(), b) > 0;
}

unsigned KHashItem(const KcString& s)
{
    return HashText(s.CString());
}

unsigned KHashItem(const char* const& s)
{
    // Gives the same value as the KcString overload for the same text; null hashes to 0, as does
    // empty text.
    return s ? HashText(s) : 0;
}

bool KSameItems(const char* const& a, const char* const& b)
{
    // Covers two nulls as well; a null and a text always differ. Items equal here also get equal
    // hashes from KHashItem.
    if (a == b)
        return true;
    return a && b && std::strcmp(a, b) == 0;
}

KcStringCounter::KcStringCounter()
{
    if (KcDeveloperMode::IsEnabled(KcDeveloperMode::string_statistics))
        KStatisticStringAllocCount().IncrementValue(1);
}

// Delegates so that a copy is counted too; its destructor will take one off again.
KcStringCounter::KcStringCounter(const KcStringCounter&) : KcStringCounter() {}

KcStringCounter::~KcStringCounter()
{
    if (KcDeveloperMode::IsEnabled(KcDeveloperMode::string_statistics))
        KStatisticStringAllocCount().DecrementValue(1);
}
