/*
 * Keeps a cluster's star systems in one list plus one active pointer, moves systems between the
 * two, and works out which Lagrange points a traveller should jump through. Loading builds the
 * systems, appends capsule space and only then joins the points, because joining looks up partners
 * by system name across the whole list. Starting and stopping walk both places and ticking walks
 * the list, so a system has to be in exactly one of them. Route queries rely on the joined points:
 * a comparison of nearest points settles jumps within a system, and a route search settles jumps
 * between systems.
 */
#include "game/universe/Cluster.h"

#include <cfloat>

#include "engine/app/System.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/File.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/core/SavedGeography.h"
#include "game/core/Ship.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Factions.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/RouteSearch.h"
#include "game/universe/SolarSystem.h"

template<>
qcCluster* qcSingleton<qcCluster>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcCluster, KcObject);

// In the units of sim positions. With legs of 1e10 to the entry and 1e10 from the exit, a local
// jump counts as 4e10, so it is taken for a straight flight of 5e10 but not for one of 3e10.
float qcCluster::m_lp_queueing_distance_equiv = 2e10f;

namespace
{
// Load adds the table and the destructor removes it by this same string, so both must go on using
// the one constant.
const char* const text_table = "csv:/text/clusters";
// Travellers of this allegiance may use points the player does not know.
constexpr QeAllegiance all_points_allegiance = 17;
constexpr unsigned initial_system_capacity = 20;

double DistanceSquared(const KiSim& a, const KiSim& b)
{
    const KcGenericVector<double> d = a.Position() - b.Position();
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool IsVisited(const qcSolarSystem& system)
{
    return qiSavedGeography::Current().SystemsVisited().Contains(system.Name());
}
}  // namespace

qcCluster::qcCluster() : m_inactive_systems(initial_system_capacity), m_lagrange_points(17) {}

qcCluster::~qcCluster()
{
    // The order matters. Stop comes first so that changing the active system does not start
    // everything again. Clearing the active system then moves it into the inactive list, the only
    // list DeleteSystems deletes from.
    Stop();
    SetActiveSystem(nullptr);
    DeleteSystems();
    // Load sets the name on the same path that adds the text table, so a cluster whose Load failed
    // has nothing to remove.
    if (!Name().IsEmpty()) {
        KcLocalisedText::Instance().Remove(text_table);
    }
}

void qcCluster::DeleteSystems()
{
    // Capsule space is in this list too and is deleted here, so its own pointer is only cleared
    // below. The point map goes as well, since its keys are the deleted systems.
    for (qcSolarSystem* system : m_inactive_systems) {
        delete system;
    }
    m_inactive_systems.Clear(true);
    m_lagrange_points.RemoveAll();
    m_p_capsule_space_system = nullptr;
}

// A client or server of a session flies the multiplayer clusters.
KcString qcCluster::ClusterFile()
{
    // Without a network device this is not a session, and the single-player file is used.
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    const bool session = device && (device->IsClientSession() || device->IsServerSession());
    return session ? "ini:/geog/multiplayer_clusters" : "ini:/geog/clusters";
}

bool qcCluster::Load(const KcString& cluster)
{
    KiFile* file = KcResourceManager::Instance().FindFile(ClusterFile());
    if (!file) {
        return false;
    }
    KcINIFile ini;
    ini.Load(file);
    // The parsed contents stay in ini, which is read until the end of Load, so the file can go
    // now. It has to be deleted before the early returns below.
    delete file;
    if (!ini.ContainsSection(cluster)) {
        return false;
    }
    KcArray<KcString> paths;
    // Numbering must have no gaps: with entries 0, 1 and 3, reading stops at 2 and entry 3 is
    // ignored.
    for (unsigned i = 0;; ++i) {
        const KcString path = ini.NumberedString(cluster, "system", i, KcString());
        if (path.IsEmpty()) {
            break;
        }
        KcString normalised;
        KcResourceManager::NormaliseRequest(path, normalised);
        paths.Add(normalised);
    }
    if (paths.Count() == 0) {
        return false;
    }
    SetName(cluster);
    LoadSystems(paths, ini, cluster);
    m_p_capsule_space_system = new qcCapsuleSpaceSystem;
    // As a member of the list, capsule space is started, stopped, ticked and deleted like the
    // other systems. The separate pointer does not own it.
    m_inactive_systems.Add(m_p_capsule_space_system);
    ConnectLagrangePoints();
    KcLocalisedText::Instance().Add(text_table);
    LoadLabels(ini, cluster);
    KnTimeWin32::GameTimerReset();
    return true;
}

// A system that fails to load still takes its index of "map_coords".
void qcCluster::LoadSystems(const KcArray<KcString>& paths, const KcINIFile& ini, const KcString& cluster)
{
    for (unsigned i = 0; i < paths.Count(); ++i) {
        KnSystem::ProgressTick();
        auto* system = new qcSolarSystem;
        // A failed system is dropped without telling the caller: Load still returns true, and
        // links that name the system find no partner.
        if (!system->Load(paths[i])) {
            delete system;
            continue;
        }
        system->SetClusterMapCoords(ini.NumberedVector(cluster, "map_coords", i, KcGenericVector<float>(0, 0, 0)));
        m_inactive_systems.Add(system);
    }
}

void qcCluster::LoadLabels(const KcINIFile& ini, const KcString& cluster)
{
    for (unsigned i = 0;; ++i) {
        const KcString text = ini.NumberedString(cluster, "label", i, KcString());
        if (text.IsEmpty()) {
            return;
        }
        m_map_labels.Add({ini.NumberedVector(cluster, "label_coords", i, KcGenericVector<float>(0, 0, 0)), text});
    }
}

qcSolarSystem* qcCluster::FindSystem(const KcString& name) const
{
    if (m_p_active_system && m_p_active_system->Name() == name) {
        return m_p_active_system;
    }
    for (qcSolarSystem* system : m_inactive_systems) {
        const KcString& candidate = system->Name();
        // Comparing only the end lets links use a short name for a system with a longer one. The
        // length test keeps Right from being asked for more characters than there are. If two
        // names share the ending, the one earlier in the list wins.
        if (candidate.Length() >= name.Length() && candidate.Right(name.Length()) == name) {
            return system;
        }
    }
    return nullptr;
}

const qcCluster::tRoute* qcCluster::LagrangePoints(const qcSolarSystem* system) const
{
    return m_lagrange_points.FindValue(system);
}

void qcCluster::ConnectLagrangePoints()
{
    KcArray<sPartner> partners;
    for (qcSolarSystem* system : m_inactive_systems) {
        tRoute& points = m_lagrange_points[system];
        for (KcCompactArrayIterator<KiSim*> it = system->Sims(); !it.IsDone(); it.Next()) {
            if (auto* point = dynamic_cast<qcLagrangePointWaypoint*>(it.Current())) {
                KnSystem::ProgressTick();
                points.Add(point);
                ConnectPoint(*system, *point, partners);
            }
        }
        // Every point leads to every other point of its system, so three points get six one-way
        // links. Links to other systems were added in the loop above and therefore come first
        // among a point's destinations.
        for (qcLagrangePointWaypoint* point : points) {
            for (qcLagrangePointWaypoint* other : points) {
                if (other != point) {
                    point->AddDestination(other);
                }
            }
        }
    }
    // The names can go only after all systems are joined, because PointLeadingTo reads the names
    // held by points of other systems while it looks for the way back.
    for (auto entry : m_lagrange_points) {
        for (qcLagrangePointWaypoint* point : entry.m_value) {
            point->RemoveDestinationSystems();
        }
    }
}

// Each named system gives at most one partner: its first point that leads
// back here.
void qcCluster::ConnectPoint(qcSolarSystem& system, qcLagrangePointWaypoint& point, KcArray<sPartner>& partners) const
{
    for (const KcString& name : point.DestinationSystems()) {
        qcSolarSystem* destination = FindSystem(name);
        qcLagrangePointWaypoint* partner = destination ? PointLeadingTo(*destination, system, partners) : nullptr;
        // A named system that is not loaded, or has no point leading back, leaves the point
        // without the interstellar mark. GetInterstellarLPForSystem then keeps it out of routes
        // between systems.
        if (partner) {
            point.AddDestination(partner);
            point.SetInterstellar(true);
        }
    }
}

// Names do not change while the points are joined, so each pair of systems
// is looked through once however often it is named.
qcLagrangePointWaypoint* qcCluster::PointLeadingTo(qcSolarSystem& destination, const qcSolarSystem& system,
                                                   KcArray<sPartner>& partners) const
{
    for (const sPartner& known : partners) {
        if (known.m_p_destination == &destination && known.m_p_system == &system) {
            return known.m_p_point;
        }
    }
    // The answer depends on the pair of systems, not on the point that asked. If A1 and A2 in
    // system A both name B, both are given B's first point leading to A, while that point is given
    // A1.
    qcLagrangePointWaypoint* found = nullptr;
    for (KcCompactArrayIterator<KiSim*> it = destination.Sims(); !it.IsDone() && !found; it.Next()) {
        auto* point = dynamic_cast<qcLagrangePointWaypoint*>(it.Current());
        for (unsigned i = 0; point && i < point->DestinationCount() && !found; ++i) {
            if (FindSystem(point->DestinationSystems()[i]) == &system) {
                found = point;
            }
        }
    }
    // A failed search is stored as null too, so it is not repeated for the next point naming the
    // same system.
    partners.Add({&destination, &system, found});
    return found;
}

bool qcCluster::HoldsSystem(const qcSolarSystem& system) const
{
    if (&system == m_p_active_system) {
        return true;
    }
    for (const qcSolarSystem* inactive : m_inactive_systems) {
        if (inactive == &system) {
            return true;
        }
    }
    return false;
}

// The cluster deletes the systems it holds, so it never takes in another.
void qcCluster::SetActiveSystem(qcSolarSystem* system)
{
    if (system == m_p_active_system || (system && !HoldsSystem(*system))) {
        return;
    }
    const bool was_running = m_running;
    // Everything stops before the switch, so the Start at the end reaches both the old and the new
    // system in their new places. A cluster that was not running stays stopped.
    Stop();
    if (qcSolarSystem* old = m_p_active_system) {
        m_inactive_systems.Add(old);
        old->OnBecomeInactive();
    }
    m_p_active_system = system;
    if (system) {
        m_inactive_systems.Remove(system);
        system->BecomeActiveWorld();
    }
    if (was_running) {
        Start();
    }
}

void qcCluster::Start()
{
    if (m_running) {
        return;
    }
    // Systems run before the clock and the scripts do; Stop goes the other way round, so scripts
    // are paused before the systems they may act on.
    if (m_p_active_system) {
        m_p_active_system->Start();
    }
    for (qcSolarSystem* system : m_inactive_systems) {
        system->Start();
    }
    KnTimeWin32::GameTimerStart();
    KcScriptEngine::Instance().Resume();
    m_running = true;
}

void qcCluster::Stop()
{
    if (!m_running) {
        return;
    }
    KcScriptEngine::Instance().Pause();
    KnTimeWin32::GameTimerStop();
    if (m_p_active_system) {
        m_p_active_system->Stop();
    }
    for (qcSolarSystem* system : m_inactive_systems) {
        system->Stop();
    }
    m_running = false;
}

// The index wraps once it reaches or passes the count, which may have
// shrunk since the last tick.
void qcCluster::Tick()
{
    const unsigned count = m_inactive_systems.Count();
    if (!m_running || count == 0) {
        return;
    }
    // The index moves before it is used. With three inactive systems the first full tick goes to
    // index 1, then 2, then 0. The active system is not ticked here.
    ++m_tick_index;
    if (m_tick_index >= count) {
        m_tick_index = 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (i == m_tick_index) {
            m_inactive_systems[i]->Tick();
        } else {
            m_inactive_systems[i]->MarkTime();
        }
    }
}

bool qcCluster::IsUsable(const qcLagrangePointWaypoint& point, const qiSim* traveller)
{
    if (point.IsKnown()) {
        return true;
    }
    // No traveller, or one without a faction, is limited to the known points.
    const qcFaction* faction = traveller ? traveller->Faction() : nullptr;
    return faction && faction->Allegiance() == all_points_allegiance;
}

// A point is only measured when it is within the best distance on every
// axis; at equal distance the later point wins.
void qcCluster::NearestLocalLPoint(const qiSim& traveller, qcLagrangePointWaypoint*& point, float& distance) const
{
    point = nullptr;
    // If the system has no entry in the point map, distance is left as the caller set it.
    // CheckForLocalLPoints relies on this and starts both distances at FLT_MAX.
    const qcSolarSystem* system = qcSolarSystem::Of(traveller);
    const tRoute* points = system ? LagrangePoints(system) : nullptr;
    if (!points) {
        return;
    }
    distance = FLT_MAX;
    for (qcLagrangePointWaypoint* candidate : *points) {
        if (!IsUsable(*candidate, &traveller)) {
            continue;
        }
        const KcGenericVector<double> d = candidate->Position() - traveller.Position();
        // A point further away than the best on a single axis cannot be nearer overall, so the
        // square root is spared.
        if (KAbs(d.x) > distance || KAbs(d.y) > distance || KAbs(d.z) > distance) {
            continue;
        }
        const auto length = static_cast<float>(KSqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        if (length <= distance) {
            distance = length;
            point = candidate;
        }
    }
}

bool qcCluster::CheckForLocalLPoints(const qiSim& from, const qiSim& to, qcLagrangePointWaypoint*& entry,
                                     qcLagrangePointWaypoint*& exit) const
{
    qcLagrangePointWaypoint* near_from = nullptr;
    qcLagrangePointWaypoint* near_to = nullptr;
    float from_distance = FLT_MAX;
    float to_distance = FLT_MAX;
    NearestLocalLPoint(from, near_from, from_distance);
    NearestLocalLPoint(to, near_to, to_distance);
    // One point nearest to both ends offers no jump. A missing near_to needs no test here: its
    // distance is still FLT_MAX, which makes the sum below exceed the straight flight.
    if (!near_from || near_from == near_to) {
        return false;
    }
    const double straight = KSqrt(DistanceSquared(from, to));
    if (double{from_distance} + to_distance + m_lp_queueing_distance_equiv > straight) {
        return false;
    }
    entry = near_from;
    exit = near_to;
    return true;
}

bool qcCluster::GetLPointRoute(const qiSim* from, const qiSim* to, qcLagrangePointWaypoint*& entry,
                               qcLagrangePointWaypoint*& exit, bool skip_visited) const
{
    entry = exit = nullptr;
    const qcSolarSystem* from_system = from ? qcSolarSystem::Of(*from) : nullptr;
    const qcSolarSystem* to_system = to ? qcSolarSystem::Of(*to) : nullptr;
    if (!from_system || !to_system) {
        return false;
    }
    const auto* ship = dynamic_cast<const qcShip*>(from);
    // A ship without a capsule drive can only fly, so it gets no points, and true only within its
    // own system. Sims that are not ships pass this test.
    if (ship && !ship->CapsuleDrive()) {
        return from_system == to_system;
    }
    if (from_system == to_system) {
        // Local jumps are considered only in the active system. The result is true even without a
        // pair, because the target can be reached by flying straight.
        if (from_system == m_p_active_system && !CheckForLocalLPoints(*from, *to, entry, exit)) {
            entry = exit = nullptr;
        }
        return true;
    }
    qcLagrangePointWaypoint* first = nullptr;
    qcLagrangePointWaypoint* second = nullptr;
    NextInterstellarLPointForRoute(from_system, to_system, from, first, second, skip_visited);
    // A single point is not a jump; both ends are needed.
    if (!first || !second) {
        return false;
    }
    // The flight to the first interstellar point may itself be shortened by a local jump. When
    // that pays, entry becomes the start of the local pair, and the interstellar jump is left for
    // a later query.
    if (!CheckForLocalLPoints(*from, *first, entry, exit)) {
        entry = first;
        exit = second;
        return true;
    }
    if (skip_visited) {
        exit = second;
        const qcSolarSystem* arrival = qcSolarSystem::Of(*second);
        qcLagrangePointWaypoint* unused = nullptr;
        if (arrival && IsVisited(*arrival)) {
            CheckForLocalLPoints(*to, *second, unused, exit);
        }
    }
    return true;
}

qcCluster::tRoute qcCluster::GetInterstellarLPForSystem(const qcSolarSystem& system, const qiSim* traveller) const
{
    tRoute points;
    for (unsigned id : system.LagrangePointSet()) {
        // Ids are looked up afresh on each call, and one that no longer gives a Lagrange point is
        // passed over.
        auto* point = dynamic_cast<qcLagrangePointWaypoint*>(KcRegistry::Instance().FindInstance(id));
        if (point && point->IsInterstellar() && IsUsable(*point, traveller)) {
            points.Add(point);
        }
    }
    return points;
}

qcCluster::tRoute qcCluster::FullLPointRoute(const qcSolarSystem* from, const qcSolarSystem* to, const qiSim* traveller,
                                             bool skip_visited) const
{
    if (!from || !to) {
        return tRoute();
    }
    qcRouteSearch search(GetInterstellarLPForSystem(*from, traveller), traveller);
    search.Reach(*to);
    tRoute route = search.BestInto(*to);
    if (skip_visited && route.Count() > 0) {
        SkipVisited(route);
    }
    return route;
}

// Keeps the first and last points and drops the visited systems' points
// that follow the first, up to the first point in a system not visited.
void qcCluster::SkipVisited(tRoute& route)
{
    // The route must not be empty. With five points p0 to p4, where p1 and p2 lie in visited
    // systems and p3 does not, first_kept ends at 3 and the result is p0, p3, p4. If all are
    // visited it stops at the last point, giving p0, p4.
    unsigned first_kept = 1;
    while (first_kept + 1 < route.Count() && IsVisited(*qcSolarSystem::Of(*route[first_kept]))) {
        ++first_kept;
    }
    tRoute kept;
    kept.Add(route[0]);
    for (unsigned i = first_kept; i < route.Count(); ++i) {
        kept.Add(route[i]);
    }
    route = kept;
}

void qcCluster::NextInterstellarLPointForRoute(const qcSolarSystem* from, const qcSolarSystem* to,
                                               const qiSim* traveller, qcLagrangePointWaypoint*& entry,
                                               qcLagrangePointWaypoint*& exit, bool skip_visited) const
{
    const tRoute route = FullLPointRoute(from, to, traveller, skip_visited);
    // A route of one point sets entry and leaves exit null, so callers must test both. With
    // skip_visited, exit may lie several jumps beyond entry.
    entry = route.Count() > 0 ? route[0] : nullptr;
    exit = route.Count() > 1 ? route[1] : nullptr;
}

bool qcCluster::AreDirectlyConnected(const qcSolarSystem& first, const qcSolarSystem& second) const
{
    // This builds the whole set for one answer; to test many systems against the same first one,
    // call DirectConnections once and keep its set.
    KcSet<const qcSolarSystem*> connected;
    DirectConnections(first, connected);
    return connected.Contains(&second);
}

// The first round of the search from the system settles every pair at once:
// a route found later takes more than one jump.
void qcCluster::DirectConnections(const qcSolarSystem& first, KcSet<const qcSolarSystem*>& connected) const
{
    connected.RemoveAll();
    // The system's centre stands in for a traveller, so its faction decides whether unknown points
    // count.
    const qiSim* centre = first.SystemCentre();
    qcRouteSearch search(GetInterstellarLPForSystem(first, centre), centre);
    search.TakeRound(nullptr);
    for (const qcSolarSystem* system : search.EndSystems()) {
        const tRoute route = search.BestInto(*system);
        // Two points make one jump, the departure and the arrival. If either is hidden on the map,
        // the systems do not count as connected.
        if (route.Count() == 2 && route[0]->IsVisibleOnMap() && route[1]->IsVisibleOnMap()) {
            connected.Add(system);
        }
    }
}
