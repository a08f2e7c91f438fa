/*
 * Works in two stages: GetScript, GetLine, GetWord or SetParseString supplies a current text, and
 * the typed getters then take tokens from it, moving a parse position that starts over with each
 * new text. Lines and words share one path, in which ReadRun has MeasureRun find the run's extent
 * and ReadText fetch it. Both seek first, so nothing relies on where the file's position was, but
 * that position is moved.
 */
#include "engine/resources/Parser.h"

#include <algorithm>
#include <cstring>

#include "engine/resources/File.h"
#include "engine/utils/ScratchMemory.h"

namespace
{
// Lines and words are measured through this much at a time, so that a line
// costs a few block reads rather than a read per character.
constexpr unsigned measure_chunk = 256;

bool IsFloatCharacter(char c)
{
    // The zero byte is ruled out first because strchr would match it with the end of its list.
    return KcParser::IsDigit(c) || (c != 0 && std::strchr("+-.eEdD", c) != nullptr);
}

bool IsIntegerCharacter(char c)
{
    return KcParser::IsDigit(c) || c == '+' || c == '-';
}

bool AllCharacters(const KcString& text, bool (*accepted)(char))
{
    // True for an empty text, which is why IsStringType turns that away beforehand.
    const char* characters = text.CString();
    return std::all_of(characters, characters + text.Length(), accepted);
}

bool SeekFromStart(KiFile* file, unsigned position)
{
    // Seek takes an int; a position beyond its range is refused by the file.
    return file->Seek(static_cast<int>(position), KiFile::FromStart);
}
}  // namespace

KcParser::KcParser() : m_p_file(nullptr), m_line_position(0), m_word_position(0), m_parse_position(0) {}

KcParser::~KcParser() = default;

void KcParser::BindToFile(KiFile* file)
{
    m_p_file = file;
    m_line_position = 0;
    m_word_position = 0;
}

void KcParser::SetParseString(const KcString& text)
{
    m_current = text;
    m_parse_position = 0;
}

bool KcParser::GetScript()
{
    // An empty file gives an empty text and still succeeds; the line and word positions do not
    // move.
    return m_p_file && ReadText(0, m_p_file->Size());
}

bool KcParser::GetLine()
{
    return ReadRun(m_line_position, IsEOL);
}

bool KcParser::GetWord()
{
    return ReadRun(m_word_position, IsWhiteSpace);
}

void KcParser::ResetParser()
{
    m_line_position = 0;
    m_word_position = 0;
    m_parse_position = 0;
    if (m_p_file)
        m_p_file->Seek(0, KiFile::FromStart);
}

// Separators before the run are skipped for good; one separator after it is
// stepped over and the next call skips any others.
bool KcParser::ReadRun(unsigned& position, Separator separator)
{
    if (!m_p_file)
        return false;
    const unsigned size = m_p_file->Size();
    if (position >= size)
        return false;
    unsigned skipped = 0;
    unsigned count = 0;
    if (!MeasureRun(position, size, separator, skipped, count))
        return false;
    // Reading lines of ab, carriage return, line feed, cd, the first call returns ab and moves
    // from 0 to 3. The next skips the line feed at 3 and returns cd, ending at 6. With only
    // separators left, the position moves to the end and the answer is false.
    position += skipped;
    if (count == 0 || !ReadText(position, count))
        return false;
    position += count;
    if (position < size)
        ++position;
    return true;
}

// Both counters must come in as zero. They carry on across chunks, so a run may be longer than one
// chunk, and a non-zero count also marks that the run has begun.
bool KcParser::MeasureRun(unsigned from, unsigned size, Separator separator, unsigned& skipped, unsigned& count) const
{
    if (!SeekFromStart(m_p_file, from))
        return false;
    char chunk[measure_chunk];
    for (unsigned position = from; position < size;) {
        const unsigned n = std::min(measure_chunk, size - position);
        if (!m_p_file->Read(chunk, n))
            return false;
        for (unsigned i = 0; i < n; ++i) {
            const bool separates = separator(chunk[i]);
            if (!separates)
                ++count;
            else if (count == 0)
                ++skipped;
            else
                return true;
        }
        position += n;
    }
    return true;
}

// On failure the current text and the parse position stay as they were.
bool KcParser::ReadText(unsigned start, unsigned count)
{
    if (!SeekFromStart(m_p_file, start))
        return false;
    bool read = true;
    if (count == 0)
        m_current.MakeEmpty();
    else {
        KcScratchMemory& scratch = KcScratchMemory::Instance();
        scratch.Begin();
        char* buffer = static_cast<char*>(scratch.Allocate(count));
        read = buffer && m_p_file->Read(buffer, count);
        if (read)
            m_current = KcString(buffer, count);
        // End must run on the failing path too, and only after the text has been made from the
        // buffer.
        scratch.End();
    }
    if (read)
        m_parse_position = 0;
    return read;
}

unsigned KcParser::SkipWhiteSpace(unsigned from) const
{
    const char* text = m_current.CString();
    const unsigned length = m_current.Length();
    while (from < length && IsWhiteSpace(text[from]))
        ++from;
    return from;
}

bool KcParser::GetString(KcString& token)
{
    token.MakeEmpty();
    const unsigned length = m_current.Length();
    if (m_parse_position >= length)
        return false;
    const char* text = m_current.CString();
    const unsigned start = SkipWhiteSpace(m_parse_position);
    unsigned end = start;
    while (end < length && !IsWhiteSpace(text[end]))
        ++end;
    // With " 12 ab" the token is 12 and the position stops at 3, on the blank, which the next call
    // skips. Moving it before the test below uses up trailing blanks even when no token is found.
    m_parse_position = end;
    if (end == start)
        return false;
    token = m_current.Mid(start, end - start);
    return true;
}

bool KcParser::GetString(KcString& token, char delimiter)
{
    token.MakeEmpty();
    const unsigned length = m_current.Length();
    if (m_parse_position >= length)
        return false;
    const char* text = m_current.CString();
    // A white-space delimiter such as a tab is skipped here too, so empty fields between tabs
    // disappear instead of ending the parse.
    const unsigned start = SkipWhiteSpace(m_parse_position);
    unsigned end = start;
    while (end < length && text[end] != delimiter)
        ++end;
    m_parse_position = end;
    if (end == start)
        return false;
    token = m_current.Mid(start, end - start);
    if (end < length)
        ++m_parse_position;
    return true;
}

bool KcParser::GetFloat(float& value)
{
    KcString token;
    if (!GetString(token) || !IsStringType(token, ArgFloat))
        return false;
    value = token.ToFloat();
    return true;
}

bool KcParser::GetInt(int& value)
{
    KcString token;
    if (!GetString(token) || !IsStringType(token, ArgInteger))
        return false;
    value = token.ToInt();
    return true;
}

bool KcParser::GetNonNegative(int& value)
{
    // Taken into a local first, so a token such as -3 is used up but leaves value alone.
    int integer = 0;
    if (!GetInt(integer) || integer < 0)
        return false;
    value = integer;
    return true;
}

bool KcParser::GetNat(unsigned& value)
{
    int integer = 0;
    if (!GetNonNegative(integer))
        return false;
    value = static_cast<unsigned>(integer);
    return true;
}

bool KcParser::GetBool(bool& value)
{
    int integer = 0;
    if (!GetNonNegative(integer))
        return false;
    // A number such as 2 also counts as true, while the word "true" is refused by the integer
    // check.
    value = integer != 0;
    return true;
}

bool KcParser::IsStringType(const KcString& text, eArgType type)
{
    if (text.IsEmpty())
        return false;
    switch (type) {
    case ArgFloat: return AllCharacters(text, IsFloatCharacter);
    case ArgInteger: return AllCharacters(text, IsIntegerCharacter);
    case ArgString:
    case ArgEnvelope:
        // "(envelope)" included: nothing narrows the envelope type further.
        return true;
    }
    return false;
}

bool KcParser::IsWhiteSpace(char c)
{
    // A zero byte separates words but not lines, as IsEOL leaves it out.
    return c == ' ' || c == '\t' || c == '\f' || IsEOL(c) || c == 0;
}

bool KcParser::IsEOL(char c)
{
    return c == '\n' || c == '\r';
}

bool KcParser::IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
