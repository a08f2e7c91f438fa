/*
 * Writes the state of a running flight as trace lines, reading it from the ship, world and HUD
 * passed in or found through singletons. Most routines keep nothing between calls and leave out
 * their line when their source is absent. The contrail trace differs: it remembers the last sample
 * of each slot, so it must be the same object from frame to frame.
 */
#include "FlightTraces.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIAgent.h"
#include "game/ai/AIPilot.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"
#include "game/core/Ship.h"
#include "game/hud/Camera.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDStarmap.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Magazine.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/WeaponLink.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"

namespace
{
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;

// Meant for positions already made relative to a nearby point, since a float near 1e9 moves in
// steps of 64.
tVector Narrowed(const tPosition& p)
{
    return tVector(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// Compares every Lagrange point of the ship's system; on a tie the earlier one stays. Null means
// no cluster, no route or an empty one, and distance is then left as the caller set it.
const qcLagrangePointWaypoint* NearestLPoint(const qcShip& ship, double& distance)
{
    const qcCluster* cluster = qcCluster::Instance();
    const qcCluster::tRoute* points =
        cluster ? cluster->LagrangePoints(dynamic_cast<const qcSolarSystem*>(ship.World())) : nullptr;
    const qcLagrangePointWaypoint* nearest = nullptr;
    for (const qcLagrangePointWaypoint* point : points ? *points : qcCluster::tRoute()) {
        const double to_point = (point->Position() - ship.Position()).Length();
        // The null test comes first, so the caller's starting distance never takes part in the
        // comparison.
        if (!nearest || to_point < distance) {
            nearest = point;
            distance = to_point;
        }
    }
    return nearest;
}

unsigned GunLinks(qcShip& ship)
{
    unsigned links = 0;
    for (const KcSubsim* subsim : ship.SubsimArray()) {
        const auto* link = KObjectCast<qcWeaponLink>(subsim);
        // The conditional binds looser than &&, so the whole test yields 1 or 0; a subsim that is
        // no weapon link adds 0.
        links += link && link->LinkType() == qcWeaponLink::LT_Guns ? 1 : 0;
    }
    return links;
}
}  // namespace

void TracePose(unsigned long frame, qcShip& ship)
{
    KcWorld* world = ship.World();
    if (!world) {
        return;
    }
    // Subtract the focus before narrowing: the other order would round both large positions and
    // lose small offsets between them.
    const tVector at_ship = Narrowed(ship.Position() - world->GraphicsFocus());
    const KcGraphicsEngine::sCamera& view = KcGraphicsEngine::Instance().Camera();
    const tVector& eye = view.m_eye;
    // The target is a point, one forward vector ahead of the eye, not a direction.
    const tVector target = view.m_eye + view.m_forward;
    const tVector& up = view.m_up;
    const tPosition& at = ship.Position();
    KTrace(1,
           "Flight pose frame %lu system %s at %.1f %.1f %.1f speed %g ship %g %g %g radius %g eye %g %g %g target "
           "%g %g %g up %g %g %g fov %g lds %d\n",
           frame, world->Name().CString(), at.x, at.y, at.z, ship.Velocity().Length(), at_ship.x, at_ship.y, at_ship.z,
           ship.Radius(), eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, view.m_field_of_view,
           ship.IsLDSEngaged() ? 1 : 0);
}

void TraceMarked(unsigned long frame, const KcWorld& world, unsigned drone, unsigned station)
{
    const auto in_world = [&world](unsigned id) {
        const auto* sim = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(id));
        // An id that finds no sim, or a sim in another world, gives null and so no line; positions
        // are only comparable within the world whose focus is subtracted.
        return sim && sim->World() == &world ? sim : nullptr;
    };
    if (const qiSim* sim = in_world(drone)) {
        const tVector at = Narrowed(sim->Position() - world.GraphicsFocus());
        KTrace(1, "Flight drone frame %lu at %g %g %g hit points %g\n", frame, at.x, at.y, at.z, sim->HitPoints());
    }
    if (const qiSim* sim = in_world(station)) {
        const tVector at = Narrowed(sim->Position() - world.GraphicsFocus());
        KTrace(1, "Flight waypoint frame %lu at %g %g %g radius %g\n", frame, at.x, at.y, at.z, sim->Radius());
    }
}

void TraceNearestLPoint(unsigned long frame, const qcShip& ship)
{
    // Only initialised for the call; it is printed solely when a point was found, and then holds
    // that point's distance.
    double distance = 0;
    if (const qcLagrangePointWaypoint* nearest = NearestLPoint(ship, distance)) {
        const qcLagrangePointWaypoint* chosen = nearest->Destination();
        KTrace(1, "Flight lpoint frame %lu %s distance %.1f destination %s\n", frame, nearest->Name().CString(),
               distance, chosen ? chosen->Name().CString() : "none");
    }
}

void TracePilot(unsigned long frame)
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (!pilot) {
        return;
    }
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    const qcContact* target = contacts ? contacts->Target() : nullptr;
    // The target's id and name come from different places: a contact whose sim is not in the
    // registry still prints its id, with "none" as the name.
    const KcObject* named = target ? KcRegistry::Instance().FindInstance(target->m_id) : nullptr;
    KTrace(1, "Flight pilot frame %lu throttle %g fire %d autopilot %u target %u %s\n", frame, pilot->Throttle(),
           pilot->CurrentWeaponFire() ? 1 : 0, static_cast<unsigned>(pilot->Autopilot()), target ? target->m_id : 0u,
           named ? named->Name().CString() : "none");
}

void TraceDirector(unsigned long frame)
{
    const qcDirector* director = qcDirector::Instance();
    if (!director) {
        return;
    }
    // The inner call gives the current camera's identifier, the outer one looks up the camera for
    // it.
    const qiCamera* camera = director->Camera(director->Camera());
    const tVector& drawn = KcGraphicsEngine::Instance().Camera().m_forward;
    // Length of the difference between the drawn and the camera's own forward vectors, not an
    // angle. For unit vectors it is 0 when they agree, about 1.41 at 90 degrees and 2 when
    // opposed. Without a camera it is also 0.
    const float turn = camera ? (drawn - camera->CameraRecord().m_forward).Length() : 0.0f;
    KTrace(1, "Flight director frame %lu camera %u mode %u fade %g shake %g turn %g\n", frame,
           static_cast<unsigned>(director->Camera()), static_cast<unsigned>(director->Mode()), director->FadeAmount(),
           director->ShakeOutput(), turn);
}

void TraceStarmap(unsigned long frame)
{
    const qcHUD* hud = qcHUD::Instance();
    // A closed HUD panel or one of another kind fails the cast, so lines appear only while the
    // starmap is open.
    const auto* map = hud ? dynamic_cast<const qcHUDStarmap*>(hud->OpenPanel()) : nullptr;
    if (!map) {
        return;
    }
    const unsigned child = map->HighlightedChild();
    // The bounds test turns a highlight outside the list into "none"; with 3 children, only 0 to 2
    // are looked up.
    const qcGeography* entry = child < map->Children().Count() ? map->Children()[child] : nullptr;
    const unsigned choice = map->HighlightedDestination();
    // A destination counts only in the choosing state, and the index is checked before the list is
    // read below.
    const bool choosing = map->State() == qcHUDStarmap::S_Destination && choice < map->Destinations().Count();
    KTrace(1, "Flight starmap frame %lu state %d highlighted %s destination %s\n", frame, map->State(),
           entry ? entry->Name().CString() : "none",
           choosing ? map->Destinations()[choice].m_p_point->Name().CString() : "none");
}

void TraceAIShips(unsigned long frame, const qcShip& player, const std::vector<unsigned>& ships)
{
    KTrace(1, "Flight player frame %lu hit points %g\n", frame, player.HitPoints());
    for (unsigned i = 0; i < ships.size(); ++i) {
        const auto* ship = KObjectCast<qcShip>(ships[i]);
        const qcAIPilot* pilot = qcAIPilot::Of(ship);
        if (!pilot) {
            // Skipping does not renumber: if ship 0 has no pilot, the next line still says ship 1,
            // matching its place in the caller's list.
            continue;
        }
        const qcAIAgent* agent = pilot->TopAgent();
        KTrace(1,
               "Flight ai frame %lu ship %u hit points %g agent %s state %u target %u docked %d jump stage %u "
               "system %s\n",
               frame, i, ship->HitPoints(), agent ? agent->Name().CString() : "none", agent ? agent->State() : 0u,
               pilot->Target().Data().TargetSim(), ship->IsDocked() ? 1 : 0, pilot->Target().CapsuleJumpStage(),
               ship->World() ? ship->World()->Name().CString() : "none");
    }
}

void TraceRoundsInSystem(unsigned long frame, KcWorld& system)
{
    unsigned rounds = 0;
    for (KcCompactArrayIterator<KiSim*> it = system.Sims(); !it.IsDone(); it.Next()) {
        // Counts bullets and missiles alike, one for each sim, whichever ship fired them.
        rounds += dynamic_cast<qcBullet*>(it.Current()) || dynamic_cast<qcMissile*>(it.Current()) ? 1 : 0;
    }
    // The active flag tells whether the count belongs to the world now active or to one the player
    // has left.
    KTrace(1, "Flight start system frame %lu active %d rounds %u\n", frame, KcWorld::ActiveWorld() == &system ? 1 : 0,
           rounds);
}

void TraceShipRounds(qcShip& ship, const char* when)
{
    const qcInventory* inventory = qcInventory::Instance();
    const KiSim::tSubsimArray& subsims = ship.SubsimArray();
    for (unsigned i = 0; i < subsims.Count(); ++i) {
        // The printed index counts all subsims, including those skipped below, so a system keeps
        // its number between the traces of one ship as long as its array is unchanged.
        const KcSubsim* subsim = subsims[i];
        if (!KObjectCast<qcSlugThrower>(subsim) && !KObjectCast<qcMagazine>(subsim)) {
            continue;
        }
        // The template is read only if the subsim has that property; otherwise the rounds print as
        // "none".
        const KcString rounds =
            subsim->IsProperty("projectile_template") ? subsim->Property("projectile_template").String() : KcString();
        // Without an inventory the type is -1, which also keeps the lookup below from using the
        // null pointer. A held count of -1 thus means unknown, while 0 means a known type with
        // none in stock.
        const int type = inventory ? inventory->CargoTypeFromShipSystemTemplate(rounds) : -1;
        KTrace(1, "Flight loadout %s system %u %s rounds %d of %s held %d\n", when, i, subsim->TemplateName().CString(),
               subsim->Property("ammo_count").Int(true), rounds.IsEmpty() ? "none" : rounds.CString(),
               type != -1 ? inventory->NumberOfCargoType(type) : -1);
    }
}

void TraceLoadoutBuilt(qcShip& ship)
{
    const qcLoadout* loadout = qcLoadout::Instance();
    if (!loadout) {
        return;
    }
    // The preset and ship type come from the loadout's current state, but the gun links are
    // counted on the ship itself, so call this before the loadout is set to something else.
    KTrace(1, "Flight loadout built preset %d ship %s good to go %d gun links %u\n",
           static_cast<int>(loadout->CurrentLoadout()), qcLoadout::m_template_ini[loadout->Ship()].CString(),
           loadout->GoodToGo() ? 1 : 0, GunLinks(ship));
}

// The trail keeps its samples relative to the graphics focus.
void cContrailTrace::Trace(unsigned long frame, const KcWorld& world)
{
    const qcHUD* hud = qcHUD::Instance();
    const auto* contrails =
        hud ? dynamic_cast<const qcHUDContrails*>(hud->FindElement(qcHUDContrails::StaticClassID())) : nullptr;
    if (!contrails) {
        return;
    }
    for (unsigned slot = 0; slot < qcHUDContrails::trail_count; ++slot) {
        const qcHUDContrails::sTrail& trail = contrails->Trail(slot);
        // Sim id and write index together identify the newest sample: a new sample moves the
        // index, and a slot taken over by another sim changes the id.
        const std::pair<unsigned, unsigned> taken(trail.m_sim_id, trail.m_next);
        if (!trail.m_p_entry || trail.m_count == 0 || taken == m_samples[slot]) {
            continue;
        }
        // Stored only for a sample that is traced, so an empty trail does not overwrite what the
        // slot last showed.
        m_samples[slot] = taken;
        const unsigned count = qcHUDContrails::sample_count;
        // m_next is the slot to be written next, so the newest sample lies one before it in the
        // ring. Adding count first avoids going below zero in unsigned arithmetic: with a count of
        // 8, m_next 0 gives 7 and m_next 3 gives 2.
        const qcHUDContrails::sSample& sample = trail.m_samples[(trail.m_next + count - 1) % count];
        // Adding the focus back gives a world position, comparable with the "at" values of the
        // pose line.
        const tPosition at =
            world.GraphicsFocus() + tPosition(sample.m_position.x, sample.m_position.y, sample.m_position.z);
        KTrace(1, "Flight contrail frame %lu sim %u sample %.1f %.1f %.1f colour %g %g %g\n", frame, trail.m_sim_id,
               at.x, at.y, at.z, sample.m_colour.r, sample.m_colour.g, sample.m_colour.b);
    }
}
