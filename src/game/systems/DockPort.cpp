#include "game/systems/DockPort.h"

#include "game/core/Sim.h"

KM_DEFINE_CLASS(qcDockPort, KcSubsim);
KM_BEGIN_PROPERTIES(qcDockPort)
KM_PROPERTY(qcDockPort, m_type_flags, "type_flags", KtInt, KcClass::property_readable | KcClass::property_writable),
    KM_END_PROPERTIES(qcDockPort, KcSubsim);

qcDockPort::qcDockPort(const qcDockPort& other) : KcSubsim(other), m_type_flags(other.m_type_flags) {}

qcDockPort::~qcDockPort()
{
    Unpair();
}

void qcDockPort::Unpair()
{
    if (m_p_reserved) {
        m_p_reserved->m_p_reserved = nullptr;
        m_p_reserved->m_docked = false;
    }
    m_p_reserved = nullptr;
    m_docked = false;
}

void qcDockPort::Reserve(qcDockPort* other)
{
    if (!other || other == this || m_p_reserved || other->m_p_reserved)
        return;
    m_p_reserved = other;
    other->m_p_reserved = this;
    m_docked = false;
}

bool qcDockPort::Dock()
{
    if (m_docked)
        return true;
    if (!m_p_reserved)
        return false;
    m_docked = true;
    m_p_reserved->m_docked = true;
    qiSim* sim = dynamic_cast<qiSim*>(Sim());
    qiSim* partner = dynamic_cast<qiSim*>(m_p_reserved->Sim());
    if (sim && partner) {
        sim->OnDock(partner);
        partner->OnDock(sim);
    }
    return true;
}

void qcDockPort::Free(bool /*flag*/)
{
    if (m_locked)
        return;
    KiSim* sim = Sim();
    KiSim* partner = m_p_reserved ? m_p_reserved->Sim() : nullptr;
    Unpair();
    if (!sim || !partner)
        return;
    if (qiSim* host = dynamic_cast<qiSim*>(sim))
        host->OnFree(dynamic_cast<qiSim*>(partner));
    if (qiSim* guest = dynamic_cast<qiSim*>(partner))
        guest->OnFree(dynamic_cast<qiSim*>(sim));
    if (partner->Parent() == sim)
        sim->DetachChild(partner);
    else if (sim->Parent() == partner)
        partner->DetachChild(sim);
}

bool qcDockPort::SetLocked(bool locked)
{
    m_locked = locked;
    if (m_p_reserved)
        m_p_reserved->m_locked = locked;
    return true;
}
