#include "engine/resources/INIFile.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/resources/MemoryFile.h"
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
    explicit cCursor(const KcString& text) : m_p_text(text.CString()), m_length(text.Length()) {}

    bool AtEnd() const { return m_position >= m_length; }

    void Skip()
    {
        if (!AtEnd()) {
            ++m_position;
        }
    }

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

    bool RestContains(char c) const { return std::memchr(m_p_text + m_position, c, m_length - m_position) != nullptr; }

    // The characters up to the first one of stops (or any blank, when asked)
    // or the end; the cursor stops on that character.
    KcString TakeUntil(const char* stops, bool stop_at_blank)
    {
        const unsigned start = m_position;
        while (!AtEnd() && !IsStop(m_p_text[m_position], stops, stop_at_blank)) {
            ++m_position;
        }
        return KcString(m_p_text + start, m_position - start);
    }

    // The rest of the line without its line end.
    KcString TakeLine()
    {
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
    const long long value = std::strtoll(text.CString(), nullptr, 10);
    if (value < 0 || value > KcINIFile::largest_numbered_index) {
        return false;
    }
    index = static_cast<int>(value);
    return true;
}

const KcINIFile::Values& EmptyValues()
{
    static const KcINIFile::Values empty;
    return empty;
}

KcStatisticTimer& LoadingTimer()
{
    static KcStatisticTimer timer("INI File load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

}  // namespace

KcINIFile::KcINIFile() : m_sections(17) {}

KcINIFile::KcINIFile(KiFile* file) : KcINIFile()
{
    Load(file);
}

bool KcINIFile::Load(KiFile* file)
{
    LoadingTimer().Start();
    KcTextFile text(file);
    // Nodes of the section map never move when it grows, so the current
    // section's table may be held across insertions.
    KeyTable* current = nullptr;
    KcString line, section, key, value;
    int index = 0;
    std::uint64_t budget = std::uint64_t(values_per_byte) * (file ? file->Size() : 0) + values_per_load;
    while (!text.Eof() && text.ReadString(line)) {
        if (!ParseLine(line, section, key, value, index)) {
            continue;
        }
        if (!section.IsEmpty()) {
            current = &m_sections[section];
        } else if (current) {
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
    const unsigned count = keys.Contains(name) ? keys.Lookup(name).Count() : 0;
    const unsigned slot = index < 0 ? count : static_cast<unsigned>(index);
    const unsigned created = slot < count ? 0 : slot + 1 - count;
    if (slot > largest_numbered_index || created > budget) {
        return;
    }
    budget -= created;
    keys[key][slot] = value;
}

bool KcINIFile::ParseLine(const KcString& line, KcString& section, KcString& key, KcString& value, int& index)
{
    section.MakeEmpty();
    key.MakeEmpty();
    value.MakeEmpty();
    index = 0;
    if (line.IsEmpty() || line.GetAt(0) == ';') {
        return false;
    }
    cCursor cursor(line);
    cursor.SkipBlanks();
    if (cursor.AtEnd()) {
        return false;
    }
    if (cursor.SkipIf('[')) {
        section = cursor.TakeUntil("]", true);
        return !section.IsEmpty();
    }
    if (!cursor.RestContains('=')) {
        key = cursor.TakeLine();
        return true;
    }
    key = cursor.TakeUntil("=[", true);
    cursor.SkipBlanks();
    if (cursor.AtEnd() || key.IsEmpty()) {
        return false;
    }
    if (cursor.SkipIf('[')) {
        if (cursor.SkipIf(']')) {
            index = -1;
        } else if (ParseIndex(cursor.TakeUntil("]", true), index)) {
            cursor.SkipIf(']');
        } else {
            return false;
        }
    }
    cursor.SkipBlanks();
    if (!cursor.SkipIf('=')) {
        return false;
    }
    cursor.SkipBlanks();
    cursor.SkipIf('"');
    value = cursor.TakeUntil("\n\"", false);
    return true;
}

bool KcINIFile::StringToVector(const KcString& text, KcGenericVector<float>& vector)
{
    cCursor cursor(text);
    cursor.SkipBlanks();
    if (!cursor.SkipIf('(')) {
        return false;
    }
    KcString token;
    for (unsigned i = 0; i < 3; ++i) {
        if (!cursor.AtEnd()) {
            cursor.SkipBlanks();
            token = cursor.TakeUntil(",)", true);
            cursor.Skip();
        }
        vector[i] = token.ToFloat();
    }
    return true;
}

bool KcINIFile::Save(KiFile* file) const
{
    KcTextFile text(file);
    KcMapIterator<KcString, KeyTable> sections(m_sections);
    for (sections.First(); !sections.IsDone(); sections.Next()) {
        text.WriteString("[" + sections.Key() + "]\n");
        KcMapIterator<KcString, Values> keys(sections.Current());
        for (keys.First(); !keys.IsDone(); keys.Next()) {
            WriteKey(text, keys.Key(), keys.Current());
        }
        text.WriteString("\n");
    }
    return true;
}

bool KcINIFile::Save(const KcString& filename) const
{
    KcMemoryFile content;
    if (!content.Open(nullptr, KiFile::mode_write, 0, false)) {
        return false;
    }
    return Save(&content) && content.ReplaceDiskFile(filename);
}

void KcINIFile::Serialise(KcArchive& archive)
{
    m_sections.Serialise(archive);
}

// Lines are built whole rather than formatted, which would cut values longer
// than the text layer's formatting limit.
bool KcINIFile::WriteKey(KcTextFile& text, const KcString& key, const Values& values)
{
    const unsigned count = values.Count();
    for (unsigned i = 0; i < count; ++i) {
        KcString line = key;
        if (count > 1) {
            line.AppendFormat("[%u]", i);
        }
        const KcString& value = values[i];
        line += value.Contains(' ') ? " = \"" + value + "\"\n" : " = " + value + "\n";
        if (!text.WriteString(line)) {
            return false;
        }
    }
    return true;
}

const KcINIFile::KeyTable* KcINIFile::FindSection(const KcString& section) const
{
    const KcMapKey<KcString> name(section);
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

const KcString* KcINIFile::FindValue(const KcString& section, const KcString& key, unsigned index) const
{
    const Values* values = FindValues(section, key);
    return values && index < values->Count() ? &(*values)[index] : nullptr;
}

KcINIFile::Values& KcINIFile::MakeValues(const KcString& section, const KcString& key)
{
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
    const KcString* value = FindValue(section, key, 0);
    return value && !value->IsEmpty();
}

unsigned KcINIFile::CountNumber(const KcString& section, const KcString& key) const
{
    const Values* values = FindValues(section, key);
    return values ? values->Count() : 0;
}

const KcINIFile::Values& KcINIFile::StringKeys(const KcString& section, const KcString& key) const
{
    const Values* values = FindValues(section, key);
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
    return value ? *value : default_value;
}

int KcINIFile::Integer(const KcString& section, const KcString& key, int default_value) const
{
    return NumberedInteger(section, key, 0, default_value);
}

int KcINIFile::NumberedInteger(const KcString& section, const KcString& key, unsigned index, int default_value) const
{
    const KcString* value = FindValue(section, key, index);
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
    return ToText(value ? 1 : 0);
}

KcString KcINIFile::ToText(float value)
{
    KcString text;
    text.Format("%g", static_cast<double>(value));
    return text;
}

KcString KcINIFile::ToText(const KcGenericVector<float>& value)
{
    KcString text;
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
    values.Clear(true);
    values.Add(copy);
}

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
    MakeValues(section, key)[index] = copy;
}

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
    Values texts(values.Count());
    for (unsigned i = 0; i < values.Count(); ++i) {
        if constexpr (std::is_same_v<T, KcString>) {
            texts.Add(values[i]);
        } else {
            texts.Add(ToText(values[i]));
        }
    }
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
        m_sections.Lookup(section).Remove(key);
    }
}

void KcINIFile::RemoveNumbered(const KcString& section, const KcString& key, unsigned index)
{
    if (!FindValue(section, key, index)) {
        return;
    }
    Values& values = m_sections.Lookup(section).Lookup(key);
    const unsigned last = values.Count() - 1;
    for (unsigned i = index; i < last; ++i) {
        values[i] = values[i + 1];
    }
    // The slot beyond the new count would otherwise keep its text alive.
    values[last].MakeEmpty();
    values.SetSize(last);
}

void KcINIFile::RemoveSection(const KcString& section)
{
    m_sections.Remove(section);
}
