/*
 * Carries a sim from a hit to its wreck, and finds the points on its model where bursts appear.
 * ApplyWeaponDamage reduces the damage by armour and passes the rest to ApplyDamage, which calls
 * OnKilled once the hit points are gone. OnKilled may hand over to a death script; otherwise it
 * settles credit, logs and group, then lets OnExplode choose between destruction at once and a
 * timed break-up. StepExplosion runs that break-up on two countdowns and ends it in
 * DoFinalExplosion, which flings off the children before destroying the sim. The surface searches
 * share one static model array, refilled by each search.
 */
#include <cmath>

#include "engine/app/ForceFeedback.h"
#include "engine/app/ScriptableBindings.h"
#include "engine/render/DetailNodes.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/render/Surface.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/ContactList.h"
#include "game/core/Explosion.h"
#include "game/core/LogEvents.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/Shockwave.h"
#include "game/core/WorldCues.h"

namespace
{
// With the length scale of 1/30, a bounds radius of 900 or more reaches this cap.
constexpr float max_explosion_seconds = 30.0f;
const char* const reactor_explosion = "ini:/sims/explosions/reactor_explosion";

// The log's event for damage of each source taken by the player's ship.
const qsLogEvent::eEvent damage_events[] = {qsLogEvent::E_WeaponDamage,    qsLogEvent::E_WeaponDamage,
                                            qsLogEvent::E_BlastDamage,     qsLogEvent::E_HeatDamage,
                                            qsLogEvent::E_CollisionDamage, qsLogEvent::E_CatastrophicDamage};

bool IsServer()
{
    // The bursts below are left out in a server session, while the reactor shockwave is added in
    // either case.
    return KiSimNetwork::Instance().IsServerSession();
}

// k modulo n; a single choice draws nothing.
unsigned RandomIndex(unsigned n)
{
    // n must not be 0, which would divide by zero, so callers check their counts first.
    return n == 1 ? 0 : static_cast<unsigned>(KRand()) % n;
}

}  // namespace

// ---- Damage ----

float qiSim::ApplyWeaponDamage(float damage, float penetration, const tPosition& /*point*/, const tVector& direction,
                               const qiSim& /*weapon*/, unsigned attacker, eDamageSource source)
{
    // The aggressor is recorded before the damage is applied, because OnKilled reads it to credit
    // the kill. An ID that is not a live qiSim leaves the earlier aggressor in place.
    if (KObjectCast<qiSim>(attacker))
        SetLastAggressor(attacker);
    float taken = damage;
    // Armour up to the penetration has no effect; beyond it, each further multiple of the
    // penetration halves the damage. With damage 40 and penetration 50, armour 100 gives 40 / 2 =
    // 20 and armour 150 gives 40 / 4 = 10.
    if (m_armour > penetration)
        taken = damage / std::pow(2.0f, m_armour / penetration - 1);
    if (taken > 0)
        ApplyDamage(taken, source);
    // The rumble scales with the damage before armour, so a hit that armour mostly absorbs is
    // still felt. The direction is reversed and turned into the ship's own axes, so it points back
    // to where the hit came from.
    if (KcForceFeedback* feedback = m_hit_effect.Effect(); feedback && IsPlayerShip())
        feedback->Play(5, 0.1f * damage, -ToBodyFrame(direction));
    return taken;
}

// A negative amount adds hit points and skips the damage logs. A sim already killed takes nothing
// more, so its death is not started again from here.
void qiSim::ApplyDamage(float amount, eDamageSource source)
{
    if (m_killed || std::fabs(amount) < KMathEpsilon)
        return;
    // This must come before the subtraction, as the thresholds compare the current hit points with
    // what they are about to become.
    if (amount > 0 && m_mission_critical)
        LogDamageThresholds(amount);
    m_hit_points -= amount;
    // An indestructible sim keeps at least a fifth of its maximum, 200 of 1000 for example. A
    // maximum of 5 or less is raised to 5 and filled, so even a sim with no hit points set stays
    // clear of the zero test below.
    if (m_indestructible) {
        if (m_max_hit_points <= 5) {
            m_max_hit_points = 5;
            m_hit_points = 5;
        } else {
            m_hit_points = std::max(m_hit_points, 0.2f * m_max_hit_points);
        }
    } else if (m_hit_points < 0) {
        m_hit_points = 0;
    }
    // The clamp above turns an overshoot into exactly 0, so this one test catches it. The killing
    // hit returns here and gets no damage event of its own.
    if (std::fabs(m_hit_points) < KMathEpsilon) {
        OnKilled();
        return;
    }
    // The source indexes damage_events, whose entries must stay in the order of eDamageSource; the
    // upper bound keeps an unknown source out of the table.
    if (amount > 0 && IsPlayerShip() && source <= DS_Catastrophic)
        qcWorldCues::Log(damage_events[source]);
}

// Only the highest mark a hit passes is logged.
void qiSim::LogDamageThresholds(float amount) const
{
    const float before = m_hit_points;
    const float after = m_hit_points - amount;
    const struct
    {
        float m_share;
        qsLogEvent::eEvent m_event;
    } marks[] = {{0.75f, qsLogEvent::E_CriticalVessel75},
                 {0.5f, qsLogEvent::E_CriticalVessel50},
                 {0.25f, qsLogEvent::E_CriticalVessel25}};
    // The marks run from high to low and the first match returns. With a maximum of 100, a hit of
    // 60 at 80 leaves 20 and logs only the 75 mark, though it passes all three.
    for (const auto& mark : marks) {
        const float level = mark.m_share * m_max_hit_points;
        if (before > level && level >= after) {
            qcWorldCues::Log(mark.m_event, *this, 0);
            return;
        }
    }
}

// ---- Death ----

void qiSim::OnKilled()
{
    if (m_last_aggressor == ID())
        m_self_killed = true;
    // In a client session, a sim whose role is not local stays unkilled until its destruction is
    // confirmed, so OnKilled has to be called again after that.
    if (NetRole() != net_role_local && KiSimNetwork::Instance().IsClientSession() &&
        !IsSimFlagSet(sim_destruction_confirmed))
        return;
    m_killed = true;
    if (!m_death_script.IsEmpty()) {
        KcArgs args;
        args.Add(ID());
        // A script that starts takes over the death: the rest of the sequence is skipped for now.
        // Its name is cleared so that a later OnKilled goes on to the explosion instead of
        // starting it again.
        if (KcScriptEngine::Instance().StartTask(m_death_script, args) != 0) {
            m_death_script = KcString();
            return;
        }
    }
    if (IsPlayerShip())
        KcScriptableBindings::Instance().Suspend();
    if (KObjectCast<qcShip>(m_last_aggressor) && !m_self_killed)
        qcWorldCues::KillCredited(m_last_aggressor, m_type);
    LockDownWeapons();
    const qiPlayerContacts* contacts = qiPlayerSeat::Contacts();
    if (contacts && contacts->Find(ID()))
        qcWorldCues::Log(m_mission_critical ? qsLogEvent::E_CriticalVesselDestroyed : qsLogEvent::E_VesselDestroyed,
                         *this, 0);
    qcWorldCues::DirectorCue(qsDirectorCue::C_SimKilled, this, nullptr);
    if (Group())
        Group()->RemoveSim(this);
    // False means a timed break-up has begun, and the sim must stay in existence until
    // DoFinalExplosion destroys it.
    if (OnExplode())
        Destroy();
}

// Small sims burst at once; large ones tumble, breaking up, for a time that
// grows with their size.
bool qiSim::OnExplode()
{
    if (BoundsRadius() < m_min_radius_for_dramatic_explosion) {
        if (!IsServer())
            AddExplosion(BoundsRadius(), Position(), tQuaternion(1, 0, 0, 0));
        return true;
    }
    // A bounds radius of 300 gives 10 seconds. The other countdown starts at 0, so the first step
    // with a positive dt sets off a sub-explosion.
    m_explosion_time_left = std::min(BoundsRadius() * m_explosion_length_scale, max_explosion_seconds);
    m_time_to_next_subexplosion = 0;
    // The spin grows with the speed: at 100 units along z, x and y each get at most 0.1 either
    // way. A sim at rest gets no spin.
    const tVector v = Velocity() / 1000.0f;
    const float b = KRandomRange(-1.0f, 1.0f);
    const float a = KRandomRange(-1.0f, 1.0f);
    const float c = KRandomRange(-0.5f, 0.5f);
    SetAngularVelocity(tVector(a * v.z, b * v.z, c * (v.x + v.y)));
    return false;
}

void qiSim::AddExplosion(float radius, const tPosition& position, const tQuaternion& orientation)
{
    qcExplosion* explosion = new qcExplosion(radius, qcExplosion::K_BySize);
    explosion->SetPosition(position);
    explosion->SetOrientation(orientation);
    explosion->SetVelocity(Velocity());
    // Without a world nothing would take over the new explosion, so it is deleted here.
    if (World())
        World()->AddSim(explosion);
    else
        delete explosion;
}

void qiSim::PlaceHere(KiSim* sim, const tVector& velocity) const
{
    sim->SetVelocity(velocity);
    if (World())
        World()->PlaceSim(sim, Position());
    else
        delete sim;
}

void qiSim::StartExplosion()
{
    // A countdown this large does not shrink by ordinary steps, as the subtraction is lost in
    // rounding, so the sim keeps exploding until StopExplosion.
    m_explosion_time_left = std::numeric_limits<float>::max();
    m_time_to_next_subexplosion = 0;
}

void qiSim::StopExplosion(eExplosion kind, bool destroy)
{
    // Cleared first, so IsExploding is already false while the final explosion runs.
    m_explosion_time_left = 0;
    DoFinalExplosion(kind, destroy);
}

void qiSim::StepExplosion(float dt)
{
    m_explosion_time_left -= dt;
    m_time_to_next_subexplosion -= dt;
    if (m_time_to_next_subexplosion < 0)
        SubExplosion();
    if (m_explosion_time_left < 0)
        DoFinalExplosion(E_Normal, true);
}

void qiSim::SubExplosion()
{
    // A bounds radius of 100 gives bursts of radius 1 to 12.
    const float size = KRandomRange(m_min_subexplosion_scale, m_max_subexplosion_scale) * BoundsRadius();
    tVector point, normal;
    if (!IsServer() && FindSurfacePoint(point, normal)) {
        tPosition position = Position();
        // The surface point is in the avatar's world space, so only its offset from the avatar is
        // added to the sim's own position. A point is found only when there is an avatar, which
        // makes the call on it valid.
        KPositionAdd(position, point - Avatar()->Position());
        AddExplosion(size, position, KRotationBetween(tVector::UnitZ(), normal));
    }
    m_time_to_next_subexplosion = KRandomRange(m_min_time_before_subexplosion, m_max_time_before_subexplosion);
    // At most one child is thrown off per sub-explosion; those left over go in DoFinalExplosion.
    if (ChildCount() != 0 && !m_no_explode_fling_child)
        DetachAndFlingChild(*Children()[RandomIndex(ChildCount())]);
}

void qiSim::DoFinalExplosion(eExplosion /*kind*/, bool destroy)
{
    // AddReactorShockwave uses the world without a check, so this test has to enclose it.
    if (World()) {
        for (unsigned i = 0; i < 4 && !IsServer(); ++i) {
            // For a radius of 100, the four bursts have radii of 30 to 60 and lie 40 from the
            // centre.
            const float size = KRandomRange(0.3f, 0.6f) * Radius();
            tPosition position = Position();
            KPositionAdd(position, ToWorldFrame(KnRandom::UnitVector() * (0.4f * Radius())));
            AddExplosion(size, position, tQuaternion(1, 0, 0, 0));
        }
        if (!m_no_shockwave)
            AddReactorShockwave();
    }
    if (!destroy)
        return;
    // The loop ends only because DetachAndFlingChild removes the child from this sim; index 0 is
    // then the next one.
    while (ChildCount() != 0)
        DetachAndFlingChild(*Children()[0]);
    Destroy();
}

void qiSim::AddReactorShockwave()
{
    KiSim* sim = KiSim::Create(reactor_explosion);
    // Creation may give null or another kind of sim; the cast turns both into null, and a sim of
    // the wrong kind is deleted here.
    qcShockwave* shockwave = dynamic_cast<qcShockwave*>(sim);
    if (!shockwave) {
        if (sim) {
            sim->SetSimFlag(sim_culled);
            delete sim;
        }
        return;
    }
    shockwave->SetFinalRadius(4 * Radius());
    shockwave->SetPosition(Position());
    shockwave->SetVelocity(Velocity());
    World()->AddSim(shockwave);
}

void qiSim::DetachAndFlingChild(KiSim& child)
{
    // Taken before detaching, while the child's position is still relative to this sim. A child at
    // the centre has no direction to normalise and so gets almost no push, only spin.
    tVector direction = ToWorldFrame(child.ChildPosition());
    if (direction.Length() >= KMathEpsilon)
        direction.Normalise();
    const float speed = KRandomRange(50.0f, 200.0f);
    tVector spin;
    spin.y = KRandomRange(-0.5f, 0.5f);
    spin.x = KRandomRange(-0.5f, 0.5f);
    spin.z = KRandomRange(-0.5f, 0.5f);
    if (qiSim* sim = dynamic_cast<qiSim*>(&child))
        Undock(sim, true, true);
    // Undocking may already have detached the child, and one that is not a qiSim was never
    // undocked, so the parent is checked again.
    if (child.Parent() == this)
        DetachChild(&child);
    child.SetVelocity(child.Velocity() + direction * speed);
    child.SetAngularVelocity(child.AngularVelocity() + spin);
}

// ---- Surface points ----

void qiSim::FindModels(const KiSceneNode& node, tModelArray& models)
{
    for (const KiSceneNode* child = node.FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (const KcDetailLevelNode* level = dynamic_cast<const KcDetailLevelNode*>(child)) {
            // Skips the node with everything below it; other detail levels are searched like plain
            // nodes.
            if (level->Max() == 1.0f)
                continue;
        } else if (const KcModelNode* model = dynamic_cast<const KcModelNode*>(child); model && model->Model()) {
            sModelData data;
            data.m_p_model = model->Model();
            model->FindWorldTransform(data.m_world_transform);
            model->FindWorldOrientation(data.m_world_orientation);
            models.Add(data);
        }
        FindModels(*child, models);
    }
}

namespace
{
// The vertex's normal, or its position when the normal has no length.
KcGenericVector<float> VertexNormal(const KiSurface::iVertexIterator& vertex)
{
    const float* n = vertex.Normal();
    KcGenericVector<float> normal(n[0], n[1], n[2]);
    // The squared test corresponds to a length of 0.001. The fallback points from the model's
    // origin to the vertex; neither result is normalised here.
    if (normal.LengthSquared() < 1e-6f) {
        const float* p = vertex.Position();
        normal.Set(p[0], p[1], p[2]);
    }
    return normal;
}

void ToWorld(const qiSim::sModelData& model, const KiSurface::iVertexIterator& vertex, KcGenericVector<float>& point,
             KcGenericVector<float>& normal)
{
    const float* p = vertex.Position();
    point.Set(p[0], p[1], p[2]);
    point *= model.m_world_transform;
    normal = VertexNormal(vertex);
    // The normal takes only the orientation, since the translation in the full transform would
    // bend a direction.
    normal *= model.m_world_orientation;
    normal.Normalise();
}
}  // namespace

bool qiSim::CollectModels() const
{
    // The array is shared by all sims, so its contents hold only until the next call.
    m_models.Clear(false);
    if (!Avatar())
        return false;
    FindModels(*Avatar(), m_models);
    return m_models.Count() != 0;
}

// A mesh without vertices gives no point.
bool qiSim::FindSurfacePoint(tVector& point, tVector& normal) const
{
    if (!CollectModels())
        return false;
    // Model, mesh and vertex are drawn in turn, so a vertex of a small mesh is likelier to be
    // picked than one of a large mesh.
    const sModelData& model = m_models[RandomIndex(m_models.Count())];
    const KcArray<KiSurface*>& meshes = model.m_p_model->Surfaces();
    if (meshes.Count() == 0)
        return false;
    KiSurface* mesh = meshes[RandomIndex(meshes.Count())];
    const unsigned count = mesh ? mesh->NumVertices() : 0;
    if (count == 0)
        return false;
    const unsigned chosen = RandomIndex(count);
    KiSurface::iVertexIterator* vertex = mesh->CreateVertexIterator();
    if (!vertex)
        return false;
    vertex->First();
    for (unsigned i = 0; i < chosen && !vertex->IsDone(); ++i)
        vertex->Next();
    // The iterator may run out before the chosen index; point and normal are then left untouched.
    const bool found = !vertex->IsDone();
    if (found)
        ToWorld(model, *vertex, point, normal);
    delete vertex;
    return found;
}

bool qiSim::FindSurfacePointNear(const tVector& near, float tolerance, tVector& point, tVector& normal) const
{
    if (!CollectModels())
        return false;
    for (unsigned m = 0; m < m_models.Count(); ++m) {
        const sModelData& model = m_models[m];
        const KcGenericMatrix4x4<float>& t = model.m_world_transform;
        // Moves the wanted point into the model's space once, instead of moving every vertex into
        // the world. The transpose undoes the orientation because it is the inverse of a pure
        // rotation.
        tVector local = near - tVector(t.m30, t.m31, t.m32);
        tMatrix inverse = model.m_world_orientation;
        inverse.Transpose();
        local *= inverse;
        const KcArray<KiSurface*>& meshes = model.m_p_model->Surfaces();
        for (unsigned s = 0; s < meshes.Count(); ++s) {
            if (meshes[s] && FindVertexNear(model, *meshes[s], local, tolerance, point, normal))
                return true;
        }
    }
    return false;
}

bool qiSim::FindVertexNear(const sModelData& model, KiSurface& mesh, const tVector& local, float tolerance,
                           tVector& point, tVector& normal)
{
    KiSurface::iVertexIterator* vertex = mesh.CreateVertexIterator();
    if (!vertex)
        return false;
    bool found = false;
    for (vertex->First(); !vertex->IsDone() && !found; vertex->Next()) {
        const float* p = vertex->Position();
        const tVector offset = tVector(p[0], p[1], p[2]) - local;
        // The axis tests reject most distant vertices before the squared length is needed. The
        // first vertex within tolerance is taken, not the nearest.
        found = std::fabs(offset.x) <= tolerance && std::fabs(offset.y) <= tolerance &&
                std::fabs(offset.z) <= tolerance && offset.LengthSquared() <= tolerance * tolerance;
        // Must happen inside the body, as the loop advances the iterator once more before it sees
        // that a vertex was found.
        if (found)
            ToWorld(model, *vertex, point, normal);
    }
    delete vertex;
    return found;
}
