// What the session's notifications do to the client: deaths and frags
// counted by who hit a ship last and passed to the package's scripts,
// broadcast texts by their type.
#include "../core/CoreTesting.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/gui/Font.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "game/LogRecord.h"
#include "game/core/DebugFont.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/hud/HUDMessage.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/Log.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Cluster.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/CallLog.h"
#include "support/CaptureNetworkDevice.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Calls the client's notification methods directly and checks the counts, log entries,
// conversations, prompts and sounds that follow. This first fixture skips the session altogether:
// it makes a world with CreateWorld from the sample universe and calls the client by hand, so each
// test first checks that the world was made. The second fixture, ClientScriptsTest, instead feeds
// a capturing network device and ticks the client through joining and handshake into the game,
// because the package's scripts come with the session. Both copy the universe into a template
// folder of their own and purge the resources afterwards.
class ClientNotificationsTest : public ::testing::Test
{
protected:
    ClientNotificationsTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // A static flag that outlives the fixture, so it is cleared both before the world is made
        // from this folder and again in the destructor.
        qcStation::m_ini_loaded = false;
        qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
        m_world = m_client.CreateWorld(KcString(), KcString());
    }
    ~ClientNotificationsTest() override
    {
        // The world goes first, while the client that made it and the template folder are still
        // alive; both are members and are destroyed only after this body.
        if (m_world) {
            m_client.DestroyWorld(m_world);
        }
        qcSPMasterScreen::m_start_system = KcString();
        qcStation::m_ini_loaded = false;
        KPurgeTestResources();
    }
    qcShip* AddShip()
    {
        // The ship is handed to the world and never deleted by the tests. m_world must not be null
        // here.
        auto* ship = new qcShip;
        m_world->AddSim(ship);
        return ship;
    }

    KcTemplateFolder m_templates;
    qcClient m_client;
    KcWorld* m_world = nullptr;
};

TEST_F(ClientNotificationsTest, AShipCountsForThePlayerOnlyWhenThePlayerHitItLast)
{
    ASSERT_NE(m_world, nullptr);
    qcShip* player = AddShip();
    player->AttachPilot(qcPlayerPilot::Instance());
    // One client runs through all the cases, so the counts add up: the ship hit by another changes
    // nothing, the one hit by the player makes the score 1, and the player's own loss makes the
    // deaths 1 while the score stays 1. The player's ship comes last because the earlier cases
    // still need its ID as the aggressor.
    const struct
    {
        bool own;
        bool hit_by_player;
        unsigned killed;
        int score;
    } cases[] = {{false, false, 0, 0}, {false, true, 0, 1}, {true, false, 1, 1}};
    for (const auto& c : cases) {
        qcShip* ship = c.own ? player : AddShip();
        qcShip* other = AddShip();
        if (!c.own) {
            ship->SetLastAggressor(c.hit_by_player ? player->ID() : other->ID());
        }
        // The second argument is 0 here, so the outcome rests on the aggressor recorded on the
        // ship beforehand.
        m_client.OnSimDestruction(ship, 0);
        EXPECT_EQ(m_client.KilledCount(), c.killed) << c.own << c.hit_by_player;
        EXPECT_EQ(m_client.PlayerScore(), c.score) << c.own << c.hit_by_player;
        EXPECT_TRUE(ship->IsKilled());
    }
}

// A text to the log names its sender; with no sender the name is "***".
TEST_F(ClientNotificationsTest, ALogBroadcastNamesItsSenderAndOtherTypesLogNothing)
{
    ASSERT_NE(m_world, nullptr);
    LogRecord record;
    m_client.ForwardBroadcastMessage("hello", 0, static_cast<KcClient::eBcastMessageType>(2));
    ASSERT_EQ(LogRecord::Entries().Count(), 1u);
    EXPECT_EQ(LogRecord::Entries()[0].m_event, qcLog::E_ScriptEvent);
    EXPECT_EQ(LogRecord::Entries()[0].Message(), KcString("*** : hello"));
    // Types 0 and 5 lie outside the known range, and type 4 is the sound type, given a path that
    // climbs out of the audio folder. The count must stay at the one entry made above.
    for (unsigned type : {0u, 4u, 5u}) {
        m_client.ForwardBroadcastMessage("sound:/audio/../../etc", 0, static_cast<KcClient::eBcastMessageType>(type));
    }
    EXPECT_EQ(LogRecord::Entries().Count(), 1u);
}

// Comms say a type 1 text, the HUD prompts a type 3 one, and a type 4 text
// plays only as a sound of the game's own folder; type 2 without a log and
// types outside 1 to 4 show nothing.
TEST_F(ClientNotificationsTest, BroadcastsReachCommsTheHUDAndOnlyTheGamesOwnSounds)
{
    ASSERT_NE(m_world, nullptr);
    typedef KcClient::eBcastMessageType tType;
    qcComms::Create();
    m_client.ForwardBroadcastMessage("hail", 0, static_cast<tType>(1));
    const qcConversation* conversation = qcComms::Instance()->CurrentConversation(0);
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(conversation->IsSaying(0, "***", "hail"));
    qcComms::Destroy();

    // The sample universe's HUD has no message line of its own.
    qcHUDMessage message;
    // Comes after the message line is constructed and before the broadcast that has to reach it.
    KcRegistry::Instance().FinishInstanceRegistration();
    m_client.ForwardBroadcastMessage("prompted", 0, static_cast<tType>(3));
    EXPECT_EQ(message.PromptLine1(), KcString("***"));
    EXPECT_EQ(message.PromptLine2(), KcString("prompted"));
    EXPECT_FALSE(message.IsPromptHeld());

    KcSoundStreamManager::Create();
    // The two that play have only letters, an underscore, a digit and slashes after
    // "sound:/audio/". The others each break one rule: a ".." in the middle or at the end, a
    // space, a second colon, an empty name, another scheme, another folder.
    const struct
    {
        const char* url;
        bool plays;
    } sounds[] = {{"sound:/audio/music/loading", true},
                  {"sound:/audio/voice_2/hail", true},
                  {"sound:/audio/../../etc/passwd", false},
                  {"sound:/audio/music/..", false},
                  {"sound:/audio/a b", false},
                  {"sound:/audio/x:y", false},
                  {"sound:/audio/", false},
                  {"file:/etc/hostname", false},
                  {"sound:/other/music", false}};
    for (const auto& sound : sounds) {
        // A new manager for each case, so that a sound started by an earlier one can't be taken
        // for this one's. The Create before the loop gives the first pass something to destroy.
        KcSoundStreamManager::Destroy();
        KcSoundStreamManager::Create();
        m_client.ForwardBroadcastMessage(sound.url, 0, static_cast<tType>(4));
        EXPECT_EQ(KcSoundStreamManager::Instance()->IsPlaying(2, sound.url), sound.plays) << sound.url;
        EXPECT_FALSE(KcSoundStreamManager::Instance()->IsPlaying(0, sound.url)) << sound.url;
    }
    KcSoundStreamManager::Destroy();

    LogRecord record;
    // With the log gone a type 2 text has nowhere to go, and must be dropped without an entry. The
    // fixture's destructor later destroys the world with the log already gone.
    qcLog::Destroy();
    m_client.ForwardBroadcastMessage("unlogged", 0, static_cast<tType>(2));
    EXPECT_EQ(LogRecord::Entries().Count(), 0u);
}

TEST_F(ClientNotificationsTest, SetAIShipTakesThePlayersShipAndGivesItAnAIPilot)
{
    ASSERT_NE(m_world, nullptr);
    qcShip* ship = AddShip();
    qcClient::SetPlayerShip(ship);
    EXPECT_EQ(qcPlayerPilot::Instance()->Ship(), ship);
    qcClient::SetAIShip(ship);
    EXPECT_EQ(qcPlayerPilot::Instance()->Ship(), nullptr);
    ASSERT_NE(ship->Pilot(), nullptr);
    // The cast brings the player's pilot to the base type that Pilot() is compared in, so the
    // check shows that the new pilot is another object.
    EXPECT_NE(ship->Pilot(), static_cast<qiPilot*>(qcPlayerPilot::Instance()));
}

// A joined client of the installed package "notetest", whose scripts note
// each call with its argument.
template<const char* name>
void Noted(KcArgs& args, KcScriptTask&)
{
    // Only the first argument is noted, read as unsigned: a call with 12 gives "ClientPlayerLeave
    // 12", a call without arguments just the name.
    KcCallLog::Add(std::string(name) + (args.Count() ? " " + std::to_string(args.Arg(0).m_unsigned) : ""));
}
// Named arrays, because a string literal can't be a template argument. Each one makes Noted a
// separate plain function that knows its own name, which is what RegisterNative is given.
constexpr char player_killed[] = "ClientPlayerKilled";
constexpr char opponent_killed[] = "ClientOpponentKilled";
constexpr char player_leave[] = "ClientPlayerLeave";

// Drives the client by injected messages, with the helpers building on each other: Connect leaves
// it joining, Join in the handshake, and SendWorldInfo either lets it go on or has it rejected.
class ClientScriptsTest : public ::testing::Test
{
protected:
    ClientScriptsTest()
    {
        // The name has to agree in three places: this template, the native package below and the
        // world info sent in the handshake.
        m_templates.WriteTemplate("multiplayer/packages/notetest", "[Default]\nPackageName=notetest\n");
        m_scripts.SetName("notetest");
        m_scripts.RegisterNative(player_killed, &Noted<player_killed>);
        m_scripts.RegisterNative(opponent_killed, &Noted<opponent_killed>);
        m_scripts.RegisterNative(player_leave, &Noted<player_leave>);
        KcRegistry::Instance().FinishInstanceRegistration();
        KcCallLog::Clear();
    }
    ~ClientScriptsTest() override
    {
        // The client is ended before the player's pilot is destroyed, while the network device and
        // the script package are still there.
        m_client.Terminate();
        qcPlayerPilot::Destroy();
        KcCallLog::Clear();
        KcRegistry::Instance().SetUniqueMachineID(0);
    }
    bool Connect()
    {
        if (!m_client.InitialiseMultiPlayer(0)) {
            return false;
        }
        m_client.Start();
        return m_client.State() == KcClient::state_joining;
    }
    bool Join()
    {
        m_device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
        m_client.Tick();
        return m_client.State() == KcClient::state_handshake;
    }
    void SendWorldInfo(unsigned protocol)
    {
        // The protocol is the caller's choice: 17 lets the client into the game, 16 gets it
        // rejected.
        KmMultiplayWorldInfo info((1u << 24) | 7, protocol, "map:/geog/fellmarch/kestrel", "notetest", false);
        m_device.Inject(1, info);
        m_client.Tick();
    }
    // Through the handshake into the game in the sample universe's system.
    bool EnterGame()
    {
        if (!Connect() || !Join()) {
            return false;
        }
        SendWorldInfo(17);
        // SendWorldInfo has already ticked once; the client is expected in game only after this
        // second tick.
        m_client.Tick();
        return m_client.State() == KcClient::state_in_game && m_client.World();
    }
    // The left edge and colour of what the client draws of its state, -1
    // with nothing drawn.
    float DrawnLeft(KcColour& colour)
    {
        // Drops what was recorded before, so that only this one Render is measured.
        m_screen->Forget();
        m_client.Render(nullptr);
        float left = -1;
        for (const auto& primitive : m_screen->Primitives()) {
            if (!primitive.m_texture.empty() && !primitive.m_vertices.empty()) {
                const KcRect<float> bounds = KBoundsOf(primitive);
                // The smallest left edge of the textured primitives wins: edges at 380, 372 and
                // 391 give 372. Untextured ones are passed over, and the colour is left as it was
                // if nothing textured was drawn.
                left = left < 0 ? bounds.left : std::min(left, bounds.left);
                const auto& v = primitive.m_vertices[0].m_state;
                colour = KcColour(v.m_r, v.m_g, v.m_b);
            }
        }
        return left;
    }
    qcShip* AddShip()
    {
        auto* ship = new qcShip;
        m_client.World()->AddSim(ship);
        return ship;
    }

    static bool CopyUniverse(const KcTemplateFolder& templates)
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // Returns a value only so that a member's initialiser can call it, which places the copy
        // between the folder's making and the client's.
        return true;
    }

    KcRecordingDeviceScope m_screen{800, 600};
    KcTemplateFolder m_templates;
    // Before the client, which takes its message font as it is made.
    bool m_universe = CopyUniverse(m_templates);
    // After the client, whose message font stays cached once it goes.
    struct sPurge
    {
        // Members go in reverse order, so this runs after the client is destroyed but before the
        // template folder and the recording screen are.
        ~sPurge() { KPurgeTestResources(); }
    } m_purge;
    KcCaptureNetworkDevice m_device;
    KcPackage m_scripts;
    // Declared last and so destroyed first, while the device and the package it uses still exist.
    qcClient m_client;
};

// Before the game the client tells its state, centred in the HUD colour;
// while it joins it draws nothing.
TEST_F(ClientScriptsTest, TheStatesBeforeTheGameAreToldCentred)
{
    // Loaded by the test itself to measure the texts; the expected position holds only if the
    // client draws in this same font.
    KcFont* font = QLoadDebugFont("font:/fonts/ocrb_18pt");
    ASSERT_NE(font, nullptr);
    KcColour colour;
    // On the 800 wide screen the centre is 400, so a text 100 wide should start at 350, give or
    // take 3. The check that the width is above zero keeps a missing text from passing; when it
    // fails it leaves only the lambda, not the test.
    const auto expect_told = [&](const char* key) {
        float width = 0;
        float height = 0;
        font->GetTextSize(KcLocalisedText::String(key), width, height);
        ASSERT_GT(width, 0) << key;
        const float drawn = DrawnLeft(colour);
        const float centre = static_cast<float>(KcGraphicsEngine::Instance().Viewport().m_width) / 2;
        EXPECT_NEAR(drawn, std::floor(centre - width / 2), 3) << key;
        EXPECT_EQ(colour, KcColour(0.5f, 1, 0)) << key;
    };
    ASSERT_TRUE(Connect());
    EXPECT_EQ(DrawnLeft(colour), -1) << "joining";
    ASSERT_TRUE(Join());
    expect_told("mp_client_connected");
    SendWorldInfo(16);
    ASSERT_EQ(m_client.State(), KcClient::state_rejected);
    expect_told("mp_client_rejected");

    // Rejection ends this session, so the same client is connected afresh to reach the other
    // ending, a session lost during the handshake.
    m_client.Terminate();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Join());
    m_device.InjectDeviceMessage(new KmNetworkSessionLost(0));
    m_client.Tick();
    ASSERT_EQ(m_client.State(), KcClient::state_disconnected);
    expect_told("mp_client_not_connected");
    QReleaseDebugFont(font);
}

// The player's own ship is a death; another ship is a frag and the
// opponent's script only when the player hit it last, and leaves in any
// case, after the frag.
TEST_F(ClientScriptsTest, DeathsAndFragsCallThePackagesScriptsByTheLastAggressor)
{
    ASSERT_TRUE(EnterGame());
    qcShip* player = AddShip();
    // No pilot comes with a joined client's world here, so the test makes one, and the fixture's
    // destructor destroys it.
    player->AttachPilot(qcPlayerPilot::Create());
    qcShip* other = AddShip();
    qcShip* hit_by_player = AddShip();
    hit_by_player->SetLastAggressor(player->ID());
    qcShip* hit_by_other = AddShip();
    hit_by_other->SetLastAggressor(other->ID());
    // Only the two ships lost to others are reported by ID, so their numbers are kept as text for
    // the expected calls.
    const std::string fragged = std::to_string(hit_by_player->ID());
    const std::string left = std::to_string(hit_by_other->ID());

    m_client.OnSimDestruction(hit_by_player, 0);
    EXPECT_EQ(KcCallLog::Calls(),
              (std::vector<std::string>{"ClientOpponentKilled " + fragged, "ClientPlayerLeave " + fragged}));
    EXPECT_EQ(m_client.PlayerScore(), 1);
    KcCallLog::Clear();
    m_client.OnSimDestruction(hit_by_other, 0);
    EXPECT_EQ(KcCallLog::Calls(), (std::vector<std::string>{"ClientPlayerLeave " + left}));
    EXPECT_EQ(m_client.PlayerScore(), 1);
    KcCallLog::Clear();
    // The aggressor is passed with the notification this time, as none was set on the player's
    // ship. It must end up as the ship's last aggressor, and the death script is called without an
    // argument and with no leave after it.
    m_client.OnSimDestruction(player, other->ID());
    EXPECT_EQ(KcCallLog::Calls(), (std::vector<std::string>{"ClientPlayerKilled"}));
    EXPECT_EQ(m_client.KilledCount(), 1u);
    EXPECT_EQ(m_client.PlayerScore(), 1);
    EXPECT_EQ(player->LastAggressor(false), other->ID());
    EXPECT_TRUE(player->IsKilled());
}
}  // namespace
