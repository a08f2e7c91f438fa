/*
 * Each Think measures how far the graphics focus of the active system lies from the cloud's centre
 * and turns that into an opacity. Crossing between zero and non-zero opacity makes one EnterNebula
 * or LeaveNebula call on the system, and m_inside remembers which came last. While the opacity is
 * positive, Think also passes it on to the system. Destroy makes the closing LeaveNebula call if
 * one is still due.
 */
#include "game/universe/Nebula.h"

#include <cmath>

#include "engine/world/World.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_CLASS(qcNebula, qcGeography);
KM_BEGIN_PROPERTIES(qcNebula)
KM_RW_PROPERTY(qcNebula, m_depth, "depth", KtFloat), KM_RW_PROPERTY(qcNebula, m_colour, "colour", KtColour),
    KM_RW_PROPERTY(qcNebula, m_texture_url, "texture_url", KtString), KM_END_PROPERTIES(qcNebula, qcGeography);

namespace
{
constexpr float thick_fraction = 0.75f;
}

qcNebula::qcNebula()
{
    SetSimFlag(sim_networked | sim_non_cullable | sim_never_out_of_range);
    SetType(T_Nebula);
}

qcNebula::qcNebula(const qcNebula& other)
    : qcGeography(other), m_depth(other.m_depth), m_colour(other.m_colour), m_texture_url(other.m_texture_url)
{
    SetSensorVisibility(true);
    SetBrightness(-1);
}

float qcNebula::Opacity(const KcGenericVector<float>& p) const
{
    const float r = Radius();
    if (std::fabs(p.x) > r || std::fabs(p.y) > r || std::fabs(p.z) > r) {
        return 0;
    }
    const float distance = p.Length();
    if (distance > r) {
        return 0;
    }
    if (distance <= thick_fraction * r) {
        return 1;
    }
    // With a radius of 1000, an offset of 900 gives 1 - (900 - 750) / 250 = 0.4.
    return 1 - (distance - thick_fraction * r) / ((1 - thick_fraction) * r);
}

void qcNebula::Think(float dt)
{
    qcGeography::Think(dt);
    auto* system = dynamic_cast<qcSolarSystem*>(World());
    if (!system || system != KcWorld::ActiveWorld()) {
        return;
    }
    KcGenericVector<float> p;
    // Subtracted in double precision and only then narrowed, so a cloud far from the origin still
    // gets an accurate offset.
    KMathChangePrecision(system->GraphicsFocus() - Position(), p);
    const float o = Opacity(p);
    if ((o > 0) != m_inside) {
        if (o > 0) {
            system->EnterNebula(m_depth, m_texture_url, m_colour);
        } else {
            system->LeaveNebula();
        }
        m_inside = o > 0;
    }
    if (o > 0) {
        system->SetNebulaOpacity(o);
    }
}

void qcNebula::Destroy()
{
    if (m_inside) {
        if (auto* system = dynamic_cast<qcSolarSystem*>(World())) {
            system->LeaveNebula();
        }
        m_inside = false;
    }
    qcGeography::Destroy();
}
