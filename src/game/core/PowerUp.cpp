#include "game/core/PowerUp.h"

#include <cmath>

#include "engine/net/Client.h"
#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"

KM_DEFINE_CLASS(qcPowerUp, qcInertSim);
KM_BEGIN_PROPERTIES(qcPowerUp)
KM_RW_PROPERTY(qcPowerUp, m_fly_through, "fly_through", KtBool),
    KM_RW_PROPERTY(qcPowerUp, m_life_time, "life_time", KtFloat),
    KM_RW_PROPERTY(qcPowerUp, m_feature_life_time, "feature_life_time", KtFloat),
    KM_RW_PROPERTY(qcPowerUp, m_power_up_factor, "power_up_factor", KtFloat),
    KM_RW_PROPERTY(qcPowerUp, m_resource, "resource", KtString),
    KM_RW_PROPERTY(qcPowerUp, m_apply_script, "apply_script", KtString),
    KM_RW_PROPERTY(qcPowerUp, m_reset_script, "reset_script", KtString), KM_END_PROPERTIES(qcPowerUp, qcInertSim);

KM_DEFINE_CLASS(qcPowerUpBomb, qcPowerUp);

const char* const qcPowerUpBomb::m_text_table = "csv:/text/multiplayer";
const char* const qcPowerUpBomb::m_warning_key = "mp_bomb_warning_message";
const char* const qcPowerUpBomb::m_kill_keys[2] = {"mp_bomb_kill_message_1", "mp_bomb_kill_message_2"};

namespace
{
// What the base update payload would have added besides its blocks.
constexpr unsigned update_flag_bits = 4;
const auto warning_type = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(3);

// The server this process hosts while the device reports a server session.
KcServer* HostedServer()
{
    if (!KiSimNetwork::Instance().IsServerSession())
        return nullptr;
    const KcServerResolver* resolver = KcServerResolver::Instance();
    return resolver ? resolver->Server() : nullptr;
}

// The network game's package; empty outside one.
KcString NetworkPackageName()
{
    if (KiSimNetwork::Instance().IsServerSession()) {
        const KcServer* server = HostedServer();
        return server ? server->PackageName() : KcString();
    }
    const KcClient* client = KcClient::Instance();
    return client ? client->PackageName() : KcString();
}

// A time counting down runs out in the step that brings it to 0 or below;
// one that stands at 0 never does, and one below 0 already has.
bool RunsOut(float& time, float dt)
{
    const bool counting = time > 0;
    if (counting)
        time -= dt;
    return time < 0 || (counting && time == 0);
}

// The multiplayer texts, added once by the first bomb that speaks.
KcString Text(const char* key)
{
    KcLocalisedText& texts = KcLocalisedText::Instance();
    texts.Add(qcPowerUpBomb::m_text_table);
    return texts.Field(key, 0);
}

// Only clients that have a player ship can be drawn, so the draw ends
// whoever is still in the handshake.
unsigned DrawVictim(const KcServer& server)
{
    const KcList<unsigned> players = server.PlayerList();
    if (players.Count() == 0)
        return 0;
    unsigned pick = static_cast<unsigned>(KRand()) % players.Count();
    for (unsigned id : players) {
        if (pick-- == 0)
            return id;
    }
    return 0;
}
}  // namespace

// ---- Power-up ----

qcPowerUp::qcPowerUp()
{
    SetSimFlag(sim_networked | sim_non_cullable | sim_transmit);
    ClearSimFlag(sim_update);
    SetSensorVisibility(true);
    SetSensorType(sensor_type);
}

void qcPowerUp::Simulate(float dt)
{
    if (RunsOut(m_life_time, dt) && m_applied_sim == 0) {
        ClearSimFlag(sim_non_cullable);
        if (!IsKilled())
            OnKilled();
        m_life_time = 0;
    }
    if (m_applied_sim != 0 && RunsOut(m_feature_life_time, dt)) {
        ResetPowerUp();
        ClearSimFlag(sim_non_cullable);
        Destroy();
        m_feature_life_time = 0;
    }
    qiSim::Simulate(dt);
}

void qcPowerUp::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    qcShip* ship = dynamic_cast<qcShip*>(&other);
    if (m_applied_sim == 0 && m_fly_through && ship)
        Collect(*ship);
    qiSim::OnCollision(other, point, normal);
}

void qcPowerUp::OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    OnCollision(other, point, normal);
}

// Gone from sight and touch: nothing else can collect it.
void qcPowerUp::Collect(qiSim& receiver)
{
    ApplyPowerUp(receiver);
    m_applied_sim = receiver.ID();
    SetSimFlag(sim_hidden);
    SetSensorVisibility(false);
    ClearSimFlag(sim_networked);
    KiCollider* collider = Collider();
    DetachCollider();
    delete collider;
}

// Once collected it is out of reach; a later hit neither explodes it again
// nor hands it on.
float qcPowerUp::ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                                   const qiSim& weapon, unsigned attacker, eDamageSource source)
{
    if (m_fly_through)
        return qiSim::ApplyWeaponDamage(damage, penetration, point, direction, weapon, attacker, source);
    if (Armour() > penetration)
        damage = damage / std::pow(2.0f, Armour() / penetration - 1);
    SetHitPoints(std::max(HitPoints() - damage, 0.0f));
    if (HitPoints() < KMathEpsilon && m_applied_sim == 0) {
        qiSim::OnExplode();
        if (qiSim* shooter = KObjectCast<qiSim>(attacker))
            Collect(*shooter);
    }
    return damage;
}

void qcPowerUp::ApplyPowerUp(qiSim& receiver)
{
    RunScript(m_apply_script, receiver.ID());
}

void qcPowerUp::ResetPowerUp()
{
    RunScript(m_reset_script, m_applied_sim);
}

// Outside a network game there is no package to run it from: it waits.
void qcPowerUp::RunScript(KcString& script, unsigned sim)
{
    const KcString package = NetworkPackageName();
    if (script.IsEmpty() || package.IsEmpty())
        return;
    KcArgs args;
    args.AddInt(static_cast<int>(ID()));
    args.AddInt(static_cast<int>(sim));
    if (KcScriptEngine::Instance().StartTask(package + "." + script, args) != 0)
        script = KcString();
}

void qcPowerUp::WriteCreatePacket(KcBitArchive& archive)
{
    qiSim::WriteCreatePacket(archive);
    archive << m_life_time << m_fly_through;
}

void qcPowerUp::ReadCreatePacket(KcBitArchive& archive)
{
    qiSim::ReadCreatePacket(archive);
    archive << m_life_time << m_fly_through;
}

// ---- Bomb ----

qcPowerUpBomb::qcPowerUpBomb()
{
    AttachCollider(new KcSphereCollider(BoundsRadius()));
}

unsigned qcPowerUpBomb::WriteUpdatePacket(KcBitArchive& archive, KiSimMemento&, bool&) const
{
    const unsigned start = archive.BitCount();
    unsigned victim = m_victim;
    archive << victim;
    return archive.BitCount() - start - update_flag_bits;
}

void qcPowerUpBomb::ReadUpdatePacket(KcBitArchive& archive, float)
{
    unsigned victim = 0;
    archive << victim;
    m_victim = KiSimNetwork::Instance().ResolveProxyID(KiSimNetwork::side_client, victim);
}

void qcPowerUpBomb::ApplyPowerUp(qiSim&)
{
    KcServer* server = HostedServer();
    if (!server)
        return;
    if (server->ClientCount() < 2) {
        m_victim = 0;
        return;
    }
    if (m_victim == 0)
        m_victim = DrawVictim(*server);
    KcString warning;
    warning.Format("%s %02.0f", Text(m_warning_key).CString(), FeatureLifetime());
    server->BroadcastMessage(m_victim, warning, warning_type);
    SetSimFlag(sim_update);
}

// A victim that bursts at once is destroyed as its death would destroy it;
// only the server owns that.
void qcPowerUpBomb::ResetPowerUp()
{
    qcShip* victim = KObjectCast<qcShip>(m_victim);
    if (!victim)
        return;
    const bool burst = victim->OnExplode();
    KcServer* server = HostedServer();
    if (!server) {
        if (qcClient* client = dynamic_cast<qcClient*>(KcClient::Instance()))
            client->SetPlayerScore(client->PlayerScore() + 1);
        return;
    }
    if (burst)
        victim->Destroy();
    const int index = server->ClientIndexFromID(AppliedSim());
    if (index >= 0)
        server->SetClientFragCount(static_cast<unsigned>(index),
                                   server->ClientFragCount(static_cast<unsigned>(index)) + 1);
    server->BroadcastMessage(m_victim, Text(m_kill_keys[KRand() & 1]), warning_type);
}
