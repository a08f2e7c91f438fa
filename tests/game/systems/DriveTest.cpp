// Thrusters, the drive and the LDS drive.
#include <gtest/gtest.h>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"

#include <cmath>
#include <memory>

#include "SystemsTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Registry.h"
#include "game/CueRecord.h"
#include "game/ScriptedPilot.h"
#include "game/hud/Director.h"
#include "game/systems/Drive.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Thrusters.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcGenericVector<float> tVector;
// One step is a tenth of a second, so 10 steps make a second in all the counts below.
constexpr float dt = 0.1f;

TEST(PropulsionClasses, ThrustersAndDriveRankAboveTheLDSDrive)
{
    for (const char* name : {"qcThrusters", "qcDrive", "qcLDSDrive"}) {
        const KcClass* record = KcRegistry::Instance().FindClass(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->BaseClass()->Name(), KcString("qiShipSystem")) << name;
    }
    EXPECT_EQ(KcRegistry::Instance().FindClass("qcLDSDrive")->PropertyCount(), 3u);
    // Built directly, without a template or ship, these show the defaults of the constructors.
    const qcThrusters thrusters;
    const qcDrive drive;
    const qcLDSDrive lds;
    EXPECT_EQ(thrusters.Priority(), 3);
    EXPECT_EQ(drive.Priority(), 3);
    EXPECT_EQ(lds.Priority(), 1);
    for (const qiShipSystem* system :
         {static_cast<const qiShipSystem*>(&thrusters), static_cast<const qiShipSystem*>(&drive),
          static_cast<const qiShipSystem*>(&lds)})
        EXPECT_EQ(system->Type(), qiShipSystem::T_Propulsion);
    // This default gives way to ramp_up_time when a template sets it, as Drive() does below.
    EXPECT_EQ(lds.WarmUpTime(), 250.0f);
}

TEST_F(ShipSystemTest, ThrustersAndDriveHeatTheShipAsHardAsTheFlightModelWorksThem)
{
    // The heat rate depends on how hard the ship works the system, so without a ship it reads 0
    // whatever rate was set.
    qcThrusters loose;
    loose.SetHeatRate(5);
    EXPECT_EQ(loose.HeatRate(), 0.0f) << "no ship";
    qcThrusters* thrusters = Fit<qcThrusters>("qcThrusters", "heat_rate=5\n");
    qcDrive* drive = Fit<qcDrive>("qcDrive", "heat_rate=8\n");
    ASSERT_NE(thrusters, nullptr);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(thrusters->HeatRate(), 0.0f) << "the flight model has not worked yet";
    EXPECT_EQ(drive->HeatRate(), 0.0f);
    // The ratios come out of the ship's own step; before it they are 0 and so is the heat. At a
    // ratio of 1 the full rates of 5 and 8 show, and the ship's total is their sum, 13.
    m_ship->Simulate(dt);
    EXPECT_EQ(m_ship->TotalTorqueRatio(), 1.0f) << "a ship without limits uses all it has";
    EXPECT_EQ(thrusters->HeatRate(), 5.0f);
    EXPECT_EQ(drive->HeatRate(), 8.0f);
    EXPECT_EQ(m_ship->HeatRate(), 13.0f);
    EXPECT_EQ(thrusters->Usage(), 0.0f);
}

// A drive of top speed 20000, growing by half its speed a second, on the
// test ship turned a quarter about its vertical axis, with an AI pilot and
// the director.
class LDSDriveTest : public ShipSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the ship turned below comes from it. TearDown runs
        // in the opposite order.
        ShipSystemTest::SetUp();
        qcDirector::Create();
        m_ship->SetOrientation(KcGenericUnitQuaternion<float>(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0));
        const KcGenericMatrix3x3<float>& m = m_ship->OrientationMatrix();
        // The third row of the matrix is the ship's forward axis in world terms; after the quarter
        // turn it lies along x.
        m_heading = tVector(m.m20, m.m21, m.m22);
    }
    void TearDown() override
    {
        qcDirector::Destroy();
        ShipSystemTest::TearDown();
    }

    // The warm-up is passed as template text, in seconds. An acceleration of 0.5 a second makes
    // the speed grow by 5% a step.
    qcLDSDrive* Drive(const std::string& warm_up = "10")
    {
        return Fit<qcLDSDrive>("qcLDSDrive", "max_speed=20000\nacceleration=0.5\nramp_up_time=" + warm_up + "\n");
    }
    // The pilot wants LDS from the start, so the first step of a working drive begins the warm-up.
    // The pointer returned lets a test change that wish or the throttle while the drive runs.
    qcScriptedPilot* Pilot()
    {
        qcScriptedPilot* pilot = new qcScriptedPilot();
        pilot->m_wants_lds = true;
        m_ship->AttachPilot(pilot);
        return pilot;
    }
    // Steps until the drive leaves the state, at most the ticks given;
    // answers the steps taken.
    static unsigned StepWhile(qcLDSDrive& drive, qcLDSDrive::eState state, unsigned ticks)
    {
        // The limit keeps a drive that never leaves the state from looping forever; the answer
        // then equals the limit. The drive alone is stepped, not the ship.
        unsigned taken = 0;
        while (drive.State() == state && taken < ticks) {
            drive.Simulate(dt);
            ++taken;
        }
        return taken;
    }
    // Not used by name: the counts go through the static CueRecord::Entries().
    CueRecord m_cues;

    static unsigned CueCount(unsigned cue)
    {
        unsigned count = 0;
        for (const CueRecord::sCue& entry : CueRecord::Entries())
            count += entry.m_event == cue ? 1 : 0;
        return count;
    }
    // Checks direction and size together. The tolerance is a thousandth of the speed, so 1 at a
    // speed of 1000, and never below 0.001.
    void ExpectVelocity(float speed) const
    {
        const tVector& v = m_ship->Velocity();
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], m_heading[i] * speed, 1e-3f * std::max(speed, 1.0f)) << i;
    }

    tVector m_heading;
};

TEST_F(LDSDriveTest, FromRestTheWarmUpPushesTheShipToTheLeastLDSSpeedAlongItsHeading)
{
    // With the heading along x, a drive that pushed along world z would fail the velocity checks.
    ASSERT_GT(std::fabs(m_heading.x), 0.99f) << "not the world's forward axis";
    qcLDSDrive* drive = Drive();
    qcScriptedPilot* pilot = Pilot();
    // The first step just enters the warm-up; no time is counted yet, so all 10 seconds remain.
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_WarmingUp);
    EXPECT_EQ(CueCount(12), 1u);
    EXPECT_EQ(drive->WarmUpTimeRemaining(), 10.0f);
    // 50 steps are 5 of the 10 seconds, so the speed is half of the 1000 reached at the end.
    for (int i = 0; i < 50; ++i)
        drive->Simulate(dt);
    EXPECT_NEAR(drive->Speed(), 500, 0.5f);
    ExpectVelocity(drive->Speed());
    EXPECT_NEAR(drive->WarmUpTimeRemaining(), 5, 1e-3f);
    EXPECT_TRUE(m_ship->IsLDSWarmingUp());
    const unsigned ticks = StepWhile(*drive, qcLDSDrive::S_WarmingUp, 100);
    // 5 seconds remain, which is 50 steps; one more is allowed because 0.1 has no exact binary
    // form and the sum may fall just short.
    EXPECT_GE(ticks, 50u);
    EXPECT_LE(ticks, 51u);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Running);
    EXPECT_EQ(drive->WarmUpTimeRemaining(), 0.0f);

    pilot->m_wants_lds = false;
    // The spin is set so that the zero read after switching off proves the drive cleared it.
    m_ship->SetAngularVelocity(tVector(0, 1, 0));
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Off);
    ExpectVelocity(1000);
    EXPECT_EQ(m_ship->AngularVelocity(), tVector(0, 0, 0));
    EXPECT_EQ(pilot->m_lds_flag_clears, 1u);
    EXPECT_EQ(CueCount(13), 1u);
}

TEST_F(LDSDriveTest, AShipAlreadyFasterKeepsItsVelocityUntilTheDriveRuns)
{
    qcLDSDrive* drive = Drive();
    Pilot();
    // The 100 on y is sideways to the heading. The drive reads 1500, the forward part, and not the
    // full length of about 1503.
    const tVector fast = m_heading * 1500 + tVector(0, 100, 0);
    m_ship->SetVelocity(fast);
    for (int i = 0; i < 20; ++i)
        drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_WarmingUp);
    EXPECT_NEAR(drive->Speed(), 1500, 1e-2f);
    EXPECT_EQ(m_ship->Velocity(), fast);
    StepWhile(*drive, qcLDSDrive::S_WarmingUp, 100);
    // StepWhile stops on the step that changes the state, so it takes one more for the running
    // drive to set the velocity, which also removes the sideways part.
    drive->Simulate(dt);
    EXPECT_EQ(drive->Speed(), 1000.0f) << "the pilot's throttle 0 asks for the least speed";
    ExpectVelocity(1000);
}

TEST_F(LDSDriveTest, WithTheBalanceAtFullPropulsionThePlayersWarmUpTakesTwoThirds)
{
    // The existing player pilot goes first so that the scripted one can take its place.
    qcPlayerPilot::Destroy();
    qcScriptedPlayerPilot* player = new qcScriptedPlayerPilot();
    player->m_wants_lds = true;
    qcLDSDrive* drive = Drive();
    m_ship->AttachPilot(player);
    qiShipSystem::SetTRIPosition(1, 0, 0);
    ASSERT_FLOAT_EQ(drive->TRIWeight(), 1.5f);
    drive->Simulate(dt);
    // A weight of 1.5 shortens 10 seconds to 6.67, which is 67 steps, or 68 with rounding.
    const unsigned ticks = StepWhile(*drive, qcLDSDrive::S_WarmingUp, 200);
    EXPECT_GE(ticks, 67u);
    EXPECT_LE(ticks, 68u);
    // The weight shortens the time but not the push: at 100 a second, 6.7 seconds give about 670.
    // The first running step then jumps to 1000.
    EXPECT_LT(drive->Speed(), 700.0f) << "short of the least LDS speed";
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Running);
    EXPECT_EQ(drive->Speed(), 1000.0f);
    ExpectVelocity(1000);
    m_ship->DetachPilot();
}

TEST_F(LDSDriveTest, TheThrottleDropsTheSpeedAtOnceAndRaisesItByTheAcceleration)
{
    qcLDSDrive* drive = Drive("0");
    qcScriptedPilot* pilot = Pilot();
    pilot->m_yoke.m_throttle = 1;
    // Even with no warm-up each state takes a step: the first enters the warm-up, the second
    // starts running, and the third sets the speed to 1000.
    drive->Simulate(dt);
    drive->Simulate(dt);
    ASSERT_EQ(drive->State(), qcLDSDrive::S_Running) << "no warm-up to wait for";
    drive->Simulate(dt);
    EXPECT_EQ(drive->Speed(), 1000.0f);
    EXPECT_EQ(drive->TargetSpeed(), 20000.0f);
    // Growth compounds: 1000 * 1.05 = 1050, and 1050 * 1.05 = 1102.5.
    for (const float expected : {1050.0f, 1102.5f}) {
        drive->Simulate(dt);
        EXPECT_FLOAT_EQ(drive->Speed(), expected);
        ExpectVelocity(expected);
    }
    // 0.055 * 20000 = 1100, just under the present speed, so it applies in a single step. A
    // throttle of 2 then asks for 40000, is held to 20000, and the speed climbs by 5% to 1155.
    pilot->m_yoke.m_throttle = 0.055f;
    drive->Simulate(dt);
    EXPECT_FLOAT_EQ(drive->Speed(), 1100.0f);
    pilot->m_yoke.m_throttle = 2;
    drive->Simulate(dt);
    EXPECT_FLOAT_EQ(drive->Speed(), 1155.0f);
    EXPECT_EQ(drive->TargetSpeed(), 20000.0f) << "at most the top speed";

    // A disrupted drive that is already running stays on at the least speed; one that is still
    // warming up switches off, as the next test shows.
    drive->BeginDisrupt();
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Running) << "running on without efficiency";
    EXPECT_EQ(drive->Speed(), 1000.0f);
    EXPECT_FALSE(drive->IsAvailable());
}

TEST_F(LDSDriveTest, AWarmUpStopsWhenTheDriveStopsWorking)
{
    qcLDSDrive* drive = Drive();
    qcScriptedPilot* pilot = Pilot();
    drive->Simulate(dt);
    drive->BeginDisrupt();
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Off);
    // The warm-up had hardly begun, yet switching off leaves the ship at the least LDS speed.
    ExpectVelocity(1000);
    EXPECT_EQ(pilot->m_lds_flag_clears, 1u);
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Off) << "a broken drive does not start";
}

TEST_F(LDSDriveTest, AScrambleLocksEvenAnIdleDriveAndASecondOneRestartsTheCount)
{
    qcLDSDrive* drive = Drive();
    qcScriptedPilot* pilot = Pilot();
    pilot->m_wants_lds = false;
    // The flag must be clear beforehand, because the drive takes away just a flag it set itself.
    ASSERT_FALSE(m_ship->IsSimFlagSet(KiSim::sim_non_cullable));
    drive->Scramble(3);
    EXPECT_TRUE(drive->IsScrambled());
    EXPECT_FALSE(m_ship->IsLDSAvailable());
    EXPECT_EQ(drive->ScrambleStrength(), 1.0f);
    EXPECT_TRUE(m_ship->IsSimFlagSet(KiSim::sim_non_cullable));
    EXPECT_EQ(pilot->m_scrambles, 1u);
    pilot->m_wants_lds = true;
    // 2 of the 3 seconds pass, so a third of the strength is left. The pilot wants LDS all the
    // while, but the drive stays locked.
    for (int i = 0; i < 20; ++i)
        drive->Simulate(dt);
    EXPECT_NEAR(drive->ScrambleStrength(), 1.0f / 3, 1e-4f);
    drive->Scramble(3);
    EXPECT_EQ(drive->ScrambleStrength(), 1.0f);
    EXPECT_EQ(pilot->m_scrambles, 2u);
    // About 30 steps show that the second scramble starts again at 3 seconds; adding to the second
    // still left would take 40.
    const unsigned ticks = StepWhile(*drive, qcLDSDrive::S_Unusable, 100);
    EXPECT_GE(ticks, 30u);
    EXPECT_LE(ticks, 31u);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Off);
    EXPECT_EQ(drive->ScrambleStrength(), 0.0f);
    EXPECT_FALSE(m_ship->IsSimFlagSet(KiSim::sim_non_cullable)) << "the ship may be culled again";
}

TEST_F(LDSDriveTest, ScramblingARunningDriveDropsTheShipAndKeepsAFlagItFound)
{
    qcLDSDrive* drive = Drive("0");
    Pilot()->m_yoke.m_throttle = 1;
    // Two steps lead to running, the third gives 1000 and the last two add 5% each, so the speed
    // is about 1102 when the scramble hits.
    for (int i = 0; i < 5; ++i)
        drive->Simulate(dt);
    ASSERT_GT(drive->Speed(), 1000.0f);
    // The ship has this flag before the scramble. The drive remembers that in DF_WasNonCullable
    // and leaves the flag set when the scramble ends.
    m_ship->SetSimFlag(KiSim::sim_non_cullable);
    m_ship->SetAngularVelocity(tVector(1, 0, 0));
    drive->Scramble(0.15f);
    // The drop happens inside Scramble itself, with no step in between.
    ExpectVelocity(1000);
    EXPECT_EQ(m_ship->AngularVelocity(), tVector(0, 0, 0));
    EXPECT_TRUE(drive->DriveFlags() & qcLDSDrive::DF_WasNonCullable);
    StepWhile(*drive, qcLDSDrive::S_Unusable, 10);
    EXPECT_TRUE(m_ship->IsSimFlagSet(KiSim::sim_non_cullable));
}

TEST_F(LDSDriveTest, InhibitionDropsTheShipUnlessTheAICarriesIt)
{
    qcLDSDrive* drive = Drive("0");
    KcSceneNode* avatar = new KcSceneNode();
    drive->AttachAvatar(avatar);
    avatar->AddChannel("running", 0);
    qcScriptedPilot* pilot = Pilot();
    pilot->m_yoke.m_throttle = 1;
    for (int i = 0; i < 4; ++i)
        drive->Simulate(dt);
    ASSERT_EQ(drive->State(), qcLDSDrive::S_Running);
    EXPECT_EQ(avatar->ChannelValue(KcMapKey<KcString>(KcString("running"))), 1.0f);
    // Regions are only counted by a ship that is not the player's.
    const int token = 0;
    m_ship->EnterLDSInhibitRegion(reinterpret_cast<const qcLDSIRegion&>(token));
    // While this flag is set the drive ignores the inhibiting region, and the pilot hears nothing
    // of it.
    drive->SetLDSDriveFlag(qcLDSDrive::DF_Carried);
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Running) << "carried through";
    EXPECT_EQ(pilot->m_inhibitions, 0u);

    // The ship is still inside the region, so the next step drops it out.
    drive->ClearLDSDriveFlag(qcLDSDrive::DF_Carried);
    drive->Simulate(dt);
    EXPECT_EQ(drive->State(), qcLDSDrive::S_Off);
    EXPECT_EQ(pilot->m_inhibitions, 1u);
    EXPECT_EQ(avatar->ChannelValue(KcMapKey<KcString>(KcString("running"))), -1.0f);
    ExpectVelocity(1000);
    EXPECT_EQ(CueCount(13), 1u);
}

TEST_F(LDSDriveTest, ACopyKeepsThePerformanceAndStartsOff)
{
    qcLDSDrive* drive = Drive("0");
    Pilot();
    drive->Simulate(dt);
    drive->Simulate(dt);
    // The original is scrambled when it is copied, so a copy that took over the state would show
    // it. The three template values carry over; state, speed and scramble do not.
    drive->Scramble(5);
    std::unique_ptr<qcLDSDrive> copy(static_cast<qcLDSDrive*>(drive->Clone()));
    EXPECT_EQ(copy->State(), qcLDSDrive::S_Off);
    EXPECT_EQ(copy->ScrambleStrength(), 0.0f);
    EXPECT_EQ(copy->Speed(), 0.0f);
    EXPECT_EQ(copy->MaximumSpeed(), 20000.0f);
    EXPECT_EQ(copy->Acceleration(), 0.5f);
    EXPECT_EQ(copy->WarmUpTime(), 0.0f);
}

TEST_F(LDSDriveTest, TheDeveloperLineEndsWithTheStateAndSpeed)
{
    KcRecordingDeviceScope device;
    KcGraphicsEngine engine;
    std::unique_ptr<KcFont> font = KMakeTestFont();
    qcLDSDrive* drive = Drive("0");
    Pilot();
    // Each pass draws before it steps, so the texts trace the states in order: off, warming up,
    // running before a speed is set, and running at 1000, which prints as 1e+03.
    for (const char* expected : {"Off", "Warming up: Speed = 0", "Running: Speed = 0", "Running: Speed = 1e+03"}) {
        device->Forget();
        KcPoint<float> point(0, 0);
        drive->DebugDisplay(font.get(), point);
        // Stops the test here when nothing was drawn, since back() on an empty list is undefined.
        ASSERT_FALSE(device->Primitives().empty());
        EXPECT_EQ(KDecodeText(device->Primitives().back()), expected);
        drive->Simulate(dt);
    }
}

struct sFeedbackCase
{
    bool want;
    float target_speed;
    float strength;
};

TEST(LDSDriveFeedback, TheRumbleGrowsWithTheFourthRootOfTheExcessSpeedUpToItsCap)
{
    // The strength is the fourth root of the speed above 1000, divided by 20 and capped at 0.5:
    // 1625 gives 5 / 20 = 0.25, 11000 gives 10 / 20 = 0.5, and 30000 would give about 0.65. A
    // target of exactly 1000 gives 0, while the targets below it give the cap.
    const sFeedbackCase cases[] = {
        {false, 20000, 0},   {true, 1000, 0},   {true, 1625, 0.25f}, {true, 11000, 0.5f},
        {true, 30000, 0.5f}, {true, 999, 0.5f}, {true, 0, 0.5f},
    };
    for (const sFeedbackCase& c : cases)
        EXPECT_NEAR(qcLDSDrive::FeedbackStrength(c.want, c.target_speed), c.strength, 1e-6f) << c.target_speed;
}
}  // namespace
