/*
 * Reads a command in angle brackets and its key=value pairs from a text. One pointer is passed by
 * reference from helper to helper, each leaving it on the first character it did not take. Parse
 * resets the members, reads the command word, then lets ParseParameter store pairs until '>' or a
 * failure.
 */
#include "engine/render/SceneCommandParser.h"

#include "engine/utils/DelimitedField.h"

#include <cstring>

namespace
{
const unsigned property_buckets = 17;

void SkipBlanks(const char*& p)
{
    while (*p == ' ') {
        ++p;
    }
}

// The run of characters up to one of the stop characters or the end.
KcString ReadUntil(const char*& p, const char* stops)
{
    const char* start = p;
    while (*p && !std::strchr(stops, *p)) {
        ++p;
    }
    return KcString(start, static_cast<unsigned>(p - start));
}

KcString LowerCase(KcString text)
{
    text.MakeLowerCase();
    return text;
}

bool AllOf(const KcString& text, const char* allowed)
{
    for (const char* c = text; *c; ++c) {
        if (!std::strchr(allowed, *c)) {
            return false;
        }
    }
    return true;
}

// The narrowest character set is tried first, because a whole number would also pass the float and
// vector tests. So 12 becomes an int, 1.5 a float, 1,2.5,3 a vector and red a string.
KcValue Classify(const KcString& text)
{
    if (AllOf(text, "+-0123456789")) {
        return KcValue(text.ToInt());
    }
    if (AllOf(text, "+-0123456789.eE")) {
        return KcValue(text.ToFloat());
    }
    if (AllOf(text, "+-0123456789.,eE ")) {
        KcString rest = text;
        KcGenericVector<float> vector;
        for (unsigned i = 0; i < 3; ++i) {
            vector[i] = KExtractDelimitedField(rest, ",").ToFloat();
        }
        return KcValue(vector);
    }
    return KcValue(text);
}

// A quoted or parenthesised value runs to its closing character, which is
// stepped over; a plain one stops at a blank.
KcString ReadValue(const char*& p)
{
    if (*p == '"' || *p == '(') {
        const char stops[] = {*p == '"' ? '"' : ')', '>', '\0'};
        ++p;
        KcString value = ReadUntil(p, stops);
        if (*p) {
            ++p;
        }
        return value;
    }
    return ReadUntil(p, " >");
}
}  // namespace

KcSceneCommandParser::KcSceneCommandParser() : m_properties(property_buckets) {}

// Empty brackets fail, while text without '<' moves p to the terminator and returns true with an
// empty command.
bool KcSceneCommandParser::Parse(const KcString& text)
{
    m_command = KcString();
    m_properties.RemoveAll();
    const char* p = text;
    const char* open = std::strchr(p, '<');
    p = open ? open + 1 : p + std::strlen(p);
    SkipBlanks(p);
    if (*p == '>') {
        return false;
    }
    m_command = LowerCase(ReadUntil(p, " >"));
    if (*p == '>') {
        return true;
    }
    while (*p) {
        if (!ParseParameter(p)) {
            return false;
        }
        if (*p == '>') {
            break;
        }
    }
    return true;
}

bool KcSceneCommandParser::ParseParameter(const char*& p)
{
    SkipBlanks(p);
    const KcString key = LowerCase(ReadUntil(p, " ="));
    SkipBlanks(p);
    const bool has_equals = *p == '=';
    if (*p) {
        ++p;
    }
    if (!has_equals) {
        return false;
    }
    SkipBlanks(p);
    const KcString value = ReadValue(p);
    SkipBlanks(p);
    // The closing '>' is required: when the text ends right after a value, that pair is not
    // stored.
    if (value.Length() == 0 || !*p) {
        return false;
    }
    // Keys are lower case by now, so Size and size share one entry and the later value wins.
    m_properties[key] = Classify(value);
    return true;
}
