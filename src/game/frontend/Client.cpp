#include "game/frontend/Client.h"

#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/frontend/NetworkFire.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_CLASS(qcClient, KcClient);

qcClient::qcClient()
{
    SetInstance(this);
}

KcWorld* qcClient::CreateWorld(const KcString& world_name, const KcString&)
{
    KcSubsim::CreateCache();
    KiSim::CreateCache();
    qcSolarSystem* system = new qcSolarSystem();
    system->SetAsActiveWorld();
    if (!system->Load(world_name)) {
        DestroyWorld(system);
        return nullptr;
    }
    return system;
}

void qcClient::DestroyWorld(KcWorld* world)
{
    KcClient::DestroyWorld(world);
    KiSim::DestroyCache();
    KcSubsim::DestroyCache();
}

bool qcClient::IsPlayerSim(KiSim* sim)
{
    return dynamic_cast<qcShip*>(sim) != nullptr;
}

KiSim* qcClient::LocalSim(unsigned server_id) const
{
    const unsigned id = server_id ? ResolveProxyID(server_id) : 0;
    return id ? dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}

void qcClient::OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name)
{
    QFireFromNetwork(LocalSim(sender), weapon, LocalSim(target), target_name);
}

void qcClient::OnSimDestruction(KiSim* sim, unsigned attacker)
{
    KcClient::OnSimDestruction(sim, attacker);
    if (!sim)
        return;
    if (qiSim* game_sim = dynamic_cast<qiSim*>(sim))
        game_sim->SetLastAggressor(attacker);
    sim->Destroy();
}
