#include "game/core/InertSim.h"

#include <cmath>

#include "engine/world/Collider.h"
#include "engine/world/SimNetwork.h"

KM_DEFINE_CLASS(qcInertSim, qiSim);
KM_BEGIN_PROPERTIES(qcInertSim)
KM_RW_PROPERTY(qcInertSim, m_width, "width", KtFloat), KM_RW_PROPERTY(qcInertSim, m_height, "height", KtFloat),
    KM_RW_PROPERTY(qcInertSim, m_length, "length", KtFloat), KM_RW_PROPERTY(qcInertSim, m_immobile, "immobile", KtBool),
    KM_END_PROPERTIES(qcInertSim, qiSim);

namespace
{
constexpr float density = 0.001f;
}  // namespace

// In a network session an inert sim is kept even while nobody looks at it,
// so that every machine goes on seeing the same one.
qcInertSim::qcInertSim()
{
    SetSensorType(sensor_type);
    ClearSimFlag(sim_transmit | sim_update);
    const KiSimNetwork& network = KiSimNetwork::Instance();
    if (network.IsServerSession() || network.IsClientSession())
        SetSimFlag(sim_non_cullable);
    else
        ClearSimFlag(sim_non_cullable);
}

bool qcInertSim::Load(const KcINIFile& ini)
{
    if (!qiSim::Load(ini) ||
        !RequireFinite(std::isfinite(m_width) && std::isfinite(m_height) && std::isfinite(m_length)))
        return false;
    SetRadius(CalculateRadius(m_length, m_width, m_height));
    // A subclass may have made a collider of its own before the template.
    if (KiCollider* collider = KiCollider::Create(this, ini, 1.0f)) {
        KiCollider* replaced = Collider();
        AttachCollider(collider);
        delete replaced;
    }
    if (CheckDimensions(m_length, m_width, m_height))
        SetRadius(CalculateRadius(m_length, m_width, m_height));
    m_width = std::fabs(m_width);
    m_height = std::fabs(m_height);
    m_length = std::fabs(m_length);
    const float mass = m_immobile ? 0.0f : m_width * m_height * m_length * density;
    const tVector inertia = BoxInertia(mass, m_length, m_width, m_height);
    if (!RequireUsableBox(mass, inertia))
        return false;
    SetMass(mass);
    SetMomentOfInertia(tMatrix(inertia.x, 0, 0, 0, inertia.y, 0, 0, 0, inertia.z));
    return true;
}
