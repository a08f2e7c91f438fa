/*
 * Puts off a test's contact calculation until it is needed, and orients the normal by object id.
 */
#include "engine/world/CollisionResults.h"

#include "engine/world/Sim.h"

KcCollisionResults::KcCollisionResults()
    : m_valid(false), m_point(KZero), m_normal(KZero), m_origin(KZero), m_p_collider_data(nullptr), m_calculate(nullptr)
{}

void KcCollisionResults::Calculate()
{
    if (m_valid)
        return;
    if (m_calculate)
        m_calculate(*this, m_p_collider_data);
    m_valid = true;
}

void KcCollisionResults::Negate()
{
    // A calculation left pending could later overwrite the flipped normal.
    Calculate();
    m_normal = -m_normal;
}

void KcCollisionResults::Normalise(const KiSim& a, const KiSim& b)
{
    // Equal ids flip too.
    if (b.ID() < a.ID())
        return;
    Negate();
}
