/*
 * Charges an energy store each tick, picks a target at intervals and decides for a shot whether it
 * is deflected. Simulate drives the first two and leaves the choice in m_target as an object id,
 * which Defend looks up again for a shot, since the vessel may have gone in between. Both work on
 * m_energy: Simulate fills it up to the capacity and a deflection takes its cost out.
 */
#include "game/player/PlayerLDA.h"

#include <algorithm>

#include "engine/utils/Matrix.h"
#include "engine/utils/Random.h"
#include "game/core/Ship.h"
#include "game/player/PlayerContactList.h"

KM_DEFINE_CLASS(qcPlayerLDA, qiLDA);
KM_BEGIN_PROPERTIES(qcPlayerLDA)
KM_RW_PROPERTY(qcPlayerLDA, m_update_time, "update_time", KtFloat),
    KM_RW_PROPERTY(qcPlayerLDA, m_reliability, "reliability", KtFloat),
    KM_RW_PROPERTY(qcPlayerLDA, m_capacity, "capacity", KtFloat),
    KM_RW_PROPERTY(qcPlayerLDA, m_shield_energy_cost, "shield_energy_cost", KtFloat),
    KM_END_PROPERTIES(qcPlayerLDA, qiLDA);

namespace
{
typedef KcGenericVector<float> tVector;

constexpr float charging_usage = 0.75f;
constexpr float tracking_usage = 0.25f;
constexpr float most_chance = 0.98f;
constexpr float shortest = 1e-6f;
constexpr unsigned by_range = 0x400;

// Shorter than about a micrometre it stays as it is.
tVector Normalised(const tVector& v, float length)
{
    return length < shortest ? v : v / length;
}

// Turns a killed sim into null as well, so a caller needs one test for a vessel that is gone and
// one that is dying.
qiSim* LiveSim(unsigned id)
{
    qiSim* sim = KObjectCast<qiSim>(id);
    return sim && !sim->IsKilled() ? sim : nullptr;
}
}  // namespace

qcPlayerLDA::qcPlayerLDA(const qcPlayerLDA& other)
    : qiLDA(other), m_update_time(other.m_update_time), m_reliability(other.m_reliability),
      m_capacity(other.m_capacity), m_shield_energy_cost(other.m_shield_energy_cost)
{}

void qcPlayerLDA::Simulate(float dt)
{
    qiLDA::Simulate(dt);
    if (IsWorking()) {
        // The timer starts at 0, so the first working tick takes it below zero and a target is
        // chosen at once. While the system is not working, the timer stands still and the last
        // target stays.
        m_timer -= dt;
        if (m_timer < 0) {
            m_timer = m_update_time;
            SelectTarget();
        }
    }
    // Read before the store is topped up, so the tick that fills it still counts as charging: with
    // a target, usage is 0.75 + 0.25 = 1 on that tick.
    const bool charging = m_energy < m_capacity;
    if (charging)
        m_energy = std::min(m_energy + dt * TRIWeight() * Efficiency() * Power(), m_capacity);
    SetUsage((charging ? charging_usage : 0.0f) + (m_target ? tracking_usage : 0.0f));
}

// The nearest vessel inside the coverage cone wins; beyond about 22 km a
// contact scores nothing and is never taken.
void qcPlayerLDA::SelectTarget()
{
    // Cleared first, so that without a contact list an old target is not kept.
    m_target = 0;
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    if (!contacts)
        return;
    tVector forward(0, 0, 1);
    forward *= KcGenericMatrix3x3<float>(WorldOrientation());
    const qcShip* ship = Ship();
    float best_score = 0;
    unsigned best_id = 0;
    for (unsigned i = 0; i < contacts->Count(); ++i) {
        const qcContact& contact = *contacts->Contact(i);
        if (!(contact.m_flags & qcContact::CF_Vessel) || (ship && contact.m_id == ship->ID()))
            continue;
        const tVector& offset = contact.m_relative_position;
        const tVector direction = Normalised(offset, offset.ApproximateLength());
        if (direction.Dot(forward) >= CoverageCosine())
            contact.ScoreAsTarget(by_range, best_score, best_id);
    }
    m_target = best_id;
}

// A system that works at nothing deflects nothing, not even on a roll of 0.
float qcPlayerLDA::Chance() const
{
    // A product of 1.2 is cut to 0.98, so even the best field lets a shot through now and then.
    return std::min(TRIWeight() * m_reliability * Efficiency(), most_chance);
}

bool qcPlayerLDA::Defend(const tPosition& position, const tVector& /*hit_direction*/, const tVector& direction)
{
    if (m_shield_energy_cost > m_energy)
        return false;
    const float chance = Chance();
    if (!(chance > 0) || static_cast<float>(KRand()) * (1.0f / 32767) > chance)
        return false;
    tVector from;
    // Negated, the vector points back to where the shot came from, and its local z is the cosine
    // to the field's axis.
    WorldToLocal(-direction, from);
    if (CoverageCosine() > from.z)
        return false;
    const qiSim* target = LiveSim(m_target);
    if (!target)
        return false;
    tVector offset;
    // Subtracted in the positions' own precision and narrowed afterwards, which keeps small
    // offsets exact far from the origin.
    KMathChangePrecision(target->Position() - WorldPosition(), offset);
    tVector towards;
    WorldToLocal(Normalised(offset, offset.Length()), towards);
    if (FieldCoverageCosine() > towards.Dot(from))
        return false;
    // Paid after the last test, so a shot that gets through costs nothing.
    m_energy -= m_shield_energy_cost;
    ShowFieldImpact(position, from);
    return true;
}

void qcPlayerLDA::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    // A store of no capacity has no share to show.
    if (m_capacity > 0)
        DrawBar(font, point, "C", m_energy / m_capacity, 1, 1, 0);
    else
        DrawBarLabel(font, point, "C", 1, 1, 0);
    KcString text("Nothing");
    if (m_target) {
        const qiSim* target = KObjectCast<qiSim>(m_target);
        if (target)
            text.Format("Tracking: %s (%s)", static_cast<const char*>(target->Name()), target->ClassName());
        else
            text = "Target destroyed";
    }
    DrawText(font, point, text);
}
