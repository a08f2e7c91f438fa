/*
 * Works on the weapons found among a ship's subsims: it sets their modes and targets, joins
 * weapons of the same name into links, takes those links apart again, and counts weapons and
 * missile rounds. Each operation scans the subsim array afresh and picks its entries by class, so
 * nothing is cached between calls. Linking and unlinking change that array, so both first collect
 * what they need and alter it only after the scan.
 */
#include <algorithm>
#include <vector>

#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/systems/Turret.h"
#include "game/systems/WeaponLink.h"

namespace
{
typedef KcGenericVector<float> tVector;

// An unregistered class name gives false rather than an error, so a misspelt name here simply
// never matches.
bool IsKindOfClass(const KcObject& object, const char* class_name)
{
    const KcClass* record = KcRegistry::Instance().FindClass(class_name);
    return record && object.IsKindOf(record);
}

// Turns the muzzle's own +Z axis by its world orientation and compares it with the ship's forward.
// A muzzle at exactly 90 degrees gives a dot product of 0 and counts as not facing forward.
bool FacesForward(const qiWeapon& weapon, const tVector& forward)
{
    KcGenericVector<double> position;
    KcGenericUnitQuaternion<float> orientation;
    weapon.FindWorldMuzzle(position, orientation);
    tVector muzzle(0, 0, 1);
    muzzle *= KcGenericMatrix3x3<float>(orientation);
    return muzzle.Dot(forward) > 0;
}

qiWeapon::eMode ChooseMode(const qiWeapon& weapon, bool for_ai, bool lock_down, const tVector& forward)
{
    // Lock-down is tested first so that it overrides turrets and countermeasures too.
    if (lock_down)
        return qiWeapon::M_Locked;
    if (!FacesForward(weapon, forward) || IsKindOfClass(weapon, "qcCounterMeasureMagazine") ||
        dynamic_cast<const qcTurret*>(&weapon))
        return qiWeapon::M_Automatic;
    return for_ai ? qiWeapon::M_Automatic : qiWeapon::M_Player;
}

bool IsLinkable(const qiWeapon& weapon)
{
    return IsKindOfClass(weapon, "qcCannon") || IsKindOfClass(weapon, "qcSlugThrower") ||
           IsKindOfClass(weapon, "qcBeamProjector");
}
}  // namespace

void qiSim::ConfigureWeapons(bool for_ai, qiSim* target, bool lock_down)
{
    tVector forward(0, 0, 1);
    forward *= KcGenericMatrix3x3<float>(Orientation());
    for (KcSubsim* subsim : SubsimArray()) {
        qiWeapon* weapon = dynamic_cast<qiWeapon*>(subsim);
        if (!weapon)
            continue;
        const qiWeapon::eMode mode = ChooseMode(*weapon, for_ai, lock_down, forward);
        weapon->SetMode(mode);
        // Locked and player-fired weapons keep whatever target they had; only automatic ones are
        // aimed below.
        if (mode != qiWeapon::M_Automatic)
            continue;
        weapon->SetTarget(target ? target->ID() : 0);
        if (qcTurret* turret = dynamic_cast<qcTurret*>(weapon)) {
            // Read before SetMode replaces it: without a target, a point-defence turret must stay
            // in point defence rather than become a plain automatic one.
            const bool defends = turret->TurretMode() == qcTurret::TM_PointDefence;
            turret->SetMode(target ? qcTurret::TM_Assigned
                                   : (defends ? qcTurret::TM_PointDefence : qcTurret::TM_Automatic));
        }
    }
}

void qcShip::LinkWeapons()
{
    // Names in the order their first weapon comes, each with its weapons.
    std::vector<std::pair<KcString, std::vector<qiWeapon*>>> groups;
    for (KcSubsim* subsim : SubsimArray()) {
        qiWeapon* weapon = dynamic_cast<qiWeapon*>(subsim);
        if (!weapon || !IsLinkable(*weapon))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [weapon](const auto& entry) { return entry.first == weapon->Name(); });
        if (group == groups.end())
            groups.push_back({weapon->Name(), {weapon}});
        else
            group->second.push_back(weapon);
    }
    // Two weapons named A and one named B give a single link, holding both A's; B stays on its
    // own. The first weapon of a group decides the link type for the whole group.
    for (const auto& group : groups) {
        if (group.second.size() < 2)
            continue;
        qcWeaponLink* link = new qcWeaponLink();
        if (IsKindOfClass(*group.second.front(), "qcBeamProjector"))
            link->SetLinkType(qcWeaponLink::LT_Beams);
        for (qiWeapon* weapon : group.second)
            link->AddWeapon(*weapon);
        AddSubsim(link);
    }
}

void qcShip::UnlinkWeapons()
{
    // Gathered first because RemoveSubsim changes the array being walked.
    std::vector<qcWeaponLink*> links;
    for (KcSubsim* subsim : SubsimArray()) {
        if (qcWeaponLink* link = dynamic_cast<qcWeaponLink*>(subsim))
            links.push_back(link);
    }
    for (qcWeaponLink* link : links) {
        // The link lets go of its weapons and leaves the subsim array before it is deleted, so the
        // array never holds a dead pointer.
        link->Clear();
        RemoveSubsim(link);
        delete link;
    }
}

// Missiles are counted in rounds, other weapons one by one. A cannon, a missile magazine with 8
// rounds and an LDSI one with 4 give weapons 1 and missiles 8.
void qcShip::CountWeapons(unsigned& missiles, unsigned& weapons)
{
    missiles = 0;
    weapons = 0;
    for (KcSubsim* subsim : SubsimArray()) {
        const qiWeapon* weapon = dynamic_cast<const qiWeapon*>(subsim);
        if (!weapon)
            continue;
        if (!IsKindOfClass(*weapon, "qcMagazine")) {
            ++weapons;
            continue;
        }
        const int rounds = weapon->Property("ammo_count");
        // The test for more than zero also keeps a negative count from turning into a huge
        // unsigned number.
        if (!weapon->IsLDSI() && IsKindOfClass(*weapon, "qcMissileMagazine") && rounds > 0)
            missiles += static_cast<unsigned>(rounds);
    }
}
