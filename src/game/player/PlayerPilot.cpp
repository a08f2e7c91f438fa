#include "game/player/PlayerPilot.h"

#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/player/Log.h"

KM_DEFINE_CLASS(qcPlayerPilot, qiPilot);

qcShip* qcPlayerPilot::TrueShip() const
{
    if (!m_remote_link)
        return Ship();
    return m_own_ship ? dynamic_cast<qcShip*>(KcRegistry::Instance().FindInstance(m_own_ship)) : nullptr;
}

bool qcPlayerPilot::RemoteLink(qcShip* ship)
{
    if (!ship || !ship->HasRemoteProtocols())
        return m_remote_link;
    if (m_remote_link) {
        SeverRemoteLink();
        return false;
    }
    qcShip* own = Ship();
    m_remote_link = true;
    m_own_ship = own ? own->ID() : 0;
    if (own) {
        own->DetachPilot();
        own->SetSimFlag(KiSim::sim_always_interesting);
    }
    ship->AttachPilot(this);
    return true;
}

void qcPlayerPilot::SeverRemoteLink()
{
    if (!m_remote_link)
        return;
    qcShip* own = TrueShip();
    m_remote_link = false;
    m_own_ship = 0;
    if (Ship())
        Ship()->DetachPilot();
    if (own)
        own->AttachPilot(this);
}

void qcPlayerPilot::ToggleLDS()
{
    m_lds_requested = !m_lds_requested;
    qcShip* ship = Ship();
    if (!m_lds_requested || !ship)
        return;
    const bool inhibited = ship->IsLDSInhibited();
    if (!inhibited && !ship->Parent())
        return;
    m_lds_requested = false;
    if (qcLog* log = qcLog::Instance())
        log->LogEvent(inhibited ? qcLog::E_LDSInhibited : qcLog::E_ControlOverrideDocked);
}
