/*
 * Switches the shared asteroid field on and off as the camera enters and leaves a ring. Load sets
 * the ring's size and centre, Think tests the camera against it through IsInside, and m_active
 * remembers whether this belt turned the field on, so that the destructor can turn it off again.
 */
#include "game/universe/AsteroidBelt.h"

#include <algorithm>
#include <cmath>

#include "engine/world/World.h"
#include "game/universe/SimField.h"

KM_DEFINE_CLASS(qcAsteroidBelt, qcGeography);
KM_BEGIN_PROPERTIES(qcAsteroidBelt)
KM_RW_PROPERTY(qcAsteroidBelt, m_width, "width", KtFloat), KM_END_PROPERTIES(qcAsteroidBelt, qcGeography);

qcAsteroidBelt::qcAsteroidBelt()
{
    SetSimFlag(sim_networked | sim_non_cullable);
    SetSensorType(ST_Default);
    SetType(T_Nebula);
    SetSensorVisibility(false);
}

// The active flag is not copied: a copy that never switched the field on must not switch it off
// when it dies.
qcAsteroidBelt::qcAsteroidBelt(const qcAsteroidBelt& other) : qcGeography(other), m_width(other.m_width)
{
    SetSensorVisibility(true);
    SetMapVisibility(true);
    SetBrightness(-1);
}

qcAsteroidBelt::~qcAsteroidBelt()
{
    if (m_active)
        QSwitchField(qcAsteroidField::Instance(), false);
}

void qcAsteroidBelt::Load(const qcSolarSystem::sEntity& record, const qiSim* parent)
{
    m_width = record.Float(qcSolarSystem::sEntity::O_BeltWidth);
    if (!parent) {
        SetRadius(record.Float(qcSolarSystem::sEntity::O_BeltRadius));
        return;
    }
    m_centre = parent->Position();
    const tPosition offset = tPosition(record.Position(0), record.Position(1), record.Position(2)) - m_centre;
    const double distance = std::sqrt(offset.LengthSquared());
    // With a parent radius of 6000, a width of 500 and a record 5000 away, the radius becomes
    // 6500, so the inner edge just meets the surface.
    SetRadius(static_cast<float>(std::max(distance, double{parent->Radius()} + m_width)));
}

// The camera, not the player, decides: an outside view can switch a belt.
void qcAsteroidBelt::Think(float)
{
    const KcWorld* world = World();
    if (!world || world != KcWorld::ActiveWorld())
        return;
    const bool inside = IsInside(world->GraphicsFocus());
    if (inside == m_active)
        return;
    QSwitchField(qcAsteroidField::Instance(), inside);
    m_active = inside;
}

bool qcAsteroidBelt::IsInside(const tPosition& point) const
{
    const tPosition d = point - m_centre;
    const tMatrix& m = OrientationMatrix();
    const double across = d.x * m.m10 + d.y * m.m11 + d.z * m.m12;
    if (std::fabs(across) > m_width)
        return false;
    const double a = d.x * m.m00 + d.y * m.m01 + d.z * m.m02;
    const double b = d.x * m.m20 + d.y * m.m21 + d.z * m.m22;
    const double along = a * a + b * b;
    // Squares are compared to save a root, which needs a radius no smaller than the width. Radius
    // 10000 and width 1000 accept distances from 9000 to 11000.
    const double inner = Radius() - m_width;
    const double outer = Radius() + m_width;
    return inner * inner <= along && along <= outer * outer;
}
