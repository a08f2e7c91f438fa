/*
 * Keeps display texts in one table, filled from comma-separated files and read back by key. Add
 * and Remove both go through ReadSource, which opens the file, hands it to a line reader and
 * disposes of it. Keys are put in lower case on the way in and again in Field, so the two must
 * stay in step. Serialise stores only the source names; loading fills the table again by adding
 * them.
 */
#include "engine/resources/LocalisedText.h"

#include <cstdint>

#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextFile.h"
#include "engine/utils/Archive.h"
#include "engine/utils/DelimitedField.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Statistic.h"

namespace
{
const unsigned column_count = 2;

// Times only the outermost of nested loads.
KcNestedStatisticTimer& TextLoadTimer()
{
    static KcNestedStatisticTimer timer("Localised text load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

// A storing archive that only counts what it is given, so that the table
// can be measured without a file.
class cMeasuringArchive : public KcArchive
{
public:
    cMeasuringArchive() : KcArchive(Store, true) {}

    void SerialiseBytes(void*, unsigned bytes) override { m_bytes += bytes; }
    std::uint64_t BitsLeft() const override { return 0; }
    unsigned Bytes() const { return m_bytes > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(m_bytes); }

private:
    std::uint64_t m_bytes = 0;
};

unsigned CountQuotes(const KcString& text)
{
    unsigned count = 0;
    for (unsigned i = 0; i < text.Length(); ++i) {
        if (text.GetAt(i) == '"')
            ++count;
    }
    return count;
}

// A lone quote opens a field that the next comma still ends, even inside
// what the field extraction took; any other quotes are dropped.
KcString TakeColumn(KcString& rest)
{
    const bool lone_quote = CountQuotes(rest) == 1;
    KcString field = KExtractDelimitedField(rest, ",");
    if (!lone_quote) {
        field.Strip("\"");
        return field;
    }
    const int comma = field.Find(',');
    if (comma >= 0) {
        const unsigned at = static_cast<unsigned>(comma);
        // If the extraction returned "Go,Stop with its lone quote, field becomes "Go and Stop goes
        // back into rest as the next column.
        rest = field.Mid(at + 1, field.Length() - at - 1);
        field = field.Left(at);
    }
    return field;
}

// Cuts the key off the front of line, so the caller is left with the columns. The lower case
// matches what Field looks up.
KcString TakeKey(KcString& line)
{
    KcString key = KExtractDelimitedField(line, ",");
    key.MakeLowerCase();
    return key;
}

bool IsSkipped(const KcString& line)
{
    // The line feed is still on the line here, so a blank line is one that starts with it.
    return line.IsEmpty() || line.GetAt(0) == '\n' || line.GetAt(0) == ';';
}

// Every line that is not skipped, its line feeds removed. A line that cannot
// be read is skipped too, as long as reading moves on.
template<class F>
void ForEachLine(KiFile& file, F&& handle)
{
    KcTextFile text(&file);
    while (!text.Eof()) {
        const unsigned before = text.Where();
        KcString line;
        if (!text.ReadString(line)) {
            // A failed read that did not advance would fail the same way again, with Eof still
            // false, and the loop would not end.
            if (text.Where() == before)
                return;
            continue;
        }
        if (IsSkipped(line))
            continue;
        line.Strip("\n");
        handle(line);
    }
}
}  // namespace

KcLocalisedText::KcLocalisedText() : m_table(17) {}

KcLocalisedText& KcLocalisedText::Instance()
{
    static KcLocalisedText instance;
    return instance;
}

KcString KcLocalisedText::String(const KcString& key)
{
    return Instance().Field(key, 0);
}

void KcLocalisedText::Add(const KcString& source)
{
    KcNestedTimerScope timed(TextLoadTimer());
    if (HasSource(source))
        return;
    // Listed before the file is looked for, so a source without a file is still known to HasSource
    // and stored by Serialise.
    m_sources.AddTail(source);
    ReadSource(source, &KcLocalisedText::AddLines);
}

void KcLocalisedText::Remove(const KcString& source)
{
    // The table does not record which source gave a key, so the file is read again to learn which
    // keys to drop.
    if (UnlinkSource(source))
        ReadSource(source, &KcLocalisedText::RemoveLines);
}

void KcLocalisedText::ReadSource(const KcString& source, void (KcLocalisedText::*read)(KiFile&))
{
    KiFile* file = KcResourceManager::Instance().FindFile(source);
    if (!file)
        return;
    (this->*read)(*file);
    file->Close();
    delete file;
}

void KcLocalisedText::AddLines(KiFile& file)
{
    ForEachLine(file, [this](const KcString& line) { StoreLine(line); });
}

void KcLocalisedText::RemoveLines(KiFile& file)
{
    ForEachLine(file, [this](KcString line) { m_table.Remove(TakeKey(line)); });
}

void KcLocalisedText::StoreLine(KcString line)
{
    const KcString key = TakeKey(line);
    if (line.IsEmpty())
        return;
    // The line greet,Hello,Hi,more sets column 0 to Hello and column 1 to Hi and leaves more
    // unread. A later greet,Bye changes column 0 only.
    Columns& columns = m_table[key];
    for (unsigned i = 0; i < column_count && !line.IsEmpty(); ++i)
        columns[i] = TakeColumn(line);
}

bool KcLocalisedText::HasSource(const KcString& source) const
{
    for (KcList<KcString>::sNode* node = m_sources.Head(); node; node = node->m_p_next) {
        if (node->m_value == source)
            return true;
    }
    return false;
}

bool KcLocalisedText::UnlinkSource(const KcString& source)
{
    if (!HasSource(source))
        return false;
    KcList<KcString> kept;
    bool unlinked = false;
    for (KcList<KcString>::sNode* node = m_sources.Head(); node; node = node->m_p_next) {
        if (!unlinked && node->m_value == source)
            unlinked = true;
        else
            kept.AddTail(node->m_value);
    }
    m_sources = kept;
    return true;
}

KcString KcLocalisedText::Field(const KcString& key, int column) const
{
    if (key.IsEmpty() || column < 0)
        return m_empty;
    KcString lower = key;
    lower.MakeLowerCase();
    if (column == 0)
        return lower.Contains('+') ? JoinedText(lower) : TextOrStandIn(lower);
    const Columns* columns = Find(lower);
    const unsigned index = static_cast<unsigned>(column);
    return columns && index < columns->Count() ? (*columns)[index] : m_empty;
}

const KcLocalisedText::Columns* KcLocalisedText::Find(const KcString& key) const
{
    return m_table.FindValue(key);
}

// Runs of '+' separate like one; a part that is a single blank stands for
// itself.
KcString KcLocalisedText::JoinedText(KcString key) const
{
    // The key hello+ +world gives the text of hello, a blank and the text of world. It comes by
    // value because GetToken uses it up.
    KcString text;
    for (KcString part = key.GetToken("+"); !part.IsEmpty(); part = key.GetToken("+"))
        text += part == " " ? part : TextOrStandIn(part);
    return text;
}

KcString KcLocalisedText::TextOrStandIn(const KcString& key) const
{
    const Columns* columns = Find(key);
    if (columns)
        return columns->Count() != 0 ? (*columns)[0] : m_empty;
    return KcDeveloperMode::IsEnabled() ? "*" + key + "*" : key;
}

void KcLocalisedText::Serialise(KcArchive& archive)
{
    unsigned count = m_sources.Count();
    archive << count;
    if (archive.IsStoring()) {
        for (KcList<KcString>::sNode* node = m_sources.Head(); node; node = node->m_p_next)
            archive << node->m_value;
        return;
    }
    // Every source takes at least its 32-bit length.
    if (!archive.IsCountPlausible(count, 32, KcArchive::largest_count))
        return;
    KcList<KcString> loaded;
    for (unsigned i = 0; i < count; ++i) {
        KcString source;
        archive << source;
        loaded.AddTail(source);
    }
    // The list is copied into the lambda because the local one may be gone when it runs. Sources
    // already present stay, and Add passes over repeats.
    archive.WhenWhole([this, loaded] {
        for (KcList<KcString>::sNode* node = loaded.Head(); node; node = node->m_p_next)
            Add(node->m_value);
    });
}

unsigned KcLocalisedText::TotalMemory()
{
    cMeasuringArchive archive;
    archive << m_table;
    return archive.Bytes();
}
