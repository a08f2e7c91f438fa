#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Sensor.h"
#include "game/universe/Factions.h"

// An agent that runs until told to finish.
class TestAgent : public qcAIAgent
{
public:
    eAgentReturnCode Think(float /*seconds*/) override { return m_finish ? RC_Finished : RC_Running; }
    const KcString& Name() const override { return m_name; }

    bool m_finish = false;
    KcString m_name = "Test";
};

// A pilot whose agents the test puts on its stack.
class TestPilot : public qcAIPilot
{
public:
    using qcAIPilot::PushAgent;
};

// Ships in an active world, with factions and the player's pilot.
class AIWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Poll timers and manoeuvres draw from the engine's generator: each
        // test starts it where a fresh process does, whatever ran before.
        KSRand(1);
        qcFactions::Create();
        qcPlayerPilot::Create();
        m_world->SetAsActiveWorld();
        m_navy = qcFactions::Instance()->CreateFaction("navy", 1);
        m_raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
    }
    void TearDown() override
    {
        m_world.reset();
        qcPlayerPilot::Destroy();
        qcFactions::Destroy();
    }

    // Of 100 hit points, the threat given at full health.
    qcShip* Place(const KcGenericVector<double>& position, qcFaction* faction, float threat = 1)
    {
        return Place(new qcShip(), position, faction, threat);
    }
    // The ship given, which the world then owns.
    qcShip* Place(qcShip* ship, const KcGenericVector<double>& position, qcFaction* faction, float threat = 1)
    {
        ship->SetFaction(faction);
        ship->SetMaxHitPoints(100);
        ship->SetHitPoints(100);
        ship->SetProperty("threat", KcValue(threat));
        m_world->PlaceSim(ship, position);
        return ship;
    }
    qcAIPilot* Fly(qcShip* ship)
    {
        qcAIPilot* pilot = new qcAIPilot();
        ship->AttachPilot(pilot);
        return pilot;
    }
    // A sensor reaching 20000 that identifies within 5000.
    static void FitSensor(qcShip& ship)
    {
        qcSensor* sensor = new qcSensor();
        sensor->SetProperty("range", KcValue(20000.0f));
        sensor->SetProperty("identification_range", KcValue(5000.0f));
        sensor->SetProperty("sensed_brightness", KcValue(0.1f));
        sensor->SetProperty("max_hit_points", KcValue(10.0f));
        sensor->SetProperty("hit_points", KcValue(10.0f));
        ship.AddSubsim(sensor);
        sensor->Connect(&ship);
    }
    // A raider that sensors see as a vessel.
    qcShip* Raider(const KcGenericVector<double>& position)
    {
        qcShip* raider = Place(position, m_raiders);
        raider->SetSensorType(static_cast<qiSim::eSensorType>(2));
        raider->SetBrightness(1);
        raider->SetSensorVisibility(true);
        return raider;
    }
    qcShip* PlayerShip(float threat)
    {
        qcShip* ship = Place(KcGenericVector<double>(0, 0, 1000), m_raiders, threat);
        ship->AttachPilot(qcPlayerPilot::Instance());
        return ship;
    }

    std::unique_ptr<KcWorld> m_world = std::make_unique<KcWorld>();
    qcFaction* m_navy = nullptr;
    qcFaction* m_raiders = nullptr;
};
