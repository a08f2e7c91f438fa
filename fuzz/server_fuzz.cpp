// Bytes as messages into a hosting server from two clients, over a small
// world of sims. The first byte sets both clients' handshake states; then
// each record is one of: a message (sender, id, length, bytes) read as the
// network device reads the wire, time passing with a tick of the server, a
// client leaving and joining again, a rejection, a game message about one of
// the sims in play (kind, sim, bytes for its packet or text), or something
// happening to a sim of the world. The server is the game's, and among the
// templates and the world's sims are the sample universe's multiplayer
// fighter, whose cannons the clients' shots may name, and its power-up and
// bomb. Nothing may crash, and
// the server's table must stay sane: every proxy it holds alive, no client
// above its allowances.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/net/GameMessages.h"
#include "engine/net/MessageWire.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"
#include "game/frontend/Server.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"
#include "support/TestClock.h"

namespace
{
constexpr unsigned char players[] = {2, 3, 9};
constexpr unsigned state_count = 6;

constexpr unsigned world_sims = 3;
constexpr const char* fighter_url = "ini:/sims/ships/multiplayer/sea_wren";
const char* const templates[] = {"ini:/sims/ship",
                                 "ini:/sims/worldly",
                                 "ini:/sims/../sims/ship",
                                 "ini:/sims/*",
                                 "ini:/missing",
                                 fighter_url,
                                 "ini:/sims/powerups/sample_powerup",
                                 "ini:/sims/powerups/bomb"};
constexpr unsigned template_count = sizeof(templates) / sizeof(templates[0]);

// The game's server over a plain world (a star system's geography sends
// nothing); the test sims named "ship" are players too.
class FuzzServer : public qcServer
{
public:
    KcWorld* CreateWorld(const KcString&) override
    {
        KiSim::CreateCache();
        return new KcWorld();
    }
    bool IsPlayerSim(KiSim* sim) override { return sim->Name() == KcString("ship") || qcServer::IsPlayerSim(sim); }
};

// A world of three sims as a game's would hold: one moving, one at rest, one
// kept to the server; and a fighter, a power-up and a bomb of the server's.
void ResetWorld(KcWorld& world)
{
    while (!world.Sims().IsDone())
        delete world.Sims().Current();
    KcWorld::DeleteWorldlessSims();
    const unsigned flags[world_sims] = {KiSim::sim_transmit | KiSim::sim_update, KiSim::sim_transmit,
                                        KiSim::sim_update};
    for (unsigned i = 0; i < world_sims; ++i) {
        auto* sim = new KcNetTestSim();
        sim->SetNetRole(KiSim::net_role_server_sim);
        sim->m_flags = flags[i];
        sim->SetPosition(KiSim::tPosition(i * 10.0, 0, 0));
        sim->SetVelocity(KiSim::tVector(i == 0 ? 1.0f : 0.0f, 0, 0));
        world.AddSim(sim);
    }
    const char* const game_sims[] = {fighter_url, "ini:/sims/powerups/sample_powerup", "ini:/sims/powerups/bomb"};
    for (unsigned i = 0; i < 3; ++i) {
        if (KiSim* sim = KiSim::Create(game_sims[i])) {
            sim->SetNetRole(KiSim::net_role_server_sim);
            sim->SetPosition(KiSim::tPosition(0, 50.0 * (i + 1), 0));
            world.AddSim(sim);
        }
    }
}

struct sSetting
{
    sSetting()
    {
        m_templates.WriteTemplate("sims/ship", KcTemplateFolder::ClassSection("KcNetTestSim"));
        m_templates.WriteTemplate("sims/worldly", KcTemplateFolder::ClassSection("KcWorld"));
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
        KcServer::StaticClass()->LoadConfiguration();
        KcServer::SetQueryPort(0);
        KnTimeWin32::AppTimerStart();
        KcList<KcString> protocols;
        protocols.AddTail("UDP");
        m_device.SetProtocols(protocols);
        for (unsigned id = 0xF0000; id < 0xF0100; ++id) {
            if (KIsWireMessageID(id))
                m_ids.push_back(id);
        }
        if (!m_server.Initialise("fuzzworld", "", "", 4))
            std::abort();
        m_server.Start();
    }

    KcTemplateFolder m_templates;
    KcTestClock m_clock;
    KcCaptureNetworkDevice m_device;
    FuzzServer m_server;
    std::vector<unsigned> m_ids;
};

sSetting& Setting()
{
    static sSetting setting;
    return setting;
}

// An id a client might name: one of its own numbering or another player's,
// a sim of the world, a proxy, or nothing.
unsigned SomeID(KcServer& server, uint8_t pick)
{
    KcWorld& world = *server.World();
    switch (pick % 4) {
    case 0: return (unsigned(players[pick / 4 % 3]) << 24) | (pick / 12 % 4);
    case 1:
    case 2: {
        std::vector<unsigned> ids;
        for (KcCompactArrayIterator<KiSim*> it = world.Sims(); !it.IsDone(); it.Next())
            ids.push_back(it.Current()->ID());
        return ids.empty() ? 0 : ids[pick / 4 % ids.size()];
    }
    default: return pick / 4;
    }
}

// A game message of the kind the byte names about one id, its packet or
// text from the input; the kind byte also stamps it and picks a second id.
KmBase* GameMessage(KcServer& server, uint8_t kind, uint8_t pick, const uint8_t* bytes, size_t count)
{
    const unsigned id = SomeID(server, pick);
    const unsigned other = SomeID(server, uint8_t(kind / 9));
    const float stamp = float(kind / 9 % 8);
    KcBitArchive packet(KcArchive::Store);
    packet.StoreBits(bytes, unsigned(count * 8));
    const KcString text(std::string(reinterpret_cast<const char*>(bytes), count).c_str());
    switch (kind % 9) {
    case 0: return new KmMultiplayCreateSim(id, stamp, templates[pick % template_count], false, packet);
    case 1: return new KmMultiplayDestroySim(id, stamp);
    case 2: return new KmMultiplayUpdateSim(id, stamp, 0, true, packet);
    case 3: return new KmMultiplayCollisionSim(id, stamp, packet);
    case 4: return new KmMultiplayFire(id, stamp, pick & 0x80 ? KcString("Cannon") : text, other, text);
    case 5: return new KmMultiplayResendRequest(0, stamp, other);
    case 6: return new KmMultiplayUser(id, stamp, kind, text);
    case 7: return new KmMultiplayBroadcastPlayer(id, stamp, text, KmMultiplayBroadcastPlayer::eBcastMessageType(0));
    default:
        return new KmMultiplayBroadcastTeam(id, stamp, text, text, KmMultiplayBroadcastPlayer::eBcastMessageType(0));
    }
}

// What the game or the world does to one of its sims between passes.
void WorldEvent(KcServer& server, uint8_t event, uint8_t pick)
{
    KiSim* sim = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(SomeID(server, pick)));
    if (!sim || !server.World()->ContainsSim(sim))
        return;
    switch (event % 5) {
    case 0: sim->SetPosition(sim->Position() + KiSim::tPosition(0, 1, 0)); break;
    case 1: sim->SetSimFlag(KiSim::sim_respawn); break;
    case 2: server.OnCollision(*sim, *sim, sim->Position(), KiSim::tVector(0, 1, 0)); break;
    case 3: sim->Destroy(); break;
    default: delete sim;
    }
}

// Whether the proxy is a live sim that the client's own sims name under
// that id of the client's, without touching it.
bool IsLiveProxy(const KcServer::Client& client, unsigned own_id, const KiSim* proxy)
{
    for (auto* node = client.m_own_sims.FirstNode(); node; node = client.m_own_sims.NextNode(node))
        if (node->m_value == own_id && KcRegistry::Instance().FindInstance(node->m_key) == proxy)
            return true;
    return false;
}

// Every proxy held is alive and known to its owner; allowances hold.
void CheckClients(const KcServer& server)
{
    for (unsigned i = 0; const KcServer::Client* client = server.ClientAt(i); ++i) {
        if (client->m_proxies.Count() > KcServer::m_max_client_proxies ||
            client->m_resend_requests.Count() > client->m_known_sims.Count())
            std::abort();
        for (auto* node = client->m_proxies.FirstNode(); node; node = client->m_proxies.NextNode(node))
            if (!IsLiveProxy(*client, node->m_key, node->m_value))
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sSetting& setting = Setting();
    KcServer& server = setting.m_server;
    if (size == 0)
        return 0;
    KcCaptureNetworkDevice& device = setting.m_device;
    ResetWorld(*server.World());
    device.DeliverDeviceMessage(new KmNetworkClientJoin(0, players[0]));
    device.DeliverDeviceMessage(new KmNetworkClientJoin(0, players[1]));
    server.FindClient(players[0])->m_state = data[0] % state_count;
    server.FindClient(players[1])->m_state = data[0] / state_count % state_count;
    size_t at = 1;
    while (at + 1 < size) {
        const uint8_t op = data[at++];
        const unsigned char player = players[op % 3];
        switch (op / 3 % 6) {
        case 0: {
            if (at + 2 > size)
                break;
            const unsigned id = setting.m_ids[data[at] % setting.m_ids.size()];
            const size_t count = std::min<size_t>(data[at + 1], size - at - 2);
            at += 2;
            device.InjectWire(player, id, std::vector<unsigned char>(data + at, data + at + count));
            device.Update();
            at += count;
            break;
        }
        case 1:
            setting.m_clock.Advance(unsigned(data[at++]) * 200);
            KnTimeWin32::Tick();
            server.Tick();
            break;
        case 2:
            device.DeliverDeviceMessage(new KmNetworkClientLeave(0, player));
            device.DeliverDeviceMessage(new KmNetworkClientJoin(0, player));
            break;
        case 3: server.RejectClient(player, "fuzz"); break;
        case 4: {
            if (at + 3 > size)
                break;
            const size_t count = std::min<size_t>(data[at + 2] % 128, size - at - 3);
            KmBase* message = GameMessage(server, data[at], data[at + 1], data + at + 3, count);
            at += 3 + count;
            device.Inject(player, *KcPtr<KmBase>(message));
            device.Update();
            break;
        }
        default: WorldEvent(server, data[at], data[at + 1 < size ? at + 1 : at]); at += 2;
        }
        CheckClients(server);
    }
    for (unsigned char player : players)
        device.DeliverDeviceMessage(new KmNetworkClientLeave(0, player));
    if (server.TableCount() != 0)
        std::abort();
    device.ClearSent();
    return 0;
}
