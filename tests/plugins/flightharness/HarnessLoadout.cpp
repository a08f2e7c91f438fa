#include "HarnessLoadout.h"

#include "HarnessCargo.h"

#include "engine/utils/Debug.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/systems/Magazine.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/WeaponLink.h"

namespace
{
// The fighter's two linked cannons, launcher and countermeasures have their
// nearest mounts on the fast attack ship.
const qcLoadout::eShip loadout_ship = qcLoadout::S_FastAttackShip;

// Each system holding rounds: its index, template, rounds aboard, and the
// units of its rounds the inventory holds.
void TraceRounds(qcShip& ship, const char* when)
{
    const qcInventory* inventory = qcInventory::Instance();
    const KiSim::tSubsimArray& subsims = ship.SubsimArray();
    for (unsigned i = 0; i < subsims.Count(); ++i) {
        const KcSubsim* subsim = subsims[i];
        if (!KObjectCast<qcSlugThrower>(subsim) && !KObjectCast<qcMagazine>(subsim)) {
            continue;
        }
        const KcString rounds =
            subsim->IsProperty("projectile_template") ? subsim->Property("projectile_template").String() : KcString();
        const int type = inventory ? inventory->CargoTypeFromShipSystemTemplate(rounds) : -1;
        KTrace(1, "Harness loadout %s system %u %s rounds %d of %s held %d\n", when, i,
               subsim->TemplateName().CString(), subsim->Property("ammo_count").Int(true),
               rounds.IsEmpty() ? "none" : rounds.CString(), type != -1 ? inventory->NumberOfCargoType(type) : -1);
    }
}

unsigned GunLinks(qcShip& ship)
{
    unsigned links = 0;
    for (const KcSubsim* subsim : ship.SubsimArray()) {
        const auto* link = KObjectCast<qcWeaponLink>(subsim);
        links += link && link->LinkType() == qcWeaponLink::LT_Guns ? 1 : 0;
    }
    return links;
}
}  // namespace

qcShip* CreateHarnessLoadoutShip(int preset)
{
    qcInventory* inventory = qcInventory::Instance();
    qcLoadout* loadout = qcLoadout::Instance();
    if (!inventory || !loadout || preset < qcLoadout::L_Standard || preset > qcLoadout::L_ECM) {
        KTrace(0, "Harness loadout %d refused\n", preset);
        return nullptr;
    }
    inventory->AddFastAttackShip();
    RegisterHarnessAmmoTypes(*loadout, *inventory);
    if (!loadout->SetShip(loadout_ship)) {
        return nullptr;
    }
    loadout->CalculateLoadout(static_cast<qcLoadout::eLoadout>(preset));
    qcShip* ship = loadout->CreatePlayerShip();
    if (!ship) {
        KTrace(0, "Harness loadout %d built no ship\n", preset);
        return nullptr;
    }
    KTrace(1, "Harness loadout built preset %d ship %s good to go %d gun links %u\n", preset,
           qcLoadout::m_template_ini[loadout_ship].CString(), loadout->GoodToGo() ? 1 : 0, GunLinks(*ship));
    TraceRounds(*ship, "loaded");
    return ship;
}

void StripHarnessLoadoutShip(qcShip& ship)
{
    qcLoadout* loadout = qcLoadout::Instance();
    if (!loadout || !loadout->LoadoutActive()) {
        return;
    }
    TraceRounds(ship, "aboard");
    loadout->StripShip(&ship);
    TraceRounds(ship, "stripped");
}
