#include "game/core/InertSim.h"

#include <cmath>

#include "engine/net/NetworkDevice.h"
#include "engine/world/Collider.h"

KM_DEFINE_CLASS(qcInertSim, qiSim);
KM_BEGIN_PROPERTIES(qcInertSim)
KM_PROPERTY(qcInertSim, m_width, "width", KtFloat, KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(qcInertSim, m_height, "height", KtFloat, KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(qcInertSim, m_length, "length", KtFloat, KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(qcInertSim, m_immobile, "immobile", KtBool, KcClass::property_readable | KcClass::property_writable),
    KM_END_PROPERTIES(qcInertSim, qiSim);

namespace
{
constexpr auto passive_sensor = static_cast<qiSim::eSensorType>(2);
constexpr float twelfth = 0.083333336f;
constexpr float density = 0.001f;

bool IsInSession()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return device && device->IsInSession();
}
}  // namespace

// Inert sims are never sent on their own; in a session they are kept even
// when nobody is near, so that every machine keeps the same ones.
qcInertSim::qcInertSim()
{
    SetSensorType(passive_sensor);
    ClearSimFlag(sim_transmit | sim_update);
    if (IsInSession())
        SetSimFlag(sim_non_cullable);
    else
        ClearSimFlag(sim_non_cullable);
}

bool qcInertSim::Load(const KcINIFile& ini)
{
    if (!qiSim::Load(ini))
        return false;
    if (!RequireFinite(std::isfinite(m_width) && std::isfinite(m_height) && std::isfinite(m_length)))
        return false;
    SetRadius(CalculateRadius(m_length, m_width, m_height));
    if (KiCollider* collider = KiCollider::Create(this, ini, 1.0f))
        AttachCollider(collider);
    if (CheckDimensions(m_length, m_width, m_height))
        SetRadius(CalculateRadius(m_length, m_width, m_height));
    m_width = std::fabs(m_width);
    m_height = std::fabs(m_height);
    m_length = std::fabs(m_length);
    const float mass = m_immobile ? 0.0f : m_width * m_height * m_length * density;
    const float m12 = mass * twelfth;
    SetMass(mass);
    SetMomentOfInertia(tMatrix(m12 * (m_length * m_length + m_height * m_height), 0, 0, 0,
                               m12 * (m_length * m_length + m_width * m_width), 0, 0, 0,
                               m12 * (m_height * m_height + m_width * m_width)));
    return true;
}
