/*
 * Stores the single-player session in slot files and an autosave, and keeps the geography flags
 * and visited systems that go with it. Save and Load handle the same sequence: version header,
 * name, the game's own records, the flag table and, in version 1, the visited systems. Any change
 * to that order has to be made on both sides and in CheckTables, which walks the tables before
 * they are loaded. Loading gathers everything aside and changes the session last.
 */
#include "game/core/SaveGame.h"

#include "engine/app/App.h"
#include "engine/app/Game.h"
#include "engine/resources/CachedFile.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/FileArchive.h"
#include "game/core/Game.h"
#include "game/core/Singleton.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

const unsigned qcSaveGame::m_number_of_save_slots = 10;
// Tells files with a version header from those without one. Changing it would make Version treat
// existing saves as version 0.
const unsigned qcSaveGame::m_versioning_magic_number = 0x07564753;
const char* const qcSaveGame::m_save_game_path = "saves/";
const char* const qcSaveGame::m_save_game_name = "savegame";
const char* const qcSaveGame::m_save_game_extension = ".sav";

namespace
{
// Opens the file for reading without an error report for a missing file.
bool OpenQuietly(KcDiskFile& file, const KcString& filename)
{
    // The caller's earlier error is taken first and signalled again at the end, so probing for a
    // file that is not there does not replace it. Suppression has to be off again by then.
    const unsigned previous = KDebugLastError();
    KDebugSuppressErrors(true);
    const bool opened = file.Open(filename, KiFile::mode_read);
    KDebugSuppressErrors(false);
    KDebugLastError();
    if (previous) {
        KDebugSignalError(previous);
    }
    return opened;
}

// Both the name stored in the autosave and the one LoadGame compares with, so a slot saved under
// this text cannot be reached by name.
KcString AutosaveText()
{
    return KcLocalisedText::Instance().Field("savegame_autosave", 0);
}

// The application whose state a save holds, when the whole session that the
// game's application serialises is there.
KcGame* SessionGame()
{
    auto* game = dynamic_cast<KcGame*>(KcApp::Instance());
    // A plain KcGame passes as it is; a qcGame also needs its session.
    if (game && (!dynamic_cast<qcGame*>(game) || qcGame::HasSession())) {
        return game;
    }
    KDebugSignalError(error_game_session_singleton_missing);
    return nullptr;
}
// The three words that open a stored table, checked: bucket counts of at
// least 1 and a count that the bytes left can hold.
bool CheckTableHead(KcArchive& archive, unsigned item_bits, unsigned& count)
{
    // The words start at 0, so those a short read does not fill fail the bucket tests.
    unsigned bucket_count = 0;
    unsigned initial_bucket_count = 0;
    archive << bucket_count << initial_bucket_count << count;
    return bucket_count >= 1 && initial_bucket_count >= 1 &&
           archive.IsTablePlausible(count, item_bits, bucket_count, initial_bucket_count) && !archive.HasFailed();
}

// A pass over the geography flag table, and the visited set when the version
// has one, that allocates nothing the file's size does not bound.
bool CheckTables(KcArchive& archive, unsigned version)
{
    unsigned systems = 0;
    // A name and an empty flag map at least.
    if (!CheckTableHead(archive, 16 * 8, systems)) {
        return false;
    }
    // The smallest system takes 16 bytes: 12 for the three head words of its flag map and 4 for
    // its name. The count was checked against that size, which bounds this loop.
    for (unsigned i = 0; i < systems; ++i) {
        KcString name;
        unsigned entries = 0;
        archive << name;
        if (!CheckTableHead(archive, 8 * 8, entries)) {
            return false;
        }
        // Each entry is a key and a value of 4 bytes, the 64 bits used in the check above, so 3
        // entries mean 6 words to step over.
        for (unsigned entry = 0; entry < 2 * entries; ++entry) {
            unsigned word = 0;
            archive << word;
        }
    }
    unsigned visited = 0;
    // Without version 1 the count stays 0 and the loop below does nothing. The condition has to
    // agree with SerialiseVersionedInfo.
    if (version == 1 && !CheckTableHead(archive, 4 * 8, visited)) {
        return false;
    }
    for (unsigned i = 0; i < visited; ++i) {
        KcString name;
        archive << name;
    }
    return !archive.HasFailed();
}
}  // namespace

qcSaveGame& qcSaveGame::Instance()
{
    static qcSaveGame instance;
    return instance;
}

namespace
{
qiSavedGeography& SavedGeography()
{
    return qcSaveGame::Instance();
}

// The comma expression registers the accessor while globals are initialised; the constant exists
// to give that call a place to run.
const bool geography_lookup_set = (qiSavedGeography::SetLookup(&SavedGeography), true);
}  // namespace

KcString qcSaveGame::SlotFilename(int slot)
{
    // Slot 3 gives "saves/savegame3.sav". The slot number is not checked against the number of
    // slots.
    KcString name = KcString(m_save_game_path) + m_save_game_name;
    name.AppendFormat("%d", slot);
    return name + m_save_game_extension;
}

KcString qcSaveGame::AutosaveName()
{
    return KcString(m_save_game_path) + "autosave" + m_save_game_extension;
}

bool qcSaveGame::NameOfSaveInSlot(unsigned slot, KcString& name)
{
    // Emptied first, so a slot without a file does not leave an old name in the caller's string.
    name.MakeEmpty();
    KcDiskFile file;
    if (!OpenQuietly(file, SlotFilename(static_cast<int>(slot)))) {
        return false;
    }
    KcFileArchive archive(&file, KcArchive::Load);
    // Version either reads past the header or rewinds to the start; in both cases the next string
    // is the name.
    Version(archive);
    archive << name;
    file.Close();
    return true;
}

bool qcSaveGame::SaveGame(unsigned slot, const KcString& name)
{
    const bool saved = Save(SlotFilename(static_cast<int>(slot)), name);
    KTrace(1, "Game %s in slot %u as %s\n", saved ? "saved" : "not saved", slot, name.CString());
    return saved;
}

bool qcSaveGame::SaveAutosave()
{
    return Save(AutosaveName(), AutosaveText());
}

bool qcSaveGame::LoadGame(unsigned slot)
{
    return Load(SlotFilename(static_cast<int>(slot)));
}

bool qcSaveGame::LoadGame(const KcString& name)
{
    // Without this an empty name would match a slot whose stored name is empty.
    if (name.IsEmpty()) {
        return false;
    }
    if (name == AutosaveText()) {
        return LoadAutosave();
    }
    // Slots are tried from 0 up and each try opens a file. Of two saves with the same name the
    // lower slot is loaded.
    for (unsigned slot = 0; slot < m_number_of_save_slots; ++slot) {
        KcString stored;
        if (NameOfSaveInSlot(slot, stored) && stored == name) {
            return LoadGame(slot);
        }
    }
    return false;
}

bool qcSaveGame::LoadAutosave()
{
    return Load(AutosaveName());
}

bool qcSaveGame::AutosaveSaved() const
{
    // Tests that the file opens, not that its contents can be loaded.
    KcDiskFile file;
    if (!OpenQuietly(file, AutosaveName())) {
        return false;
    }
    file.Close();
    return true;
}

void qcSaveGame::SetHidden(const qcSolarSystem& system, const qcGeography& geography, bool hidden)
{
    SetFlag(system, geography, F_Hidden, hidden);
}

void qcSaveGame::SetMapHidden(const qcSolarSystem& system, const qcGeography& geography, bool hidden)
{
    SetFlag(system, geography, F_MapHidden, hidden);
}

void qcSaveGame::SetDestroyed(const qcSolarSystem& system, const qcGeography& geography, bool destroyed)
{
    SetFlag(system, geography, F_Destroyed, destroyed);
}

void qcSaveGame::SetKnown(const qcSolarSystem& system, const qcGeography& geography, bool known)
{
    // The flag is stored the other way round, so a place without an entry counts as known and
    // SetKnown(true) clears a bit.
    SetFlag(system, geography, F_NotKnown, !known);
}

unsigned qcSaveGame::Flags(const qcSolarSystem& system, unsigned index) const
{
    // Looks up without inserting: a system or index that has no entry gives 0.
    const FlagMap* flags = m_geography_flags.FindValue(system.Name());
    const unsigned* bits = flags ? flags->FindValue(index) : nullptr;
    return bits ? *bits : 0;
}

// The system's entry stays once made, even when clearing finds nothing.
void qcSaveGame::SetFlag(const qcSolarSystem& system, const qcGeography& geography, unsigned flag, bool set)
{
    FlagMap& flags = m_geography_flags[system.Name()];
    // The index goes through int, so a negative one wraps to a large key: -1 becomes 4294967295.
    // Flags has to be given the same converted value.
    const auto key = static_cast<unsigned>(static_cast<int>(geography.GeographyIndex()));
    if (set) {
        flags[key] |= flag;
        return;
    }
    if (!flags.Contains(key)) {
        return;
    }
    unsigned& bits = flags.Lookup(key);
    bits &= ~flag;
    // An entry left with no bits is removed. Flags gives 0 for a missing entry as well, so readers
    // see no difference and the saved table stays small.
    if (bits == 0) {
        flags.Remove(key);
    }
}

// Written beside the slot and renamed over it only when whole, so that a
// failure leaves the slot's old file.
bool qcSaveGame::Save(const KcString& filename, KcString name)
{
    // Checked before any file is touched, so a missing session cannot disturb an existing save.
    KcGame* game = SessionGame();
    if (!game) {
        return false;
    }
    return KReplaceDiskFile(filename, [&](KiFile& file) {
        KcFileArchive archive(&file, KcArchive::Store);
        const unsigned version = Version(archive);
        archive << name;
        game->Serialise(archive);
        SerialiseGeography(archive);
        SerialiseVersionedInfo(version, archive);
        // The result tells KReplaceDiskFile whether the new file is whole and may take the old
        // one's place.
        return !archive.HasFailed();
    });
}

// The game's records and the tables are read aside and taken only when the
// whole file read, so that a damaged file leaves the session as it was.
// Read whole first: the archive's small reads are then copies, not calls.
bool qcSaveGame::Load(const KcString& filename)
{
    KcGame* game = SessionGame();
    KcCachedFile file;
    if (!game || !file.Open(filename, KiFile::mode_read)) {
        return false;
    }
    KcFileArchive archive(&file, KcArchive::Load);
    const unsigned version = Version(archive);
    KcString name;
    archive << name;
    KcPendingLoad records;
    // While this is set the game's records collect in the pending load. It is detached before the
    // tables, which have their own scratch object.
    archive.SetPendingLoad(&records);
    game->Serialise(archive);
    archive.SetPendingLoad(nullptr);
    // CheckTables reads through the tables and keeps nothing, so the position is remembered and
    // sought again for the real read.
    const unsigned tables = file.Where();
    const bool whole = CheckTables(archive, version) && file.Seek(static_cast<int>(tables), KiFile::FromStart);
    // A scratch store: a failure while reading the tables spoils this object and not the live one.
    qcSaveGame loaded;
    if (whole) {
        loaded.SerialiseGeography(archive);
        loaded.SerialiseVersionedInfo(version, archive);
    }
    file.Close();
    // The archive is asked again because the real read of the tables may fail after the check has
    // passed.
    if (!whole || archive.HasFailed()) {
        KDebugSignalError(error_save_game_damaged);
        KTrace(1, "Saved game %s is damaged and was not loaded\n", filename.CString());
        return false;
    }
    // The first change to the live session; every return for a failed load lies above it.
    records.TakeAll();
    m_geography_flags = loaded.m_geography_flags;
    // Other versions hold no visited systems, so the current set stays instead of being replaced
    // by an empty one.
    if (version == 1) {
        m_systems_visited = loaded.m_systems_visited;
    }
    return true;
}

unsigned qcSaveGame::Version(KcFileArchive& archive)
{
    unsigned magic = m_versioning_magic_number;
    unsigned version = QSaveGameVersion();
    unsigned reserved = 0;
    if (archive.IsStoring()) {
        // The header is five words: the magic, the version and three reserved zeros. The load
        // below has to read as many, or the name would start at the wrong place.
        archive << magic << version << reserved << reserved << reserved;
        return version;
    }
    archive << magic;
    if (magic != m_versioning_magic_number) {
        // The word just read already belongs to the name in a file without a header, so reading
        // starts over and the file counts as version 0.
        archive.File()->Seek(0, KiFile::FromStart);
        return 0;
    }
    archive << version << reserved << reserved << reserved;
    return version;
}

void qcSaveGame::SerialiseGeography(KcArchive& archive)
{
    archive << m_geography_flags;
}

void qcSaveGame::SerialiseVersionedInfo(unsigned version, KcArchive& archive)
{
    // Runs for storing and loading alike, since the archive's operator works in both directions.
    if (version == 1) {
        archive << m_systems_visited;
    }
}
