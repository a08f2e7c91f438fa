#pragma once

#include <cstdint>

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcArchive;
class KiFile;
class KcTextFile;

// The engine's INI reader and writer and its in-memory table: sections of keys,
// each key an array of text values. Values stay text; the typed getters convert
// them on every call. Names are case-sensitive and neither sections nor keys
// keep the order of the source file.
class KcINIFile
{
public:
    using Values = KcArray<KcString>;
    using KeyTable = KcMap<KcString, Values>;
    using SectionTable = KcMap<KcString, KeyTable>;

    // Numbered keys beyond this index, or below 0, are refused when loading,
    // so that a line cannot make a value array of any size it likes.
    static const unsigned largest_numbered_index = 65535;
    // A load creates at most this many values per byte of its file, plus one
    // key's worth at the largest index, so that short lines of high indices
    // cannot make arrays far larger than the file. Gaps that a numbered key
    // leaves count as values. A line past the budget is refused as a
    // malformed line is, and the load goes on.
    static const unsigned values_per_byte = 4;
    static const unsigned values_per_load = largest_numbered_index + 1;

    KcINIFile();
    explicit KcINIFile(KiFile* file);
    virtual ~KcINIFile() = default;
    KcINIFile(const KcINIFile&) = default;
    KcINIFile& operator=(const KcINIFile&) = default;

    // Merges the file's lines into the table. A read error ends the load with
    // the lines read so far kept; always true.
    bool Load(KiFile* file);
    // Writes the whole table, every line ending CR LF; false when a write
    // failed. Files with a layout of their own (the engine configuration)
    // replace it.
    virtual bool Save(KiFile* file) const;
    // Replaces the disk file filename with what Save(KiFile*) writes, as
    // KReplaceDiskFile does, so that a failed save leaves the previous file
    // whole. False, with 0x10000C, when any step failed.
    bool Save(const KcString& filename) const;
    // The section map in the map's archive form, each section's key map
    // and each key's value array in theirs. Loading replaces the table and
    // keeps the stored bucket counts.
    void Serialise(KcArchive& archive);

    bool ContainsSection(const KcString& section) const;
    bool ContainsKey(const KcString& section, const KcString& key) const;
    // The key exists and its first value is not empty.
    bool DefinesKey(const KcString& section, const KcString& key) const;
    unsigned CountNumber(const KcString& section, const KcString& key) const;
    // An empty array when the section or the key is missing.
    const Values& StringKeys(const KcString& section, const KcString& key) const;

    // Each getter gives its default when the section, the key or the value at
    // the index is missing (the plain getters read index 0), and vectors and
    // colours also when the text is not a vector.
    KcString String(const KcString& section, const KcString& key, const KcString& default_value) const;
    KcString NumberedString(const KcString& section, const KcString& key, unsigned index,
                            const KcString& default_value) const;
    int Integer(const KcString& section, const KcString& key, int default_value) const;
    int NumberedInteger(const KcString& section, const KcString& key, unsigned index, int default_value) const;
    // Nonzero leading integer: "1" is true, "0" and any word false.
    bool Boolean(const KcString& section, const KcString& key, bool default_value) const;
    bool NumberedBoolean(const KcString& section, const KcString& key, unsigned index, bool default_value) const;
    float Float(const KcString& section, const KcString& key, float default_value) const;
    float NumberedFloat(const KcString& section, const KcString& key, unsigned index, float default_value) const;
    KcGenericVector<float> Vector(const KcString& section, const KcString& key,
                                  const KcGenericVector<float>& default_value) const;
    KcGenericVector<float> NumberedVector(const KcString& section, const KcString& key, unsigned index,
                                          const KcGenericVector<float>& default_value) const;
    KcColour Colour(const KcString& section, const KcString& key, const KcColour& default_value) const;
    KcColour NumberedColour(const KcString& section, const KcString& key, unsigned index,
                            const KcColour& default_value) const;

    // The key gets exactly this one value; section and key are made as needed.
    void SetValue(const KcString& section, const KcString& key, const KcString& value);
    // Without it a string literal would convert to bool before KcString.
    void SetValue(const KcString& section, const KcString& key, const char* value);
    void SetValue(const KcString& section, const KcString& key, int value);
    void SetValue(const KcString& section, const KcString& key, bool value);
    void SetValue(const KcString& section, const KcString& key, float value);
    void SetValue(const KcString& section, const KcString& key, const KcGenericVector<float>& value);
    void SetValue(const KcString& section, const KcString& key, const KcColour& value);

    // Sets value index only; the array grows and gaps hold empty strings.
    void SetValue(const KcString& section, const KcString& key, unsigned index, const KcString& value);
    void SetValue(const KcString& section, const KcString& key, unsigned index, const char* value);
    void SetValue(const KcString& section, const KcString& key, unsigned index, int value);
    void SetValue(const KcString& section, const KcString& key, unsigned index, bool value);
    void SetValue(const KcString& section, const KcString& key, unsigned index, float value);
    void SetValue(const KcString& section, const KcString& key, unsigned index, const KcGenericVector<float>& value);
    void SetValue(const KcString& section, const KcString& key, unsigned index, const KcColour& value);

    // The key's values become one text per element, in order.
    void SetValue(const KcString& section, const KcString& key, const KcArray<KcString>& values);
    void SetValue(const KcString& section, const KcString& key, const KcArray<int>& values);
    void SetValue(const KcString& section, const KcString& key, const KcArray<bool>& values);
    void SetValue(const KcString& section, const KcString& key, const KcArray<float>& values);
    void SetValue(const KcString& section, const KcString& key, const KcArray<KcGenericVector<float>>& values);
    void SetValue(const KcString& section, const KcString& key, const KcArray<KcColour>& values);

    // The section stays, even when it becomes empty.
    void Remove(const KcString& section, const KcString& key);
    // Later values move down one place; nothing happens without value index.
    void RemoveNumbered(const KcString& section, const KcString& key, unsigned index);
    void RemoveSection(const KcString& section);

    // For walking every section and key, in map order.
    const SectionTable& Sections() const { return m_sections; }

protected:
    // One "key = value" line per value, indexed when there are several, the
    // value quoted when it holds a blank; a key without values writes nothing.
    static bool WriteKey(KcTextFile& text, const KcString& key, const Values& values);

private:
    // Splits one line: a section line fills section, a key line key, value
    // and index (-1 for the append form key[]). False for comments, blank
    // lines and lines that do not parse.
    static bool ParseLine(const KcString& line, KcString& section, KcString& key, KcString& value, int& index);
    // "(x,y,z)"; missing components repeat the last one read. False without
    // the opening parenthesis.
    static bool StringToVector(const KcString& text, KcGenericVector<float>& vector);

    static KcString ToText(int value);
    static KcString ToText(bool value);
    static KcString ToText(float value);
    static KcString ToText(const KcGenericVector<float>& value);
    static KcString ToText(const KcColour& value);

    template<class T>
    void SetValues(const KcString& section, const KcString& key, const KcArray<T>& values);

    const KeyTable* FindSection(const KcString& section) const;
    const Values* FindValues(const KcString& section, const KcString& key) const;
    const KcString* FindValue(const KcString& section, const KcString& key, unsigned index) const;
    Values& MakeValues(const KcString& section, const KcString& key);

    // budget: the values the load may still create; what the line creates is
    // taken from it.
    static void StoreLine(KeyTable& keys, const KcString& key, const KcString& value, int index, std::uint64_t& budget);

    SectionTable m_sections;
};
