#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"
#include "support/ServerHosting.h"
#include "support/TestClock.h"

// A game's server for the rules and relay tests: its world, ships as player
// sims (anything else a client makes is not), and a record of the hooks in
// the order they ran.
class KcGameServer : public KcServer
{
public:
    struct sUserMessage
    {
        unsigned m_id;
        unsigned m_type;
        std::string m_data;
    };

    unsigned ProtocolVersion() const override { return 17; }
    KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
    bool IsPlayerSim(KiSim* sim) override { return sim->Name() != KcString("missile"); }

    void OnUpdateScores() override
    {
        m_hooks.push_back("OnUpdateScores");
        if (m_on_update_scores)
            m_on_update_scores();
    }
    void OnEndGame() override
    {
        m_hooks.push_back("OnEndGame");
        if (m_on_end_game)
            m_on_end_game();
    }
    void OnFinalScores() override { m_hooks.push_back("OnFinalScores"); }
    void RestartWorld() override
    {
        m_hooks.push_back("RestartWorld");
        m_table_at_restart = TableCount();
    }
    void OnUserMessage(const unsigned id, unsigned type, const KcString& data) override
    {
        m_user_messages.push_back({id, type, data.CString()});
    }

    using KcServer::SetCyclePackages;

    std::function<void()> m_on_update_scores;
    std::function<void()> m_on_end_game;
    std::vector<std::string> m_hooks;
    unsigned m_table_at_restart = ~0u;
    std::vector<sUserMessage> m_user_messages;
};

// A hosting server on the capture device, under the test clock, whose
// clients walk the handshake and make their ships through the wire form.
class ServerGameTest : public ::testing::Test
{
protected:
    typedef KmMultiplayBroadcastPlayer::eBcastMessageType eType;

    ServerGameTest() : m_ship(m_templates.WriteTemplate("sims/ship", KcTemplateFolder::ClassSection("KcNetTestSim")))
    {
        KHostOnLoopback(m_device);
        m_server.SetCyclePackages(KcArray<KcString>());
        KnTimeWin32::AppTimerStart();
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        m_up = m_server.Initialise("arena", "UDP", "", 8);
        m_server.Start();
    }
    ~ServerGameTest() override
    {
        m_server.Terminate();
        KcServer::SetQueryPort(26900);
        KcRegistry::Instance().SetUniqueMachineID(0);
    }

    // One update pass.
    void Pass()
    {
        m_clock.Advance(101);
        KnTimeWin32::Tick();
        m_server.Tick();
    }

    template<class M>
    void Send(unsigned char player, M message)
    {
        m_device.Inject(player, message);
        m_device.Update();
    }

    void Join(unsigned char id) { m_device.DeliverDeviceMessage(KcPtr<KmBase>(new KmNetworkClientJoin(0, id))); }

    // Joined and through the handshake: in the game from the next pass.
    void Enter(unsigned char id)
    {
        Join(id);
        Pass();
        Send(id, KmMultiplayClientInfo(Object(id), 17, "pilot"));
        Send(id, KmMultiplayClientReady(Object(id)));
        ASSERT_EQ(Client(id).m_state, KcServer::client_in_game);
    }

    static unsigned Object(unsigned char id) { return (unsigned(id) << 24) | 0x100; }
    // The client's own id for its n-th sim.
    static unsigned OwnID(unsigned char id, unsigned n = 1) { return (unsigned(id) << 24) | n; }

    KcServer::Client& Client(unsigned char id) { return *m_server.FindClient(id); }
    unsigned Index(unsigned char id)
    {
        for (unsigned i = 0; m_server.ClientAt(i); ++i) {
            if (m_server.ClientAt(i) == m_server.FindClient(id))
                return i;
        }
        ADD_FAILURE() << "no client " << int(id);
        return ~0u;
    }

    // The client's sim n, made on the server from the client's create
    // message and held by the server world; a ship is its player sim.
    KiSim* MakeSim(unsigned char id, const char* name, unsigned n = 1)
    {
        KcNetTestSim original;
        original.SetName(name);
        const KcBitArchive packet = KCreatePacket(original);
        Send(id, KmMultiplayCreateSim(OwnID(id, n), 0.5f, m_ship, false, packet));
        auto* sim = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_server.ResolveProxyID(OwnID(id, n))));
        if (sim && !sim->World())
            m_server.World()->AddSim(sim);
        // Out of the world updates: only the test decides who knows it.
        if (sim)
            sim->ClearSimFlag(KiSim::sim_transmit);
        return sim;
    }

    // A sim of the server's own world, known to the clients named.
    KiSim* ServerSim(std::initializer_list<unsigned char> known_to)
    {
        auto* sim = new KcNetTestSim();
        sim->ClearSimFlag(KiSim::sim_transmit);
        m_server.World()->AddSim(sim);
        for (unsigned char id : known_to)
            Client(id).m_known_sims[sim->ID()] = sim->CreateMemento();
        return sim;
    }

    // What the server sent the player since the last clear, of one kind.
    template<class M>
    std::vector<KcPtr<M>> SentTo(unsigned char player) const
    {
        std::vector<KcPtr<M>> messages;
        for (const auto& sent : m_device.Sent()) {
            if (sent.m_player != player)
                continue;
            if (auto* message = dynamic_cast<M*>(sent.m_message.Get()))
                messages.push_back(KcPtr<M>(message));
        }
        return messages;
    }

    KcTemplateFolder m_templates;
    KcString m_ship;
    KcTestClock m_clock;
    KcCaptureNetworkDevice m_device;
    KcGameServer m_server;
    bool m_up = false;
};
