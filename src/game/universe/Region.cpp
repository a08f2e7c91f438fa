/*
 * Turns the positions of sims into enter and leave events. Update compares where a sim is now with
 * whether its ID is in m_sims, and calls the subclass's hook only when the two differ, so a sim
 * that stays put causes no event. Tick and CheckPlayer both feed Update, and the kinds of region
 * at the end pass the events on to the sim.
 */
#include "game/universe/Region.h"

#include <cmath>

#include "engine/utils/Registry.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_ABSTRACT_CLASS(qiRegion, KcObject);

qiRegion::qiRegion(const KcGenericVector<double>& centre, float radius)
    : m_centre(centre), m_radius(radius), m_radius_squared(radius * radius)
{}

bool qiRegion::ContainsSim(unsigned id) const
{
    for (unsigned sim : m_sims) {
        if (sim == id) {
            return true;
        }
    }
    return false;
}

bool qiRegion::IsInside(const KiSim& sim) const
{
    const KcGenericVector<double> d = sim.Position() - m_centre;
    // The test on each axis turns most distant sims away before the squared length is needed.
    return std::fabs(d.x) <= m_radius && std::fabs(d.y) <= m_radius && std::fabs(d.z) <= m_radius &&
           d.LengthSquared() <= m_radius_squared;
}

void qiRegion::Update(qiThrusterSim& sim)
{
    const bool inside = IsInside(sim);
    if (inside == ContainsSim(sim.ID())) {
        return;
    }
    if (inside) {
        // The list changes before the hook runs, so Sims() already agrees with the event inside
        // it.
        m_sims.Add(sim.ID());
        OnSimEnter(sim);
    } else {
        m_sims.Remove(sim.ID());
        OnSimLeave(sim);
    }
}

void qiRegion::Tick(float /*dt*/)
{
    // Walking backwards keeps the indexes still to be visited valid after a removal. A sim that is
    // gone gets no OnSimLeave, as there is no object left to tell.
    for (unsigned i = m_sims.Count(); i-- > 0;) {
        if (!KcRegistry::Instance().FindInstance(m_sims[i])) {
            m_sims.RemoveAt(i);
        }
    }
    if (!m_p_world) {
        return;
    }
    const qiThrusterSim* player = qiPlayerSeat::FlownShip();
    for (KcCompactArrayIterator<KiSim*> it = m_p_world->Sims(); !it.IsDone(); it.Next()) {
        auto* sim = dynamic_cast<qiThrusterSim*>(it.Current());
        if (sim && sim != player) {
            Update(*sim);
        }
    }
}

void qiRegion::CheckPlayer()
{
    if (qiThrusterSim* player = qiPlayerSeat::FlownShip()) {
        Update(*player);
    }
}

void qiRegion::ForceSimsToLeave()
{
    // The hooks must not change m_sims while this loop runs over it. A sim still within the sphere
    // enters again at its next Update.
    for (unsigned id : m_sims) {
        if (auto* sim = dynamic_cast<qiThrusterSim*>(KcRegistry::Instance().FindInstance(id))) {
            OnSimLeave(*sim);
        }
    }
    m_sims.Clear(false);
}

KM_DEFINE_CLASS(qcLDSIRegion, qiRegion);

void qcLDSIRegion::OnSimEnter(qiThrusterSim& sim)
{
    sim.EnterLDSInhibitRegion(*this);
}

void qcLDSIRegion::OnSimLeave(qiThrusterSim& sim)
{
    sim.LeaveLDSInhibitRegion(*this);
}

KM_DEFINE_CLASS(qcTrafficControlRegion, qcLDSIRegion);

void qcTrafficControlRegion::OnSimEnter(qiThrusterSim& sim)
{
    sim.EnterSpeedLimitRegion(m_speed_limit);
    qcLDSIRegion::OnSimEnter(sim);
}

void qcTrafficControlRegion::OnSimLeave(qiThrusterSim& sim)
{
    // The limit has no setter, so the value handed back here is the one given on entry.
    sim.LeaveSpeedLimitRegion(m_speed_limit);
    qcLDSIRegion::OnSimLeave(sim);
}
