/*
 * Circulates a set number of sims between two lists, so that the space around the player's focus
 * stays filled without creating sims in flight. OnPropertiesChanged builds them into m_free_sims.
 * Tick recycles those left too far behind and, while the activation count is above 0, moves free
 * ones into the world and m_active_sims. RecycleSim is the way back, and a sim sits in one list at
 * a time. The count also decides when the particle node joins and leaves the active star system.
 */
#include "game/universe/SimField.h"

#include <cmath>
#include <utility>

#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Random.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/World.h"
#include "game/core/FieldSim.h"
#include "game/universe/SolarSystem.h"

template<>
qcAsteroidField* qcSingleton<qcAsteroidField>::m_p_instance = nullptr;
template<>
qcDebrisField* qcSingleton<qcDebrisField>::m_p_instance = nullptr;

KM_DEFINE_ABSTRACT_CLASS(qiSimField, KcObject);
KM_BEGIN_PROPERTIES(qiSimField)
KM_RW_PROPERTY(qiSimField, m_sim_templates, "sim_templates", KtStringArray),
    KM_RW_PROPERTY(qiSimField, m_particle_field, "particle_field", KtString),
    KM_RW_PROPERTY(qiSimField, m_count, "count", KtInt),
    KM_RW_PROPERTY(qiSimField, m_min_radius, "min_radius", KtFloat),
    KM_RW_PROPERTY(qiSimField, m_max_radius, "max_radius", KtFloat),
    KM_RW_PROPERTY(qiSimField, m_min_rotation_rate, "min_rotation_rate", KtFloat),
    KM_RW_PROPERTY(qiSimField, m_max_rotation_rate, "max_rotation_rate", KtFloat),
    KM_RW_PROPERTY(qiSimField, m_min_speed, "min_speed", KtFloat),
    KM_RW_PROPERTY(qiSimField, m_max_speed, "max_speed", KtFloat),
    KM_RW_PROPERTY(qiSimField, m_max_clump_size, "max_clump_size", KtFloat), KM_END_PROPERTIES(qiSimField, KcObject);

KM_DEFINE_CLASS(qcAsteroidField, qiSimField);
KM_DEFINE_CLASS(qcDebrisField, qiSimField);

namespace
{
constexpr float pi = 3.14159265f;
// Past this speed sims go only just ahead of the motion.
constexpr float full_speed = 500.0f;
constexpr float narrowest_cone = 0.4f;
// 1/499, which maps speeds from 1 to full_speed onto 0 to 1.
constexpr float speed_to_cone = 0.002004008f;
// Must stay above the longest placing offset, about 1.09 field radii given the error of
// FastLength, or a sim just placed could be recycled on the next tick.
constexpr float keep_factor = 1.1f;
constexpr float nearest_placing = 0.1f;

qcSolarSystem* ActiveSystem()
{
    // Null when no world is active or the active one is not a star system, so callers test the
    // result.
    return dynamic_cast<qcSolarSystem*>(KcWorld::ActiveWorld());
}

float UniformDraw()
{
    return static_cast<float>(KRand()) / 32767.0f;
}

// The first of x, y and z that is not parallel to the axis, crossed with it.
qiSimField::tVector Perpendicular(const qiSimField::tVector& axis)
{
    using tVector = qiSimField::tVector;
    for (const tVector& other : {tVector(1, 0, 0), tVector(0, 1, 0), tVector(0, 0, 1)}) {
        tVector side = axis.Cross(other);
        if (side.LengthSquared() >= KMathEpsilon) {
            side.Normalise();
            return side;
        }
    }
    // Reached when the axis has next to no length, since a longer one has a usable cross product
    // with at least one of the three.
    return tVector(1, 0, 0);
}

// A length estimate without a root: the largest component, about a third
// of the middle one and a quarter of the smallest.
float FastLength(const qiSimField::tVector& v)
{
    float a = std::fabs(v.x);
    float b = std::fabs(v.y);
    float c = std::fabs(v.z);
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    // For (1, 1, 1) this gives 1.59 against a true 1.73, the largest underestimate; the largest
    // overestimate is about 9 percent.
    return a + 0.34375f * b + 0.25f * c;
}

void ReadFieldProperties(qiSimField& field, const char* url)
{
    KcINIFile ini;
    bool found = false;
    // When the template fails to load, the field keeps its defaults, among them a count of 0.
    if (KLoadObjectTemplate(url, ini, found))
        field.ReadProperties(ini, "Properties");
}
}  // namespace

qiSimField::qiSimField() = default;

qiSimField::~qiSimField()
{
    DeletePool();
}

// ---- Building the pool ----

void qiSimField::OnPropertiesChanged()
{
    DeletePool();
    CreateParticleNode();
    // Stops at the first failure, so the pool may hold fewer sims than m_count.
    for (int i = 0; i < m_count; ++i) {
        if (!CreateFieldSim())
            break;
    }
    m_jump_distance = m_max_radius * 100;
}

// The node leaves the world that draws it first; the active sims stay with
// their world as plain sims.
void qiSimField::DeletePool()
{
    if (m_p_particle_node) {
        if (qcSolarSystem* system = ActiveSystem())
            system->RemoveParticleField(m_p_particle_node);
        delete m_p_particle_node;
        m_p_particle_node = nullptr;
    }
    for (qcFieldSim* sim : m_active_sims)
        sim->SetOwner(nullptr);
    m_active_sims.Clear(false);
    for (qcFieldSim* sim : m_free_sims) {
        // Without an owner the dying sim has no field to call ForgetSim on, which would reorder
        // the list this loop is walking.
        sim->SetOwner(nullptr);
        delete sim;
    }
    m_free_sims.Clear(false);
}

void qiSimField::CreateParticleNode()
{
    if (m_particle_field.IsEmpty())
        return;
    KcObject* object = KcObject::Create(m_particle_field);
    // The configured name may create some other kind of object; that is deleted and the field goes
    // without a node.
    m_p_particle_node = dynamic_cast<KiSceneNode*>(object);
    if (!m_p_particle_node)
        delete object;
}

// A field without templates makes no sims.
bool qiSimField::CreateFieldSim()
{
    const unsigned templates = m_sim_templates.Count();
    if (templates == 0)
        return false;
    const unsigned pick = templates == 1 ? 0 : static_cast<unsigned>(KRand()) % templates;
    KiSim* created = KiSim::Create(m_sim_templates[pick]);
    qcFieldSim* sim = dynamic_cast<qcFieldSim*>(created);
    if (!sim) {
        delete created;
        return false;
    }
    sim->SetOwner(this);
    m_free_sims.Add(sim);
    return true;
}

// ---- Holders ----

void qiSimField::Activate()
{
    if (m_activation_count == 0 && m_p_particle_node) {
        if (qcSolarSystem* system = ActiveSystem())
            system->AddParticleField(m_p_particle_node);
    }
    ++m_activation_count;
}

void qiSimField::Deactivate()
{
    // The count is unsigned, so going below 0 would wrap to a huge value and leave the field on.
    if (m_activation_count == 0)
        return;
    --m_activation_count;
    if (m_activation_count == 0)
        RemoveParticleNode();
}

void qiSimField::Reset()
{
    RemoveParticleNode();
    RecycleAll();
    m_activation_count = 0;
}

void qiSimField::RemoveParticleNode()
{
    qcSolarSystem* system = ActiveSystem();
    if (system && m_p_particle_node)
        system->RemoveParticleField(m_p_particle_node);
}

// ---- Recycling ----

void qiSimField::RecycleSim(qcFieldSim* sim)
{
    // Leaving the active list is also the membership test: a second call for the same sim stops
    // here, so it can't enter the free list twice.
    if (!Remove(m_active_sims, sim))
        return;
    if (KcWorld* world = sim->World())
        world->RemoveSim(sim);
    sim->SetHitPoints(sim->MaxHitPoints());
    m_free_sims.Add(sim);
}

void qiSimField::ForgetSim(const qcFieldSim* sim)
{
    Remove(m_active_sims, sim);
    Remove(m_free_sims, sim);
}

// The last sim takes the place of the one removed.
bool qiSimField::Remove(KcCompactArray<qcFieldSim*>& sims, const qcFieldSim* sim)
{
    for (unsigned i = 0; i < sims.Count(); ++i) {
        if (sims[i] == sim) {
            // Constant work once found, but the order changes: a loop that removes at i must look
            // at i again.
            sims[i] = sims[sims.Count() - 1];
            sims.RemoveAt(sims.Count() - 1);
            return true;
        }
    }
    return false;
}

void qiSimField::RecycleAll()
{
    while (m_active_sims.Count() > 0)
        RecycleSim(m_active_sims[0]);
}

void qiSimField::RecycleFarSims(const tPosition& focus)
{
    // The index stands still after a recycle. With A, B, C and A too far, the list becomes C, B
    // and C is tested next at 0.
    for (unsigned i = 0; i < m_active_sims.Count();) {
        if (IsNear(*m_active_sims[i], focus))
            ++i;
        else
            RecycleSim(m_active_sims[i]);
    }
}

bool qiSimField::IsNear(const qcFieldSim& sim, const tPosition& focus)
{
    tVector d;
    KPositionSubtract(sim.Position(), focus, d);
    const float reach = keep_factor * sim.FieldRadius();
    // The three axis tests reject most distant sims before the squared length is needed. A field
    // radius of 1000 keeps sims up to 1100 away.
    return std::fabs(d.x) <= reach && std::fabs(d.y) <= reach && std::fabs(d.z) <= reach &&
           d.LengthSquared() <= reach * reach;
}

// ---- Placing ----

void qiSimField::Tick()
{
    KcWorld* world = KcWorld::ActiveWorld();
    if (!world)
        return;
    const tPosition focus = world->PlayerFocus();
    // Comes before the activation test, so a field that was switched off still empties as the
    // player moves away.
    RecycleFarSims(focus);
    if (m_activation_count == 0)
        return;
    // The focus delta points from the new focus back to the old one.
    const tVector motion = world->PlayerDeltaFocus();
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    float speed = 0;
    tVector direction(0, 0, 1);
    // A frame without elapsed time would divide by zero; it counts as standing still.
    if (std::fabs(dt) >= KMathEpsilon) {
        const tVector velocity = motion / dt;
        speed = velocity.Length();
        if (speed >= KMathEpsilon)
            direction = velocity / speed;
    }
    // After a jump the old sims are of no use and the motion says nothing about a heading. Speed 0
    // makes PlaceSim spread the pool all round the new focus. A maximum radius of 50 sets the
    // limit at 5000.
    if (motion.Length() > m_jump_distance) {
        RecycleAll();
        speed = 0;
    }
    for (int i = 0; i < m_count && m_free_sims.Count() > 0; ++i) {
        qcFieldSim* sim = m_free_sims[0];
        // The sim is in neither list until PlaceSim adds it to the active ones.
        Remove(m_free_sims, sim);
        PlaceSim(*world, *sim, focus, speed, direction);
    }
}

void qiSimField::PlaceSim(KcWorld& world, qcFieldSim& sim, const tPosition& focus, float speed,
                          const tVector& direction)
{
    const float reach = sim.FieldRadius();
    tVector offset;
    if (speed >= KMathEpsilon) {
        // In motion, sims appear near the edge of their reach; direction points backwards, hence
        // the minus. Standing still, they fill the volume from a tenth of the reach outwards.
        offset = AheadOffset(speed, -direction) * reach;
    } else {
        offset = KnRandom::UnitVector();
        offset = offset * KRandomRange(nearest_placing * reach, reach);
    }
    tPosition position;
    KPositionAdd(focus, offset, position);
    RandomiseMotion(sim);
    world.PlaceSim(&sim, position);
    world.MakeSimPositionSafe(sim);
    m_active_sims.Add(&sim);
}

// The faster the motion, the narrower the cone ahead of it: all round at
// walking pace, 0.4 rad from full speed on.
qiSimField::tVector qiSimField::AheadOffset(float speed, const tVector& forward)
{
    float t = 1;
    if (speed <= 1)
        t = 0;
    else if (speed <= full_speed)
        t = (speed - 1) * speed_to_cone;
    // At speed 250, t is about 0.5 and the angle about 1.77 rad.
    const tVector cone = KnRandom::ConeVector((1 - t) * pi + t * narrowest_cone);
    const tVector first = Perpendicular(forward);
    tVector second = first.Cross(forward);
    second.Normalise();
    // The cone vector is taken about z, so its z goes along forward and its x and y along two axes
    // square to it.
    tVector offset = first * cone.x + second * cone.y + forward * cone.z;
    const float length = FastLength(offset);
    if (length >= KMathEpsilon)
        offset = offset / length;
    return offset;
}

void qiSimField::RandomiseMotion(qcFieldSim& sim) const
{
    // A maximum of 0 leaves the sim's spin untouched; the speed below works the same way.
    if (m_max_rotation_rate > 0) {
        const float rate = SpinRate(sim.Radius());
        sim.SetAngularVelocity(KnRandom::UnitVector() * (rate * KMathDegreesToRadians));
    }
    sim.SetOrientation(KRotationBetween(tVector(0, 0, 1), KnRandom::UnitVector()));
    if (m_max_speed > 0) {
        const tVector heading = KnRandom::UnitVector();
        sim.SetVelocity(heading * KRandomRange(m_min_speed, m_max_speed));
    }
}

// Degrees per second: small sims spin anywhere up to the full rate, large
// ones at the least.
float qiSimField::SpinRate(float radius) const
{
    float s = 1;
    // Testing the lower bound first also keeps the division from zero when both radii are equal,
    // as by default.
    if (radius <= m_min_radius)
        s = 0;
    else if (radius <= m_max_radius)
        s = (radius - m_min_radius) / (m_max_radius - m_min_radius);
    // With radii 50 to 150 and rates 10 to 60, a sim of radius 100 has s = 0.5, so o lies between
    // 0.05 and 0.5 and the rate between 12.5 and 35.
    const float o = (1 - s) * (0.9f * UniformDraw() + 0.1f);
    return o * m_max_rotation_rate + (1 - o) * m_min_rotation_rate;
}

void QSwitchField(qiSimField* field, bool on)
{
    // Holders may pass a singleton field that was never created.
    if (!field)
        return;
    if (on)
        field->Activate();
    else
        field->Deactivate();
}

// ---- The game's two fields ----

qcAsteroidField::qcAsteroidField()
{
    // Runs after the base constructor, so the template's values replace the base defaults rather
    // than being overwritten by them.
    ReadFieldProperties(*this, "ini:/fields/asteroid");
}

qcDebrisField::qcDebrisField()
{
    ReadFieldProperties(*this, "ini:/fields/debris");
}
