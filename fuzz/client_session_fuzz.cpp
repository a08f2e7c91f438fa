// Drives a joined client with arbitrary bytes: wire messages as a network
// device reads them, the device's own messages, ticks, the client's own
// calls, and game messages over a small world (the server's sims from a
// few templates with their packets, the client's own ships), in the order
// the input gives. The client is the game's, and among the templates are the
// sample universe's multiplayer fighter, whose cannons the server's fire
// messages may name and whose packets may list power-up weapons, and its
// power-up and bomb. Its world has a log and comms, which broadcast texts
// reach; texts, also of users, are the input's pick of plain ones and sound
// paths that climb out of the game's folder. Whatever arrives, the client
// must neither crash nor leave its states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "engine/net/Client.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/player/Comms.h"
#include "game/player/Log.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"
#include "support/TempFolder.h"

namespace
{
constexpr const char* fighter_url = "ini:/sims/ships/multiplayer/sea_wren";

// The game's client, whose world is a plain one (a star system's geography
// is never sent), with the session's log and comms, that loads in two nested
// ticks. Its players fly the test sims too.
class FuzzClient : public qcClient
{
public:
    KcWorld* CreateWorld(const KcString&, const KcString&) override
    {
        Tick();
        Tick();
        KiSim::CreateCache();
        qcLog::Create();
        qcComms::Create();
        return new KcWorld();
    }
    // The client deletes the log with its session; the plain world, its
    // caches and comms are this client's own.
    void DestroyWorld(KcWorld* world) override
    {
        qcClient::DestroyWorld(world);
        delete world;
        KiSim::DestroyCache();
        qcComms::Destroy();
    }
    bool IsPlayerSim(KiSim* sim) override
    {
        return dynamic_cast<KcNetTestSim*>(sim) != nullptr || qcClient::IsPlayerSim(sim);
    }
};

// The package "dogfight" is installed, so a server may name it, and so are
// the sim templates the server's sims come from.
void InstallPackage()
{
    static KcTempFolder folder;
    static bool installed = false;
    if (installed)
        return;
    folder.Write("multiplayer/packages/dogfight.ini", "[Default]\r\nPackageName=dogfight\r\nMap=arena\r\n");
    folder.Write("sims/ship.ini", "[Class]\r\nname=KcNetTestSim\r\n");
    folder.Write("sims/rock.ini", "[Class]\r\nname=KcTestSim\r\n");
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", folder.Path(),
                          std::filesystem::copy_options::recursive);
    KcResourceManager::Instance().AddSearchPath(folder.Path().string().c_str());
    installed = true;
}

class cInput
{
public:
    cInput(const uint8_t* data, size_t size) : m_p_data(data), m_left(size) {}
    bool Empty() const { return m_left == 0; }
    uint8_t Byte()
    {
        if (m_left == 0)
            return 0;
        --m_left;
        return *m_p_data++;
    }
    std::vector<unsigned char> Bytes(unsigned count)
    {
        const size_t taken = count < m_left ? count : m_left;
        std::vector<unsigned char> bytes(m_p_data, m_p_data + taken);
        m_p_data += taken;
        m_left -= taken;
        return bytes;
    }

private:
    const uint8_t* m_p_data;
    size_t m_left;
};

// The control ids from 0xF0065 and the game ids from 0xF00C8, with the gaps
// between them that no message has.
unsigned MessageID(uint8_t pick)
{
    return pick < 0x80 ? 0xF0065 + pick % 9 : 0xF00C8 + pick % 14;
}

KcPtr<KmBase> DeviceMessage(cInput& input)
{
    switch (input.Byte() % 3) {
    case 0: return new KmNetworkClientJoin(0, input.Byte());
    case 1: return new KmNetworkClientLeave(0, input.Byte());
    default: return new KmNetworkSessionLost(0);
    }
}

const char* const templates[] = {"ini:/sims/ship",
                                 "ini:/sims/rock",
                                 "ini:/sims/missing",
                                 "ini:/sims/../sims/ship",
                                 "ini:/sims/*",
                                 "ini:/sims/ship:x",
                                 fighter_url,
                                 "ini:/sims/powerups/sample_powerup",
                                 "ini:/sims/powerups/bomb"};
constexpr unsigned template_count = sizeof(templates) / sizeof(templates[0]);
// The fighter's cannons, one of its other systems, and names of nothing.
const char* const weapons[] = {"Cannon", "Wren Reactor", "gun", ""};
constexpr unsigned max_own_sims = 4;
// Broadcast and user texts: plain, a sound of the game's, and sounds and
// files from elsewhere.
const char* const texts[] = {"hello",
                             "",
                             "sound:/audio/music/loading",
                             "sound:/audio/",
                             "sound:/audio/../../etc/passwd",
                             "sound:/audio/music/..",
                             "sound:/audio/a b",
                             "sound:/audio/x:y",
                             "file:/etc/hostname",
                             "/dev/zero",
                             "sound:/AUDIO/music/loading"};

const char* Text(cInput& input)
{
    return texts[input.Byte() % (sizeof(texts) / sizeof(texts[0]))];
}

float Float(cInput& input)
{
    const uint8_t pick = input.Byte();
    const float specials[] = {0.0f, -1.0f, 1e30f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    return pick < 0xF0 ? float(pick) * 0.25f : specials[pick % 5];
}

// One of a few server ids, one of the client's own sims, or 0.
unsigned SimID(cInput& input, KcClient& client)
{
    const uint8_t pick = input.Byte();
    if (pick < 0xC0)
        return (1u << 24) | (pick % 8);
    if (pick < 0xF0 && client.World()) {
        const unsigned own = client.OwnPlayerSim();
        return own ? own : client.ResolveProxyID((1u << 24) | (pick % 8));
    }
    return 0;
}

// A sim that writes the packets, as the input says: a test sim, a fighter
// (listing up to three power-up weapons), a power-up or a bomb.
std::unique_ptr<KiSim> PacketWriter(cInput& input)
{
    const uint8_t pick = input.Byte();
    // The last three templates: the fighter and the two power-ups.
    const char* const game_templates[] = {fighter_url, templates[template_count - 2], templates[template_count - 1]};
    std::unique_ptr<KiSim> sim;
    if (pick % 4 != 0)
        sim.reset(KiSim::Create(game_templates[pick % 4 - 1]));
    qcShip* ship = dynamic_cast<qcShip*>(sim.get());
    for (unsigned listed = pick / 4 % 4; ship && listed; --listed) {
        if (KcSubsim* cannon = KcSubsim::Create("ini:/subsims/weapons/multiplayer_cannon")) {
            cannon->AddUserProperty("mp_powerup", KcValue(1));
            ship->AddSubsim(cannon);
        }
    }
    return sim ? std::move(sim) : std::make_unique<KcNetTestSim>();
}

// A sim's create and update packets, cut short and with a few bytes changed
// as the input says.
KcBitArchive Packet(cInput& input, bool create)
{
    const std::unique_ptr<KiSim> sim = PacketWriter(input);
    sim->SetPosition(KcGenericVector<double>(Float(input), Float(input), Float(input)));
    sim->SetVelocity(KcGenericVector<float>(Float(input), 0, 0));
    const std::unique_ptr<KiSimMemento> memento(sim->CreateMemento());
    KcBitArchive written(KcArchive::Store);
    if (create)
        sim->WriteCreatePacket(written);
    bool complete = input.Byte() & 1;
    if (memento)
        sim->WriteUpdatePacket(written, *memento, complete);
    std::vector<unsigned char> bytes(written.Bytes(), written.Bytes() + written.ByteCount());
    for (unsigned changes = input.Byte() % 4; changes && !bytes.empty(); --changes) {
        const uint8_t at = input.Byte();
        bytes[at % bytes.size()] ^= input.Byte();
    }
    const size_t cut = input.Byte();
    if (cut < bytes.size())
        bytes.resize(cut);
    KcBitArchive packet(KcArchive::Store);
    packet.StoreBits(bytes.data(), unsigned(bytes.size() * 8));
    return packet;
}

KmMultiplayBroadcastPlayer::eBcastMessageType TextType(cInput& input)
{
    return KmMultiplayBroadcastPlayer::eBcastMessageType(input.Byte());
}

KcList<KcMultiplayGameInfo> Rows(cInput& input)
{
    KcList<KcMultiplayGameInfo> rows;
    for (unsigned count = input.Byte() % 4; count; --count)
        rows.AddTail(KcMultiplayGameInfo("ace", "red", short(input.Byte()), input.Byte(), input.Byte()));
    return rows;
}

// A well-formed game message about the small world, from the player the
// input names.
void InjectGameMessage(cInput& input, KcCaptureNetworkDevice& device, KcClient& client)
{
    const unsigned char player = input.Byte() % 3;
    const unsigned id = SimID(input, client);
    const float stamp = Float(input);
    switch (input.Byte() % 12) {
    case 0: {
        KmMultiplayCreateSim create(id, stamp, templates[input.Byte() % template_count], input.Byte() & 1,
                                    Packet(input, true));
        device.Inject(player, create);
        break;
    }
    case 1: {
        KmMultiplayUpdateSim update(id, stamp, Float(input), input.Byte() & 1, Packet(input, false));
        device.Inject(player, update);
        break;
    }
    case 2: {
        KmMultiplayCollisionSim collision(id, stamp, Packet(input, false));
        device.Inject(player, collision);
        break;
    }
    case 3: {
        KmMultiplayDestroySim destroy(id, stamp);
        device.Inject(player, destroy);
        break;
    }
    case 4: {
        KmMultiplayDestroyPlayer destroy(id, stamp, SimID(input, client));
        device.Inject(player, destroy);
        break;
    }
    case 5: {
        KmMultiplayRespawnSim respawn(id, stamp, KcGenericVector<double>(Float(input), Float(input), Float(input)));
        device.Inject(player, respawn);
        break;
    }
    case 6: {
        KmMultiplayBroadcastPlayer text(id, stamp, Text(input), TextType(input));
        device.Inject(player, text);
        break;
    }
    case 7: {
        KmMultiplayUser user(id, stamp, input.Byte(), Text(input));
        device.Inject(player, user);
        break;
    }
    case 8: {
        KmMultiplayFire fire(id, stamp, weapons[input.Byte() % 4], SimID(input, client), weapons[input.Byte() % 4]);
        device.Inject(player, fire);
        break;
    }
    case 9: {
        KmMultiplayServerPlayerID own(id, stamp);
        device.Inject(player, own);
        break;
    }
    case 10: {
        KmMultiplayScores scores(id, stamp, Rows(input), "red");
        device.Inject(player, scores);
        break;
    }
    default: {
        KmMultiplayEndGame end(id, Rows(input), "red", input.Byte() & 1 ? "dogfight" : "", "arena");
        device.Inject(player, end);
        break;
    }
    }
}

// The client's own ships come and go in its world.
void OwnSimCall(cInput& input, KcClient& client)
{
    KcWorld* world = client.World();
    if (!world)
        return;
    KcList<KiSim*> own;
    for (KcCompactArrayIterator<KiSim*> it = world->Sims(); !it.IsDone(); it.Next())
        if (it.Current()->NetRole() == KiSim::net_role_client_owned)
            own.AddTail(it.Current());
    KiSim* sim = own.Count() ? KcList<KiSim*>::Value(own.Head()) : nullptr;
    switch (input.Byte() % 6) {
    case 0:
        if (own.Count() < max_own_sims) {
            KiSim* ship = input.Byte() & 1 ? KiSim::Create(fighter_url) : nullptr;
            if (!ship) {
                ship = new KcNetTestSim();
                ship->SetTemplateName("ini:/sims/ship");
            }
            ship->SetNetRole(KiSim::net_role_client_owned);
            world->AddSim(ship);
            client.AddOwnPlayer(ship->ID(), client.OwnPlayerSim());
        }
        break;
    case 1:
        if (sim)
            sim->SetPosition(KcGenericVector<double>(Float(input), Float(input), Float(input)));
        break;
    case 2:
        if (sim) {
            world->RemoveSim(sim);
            delete sim;
        }
        break;
    case 3:
        if (sim)
            sim->Destroy();
        break;
    case 4:
        if (sim && own.Count() > 1)
            client.OnCollision(*sim, *KcList<KiSim*>::Value(own.Tail()), KcGenericVector<double>(1, 2, 3),
                               KcGenericVector<float>(0, 1, 0));
        break;
    default: client.UpdateWorldToServer(); break;
    }
}

void ClientCall(cInput& input, KcClient& client)
{
    switch (input.Byte() % 9) {
    case 0: client.AddUserMessage(input.Byte(), input.Byte(), Text(input)); break;
    case 1: client.ResendControlMessage(); break;
    case 2:
        client.Terminate();
        client.InitialiseMultiPlayer(0);
        break;
    case 3: client.AddBroadcastMessage(Text(input), SimID(input, client), TextType(input)); break;
    case 4:
        client.AddBroadcastTeamMessage(input.Byte() & 1 ? "red" : "", "hi", SimID(input, client), TextType(input));
        break;
    case 5:
        client.AddFireMessage(SimID(input, client), weapons[input.Byte() % 4], SimID(input, client), "target");
        break;
    case 6: client.AddResendRequest(SimID(input, client)); break;
    case 7: OwnSimCall(input, client); break;
    default: client.Stop(); break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    InstallPackage();
    KcCaptureNetworkDevice device;
    {
        FuzzClient client;
        if (!client.InitialiseMultiPlayer(0))
            std::abort();
        client.Start();
        cInput input(data, size);
        while (!input.Empty()) {
            switch (input.Byte() % 5) {
            case 0: {
                const unsigned char player = input.Byte() % 4;
                const unsigned id = MessageID(input.Byte());
                device.InjectWire(player, id, input.Bytes(input.Byte()));
                break;
            }
            case 1: device.InjectDeviceMessage(DeviceMessage(input)); break;
            case 2: client.Tick(); break;
            case 3: ClientCall(input, client); break;
            default: InjectGameMessage(input, device, client); break;
            }
            if (client.State() > KcClient::state_rejected)
                std::abort();
        }
        client.Tick();
        client.Terminate();
    }
    // The client's message font stays cached once released; an input leaves nothing behind.
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KcRegistry::Instance().SetUniqueMachineID(0);
    return 0;
}
