/*
 * Sets up ships for a multiplayer game and handles the weapons they gain from power-ups.
 * SetShipLimits marks two guns as mounts; AddPowerupWeapon later finds those marks, places the new
 * weapon at one of them and records where it came from. RemovePowerupWeapons reads that record and
 * creates the power-ups again as sims. The record is a process-wide table keyed by player, while
 * ships of no player carry it as properties on their weapons. The other natives set network roles
 * and flags, attach AI pilots, and change ammo, health, speed and repair.
 */
#include "packages/qmultiplay/Ships.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/utils/Random.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/core/PowerUp.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Autorepair.h"
#include "game/systems/Gun.h"
#include "game/systems/Magazine.h"
#include "game/systems/WeaponLink.h"
#include "packages/frame/NativeCells.h"
#include "packages/qmultiplay/ServerControl.h"

namespace qmultiplay
{
namespace
{
constexpr unsigned flag_networked = 0x10;
constexpr unsigned flag_keep_uninteresting = 0x40;
constexpr unsigned flag_transmit = 0x100;
constexpr unsigned flag_update = 0x400;
constexpr float arcade_acceleration = 4.0f;
constexpr float respawn_disruption_seconds = 2.5f;
constexpr unsigned pilot_x_arguments_with_wimpy_script = 8;

// SetShipLimits writes the two mount marks and AddPowerupWeapon looks for them, so a ship that was
// not marked first offers no mount for a collected weapon.
constexpr const char* mount1_property = "mp_is_mountpoint1";
constexpr const char* mount2_property = "mp_is_mountpoint2";
constexpr const char* powerup_property = "mp_powerup";
constexpr const char* powerup_mount_property = "mp_powerup_mountpoint";
// Used only on weapons of ships without a player key, whose templates have no place in the table.
constexpr const char* powerup_resource_property = "mp_powerup_resource";
constexpr const char* ammo_property = "ammo_count";
constexpr const char* max_ammo_property = "max_ammo_count";
constexpr const char* repair_rate_property = "autorepair_rate";

// The weapons a player collected from power-ups and the power-ups' templates,
// in the order collected. Weapons are kept by id: the ship may lose them.
struct sPowerupRecord
{
    std::vector<unsigned> m_weapons;
    std::vector<KcString> m_templates;
};

// One record for each player key: the client index on a server, 0 elsewhere. A record grows with
// each weapon kept and lasts until RemovePowerupWeapons erases it.
std::map<int, sPowerupRecord>& PowerupTable()
{
    static std::map<int, sPowerupRecord> table;
    return table;
}

// False without a device. A game that is neither a server nor a client session answers false here
// and in IsClientSession, and the code below treats it as a local game.
bool IsServerSession()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return device && device->IsServerSession();
}

bool IsClientSession()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return device && device->IsClientSession();
}

void SetFlags(KiSim& sim, std::initializer_list<unsigned> flags)
{
    for (unsigned flag : flags) {
        sim.SetSimFlag(flag);
    }
}

// Turning a flag on also makes the sim a networked one owned by the server. Turning it off clears
// just that flag; the role and the networked flag stay, so the other kind of sending goes on
// undisturbed.
void SendToClients(KiSim& sim, unsigned flag, bool on)
{
    if (on) {
        sim.SetSimFlag(flag);
        sim.SetNetRole(KiSim::net_role_server_sim);
        sim.SetSimFlag(flag_networked);
    } else {
        sim.ClearSimFlag(flag);
    }
}

// Each subsim of the sim that is a T, in order.
template<class T, class Visit>
void ForEach(KiSim& sim, Visit visit)
{
    // The order matters to callers: SetShipLimits takes the first two guns, and MarkedWeapon keeps
    // the last match.
    for (KiSim::tSubsimIterator it = sim.Subsims(); !it.IsDone(); it.Next()) {
        if (T* p_subsim = KObjectCast<T>(it.Current())) {
            visit(*p_subsim);
        }
    }
}

bool IsTrue(const KcObject& object, const char* property)
{
    // The property is read only if it exists, so a missing mark counts as false.
    return object.IsProperty(property) && static_cast<bool>(object.Property(property));
}

// The last weapon that carries the mark, or null.
qiWeapon* MarkedWeapon(qcShip& ship, const char* property)
{
    qiWeapon* marked = nullptr;
    ForEach<KcSubsim>(ship, [&](KcSubsim& subsim) {
        if (IsTrue(subsim, property)) {
            marked = KObjectCast<qiWeapon>(&subsim);
        }
    });
    return marked;
}

// An int property moved by an amount, kept within an int.
int Sum(int value, std::int64_t amount)
{
    // Added in 64 bits so that the sum cannot overflow before it is clamped: 2147483647 plus 10
    // becomes 2147483657 and is cut back to 2147483647.
    const std::int64_t sum = value + amount;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Moves the hit points by a fraction of the maximum and keeps them between 0 and that maximum.
// With 150 of 200 points, 0.5 gives 250 and is cut to 200, while -1 gives -50 and becomes 0.
template<class System>
void AddHealthTo(System& system, float fraction)
{
    const float raised = system.HitPoints() + system.MaxHitPoints() * fraction;
    // Written as a negated comparison so that a NaN also ends as 0.
    system.SetHitPoints(!(raised > 0) ? 0.0f : std::min(raised, system.MaxHitPoints()));
}

// Leaves a ship that has a pilot alone. The out parameter is null in that case, which is how
// callers tell a new pilot from one already there.
void AttachAIPilotWhenNone(qcShip& ship, qcAIPilot*& attached)
{
    attached = nullptr;
    if (!ship.Pilot()) {
        attached = new qcAIPilot();
        ship.AttachPilot(attached);
    }
}

// The number of primary entries of the pilot's weapon list.
unsigned PrimaryCount(const qcPlayerPilot& pilot)
{
    unsigned count = 0;
    for (unsigned i = 0; i < pilot.Weapons().Count(); ++i) {
        const unsigned id = pilot.Weapons()[i];
        const qiWeapon* weapon = KObjectCast<qiWeapon>(id);
        const qcWeaponLink* link = KObjectCast<qcWeaponLink>(id);
        // An entry's id may stand for a single weapon or for a link of several, so both casts are
        // tried. An id that is neither, or no longer exists, is not counted.
        const bool primary = (weapon && weapon->FireChannel() == qiWeapon::FC_Primary) ||
                             (link && link->FireChannel() == qiWeapon::FC_Primary);
        count += primary ? 1 : 0;
    }
    return count;
}

// The weapon of the pilot's primary entry: a link stands for its first
// weapon, since linking again makes the link anew. 0 for none.
unsigned PrimaryWeaponOf(const qcPlayerPilot& pilot)
{
    const unsigned primary = pilot.PrimaryWeapon();
    const qcWeaponLink* link = KObjectCast<qcWeaponLink>(primary);
    const qiWeapon* first = link ? link->FirstWeapon() : nullptr;
    return link ? (first ? first->ID() : 0u) : primary;
}

// Whether the primary entry is the weapon or the link it belongs to.
bool IsPrimary(const qcPlayerPilot& pilot, unsigned weapon_id)
{
    const unsigned primary = pilot.PrimaryWeapon();
    const qiWeapon* weapon = KObjectCast<qiWeapon>(weapon_id);
    return primary == weapon_id || (weapon && weapon->Link() && weapon->Link()->ID() == primary);
}

// Steps the pilot's primary selection until it is the weapon (or its link),
// at most once per primary entry.
void CyclePrimaryTo(qcPlayerPilot& pilot, unsigned weapon_id)
{
    // The cached list must be renewed first, because callers have just added, deleted or linked
    // weapons.
    pilot.RecacheWeapons();
    // Bounds the loop when the weapon is not among the primary entries: with three entries the
    // selection is stepped three times at most.
    const unsigned most = PrimaryCount(pilot);
    for (unsigned i = 0; i < most && !IsPrimary(pilot, weapon_id); ++i) {
        pilot.CyclePrimaryWeapon();
    }
}

// Where a power-up's weapon goes on the ship: a mount, or none; a missile
// for a magazine of its name fills that magazine instead.
qiWeapon* ChoosePlace(qcShip& ship, qiWeapon& weapon, qiWeapon* mount1, qiWeapon* mount2)
{
    if (weapon.FireChannel() == qiWeapon::FC_Secondary) {
        qcMissileMagazine* magazine = nullptr;
        ForEach<qcMissileMagazine>(ship, [&](qcMissileMagazine& m) {
            if (m.Name() == weapon.Name()) {
                magazine = &m;
            }
        });
        if (magazine) {
            if (weapon.IsProperty(ammo_property)) {
                const int filled = Sum(static_cast<int>(magazine->Property(ammo_property)),
                                       static_cast<int>(weapon.Property(ammo_property)));
                const int most = static_cast<int>(magazine->Property(max_ammo_property));
                magazine->SetProperty(ammo_property, KcValue(std::max(most, filled)));
            }
            // The null place tells AddPowerupWeapon not to mount the weapon; its ammo has gone to
            // the magazine, and the weapon object is then deleted.
            return nullptr;
        }
        // Any other missile goes to one of the two mounts at random, an odd number choosing the
        // first.
        return KRand() % 2 ? mount1 : mount2;
    }
    // The new weapon is not on the ship yet and is not counted. None of its name means the first
    // mount, one means the second, and with two there is no place left.
    unsigned same = 0;
    ForEach<KcSubsim>(ship, [&](KcSubsim& subsim) { same += subsim.Name() == weapon.Name() ? 1 : 0; });
    if (same >= 2) {
        return nullptr;
    }
    return same == 1 ? mount2 : mount1;
}

// The player key of the ship: its client index on the server (-1 for a ship
// of no player), 0 elsewhere.
int PlayerKey(const qcShip& ship)
{
    if (!IsServerSession()) {
        return 0;
    }
    const KcServer* server = Server();
    // In a server session a missing server is treated like a ship of no player.
    return server ? server->ClientIndexFromID(ship.ID()) : -1;
}

// Discards a weapon that found no place. The relinking before this call may have changed the
// selection, so a client is moved back to the primary weapon it had.
void ForgetWeapon(qiWeapon* weapon, unsigned remembered)
{
    delete weapon;
    qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (IsClientSession() && pilot) {
        CyclePrimaryTo(*pilot, remembered);
    }
}

void KeepWeapon(int key, qiWeapon& weapon, const qcPowerUp& powerup, bool at_mount1)
{
    // A ship of no player has no row in the table, so the template is stored on the weapon, where
    // RemovePowerupWeapons finds it by its mark.
    if (key == -1) {
        weapon.AddUserProperty(powerup_resource_property, KcValue(powerup.TemplateName()));
    } else {
        sPowerupRecord& record = PowerupTable()[key];
        record.m_weapons.push_back(weapon.ID());
        record.m_templates.push_back(powerup.TemplateName());
    }
    weapon.AddUserProperty(powerup_mount_property, KcValue(at_mount1));
}

void ReturnCreated(KcArgs& args, const std::vector<KcString>& templates)
{
    KcList<unsigned> created;
    for (const KcString& name : templates) {
        // A template that yields no sim is left out, so the answered list can be shorter than the
        // record.
        if (const KiSim* sim = KiSim::Create(name)) {
            created.AddTail(sim->ID());
        }
    }
    QReturnList(args, created);
}
}  // namespace

void SetShipLimits(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        return;
    }
    const KcClient* client = KcClient::Instance();
    // Either side can call for arcade mode: the client by its own state, the server by its query
    // setting, which counts only while a server exists. An acceleration of 50 then becomes a
    // maximum of 200.
    if ((client && client->ArcadeMode()) || (Server() && KcServer::QueryArcadeMode())) {
        ship->SetMaximumAcceleration(ship->Acceleration() * arcade_acceleration);
    }
    // Only the server's own ships in a server session and player ships go on to get mount marks;
    // the arcade acceleration above applies to others too.
    const bool hosted_bot = IsServerSession() && ship->NetRole() == KiSim::net_role_server_sim;
    if (!hosted_bot && !ship->IsPlayerShip()) {
        return;
    }
    qiGun* gun1 = nullptr;
    qiGun* gun2 = nullptr;
    // Remembers the first two guns in subsim order. Further guns stay unmarked, and a ship with
    // one gun gets only the first mount.
    ForEach<qiGun>(*ship, [&](qiGun& gun) {
        if (!gun1) {
            gun1 = &gun;
        } else if (!gun2 && &gun != gun1) {
            gun2 = &gun;
        }
    });
    if (gun1) {
        gun1->AddUserProperty(mount1_property, KcValue(true));
    }
    if (gun2) {
        gun2->AddUserProperty(mount2_property, KcValue(true));
    }
}

void SetPlayerShip(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        // A script always gets an answer here, false when argument 0 is no ship.
        QReturnBool(args, false);
        return;
    }
    ship->SetName(QArgString(args, 1));
    ship->SetNetRole(KiSim::net_role_client_owned);
    SetFlags(*ship, {flag_networked, flag_transmit, flag_update});
    // The ship is named and flagged even without a client; only the registration as the client's
    // own player is left out then.
    if (KcClient* client = KcClient::Instance()) {
        client->AddOwnPlayer(ship->ID(), QArgID(args, 2));
    }
    QReturnBool(args, true);
}

void SetTransmitFlag(KcArgs& args, KcScriptTask&)
{
    if (qiSim* sim = QArgObject<qiSim>(args, 0)) {
        SendToClients(*sim, flag_transmit, QArgBool(args, 1));
    }
}

void SetUpdateFlag(KcArgs& args, KcScriptTask&)
{
    if (qiSim* sim = QArgObject<qiSim>(args, 0)) {
        SendToClients(*sim, flag_update, QArgBool(args, 1));
    }
}

void AddAIShip(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        return;
    }
    ship->SetNetRole(KiSim::net_role_server_sim);
    SetFlags(*ship, {flag_networked, flag_transmit, flag_update, flag_keep_uninteresting});
    qcAIPilot* attached = nullptr;
    AttachAIPilotWhenNone(*ship, attached);
    // True is written only when a pilot was attached by this call. A ship that already had one
    // still gets its role and flags, but no result.
    if (attached) {
        QReturnBool(args, true);
    }
}

void InstallAIPilot(KcArgs& args, KcScriptTask&)
{
    if (qcShip* ship = QArgObject<qcShip>(args, 0)) {
        qcAIPilot* attached = nullptr;
        AttachAIPilotWhenNone(*ship, attached);
    }
}

void InstallAIPilotX(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    qcAIPilot* pilot = nullptr;
    if (ship) {
        AttachAIPilotWhenNone(*ship, pilot);
    }
    // The settings below go only to a pilot made by this call; one that was there before keeps its
    // own.
    if (!pilot) {
        return;
    }
    // The numbers of arguments 1 to 3 are set first, then the texts of arguments 4 to 6 through
    // the overload of the same name.
    pilot->SetIgnoreFightFlee(QArgFloat(args, 1), QArgFloat(args, 2));
    pilot->SetWimpy(QArgFloat(args, 3));
    pilot->SetIgnoreFightFlee(QArgString(args, 4), QArgString(args, 5), QArgString(args, 6));
    // Argument 7 is optional and is read only when exactly eight arguments were given.
    if (args.Count() == pilot_x_arguments_with_wimpy_script) {
        pilot->SetWimpy(QArgString(args, 7));
    }
}

void ClientAddRespawnEffect(KcArgs& args, KcScriptTask&)
{
    if (qcShip* ship = QArgObject<qcShip>(args, 0)) {
        ship->Disrupt(respawn_disruption_seconds, true);
    }
}

void AddAmmo(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        return;
    }
    const int amount = QArgInt(args, 1);
    // Reaches every subsim with an ammo count, whatever its class. A negative amount takes ammo
    // away.
    ForEach<KcSubsim>(*ship, [&](KcSubsim& subsim) {
        if (subsim.IsProperty(ammo_property)) {
            subsim.SetProperty(ammo_property, KcValue(Sum(static_cast<int>(subsim.Property(ammo_property)), amount)));
        }
    });
}

void AddHealth(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        return;
    }
    const float fraction = QArgFloat(args, 1);
    // The ship and each of its systems gain the same share of their own maximum: 0.25 adds 100
    // points to a hull of 400 and 10 to a system of 40.
    AddHealthTo(*ship, fraction);
    ForEach<qiShipSystem>(*ship, [&](qiShipSystem& system) { AddHealthTo(system, fraction); });
}

void ChangeMaxSpeed(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    const float factor = QArgFloat(args, 1);
    // A factor of 0, a negative one or a NaN is ignored. The speed is worked out from BaseSpeed()
    // and not from the current maximum, so repeated calls do not multiply one another.
    if (ship && factor > 0) {
        ship->SetMaximumSpeed(ship->BaseSpeed() * factor);
    }
}

void AutoRepair(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        return;
    }
    const bool on = QArgBool(args, 1);
    ForEach<qcAutorepair>(*ship, [&](qcAutorepair& repair) {
        // Switching off keeps the system on the ship and sets its rate to 0. Switching on goes
        // through Connect, since the former rate is not remembered here.
        if (on) {
            repair.Connect(ship);
        } else {
            repair.SetProperty(repair_rate_property, KcValue(0.0f));
        }
    });
}

void ChangeWeaponFireRate(KcArgs&, KcScriptTask&) {}

void LinkShipWeapons(KcArgs& args, KcScriptTask&)
{
    if (qcShip* ship = QArgObject<qcShip>(args, 0)) {
        ship->LinkWeapons();
    }
}

void UnlinkShipWeapons(KcArgs& args, KcScriptTask&)
{
    if (qcShip* ship = QArgObject<qcShip>(args, 0)) {
        ship->UnlinkWeapons();
    }
}

// Makes the power-up's weapon, takes the ship's links apart, places the weapon, links again and
// then either records it or discards it. Until the ship has accepted the weapon, this method owns
// it and must delete it on every way out.
void AddPowerupWeapon(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    const qcPowerUp* powerup = QArgObject<qcPowerUp>(args, 1);
    if (!ship || !powerup) {
        return;
    }
    KcSubsim* made = KcSubsim::Create(powerup->Resource());
    // A resource that makes some other subsim gives null here, and that subsim is deleted through
    // the first pointer.
    qiWeapon* weapon = KObjectCast<qiWeapon>(made);
    if (!weapon) {
        delete made;
        return;
    }
    qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    // Read before the links are taken apart, because the primary entry may be a link that no
    // longer exists afterwards.
    const unsigned remembered = IsClientSession() && pilot ? PrimaryWeaponOf(*pilot) : 0;
    ship->UnlinkWeapons();
    qiWeapon* mount1 = MarkedWeapon(*ship, mount1_property);
    qiWeapon* mount2 = MarkedWeapon(*ship, mount2_property);
    qiWeapon* place = ChoosePlace(*ship, *weapon, mount1, mount2);
    // Without the mount it was meant for, the weapon is not added either.
    ship->AddSubsimAtSubsim(place, weapon);
    // The ship itself is asked whether it took the weapon, and the links are restored whatever the
    // answer.
    const bool added = ship->IsSubsim(weapon);
    ship->LinkWeapons();
    weapon->AddUserProperty(powerup_property, KcValue(true));
    const int key = PlayerKey(*ship);
    if (!added) {
        ForgetWeapon(weapon, remembered);
        return;
    }
    // Outside a server session the local player's weapon list is renewed, and a new primary weapon
    // is selected at once. Secondary weapons leave the selection as it was.
    if (!IsServerSession() && ship->IsPlayerShip() && pilot) {
        pilot->RecacheWeapons();
        if (weapon->FireChannel() == qiWeapon::FC_Primary) {
            CyclePrimaryTo(*pilot, weapon->ID());
        }
    }
    KeepWeapon(key, *weapon, *powerup, place == mount1);
}

void RemovePowerupWeapons(KcArgs& args, KcScriptTask&)
{
    qcShip* ship = QArgObject<qcShip>(args, 0);
    if (!ship) {
        // An empty list is written even without a ship, so a script can walk the result unchecked.
        QReturnList(args, KcList<unsigned>());
        return;
    }
    const int key = PlayerKey(*ship);
    // For a ship of no player the templates are gathered from its marked weapons, and argument 1
    // is not consulted.
    if (key == -1) {
        std::vector<KcString> templates;
        ForEach<qiWeapon>(*ship, [&](qiWeapon& weapon) {
            if (IsTrue(weapon, powerup_property)) {
                templates.push_back(weapon.Property(powerup_resource_property));
            }
        });
        ReturnCreated(args, templates);
        return;
    }
    std::vector<KcString> templates;
    const auto found = PowerupTable().find(key);
    if (found != PowerupTable().end()) {
        // Argument 1 decides only whether the power-ups are created again. The player's record is
        // erased either way, so a second call finds nothing and answers an empty list.
        if (QArgBool(args, 1)) {
            // Copied out before the erase below, which destroys the record that holds them.
            templates = found->second.m_templates;
        }
        PowerupTable().erase(found);
    }
    ReturnCreated(args, templates);
}
}  // namespace qmultiplay
