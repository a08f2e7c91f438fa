/*
 * Ties a small sim's end to the field that owns it: Destroy gives an owned sim to the field for
 * reuse, while real deletion makes the field forget it.
 */
#include "game/core/FieldSim.h"

#include "game/universe/SimField.h"

KM_DEFINE_CLASS(qcFieldSim, qcInertSim);

namespace
{
// Sims faster than this pass through field sims, unless their mask is this.
constexpr float passing_speed = 10000.0f;
constexpr auto always_colliding_mask = static_cast<KiSim::eCollisionMask>(2);
}  // namespace

qcFieldSim::qcFieldSim()
{
    SetSensorVisibility(false);
    SetSimFlag(sim_networked);
}

qcFieldSim::qcFieldSim(const qcFieldSim& other) : qcInertSim(other) {}

qcFieldSim::~qcFieldSim()
{
    // Without this the field would keep a pointer to a deleted sim.
    if (m_p_owner)
        m_p_owner->ForgetSim(this);
}

void qcFieldSim::Destroy()
{
    if (m_p_owner)
        m_p_owner->RecycleSim(this);
    else
        qiSim::Destroy();
}

bool qcFieldSim::CanCollideWith(const KiSim& other) const
{
    // The speed is an approximate length, so the limit is not exact.
    if (m_p_owner && other.CollisionMask() != always_colliding_mask &&
        other.Velocity().ApproximateLength() > passing_speed)
        return false;
    return KiSim::CanCollide();
}
