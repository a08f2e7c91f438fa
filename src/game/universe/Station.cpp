/*
 * Runs a station: the lanes that carry cargo pods to and from it, its damage and destruction, and
 * the avatars it shows while it is of interest. Loading from a packed record finds an anchor port
 * and builds the spewer from it, a refuel port ringed by lane ports. Spew sends a pod down a free
 * lane to dock, OnDock ends that ride or starts one that takes the pod away, and Simulate moves
 * the riders. Pods and the debris field sphere are kept by id and looked up at each use, so one
 * deleted elsewhere is noticed.
 */
#include "game/universe/Station.h"

#include <memory>

#include "engine/net/Client.h"
#include "engine/render/SceneNode.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "engine/world/HullCollider.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/core/CargoPod.h"
#include "game/systems/DockPort.h"
#include "game/universe/Factions.h"
#include "game/universe/FieldSphere.h"
#include "game/universe/Region.h"

KM_DEFINE_CLASS(qcStation, qcGeography);

KcINIFile qcStation::m_scene_ini;
bool qcStation::m_ini_loaded = false;
// Script task started whenever any station takes weapon damage; while this is empty none is
// started.
KcString qcStation::m_damage_function;
const unsigned qcStation::m_population_multiplier = 200;
const float qcStation::m_population_to_influence_factor = 50;
const float qcStation::m_debris_field_radius = 30000;
// How far a pod is from its port, along the port's y axis, at fraction 1.
const float qcStation::cPodSpewer::m_length_of_spine = 255;
// From the anchor port to the refuel port, in the anchor's own frame.
const KcGenericVector<float> qcStation::cPodSpewer::m_offsets(0, -236, 567);
// Length of a full ride in the units of dt, the same in both directions.
const float qcStation::cPodSpewer::cSpewHandler::m_traversal_time = 10;

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGenericUnitQuaternion<float> tQuaternion;
typedef KcGenericMatrix3x3<float> tMatrix;

constexpr unsigned station_sensor_type = 3;
constexpr unsigned spewer_anchor_bit = 0x4;
// Regions closer than this (squared) to a destroyed station go with it.
constexpr double inhibition_reach_squared = 20;
const char* const refuel_port_url = "ini:/subsims/dockports/refuel_port";
const char* const lane_port_url = "ini:/subsims/dockports/spewer_cargo_port_only";

// Where each lane's port sits round the refuel port, and how it is turned.
struct sLanePose
{
    // Measured from the refuel port in the anchor's frame.
    tVector m_offset;
    // Degrees in the order Euler reads them, which is not axis by axis: x is the turn about y, y
    // the turn about x.
    tVector m_angles;
};
// The lanes stand 86 out from the refuel port on four sides and 60 along the anchor's z axis. The
// first one's (0, 86, 60) added to m_offsets (0, -236, 567) puts its port at (0, -150, 627) from
// the anchor, in the anchor's frame.
const sLanePose lane_poses[qcStation::cPodSpewer::lane_count] = {
    {tVector(0, 86, 60), tVector(180, 90, 0)},
    {tVector(0, -86, 60), tVector(0, -90, 0)},
    {tVector(-86, 0, 60), tVector(90, 0, -90)},
    {tVector(86, 0, 60), tVector(-90, 0, 90)},
};

tVector Turned(const tQuaternion& orientation, const tVector& v)
{
    tVector turned = v;
    turned *= tMatrix(orientation);
    return turned;
}

tQuaternion AxisTurn(const tVector& axis, float degrees)
{
    tQuaternion q;
    q.FromAxisAngle(axis, degrees * KMathDegreesToRadians);
    return q;
}

// The turn about y, then about x, then about z, in degrees.
tQuaternion Euler(const tVector& angles)
{
    return AxisTurn(tVector(0, 1, 0), angles.x) * AxisTurn(tVector(1, 0, 0), angles.y) *
           AxisTurn(tVector(0, 0, 1), angles.z);
}

// Adds in double, so a position far from the origin does not lose a small offset to float
// rounding.
tPosition Offset(const tPosition& position, const tVector& offset)
{
    return tPosition(position.x + offset.x, position.y + offset.y, position.z + offset.z);
}

// Let the world delete it when it next sweeps, not in the middle of a pass.
void Discard(KiSim& sim)
{
    // The qualified call passes over any override of Destroy, so a pod or sphere goes without the
    // extra work a derived class does on destruction.
    sim.KiSim::Destroy();
}
}  // namespace

// ---- Lanes ----

bool qcStation::cPodSpewer::cSpewHandler::PortClear() const
{
    return m_p_port && m_p_port->IsFree();
}

// The pod riding this lane, or null. A pod that no longer exists also frees the lane, so asking
// can change its state.
qcCargoPod* qcStation::cPodSpewer::cSpewHandler::CargoPod()
{
    auto* pod = dynamic_cast<qcCargoPod*>(KcRegistry::Instance().FindInstance(m_pod_id));
    if (!pod)
        SetUnemployed();
    return pod;
}

// A port of the pod fits when it is free or already reserved for this lane, and the last one that
// fits is reserved. When none fits the pod takes the lane all the same, without a reservation.
void qcStation::cPodSpewer::cSpewHandler::Employ(qcCargoPod* pod, eDirection direction)
{
    qcDockPort* pod_port = nullptr;
    for (KcCompactArrayIterator<qcDockPort*> it = pod->DockPorts(); !it.IsDone(); it.Next()) {
        if (it.Current()->IsFree() || it.Current()->ReservedPort() == m_p_port)
            pod_port = it.Current();
    }
    m_pod_id = pod->ID();
    m_direction = direction;
    if (pod_port && m_p_port)
        m_p_port->Reserve(pod_port);
    // The fraction is the distance from the port: D_Out starts at the far end and runs down to 0,
    // D_In starts at the port and runs up to 1.
    m_fraction = direction == D_Out ? 1.0f : 0.0f;
}

void qcStation::cPodSpewer::cSpewHandler::Simulate(float dt)
{
    qcCargoPod* pod = CargoPod();
    if (!pod || !m_p_port)
        return;
    KiSim* host = m_p_port->Sim();
    // A pod sent before it was put in any world joins the one its port's sim is in.
    if (!pod->World() && host && host->World())
        host->World()->AddSim(pod);
    if (Advance(*pod, dt))
        Place(*pod);
}

// True while the pod is still on the lane and has to be placed; false once the ride is over. With
// a traversal time of 10, a dt of 0.5 moves the fraction by 0.05, or 12.75 of the 255 units.
bool qcStation::cPodSpewer::cSpewHandler::Advance(qcCargoPod& pod, float dt)
{
    const float step = dt / m_traversal_time;
    if (m_direction == D_Out) {
        m_fraction -= step;
        if (m_fraction >= 0)
            return true;
        // A pod that cannot dock is let go rather than held on the lane.
        if (!m_p_port->Dock())
            SetUnemployed();
        // The lane of a pod that docked is not released here: OnDock does that, and it tells an
        // arrival from a newcomer by the lane still being employed.
        pod.SetOnSpewer(false);
        return false;
    }
    m_fraction += step;
    if (m_fraction <= 1)
        return true;
    // The far end of a ride away from the station: port and lane are given up before the pod is
    // marked for deletion.
    m_p_port->Free(false);
    SetUnemployed();
    Discard(pod);
    return false;
}

// The pod sits on the line that leaves the port along its y axis, raised by half its height along
// z, and faces a half turn from the port.
void qcStation::cPodSpewer::cSpewHandler::Place(qcCargoPod& pod) const
{
    const tQuaternion port = m_p_port->WorldOrientation();
    pod.SetOrientation(port * tQuaternion(0, 0, 1, 0));
    const tVector along = Turned(port, tVector(0, 1, 0)) * (m_length_of_spine * m_fraction) +
                          Turned(port, tVector(0, 0, 1)) * (pod.Height() / 2);
    pod.SetPosition(Offset(m_p_port->WorldPosition(), along));
}

// ---- Spewer ----

qcStation::cPodSpewer::cSpewHandler* qcStation::cPodSpewer::NextUnemployed()
{
    for (cSpewHandler& lane : m_lanes) {
        // Both tests count: an idle lane may have a port that is still taken.
        if (lane.IsUnemployed() && lane.PortClear())
            return &lane;
    }
    return nullptr;
}

void qcStation::cPodSpewer::Simulate(float dt)
{
    for (cSpewHandler& lane : m_lanes) {
        if (!lane.IsUnemployed())
            lane.Simulate(dt);
    }
}

// ---- Station ----

qcStation::qcStation()
{
    SetSensorType(static_cast<eSensorType>(station_sensor_type));
    SetSensorVisibility(false);
    SetBrightness(-1);
    SetType(T_Station);
    SetIndestructible(true);
}

// The spewer is not copied, since each station deletes its own; nor are the field sphere's id and
// the saved habitat.
qcStation::qcStation(const qcStation& other)
    : qcGeography(other), m_habitat_type(other.m_habitat_type), m_scene(other.m_scene),
      m_population_class(other.m_population_class)
{}

qcStation::~qcStation()
{
    // The spewer belongs to the station, but the sphere belongs to the world and is only marked
    // for its next sweep.
    delete m_p_pod_spewer;
    DeleteFieldSphere();
}

void qcStation::LoadSceneINI()
{
    bool found = false;
    m_scene_ini = KcINIFile();
    KLoadObjectTemplate("ini:/station_creation", m_scene_ini, found);
    // Set whether or not the file was found, so a missing one is looked for once and not at each
    // call of Scene.
    m_ini_loaded = true;
}

KcString qcStation::Scene(unsigned n)
{
    if (!m_ini_loaded) {
        LoadSceneINI();
    }
    return m_scene_ini.NumberedString("Stations", "Scene", n, KcString());
}

bool qcStation::Load(const KcINIFile& ini)
{
    if (!qiSim::Load(ini))
        return false;
    // Having no collider is not a failure. Only a hull collider sets the radius; with another kind
    // it stays as the base load left it.
    if (KiCollider* collider = KiCollider::Create(this, ini, 1)) {
        ReplaceCollider(collider);
        if (const auto* hull = dynamic_cast<const KcHullCollider*>(collider))
            SetRadius(hull->Radius());
    }
    return true;
}

void qcStation::Load(const qcSolarSystem::sEntity& record, qiSim* /*parent*/)
{
    using Entity = qcSolarSystem::sEntity;
    m_habitat_type = record.Byte(Entity::O_HabitatType);
    if (qcFactions* factions = qcFactions::Instance()) {
        SetFaction(factions->FindFactionByAllegiance(static_cast<QeAllegiance>(record.Byte(Entity::O_Allegiance))));
    }
    m_population_class = static_cast<unsigned char>(record.Byte(Entity::O_PopulationClass));
    const qcDockPort* anchor = nullptr;
    // The first port that accepts the anchor bit ends the search.
    for (KcCompactArrayIterator<qcDockPort*> it = DockPorts(); !it.IsDone() && !anchor; it.Next()) {
        if (it.Current()->IsCompatableWith(spewer_anchor_bit))
            anchor = it.Current();
    }
    // No collisions until OnBecomeInteresting clears the flag.
    SetSimFlag(sim_no_collision);
    if (anchor && !m_p_pod_spewer)
        BuildSpewer(*anchor);
}

// Without every port the station has no spewer; the ports made so far stay.
void qcStation::BuildSpewer(const qcDockPort& anchor)
{
    const tQuaternion& pose = anchor.Orientation();
    const tVector refuel = anchor.Position() + Turned(pose, cPodSpewer::m_offsets);
    if (!AddPort(refuel_port_url, refuel, pose * Euler(tVector(0, -90, 0))))
        return;
    // Held by the unique_ptr until every lane has its port, so an early return deletes the
    // half-built spewer and m_p_pod_spewer stays null.
    auto spewer = std::make_unique<cPodSpewer>(this);
    for (unsigned k = 0; k < cPodSpewer::lane_count; ++k) {
        const sLanePose& lane = lane_poses[k];
        qcDockPort* port = AddPort(lane_port_url, refuel + Turned(pose, lane.m_offset), pose * Euler(lane.m_angles));
        if (!port)
            return;
        spewer->Handler(k).SetPort(port);
    }
    m_p_pod_spewer = spewer.release();
}

qcDockPort* qcStation::AddPort(const char* url, const tVector& position, const tQuaternion& orientation)
{
    KcSubsim* subsim = KcSubsim::Create(url);
    auto* port = dynamic_cast<qcDockPort*>(subsim);
    // Also reached when nothing was created, as deleting null does nothing.
    if (!port) {
        delete subsim;
        return nullptr;
    }
    port->SetPosition(position);
    port->SetOrientation(orientation);
    AddSubsim(port);
    return port;
}

// False for a null pod, for a station without a spewer and when no lane is free; the pod is then
// untouched.
bool qcStation::Spew(qcCargoPod* pod)
{
    cPodSpewer::cSpewHandler* lane = m_p_pod_spewer && pod ? m_p_pod_spewer->NextUnemployed() : nullptr;
    if (!lane)
        return false;
    lane->Employ(pod, cPodSpewer::cSpewHandler::D_Out);
    pod->SetOnSpewer(true);
    return true;
}

void qcStation::OnDock(qiSim* other)
{
    qiSim::OnDock(other);
    if (!m_p_pod_spewer)
        return;
    for (unsigned k = 0; k < cPodSpewer::lane_count; ++k) {
        cPodSpewer::cSpewHandler& lane = m_p_pod_spewer->Handler(k);
        const qcDockPort* port = lane.Port();
        // The order matters: the reserved port is followed only once the lane's port is known to
        // be docked.
        if (!port || !port->IsDocked() || port->ReservedPort()->Sim() != other)
            continue;
        // An employed lane was waiting for this pod, so its ride is done. An idle one has received
        // a sim from outside, which may be a pod to carry away.
        if (!lane.IsUnemployed())
            lane.SetUnemployed();
        else
            TakeIntoLane(lane, other);
    }
}

// Only cargo pods ride in; other sims stay docked.
void qcStation::TakeIntoLane(cPodSpewer::cSpewHandler& lane, qiSim* other)
{
    auto* pod = dynamic_cast<qcCargoPod*>(other);
    if (!pod)
        return;
    // Undocked before Employ, which looks for a free port on the pod to reserve.
    pod->Undock(true, false);
    lane.Employ(pod, cPodSpewer::cSpewHandler::D_In);
    pod->SetOnSpewer(true);
}

void qcStation::Simulate(float dt)
{
    qiSim::Simulate(dt);
    if (m_interesting)
        SimulateSystems(dt);
    // World() is tested by itself because two null worlds would compare equal.
    if (m_p_pod_spewer && World() && World() == KcWorld::ActiveWorld())
        m_p_pod_spewer->Simulate(dt);
}

void qcStation::SimulateSystems(float dt)
{
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next()) {
        if (auto* system = dynamic_cast<qiShipSystem*>(it.Current()))
            system->Simulate(dt);
    }
}

float qcStation::ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                                   const qiSim& weapon, unsigned attacker, eDamageSource source)
{
    const float taken = qiSim::ApplyWeaponDamage(damage, penetration, point, direction, weapon, attacker, source);
    if (!m_damage_function.IsEmpty()) {
        KcArgs args;
        args.Add(ID());
        args.Add(attacker);
        // The script gets the damage dealt by the weapon, while the caller gets what the base
        // class says was taken.
        args.AddFloat(damage);
        KcScriptEngine::Instance().StartTask(m_damage_function, args);
    }
    return taken;
}

void qcStation::Destroy()
{
    OnMovingIntoRange();
    qiSim::Destroy();
    SetDestroyed(true);
    // A second destruction keeps the habitat the first one saved.
    if (m_habitat_type != HT_Destroyed)
        m_saved_habitat_type = m_habitat_type;
    m_habitat_type = HT_Destroyed;
    // Has to follow the base Destroy, so that the flag ends up off; the station is marked by
    // SetDestroyed and SetKilled instead.
    ClearSimFlag(sim_destroyed);
    SetKilled(true);
    if (KcClient* client = KcClient::Instance())
        client->OnSimDestruction(this, 0);
    RemoveInhibitionRegions();
}

// The system owns its regions, so the ones it gives up are deleted here.
void qcStation::RemoveInhibitionRegions() const
{
    qcSolarSystem* system = System();
    if (!system)
        return;
    // Gathered first and removed afterwards, because RemoveRegion changes the list being walked.
    KcCompactArray<qiRegion*> near;
    for (qiRegion* region : system->Regions()) {
        if (!dynamic_cast<qcLDSIRegion*>(region))
            continue;
        const tPosition d = region->Position() - Position();
        // The reach is about 4.47 units: a region off by (3, 3, 1) gives 19 and goes, one off by
        // (4, 2, 0) gives 20 and stays.
        if (d.x * d.x + d.y * d.y + d.z * d.z < inhibition_reach_squared)
            near.Add(region);
    }
    for (qiRegion* region : near) {
        system->RemoveRegion(*region);
        delete region;
    }
}

// ---- Interest, range and avatars ----

void qcStation::OnBecomeInteresting()
{
    if (!World() || World() != KcWorld::ActiveWorld())
        return;
    if (System() && (IsHidden() || IsDestroyed()))
        return;
    // Undoes the habitat change made by Destroy. A saved value of 0 stands for none saved, and it
    // is reset so that the habitat is restored once.
    if (m_habitat_type == HT_Destroyed && m_saved_habitat_type != 0) {
        m_habitat_type = m_saved_habitat_type;
        m_saved_habitat_type = 0;
    }
    // A station without a geography index gets neither collision nor an avatar here, yet still
    // becomes interesting.
    if (GeographyIndex() >= 0) {
        ClearSimFlag(sim_no_collision);
        if (!Avatar())
            CreateAvatar();
    }
    UpdateAvatar();
    m_interesting = true;
}

void qcStation::OnBecomeUninteresting()
{
    // Outside the active world nothing changes, so a station keeps its interest, avatar and
    // collision state.
    if (!World() || World() != KcWorld::ActiveWorld())
        return;
    OnMovingIntoRange();
    m_interesting = false;
    if (Avatar())
        DestroyAvatar();
    SetSimFlag(sim_no_collision);
}

// The distant bodies' node keeps no list of far avatars yet: only the flag.
void qcStation::OnMovingOutOfRange()
{
    SetSimFlag(sim_out_of_range);
}

void qcStation::OnMovingIntoRange()
{
    ClearSimFlag(sim_out_of_range);
}

void qcStation::OnOutOfRange()
{
    UpdateAvatar();
}

namespace
{
// A clone of the prototype's avatar, when the thing has none of its own.
template<class Thing, class Prototype>
void CloneAvatar(Thing& thing, const Prototype* prototype)
{
    // An avatar already there is kept, so cloning again adds only what is lacking.
    if (!thing.Avatar() && prototype && prototype->Avatar())
        thing.AttachAvatar(prototype->Avatar()->Clone());
}

template<class Thing>
void DeleteAvatarOf(Thing& thing)
{
    KiSceneNode* avatar = thing.Avatar();
    // Detached before it is deleted, so the thing is not left holding a dead node.
    thing.DetachAvatar();
    delete avatar;
}
}  // namespace

void qcStation::CreateAvatar()
{
    CloneAvatars();
    // Only the debris field scene has a sphere, and one that still exists is not doubled.
    if (m_scene != S_DebrisField || !World() || FieldSphere())
        return;
    auto* sphere = new qcFieldSphere;
    sphere->SetContents(false, true);
    sphere->SetPosition(Position());
    sphere->SetRadius(m_debris_field_radius);
    World()->AddSim(sphere);
    m_field_sphere_id = sphere->ID();
}

void qcStation::CloneAvatars()
{
    CloneAvatar(*this, KiSim::Prototype(TemplateName()));
    for (KiSim* child : Children()) {
        auto* sim = dynamic_cast<qiSim*>(child);
        // Sims docked here are visitors with avatars of their own. DeleteAvatars makes the same
        // test, and the two must agree, or a visitor would lose its avatar with the station's.
        if (!sim || !sim->IsDockedTo(this, true))
            CloneAvatar(*child, KiSim::Prototype(child->TemplateName()));
    }
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next())
        CloneAvatar(*it.Current(), KcSubsim::Prototype(it.Current()->TemplateName()));
}

void qcStation::DestroyAvatar()
{
    OnMovingIntoRange();
    DeleteAvatars();
    DeleteFieldSphere();
}

void qcStation::DeleteAvatars()
{
    for (KiSim* child : Children()) {
        auto* sim = dynamic_cast<qiSim*>(child);
        if (!sim || !sim->IsDockedTo(this, true))
            DeleteAvatarOf(*child);
    }
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next())
        DeleteAvatarOf(*it.Current());
    DeleteAvatar();
}

qiSim* qcStation::FieldSphere() const
{
    return dynamic_cast<qcFieldSphere*>(KcRegistry::Instance().FindInstance(m_field_sphere_id));
}

void qcStation::DeleteFieldSphere()
{
    if (qiSim* sphere = FieldSphere())
        Discard(*sphere);
    // Forgotten at once, though the sphere lasts until the world sweeps it, so CreateAvatar can
    // make a new one in the meantime.
    m_field_sphere_id = 0;
}
