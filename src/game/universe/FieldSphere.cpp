/*
 * Switches the asteroid and debris fields as the player's focus enters or leaves a sphere. Think
 * tests the focus and calls Switch only when the answer differs from m_active, so a crossing
 * causes one call and staying put causes none. The destructor makes the closing call for a sphere
 * that is still active.
 */
#include "game/universe/FieldSphere.h"

#include <cmath>

#include "engine/world/World.h"
#include "game/universe/SimField.h"

KM_DEFINE_CLASS(qcFieldSphere, qcGeography);
KM_BEGIN_PROPERTIES(qcFieldSphere)
KM_RW_PROPERTY(qcFieldSphere, m_contains_asteroids, "contains_asteroids", KtBool),
    KM_RW_PROPERTY(qcFieldSphere, m_contains_debris, "contains_debris", KtBool),
    KM_END_PROPERTIES(qcFieldSphere, qcGeography);

namespace
{
constexpr auto unseen_sensor = static_cast<qiSim::eSensorType>(0);
}  // namespace

qcFieldSphere::qcFieldSphere()
{
    SetSimFlag(sim_networked | sim_non_cullable);
    SetSensorType(unseen_sensor);
    SetType(T_Nebula);
    SetSensorVisibility(false);
}

qcFieldSphere::qcFieldSphere(const qcFieldSphere& other)
    : qcGeography(other), m_contains_asteroids(other.m_contains_asteroids), m_contains_debris(other.m_contains_debris)
{}

qcFieldSphere::~qcFieldSphere()
{
    if (m_active)
        Switch(false);
}

void qcFieldSphere::SetContents(bool asteroids, bool debris)
{
    m_contains_asteroids = asteroids;
    m_contains_debris = debris;
}

void qcFieldSphere::Think(float)
{
    const KcWorld* world = World();
    if (!world || world != KcWorld::ActiveWorld())
        return;
    const bool inside = IsInside(world->PlayerFocus());
    if (inside == m_active)
        return;
    Switch(inside);
    m_active = inside;
}

bool qcFieldSphere::IsInside(const tPosition& point) const
{
    const tPosition d = point - Position();
    const double radius = Radius();
    // The axis tests reject distant points before any length is worked out. With radius 100, an
    // offset of (80, 80, 0) passes them but fails the last test, 12800 against 10000. A point on
    // the surface counts as inside.
    return std::fabs(d.x) <= radius && std::fabs(d.y) <= radius && std::fabs(d.z) <= radius &&
           d.LengthSquared() <= radius * radius;
}

void qcFieldSphere::Switch(bool on) const
{
    if (m_contains_asteroids)
        QSwitchField(qcAsteroidField::Instance(), on);
    if (m_contains_debris)
        QSwitchField(qcDebrisField::Instance(), on);
}
