#pragma once

#include "engine/utils/Set.h"
#include "engine/utils/String.h"

class qcGeography;
class qcSolarSystem;

// The saved state of the universe that belongs to none of its objects: the
// flags of each system's geography and the systems visited. The saved games,
// above the floors, keep it and take the lookup; the universe reads and sets
// it through here, and the session's start empties it or loads a saved game
// by name through here.
class qiSavedGeography
{
public:
    enum eFlag : unsigned
    {
        F_Hidden = 0x1,
        F_MapHidden = 0x2,
        F_Destroyed = 0x4,
        F_NotKnown = 0x8
    };
    using tLookup = qiSavedGeography& (*)();

    // Set by the saved games when the game is loaded.
    static qiSavedGeography& Current() { return s_lookup(); }
    static void SetLookup(tLookup lookup) { s_lookup = lookup; }

    virtual KcSet<KcString>& SystemsVisited() = 0;
    // Every system's flags emptied.
    virtual void ResetGeography() = 0;
    // The saved game of that name read over the session; false when it is
    // missing or damaged.
    virtual bool LoadGame(const KcString& name) = 0;
    virtual void SetHidden(const qcSolarSystem& system, const qcGeography& geography, bool hidden) = 0;
    virtual void SetMapHidden(const qcSolarSystem& system, const qcGeography& geography, bool hidden) = 0;
    virtual void SetDestroyed(const qcSolarSystem& system, const qcGeography& geography, bool destroyed) = 0;
    virtual void SetKnown(const qcSolarSystem& system, const qcGeography& geography, bool known) = 0;
    virtual unsigned Flags(const qcSolarSystem& system, unsigned index) const = 0;
    bool IsHidden(const qcSolarSystem& system, unsigned index) const { return Flags(system, index) & F_Hidden; }
    bool IsHiddenOnMap(const qcSolarSystem& system, unsigned index) const { return Flags(system, index) & F_MapHidden; }
    bool IsDestroyed(const qcSolarSystem& system, unsigned index) const { return Flags(system, index) & F_Destroyed; }
    bool IsKnown(const qcSolarSystem& system, unsigned index) const { return !(Flags(system, index) & F_NotKnown); }

protected:
    qiSavedGeography() = default;
    qiSavedGeography(const qiSavedGeography&) = default;
    qiSavedGeography& operator=(const qiSavedGeography&) = default;
    ~qiSavedGeography() = default;

private:
    static inline tLookup s_lookup = nullptr;
};
