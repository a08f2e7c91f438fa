#pragma once

#include "engine/script/QuillValue.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

class KcArchive;
class KiScriptObject;

// The process-wide table of named, typed Quill values that the game reads by
// name and that is saved with the game. String, list and set globals own a
// copy of their object; the cell given to Create and Set, and the one Access
// returns, carry an object handle.
class KcScriptGlobal
{
public:
    enum eGlobalType : unsigned
    {
        global_int = 0,
        global_float = 1,
        global_bool = 2,
        global_state = 3,
        global_string = 4,
        global_list = 5,
        global_set = 6
    };

    enum eGlobalAccess : unsigned
    {
        access_fixed = 1,
        access_writable = 2
    };

    static KcScriptGlobal& Instance();

    KcScriptGlobal(const KcScriptGlobal&) = delete;
    KcScriptGlobal& operator=(const KcScriptGlobal&) = delete;

    // An object global whose cell names no live object of its type is not
    // made (and an existing one is left as it was).
    void Create(const KcString& name, KtQuillValue value, eGlobalType type, eGlobalAccess access);
    void Destroy(const KcString& name);
    bool Exists(const KcString& name) const;
    // global_int (0) when absent.
    eGlobalType Type(const KcString& name) const;
    // True for a string, list or set global, whose Access hands over a copy.
    bool HoldsObject(const KcString& name) const;
    // For an object global, the handle of a new copy owned by the caller.
    KtQuillValue Access(const KcString& name) const;
    void Set(const KcString& name, KtQuillValue value);

    // Loading adds to the table. Entries of a type the engine never writes
    // (lists, sets, unknown numbers) carry no value and are skipped.
    void Serialise(KcArchive& archive);

protected:
    KcScriptGlobal() = default;
    ~KcScriptGlobal();

    void Clean();

private:
    struct sEntry
    {
        KtQuillValue m_value;
        eGlobalType m_type;
        eGlobalAccess m_access;
    };

    static bool IsObjectType(unsigned type);
    static KiScriptObject* OwnedObject(const sEntry& entry);
    // The handle of a copy of the cell's object, or 0 when the cell names no
    // live object of the global's type.
    static unsigned CopyObject(KtQuillValue value, eGlobalType type);
    static void Release(const sEntry& entry);
    static bool IsSaved(const sEntry& entry);
    struct sNamedEntry
    {
        KcString m_name;
        sEntry m_entry{};
    };

    static void StoreEntry(KcArchive& archive, const KcString& name, const sEntry& entry);
    // False for an entry of a type the engine never writes.
    static bool LoadEntry(KcArchive& archive, sNamedEntry& loaded);

    KcMap<KcString, sEntry> m_globals;
};
