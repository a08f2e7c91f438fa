#include "engine/net/Client.h"

#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"

KM_DEFINE_CLASS(KcClient, KcObject);

KcClient* KcClient::m_p_instance = nullptr;

KcClient::KcClient() : m_reverse_proxies(17) {}

KcClient::~KcClient()
{
    for (auto* node = m_mementos.FirstNode(); node; node = m_mementos.NextNode(node))
        delete node->m_value;
    if (m_p_instance == this)
        m_p_instance = nullptr;
}

KcClient* KcClient::Instance()
{
    return m_p_instance;
}

KcClient* KcClient::Create()
{
    Destroy();
    m_p_instance = new KcClient();
    return m_p_instance;
}

void KcClient::Destroy()
{
    delete m_p_instance;
    m_p_instance = nullptr;
}

void KcClient::SetInstance(KcClient* client)
{
    m_p_instance = client;
}

void KcClient::OnSimDestruction(KiSim* sim, unsigned)
{
    if (!sim)
        return;
    ForgetSim(*sim);
    sim->SetNetRole(KiSim::net_role_local);
    sim->ClearSimFlag(KiSim::sim_transmit);
}

void KcClient::OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                           const KcGenericVector<float>& normal)
{
    KiSimMemento* memento = MementoFromSim(sim.ID());
    if (memento)
        memento->SetCollisionInfo(other, point, normal);
}

KiSimMemento* KcClient::MementoFromSim(unsigned id) const
{
    KiSimMemento* memento = nullptr;
    m_mementos.Find(id, memento);
    return memento;
}

unsigned KcClient::ResolveProxyID(unsigned id) const
{
    KiSim* proxy = nullptr;
    if (m_proxies.Find(id, proxy))
        return proxy->ID();
    unsigned server_id = 0;
    m_reverse_proxies.Find(id, server_id);
    return server_id;
}

void KcClient::RemoveFromProxyTable(KiSim* sim)
{
    if (sim)
        ForgetSim(*sim);
}

void KcClient::AddProxy(KiSim& proxy, unsigned server_id)
{
    ForgetSim(proxy);
    m_proxies[server_id] = &proxy;
    m_reverse_proxies[proxy.ID()] = server_id;
    KiSimMemento* memento = proxy.CreateMemento();
    if (!memento)
        return;
    proxy.UpdateMemento(*memento);
    m_mementos[proxy.ID()] = memento;
}

void KcClient::ForgetSim(const KiSim& sim)
{
    // Only the sim's own entries: another proxy may be filed under an id
    // equal to this sim's remote id.
    KiSim* filed = nullptr;
    if (m_proxies.Find(sim.RemoteID(), filed) && filed == &sim)
        m_proxies.Remove(sim.RemoteID());
    if (m_proxies.Find(sim.ID(), filed) && filed == &sim)
        m_proxies.Remove(sim.ID());
    m_reverse_proxies.Remove(sim.ID());
    KiSimMemento* memento = nullptr;
    if (m_mementos.Find(sim.ID(), memento)) {
        delete memento;
        m_mementos.Remove(sim.ID());
    }
}
