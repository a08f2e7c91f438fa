// What the pilot keeps up to date each tick: the cockpit cautions, the LDS
// throttle, the zoom and aim assist that follow the computer, and the
// incoming missiles.
#include "PilotTesting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "game/core/Missile.h"
#include "game/systems/Cannon.h"
#include "game/systems/LDSDrive.h"
#include "game/universe/Region.h"

namespace
{
// The tests drive the pilot through the helpers of PilotTest and rely on Events() handing over
// what was logged since it was last called, so a bare Events() discards what the setup logged.
class PlayerPilotTickTest : public PilotTest
{};

// Each row adds a condition above the ones before; the first that applies
// wins, and it is told once a tick for as long as it holds.
TEST_F(PlayerPilotTickTest, TheFirstCautionThatAppliesIsLoggedOnceATick)
{
    const qcLDSIRegion region;
    Tick();
    EXPECT_TRUE(Events().empty()) << "a sound ship at rest";
    const struct
    {
        const char* m_condition;
        std::function<void()> m_apply;
        unsigned m_event;
    } cases[] = {
        {"too fast in a port",
         [&] {
             m_ship->EnterSpeedLimitRegion(100);
             m_ship->SetVelocity(KiSim::tVector(0, 0, 151));
         },
         qcLog::E_ExceedingPortSpeed},
        {"too bright", [&] { m_ship->SetProperty("min_brightness", KcValue(0.81f)); }, qcLog::E_BrightnessCritical},
        {"too hot", [&] { m_ship->AddHeat(qcShip::HeatDamageThreshold()); }, qcLog::E_TemperatureCritical},
        {"hull failing", [&] { m_ship->SetHitPoints(10.4f); }, qcLog::E_HullCritical},
        {"flying another ship",
         [&] { Pilot().RemoteLink(m_world.Add(RemoteShip(), KcGenericVector<double>(0, 0, 10))); },
         qcLog::E_REMLinkActive},
    };
    for (const auto& c : cases) {
        c.m_apply();
        // Applying a condition can log too, as a completed remote link does; that is dropped so
        // the ticks are compared alone.
        Events();
        for (int tick = 0; tick < 2; ++tick) {
            Tick();
            EXPECT_EQ(Events(), std::vector<unsigned>({c.m_event})) << c.m_condition;
        }
    }
}

TEST_F(PlayerPilotTickTest, PortSpeedCountsOnlyForShipsThatKeepIt)
{
    m_ship->EnterSpeedLimitRegion(100);
    // The approximate speed of (0, 100, 100) is 134.375: within 1.5 times.
    m_ship->SetVelocity(KiSim::tVector(0, 100, 100));
    Events();
    Tick();
    EXPECT_TRUE(Events().empty());
    // 120 + 0.34375 x 120 is 161.25, now over the 150 that the limit of 100 lets pass.
    m_ship->SetVelocity(KiSim::tVector(0, 120, 120));
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_ExceedingPortSpeed}));
    m_ship->SetIgnoreSpeedLimit(true);
    Tick();
    EXPECT_TRUE(Events().empty());
}

TEST_F(PlayerPilotTickTest, UnderLDSTheThrottleGrowsGeometrically)
{
    qcLDSDrive* drive = new qcLDSDrive();
    drive->SetProperty("max_speed", KcValue(21000.0f));
    m_ship->AddSubsim(drive);
    m_ship->SetupSystems();
    ASSERT_EQ(m_ship->LDSDrive(), drive);
    Move(qcPlayerPilot::AC_Throttle, -0.9f);
    Tick();
    Move(qcPlayerPilot::AC_Throttle, 0.0f);
    Tick();
    // The axis at 0 gives half throttle, passed on as it is while the drive is not running; with t
    // = 20000 the running drive turns that 0.5 into 20000^0.5 / 20000, about 0.00707.
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 0.5f) << "the drive is off";
    drive->SetState(qcLDSDrive::S_Running);
    Tick();
    // t = 20000: t^0.5 / t.
    EXPECT_NEAR(Pilot().Yoke().m_throttle, std::sqrt(20000.0f) / 20000.0f, 1e-7f);
}

TEST_F(PlayerPilotTickTest, HeatDropsTheLDSRequestWhileTheDriveRuns)
{
    qcLDSDrive* drive = new qcLDSDrive();
    m_ship->AddSubsim(drive);
    m_ship->SetupSystems();
    Pilot().ToggleLDS();
    drive->SetState(qcLDSDrive::S_Running);
    // The request was made before the heat was added; one tick with the drive running is enough to
    // end it.
    m_ship->AddHeat(qcShip::HeatDamageThreshold());
    Tick();
    EXPECT_FALSE(Pilot().LDSEngaged());
}

// Each row takes a little more away; the computer's reason comes first,
// aim assist may follow it out.
TEST_F(PlayerPilotTickTest, ZoomIsRefusedWithTheComputersReason)
{
    // The switched-off computer does have the zoom program, so its state is the one reason left to
    // refuse; the first row's computer works but holds another program.
    const struct
    {
        const char* m_fit;
        std::function<void()> m_apply;
        unsigned m_event;
    } cases[] = {
        {"no zoom program", [&] { FitCPU(qcCPU::P_PursuitAutopilot); }, qcLog::E_NoZoomProgram},
        {"a switched-off computer", [&] { SwitchOff(FitCPU(qcCPU::P_Zoom)); }, qcLog::E_CPUOffline},
        {"no computer", [&] { RemoveCPU(); }, qcLog::E_NoCPU},
    };
    for (const auto& c : cases) {
        c.m_apply();
        Events();
        Press(qcPlayerPilot::BC_ToggleZoom);
        // One tick handles the press; a second gives a zoom wrongly granted time to move the
        // factor.
        Tick();
        Tick();
        EXPECT_FLOAT_EQ(Pilot().ZoomFactor(), 1.0f) << c.m_fit;
        const std::vector<unsigned> events = Events();
        ASSERT_FALSE(events.empty()) << c.m_fit;
        EXPECT_EQ(events[0], c.m_event) << c.m_fit;
        EXPECT_EQ(std::count(events.begin(), events.end(), qcLog::E_ZoomEnabled), 0) << c.m_fit;
    }
}

TEST_F(PlayerPilotTickTest, ZoomDropsAtOnceWhenTheComputerFails)
{
    FitCPU(qcCPU::P_Zoom);
    Press(qcPlayerPilot::BC_ToggleZoom);
    // The factor may take several ticks to climb; the cap of 20 ends the loop if it does not get
    // to 10, and the assertion below then fails.
    for (int i = 0; i < 20 && Pilot().ZoomFactor() < 10.0f; ++i)
        Tick();
    ASSERT_FLOAT_EQ(Pilot().ZoomFactor(), 10.0f);
    Events();
    SwitchOff(m_cpu);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().ZoomFactor(), 1.0f);
    // The drop from 10 to 1 takes a single tick, and the loss of aim assist is told before that of
    // zoom.
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AimAssistDisabled, qcLog::E_ZoomDisabled}));
}

TEST_F(PlayerPilotTickTest, ASniperGunZoomsWithoutTheProgramUntilItIsDamaged)
{
    qcCannon* gun = new qcCannon();
    gun->SetProperty("sniper_zoom", KcValue(true));
    m_ship->AddSubsim(gun);
    m_ship->SetupSystems();
    // The gun was added to the ship, not to the pilot, so the pilot's weapon list is rebuilt
    // before the gun is expected as the current weapon.
    Pilot().RecacheWeapons();
    ASSERT_EQ(Pilot().CurrentWeapon(), gun->ID());
    ASSERT_EQ(Pilot().SelectedWeapon(), gun->ID());
    Press(qcPlayerPilot::BC_ToggleZoom);
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_ZoomEnabled}));
    Tick();
    EXPECT_GT(Pilot().ZoomFactor(), 1.0f);
    SwitchOff(gun);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().ZoomFactor(), 1.0f);
    // The loss of the zoom is logged ahead of its reason.
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_ZoomDisabled, qcLog::E_WeaponDamaged}));
}

// Lost with the computer, aim assist comes back with it unless the player
// asked for it while it could not be had, or switched it off.
TEST_F(PlayerPilotTickTest, AimAssistFollowsTheComputer)
{
    Tick();
    EXPECT_TRUE(Pilot().AimAssist());
    RemoveCPU();
    Tick();
    EXPECT_FALSE(Pilot().AimAssist()) << "no computer";
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AimAssistDisabled}));
    // A computer fitted with no program is enough for aim assist.
    FitCPU(0);
    Tick();
    EXPECT_TRUE(Pilot().AimAssist()) << "back with the computer";
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AimAssistEnabled}));

    RemoveCPU();
    Tick();
    Press(qcPlayerPilot::BC_ToggleAimAssist);
    Tick();
    // The loss with the computer is told first, then the refusal of the press; that refusal also
    // drops the wish to have aim assist back.
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AimAssistDisabled, qcLog::E_NoCPU}));
    qcCPU* cpu = FitCPU(0);
    Tick();
    EXPECT_FALSE(Pilot().AimAssist()) << "refused, it is no longer wanted";
    Press(qcPlayerPilot::BC_ToggleAimAssist);
    Tick();
    EXPECT_TRUE(Pilot().AimAssist());
    Press(qcPlayerPilot::BC_ToggleAimAssist);
    Tick();
    // Off and on again while the player does not want aim assist: neither change of the computer
    // adds an event to those of the two presses.
    SwitchOff(cpu);
    Tick();
    cpu->TurnOn();
    Tick();
    EXPECT_FALSE(Pilot().AimAssist()) << "switched off by the player, it stays off";
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AimAssistEnabled, qcLog::E_AimAssistDisabled}));
    SwitchOff(cpu);
    Press(qcPlayerPilot::BC_ToggleAimAssist);
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_CPUOffline}));
}

TEST_F(PlayerPilotTickTest, AMissileThatIsGoneLeavesTheList)
{
    qcMissile* near = m_world.Add(new qcMissile(), KcGenericVector<double>(300, 400, 1200));
    qcMissile* far = m_world.Add(new qcMissile(), KcGenericVector<double>(0, 0, -5000));
    for (qcMissile* missile : {near, far}) {
        missile->SetTarget(m_ship->ID());
        Pilot().OnIncomingMissile(*missile);
    }
    // Reporting a missile again does not list it twice, yet it warns again: two entries, three
    // warnings.
    Pilot().OnIncomingMissile(*near);
    EXPECT_EQ(Pilot().IncomingMissileCount(), 2u);
    // 1200 + 0.34375 x 400 + 0.25 x 300.
    EXPECT_FLOAT_EQ(Pilot().NearestMissileRange(), 1412.5f);
    EXPECT_EQ(Events(), std::vector<unsigned>(3, qcLog::E_WarningIncomingMissile));
    // The test does not tell the pilot of the removal; the tick has to find the missile gone and
    // drop it from the list.
    m_world.World().RemoveSim(near);
    delete near;
    Tick();
    EXPECT_EQ(Pilot().IncomingMissileCount(), 1u);
    EXPECT_FLOAT_EQ(Pilot().NearestMissileRange(), 5000.0f);
    far->SetTarget(0);
    Tick();
    EXPECT_EQ(Pilot().IncomingMissileCount(), 0u) << "homing on something else";
    EXPECT_EQ(Pilot().NearestMissileRange(), FLT_MAX);
}

// The weights go by axis, not by size. With z the largest, y counts 0.34375 and x 0.25: (1, 2, 3)
// gives 3 + 0.6875 + 0.25 = 3.9375. With x or y the largest, z counts 0.34375 and the other one
// 0.25: (3, 2, 1) gives 3 + 0.5 + 0.34375 = 3.84375. So (3, 4, 0), of true length 5, gives 4.75,
// and signs do not matter.
TEST(PlayerPilotDistance, TheApproximateDistanceWeighsTheSmallerComponents)
{
    const struct
    {
        float x, y, z, expected;
    } cases[] = {
        {3, 4, 0, 4.75f},    {-4, 3, 0, 4.75f},   {0, 0, -7, 7.0f},          {1, 2, 3, 3.9375f},
        {3, 2, 1, 3.84375f}, {2, 3, 1, 3.84375f}, {100, 100, 100, 159.375f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(qcPlayerPilot::ApproximateDistance(KcGenericVector<float>(c.x, c.y, c.z)), c.expected)
            << c.x << " " << c.y << " " << c.z;
}
}  // namespace
