// The package of the operations on any game sim: type and faction, searches,
// docking, sensor visibility, flags, attack memory, capsule jumps, alien
// infection, explosions, weapon targeting and the player's hostiles.
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/core/ThrusterSim.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/DockPort.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"
#include "packages/qsim/SimSearches.h"

// Backs the natives scripts call on game sims. The table at the end pairs each script name with a
// function, mostly through a wrapper that turns the first argument from a handle into an object
// and does no work when that fails. Natives that must answer for a bad handle too, such as the
// searches, IsDying and WorldName, enter the table without that wrapper and test the handle
// themselves. The functions then read their other arguments by index, call the sim or one of the
// single instances (capsule space, cluster, contact list), and write the result back into the
// arguments. The geometry of the searches is left to the QSims functions.
extern const char q_package_name[] = "qSim";

namespace
{
// A native on the object of class T its first argument names; a bad handle
// writes nothing.
template<class T, void (*operation)(KcArgs& args, T& object)>
void With(KcArgs& args, KcScriptTask&)
{
    // The operation can rely on a live object of type T and reads its own arguments from index 1
    // on. As it is a template argument, each operation gives a separate plain function whose
    // address fits the native table.
    if (T* p_object = QArgObject<T>(args, 0)) {
        operation(args, *p_object);
    }
}
template<void (*operation)(KcArgs& args, qiSim& sim)>
constexpr KcPackage::NativeFunction WithSim = &With<qiSim, operation>;

// A search always gives a new set, empty when it cannot run.
template<KcSet<unsigned> (*search)(const KcArgs& args, const qiSim& centre), unsigned centre_index = 0>
void Search(KcArgs& args, KcScriptTask&)
{
    // The centre is argument 0 except where a set comes first, as in SimsInRadiusFromSet, which
    // passes 1 as centre_index. The set is returned even for a bad centre, so a script can go
    // through the result without testing it.
    const qiSim* p_centre = QArgObject<qiSim>(args, centre_index);
    QReturnSet(args, p_centre ? search(args, *p_centre) : KcSet<unsigned>());
}

// Compares addresses, so it is false for all sims while there is no pilot.
bool IsPlayerShip(const qiSim& sim)
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    return p_pilot && p_pilot->Ship() == &sim;
}

// Gives back a reference, which is why the two fixed names are statics: a local string would be
// gone by the time the caller reads it. A world that is not a star system gives its own name, as
// does a system that has finished loading.
const KcString& WorldNameOf(const KcWorld* p_world)
{
    static const KcString none("None");
    static const KcString loading("Loading");
    if (!p_world) {
        return none;
    }
    const qcSolarSystem* p_system = KObjectCast<qcSolarSystem>(p_world);
    return p_system && p_system->IsLoading() ? loading : p_world->Name();
}

// Hands back the same sim when the handle names one. For another kind of object the wrapper stops
// before this and nothing is written.
void Cast(KcArgs& args, qiSim& sim)
{
    QReturnObject(args, &sim);
}

// Gives the bit and not the enum value, so a script can test the result directly against the masks
// that it passes to the searches.
void Type(KcArgs& args, qiSim& sim)
{
    args.SetReturnValue(QSimTypeBit(sim.Type()));
}

void Kill(KcArgs&, qiSim& sim)
{
    // Both flags are cleared before the damage, so it meets a sim that is neither indestructible
    // nor already marked killed. The amount is twice the maximum, more than full health can hold:
    // a sim with 500 hit points takes 1000.
    sim.SetIndestructible(false);
    sim.SetKilled(false);
    sim.ApplyDamage(2 * sim.MaxHitPoints(), qiSim::DS_Catastrophic);
}

void CreateExplosion(KcArgs&, qiSim& sim)
{
    sim.OnExplode();
}

void Faction(KcArgs& args, qiSim& sim)
{
    QReturnObject(args, sim.Faction());
}

void SetFaction(KcArgs& args, qiSim& sim)
{
    // A handle that names no faction leaves the present one in place; a script cannot clear the
    // faction this way.
    if (qcFaction* p_faction = QArgObject<qcFaction>(args, 1)) {
        sim.SetFaction(p_faction);
    }
}

KcSet<unsigned> InRadius(const KcArgs& args, const qiSim& centre)
{
    return QSimsInRadius(centre, QArgFloat(args, 1), QArgInt(args, 2));
}

KcSet<unsigned> InCone(const KcArgs& args, const qiSim& centre)
{
    // The order is near radius, far radius, length and mask, at indexes 1 to 4, since the centre
    // is argument 0.
    return QSimsInCone(centre, QArgFloat(args, 1), QArgFloat(args, 2), QArgFloat(args, 3), QArgInt(args, 4));
}

KcSet<unsigned> InCylinder(const KcArgs& args, const qiSim& centre)
{
    return QSimsInCylinder(centre, QArgFloat(args, 1), QArgFloat(args, 2), QArgInt(args, 3));
}

KcSet<unsigned> InRadiusFromSet(const KcArgs& args, const qiSim& centre)
{
    // The set is argument 0 and the centre argument 1, so the radius and mask sit one place later
    // than in InRadius.
    return QSimsInRadiusFromSet(QArgSet(args, 0), centre, QArgFloat(args, 2), QArgInt(args, 3));
}

// The ship mask goes after the arguments given: as the third, it is the mask.
void ShipsInRadius(KcArgs& args, KcScriptTask& task)
{
    // The mask is added to a copy, so the caller's argument list keeps its length. Called with a
    // sim and 5000, the copy holds sim, 5000, mask, and InRadius finds the mask at index 2. Search
    // writes its result into the copy, so it must be carried over to the real arguments
    // afterwards.
    KcArgs with_mask(args);
    with_mask.Add(q_ship_mask);
    Search<&InRadius>(with_mask, task);
    args.SetReturnValue(with_mask.ReturnValue());
}

KcSet<unsigned> NonPlanetary(const KcArgs& args, const qiSim& centre)
{
    return QNonPlanetaryInRadius(centre, QArgFloat(args, 1));
}

void IsDocked(KcArgs& args, qiSim& sim)
{
    QReturnBool(args, sim.IsDocked());
}

void IsDockedTo(KcArgs& args, qiSim& sim)
{
    // Writes nothing when the second handle names no sim, unlike IsDockedToStructure, which then
    // answers false.
    if (const qiSim* p_other = QArgObject<qiSim>(args, 1)) {
        QReturnBool(args, sim.IsDockedTo(p_other, false));
    }
}

void IsDockedToStructure(KcArgs& args, qiSim& sim)
{
    const qcStation* p_station = QArgObject<qcStation>(args, 1);
    // The station's world is tested for null before the comparison. Without that, a station in no
    // world would match when there is no active world either, as both pointers would be null.
    const bool in_active_world = p_station && p_station->World() && p_station->World() == KcWorld::ActiveWorld();
    QReturnBool(args, in_active_world && sim.IsDockedTo(p_station, false));
}

// The lock goes on the ports of the sim with fewer ports that are docked to
// the other sim.
void SetDockingLock(KcArgs& args, qiSim& a)
{
    qiSim* p_b = QArgObject<qiSim>(args, 1);
    if (!p_b) {
        return;
    }
    // With 2 ports on a ship and 6 on a base, the ship is chosen and 2 ports are visited. On a tie
    // the second sim is chosen, because the comparison is strict.
    qiSim& chosen = a.DockPortCount() < p_b->DockPortCount() ? a : *p_b;
    const qiSim& partner = &chosen == &a ? *p_b : a;
    const bool locked = QArgBool(args, 2);
    for (KcCompactArrayIterator<qcDockPort*> it = chosen.DockPorts(); !it.IsDone(); it.Next()) {
        // A port with nothing docked, or docked to a third sim, keeps its lock state. So the lock
        // touches only the link between these two.
        const qcDockPort* p_other = it.Current()->DockedPort();
        if (p_other && p_other->Sim() == &partner) {
            it.Current()->SetLocked(locked);
        }
    }
}

// A sim in no world is docked by the other, into the other's world.
void Dock(KcArgs& args, qiSim& sim)
{
    qiSim* p_other = QArgObject<qiSim>(args, 1);
    if (p_other) {
        // Only the first sim's world decides who docks; when neither sim has one, the other sim
        // still makes the call. An unresolved second handle writes no result.
        QReturnBool(args, sim.World() ? sim.Dock(p_other) : p_other->Dock(&sim));
    }
}

void Undock(KcArgs& args, qiSim& sim)
{
    if (qiSim* p_other = QArgObject<qiSim>(args, 1)) {
        QReturnBool(args, sim.Undock(p_other, false, false));
    }
}

void SetSensorVisibility(KcArgs& args, qiSim& sim)
{
    const bool visible = QArgBool(args, 1);
    // Sets the plain and the forced visibility together, so false also takes away a forced
    // visibility set earlier.
    sim.SetSensorVisibility(visible);
    sim.ForceFullSensorVisibility(visible);
}

// A station is never seen by the standard rule.
void SetStandardSensorVisibility(KcArgs& args, qiSim& sim)
{
    // Both settings are cleared first, which undoes an earlier SetSensorVisibility. The argument
    // is then applied to the plain setting alone; for a station it is ignored and both stay off.
    sim.SetSensorVisibility(false);
    sim.ForceFullSensorVisibility(false);
    if (!KObjectCast<qcStation>(&sim)) {
        sim.SetSensorVisibility(QArgBool(args, 1));
    }
}

void IsIndestructable(KcArgs& args, qiSim& sim)
{
    QReturnBool(args, sim.IsIndestructible());
}

void IsMissionCritical(KcArgs& args, qiSim& sim)
{
    QReturnBool(args, sim.IsMissionCritical());
}

void SetIndestructable(KcArgs& args, qiSim& sim)
{
    sim.SetIndestructible(QArgBool(args, 1));
}

void SetMissionCritical(KcArgs& args, qiSim& sim)
{
    sim.SetMissionCritical(QArgBool(args, 1));
}

void Attacked(KcArgs& args, qiSim& sim)
{
    QReturnBool(args, sim.WasAttacked(true));
}

void LastAttacker(KcArgs& args, qiSim& sim)
{
    QReturnID(args, sim.LastAggressor(false));
}

void ActiveWorld(KcArgs& args, KcScriptTask&)
{
    QReturnString(args, WorldNameOf(KcWorld::ActiveWorld()));
}

void WorldName(KcArgs& args, KcScriptTask&)
{
    // Resolved here and not by the wrapper, so that a bad handle reads as "None", the same as a
    // sim in no world.
    const qiSim* p_sim = QArgObject<qiSim>(args, 0);
    QReturnString(args, WorldNameOf(p_sim ? p_sim->World() : nullptr));
}

// A jump of the sim to the destination its second argument names, through
// the capsule space when there is one.
template<void (*jump)(const KcArgs& args, qcCapsuleSpace& space, qiSim& sim, const qiSim& destination)>
void Jump(KcArgs& args, qiSim& sim)
{
    // Without a capsule space or a valid destination no jump is registered, and the script is not
    // told. The jump function passed in may therefore take both by reference.
    qcCapsuleSpace* p_space = qcCapsuleSpace::Instance();
    const qiSim* p_destination = QArgObject<qiSim>(args, 1);
    if (p_space && p_destination) {
        jump(args, *p_space, sim, *p_destination);
    }
}

// The flag is fixed at compile time, so one body serves both CapsuleJump and CapsuleJumpStaggered.
template<bool staggered>
void PlainJump(const KcArgs&, qcCapsuleSpace& space, qiSim& sim, const qiSim& destination)
{
    space.RegisterJump(sim, destination, staggered, 0);
}

// Uses the overload of RegisterJump that takes three floats, read from indexes 2 to 4 after the
// sim and the destination.
void CustomJump(const KcArgs& args, qcCapsuleSpace& space, qiSim& sim, const qiSim& destination)
{
    space.RegisterJump(sim, destination, QArgFloat(args, 2), QArgFloat(args, 3), QArgFloat(args, 4), false);
}

void IsCapsuleJumping(KcArgs& args, qiSim& sim)
{
    const qcCapsuleSpace* p_space = qcCapsuleSpace::Instance();
    // Answers false, and does not stay silent, when there is no capsule space.
    QReturnBool(args, p_space && p_space->IsJumping(&sim));
}

// The star system the second argument names; 0 is written when there is
// none.
qcSolarSystem* ArgSystem(KcArgs& args)
{
    // The system is looked up by name in the cluster. Since the 0 is written here, a caller only
    // has to return when it gets null.
    const qcCluster* p_cluster = qcCluster::Instance();
    qcSolarSystem* p_system = p_cluster ? p_cluster->FindSystem(QArgString(args, 1)) : nullptr;
    if (!p_system) {
        args.SetReturnValue(0u);
    }
    return p_system;
}

void FindByNameInSystem(KcArgs& args, KcScriptTask&)
{
    if (const qcSolarSystem* p_system = ArgSystem(args)) {
        // The class id limits the search to game sims. When the system exists but holds no match,
        // no value is written.
        if (KiSim* p_sim = p_system->FindFirstSimWithNameAndClass(QArgString(args, 0), qiSim::StaticClassID())) {
            QReturnObject(args, p_sim);
        }
    }
}

void FindByWildcardInSystem(KcArgs& args, KcScriptTask&)
{
    if (const qcSolarSystem* p_system = ArgSystem(args)) {
        // The pattern is argument 0 and the system argument 1. An unknown system gives the script
        // 0 from ArgSystem, not an empty set.
        QReturnSet(args, p_system->FindSimsByWildcard(QArgString(args, 0)));
    }
}

void SetAlienInfectionDamage(KcArgs& args, qiThrusterSim& sim)
{
    sim.SetAlienInfectionDamage(QArgFloat(args, 1));
}

void AlienInfectionEffect(KcArgs& args, qiThrusterSim& sim)
{
    sim.AlienInfectionEffect(QArgBool(args, 1));
}

void AlienInfectionDamage(KcArgs& args, qiThrusterSim& sim)
{
    args.SetReturnValue(sim.AlienInfectionDamage());
}

void IsAlienInfectionEffectOn(KcArgs& args, qiThrusterSim& sim)
{
    QReturnBool(args, sim.IsAlienEffectOn());
}

// What names no sim is as good as dead.
void IsDying(KcArgs& args, KcScriptTask&)
{
    const qiSim* p_sim = QArgObject<qiSim>(args, 0);
    QReturnBool(args, !p_sim || p_sim->IsKilled());
}

void PlayerHostilesInRadius(KcArgs& args, KcScriptTask&)
{
    // There is no centre argument, since the search is around the player's ship; the radius is
    // therefore argument 0 and the mask 1.
    QReturnSet(args, QPlayerHostilesInRadius(QArgFloat(args, 0), QArgInt(args, 1)));
}

void StartExplosion(KcArgs&, qiSim& sim)
{
    sim.StartExplosion();
}

// Only the kinds 0 and 1 are explosions to stop.
void StopExplosion(KcArgs& args, qiSim& sim)
{
    // Read as unsigned so that one comparison also refuses negative numbers: -1 becomes
    // 4294967295. The cast to the enum happens only once the range is known.
    const unsigned kind = QArgInt(args, 1);
    if (kind <= 1) {
        sim.StopExplosion(static_cast<qiSim::eExplosion>(kind), QArgBool(args, 2));
    }
}

void LockDownWeapons(KcArgs& args, qiSim& sim)
{
    sim.LockDownWeapons();
    QReturnBool(args, true);
}

// The player's weapons go back to the player; any other sim's fire at the
// target, or by its contacts, under AI control.
void ConfigureWeapons(KcArgs& args, qiSim& sim, qiSim* p_target)
{
    // For the player's own ship the target is ignored, even one a script named. A null target is
    // the sign for choosing by contacts, as WeaponTargetsFromContactList passes it.
    if (IsPlayerShip(sim)) {
        sim.ConfigureWeaponsForPlayer();
    } else {
        sim.ConfigureWeaponsForAI(p_target);
    }
    QReturnBool(args, true);
}

void WeaponsUseExplicitTarget(KcArgs& args, qiSim& sim)
{
    // An unresolved target must stop here: passed on as null, it would switch the sim to targets
    // from its contacts.
    if (qiSim* p_target = QArgObject<qiSim>(args, 1)) {
        ConfigureWeapons(args, sim, p_target);
    }
}

void WeaponTargetsFromContactList(KcArgs& args, qiSim& sim)
{
    ConfigureWeapons(args, sim, nullptr);
}

void SetHostile(KcArgs& args, qiSim& sim)
{
    // The mark is kept by id on the player's contact list, where PlayerHostilesInRadius reads it;
    // factions are not changed. Removing it does not make a sim friendly: one whose faction the
    // player's dislikes enough is still found as hostile.
    qcPlayerContactList* p_contacts = qcPlayerContactList::Instance();
    if (!p_contacts) {
        return;
    }
    if (QArgBool(args, 1)) {
        p_contacts->SetSimAsHostile(sim.ID());
    } else {
        p_contacts->RemoveSimAsHostile(sim.ID());
    }
}

// For natives that need a qiThrusterSim. A handle to a sim of another kind counts as a bad handle
// and writes nothing.
template<void (*operation)(KcArgs& args, qiThrusterSim& sim)>
constexpr KcPackage::NativeFunction WithThruster = &With<qiThrusterSim, operation>;

// The strings are the names scripts call, spelling included, so changing one breaks the scripts
// that use it. A new native goes through WithSim when a bad first handle should do nothing, and in
// directly when it needs an answer or has no sim as its first argument.
const qcNativeTable natives{{"Cast", WithSim<&Cast>},
                            {"Type", WithSim<&Type>},
                            {"Kill", WithSim<&Kill>},
                            {"CreateExplosion", WithSim<&CreateExplosion>},
                            {"Faction", WithSim<&Faction>},
                            {"SetFaction", WithSim<&SetFaction>},
                            {"SimsInRadius", &Search<&InRadius>},
                            {"SimsInCone", &Search<&InCone>},
                            {"SimsInCylinder", &Search<&InCylinder>},
                            {"SimsInRadiusFromSet", &Search<&InRadiusFromSet, 1>},
                            {"ShipsInRadius", &ShipsInRadius},
                            {"NonPlanetaryInRadius", &Search<&NonPlanetary>},
                            {"IsDocked", WithSim<&IsDocked>},
                            {"IsDockedTo", WithSim<&IsDockedTo>},
                            {"IsDockedToStructure", WithSim<&IsDockedToStructure>},
                            {"SetDockingLock", WithSim<&SetDockingLock>},
                            {"Dock", WithSim<&Dock>},
                            {"Undock", WithSim<&Undock>},
                            {"SetSensorVisibility", WithSim<&SetSensorVisibility>},
                            {"SetStandardSensorVisibility", WithSim<&SetStandardSensorVisibility>},
                            {"IsIndestructable", WithSim<&IsIndestructable>},
                            {"IsMissionCritical", WithSim<&IsMissionCritical>},
                            {"SetIndestructable", WithSim<&SetIndestructable>},
                            {"SetMissionCritical", WithSim<&SetMissionCritical>},
                            {"Attacked", WithSim<&Attacked>},
                            {"LastAttacker", WithSim<&LastAttacker>},
                            {"ActiveWorld", &ActiveWorld},
                            {"WorldName", &WorldName},
                            {"CapsuleJump", WithSim<&Jump<&PlainJump<false>>>},
                            {"CapsuleJumpStaggered", WithSim<&Jump<&PlainJump<true>>>},
                            {"CapsuleJumpCustom", WithSim<&Jump<&CustomJump>>},
                            {"IsCapsuleJumping", WithSim<&IsCapsuleJumping>},
                            {"FindByNameInSystem", &FindByNameInSystem},
                            {"FindByWildcardInSystem", &FindByWildcardInSystem},
                            {"SetAlienInfectionDamage", WithThruster<&SetAlienInfectionDamage>},
                            {"AlienInfectionEffect", WithThruster<&AlienInfectionEffect>},
                            {"AlienInfectionDamage", WithThruster<&AlienInfectionDamage>},
                            {"IsAlienInfectionEffectOn", WithThruster<&IsAlienInfectionEffectOn>},
                            {"IsDying", &IsDying},
                            {"PlayerHostilesInRadius", &PlayerHostilesInRadius},
                            {"StartExplosion", WithSim<&StartExplosion>},
                            {"StopExplosion", WithSim<&StopExplosion>},
                            {"LockDownWeapons", WithSim<&LockDownWeapons>},
                            {"WeaponsUseExplicitTarget", WithSim<&WeaponsUseExplicitTarget>},
                            {"WeaponTargetsFromContactList", WithSim<&WeaponTargetsFromContactList>},
                            {"SetHostile", WithSim<&SetHostile>}};
}  // namespace
