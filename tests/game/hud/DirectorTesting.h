#pragma once

#include <gtest/gtest.h>

#include "engine/app/InputMessages.h"
#include "engine/utils/Random.h"
#include "game/DirectorTesting.h"
#include "game/core/CoreTesting.h"

// A flight's director with a test camera in every row, the player's ship at
// the origin and two other ships, on a game clock of tenth-second steps.
class DirectorTest : public ::testing::Test
{
protected:
    typedef KcGenericVector<double> tPosition;
    typedef KcGenericVector<float> tVector;

    DirectorTest()
    {
        m_ship = m_world.Add(new qcShip(), tPosition(0, 0, 0));
        m_a = m_world.Add(new qcShip(), tPosition(1000, 0, 0));
        m_b = m_world.Add(new qcShip(), tPosition(0, 0, 2000));
        qcPlayerPilot::Instance()->SetShip(m_ship);
        // The game clock smooths its steps over its last eight frames.
        for (unsigned i = 0; i < 8; ++i) {
            m_clock.Advance();
        }
        Fresh();
    }
    ~DirectorTest() override { qcPlayerPilot::Instance()->SetShip(nullptr); }

    // A new director whose rows hold test cameras that frame anything.
    void Fresh()
    {
        KSRand(1);
        qcDirector::Destroy();
        qcDirector::Create();
        for (unsigned row = 1; row < qcDirector::camera_count; ++row) {
            qcDirectorTestAccess::SetCamera(Director(), static_cast<qcDirector::eCamera>(row),
                                            new FixedCamera(KcGraphicsEngine::sCamera()));
        }
    }
    static qcDirector& Director() { return *qcDirector::Instance(); }
    static FixedCamera& Camera(unsigned row)
    {
        return *static_cast<FixedCamera*>(Director().Camera(static_cast<qcDirector::eCamera>(row)));
    }
    // Rows that frame nothing from now on.
    static void Blind(std::initializer_list<unsigned> rows)
    {
        for (unsigned row : rows) {
            Camera(row).m_frames = false;
        }
    }
    void Press(unsigned command, unsigned events = 1)
    {
        Director().OnMessage(KcPtr<KmBase>(new KmInputButton(command, events)));
    }
    // Frames of game time, the director ticking each.
    void Elapse(float seconds)
    {
        for (float t = 0; t < seconds - 1e-3f; t += GameClock::Step()) {
            m_clock.Advance();
            Director().Tick();
        }
    }

    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
    qcShip* m_ship;
    qcShip* m_a;
    qcShip* m_b;
};
