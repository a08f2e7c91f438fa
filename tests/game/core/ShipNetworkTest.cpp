// Ships between machines in one process: packets written by one copy of a
// ship travel through the capture network device to another, and
// ship_packet.py, which reads bits its own way, checks what went out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "CoreTesting.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/SimMemento.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/systems/CPU.h"
#include "game/systems/Gun.h"
#include "support/CaptureNetworkDevice.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
constexpr unsigned char client_player = 3;
constexpr unsigned char server_player = 1;
// A NaN fails every ordered comparison, so a range check alone may let it through. That is why it
// is tested apart from values that are merely too large.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
const char* const fighter = "ini:/sims/ships/player_fighter";
const char* const power_up_weapon = "ini:/subsims/weapons/drone_slug_thrower";
const char* const crew = "ini:/subsims/systems/crew";

typedef std::map<std::string, std::string> tFields;

// The script's lines as field name to the rest of the line.
tFields Fields(const std::string& decoded)
{
    // A line such as "demands 0.25 -0.5 0.75" is stored under "demands" with the three numbers as
    // one string. A name with nothing after it gets an empty value, and a name that comes twice
    // keeps its last line.
    tFields fields;
    std::istringstream lines(decoded);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        fields[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return fields;
}

// The padding bits after the packet in its last byte.
std::string Rest(const KcBitArchive& packet)
{
    // For example, a packet of 48 bits fills 6 bytes and leaves 0, while one of 50 bits takes 7
    // bytes and leaves 6.
    return std::to_string(packet.ByteCount() * 8 - packet.BitCount());
}

KcBitArchive Loading(const KcBitArchive& stored)
{
    // A stored archive is open for writing, so its bits are copied into one open for loading. The
    // exact bit count goes along, so that reading ends with the last bit written and not with the
    // padding.
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(stored.Bytes(), stored.BitCount());
    return archive;
}

unsigned CountTemplate(qcShip& ship, const char* url)
{
    unsigned count = 0;
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next())
        count += it.Current()->TemplateName() == KcString(url);
    return count;
}

bool Marked(const KcSubsim& subsim, const char* key)
{
    return subsim.Property(key).Int(true) == 1;
}

unsigned CountPowerUps(qcShip& ship)
{
    // Counts by the mark and not by the template, so a weapon that came with the ship is left out
    // even if it has the same url as a power-up.
    unsigned count = 0;
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next())
        count += Marked(*it.Current(), "mp_powerup");
    return count;
}

KcArray<KcSubsim*> Guns(qcShip& ship)
{
    // The guns come in the order of the ship's subsim list. The tests depend on it, since they
    // tell the mount points apart by index.
    KcArray<KcSubsim*> guns;
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        if (dynamic_cast<qiGun*>(it.Current()))
            guns.Add(it.Current());
    }
    return guns;
}

// Both ends of the connection live in one world and share one device. Whether a packet is written
// or read as client or as server depends on the session the device is in at that moment, so the
// helpers host or join one right before each write or delivery.
class ShipNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KiSim::CreateCache();
    }
    // TearDown runs before the members are destroyed, so the cache goes while the world and its
    // ships still exist.
    void TearDown() override { KiSim::DestroyCache(); }

    qcShip* Add(KiSim::eNetRole role, const KcGenericVector<double>& position = KcGenericVector<double>(0, 0, 0))
    {
        qcShip* ship = dynamic_cast<qcShip*>(KiSim::Create(fighter));
        EXPECT_NE(ship, nullptr);
        // The role is set before the world takes the ship, so whatever happens on adding already
        // sees it.
        ship->SetNetRole(role);
        return m_world.Add(ship, position);
    }
    // This client's own ship, flown by the player.
    qcShip* AddPlayerShip(const KcGenericVector<double>& position = KcGenericVector<double>(0, 0, 0))
    {
        qcShip* ship = Add(KiSim::net_role_client_owned, position);
        // There is a single player pilot for the whole process, so a test should fly no more than
        // one ship this way.
        ship->AttachPilot(qcPlayerPilot::Instance());
        return ship;
    }
    // The copy of a ship owned by the player given, as the receiving side keeps it.
    qcShip* AddCopy(KiSim::eNetRole role, unsigned char owner)
    {
        qcShip* ship = Add(role);
        // The owner sits in the top byte and a number in the 24 bits below: player 3 gives
        // 0x03000005. The cast comes before the shift because a player of 128 or more would
        // otherwise reach the sign bit of an int. The number is always 5, so copies with the same
        // owner share a remote id, and the tests address them by their local one.
        ship->SetRemoteID((static_cast<unsigned>(owner) << 24) | 5);
        return ship;
    }

    // An update packet of the ship as this client sends it.
    KcBitArchive ClientUpdate(qcShip& ship, KiSimMemento& memento, bool complete = false)
    {
        // The session has to be joined before the packet is written. The memento holds what was
        // last sent: unless a complete packet is asked for, parts that match it are left out, and
        // writing brings it up to date. A test must therefore pass the same memento again to see
        // what changed between two updates.
        m_device.JoinSession(0, 0);
        KcBitArchive packet(KcArchive::Store);
        ship.WriteUpdatePacket(packet, memento, complete);
        return packet;
    }
    KcBitArchive ServerUpdate(qcShip& ship, KiSimMemento& memento)
    {
        m_device.HostSession("", 0, 0);
        KcBitArchive packet(KcArchive::Store);
        bool complete = true;
        ship.WriteUpdatePacket(packet, memento, complete);
        return packet;
    }
    // A create message's packet: the create packet and a complete update.
    KcBitArchive CreatePacket(qcShip& ship, bool server)
    {
        if (server)
            m_device.HostSession("", 0, 0);
        else
            m_device.JoinSession(0, 0);
        // A new memento is enough here, since the receiver of a create packet has no earlier
        // update to build on.
        std::unique_ptr<KiSimMemento> memento(ship.CreateMemento());
        KcBitArchive packet(KcArchive::Store);
        ship.WriteCreatePacket(packet);
        bool complete = true;
        // The update follows in the same archive with nothing to mark where it starts, so it must
        // be written in the order the reader takes it: create part first.
        ship.WriteUpdatePacket(packet, *memento, complete);
        return packet;
    }

    // The message reaches the receiver over the device, from the sender
    // player, in a server session or a client one.
    void Deliver(qcShip& receiver, KmBase& message, bool server, unsigned char sender)
    {
        if (server)
            m_device.HostSession("", receiver.ID(), 0);
        else
            m_device.JoinSession(0, receiver.ID());
        // The message is injected after the session is set up for the receiver, and Update hands
        // it over.
        m_device.Inject(sender, message, receiver.ID());
        m_device.Update();
        // A dropped message would leave the receiver untouched, and a test that expects no change
        // would then pass for the wrong reason.
        EXPECT_EQ(m_device.Dropped(), 0u);
    }
    void DeliverUpdate(qcShip& receiver, const KcBitArchive& packet)
    {
        // Updates sent this way go from the client to the server. A test for the other direction
        // has to build its own message and call Deliver.
        KmMultiplayUpdateSim message(receiver.ID(), 0, 0, false, packet);
        Deliver(receiver, message, true, client_player);
    }
    void DeliverCreate(qcShip& receiver, const KcBitArchive& packet, bool server)
    {
        KmMultiplayCreateSim message(receiver.ID(), 0, fighter, !server, packet);
        // The sender is the opposite side: a server hears from player 3, a client from player 1.
        Deliver(receiver, message, server, server ? client_player : server_player);
    }

    tFields Decode(const char* kind, const KcBitArchive& packet)
    {
        const std::string path = m_files.Path("packet");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the script opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(packet.Bytes()), std::streamsize(packet.ByteCount()));
        const tFields fields = Fields(RunSupportScript("ship_packet.py", std::string(kind) + " '" + path + "'"));
        // The text after the check is evaluated only when the check fails, so at() is not called
        // for a field that is absent.
        EXPECT_EQ(fields.count("error"), 0u) << fields.at("error");
        // What the script leaves unread must be just the padding. This shows that it and the ship
        // agree on the packet's length to the bit, and a script that prints no such field fails
        // here as well.
        EXPECT_EQ(fields.count("rest") ? fields.at("rest") : "none", Rest(packet));
        return fields;
    }

    // Members are destroyed from the last to the first, so the world and its ships go before the
    // device, the clock, the session and the template files they may still use.
    KcTemplateFolder m_templates;
    KcTempFolder m_files;
    GameSession m_session;
    GameClock m_clock;
    KcCaptureNetworkDevice m_device;
    GameWorld m_world;
};

TEST_F(ShipNetworkTest, CompletePacketCarriesTheYokeAndAnUnchangedOneThreeZeroBits)
{
    qcShip* ship = AddPlayerShip();
    qiPilot::sYoke& yoke = ship->Yoke();
    // Binary floats hold all of these values exactly, so they can be compared with EXPECT_EQ after
    // the trip.
    yoke.m_throttle = 0.5f;
    yoke.m_direct_mode = 0;
    yoke.m_lateral = 0.25f;
    yoke.m_vertical = -0.5f;
    yoke.m_direct_thrust = 0.75f;
    std::unique_ptr<KiSimMemento> memento(ship->CreateMemento());

    const KcBitArchive complete = ClientUpdate(*ship, *memento, true);
    tFields fields = Decode("client", complete);
    EXPECT_EQ(fields["throttle"], "0.5");
    // The packet carries the opposite of the direct mode: 0 in the yoke goes out as 1, and the 1
    // set further down goes out as 0.
    EXPECT_EQ(fields["velocity_control"], "1");
    EXPECT_EQ(fields["demands"], "0.25 -0.5 0.75");
    EXPECT_EQ(fields["ai_mode"], "-");
    EXPECT_EQ(fields["self_killed"], "0");

    // The same memento is passed again and the yoke has not moved, so each block shrinks to its
    // flag.
    const KcBitArchive unchanged = ClientUpdate(*ship, *memento);
    fields = Decode("client", unchanged);
    EXPECT_EQ(fields["throttle"], "-");
    EXPECT_EQ(fields["velocity_control"], "-");
    EXPECT_EQ(fields["demands"], "-");
    // Brightness, four engine flags, three yoke flags, the status flag and
    // the self-killed byte.
    EXPECT_EQ(unchanged.BitCount(), 32u + 4 + 3 + 1 + 8);

    // Only the part that changed goes: the mode.
    yoke.m_direct_mode = 1;
    fields = Decode("client", ClientUpdate(*ship, *memento));
    EXPECT_EQ(fields["throttle"], "-");
    EXPECT_EQ(fields["velocity_control"], "0");
    EXPECT_EQ(fields["demands"], "-");

    qcShip* copy = AddCopy(KiSim::net_role_client_copy, client_player);
    DeliverUpdate(*copy, complete);
    EXPECT_EQ(copy->Yoke().m_throttle, 0.5f);
    EXPECT_EQ(copy->Yoke().m_direct_mode, 0u);
    EXPECT_EQ(copy->Yoke().m_lateral, 0.25f);
    EXPECT_EQ(copy->Yoke().m_vertical, -0.5f);
    EXPECT_EQ(copy->Yoke().m_direct_thrust, 0.75f);
    // AddCopy attaches no pilot, so this one came with the update.
    EXPECT_NE(copy->AIPilot(), nullptr);
    EXPECT_FALSE(copy->IsSimFlagSet(KiSim::sim_destroyed));
}

TEST_F(ShipNetworkTest, SelfKilledFlagMakesTheServerDestroyTheShip)
{
    qcShip* ship = AddPlayerShip();
    std::unique_ptr<KiSimMemento> memento(ship->CreateMemento());
    qcShip* copy = AddCopy(KiSim::net_role_client_copy, client_player);
    // The ship is still alive in this first packet, which shows that an ordinary update does not
    // destroy the copy.
    DeliverUpdate(*copy, ClientUpdate(*ship, *memento));
    EXPECT_FALSE(copy->IsSimFlagSet(KiSim::sim_destroyed));

    m_device.JoinSession(0, 0);
    // A ship counts as self-killed here because it is its own last aggressor, which has to be set
    // before OnKilled looks at it. The session is joined first so that the death is handled as on
    // a client.
    ship->SetLastAggressor(ship->ID());
    ship->OnKilled();
    ASSERT_TRUE(ship->IsSelfKilled());
    // The client's ship waits for the server's word.
    EXPECT_FALSE(ship->IsKilled());
    const KcBitArchive packet = ClientUpdate(*ship, *memento);
    EXPECT_EQ(Decode("client", packet)["self_killed"], "1");
    DeliverUpdate(*copy, packet);
    EXPECT_TRUE(copy->IsSimFlagSet(KiSim::sim_destroyed));
}

TEST_F(ShipNetworkTest, MatchVelocityStatusSetsTheRangeToTheDistance)
{
    // The ship stands 40 off the axis and the beacon 300 along it, so they are about 302.65 apart.
    // The copy made later starts at the origin, just 300 from the beacon, so the radius tells
    // which position was used.
    qcShip* ship = AddPlayerShip(KcGenericVector<double>(0, 40, 0));
    qiSim* beacon = m_world.Add(MakeTarget(), KcGenericVector<double>(0, 0, 300));
    beacon->SetName("beacon");
    qcContact contact;
    contact.m_id = beacon->ID();
    // The contact list is filled in one full pass, and the beacon is targeted after it, when the
    // list already knows it.
    qcPlayerContactList::Instance()->PreProcess();
    qcPlayerContactList::Instance()->Process(contact);
    qcPlayerContactList::Instance()->PostProcess();
    qcPlayerContactList::Instance()->TargetSim(beacon->ID());
    // Pursuit needs the computer's program.
    qcCPU* cpu = new qcCPU();
    cpu->SetProperty("programs", KcValue(static_cast<int>(qcCPU::P_PursuitAutopilot)));
    ship->AddSubsim(cpu);
    // The computer is added and the systems are set up before the autopilot is asked for. The
    // ASSERT below stops the test if the pilot did not take the mode, as the packet would then
    // have nothing to carry.
    ship->SetupSystems();
    qcPlayerPilot::Instance()->SetAutopilot(qcPlayerPilot::AP_MatchVelocity);
    ASSERT_EQ(qcPlayerPilot::Instance()->Autopilot(), qcPlayerPilot::AP_MatchVelocity);
    std::unique_ptr<KiSimMemento> memento(ship->CreateMemento());

    const KcBitArchive packet = ClientUpdate(*ship, *memento, true);
    tFields fields = Decode("client", packet);
    EXPECT_EQ(fields["ai_mode"], "4");
    EXPECT_EQ(fields["target_name"], "beacon");
    // The news goes once.
    EXPECT_FALSE(qcPlayerPilot::Instance()->AutoPilotCommandInitiated());
    EXPECT_EQ(Decode("client", ClientUpdate(*ship, *memento))["ai_mode"], "-");

    qcShip* copy = AddCopy(KiSim::net_role_client_copy, client_player);
    DeliverUpdate(*copy, packet);
    const qcAIPilot* pilot = dynamic_cast<qcAIPilot*>(copy->AIPilot());
    ASSERT_NE(pilot, nullptr);
    const qcAIOrder* order = pilot->CurrentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Name(), KcString("AutopilotMatchVelocity"));
    EXPECT_EQ(order->Agent(), qcAIOrder::A_Approach);
    EXPECT_EQ(order->Data().TargetSim(), beacon->ID());
    const unsigned match_flags = qcAITarget::cData::F_PositionComponent | qcAITarget::cData::F_NeverCompletePosition;
    EXPECT_EQ(order->Data().Flags() & match_flags, match_flags);
    // About 302.65, the distance from where the sender's ship stands. A radius of 300 would mean
    // it was measured before the copy had moved there.
    EXPECT_FLOAT_EQ(order->Data().CompletionRadius(), static_cast<float>(std::hypot(40.0, 300.0)));

    // The server passes the order on to the other clients as the same mode.
    std::unique_ptr<KiSimMemento> sent(copy->CreateMemento());
    fields = Decode("proxy", ServerUpdate(*copy, *sent));
    EXPECT_EQ(fields["ai_mode"], "4");
    EXPECT_EQ(fields["target_name"], "beacon");
}

// What a power-up gives: a weapon marked for the first mount point.
void AddPowerUp(qcShip& ship)
{
    KcSubsim* weapon = KcSubsim::Create(power_up_weapon);
    ASSERT_NE(weapon, nullptr);
    ship.AddSubsim(weapon);
    weapon->AddUserProperty("mp_powerup", KcValue(1));
    weapon->AddUserProperty("mp_powerup_mountpoint", KcValue(1));
}

TEST_F(ShipNetworkTest, ClientsSwapTheGunsMountRolesAndServersKeepOnlyTheirPowerUps)
{
    qcShip* ship = AddPlayerShip();
    AddPowerUp(*ship);
    // The client claims a power-up in its own create packet. The script's fields show that the
    // claim really goes out, so its absence on the server below is the server's doing.
    const KcBitArchive packet = CreatePacket(*ship, false);
    const tFields fields = Decode("create", packet);
    EXPECT_EQ(fields.at("has_pilot"), "1");
    EXPECT_EQ(fields.at("skill"), "-");
    EXPECT_EQ(fields.at("power_ups"), "1");
    EXPECT_EQ(fields.at("power_up"), std::string(power_up_weapon) + " 1");

    qcShip* on_server = AddCopy(KiSim::net_role_client_copy, client_player);
    DeliverCreate(*on_server, packet, true);
    EXPECT_EQ(CountTemplate(*on_server, power_up_weapon), 0u);
    EXPECT_NE(on_server->AIPilot(), nullptr);
    const KcArray<KcSubsim*> server_guns = Guns(*on_server);
    ASSERT_EQ(server_guns.Count(), 2u);
    // On the server the first gun in the list has mount point 1. On the client, further down, the
    // second gun has it.
    EXPECT_TRUE(Marked(*server_guns[0], "mp_is_mountpoint1"));
    EXPECT_TRUE(Marked(*server_guns[1], "mp_is_mountpoint2"));

    // What the server grants, it passes on to the other clients.
    AddPowerUp(*on_server);
    // This copy belongs to the server player and is read in a client session, which is the case
    // where power-ups are taken over and the mounts swapped.
    qcShip* on_client = AddCopy(KiSim::net_role_proxy, server_player);
    DeliverCreate(*on_client, CreatePacket(*on_server, true), false);
    const KcArray<KcSubsim*> client_guns = Guns(*on_client);
    // The weapon that was passed on may count as a gun too, so there can be more than two. The
    // ship's own guns are expected first.
    ASSERT_GE(client_guns.Count(), 2u);
    EXPECT_TRUE(Marked(*client_guns[1], "mp_is_mountpoint1"));
    EXPECT_TRUE(Marked(*client_guns[0], "mp_is_mountpoint2"));
    // Without this check a gun that carried both marks would pass.
    EXPECT_FALSE(Marked(*client_guns[0], "mp_is_mountpoint1"));
    ASSERT_EQ(CountTemplate(*on_client, power_up_weapon), 1u);
    for (KiSim::tSubsimIterator it = on_client->Subsims(); !it.IsDone(); it.Next()) {
        if (it.Current()->TemplateName() != KcString(power_up_weapon))
            continue;
        EXPECT_TRUE(Marked(*it.Current(), "mp_powerup"));
        EXPECT_TRUE(Marked(*it.Current(), "mp_powerup_mountpoint"));
    }
}

// A create packet's entries stop at the first that cannot be read, whatever
// count it gives; an entry that makes no weapon, or names a template other
// than plainly, adds nothing.
TEST_F(ShipNetworkTest, PowerUpListsStopAtTheirEndOrFirstFault)
{
    qcShip* ship = Add(KiSim::net_role_local);
    KcBitArchive packet(KcArchive::Store);
    // The qualified call writes the qiSim part alone and skips the ship's own, so that the rest,
    // with its false count and broken entries, can be written by hand.
    ship->qiSim::WriteCreatePacket(packet);
    packet.StoreBit(true);
    packet.StoreBit(false);
    // The count promises 4294967295 entries where the packet holds a handful. Reading has to end
    // at the first entry that fails, not when the count runs out.
    unsigned count = 0xFFFFFFFF;
    packet << count;
    // An entry is a template url followed by one bit for the mount point mark.
    const auto entry = [&packet](const char* url) {
        KcString name = url;
        packet << name;
        packet.StoreBit(true);
    };
    // A real template that makes no weapon. It must be passed over without ending the list, or the
    // good entry two lines down would be lost.
    entry(crew);
    // The same url as the good weapon with a star added, so it is not the plain name and must add
    // nothing.
    entry("ini:/subsims/weapons/drone_slug_thrower*");
    entry(power_up_weapon);
    // A name longer than the rest of the packet, with a good entry after it.
    unsigned header = 0x80000000 | 100;
    packet << header;
    packet.StoreBit(true);
    // This entry is good in itself but lies behind the broken one. A reader that carried on would
    // count two power-ups instead of one.
    entry(power_up_weapon);

    qcShip* copy = AddCopy(KiSim::net_role_proxy, server_player);
    // The fighter may bring crew of its own, so the count is compared with the one before reading
    // and not with zero.
    const unsigned crew_before = CountTemplate(*copy, crew);
    m_device.JoinSession(0, copy->ID());
    KcBitArchive loading = Loading(packet);
    copy->ReadCreatePacket(loading);
    EXPECT_EQ(CountPowerUps(*copy), 1u);
    EXPECT_EQ(CountTemplate(*copy, power_up_weapon), 1u);
    EXPECT_EQ(CountTemplate(*copy, crew), crew_before);

    qcShip* server_copy = AddCopy(KiSim::net_role_client_copy, client_player);
    m_device.HostSession("", server_copy->ID(), 0);
    // Reading uses up an archive, so the second copy gets a fresh one from the same packet.
    KcBitArchive again = Loading(packet);
    server_copy->ReadCreatePacket(again);
    // Even the good entry is refused here, because a server does not take power-ups from a
    // client's packet.
    EXPECT_EQ(CountPowerUps(*server_copy), 0u);
}

// What a hand-written client update carries.
struct sSentUpdate
{
    // The order of the fields matters: the table of cases below fills them by position.
    float m_brightness;
    float m_velocity;
    float m_throttle;
    float m_lateral;
    float m_vertical;
    float m_direct;
};

// A client's update as a hostile client may write it: brightness, of the
// engine's blocks the velocity alone (along x), the whole yoke, no status,
// the self-killed byte.
KcBitArchive HandWrittenUpdate(const sSentUpdate& sent)
{
    KcBitArchive packet(KcArchive::Store);
    float brightness = sent.m_brightness;
    packet << brightness;
    // The set bit announces the velocity, whose three floats follow. The three clear bits after
    // them leave out the engine's other blocks, which makes up the four engine flags of an
    // unchanged packet.
    packet.StoreBit(true);
    float velocity[3] = {sent.m_velocity, 0, 0};
    packet << velocity[0] << velocity[1] << velocity[2];
    for (unsigned i = 0; i < 3; ++i)
        packet.StoreBit(false);
    float throttle = sent.m_throttle;
    float lateral = sent.m_lateral;
    float vertical = sent.m_vertical;
    float direct = sent.m_direct;
    packet.StoreBit(true);
    packet << throttle;
    // The first of these bits says that the mode follows and the second is the mode itself. The
    // third announces the three demands.
    packet.StoreBit(true);
    packet.StoreBit(true);
    packet.StoreBit(true);
    packet << lateral << vertical << direct;
    packet.StoreBit(false);
    // The byte is always set, so a destroyed ship shows that the packet was read and accepted to
    // its very end.
    bool self_killed = true;
    packet << self_killed;
    return packet;
}

TEST_F(ShipNetworkTest, ServerClampsClientValuesAndDropsPacketsWithNonNumbersWhole)
{
    // Brightness is held between 0 and 1 and the demands between -1 and 1, so in the second case a
    // brightness of 7 becomes 1, a lateral of -3 becomes -1 and a direct thrust of -9 becomes -1.
    // The velocity of 20 passes unchanged. In the refused cases the expected values stay empty and
    // are not looked at.
    const struct
    {
        const char* what;
        sSentUpdate sent;
        bool taken;
        sSentUpdate expected;
    } cases[] = {
        {"in range", {0.5f, 20, 0.25f, -0.5f, 0.75f, -1}, true, {0.5f, 20, 0.25f, -0.5f, 0.75f, -1}},
        {"too large", {7, 20, 5, -3, 2, -9}, true, {1, 20, 1, -1, 1, -1}},
        {"negative brightness", {-2, 20, 0, 0, 0, 0}, true, {0, 20, 0, 0, 0, 0}},
        {"throttle no number", {0.5f, 20, not_a_number, 0, 0, 0}, false, {}},
        {"infinite demand", {0.5f, 20, 0, 0, infinity, 0}, false, {}},
        {"brightness no number", {not_a_number, 20, 0, 0, 0, 0}, false, {}},
        {"velocity no number", {0.5f, not_a_number, 0.25f, 0, 0, 0}, false, {}},
    };
    // The starting velocity, brightness and throttle are neither zero nor equal to anything sent,
    // so a value that was kept can be told from one that was reset or overwritten.
    const KiSim::tVector velocity_before(0, 0, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new copy, since one that took a packet is marked destroyed from then
        // on.
        qcShip* copy = AddCopy(KiSim::net_role_client_copy, client_player);
        copy->SetBrightness(0.125f);
        copy->SetVelocity(velocity_before);
        copy->Yoke().m_throttle = 0.0625f;
        DeliverUpdate(*copy, HandWrittenUpdate(c.sent));
        const qiPilot::sYoke& yoke = copy->Yoke();
        if (!c.taken) {
            // Nothing of the packet is kept, the parts before the bad value
            // neither.
            EXPECT_EQ(copy->qiSim::Brightness(), 0.125f);
            EXPECT_EQ(copy->Velocity(), velocity_before);
            EXPECT_EQ(yoke.m_throttle, 0.0625f);
            // The self-killed byte comes after the bad value and must not take effect either.
            EXPECT_FALSE(copy->IsSimFlagSet(KiSim::sim_destroyed));
            continue;
        }
        // The qualified call asks for qiSim's own brightness, the value that the packet sets.
        EXPECT_EQ(copy->qiSim::Brightness(), c.expected.m_brightness);
        EXPECT_EQ(copy->Velocity(), KiSim::tVector(c.expected.m_velocity, 0, 0));
        EXPECT_EQ(yoke.m_throttle, c.expected.m_throttle);
        EXPECT_EQ(yoke.m_lateral, c.expected.m_lateral);
        EXPECT_EQ(yoke.m_vertical, c.expected.m_vertical);
        EXPECT_EQ(yoke.m_direct_thrust, c.expected.m_direct);
        EXPECT_TRUE(copy->IsSimFlagSet(KiSim::sim_destroyed));
    }
}

TEST_F(ShipNetworkTest, BotStatusGivesFleeAndAttackOrdersSideBySide)
{
    qcShip* bot = Add(KiSim::net_role_server_sim);
    qiSim* enemy = m_world.Add(MakeTarget(), KcGenericVector<double>(0, 0, 500));
    // The packet refers to the target by name, so the enemy needs one. Both ships are in the same
    // world, so the name leads the copy back to the same sim and the ids can be compared.
    enemy->SetName("enemy");
    m_device.HostSession("", 0, 0);
    qcAIPilot* pilot = new qcAIPilot();
    bot->AttachPilot(pilot);
    // The bot is given a flee order and nothing else, so the attack order found on the copy must
    // come from reading the status.
    pilot->AddOrder(qcAIOrder("Flee", qcAIServices::DefaultFlee(enemy), qcAIOrder::A_Flee, 0));
    std::unique_ptr<KiSimMemento> memento(bot->CreateMemento());
    const KcBitArchive packet = ServerUpdate(*bot, *memento);
    const tFields fields = Decode("bot", packet);
    EXPECT_EQ(fields.at("bot_agent"), "4");
    EXPECT_EQ(fields.at("target_name"), "enemy");

    qcShip* copy = AddCopy(KiSim::net_role_server_sim, server_player);
    // DeliverUpdate would host a session and send as the client. Here the server is the sender and
    // the copy reads the packet in a client session.
    KmMultiplayUpdateSim message(copy->ID(), 0, 0, false, packet);
    Deliver(*copy, message, false, server_player);
    const qcAIPilot* copy_pilot = dynamic_cast<qcAIPilot*>(copy->AIPilot());
    ASSERT_NE(copy_pilot, nullptr);
    // The two orders sit in separate slots, so adding the attack does not replace the flight.
    const qcAIOrder* flee = copy_pilot->Order(qcAIPilot::S_Main);
    const qcAIOrder* attack = copy_pilot->Order(qcAIPilot::S_Attack);
    ASSERT_NE(flee, nullptr);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(flee->Agent(), qcAIOrder::A_Flee);
    EXPECT_EQ(flee->Data().TargetSim(), enemy->ID());
    EXPECT_EQ(attack->Agent(), qcAIOrder::A_Attack);
    EXPECT_EQ(attack->Data().OrderFlags() & 0x80, 0x80u);
    // With both slots filled, the attack is the order the pilot reports as current.
    EXPECT_EQ(copy_pilot->CurrentOrder(), attack);
}
}  // namespace
