#pragma once

#include <memory>

#include "engine/resources/INIFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/String.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/player/Inventory.h"

// What the loadout's files share: template loading, items going back into
// the player's inventory and the templates and mounts both the manifest and
// the customisation screen name.

// While it lives, templates load without their avatars.
class cAvatarsOff
{
public:
    cAvatarsOff() : m_was(KiSim::AvatarLoading()) { KiSim::SetAvatarLoading(false); }
    ~cAvatarsOff() { KiSim::SetAvatarLoading(m_was); }
    cAvatarsOff(const cAvatarsOff&) = delete;
    cAvatarsOff& operator=(const cAvatarsOff&) = delete;

private:
    bool m_was;
};

// The cargo type a template is; -1 without an inventory or when none is.
inline int LoadoutCargoType(const KcString& item_template)
{
    const qcInventory* inventory = qcInventory::Instance();
    return inventory ? inventory->CargoTypeFromShipSystemTemplate(item_template) : -1;
}

inline void AddToInventory(int type, int units = 1)
{
    if (qcInventory* inventory = qcInventory::Instance()) {
        inventory->Add(type, units, false);
    }
}

// How many of the cargo type the inventory holds; 0 for none or type -1.
inline int Held(int type)
{
    const qcInventory* inventory = qcInventory::Instance();
    return inventory && type != -1 ? inventory->NumberOfCargoType(type) : 0;
}

inline void TakeFromInventory(int type, int units = 1)
{
    if (qcInventory* inventory = qcInventory::Instance(); inventory && units > 0) {
        inventory->Remove(type, units);
    }
}

// One of the item a template is, when the inventory knows it as cargo.
inline void ReturnToInventory(const KcString& item_template)
{
    const int type = LoadoutCargoType(item_template);
    if (type != -1) {
        AddToInventory(type);
    }
}

// The integer property, 0 when the subsim (or the property) is missing.
inline int IntegerProperty(const KcSubsim* subsim, const char* name)
{
    return subsim && subsim->IsProperty(name) ? subsim->Property(name).Int(true) : 0;
}

// The template's INI, empty when it cannot be read.
inline KcINIFile LoadTemplate(const KcString& url)
{
    KcINIFile ini;
    bool found = false;
    KLoadObjectTemplate(url, ini, found);
    return ini;
}

// A template's subsim only to be read: the cached prototype where subsims are
// cached, so that none is made and thrown away; else a fresh one, held by
// `owned`. Null when the template cannot be made.
inline const KcSubsim* TemplateSubsimToRead(const KcString& url, std::unique_ptr<KcSubsim>& owned)
{
    if (KcSubsim::IsCaching()) {
        return KcSubsim::Prototype(url);
    }
    owned.reset(KcSubsim::Create(url));
    return owned.get();
}

// The key's text in the column of the localised tables.
inline KcString LocalisedKey(const KcString& key, int column = 0)
{
    return KcLocalisedText::Instance().Field(key, column);
}

inline KcString UpperCased(KcString text)
{
    text.MakeUpperCase();
    return text;
}

inline constexpr const char* internal_magazine_template = "ini:/subsims/systems/player/subsystems/internal_magasine";
// An internal countermeasure mount is the hardpoint of this code.
inline constexpr int countermeasure_hardpoint = 32;
// Mounts, ports and templates that the build, the preset and the
// customisation screen all name.
inline constexpr const char* pylon_mount = "ini:/subsims/mountpoints/pylon_mount";
inline constexpr const char* pylon_cannon_mount = "ini:/subsims/mountpoints/pylon_cannon_mount";
inline constexpr const char* pylon_nulls[2] = {"pylon1", "pylon2"};
inline constexpr const char* general_port = "ini:/subsims/dockports/general_port";
inline constexpr const char* dock_on_turret_mount = "ini:/subsims/mountpoints/dock_on_turret";
inline constexpr const char* turret_fighter_template = "ini:/sims/ships/player/turret_fighter";
inline constexpr int dock_on_turret_type = 0x20000;
inline constexpr int pylon_hardpoint = 179;
// A template could ask for any number of missile slots; past this many a
// launcher gets no more, so a calculation stays bounded.
inline constexpr int largest_missile_capacity = 64;
