#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/net/Client.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace client_session
{
constexpr unsigned char server_player = 1;
constexpr unsigned server_object = (1u << 24) | 7;
constexpr unsigned protocol = 17;
}  // namespace client_session

// A world that counts how it is run.
class KcCountingWorld : public KcWorld
{
public:
    void Start() override;
    void Tick() override;

    unsigned m_starts = 0;
    unsigned m_ticks = 0;
};

// The game's client as the tests need it: protocol 17, a world made while
// the application ticks nested through the loader's progress step, player
// sims of the class the test names, and a record of what it was told.
class KcSessionClient : public KcClient
{
    KM_DECLARE_CLASS(KcSessionClient);

public:
    KcSessionClient() { SetInstance(this); }

    unsigned ProtocolVersion() const override { return client_session::protocol; }
    KcWorld* CreateWorld(const KcString& world_name, const KcString& package_name) override;
    void OnEndGame(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team, bool cycling) override;
    void OnServerMessage(KcPtr<KmBase> message) override;

    // The game hooks of the world updates log a line each in m_events.
    bool IsPlayerSim(KiSim* sim) override;
    void ForwardBroadcastMessage(const KcString& text, unsigned sender, eBcastMessageType type) override;
    void OnScores(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team) override;
    void OnRespawn(unsigned sim) override;
    void OnUserMessage(unsigned sender, unsigned type, const KcString& data) override;
    void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name) override;
    void OnSimDestruction(KiSim* sim, unsigned attacker) override;

    struct sEndGame
    {
        unsigned m_rows;
        std::string m_team;
        bool m_cycling;
    };

    unsigned m_progress_steps = 3;
    bool m_make_world = true;
    std::function<void(unsigned)> m_during_creation;
    std::vector<std::string> m_created;
    KcClient::eState m_state_while_creating = state_joining;
    KcCountingWorld* m_p_made = nullptr;
    std::vector<sEndGame> m_end_games;
    std::vector<unsigned> m_game_messages;
    // Sims of this class are players' sims.
    KcString m_player_class;
    std::vector<std::string> m_events;
};

// A joined client in a suspended game, so that the loader's nested ticks
// tick the client, with the installed package "dogfight".
class ClientSessionFixture : public ::testing::Test
{
protected:
    ClientSessionFixture();
    ~ClientSessionFixture() override;

    void Join();
    // Delivers what the server sends, outside the client's tick.
    void Deliver(KmBase&& message, unsigned char from = client_session::server_player);
    void SendWorldInfo(unsigned version = client_session::protocol, const char* package = "dogfight");
    // Through the handshake into the game.
    void EnterGame();
    std::vector<std::string> SentNames() const;

    KcTestClock m_clock;
    KcTemplateFolder m_templates;
    KcCaptureNetworkDevice m_device;
    KcSessionClient m_client;
};
