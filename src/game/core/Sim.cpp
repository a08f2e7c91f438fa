/*
 * Gives game sims their shared behaviour: loading and checking templates, hit points and attack
 * marks, destruction, contact damage and the list of docking ports. A contact passes through
 * ProcessContact, which lets the base class change the velocities and then turns that change into
 * damage for both sides, unless an effect, a collision mask or the player's ramming shield rules
 * it out. OnCollision adds the cues the player sees and feels. The force feedback effect for hits
 * is shared by all sims and counted, so each constructor acquires it and the destructor releases
 * it.
 */
#include "game/core/Sim.h"

#include <cmath>

#include "engine/app/ForceFeedback.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/HullCollider.h"
#include "engine/world/HullMesh.h"
#include "engine/world/SimNetwork.h"
#include "game/core/Explosion.h"
#include "game/core/PlayerSeat.h"
#include "game/core/PowerUp.h"
#include "game/core/Ship.h"
#include "game/core/Shockwave.h"
#include "game/core/SimErrors.h"
#include "game/core/SimMemento.h"
#include "game/core/WorldCues.h"
#include "game/systems/AggressorShield.h"
#include "game/systems/DockPort.h"
#include "game/systems/Sensor.h"
#include "game/universe/Geography.h"

KM_DEFINE_CLASS(qiSim, KiSim);
KM_BEGIN_PROPERTIES(qiSim)
KM_RW_PROPERTY(qiSim, m_brightness, "brightness", KtFloat), KM_RW_PROPERTY(qiSim, m_hit_points, "hit_points", KtFloat),
    KM_RW_PROPERTY(qiSim, m_max_hit_points, "max_hit_points", KtFloat),
    KM_RW_PROPERTY(qiSim, m_armour, "armour", KtFloat),
    KM_RW_PROPERTY(qiSim, m_docking_priority, "docking_priority", KtFloat),
    KM_RW_PROPERTY(qiSim, m_indestructible, "indestructible", KtBool),
    KM_RW_PROPERTY(qiSim, m_mission_critical, "mission_critical", KtBool),
    KM_RW_PROPERTY(qiSim, m_death_script, "death_script", KtString),
    KM_RW_PROPERTY(qiSim, m_no_explode_fling_child, "no_explode_fling_child", KtBool),
    KM_RW_PROPERTY(qiSim, m_no_shockwave, "no_shockwave", KtBool),
    KM_RW_PROPERTY(qiSim, m_type_name, "type_name", KtString), KM_END_PROPERTIES(qiSim, KiSim);

// Indexed by eType, so the order must match the enum exactly; Type and TypeName both rely on it.
const char* const qiSim::m_type_names[T_Count] = {
    "T_None",    "T_Star",      "T_Planet", "T_Nebula",      "T_Waypoint",       "T_LagrangePoint", "T_Probe",
    "T_Weapon",  "T_Missile",   "T_Mine",   "T_Dolly",       "T_Asteroid",       "T_CargoPod",      "T_Gunstar",
    "T_Station", "T_Sporeship", "T_Drone",  "T_Grapnel",     "T_CommandSection", "T_Utility",       "T_Passenger",
    "T_Fighter", "T_Tug",       "T_Warden", "T_Interceptor", "T_Corvette",       "T_Freighter",     "T_Destroyer",
    "T_Cruiser", "T_Carrier",   "T_Alien",  "T_PowerUp"};

qiSim::tModelArray qiSim::m_models;
qcCountedFeedback qiSim::m_hit_effect("ini:\\forcefeedback\\hit");

namespace
{
// Spinning faster than this after a contact is taken down to it.
constexpr float max_contact_spin = 3.7699115f;
}  // namespace

// ---- Construction ----

qiSim::qiSim()
{
    SetSimFlag(sim_non_cullable);
    m_p_faction = DefaultFaction();
    m_hit_effect.Acquire();
}

// A clone starts alive and unattacked, with its source's present hit points
// as its whole, and no death script: the script belongs to the one sim.
qiSim::qiSim(const qiSim& other)
    : KiSim(other), m_sensor_type(other.m_sensor_type), m_type(other.m_type),
      m_visible_to_sensor(other.m_visible_to_sensor), m_mission_critical(other.m_mission_critical),
      m_indestructible(other.m_indestructible), m_no_explode_fling_child(other.m_no_explode_fling_child),
      m_capsule_jumping(other.m_capsule_jumping), m_no_shockwave(other.m_no_shockwave),
      m_hit_points(other.m_hit_points), m_max_hit_points(other.m_hit_points), m_armour(other.m_armour),
      m_brightness(other.m_brightness), m_type_name(other.m_type_name), m_docking_priority(other.m_docking_priority),
      m_p_faction(other.m_p_faction)
{
    m_hit_effect.Acquire();
    // The base part is copied before this class is in place, so OnAttachSubsim here could not have
    // gathered the ports. They are looked up among the clone's own subsims, not taken from the
    // source's list.
    FindDockingPorts();
}

// The player's sensor keeps overrides by object id, which are never reused,
// so a sim that goes need not leave its list; its destructor could not
// safely reach the flown ship while a world deletes its sims.
qiSim::~qiSim()
{
    m_hit_effect.Release();
}

// The flag lives on this sim, while the override is kept by the flown ship's sensor; with no flown
// ship or no sensor only the flag changes.
void qiSim::ForceFullSensorVisibility(bool on)
{
    m_visible_to_sensor = on;
    SetSensorOverride(on);
}

// The flown ship itself is skipped: it may be the sim being destroyed.
void qiSim::SetSensorOverride(bool on)
{
    qcShip* flown = qiPlayerSeat::FlownShip();
    if (!flown || flown == this)
        return;
    if (qcSensor* sensor = flown->Sensor())
        sensor->SetOverride(this, on);
}

// ---- Loading ----

namespace
{
constexpr float twelfth = 0.083333336f;

}  // namespace

bool qiSim::Load(const KcINIFile& ini)
{
    if (!KiSim::Load(ini))
        return false;
    const eType type = Type(ini.String("Properties", "type", ""));
    // A missing or unknown type reads as T_None and leaves the present type alone, so a template
    // cannot reset a type by naming T_None.
    if (type != T_None)
        m_type = type;
    m_type_name = Name();
    // The loaded hit points become the maximum too, replacing whatever max_hit_points held, so a
    // sim starts whole.
    m_max_hit_points = m_hit_points;
    // Rebuilds the list from empty, so ports already added by OnAttachSubsim are not listed twice.
    FindDockingPorts();
    return RequireFinite(std::isfinite(m_hit_points) && std::isfinite(m_armour) && std::isfinite(m_brightness) &&
                         std::isfinite(m_docking_priority) && std::isfinite(Mass()) && std::isfinite(Radius()) &&
                         KFinite(Velocity()) && KFinite(AngularVelocity()) && std::isfinite(Position().x) &&
                         std::isfinite(Position().y) && std::isfinite(Position().z));
}

// The caller does the testing and passes the result; this reports a failure and hands it back, so
// a Load that returns it rejects the template. It covers NaN and infinity only: zero and negative
// values pass.
bool qiSim::RequireFinite(bool finite) const
{
    if (finite)
        return true;
    KTrace(1, "Template \"%s\" holds a number that is not finite\n", static_cast<const char*>(TemplateName()));
    KDebugSignalError(error_sim_value_not_finite);
    return false;
}

// Accepts the name bare or in quotes, dropping at most one quote from each end, so T_Mine gives
// the same type with or without them. Case and spelling must otherwise match the table.
qiSim::eType qiSim::Type(const KcString& name)
{
    if (name.IsEmpty())
        return T_None;
    KcString bare = name;
    if (bare.Left(1) == "\"")
        bare.TrimLeft(1);
    if (bare.Right(1) == "\"")
        bare.TrimRight(1);
    for (unsigned i = 0; i < T_Count; ++i) {
        if (bare == m_type_names[i])
            return static_cast<eType>(i);
    }
    return T_None;
}

const char* qiSim::TypeName(eType type)
{
    // T_Count itself is out of range and gives an empty string, never null.
    return type < T_Count ? m_type_names[type] : "";
}

// ---- Plain state ----

void qiSim::AddHitPoints(float x)
{
    // Capped above only: 90 plus 20 with a maximum of 100 gives 100. A negative amount lowers the
    // hit points without any of the handling in ApplyDamage.
    m_hit_points = std::min(m_hit_points + x, m_max_hit_points);
}

// Sets two marks that are read and cleared apart: LastAggressor can forget the id while
// WasAttacked still reports the attack, and the other way round. An id of 0 means no aggressor.
void qiSim::SetLastAggressor(unsigned id)
{
    m_last_aggressor = id;
    m_attacked = true;
}

unsigned qiSim::LastAggressor(bool clear)
{
    const unsigned id = m_last_aggressor;
    if (clear)
        m_last_aggressor = 0;
    return id;
}

bool qiSim::WasAttacked(bool clear)
{
    const bool attacked = m_attacked;
    if (clear)
        m_attacked = false;
    return attacked;
}

void qiSim::Kill()
{
    ApplyDamage(2 * m_max_hit_points, DS_Catastrophic);
}

bool qiSim::IsGeographyBased() const
{
    return IsKindOf(qcGeography::StaticClass());
}

// Asks about the ship being flown now, which need not be the one IsPlayerTrueShip tests; Destroy
// depends on the latter.
bool qiSim::IsPlayerShip() const
{
    const qcShip* flown = qiPlayerSeat::FlownShip();
    return flown && static_cast<const KiSim*>(flown) == this;
}

bool qiSim::IsPlayerTrueShip() const
{
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    return pilot && pilot->TrueShip() && static_cast<const KiSim*>(pilot->TrueShip()) == this;
}

// Visible children are the candidates; the scan never wraps to the start.
unsigned qiSim::CycleSubTarget(int& index)
{
    for (unsigned i = static_cast<unsigned>(index + 1); i < ChildCount(); ++i) {
        const qiSim* child = dynamic_cast<const qiSim*>(Children()[i]);
        if (child && child->VisibleToSensor()) {
            index = static_cast<int>(i);
            return child->ID();
        }
    }
    index = -1;
    return 0;
}

// Length runs along Z, width along X and height along Y, each scaled as the collider is. Without a
// hull mesh the three values are left untouched and the result is still true, so callers should
// set them beforehand.
bool qiSim::CheckDimensions(float& length, float& width, float& height) const
{
    const KcHullCollider* hull = dynamic_cast<const KcHullCollider*>(Collider());
    if (hull && hull->Mesh()) {
        const KcBounds& bounds = hull->Mesh()->Bounds();
        const float scale = hull->Scale();
        length = (bounds.ZMax() - bounds.ZMin()) * scale;
        width = (bounds.XMax() - bounds.XMin()) * scale;
        height = (bounds.YMax() - bounds.YMin()) * scale;
    }
    return true;
}

// Half the diagonal of the box, which is the radius of the sphere around it: sides of 2, 4 and 4
// give the root of 36 / 4, or 3.
float qiSim::CalculateRadius(float a, float b, float c)
{
    return std::sqrt((a * a + b * b + c * c) / 4);
}

// Inertia of a solid box about X, Y and Z, each using the two sides across that axis. Mass 12,
// length 3, width 1 and height 2 give about 13, 10 and 5.
qiSim::tVector qiSim::BoxInertia(float mass, float length, float width, float height)
{
    const float m12 = mass * twelfth;
    return tVector(m12 * (length * length + height * height), m12 * (length * length + width * width),
                   m12 * (height * height + width * width));
}

bool qiSim::RequireUsableBox(float mass, const tVector& inertia) const
{
    return RequireFinite(std::isfinite(Radius()) && std::isfinite(mass) && KFinite(inertia));
}

// ---- Lifetime ----

// Outside a network session the player's own ship is only hidden: the game
// goes on around it.
void qiSim::Destroy()
{
    const KiSimNetwork& network = KiSimNetwork::Instance();
    // Done before either way out, so the weapons of a ship that is merely hidden are locked as
    // well.
    if (qiPlayerSeat::Current())
        LockDownWeapons();
    if (IsPlayerTrueShip() && !network.IsServerSession() && !network.IsClientSession()) {
        SetSimFlag(sim_hidden);
        m_visible_to_sensor = false;
        // The object stays alive here, so pointers to the player's ship remain valid; in a network
        // session it goes on to the real destruction like other sims.
        return;
    }
    KiSim::Destroy();
}

void qiSim::Integrate(float dt)
{
    // Waypoints are never integrated, so they hold their place whatever velocity they carry.
    if (m_type != T_Waypoint)
        KiSim::Integrate(dt);
}

void qiSim::Simulate(float dt)
{
    if (m_explosion_time_left > 0)
        StepExplosion(dt);
    KiSim::Simulate(dt);
}

// ---- Contacts ----

namespace
{
// Explosions and shockwaves carry the always-mobile flag, so other sims are
// told apart without a class test; power-ups are flown through.
bool IsEffectSim(const KiSim& sim)
{
    if (dynamic_cast<const qcPowerUp*>(&sim))
        return true;
    return sim.IsSimFlagSet(KiSim::sim_always_mobile) &&
           (dynamic_cast<const qcExplosion*>(&sim) || dynamic_cast<const qcShockwave*>(&sim));
}

// Scales the whole vector, so the axis of spin is kept: a spin of twice the limit is multiplied by
// 0.5. Comparing squares spares a root for slow sims and keeps a zero spin away from the division.
void LimitSpin(KiSim& sim)
{
    const KcGenericVector<float>& spin = sim.AngularVelocity();
    if (spin.LengthSquared() > max_contact_spin * max_contact_spin)
        sim.SetAngularVelocity(spin * (max_contact_spin / spin.Length()));
}

// This sim's mass over the other's, within 0.1 to 10; a massless side counts
// as the lighter by the whole range.
float MassRatio(float mine, float theirs)
{
    const bool mine_none = std::fabs(mine) < KMathEpsilon;
    const bool theirs_none = std::fabs(theirs) < KMathEpsilon;
    if (mine_none && theirs_none)
        return 1;
    if (theirs_none)
        return 10;
    if (mine_none)
        return 0.1f;
    return std::clamp(mine / theirs, 0.1f, 10.0f);
}
}  // namespace

// The change of motion a contact makes turns into damage on both sides, the
// heavier side taking the smaller share.
bool qiSim::ProcessContact(KiSim& other, const tPosition& point, const tVector& normal)
{
    if (IsEffectSim(*this) || IsEffectSim(other))
        return false;
    // Copies, not references: the base ProcessContact changes both velocities, and the damage
    // comes from the difference.
    const tVector my_velocity = Velocity();
    const tVector other_velocity = other.Velocity();
    const bool touched = KiSim::ProcessContact(other, point, normal);
    // Spin is limited even when the contact does no damage, so this stands before the early
    // return.
    LimitSpin(*this);
    LimitSpin(other);
    // The shield is asked last, so it sees only contacts that really touched and would otherwise
    // do damage.
    if (!touched || CollisionMask() == 2 || other.CollisionMask() == 2 || IsRamTaken(other, point, normal))
        return touched;
    const tVector my_change = (Velocity() - my_velocity) * 0.001f;
    const tVector other_change = (other.Velocity() - other_velocity) * 0.001f;
    // A speed change of 100 becomes 0.1, so two sims of mass 1000 that each change by 100 give 10
    // + 10 = 20.
    const float energy = other.Mass() * other_change.LengthSquared() + Mass() * my_change.LengthSquared();
    const float r = MassRatio(Mass(), other.Mass());
    // Cubing makes mass count heavily. If this sim is twice as heavy, r3 is 8: it takes an eighth
    // of the base damage and the other takes eight times it. The clamp in MassRatio keeps the
    // factor between 0.001 and 1000.
    const float r3 = r * r * r;
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    ApplyDamage(dt * energy / r3, DS_Collision);
    if (qiSim* sim = dynamic_cast<qiSim*>(&other))
        sim->ApplyDamage(r3 * dt * energy, DS_Collision);
    return touched;
}

// The player's ship's ramming shield spares both sides the collision damage
// of a contact it takes.
bool qiSim::IsRamTaken(KiSim& other, const tPosition& point, const tVector& normal)
{
    qiSim* sim = dynamic_cast<qiSim*>(&other);
    if (!sim)
        return false;
    // Either side may be the player, because the contact can be processed from the other sim. The
    // shield is always handed the sim that is not the player's.
    qiSim* player = IsPlayerShip() ? this : (sim->IsPlayerShip() ? sim : nullptr);
    qcAggressorShield* shield = player ? qcAggressorShield::Find(*player) : nullptr;
    return shield && shield->ProcessContact(player == this ? *sim : *this, point, normal);
}

void qiSim::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    qiSim* sim = dynamic_cast<qiSim*>(&other);
    // Docked sims and children touch all the time, so they are only marked as collided and skip
    // the base handling. The player's cues below still follow.
    if ((sim && IsDockedTo(sim, false)) || other.Parent() == this)
        SetSimFlag(sim_collided);
    else
        KiSim::OnCollision(other, point, normal);
    if (!IsPlayerShip())
        return;
    if (qcWorldCues::IsHeard(qcWorldCues::L_HUD)) {
        // The offset from ship to contact point is measured along the camera's axes, so the HUD
        // shows the hit as the player is looking: a point 10 to the camera's right gives 10, 0, 0.
        tVector offset;
        KPositionSubtract(point, Position(), offset);
        const KcGraphicsEngine::sCamera& camera = KcGraphicsEngine::Instance().Camera();
        qcWorldCues::HitDirection(
            tVector(offset.Dot(camera.m_right), offset.Dot(camera.m_up), offset.Dot(camera.m_forward)));
    }
    if (KcForceFeedback* feedback = m_hit_effect.Effect())
        feedback->Play(5, 0.1f, ToBodyFrame(normal));
}

KiSimMemento* qiSim::CreateMemento() const
{
    return new qcSimMemento(*this);
}

// Each component is the dot product of v with one row of the orientation matrix, whereas
// ToWorldFrame applies the matrix through the vector's own operator.
qiSim::tVector qiSim::ToBodyFrame(const tVector& v) const
{
    const tMatrix& m = OrientationMatrix();
    return tVector(v.x * m.m00 + v.y * m.m01 + v.z * m.m02, v.x * m.m10 + v.y * m.m11 + v.z * m.m12,
                   v.x * m.m20 + v.y * m.m21 + v.z * m.m22);
}

qiSim::tVector qiSim::ToWorldFrame(const tVector& v) const
{
    tVector world = v;
    world *= OrientationMatrix();
    return world;
}

// ---- Subsim bookkeeping ----

void qiSim::FindDockingPorts()
{
    m_dock_ports.Clear(true);
    for (unsigned i = 0; i < SubsimArray().Count(); ++i) {
        if (qcDockPort* port = dynamic_cast<qcDockPort*>(SubsimArray()[i]))
            m_dock_ports.Add(port);
    }
}

// Together with OnDetachSubsim this keeps the port list in step with the subsims after loading. It
// does not look for duplicates.
void qiSim::OnAttachSubsim(KcSubsim& subsim)
{
    if (qcDockPort* port = dynamic_cast<qcDockPort*>(&subsim))
        m_dock_ports.Add(port);
}

void qiSim::OnDetachSubsim(KcSubsim& subsim)
{
    qcDockPort* port = dynamic_cast<qcDockPort*>(&subsim);
    if (!port)
        return;
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        if (m_dock_ports[i] == port) {
            // The last port fills the gap, so removal is quick but does not keep the order: taking
            // B from A, B, C, D leaves A, D, C. If the port is itself the last, it is copied onto
            // itself and then dropped.
            m_dock_ports[i] = m_dock_ports[m_dock_ports.Count() - 1];
            m_dock_ports.RemoveAt(m_dock_ports.Count() - 1);
            return;
        }
    }
}
