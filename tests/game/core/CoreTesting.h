#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/utils/NativeTime.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/CueRecord.h"
#include "game/EffectRecord.h"
#include "game/LogRecord.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/player/Log.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/visuals/VisualEffects.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

// A ship whose protected parts are open to tests, registered as "qcTestShip".
class qcTestShip : public qcShip
{
    KM_DECLARE_CLASS(qcTestShip);

    KcObject* Clone() const override { return new qcTestShip(*this); }

    using qcShip::ApplyThrusterBurns;
    using qcShip::Fly;
    using qcShip::SimulateSystems;
    using qiSim::CalculateRadius;
    using qiThrusterSim::ComputeForceAndTorque;

    // What was applied since the last step, in world axes.
    const tVector& AppliedForce() const { return m_force; }
    const tVector& AppliedTorque() const { return m_torque; }
};

// A network session of the kind given, installed while it lives.
class FakeNetworkSession : public KiSimNetwork
{
public:
    FakeNetworkSession(bool server, bool client)
        : m_server(server), m_client(client), m_p_previous(KiSimNetwork::Install(this))
    {}
    ~FakeNetworkSession() { KiSimNetwork::Install(m_p_previous); }
    FakeNetworkSession(const FakeNetworkSession&) = delete;
    FakeNetworkSession& operator=(const FakeNetworkSession&) = delete;

    bool IsServerSession() const override { return m_server; }
    bool IsClientSession() const override { return m_client; }
    KiSimMemento* MementoFromSim(eSide, unsigned) const override { return nullptr; }
    unsigned ResolveProxyID(eSide, unsigned) const override { return 0; }
    bool OnSimDestruction(eSide, KiSim&) override { return false; }
    void OnCollision(eSide, KiSim&, KiSim&, const KcGenericVector<double>&, const KcGenericVector<float>&) override {}
    void RemoveFromProxyTable(KiSim&) override {}

private:
    bool m_server;
    bool m_client;
    KiSimNetwork* m_p_previous;
};

// Game time runs in fixed steps, a tenth of a second unless told, while it
// lives.
class GameClock
{
public:
    explicit GameClock(unsigned step_milliseconds = 100) : m_step(step_milliseconds)
    {
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        m_clock.Advance(m_step);
        KnTimeWin32::Tick();
    }
    ~GameClock() { KnTimeWin32::GameTimerStop(); }
    GameClock(const GameClock&) = delete;
    GameClock& operator=(const GameClock&) = delete;

    static float Step() { return KnTimeWin32::GameDeltaTimeSeconds(); }
    // The next step of game time.
    void Advance()
    {
        m_clock.Advance(m_step);
        KnTimeWin32::Tick();
    }

private:
    unsigned m_step;
    KcTestClock m_clock;
};

// The services a flying session has, made for a test and gone after it.
class GameSession
{
public:
    GameSession()
    {
        qcLog::Create();
        qcDirector::Create();
        qcScoreTable::Create();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create();
        qcVisualEffects::Create();
    }
    ~GameSession()
    {
        qcVisualEffects::Destroy();
        // The effects' scenes held textures until now: a fixture that purged
        // its resources before its members went could not let them go.
        KPurgeTestResources();
        qcPlayerPilot::Destroy();
        qcPlayerContactList::Destroy();
        qcScoreTable::Destroy();
        qcDirector::Destroy();
        qcLog::Destroy();
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    static const KcArray<qcLog::sEntry>& Events() { return LogRecord::Entries(); }
    // The visual effects asked for.
    const KcArray<EffectRecord::sEffect>& Effects() const { return m_effect_record.Effects(); }

private:
    LogRecord m_log_record;
    CueRecord m_cue_record;
    EffectRecord m_effect_record;
};

// Sims of a test, in a world that is the active one; the world deletes them.
class GameWorld
{
public:
    GameWorld() { m_world.SetAsActiveWorld(); }

    template<class T>
    T* Add(T* sim, const KcGenericVector<double>& position = KcGenericVector<double>(0, 0, 0))
    {
        m_world.PlaceSim(sim, position);
        return sim;
    }
    // The sims of the class in the world, in its order.
    template<class T>
    KcArray<T*> All()
    {
        KcArray<T*> found;
        for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
            if (T* sim = dynamic_cast<T*>(it.Current()))
                found.Add(sim);
        }
        return found;
    }
    KcWorld& World() { return m_world; }

private:
    KcWorld m_world;
};

// A plain sim of 1000 hit points and mass 1, to be struck.
qiSim* MakeTarget(qiSim::eType type = qiSim::T_Probe);

// A firer carried by a carrier and carrying a turret, and a stranger, all
// touchable: what a munition of the firer may hit.
struct FirerFamily
{
    explicit FirerFamily(GameWorld& world);

    qiSim* m_firer;
    qiSim* m_carrier;
    qiSim* m_turret;
    qiSim* m_stranger;
};

// "[Class]" for the class and "[Properties]" with the lines given.
std::string SimTemplate(const std::string& class_name, const std::string& properties);

// Sims of a test made from templates written for it, with no prototype cache.
class TemplateSimTest : public ::testing::Test
{
protected:
    void SetUp() override { KiSim::DestroyCache(); }
    void TearDown() override { KiSim::DestroyCache(); }

    // Null when the template does not load as a T.
    template<class T>
    std::unique_ptr<T> Load(const std::string& class_name, const std::string& properties)
    {
        const KcString url =
            m_templates.WriteTemplate("sims/test" + std::to_string(m_next++), SimTemplate(class_name, properties));
        return std::unique_ptr<T>(dynamic_cast<T*>(KiSim::Create(url)));
    }

    KcTemplateFolder m_templates;
    unsigned m_next = 0;
};
