// The package of the geography of star systems: the active or a named
// system's centre and entity sets, names, parents and children, distances,
// ships near an entity, influence, allegiances and the flags the saved game
// keeps per entity.
#include "engine/world/World.h"
#include "game/core/ThrusterSim.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "packages/frame/GeographyFamily.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// Answers script questions about star systems and the entities in them, and changes an entity's
// map, hidden and destroyed flags. The system natives are templates over a function that finds the
// system, so one body serves both the active system and one named by the script. The entity
// natives resolve a handle from the first argument, and sets travel as sets of object IDs. A bad
// handle usually reads as 0, false or empty, while natives bound through WithEntity write nothing
// for it.
extern const char q_package_name[] = "qMapEntity";

namespace
{
using tEntitySet = const KcSet<unsigned>& (qcSolarSystem::*)() const;

// A count and not the last value: valid allegiances run from 0 to 54.
constexpr int allegiance_count = 55;

// The family has no filter test, which suffices because only Cast and FindByName are bound to it.
const sGeographyFamily entities{qcGeography::StaticClassID(), 0, nullptr};

// The argument is unused and is there so that the signature matches tSystemOf and the function can
// stand in for NamedSystem. Null when the active world is not a solar system.
qcSolarSystem* ActiveSystem(const KcArgs&)
{
    return KObjectCast<qcSolarSystem>(KcWorld::ActiveWorld());
}

// The cluster's system of the name the cell at index holds.
template<unsigned index>
qcSolarSystem* NamedSystem(const KcArgs& args)
{
    // Null without a cluster, so callers handle a missing cluster just as they handle a missing
    // system. The index is a template argument because the name's place varies: it is argument 0
    // for most natives and argument 1 for FindByNameInSystem.
    const qcCluster* p_cluster = qcCluster::Instance();
    return p_cluster ? p_cluster->FindSystem(QArgString(args, index)) : nullptr;
}

using tSystemOf = qcSolarSystem* (*)(const KcArgs& args);

// A native on the entity its first argument names; a bad handle writes
// nothing.
template<void (*operation)(KcArgs& args, qcGeography& entity)>
void WithEntity(KcArgs& args, KcScriptTask&)
{
    if (qcGeography* p_entity = QArgObject<qcGeography>(args, 0)) {
        operation(args, *p_entity);
    }
}

void SystemName(KcArgs& args, KcScriptTask&)
{
    // Asks the world itself and not ActiveSystem, so an active world that is not a solar system
    // gives its name too.
    const KcWorld* p_world = KcWorld::ActiveWorld();
    QReturnString(args, p_world ? p_world->Name() : KcString());
}

// No return value is written when the system is missing or has no centre.
template<tSystemOf system_of>
void SystemCentre(KcArgs& args, KcScriptTask&)
{
    if (const qcSolarSystem* p_system = system_of(args)) {
        if (const qcGeography* p_centre = p_system->SystemCentre()) {
            QReturnObject(args, p_centre);
        }
    }
}

// A copy of the system's set, empty without the system.
template<tSystemOf system_of, tEntitySet set>
void SystemSet(KcArgs& args, KcScriptTask&)
{
    const qcSolarSystem* p_system = system_of(args);
    QReturnSet(args, p_system ? (p_system->*set)() : KcSet<unsigned>());
}

// The bodies, habitats and Lagrange points, each id once.
template<tSystemOf system_of>
void SystemEntities(KcArgs& args, KcScriptTask&)
{
    KcSet<unsigned> all;
    if (const qcSolarSystem* p_system = system_of(args)) {
        // The three sets are read through member pointers of one type, so another kind of entity
        // with such a getter is included by adding it to this list. The matching single-set
        // natives are bound separately in the table.
        for (tEntitySet set : {&qcSolarSystem::BodySet, &qcSolarSystem::HabitatSet, &qcSolarSystem::LagrangePointSet}) {
            for (unsigned id : (p_system->*set)()) {
                all.Add(id);
            }
        }
    }
    QReturnSet(args, all);
}

void Name(KcArgs& args, KcScriptTask&)
{
    const qcGeography* p_entity = QArgObject<qcGeography>(args, 0);
    QReturnString(args, p_entity ? p_entity->Name() : KcString());
}

void Parent(KcArgs& args, qcGeography& entity)
{
    QReturnObject(args, entity.GeogParent());
}

// A bad handle gives an empty set, since the set is returned whether or not it was filled.
void Children(KcArgs& args, KcScriptTask&)
{
    KcSet<unsigned> children;
    if (const qcGeography* p_entity = QArgObject<qcGeography>(args, 0)) {
        p_entity->GeogChildren(0, children);
    }
    QReturnSet(args, children);
}

// An entity, its sim and its waypoint share one handle, so both conversions hand the argument
// back, without checking what it names.
void Unchanged(KcArgs& args, KcScriptTask&)
{
    QReturnID(args, QArgID(args, 0));
}

// Other is the class the second handle must have: qcGeography or KiSim. If either handle fails the
// result is 0, so a script cannot tell that case from two things at the same place.
template<class Other>
void Distance(KcArgs& args, KcScriptTask&)
{
    const qcGeography* p_entity = QArgObject<qcGeography>(args, 0);
    const Other* p_other = QArgObject<Other>(args, 1);
    args.SetReturnValue(KtQuillValue::FromFloat(p_entity && p_other ? p_entity->DistanceBetween(p_other) : 0.0f));
}

// The flying sims of the active world strictly within the radius, whatever
// world the entity is in.
void ShipsInRadius(KcArgs& args, KcScriptTask&)
{
    KcSet<unsigned> ships;
    const qcGeography* p_entity = QArgObject<qcGeography>(args, 0);
    KcWorld* p_world = KcWorld::ActiveWorld();
    if (p_entity && p_world) {
        // Read once before the loop, and widened to double for the comparison with the length.
        const double radius = QArgFloat(args, 1);
        for (KcCompactArrayIterator<KiSim*> it = p_world->Sims(); !it.IsDone(); it.Next()) {
            // The cast does the choosing: a sim that is not a qiThrusterSim becomes null and is
            // passed over.
            const KiSim* p_sim = KObjectCast<qiThrusterSim>(it.Current());
            // The distance runs between the two positions and takes no account of size. With a
            // radius of 1000 a ship at 999 is added and one at exactly 1000 is not; a radius of 0
            // or less finds nothing.
            if (p_sim && (p_sim->Position() - p_entity->Position()).Length() < radius) {
                ships.Add(p_sim->ID());
            }
        }
    }
    QReturnSet(args, ships);
}

// Out-of-range values become 0: 54 stays 54, while 55 and -1 both give 0.
void CastIntToAllegiance(KcArgs& args, KcScriptTask&)
{
    const int value = QArgInt(args, 0);
    args.SetReturnValue(KtQuillValue::FromInt(value >= 0 && value < allegiance_count ? value : 0));
}

// 0 without the system; nothing when no entity has the name.
void FindByNameInSystem(KcArgs& args, KcScriptTask&)
{
    // The system's name is argument 1 here, because argument 0 holds the name of the entity.
    const qcSolarSystem* p_system = NamedSystem<1>(args);
    if (!p_system) {
        QReturnID(args, 0);
        return;
    }
    // The search is limited to the geography class, so a ship that bears the same name is not
    // returned in an entity's place. Where several entities share the name, the first one found is
    // returned.
    if (const KiSim* p_found =
            p_system->FindFirstSimWithNameAndClass(QArgString(args, 0), qcGeography::StaticClassID())) {
        QReturnObject(args, p_found);
    }
}

// Only stations have a radius here: the handle of another kind of entity fails the cast to
// qcStation and reads 0.
void RadiusOfInfluence(KcArgs& args, KcScriptTask&)
{
    const qcStation* p_station = QArgObject<qcStation>(args, 0);
    args.SetReturnValue(KtQuillValue::FromFloat(p_station ? p_station->RadiusOfInfluence() : 0.0f));
}

void SetMapVisibility(KcArgs& args, qcGeography& entity)
{
    entity.SetMapVisibility(QArgBool(args, 1));
}

void SetHidden(KcArgs& args, qcGeography& entity)
{
    entity.SetHidden(QArgBool(args, 1), false);
}

// A destroyed entity brought back is whole, on the map and in sight again.
void SetDestroyed(KcArgs& args, qcGeography& entity)
{
    const bool destroyed = QArgBool(args, 1);
    // The old state has to be read before SetDestroyed overwrites it below. The repair runs only
    // on the change from destroyed to not destroyed, so clearing the flag on an intact entity
    // leaves its damage, its map visibility and its hidden state alone.
    if (entity.IsDestroyed() && !destroyed) {
        entity.SetHitPoints(entity.MaxHitPoints());
        entity.SetKilled(false);
        // The sim has its own destroyed flag and killed state besides the entity's, so these are
        // cleared along with it.
        entity.ClearSimFlag(KiSim::sim_destroyed);
        entity.SetMapVisibility(true);
        entity.SetHidden(false, false);
    }
    // Runs in both directions. Destroying an entity goes straight here, without touching its hit
    // points or visibility first.
    entity.SetDestroyed(destroyed);
}

// A flag of a bad handle reads false.
template<bool (qcGeography::*flag)() const>
void Flag(KcArgs& args, KcScriptTask&)
{
    const qcGeography* p_entity = QArgObject<qcGeography>(args, 0);
    QReturnBool(args, p_entity && (p_entity->*flag)());
}

// 0 also stands for a bad handle, so it does not prove that the entity exists.
void GeogIndex(KcArgs& args, KcScriptTask&)
{
    const qcGeography* p_entity = QArgObject<qcGeography>(args, 0);
    args.SetReturnValue(KtQuillValue::FromInt(p_entity ? p_entity->GeographyIndex() : 0));
}

// Names ending in InSystem use the same templates as their plain partners, with NamedSystem<0> in
// place of ActiveSystem; FindByNameInSystem is the exception, with a function of its own. A new
// system native should be bound in both forms to keep the pairs complete.
const qcNativeTable natives{
    {"Cast", &QFamilyNative<entities, &QFamilyCast>},
    {"SystemName", &SystemName},
    {"SystemCentre", &SystemCentre<&ActiveSystem>},
    {"SystemCentreInSystem", &SystemCentre<&NamedSystem<0>>},
    {"SystemHabitats", &SystemSet<&ActiveSystem, &qcSolarSystem::HabitatSet>},
    {"SystemHabitatsInSystem", &SystemSet<&NamedSystem<0>, &qcSolarSystem::HabitatSet>},
    {"SystemBodies", &SystemSet<&ActiveSystem, &qcSolarSystem::BodySet>},
    {"SystemBodiesInSystem", &SystemSet<&NamedSystem<0>, &qcSolarSystem::BodySet>},
    {"SystemLagrangePoints", &SystemSet<&ActiveSystem, &qcSolarSystem::LagrangePointSet>},
    {"SystemLagrangePointsInSystem", &SystemSet<&NamedSystem<0>, &qcSolarSystem::LagrangePointSet>},
    {"SystemEntities", &SystemEntities<&ActiveSystem>},
    {"SystemEntitiesInSystem", &SystemEntities<&NamedSystem<0>>},
    {"Name", &Name},
    {"Parent", &WithEntity<&Parent>},
    {"Children", &Children},
    {"SimForEntity", &Unchanged},
    {"WaypointForEntity", &Unchanged},
    {"EntityToEntityDistance", &Distance<qcGeography>},
    {"EntityToSimDistance", &Distance<KiSim>},
    {"ShipsInRadius", &ShipsInRadius},
    {"CastIntToAllegiance", &CastIntToAllegiance},
    {"FindByName", &QFamilyNative<entities, &QFamilyFindByName>},
    {"FindByNameInSystem", &FindByNameInSystem},
    {"RadiusOfInfluence", &RadiusOfInfluence},
    {"SetMapVisibility", &WithEntity<&SetMapVisibility>},
    {"IsVisibleOnMap", &Flag<&qcGeography::IsVisibleOnMap>},
    {"SetHidden", &WithEntity<&SetHidden>},
    {"IsHidden", &Flag<&qcGeography::IsHidden>},
    {"SetDestroyed", &WithEntity<&SetDestroyed>},
    {"IsDestroyed", &Flag<&qcGeography::IsDestroyed>},
    {"GeogIndex", &GeogIndex}};
}  // namespace
