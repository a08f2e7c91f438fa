#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

class KcArchive;
class KiFile;

// The process-wide table of display texts, looked up by key. The texts come
// from comma-separated text resources ("csv:/text/names") that screens and
// missions add and remove as they need them. A key without a text still
// yields something readable: the key itself, framed by asterisks in
// developer mode so that missing texts stand out.
//
// A line of a table is: key, column 0, column 1; further fields are ignored.
// A field may be quoted to hold commas.
class KcLocalisedText
{
public:
    using Columns = KcArray<KcString>;

    static KcLocalisedText& Instance();
    // Column 0 of the key in the single table.
    static KcString String(const KcString& key);

    KcLocalisedText(const KcLocalisedText& other) = default;
    KcLocalisedText& operator=(const KcLocalisedText&) = delete;
    ~KcLocalisedText() = default;

    // A source already added is not read again, even when its file was
    // missing the first time.
    void Add(const KcString& source);
    // Deletes every key the source's file names, whichever source gave the
    // text.
    void Remove(const KcString& source);
    // Keys are looked up in lower case. Column 0 of a key joined with '+'
    // is the texts of its parts run together. A column the key does not
    // have is empty.
    KcString Field(const KcString& key, int column) const;
    // The list of sources; loading adds each source it holds.
    void Serialise(KcArchive& archive);
    // The byte size of the table's archive form; nothing is written
    // anywhere.
    unsigned TotalMemory();

protected:
    KcLocalisedText();

    // The reading halves of Add and Remove, over a file already opened.
    void AddLines(KiFile& file);
    void RemoveLines(KiFile& file);

private:
    bool HasSource(const KcString& source) const;
    bool UnlinkSource(const KcString& source);
    void ReadSource(const KcString& source, void (KcLocalisedText::*read)(KiFile&));
    void StoreLine(KcString line);

    const Columns* Find(const KcString& key) const;
    KcString JoinedText(KcString key) const;
    KcString TextOrStandIn(const KcString& key) const;

    KcMap<KcString, Columns> m_table;  // lower-case key -> columns 0 and 1
    KcString m_empty;
    KcList<KcString> m_sources;  // as the callers passed them, in order
};
