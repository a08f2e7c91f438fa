// The package of the operations on ships: creation, player and AI pilots,
// reactions and skill, targets and attackers, disruption, docking, healing,
// the player's reset and the hyperspace tracker.
#include <algorithm>
#include <cmath>

#include "engine/utils/Debug.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/player/Loadout.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/CPU.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Reactor.h"
#include "game/systems/Sensor.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// Carries out script calls on ships: a native turns its argument cells into engine objects, calls
// the ship or one of its parts, and writes the answer as the return value. Natives whose first
// argument is a ship mostly pass through WithShip, which resolves the handle and hands the
// operation a reference; the others look up a ship, the player pilot or the loadout themselves. No
// state is kept here between calls: it lives in the ship, its pilot and systems, and the player's
// singletons. When a part is absent, a native either answers false, zero, null or an empty list,
// or leaves the return value unwritten, so the two cases must be kept apart when one is changed.
extern const char q_package_name[] = "qShip";

namespace
{
// Module 0x192: this package.
constexpr unsigned error_no_ship = 0x1920001;
// A single bit, tested against the mask of programs that the ship's computer reports; it is not an
// index.
constexpr unsigned hyperspace_tracker_program = 0x800;
// Five bits (0x200, 0x10, 0x8, 0x4 and 0x1) that Heal clears together on a system; flags outside
// the mask keep their values.
constexpr unsigned healed_system_flags = 0x21D;
// Pi / 180, for angular accelerations held in degrees: 90 becomes about 1.5708.
constexpr float radians_per_degree = 0.017453292f;

// A native on the ship its first argument names; a bad handle writes
// nothing.
template<void (*operation)(KcArgs& args, qcShip& ship)>
void WithShip(KcArgs& args, KcScriptTask&)
{
    if (qcShip* p_ship = QArgObject<qcShip>(args, 0)) {
        operation(args, *p_ship);
    }
}

// Gives the ship the pilot controls at the moment, which during a remote link is the remote
// vessel; FindPlayerShip asks for TrueShip instead. Null without a player pilot or a ship.
qcShip* PlayerShip()
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    return p_pilot ? p_pilot->Ship() : nullptr;
}

// Compares pilot objects rather than ships, so the answer follows whoever is installed in this
// ship now.
bool IsFlownByPlayer(const qcShip& ship)
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    // Without the null test, a ship with no pilot would match a missing player pilot and count as
    // flown by the player.
    return p_pilot && ship.Pilot() == p_pilot;
}

// The player's weapons are the player's; any other ship's fire at its
// contacts under AI control.
void WeaponsByPilot(qcShip& ship)
{
    if (IsFlownByPlayer(ship)) {
        ship.ConfigureWeaponsForPlayer();
    } else {
        ship.ConfigureWeaponsForAI(nullptr);
    }
}

// An AI pilot carrying out an attack order keeps the weapons as they are.
bool IsAttacking(const qcShip& ship)
{
    // A ship without an AI pilot, or whose AI pilot has no current order, counts as not attacking,
    // so the weapon natives go ahead.
    const qcAIPilot* p_pilot = ship.GameAIPilot();
    const qcAIOrder* p_order = p_pilot ? p_pilot->CurrentOrder() : nullptr;
    return p_order && p_order->Agent() == qcAIOrder::A_Attack;
}

// WithShip has already done the conversion, so handing the same ship back is the whole cast; an
// object that is no ship leaves the return value unwritten.
void Cast(KcArgs& args, qcShip& ship)
{
    QReturnObject(args, &ship);
}

// Whatever the template makes that is no ship goes at once.
void Create(KcArgs& args, KcScriptTask&)
{
    KiSim* p_sim = KiSim::Create(QArgString(args, 0));
    qcShip* p_ship = KObjectCast<qcShip>(p_sim);
    if (!p_ship) {
        // The cast fails both for a template that made nothing and for one that made another kind
        // of sim; deleting null is harmless, so one path serves both. No return value is written
        // here, unlike in CreatePlayerShip.
        delete p_sim;
        return;
    }
    p_ship->SetName(QArgString(args, 1));
    QReturnObject(args, p_ship);
}

// Registered without WithShip, because a bad handle has to produce false here, not silence.
void IsTrueShip(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, QArgObject<qcShip>(args, 0) != nullptr);
}

// Resolves the handle itself so that a bad one signals an error, where WithShip would pass over it
// quietly.
void InstallPlayerPilot(KcArgs& args, KcScriptTask&)
{
    if (qcShip* p_ship = QArgObject<qcShip>(args, 0)) {
        qcClient::SetPlayerShip(p_ship);
    } else {
        KDebugSignalError(error_no_ship);
    }
}

void CreatePlayerShip(KcArgs& args, KcScriptTask&)
{
    qcLoadout* p_loadout = qcLoadout::Instance();
    qcShip* p_ship = p_loadout ? p_loadout->CreatePlayerShip() : nullptr;
    if (!p_ship) {
        // A missing loadout and a loadout that made no ship both end here, with an explicit zero
        // for the script to test.
        args.SetReturnValue(0u);
        return;
    }
    p_ship->SetName(QArgString(args, 0));
    qcClient::SetPlayerShip(p_ship);
    QReturnObject(args, p_ship);
}

void CreateTurretFighters(KcArgs& args, KcScriptTask&)
{
    // Holds ids rather than pointers. The list is returned even without a loadout, so the script
    // then gets an empty list.
    KcList<unsigned> ids;
    if (qcLoadout* p_loadout = qcLoadout::Instance()) {
        for (const qcShip* p_ship : p_loadout->CreateTurretFighters()) {
            ids.AddTail(p_ship->ID());
        }
    }
    QReturnList(args, ids);
}

// The reaction settings go to an AI pilot only; a missing script name is an
// empty one.
void InstallAIPilot(KcArgs& args, qcShip& ship)
{
    // Runs before the pilot is read, so that the settings below go to the pilot the ship has after
    // this call, not to an earlier one.
    qcClient::SetAIShip(&ship);
    qcAIPilot* p_pilot = ship.GameAIPilot();
    if (!p_pilot) {
        return;
    }
    // The setters are overloaded: arguments 1 to 3 are numbers, while 4 to 7 are script names for
    // the same two reactions. Swapping argument positions between the groups would still compile.
    p_pilot->SetIgnoreFightFlee(QArgFloat(args, 1), QArgFloat(args, 2));
    p_pilot->SetWimpy(QArgFloat(args, 3));
    p_pilot->SetIgnoreFightFlee(QArgString(args, 4), QArgString(args, 5), QArgString(args, 6));
    p_pilot->SetWimpy(QArgString(args, 7));
}

void SetPilotSkillLevel(KcArgs& args, qcShip& ship)
{
    if (qcAIPilot* p_pilot = ship.GameAIPilot()) {
        p_pilot->SetSkillLevel(QArgFloat(args, 1));
    }
}

void PilotSkillLevel(KcArgs& args, qcShip& ship)
{
    // A ship flown by the player, or by nobody, has no skill to report, and the return value is
    // then left unwritten.
    if (const qcAIPilot* p_pilot = ship.GameAIPilot()) {
        args.SetReturnValue(p_pilot->SkillLevel());
    }
}

void RemovePilot(KcArgs&, qcShip& ship)
{
    ship.DetachPilot();
}

void CurrentTarget(KcArgs& args, qcShip& ship)
{
    const qiContactList* p_list = ship.ContactList();
    const qcContact* p_target = p_list ? p_list->Target() : nullptr;
    // Zero stands for no target, whether the ship has no contact list or the list has nothing
    // targeted.
    QReturnID(args, p_target ? p_target->m_id : 0);
}

void Attacked(KcArgs& args, qcShip& ship)
{
    QReturnBool(args, ship.WasAttacked(true));
}

void LastAttacker(KcArgs& args, qcShip& ship)
{
    QReturnID(args, ship.LastAggressor(false));
}

void HasFired(KcArgs& args, qcShip& ship)
{
    QReturnBool(args, ship.HasFired(true));
}

void LastFireTarget(KcArgs& args, qcShip& ship)
{
    QReturnID(args, ship.LastFireTarget(false));
}

void IsInLDS(KcArgs& args, qcShip& ship)
{
    const qcLDSDrive* p_drive = ship.LDSDrive();
    QReturnBool(args, p_drive && p_drive->IsEngaged());
}

// No name generator: always the empty name.
void RandomName(KcArgs& args, KcScriptTask&)
{
    // Tests the raw id only, so an id that is not zero but names no ship raises no error. The
    // native carries on after the error and still returns a string.
    if (QArgID(args, 0) == 0) {
        KDebugSignalError(error_no_ship);
    }
    QReturnString(args, KcString());
}

// Returns the player's own ship even while another vessel is piloted through a remote link, which
// is where it differs from PlayerShip.
void FindPlayerShip(KcArgs& args, KcScriptTask&)
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    QReturnObject(args, p_pilot ? p_pilot->TrueShip() : nullptr);
}

void DisruptLDSDrive(KcArgs& args, qcShip& ship)
{
    if (qcLDSDrive* p_drive = ship.LDSDrive()) {
        p_drive->Scramble(QArgFloat(args, 1));
    }
}

void Disrupt(KcArgs& args, qcShip& ship)
{
    ship.Disrupt(QArgFloat(args, 1), QArgBool(args, 2));
}

void CancelDisrupt(KcArgs&, qcShip& ship)
{
    ship.EndDisruption();
}

void PercentageThrusterEmission(KcArgs& args, qcShip& ship)
{
    // Turns the ratio into a percentage: 0.25 is returned as 25.
    args.SetReturnValue(ship.ThrusterRatio() * 100);
}

// Full at no range; fading to nothing at the range, or faster squared.
void BrightnessOf(KcArgs& args, qcShip& ship)
{
    const KiSim* p_viewer = QArgObject<KiSim>(args, 1);
    if (!p_viewer) {
        return;
    }
    // Positions in different worlds share no common space, so no distance is taken and the ship
    // counts as unseen.
    if (p_viewer->World() != ship.World()) {
        args.SetReturnValue(0.0f);
        return;
    }
    const float range = QArgFloat(args, 2);
    // Keeps a range of zero, or nearly zero, out of the division below; such a range means no
    // fading at all.
    if (std::fabs(range) < 0.000001f) {
        args.SetReturnValue(ship.Brightness());
        return;
    }
    const double distance = (ship.Position() - p_viewer->Position()).Length();
    // At distance 250 and range 1000, t is 0.25 and three quarters of the brightness is left. The
    // clamp holds the result at zero beyond the range, and a negative range gives t = 0, hence
    // full brightness.
    float t = std::clamp(static_cast<float>(distance / range), 0.0f, 1.0f);
    if (QArgBool(args, 3)) {
        // Squaring a t between 0 and 1 makes it smaller, so the ship stays brighter inside the
        // range: 0.25 becomes 0.0625, leaving 0.9375 of the brightness. Both curves still reach
        // zero at the range itself.
        t *= t;
    }
    args.SetReturnValue(ship.Brightness() * (1 - t));
}

void Dock(KcArgs& args, qcShip& ship)
{
    // Without a valid second sim neither this native nor Undock writes a result, so false is
    // returned only when the ship itself reports it.
    if (qiSim* p_other = QArgObject<qiSim>(args, 1)) {
        QReturnBool(args, ship.Dock(p_other));
    }
}

void Undock(KcArgs& args, qcShip& ship)
{
    if (qiSim* p_other = QArgObject<qiSim>(args, 1)) {
        QReturnBool(args, ship.Undock(p_other, false, false));
    }
}

void UndockSelf(KcArgs&, qcShip& ship)
{
    ship.Undock(false, false);
}

// Each ship system of the ship, in order.
template<class Visit>
void ForEachSystem(qcShip& ship, Visit visit)
{
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        // Subsims that are not ship systems fail the cast and are skipped, so the visitor can take
        // a reference without a null test.
        if (qiShipSystem* p_system = KObjectCast<qiShipSystem>(it.Current())) {
            visit(*p_system);
        }
    }
}

// Restores the ship first and its systems afterwards, since hull and systems keep separate hit
// points and healing one does not fill the other.
void Heal(KcArgs&, qcShip& ship)
{
    ship.SetHitPoints(ship.MaxHitPoints());
    ship.SetKilled(false);
    ship.ResetHeat();
    ship.ReloadAvatar();
    // Called without asking IsAttacking, unlike in WeaponTargetsFromContactList, so an AI ship's
    // weapons are configured anew even during an attack order.
    WeaponsByPilot(ship);
    ForEachSystem(ship, [](qiShipSystem& system) {
        system.SetHitPoints(system.MaxHitPoints());
        system.Flags().Clear(healed_system_flags);
    });
}

void ResetPlayer(KcArgs&, KcScriptTask&)
{
    // A static setting shared by ship systems, not one belonging to a ship, so it is evenly split,
    // in thirds that add up to one, even when the player has no ship and the rest is skipped.
    qiShipSystem::SetTRIPosition(1.0f / 3, 1.0f / 3, 1.0f / 3);
    qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    // The ship controlled at the moment: during a remote link the reactor and systems reset below
    // are those of the remote vessel.
    qcShip* p_ship = p_pilot ? p_pilot->Ship() : nullptr;
    if (!p_ship) {
        return;
    }
    if (qcReactor* p_reactor = p_ship->Reactor()) {
        p_reactor->SetTargetLevel(1);
    }
    if (qcPlayerContactList* p_contacts = qcPlayerContactList::Instance()) {
        // The navigation target is cleared only if one is set; id 0 means none, both here and in
        // TargetSim below.
        if (p_contacts->UserNavTarget()) {
            p_contacts->SetUserNavTarget(0);
        }
        p_contacts->TargetSim(0);
    }
    p_pilot->RemoveAutopilot();
    p_pilot->EnableZoom(false);
    p_pilot->CycleToBestWeapon();
    p_pilot->ClearLDSFlag();
    p_pilot->ResetYoke();
    p_pilot->ClearAutoPilotCommandInitiated();
    ForEachSystem(*p_ship, [](qiShipSystem& system) { system.ResetOnOff(); });
}

void IsFreeWithoutPilot(KcArgs& args, qcShip& ship)
{
    QReturnBool(args, ship.IsDrifting());
}

// Sets the drift state that IsFreeWithoutPilot reads back.
void SetFreeWithoutPilot(KcArgs& args, qcShip& ship)
{
    ship.EnableDrift(QArgBool(args, 1));
}

void MaxSensorRange(KcArgs& args, qcShip& ship)
{
    // No sensor leaves the return value unwritten rather than zero, so a script cannot take it for
    // a sensor of no range.
    if (const qcSensor* p_sensor = ship.Sensor()) {
        args.SetReturnValue(p_sensor->Range());
    }
}

void WeaponTargetsFromContactList(KcArgs& args, qcShip& ship)
{
    // False tells the script that an attack order is in force and the weapons were left untouched;
    // LockDownWeapons answers the same way.
    if (IsAttacking(ship)) {
        QReturnBool(args, false);
        return;
    }
    WeaponsByPilot(ship);
    QReturnBool(args, true);
}

void LockDownWeapons(KcArgs& args, qcShip& ship)
{
    if (IsAttacking(ship)) {
        QReturnBool(args, false);
        return;
    }
    ship.LockDownWeapons();
    QReturnBool(args, true);
}

void WeaponsUseExplicitTarget(KcArgs& args, qcShip& ship)
{
    qiSim* p_target = QArgObject<qiSim>(args, 1);
    // The target is required even for the player's ship, where it is not used afterwards.
    if (!p_target || IsAttacking(ship)) {
        QReturnBool(args, false);
        return;
    }
    // A ship with an AI pilot, or with no pilot at all, takes the explicit target. One flown by
    // the player gets the player's configuration instead, and the native still answers true.
    if (!ship.GameAIPilot() && IsFlownByPlayer(ship)) {
        ship.ConfigureWeaponsForPlayer();
    } else {
        ship.ConfigureWeaponsForAI(p_target);
    }
    QReturnBool(args, true);
}

void HasHyperSpaceTracker(KcArgs& args, qcShip& ship)
{
    const qcCPU* p_cpu = ship.CPU();
    // The mask test is compared with zero to give a bool; a ship without a computer has no
    // tracker.
    QReturnBool(args, p_cpu && (p_cpu->Programs() & hyperspace_tracker_program) != 0);
}

// What the player ship's computer tracked, through the reader given.
template<unsigned (qcCPU::*tracked)() const>
void PlayerTracked(KcArgs& args, KcScriptTask&)
{
    // Takes no ship argument, so the two natives made from this template read the computer of the
    // ship controlled at the moment. Zero means no ship, no computer, or whatever zero the reader
    // itself returns.
    const qcShip* p_ship = PlayerShip();
    const qcCPU* p_cpu = p_ship ? p_ship->CPU() : nullptr;
    QReturnID(args, p_cpu ? (p_cpu->*tracked)() : 0);
}

void IsDisrupted(KcArgs& args, qcShip& ship)
{
    QReturnBool(args, ship.IsDisrupted());
}

void IsLDSInhibited(KcArgs& args, qcShip& ship)
{
    QReturnBool(args, ship.IsLDSInhibited());
}

void SetAIDisabled(KcArgs& args, qcShip& ship)
{
    ship.SetAIDisabled(QArgBool(args, 1));
}

void IsAIDisabled(KcArgs& args, qcShip& ship)
{
    QReturnBool(args, ship.IsAIDisabled());
}

// A solid box of the ship's mass and size, the torques from its angular
// accelerations.
void RecalculateMOIFromMass(KcArgs&, qcShip& ship)
{
    const float width = ship.Property("width").Float(true);
    const float height = ship.Property("height").Float(true);
    const float length = ship.Property("length").Float(true);
    // The factor shared by the three moments of a solid box, each being mass / 12 times the sum of
    // the squares of the two sides across its axis. With mass 12, width 2, height 3 and length 4,
    // k is 1 and the moments are 25, 20 and 13.
    const float k = ship.Mass() / 12;
    const float ixx = k * (height * height + length * length);
    const float iyy = k * (width * width + length * length);
    const float izz = k * (width * width + height * height);
    const KiSim::tVector accel = ship.AngularAcceleration();
    ship.SetMaxTorque(KiSim::tVector(accel.y * ixx, accel.x * iyy, accel.z * izz) * radians_per_degree);
    // Starting from the identity leaves the off-diagonal terms at zero, which fits a box aligned
    // with the ship's axes; the diagonal ones are all replaced below.
    KiSim::tMatrix inertia{KIdentity};
    inertia.m00 = ixx;
    inertia.m11 = iyy;
    inertia.m22 = izz;
    ship.SetMomentOfInertia(inertia);
}

// Pairs the names scripts call with their functions. An operation taking a ship reference has to
// be wrapped in WithShip to fit the native signature; those entered bare take no ship or deal with
// a bad handle themselves.
const qcNativeTable natives{{"Cast", &WithShip<&Cast>},
                            {"Create", &Create},
                            {"IsTrueShip", &IsTrueShip},
                            {"InstallPlayerPilot", &InstallPlayerPilot},
                            {"CreatePlayerShip", &CreatePlayerShip},
                            {"CreateTurretFighters", &CreateTurretFighters},
                            {"InstallAIPilot", &WithShip<&InstallAIPilot>},
                            {"SetPilotSkillLevel", &WithShip<&SetPilotSkillLevel>},
                            {"PilotSkillLevel", &WithShip<&PilotSkillLevel>},
                            {"RemovePilot", &WithShip<&RemovePilot>},
                            {"CurrentTarget", &WithShip<&CurrentTarget>},
                            {"Attacked", &WithShip<&Attacked>},
                            {"LastAttacker", &WithShip<&LastAttacker>},
                            {"HasFired", &WithShip<&HasFired>},
                            {"LastFireTarget", &WithShip<&LastFireTarget>},
                            {"IsInLDS", &WithShip<&IsInLDS>},
                            {"RandomName", &RandomName},
                            {"FindPlayerShip", &FindPlayerShip},
                            {"DisruptLDSDrive", &WithShip<&DisruptLDSDrive>},
                            {"Disrupt", &WithShip<&Disrupt>},
                            {"CancelDisrupt", &WithShip<&CancelDisrupt>},
                            {"PercentageThrusterEmission", &WithShip<&PercentageThrusterEmission>},
                            {"BrightnessOf", &WithShip<&BrightnessOf>},
                            {"Dock", &WithShip<&Dock>},
                            {"Undock", &WithShip<&Undock>},
                            {"UndockSelf", &WithShip<&UndockSelf>},
                            {"Heal", &WithShip<&Heal>},
                            {"ResetPlayer", &ResetPlayer},
                            {"IsFreeWithoutPilot", &WithShip<&IsFreeWithoutPilot>},
                            {"SetFreeWithoutPilot", &WithShip<&SetFreeWithoutPilot>},
                            {"MaxSensorRange", &WithShip<&MaxSensorRange>},
                            {"WeaponTargetsFromContactList", &WithShip<&WeaponTargetsFromContactList>},
                            {"LockDownWeapons", &WithShip<&LockDownWeapons>},
                            {"WeaponsUseExplicitTarget", &WithShip<&WeaponsUseExplicitTarget>},
                            {"HasHyperSpaceTracker", &WithShip<&HasHyperSpaceTracker>},
                            {"HyperSpaceTrackerContact", &PlayerTracked<&qcCPU::TrackedContact>},
                            {"HyperSpaceTrackerTarget", &PlayerTracked<&qcCPU::TrackedDestination>},
                            {"IsDisrupted", &WithShip<&IsDisrupted>},
                            {"IsLDSInhibited", &WithShip<&IsLDSInhibited>},
                            {"SetAIDisabled", &WithShip<&SetAIDisabled>},
                            {"IsAIDisabled", &WithShip<&IsAIDisabled>},
                            {"RecalculateMOIFromMass", &WithShip<&RecalculateMOIFromMass>}};
}  // namespace
