/*
 * Turns a shot reported over the network into local weapons firing. It finds the named weapon on
 * the shooter, works out the ID to aim at, then arms that weapon or, when it belongs to a link,
 * the weapons of the link. A shooter that is not a ship, an unknown weapon name or a weapon that
 * is not ready ends the call before anything is armed.
 */
#include "game/frontend/NetworkFire.h"

#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/systems/WeaponLink.h"

namespace
{
KcSubsim* NamedSubsim(KiSim& sim, const KcString& name)
{
    KiSim::tSubsimIterator it = sim.Subsim(name);
    return it.IsDone() ? nullptr : it.Current();
}

// A link takes its first weapon's name: the weapon is the subsim of the name
// that is one.
qiWeapon* NamedWeapon(KiSim& sim, const KcString& name)
{
    for (KiSim::tSubsimIterator it = sim.Subsims(); !it.IsDone(); it.Next()) {
        qiWeapon* weapon = dynamic_cast<qiWeapon*>(it.Current());
        if (weapon && weapon->Name() == name)
            return weapon;
    }
    return nullptr;
}

void Arm(qiWeapon& weapon, unsigned target)
{
    weapon.SetTarget(target);
    weapon.SetExplicitNetworkFiring();
}
}  // namespace

void QFireFromNetwork(KiSim* shooter, const KcString& weapon_name, KiSim* target, const KcString& target_name)
{
    if (!dynamic_cast<qcShip*>(shooter))
        return;
    qiWeapon* weapon = NamedWeapon(*shooter, weapon_name);
    if (!weapon || weapon->IsReadyToFire() != qiWeapon::FR_Fired)
        return;
    // An ID of 0 means no target; a part name that is not found leaves the aim on the whole
    // target.
    unsigned target_id = target ? target->ID() : 0;
    if (target && !target_name.IsEmpty()) {
        if (const KcSubsim* part = NamedSubsim(*target, target_name))
            target_id = part->ID();
    }
    const qcWeaponLink* link = weapon->Link();
    if (!link) {
        Arm(*weapon, target_id);
        return;
    }
    for (unsigned i = 0; i < link->Count(); ++i) {
        if (qiWeapon* linked = link->Weapon(i))
            Arm(*linked, target_id);
    }
}
