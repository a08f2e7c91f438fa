/*
 * Keeps the text of an INI file as a map from section to keys and from key to a list of string
 * values, and converts those strings to and from numbers, vectors and colours on request. Load
 * cuts each line up with ParseLine, which walks it through a cursor, and StoreLine puts the result
 * into the current section's table. Getters go through FindValue, which creates nothing, and fall
 * back to the caller's default; setters go through MakeValues, which creates whatever is absent.
 * Save builds each section's text in a reusable buffer, in a form that ParseLine reads back.
 * Changes stay in memory until a Save.
 */
#include "engine/resources/INIFile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/resources/DiskFile.h"
#include "engine/resources/TextFile.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Statistic.h"

namespace
{

// Space, tab, LF, FF and CR; not VT.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Walks one line of text; no read goes past its end.
class cCursor
{
public:
    // Keeps a pointer into the text instead of a copy, so the string must outlive the cursor and
    // stay unchanged meanwhile.
    explicit cCursor(const KcString& text) : m_p_text(text.CString()), m_length(text.Length()) {}

    bool AtEnd() const { return m_position >= m_length; }

    void Skip()
    {
        if (!AtEnd()) {
            ++m_position;
        }
    }

    // Tells whether c was there and steps over it only then, which lets the parser test for
    // optional characters.
    bool SkipIf(char c)
    {
        if (AtEnd() || m_p_text[m_position] != c) {
            return false;
        }
        ++m_position;
        return true;
    }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(m_p_text[m_position])) {
            ++m_position;
        }
    }

    // Looks ahead without moving. The position never exceeds the length, so the count cannot wrap,
    // and at the end it is 0.
    bool RestContains(char c) const { return std::memchr(m_p_text + m_position, c, m_length - m_position) != nullptr; }

    // The characters up to the first one of stops (or any blank, when asked)
    // or the end; the cursor stops on that character.
    KcString TakeUntil(const char* stops, bool stop_at_blank)
    {
        // The result is empty when the cursor already stands on a stop. The stop itself is left
        // for the caller, which may need to know which one it was.
        const unsigned start = m_position;
        while (!AtEnd() && !IsStop(m_p_text[m_position], stops, stop_at_blank)) {
            ++m_position;
        }
        return KcString(m_p_text + start, m_position - start);
    }

    // The rest of the line without its line end.
    KcString TakeLine()
    {
        // Takes off one LF at most; blanks before it stay in the result.
        unsigned end = m_length;
        if (end > m_position && m_p_text[end - 1] == '\n') {
            --end;
        }
        const KcString line(m_p_text + m_position, end - m_position);
        m_position = m_length;
        return line;
    }

private:
    // The stop sets are a character or two: a plain loop beats strchr here.
    static bool IsStop(char c, const char* stops, bool stop_at_blank)
    {
        if (stop_at_blank && IsBlank(c)) {
            return true;
        }
        for (const char* stop = stops; *stop; ++stop) {
            if (*stop == c) {
                return true;
            }
        }
        return false;
    }

    const char* m_p_text;
    unsigned m_length;
    unsigned m_position = 0;
};

// A leading decimal integer as KcString::ToInt reads it, but judged before it
// is narrowed to int, so a huge number cannot wrap into the accepted range.
bool ParseIndex(const KcString& text, int& index)
{
    // strtoll clamps a number that is too large to the limit of long long, which the range check
    // then refuses. Text without leading digits gives 0. Negative numbers are refused too, which
    // leaves -1 free as ParseLine's mark for appending.
    const long long value = std::strtoll(text.CString(), nullptr, 10);
    if (value < 0 || value > KcINIFile::largest_numbered_index) {
        return false;
    }
    index = static_cast<int>(value);
    return true;
}

// The saved text in one buffer. Each line makes room for its longest form
// once and is then stored through a plain pointer, so a line costs a bounds
// check rather than one per piece.
class cSaveText
{
public:
    const char* Data() const { return m_bytes.data(); }
    unsigned Size() const { return static_cast<unsigned>(m_used); }
    // The buffer keeps its size, so the next section reuses the memory.
    void Clear() { m_used = 0; }

    // At least n writable bytes; they join the text when Commit is given the
    // end of what was stored.
    char* Room(std::size_t n)
    {
        if (m_bytes.size() - m_used < n) {
            // Growing at least doubles the buffer, which keeps the copying small over many lines.
            // It may also move the bytes, so a pointer from an earlier Room is dead after the next
            // call.
            m_bytes.resize(std::max(2 * m_bytes.size(), m_used + n));
        }
        return m_bytes.data() + m_used;
    }
    // Must be given a pointer derived from the latest Room, because the used size is the distance
    // from the present start of the buffer.
    void Commit(const char* end) { m_used = static_cast<std::size_t>(end - m_bytes.data()); }

private:
    std::string m_bytes;
    std::size_t m_used = 0;
};

// The room text can take: every character may be an LF that gains a CR.
std::size_t RoomFor(const KcString& text)
{
    return 2 * std::size_t(text.Length());
}

// Stores text as the text layer writes it, each LF with a CR before it, and
// tells whether it holds a blank; one pass serves the copy and both checks.
char* PutText(char* __restrict out, const KcString& text, bool& blank)
{
    const char* __restrict characters = text.CString();
    const unsigned length = text.Length();
    bool space = false;
    bool lf = false;
    // The plain copy assumes that no LF occurs and merely gathers the two flags, with no branch in
    // the loop. Only a space sets the blank flag.
    for (unsigned i = 0; i < length; ++i) {
        const char c = characters[i];
        out[i] = c;
        space |= c == ' ';
        lf |= c == '\n';
    }
    blank = space;
    if (!lf) {
        return out + length;
    }
    // An LF was found, so the copy is done again from the start, over the first one. The text a,
    // LF, b first takes 3 bytes and then becomes a, CR, LF, b with 4, within the 6 that RoomFor
    // reserves.
    for (unsigned i = 0; i < length; ++i) {
        if (characters[i] == '\n') {
            *out++ = '\r';
        }
        *out++ = characters[i];
    }
    return out;
}

char* PutText(char* out, const KcString& text)
{
    bool blank = false;
    return PutText(out, text, blank);
}

template<std::size_t n>
char* Put(char* out, const char (&literal)[n])
{
    // n counts the literal's closing zero, which is left out.
    std::memcpy(out, literal, n - 1);
    return out + n - 1;
}

// "[i]" after the key's name.
char* PutIndex(char* out, unsigned index)
{
    *out++ = '[';
    // digits10 is the number of digits that fit in every case, 9 for 32 bits, and the largest
    // value needs one more. to_chars writes no closing zero; ptr stands behind the last digit.
    out = std::to_chars(out, out + std::numeric_limits<unsigned>::digits10 + 1, index).ptr;
    *out++ = ']';
    return out;
}

// The value, quoted when it holds a blank. The quote is rare, so the value is
// stored first and moved along for it when needed.
char* PutValue(char* out, const KcString& value)
{
    bool blank = false;
    char* end = PutText(out, value, blank);
    if (!blank) {
        return end;
    }
    // The ranges overlap, hence memmove. For the value "a b", end is out + 3; the text moves to
    // out + 1 up to out + 3, the closing quote lands at end[1], which is out + 4, and the result
    // is out + 5.
    std::memmove(out + 1, out, static_cast<std::size_t>(end - out));
    *out = '"';
    end[1] = '"';
    return end + 2;
}

// One "key = value" line per value, CR LF ended, indexed when there are
// several.
void PutKey(cSaveText& text, const KcString& key, const KcINIFile::Values& values)
{
    // A key without values writes no line at all, so it is gone after the next Load.
    const unsigned count = values.Count();
    // "[4294967295]", " = ", two quotes and CR LF.
    const std::size_t line_room = RoomFor(key) + 12 + 3 + 2 + 2;
    for (unsigned i = 0; i < count; ++i) {
        // Asked for anew on each line, since the buffer may have moved. The estimate covers the
        // index and the quotes whether or not they are used.
        char* out = text.Room(line_room + RoomFor(values[i]));
        out = PutText(out, key);
        // A single value is written without an index, and ParseLine gives such a line index 0. Two
        // values become "key[0] = a" and "key[1] = b".
        if (count > 1) {
            out = PutIndex(out, i);
        }
        out = Put(out, " = ");
        out = PutValue(out, values[i]);
        text.Commit(Put(out, "\r\n"));
    }
}

// The section line, the key lines and the blank line that ends them. The
// keys are walked through the bucket array, which lets the cache misses of
// nodes in separate allocations overlap.
void PutSection(cSaveText& text, const KcString& name, const KcINIFile::KeyTable& keys)
{
    // The 4 extra bytes are the opening bracket, the closing one and CR LF.
    char* out = text.Room(RoomFor(name) + 4);
    *out++ = '[';
    out = PutText(out, name);
    text.Commit(Put(out, "]\r\n"));
    keys.ForEachNode([&text](const KcINIFile::KeyTable::sNode& key) { PutKey(text, key.m_key, key.m_value); });
    text.Commit(Put(text.Room(2), "\r\n"));
}

const KcINIFile::Values& EmptyValues()
{
    // A static object, so that StringKeys can return a reference for a key that does not exist.
    static const KcINIFile::Values empty;
    return empty;
}

KcStatisticTimer& LoadingTimer()
{
    // Created at the first load and shared by all later ones, whichever object does the loading.
    static KcStatisticTimer timer("INI File load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

}  // namespace

KcINIFile::KcINIFile() : m_sections(17) {}

KcINIFile::KcINIFile(KiFile* file) : KcINIFile()
{
    Load(file);
}

// Adds to what the object already holds: sections and keys are merged, and an index that is
// present is overwritten. The result is true even if lines were skipped.
bool KcINIFile::Load(KiFile* file)
{
    // An early return added below would have to stop the timer as well.
    LoadingTimer().Start();
    KcTextFile text(file);
    // Nodes of the section map never move when it grows, so the current
    // section's table may be held across insertions.
    KeyTable* current = nullptr;
    KcString line, section, key, value;
    int index = 0;
    // Limits how many value slots one load may create, in proportion to the file's size. A short
    // line with a high index creates all the slots below it, so without a limit a small file could
    // fill a lot of memory.
    std::uint64_t budget = std::uint64_t(values_per_byte) * (file ? file->Size() : 0) + values_per_load;
    while (!text.Eof() && text.ReadString(line)) {
        if (!ParseLine(line, section, key, value, index)) {
            continue;
        }
        if (!section.IsEmpty()) {
            // Creates the section even if no key follows. A header that occurs again continues the
            // same table.
            current = &m_sections[section];
        } else if (current) {
            // Key lines before the first section header have no table to go to and are dropped.
            StoreLine(*current, key, value, index, budget);
        }
    }
    LoadingTimer().Stop();
    return true;
}

// A refused line leaves no trace, not even its key.
void KcINIFile::StoreLine(KeyTable& keys, const KcString& key, const KcString& value, int index, std::uint64_t& budget)
{
    const KcMapKey<KcString> name(key);
    // Contains comes first because keys[key] would create the key before the line has been
    // accepted.
    const unsigned count = keys.Contains(name) ? keys.Lookup(name).Count() : 0;
    const unsigned slot = index < 0 ? count : static_cast<unsigned>(index);
    // Counts the gap as well as the slot itself. With 2 values present, index 5 creates 5 + 1 - 2
    // = 4 slots, while index 1 creates none and replaces a value.
    const unsigned created = slot < count ? 0 : slot + 1 - count;
    // The index is checked again because an appended value takes its slot from the count, which
    // ParseIndex has not seen.
    if (slot > largest_numbered_index || created > budget) {
        return;
    }
    budget -= created;
    keys[key][slot] = value;
}

// Sorts a line into one of three cases: a section header sets only section, a key line sets key,
// value and index, and false means there is nothing to store. For example, size[2] = "10 20" gives
// the key size, the index 2 and the value 10 20.
bool KcINIFile::ParseLine(const KcString& line, KcString& section, KcString& key, KcString& value, int& index)
{
    // Load passes the same strings for each line, so leftovers of the previous one must go. An
    // empty section is also how Load recognises a key line.
    section.MakeEmpty();
    key.MakeEmpty();
    value.MakeEmpty();
    index = 0;
    // Only a semicolon in the very first column makes a comment; one after leading blanks or
    // behind a value is ordinary text.
    if (line.IsEmpty() || line.GetAt(0) == ';') {
        return false;
    }
    cCursor cursor(line);
    cursor.SkipBlanks();
    if (cursor.AtEnd()) {
        return false;
    }
    if (cursor.SkipIf('[')) {
        // A blank ends the name as the bracket does, so "[Main Menu]" gives Main. What follows the
        // name is ignored.
        section = cursor.TakeUntil("]", true);
        return !section.IsEmpty();
    }
    // Without an equals sign the whole rest of the line is the key, inner blanks and brackets
    // included. Its value is empty, so ContainsKey finds it but DefinesKey says false.
    if (!cursor.RestContains('=')) {
        key = cursor.TakeLine();
        return true;
    }
    key = cursor.TakeUntil("=[", true);
    cursor.SkipBlanks();
    // Refuses a line such as "= 5", which has no key.
    if (cursor.AtEnd() || key.IsEmpty()) {
        return false;
    }
    if (cursor.SkipIf('[')) {
        if (cursor.SkipIf(']')) {
            // Empty brackets ask StoreLine to append behind the values present.
            index = -1;
        } else if (ParseIndex(cursor.TakeUntil("]", true), index)) {
            // The closing bracket may be absent: "k[3 = x" is read like "k[3] = x".
            cursor.SkipIf(']');
        } else {
            return false;
        }
    }
    cursor.SkipBlanks();
    // A second word before the equals sign ends up here, so "a b = c" is refused.
    if (!cursor.SkipIf('=')) {
        return false;
    }
    cursor.SkipBlanks();
    cursor.SkipIf('"');
    // The value ends at a quote or the line end even if it did not start with a quote. Blanks do
    // not stop it, so an unquoted value keeps its inner and trailing ones.
    value = cursor.TakeUntil("\n\"", false);
    return true;
}

// Reads three numbers after an opening bracket, separated by a comma or a blank. False means that
// the bracket is absent, and the vector is then left as it was.
bool KcINIFile::StringToVector(const KcString& text, KcGenericVector<float>& vector)
{
    cCursor cursor(text);
    cursor.SkipBlanks();
    if (!cursor.SkipIf('(')) {
        return false;
    }
    // Declared outside the loop on purpose of the result: once the text runs out, the last number
    // is repeated. "(5)" gives 5, 5, 5 and "(1,2)" gives 1, 2, 2.
    KcString token;
    for (unsigned i = 0; i < 3; ++i) {
        if (!cursor.AtEnd()) {
            cursor.SkipBlanks();
            token = cursor.TakeUntil(",)", true);
            // Steps over the separator or the closing bracket, and does nothing at the end of the
            // text.
            cursor.Skip();
        }
        vector[i] = token.ToFloat();
    }
    return true;
}

// Each section goes to the file in one write.
bool KcINIFile::Save(KiFile* file) const
{
    KcTextFile text(file);
    bool written = true;
    cSaveText lines;
    m_sections.ForEachNode([&](const SectionTable::sNode& section) {
        // ForEachNode has no early way out here, so after a failed write the remaining sections
        // are passed over. This keeps the first failure as the result.
        if (written) {
            lines.Clear();
            PutSection(lines, section.m_key, section.m_value);
            written = text.Write(lines.Data(), lines.Size());
        }
    });
    return written;
}

bool KcINIFile::Save(const KcString& filename) const
{
    // The lambda hands the outcome of the write back to KReplaceDiskFile.
    return KReplaceDiskFile(filename, [this](KiFile& file) { return Save(&file); });
}

void KcINIFile::Serialise(KcArchive& archive)
{
    m_sections.Serialise(archive);
}

// The key's lines go to the file in one write.
bool KcINIFile::WriteKey(KcTextFile& text, const KcString& key, const Values& values)
{
    cSaveText lines;
    PutKey(lines, key, values);
    // No values means no text, which counts as success without touching the file.
    return lines.Size() == 0 || text.Write(lines.Data(), lines.Size());
}

const KcINIFile::KeyTable* KcINIFile::FindSection(const KcString& section) const
{
    const KcMapKey<KcString> name(section);
    // Asks Contains first, since the index operator would add the section to the map and is not
    // available on a const object.
    return m_sections.Contains(name) ? &m_sections.Lookup(name) : nullptr;
}

const KcINIFile::Values* KcINIFile::FindValues(const KcString& section, const KcString& key) const
{
    const KeyTable* keys = FindSection(section);
    if (!keys) {
        return nullptr;
    }
    const KcMapKey<KcString> name(key);
    return keys->Contains(name) ? &keys->Lookup(name) : nullptr;
}

// Null covers an unknown section, an unknown key and an index beyond the values. The pointer leads
// into the stored list, so it must not be kept across a change to that key.
const KcString* KcINIFile::FindValue(const KcString& section, const KcString& key, unsigned index) const
{
    const Values* values = FindValues(section, key);
    return values && index < values->Count() ? &(*values)[index] : nullptr;
}

KcINIFile::Values& KcINIFile::MakeValues(const KcString& section, const KcString& key)
{
    // Both index operators create what is absent, so even a call that stores nothing afterwards
    // leaves the section and the key behind.
    return m_sections[section][key];
}

bool KcINIFile::ContainsSection(const KcString& section) const
{
    return FindSection(section) != nullptr;
}

bool KcINIFile::ContainsKey(const KcString& section, const KcString& key) const
{
    return FindValues(section, key) != nullptr;
}

bool KcINIFile::DefinesKey(const KcString& section, const KcString& key) const
{
    // Looks at the first value alone; a key whose first slot is an empty gap counts as undefined.
    const KcString* value = FindValue(section, key, 0);
    return value && !value->IsEmpty();
}

unsigned KcINIFile::CountNumber(const KcString& section, const KcString& key) const
{
    const Values* values = FindValues(section, key);
    // Gaps count too: a lone "k[2] = x" gives 3.
    return values ? values->Count() : 0;
}

const KcINIFile::Values& KcINIFile::StringKeys(const KcString& section, const KcString& key) const
{
    const Values* values = FindValues(section, key);
    // A reference to the stored list, not a copy, so a later change to the key shows through or
    // ends it.
    return values ? *values : EmptyValues();
}

KcString KcINIFile::String(const KcString& section, const KcString& key, const KcString& default_value) const
{
    return NumberedString(section, key, 0, default_value);
}

KcString KcINIFile::NumberedString(const KcString& section, const KcString& key, unsigned index,
                                   const KcString& default_value) const
{
    const KcString* value = FindValue(section, key, index);
    // The default replaces an absent value, not an empty one; an empty string that is stored comes
    // back as it is.
    return value ? *value : default_value;
}

int KcINIFile::Integer(const KcString& section, const KcString& key, int default_value) const
{
    return NumberedInteger(section, key, 0, default_value);
}

int KcINIFile::NumberedInteger(const KcString& section, const KcString& key, unsigned index, int default_value) const
{
    const KcString* value = FindValue(section, key, index);
    // Text that is present is converted whatever it holds, so the default does not stand in for
    // text that is no number.
    return value ? value->ToInt() : default_value;
}

bool KcINIFile::Boolean(const KcString& section, const KcString& key, bool default_value) const
{
    return NumberedBoolean(section, key, 0, default_value);
}

bool KcINIFile::NumberedBoolean(const KcString& section, const KcString& key, unsigned index, bool default_value) const
{
    const KcString* value = FindValue(section, key, index);
    return value ? value->ToInt() != 0 : default_value;
}

float KcINIFile::Float(const KcString& section, const KcString& key, float default_value) const
{
    return NumberedFloat(section, key, 0, default_value);
}

float KcINIFile::NumberedFloat(const KcString& section, const KcString& key, unsigned index, float default_value) const
{
    const KcString* value = FindValue(section, key, index);
    return value ? value->ToFloat() : default_value;
}

KcGenericVector<float> KcINIFile::Vector(const KcString& section, const KcString& key,
                                         const KcGenericVector<float>& default_value) const
{
    return NumberedVector(section, key, 0, default_value);
}

KcGenericVector<float> KcINIFile::NumberedVector(const KcString& section, const KcString& key, unsigned index,
                                                 const KcGenericVector<float>& default_value) const
{
    const KcString* value = FindValue(section, key, index);
    KcGenericVector<float> vector;
    // Here the default also serves for a value that does not start with a bracket.
    return value && StringToVector(*value, vector) ? vector : default_value;
}

KcColour KcINIFile::Colour(const KcString& section, const KcString& key, const KcColour& default_value) const
{
    return NumberedColour(section, key, 0, default_value);
}

KcColour KcINIFile::NumberedColour(const KcString& section, const KcString& key, unsigned index,
                                   const KcColour& default_value) const
{
    const KcString* value = FindValue(section, key, index);
    KcGenericVector<float> vector;
    // The three numbers become red, green and blue in that order, matching what ToText writes for
    // a colour.
    return value && StringToVector(*value, vector) ? KcColour(vector.x, vector.y, vector.z) : default_value;
}

KcString KcINIFile::ToText(int value)
{
    KcString text;
    text.Format("%d", value);
    return text;
}

KcString KcINIFile::ToText(bool value)
{
    // Written as 1 or 0, because NumberedBoolean reads the value back as an integer.
    return ToText(value ? 1 : 0);
}

KcString KcINIFile::ToText(float value)
{
    KcString text;
    // %g keeps six significant digits, so 0.1234567 is stored as 0.123457 and reads back slightly
    // changed.
    text.Format("%g", static_cast<double>(value));
    return text;
}

KcString KcINIFile::ToText(const KcGenericVector<float>& value)
{
    KcString text;
    // Without spaces the text needs no quotes in the file, and StringToVector can read it back.
    text.Format("(%g,%g,%g)", static_cast<double>(value.x), static_cast<double>(value.y), static_cast<double>(value.z));
    return text;
}

KcString KcINIFile::ToText(const KcColour& value)
{
    return ToText(KcGenericVector<float>(value.r, value.g, value.b));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcString& value)
{
    // value may be one of the key's own values, which clearing would free.
    const KcString copy(value);
    Values& values = MakeValues(section, key);
    // All numbered values of the key go, so that exactly one is left and Save writes it without an
    // index.
    values.Clear(true);
    values.Add(copy);
}

// Needed for string literals: a pointer converts to bool by a built-in conversion, which C++
// prefers to constructing a KcString, so the bool overload would be chosen instead.
void KcINIFile::SetValue(const KcString& section, const KcString& key, const char* value)
{
    SetValue(section, key, KcString(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, int value)
{
    SetValue(section, key, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, bool value)
{
    SetValue(section, key, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, float value)
{
    SetValue(section, key, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcGenericVector<float>& value)
{
    SetValue(section, key, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcColour& value)
{
    SetValue(section, key, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index, const KcString& value)
{
    // value may be one of the key's own values, which growing would free.
    const KcString copy(value);
    // Replaces one value and leaves the others alone; an index beyond the end grows the list. The
    // index should stay within largest_numbered_index, since Load drops lines above it.
    MakeValues(section, key)[index] = copy;
}

// Keeps literals away from the bool overload, as in the form without an index.
void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index, const char* value)
{
    SetValue(section, key, index, KcString(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index, int value)
{
    SetValue(section, key, index, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index, bool value)
{
    SetValue(section, key, index, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index, float value)
{
    SetValue(section, key, index, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index,
                         const KcGenericVector<float>& value)
{
    SetValue(section, key, index, ToText(value));
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, unsigned index, const KcColour& value)
{
    SetValue(section, key, index, ToText(value));
}

template<class T>
void KcINIFile::SetValues(const KcString& section, const KcString& key, const KcArray<T>& values)
{
    // The new list is finished before the key is touched, so the key's own list from StringKeys
    // may be passed in.
    Values texts(values.Count());
    for (unsigned i = 0; i < values.Count(); ++i) {
        if constexpr (std::is_same_v<T, KcString>) {
            texts.Add(values[i]);
        } else {
            texts.Add(ToText(values[i]));
        }
    }
    // Replaces the old list as a whole. An empty array leaves the key present but without values,
    // and Save then writes no line for it.
    MakeValues(section, key) = texts;
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcArray<KcString>& values)
{
    SetValues(section, key, values);
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcArray<int>& values)
{
    SetValues(section, key, values);
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcArray<bool>& values)
{
    SetValues(section, key, values);
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcArray<float>& values)
{
    SetValues(section, key, values);
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcArray<KcGenericVector<float>>& values)
{
    SetValues(section, key, values);
}

void KcINIFile::SetValue(const KcString& section, const KcString& key, const KcArray<KcColour>& values)
{
    SetValues(section, key, values);
}

void KcINIFile::Remove(const KcString& section, const KcString& key)
{
    if (ContainsSection(section)) {
        // The section stays even when its last key is removed, and Save still writes its header.
        m_sections.Lookup(section).Remove(key);
    }
}

// Closes the gap, so later values move down by one: removing index 0 from a, b, c leaves b, c. A
// caller that removes several should go from the highest index to the lowest.
void KcINIFile::RemoveNumbered(const KcString& section, const KcString& key, unsigned index)
{
    if (!FindValue(section, key, index)) {
        return;
    }
    Values& values = m_sections.Lookup(section).Lookup(key);
    // FindValue has shown that at least one value exists, so the subtraction cannot wrap.
    const unsigned last = values.Count() - 1;
    for (unsigned i = index; i < last; ++i) {
        values[i] = values[i + 1];
    }
    // The slot beyond the new count would otherwise keep its text alive.
    values[last].MakeEmpty();
    // Removing the only value leaves the key with a count of 0; ContainsKey still finds it.
    values.SetSize(last);
}

void KcINIFile::RemoveSection(const KcString& section)
{
    m_sections.Remove(section);
}
