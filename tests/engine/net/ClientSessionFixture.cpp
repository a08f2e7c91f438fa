/*
 * Supplies the client session tests with a client that records its callbacks and a fixture that
 * brings it into a game. The fixture starts the application around the client, then feeds it
 * messages through the capture device. Join takes the client as far as the handshake, and
 * EnterGame goes on from there by sending the world info and ticking until the game runs. The
 * destructor ends the client before the application and resets the global settings.
 */
#include "ClientSessionFixture.h"

#include "engine/app/System.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "support/RunningGame.h"

using namespace client_session;

void KcCountingWorld::Start()
{
    ++m_starts;
    KcWorld::Start();
}

void KcCountingWorld::Tick()
{
    ++m_ticks;
    KcWorld::Tick();
}

KM_DEFINE_CLASS(KcSessionClient, KcClient);

KcWorld* KcSessionClient::CreateWorld(const KcString& world_name, const KcString& package_name)
{
    // Recorded as world and package joined by a slash, for example "arena/dogfight".
    m_created.push_back(std::string(world_name) + "/" + std::string(package_name));
    m_state_while_creating = State();
    for (unsigned i = 0; i < m_progress_steps; ++i) {
        // Lets a test step in while the world is being made. The hook gets the step number from 0
        // and runs before that step's progress tick.
        if (m_during_creation) {
            m_during_creation(i);
        }
        KnSystem::ProgressTick();
    }
    // Returns null when the test wants the creation to fail.
    m_p_made = m_make_world ? new KcCountingWorld() : nullptr;
    return m_p_made;
}

void KcSessionClient::OnEndGame(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team, bool cycling)
{
    // Keeps the number of rows, not the rows themselves.
    m_end_games.push_back({rows.Count(), std::string(winning_team), cycling});
}

void KcSessionClient::OnServerMessage(KcPtr<KmBase> message)
{
    // Noted before the base class acts on it, so the record holds even if handling changes the
    // client's state.
    m_game_messages.push_back(message->ID());
    KcClient::OnServerMessage(message);
}

bool KcSessionClient::IsPlayerSim(KiSim* sim)
{
    // With no player class set, no sim counts as a player, and a null sim never does.
    return sim && !m_player_class.IsEmpty() && m_player_class == sim->ClassName();
}

void KcSessionClient::ForwardBroadcastMessage(const KcString& text, unsigned sender, eBcastMessageType type)
{
    // Events become plain strings so that tests can compare whole sequences. A text "hi" from
    // sender 7 with type value 2 is stored as "text hi 7 2".
    m_events.push_back("text " + std::string(text) + " " + std::to_string(sender) + " " +
                       std::to_string(static_cast<unsigned>(type)));
}

void KcSessionClient::OnScores(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team)
{
    // An empty team name leaves the entry ending in a space.
    m_events.push_back("scores " + std::to_string(rows.Count()) + " " + std::string(winning_team));
}

void KcSessionClient::OnRespawn(unsigned sim)
{
    m_events.push_back("respawn " + std::to_string(sim));
}

void KcSessionClient::OnUserMessage(unsigned sender, unsigned type, const KcString& data)
{
    m_events.push_back("user " + std::to_string(sender) + " " + std::to_string(type) + " " + std::string(data));
}

void KcSessionClient::OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name)
{
    m_events.push_back("fire " + std::to_string(sender) + " " + std::string(weapon) + " " + std::to_string(target) +
                       " " + std::string(target_name));
}

void KcSessionClient::OnSimDestruction(KiSim* sim, unsigned attacker)
{
    // A null sim has no ID to log, but the base class is told of it all the same.
    if (sim) {
        m_events.push_back("destroyed " + std::to_string(sim->ID()) + " by " + std::to_string(attacker));
    }
    KcClient::OnSimDestruction(sim, attacker);
}

namespace
{
// Installed as the sleep hook so that waiting costs the tests no real time.
void NoSleep(unsigned) {}
}  // namespace

ClientSessionFixture::ClientSessionFixture()
{
    m_templates.WriteTemplate("multiplayer/packages/dogfight", "[Default]\nPackageName=dogfight\nMap=arena\n");
    // The file name and the package name inside differ here, unlike in the template above.
    m_templates.WriteTemplate("multiplayer/packages/renamed", "[Default]\nPackageName=other\n");
    KnSystem::SetSleepHook(NoSleep);
    // Has to be set before Create, which makes the application by this class name; the next line
    // then uses the instance as a KcRunningGame.
    KcApp::m_class_name = "KcRunningGame";
    KcApp::Create();
    KcRunningGame::Instance().Run(true);
    KnTimeWin32::AppTimerStart();
}

ClientSessionFixture::~ClientSessionFixture()
{
    // The client is ended while the application still exists.
    m_client.Terminate();
    KcApp::Destroy();
    KcApp::m_class_name = "";
    // These settings outlive the fixture, so they are reset for the next test.
    KnSystem::TickRecursionDisable();
    KnSystem::SetSleepHook(nullptr);
    KcRegistry::Instance().SetUniqueMachineID(0);
}

// A failed assertion here ends only this function and not its caller, which goes on running.
void ClientSessionFixture::Join()
{
    ASSERT_TRUE(m_client.InitialiseMultiPlayer(0));
    m_client.Start();
    m_device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
    // The join message waits in the device until this tick takes it in and moves the client to the
    // handshake.
    m_client.Tick();
    ASSERT_EQ(m_client.State(), KcClient::state_handshake);
}

void ClientSessionFixture::Deliver(KmBase&& message, unsigned char from)
{
    m_device.Inject(from, message);
    // Hands the message over at once, without a tick of the client.
    m_device.Update();
}

void ClientSessionFixture::SendWorldInfo(unsigned version, const char* package)
{
    Deliver(KmMultiplayWorldInfo(server_object, version, "arena", package, true));
}

void ClientSessionFixture::EnterGame()
{
    Join();
    SendWorldInfo();
    // It takes two ticks after the world info to get from the handshake into the game.
    m_client.Tick();
    m_client.Tick();
    ASSERT_EQ(m_client.State(), KcClient::state_in_game);
    // Drops what was sent while joining, so tests see only what the client sends from here on.
    m_device.ClearSent();
}

// Gives the names in the order of sending, for comparing a whole exchange at once.
std::vector<std::string> ClientSessionFixture::SentNames() const
{
    std::vector<std::string> names;
    for (const auto& sent : m_device.Sent()) {
        names.push_back(sent.m_message->Name());
    }
    return names;
}
