#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"
#include "game/core/SavedGeography.h"

class KcArchive;
class KcFileArchive;

// Module 0x40: game core, saved games.
enum eSaveGameError : unsigned
{
    // A saved game's file was damaged: a count past its end, a bucket count
    // of 0 or a read that came up short. Nothing of its tables was taken.
    error_save_game_damaged = 0x400101
};

// The single-player game's save store: the save files of the slots and of
// the autosave, and the two tables of the saved state that belong to no
// other object, the geography flags per system and the visited systems.
class qcSaveGame : public qiSavedGeography
{
public:
    using FlagMap = KcMap<unsigned, unsigned>;
    using GeographyFlags = KcMap<KcString, FlagMap>;

    static qcSaveGame& Instance();

    qcSaveGame(const qcSaveGame&) = default;
    qcSaveGame& operator=(const qcSaveGame&) = default;

    unsigned NumberOfSaveSlots() const { return m_number_of_save_slots; }
    KcSet<KcString>& SystemsVisited() override { return m_systems_visited; }
    // Empties the geography flags of every system; the visited systems stay.
    void ResetGeography() override { m_geography_flags.RemoveAll(); }

    // False with an empty name when the slot has no file; a file without the
    // magic gives its first string.
    bool NameOfSaveInSlot(unsigned slot, KcString& name);
    // The file is written whole beside the slot's and only then takes its
    // name. False, with nothing written, without the application or a
    // session singleton.
    bool SaveGame(unsigned slot, const KcString& name);
    bool SaveAutosave();
    // False and nothing of the tables taken when the file cannot be opened,
    // is damaged, or the application or a session singleton is missing.
    bool LoadGame(unsigned slot);
    // The autosave under its localised name, else the lowest slot of that
    // name.
    bool LoadGame(const KcString& name) override;
    bool LoadAutosave();
    bool AutosaveSaved() const;

    void SetHidden(const qcSolarSystem& system, const qcGeography& geography, bool hidden) override;
    void SetMapHidden(const qcSolarSystem& system, const qcGeography& geography, bool hidden) override;
    void SetDestroyed(const qcSolarSystem& system, const qcGeography& geography, bool destroyed) override;
    void SetKnown(const qcSolarSystem& system, const qcGeography& geography, bool known) override;
    unsigned Flags(const qcSolarSystem& system, unsigned index) const override;

    const GeographyFlags& GeographyFlagTable() const { return m_geography_flags; }

    static const unsigned m_number_of_save_slots;
    static const unsigned m_versioning_magic_number;
    static const char* const m_save_game_path;
    static const char* const m_save_game_name;
    static const char* const m_save_game_extension;

protected:
    static KcString SlotFilename(int slot);
    static KcString AutosaveName();

private:
    qcSaveGame() = default;

    void SetFlag(const qcSolarSystem& system, const qcGeography& geography, unsigned flag, bool set);
    bool Save(const KcString& filename, KcString name);
    bool Load(const KcString& filename);
    unsigned Version(KcFileArchive& archive);
    void SerialiseGeography(KcArchive& archive);
    void SerialiseVersionedInfo(unsigned version, KcArchive& archive);

    GeographyFlags m_geography_flags;
    KcSet<KcString> m_systems_visited;
};
