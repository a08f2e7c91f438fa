#pragma once

#include "engine/resources/INIFile.h"

class KcClass;
class KcTextFile;

// The engine configuration "tarn.ini" held in memory: one section per class
// for its static properties, plus the sections other parts of the engine keep
// there (trace keeps "Debug"). It is read at first use, which configures every
// registered class, and is destroyed at process exit without being saved.
class KcConfig : public KcINIFile
{
public:
    static KcConfig& Instance();

    KcConfig(const KcConfig&) = delete;
    KcConfig& operator=(const KcConfig&) = delete;

    using KcINIFile::Load;
    using KcINIFile::Save;

    // Merges "tarn.ini" from the current directory when it can be read, then
    // configures every registered class that has a section.
    void Load();
    // Copies the static properties of every class back, then rewrites
    // "tarn.ini": class sections with their static properties only, then the
    // other sections, each sorted regardless of case. The file is replaced as
    // KcINIFile::Save(filename) replaces it, through its symbolic links; false,
    // with 0x10000C, when it could not be.
    bool Save();
    // The layout of "tarn.ini" described above; false when a write failed.
    bool Save(KiFile* file) const override;

private:
    KcConfig();
    ~KcConfig();

    bool WriteClassSection(KcTextFile& text, const KcClass& c) const;
    static bool WriteOtherSection(KcTextFile& text, const KcString& name, const KeyTable& keys);
};
