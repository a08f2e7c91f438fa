// Random input, as a broken device or a hostile scheme might send it: the
// pilot takes any command number with any event bits and any axis value.
#include "PilotTesting.h"

#include <cmath>
#include <limits>
#include <random>

#include "game/systems/LDSDrive.h"

namespace
{
class PlayerInputSoakTest : public PilotTest
{};

TEST_F(PlayerInputSoakTest, RandomButtonsAndAxesOverSixHundredTicks)
{
    FitCPU(qcCPU::P_Zoom | qcCPU::P_PursuitAutopilot | qcCPU::P_RemoteLink);
    m_ship->AddSubsim(new qcLDSDrive());
    m_ship->SetupSystems();
    m_world.Add(RemoteShip(), KcGenericVector<double>(0, 0, 2000));
    const float odd_values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    // The fixed seed gives the same run each time with one build, so a failure reported for a tick
    // can be repeated.
    std::mt19937 random(58);
    std::uniform_int_distribution<unsigned> number(0, 63);
    std::uniform_int_distribution<unsigned> bits(0, 0xFFFF);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    constexpr unsigned messages = 100000;
    constexpr unsigned ticks = 600;
    for (unsigned tick = 0; tick < ticks; ++tick) {
        // Integer bounds spread the messages without loss: 100000 / 600 is no whole number, so
        // tick 0 takes messages 0 to 165 and tick 1 takes 166 to 332. The largest product, 600 x
        // 100000, still fits in 32 bits.
        for (unsigned i = tick * messages / ticks; i < (tick + 1) * messages / ticks; ++i) {
            if (random() & 1) {
                Press(number(random), bits(random));
            } else {
                const unsigned pick = random() % 64;
                // A pick of 0 to 4 out of 64 sends a NaN, an infinity or a huge value; the rest
                // stay just outside the range of -1 to 1.
                Move(number(random), pick < 5 ? odd_values[pick] : value(random));
            }
        }
        // The clock command may stop game time; the test keeps it going.
        if (!KnTimeWin32::IsGameTimerRunning())
            KnTimeWin32::GameTimerStart();
        Tick();
        ASSERT_EQ(Pilot().QueuedMessageCount(), 0u) << "tick " << tick;
        const qiPilot::sYoke& yoke = Pilot().Yoke();
        for (float demand : {yoke.m_turn.Yaw(), yoke.m_turn.Pitch(), yoke.m_turn[2], yoke.m_lateral, yoke.m_vertical,
                             yoke.m_direct_thrust, yoke.m_throttle})
            ASSERT_TRUE(std::isfinite(demand)) << "tick " << tick;
        const float zoom = Pilot().ZoomFactor();
        // A NaN fails both comparisons, so this also proves the factor is a number.
        ASSERT_TRUE(zoom >= 1.0f && zoom <= qcPlayerPilot::m_max_zoom_factor) << zoom;
        Events();
    }
    // A random command may have put the pilot in the remote ship; severing the link must bring
    // back the own one.
    Pilot().SeverRemoteLink();
    EXPECT_EQ(Pilot().Ship(), m_ship);
}
}  // namespace
