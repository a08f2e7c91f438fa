// Beam projectors: bursts on stored energy, the beam's reach across a target,
// heat, the network hold, the beam's life beside the projector, and links of
// beams firing in turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SystemsTesting.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Approx.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/core/Beam.h"
#include "game/core/SimErrors.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/WeaponLink.h"
#include "support/TestClock.h"

namespace
{
// Directions are floats, positions in the world doubles.
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// At 0.1 s a drain of 50 a second costs 5 a tick, and the charge of 1 a second brings 0.1.
constexpr float tick = 0.1f;
constexpr float beam_length = 1000;
constexpr float damage_rate = 4;

class BeamProjectorTest : public ShipSystemTest
{
protected:
    // The cache is created before any template is written or fitted, as projectors make their
    // beams from a template while they load. TearDown destroys it last, after the ship and its
    // projectors have gone.
    void SetUp() override
    {
        ShipSystemTest::SetUp();
        KiSim::CreateCache();
        m_ship->AddPower(1e6f);
        m_beam = WriteSimTemplate("qcBeam", "length=" + std::to_string(beam_length) +
                                                "\ndamage_rate=" + std::to_string(damage_rate) + "\npenetration=1\n");
    }
    void TearDown() override
    {
        // The ship is null when a test has destroyed it itself.
        if (m_ship)
            m_ship->DetachPilot();
        ShipSystemTest::TearDown();
        KiSim::DestroyCache();
    }

    // Charging at 1 a second.
    qcBeamProjector* FitProjector(const std::string& properties)
    {
        return Fit<qcBeamProjector>("qcBeamProjector",
                                    "beam_template=" + std::string(m_beam) + "\npower=1\n" + properties);
    }

    // An automatic projector aimed at a sim straight ahead.
    qcBeamProjector* FitAimedProjector(const std::string& properties)
    {
        // The target is 100 ahead with a radius of 5, well inside the beam's 1000, so an automatic
        // projector always has a firing solution and only its energy decides. A failed fit is
        // passed on as null for the test to assert on.
        qcBeamProjector* projector = FitProjector(properties);
        if (projector) {
            projector->SetMode(qiWeapon::M_Automatic);
            projector->SetTarget(PlaceSim(tPosition(0, 0, 100), 5)->ID());
        }
        return projector;
    }

    qiSim* PlaceSim(const tPosition& position, float radius)
    {
        qiSim* sim = new qiSim();
        sim->SetRadius(radius);
        m_world.PlaceSim(sim, position);
        return sim;
    }

    bool IsBeamOut(const qcBeamProjector& projector) const
    {
        // An idle beam exists but is in no world, so having a beam is not enough. The beam may
        // also be null, once it has been deleted.
        return projector.Beam() && projector.Beam()->World() == &m_world;
    }

    // Holds the trigger down from here on. The ID may be a projector's or a link's; with a link,
    // the link chooses which beam fires.
    void FlyAsPlayer(unsigned selected)
    {
        m_ship->AttachPilot(qcPlayerPilot::Instance());
        qcPlayerPilot::Instance()->SelectWeapon(selected);
        qcPlayerPilot::Instance()->SetWeaponFire(true);
    }

    KcString m_beam;
};

TEST(BeamProjectorClass, IsAWeaponWithItsHeatScale)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qcBeamProjector");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BaseClass()->Name(), KcString("qiWeapon"));
    // Created through the registry without a template, so it has no beam and its range falls back
    // to 1500.
    std::unique_ptr<KcObject> made(record->CreateInstance());
    const qcBeamProjector* projector = dynamic_cast<const qcBeamProjector*>(made.get());
    ASSERT_NE(projector, nullptr);
    EXPECT_FLOAT_EQ(projector->Property("heat_scale"), 1);
    EXPECT_EQ(projector->Beam(), nullptr);
    EXPECT_FLOAT_EQ(projector->Range(), 1500) << "without a beam";
}

TEST_F(BeamProjectorTest, ABurstStartsOnlyAboveTheLeastEnergyAndGoesOnWhileAnyIsLeft)
{
    qcBeamProjector* projector =
        FitAimedProjector("capacity=100\nmin_fire_energy=30\nbeam_power_drain=50\nai_charge_per_second=0\n");
    ASSERT_NE(projector, nullptr);
    EXPECT_FLOAT_EQ(projector->BeamLength(), beam_length);
    EXPECT_FLOAT_EQ(projector->Range(), beam_length);
    // One tick charges 0.1, giving 29.95, just short of 30.
    projector->SetEnergy(29.85f);
    projector->Simulate(tick);
    EXPECT_NEAR(projector->Energy(), 29.95f, 1e-4f) << "charged, but not above 30";
    EXPECT_FALSE(projector->IsFiring());
    EXPECT_FALSE(IsBeamOut(*projector));
    EXPECT_TRUE(projector->TriedAndFailedToFireLastTick());

    // Charged to 31.05 the burst starts, and its first tick already costs 5, leaving 26.05. From
    // then on each tick takes a full 5 with no charge added, down to 1.05, far below the 30 needed
    // to start.
    projector->SetEnergy(30.95f);
    const float expected[] = {26.05f, 21.05f, 16.05f, 11.05f, 6.05f, 1.05f};
    for (float energy : expected) {
        projector->Simulate(tick);
        EXPECT_TRUE(projector->IsFiring()) << energy;
        EXPECT_TRUE(IsBeamOut(*projector)) << energy;
        EXPECT_NEAR(projector->Energy(), energy, 1e-3f);
    }
    EXPECT_EQ(projector->Beam()->Aggressor(), m_ship->ID());
    EXPECT_FLOAT_EQ(projector->Beam()->DamageRate(), damage_rate);
    // The 1.05 left does not cover another 5, so the store stops at zero, not below, and the beam
    // leaves the world in the same tick.
    projector->Simulate(tick);
    EXPECT_FALSE(projector->IsFiring()) << "the store ran dry after 31.05 / 50 s";
    EXPECT_FLOAT_EQ(projector->Energy(), 0);
    EXPECT_FALSE(IsBeamOut(*projector));

    // Some energy is left, but no burst is running, so the higher threshold applies again. The
    // tick charges it to 20.1 of 100, shown as 20 percent.
    projector->SetEnergy(20);
    projector->Simulate(tick);
    EXPECT_FALSE(projector->IsFiring()) << "a new burst needs more than 30 again";
    EXPECT_FALSE(IsBeamOut(*projector));
    bool is_percentage = false;
    unsigned value = 0;
    projector->GetHUDInfo(is_percentage, value);
    EXPECT_TRUE(is_percentage);
    EXPECT_EQ(value, 20u);
}

TEST_F(BeamProjectorTest, TheBeamMustPassThroughTheTargetsBoundsWithinItsLength)
{
    qcBeamProjector* projector = FitProjector("");
    ASSERT_NE(projector, nullptr);
    // The bounds act as a box around the target: (10, 10) lies 14.1 off the axis and is still
    // taken with a radius of 10. Along the beam the centre decides: 1001 is refused although a
    // radius of 12 reaches back to 989, and -5 is refused although its bounds enclose the muzzle.
    const struct
    {
        tPosition m_position;
        float m_radius;
        bool m_taken;
    } cases[] = {
        {tPosition(10, 0, 100), 8, false},  {tPosition(10, 0, 100), 12, true},  {tPosition(0, -10, 100), 8, false},
        {tPosition(0, -10, 100), 12, true}, {tPosition(10, 10, 100), 10, true}, {tPosition(0, 0, -5), 12, false},
        {tPosition(0, 0, 1001), 12, false}, {tPosition(0, 0, 999), 0, true},
    };
    for (const auto& c : cases) {
        const qiSim* target = PlaceSim(c.m_position, c.m_radius);
        // A direction no solution would produce, so any write to it would show.
        tVector direction(0.5f, 0, 0.5f);
        EXPECT_EQ(projector->ComputeFiringSolution(target, direction), c.m_taken)
            << c.m_position.x << " " << c.m_position.y << " " << c.m_position.z << " r " << c.m_radius;
        EXPECT_FLOAT_EQ(direction.x, 0.5f) << "the beam points along the muzzle";
    }
}

TEST_F(BeamProjectorTest, APlayersBeamHeatsTheShipEveryTickAnAutomaticOneNever)
{
    // Heat grows by the root of the beam's damage rate times the tick: a rate of 4 gives 2 x 0.1 =
    // 0.2 a tick and 1 after five. The expectation uses the same approximate root and the rate
    // read from the beam itself.
    qcBeamProjector* player = FitProjector("capacity=100\nbeam_power_drain=1\n");
    ASSERT_NE(player, nullptr);
    FlyAsPlayer(player->ID());
    player->SetEnergy(100);
    constexpr int ticks = 5;
    for (int i = 0; i < ticks; ++i) {
        player->Simulate(tick);
        ASSERT_TRUE(player->IsFiring()) << i;
        const float rate = player->Beam()->DamageRate();
        EXPECT_NEAR(m_ship->InternalHeat(), (i + 1) * KApproxSqrt(rate) * tick, 1e-4f) << i;
    }
    // The first projector must not add heat to the second half, so the pilot is taken off and the
    // weapon locked, and the heat so far is cancelled by adding its negative.
    m_ship->DetachPilot();
    player->SetMode(qiWeapon::M_Locked);
    m_ship->AddHeat(-m_ship->InternalHeat());

    qcBeamProjector* automatic = FitAimedProjector("capacity=100\nbeam_power_drain=1\nai_charge_per_second=5\n");
    ASSERT_NE(automatic, nullptr);
    automatic->SetEnergy(100);
    for (int i = 0; i < ticks; ++i) {
        automatic->Simulate(tick);
        ASSERT_TRUE(automatic->IsFiring()) << i;
    }
    EXPECT_FLOAT_EQ(m_ship->InternalHeat(), 0);
}

TEST_F(BeamProjectorTest, AFireMessageHoldsTheBurstForAQuarterSecond)
{
    qcBeamProjector* projector = FitProjector("capacity=100\nbeam_power_drain=1\n");
    ASSERT_NE(projector, nullptr);
    projector->SetEnergy(100);
    // Enough energy, but no pilot is attached, so nothing asks the weapon to fire until the
    // message does.
    projector->Simulate(0.04f);
    EXPECT_FALSE(projector->IsFiring()) << "a player's weapon on a ship the player does not fly";
    projector->SetExplicitNetworkFiring();
    EXPECT_FLOAT_EQ(projector->NetworkHoldTimer(), 0.25f);
    // The hold of 0.25 s covers 6.25 ticks of 0.04 s. After six ticks 0.01 s is left, which still
    // lets the seventh fire, and the eighth finds the hold used up.
    for (int i = 0; i < 7; ++i) {
        projector->Simulate(0.04f);
        EXPECT_TRUE(projector->IsFiring()) << "tick " << i;
        EXPECT_TRUE(IsBeamOut(*projector)) << "tick " << i;
    }
    projector->Simulate(0.04f);
    EXPECT_FALSE(projector->IsFiring()) << "0.28 s after the message";
    EXPECT_FALSE(IsBeamOut(*projector));
}

TEST_F(BeamProjectorTest, ATemplateThatMakesNoBeamFailsTheLoad)
{
    // Two ways to get no beam: a template that makes a sim of another class, and one that does not
    // exist. Both must end in the same error.
    const KcString bullet = WriteSimTemplate("qcBullet", "speed=100\nlifetime=1\n");
    for (const std::string& name : {std::string(bullet), std::string("ini:/sims/missing")}) {
        EXPECT_EQ(Fit<qcBeamProjector>("qcBeamProjector", "beam_template=" + name + "\n"), nullptr) << name;
        // The fitting helper only reports null, so the load is repeated on a bare projector to see
        // the error itself.
        qcBeamProjector projector;
        projector.SetProperty("beam_template", KcValue(KcString(name.c_str())));
        // Read once and thrown away, so that an error left by the fit above does not pass for this
        // load's.
        KDebugLastError();
        EXPECT_FALSE(projector.Load(KcINIFile()));
        EXPECT_EQ(KDebugLastError(), static_cast<unsigned>(error_beam_template_not_beam)) << name;
        EXPECT_EQ(projector.Beam(), nullptr);
    }
}

TEST_F(BeamProjectorTest, ACopyHasABeamOfItsOwnAndTheBeamGoesWithTheProjector)
{
    qcBeamProjector* projector = FitAimedProjector("capacity=100\nbeam_power_drain=1\nmin_fire_energy=5\n");
    ASSERT_NE(projector, nullptr);
    // Set so that the copy's empty store means something: settings such as the least energy are
    // copied, the charge is not.
    projector->SetEnergy(50);
    std::unique_ptr<qcBeamProjector> copy(dynamic_cast<qcBeamProjector*>(projector->Clone()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->Beam(), nullptr);
    EXPECT_NE(copy->Beam(), projector->Beam());
    EXPECT_FLOAT_EQ(copy->Beam()->Length(), beam_length);
    EXPECT_FLOAT_EQ(copy->BeamLength(), beam_length);
    EXPECT_FLOAT_EQ(copy->MinFireEnergy(), 5);
    EXPECT_FLOAT_EQ(copy->Energy(), 0);
    // The ID is noted because the pointer cannot be used once the copy is gone. This beam never
    // fired, so it is in no world and the projector deletes it directly.
    const unsigned copied_beam = copy->Beam()->ID();
    copy.reset();
    EXPECT_EQ(KcRegistry::Instance().FindInstance(copied_beam), nullptr);

    projector->Simulate(tick);
    ASSERT_TRUE(IsBeamOut(*projector));
    const qcBeam* beam = projector->Beam();
    // Taken off the ship before it is deleted, so the ship is not left holding it.
    m_ship->RemoveSubsim(projector);
    delete projector;
    // The pointer is still good here: the beam is only flagged, and the world has not ticked
    // since.
    EXPECT_TRUE(beam->IsSimFlagSet(KiSim::sim_destroyed)) << "a beam out is left to its world to delete";
}

TEST_F(BeamProjectorTest, AShipAndItsBeamDeletedInOnePassOfTheWorldLeaveNothingBehind)
{
    // The clock and the game timer are needed because the deletion happens in the world's tick,
    // which runs on game time.
    KcTestClock clock;
    KnTimeWin32::GameTimerStart();
    KnTimeWin32::Tick();
    qcBeamProjector* projector = FitAimedProjector("capacity=100\nbeam_power_drain=1\n");
    ASSERT_NE(projector, nullptr);
    projector->SetEnergy(100);
    projector->Simulate(tick);
    ASSERT_TRUE(IsBeamOut(*projector));
    const unsigned beam = projector->Beam()->ID();
    const unsigned ship = m_ship->ID();
    // Both are only marked here and are deleted in the same pass below. The ship's projector still
    // refers to the beam, so neither may touch the other once it has gone.
    projector->Beam()->Destroy();
    m_ship->Destroy();
    // Keeps TearDown from using the ship, which the tick is about to delete.
    m_ship = nullptr;
    m_world.Start();
    clock.Advance(20);
    KnTimeWin32::Tick();
    m_world.Tick();
    EXPECT_EQ(KcRegistry::Instance().FindInstance(ship), nullptr);
    EXPECT_EQ(KcRegistry::Instance().FindInstance(beam), nullptr);
    KnTimeWin32::GameTimerStop();
}

TEST_F(BeamProjectorTest, AProjectorWhoseBeamWasDeletedIsLocked)
{
    qcBeamProjector* projector = FitAimedProjector("capacity=100\nbeam_power_drain=1\n");
    ASSERT_NE(projector, nullptr);
    projector->SetEnergy(100);
    // Deleted behind the projector's back. The projector notices: it refuses to fire although
    // charged and aimed, and its range is again the one it has without a beam.
    delete projector->Beam();
    EXPECT_EQ(projector->AttemptToActivateWeapon(tick), qiWeapon::FR_Locked);
    EXPECT_FALSE(projector->IsFiring());
    EXPECT_FLOAT_EQ(projector->Range(), 1500);
}

// Idle beams are in no world, so a network session that ends deletes those
// of cached ships: ships made from the cache must still get beams.
TEST_F(BeamProjectorTest, ACopyOfAProjectorWhoseBeamWasDeletedMakesItsOwnFromTheTemplate)
{
    qcBeamProjector* projector = FitProjector("capacity=100\nbeam_power_drain=1\n");
    ASSERT_NE(projector, nullptr);
    // The source has no beam left to copy, so the clone can only get one from the template, whose
    // name has to survive in the copy.
    delete projector->Beam();
    std::unique_ptr<qcBeamProjector> copy(dynamic_cast<qcBeamProjector*>(projector->Clone()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->Beam(), nullptr);
    EXPECT_FLOAT_EQ(copy->Beam()->Length(), beam_length);
    // Cloned from a copy that does have a beam, which must not be shared: each projector deletes
    // its own.
    std::unique_ptr<qcBeamProjector> second(dynamic_cast<qcBeamProjector*>(copy->Clone()));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Beam(), copy->Beam()) << "each copy has a beam of its own";
}

TEST_F(BeamProjectorTest, LinkedBeamsInChainKeepTheTurnWhileFiringAndIdleBeamsLeaveTheWorld)
{
    qcBeamProjector* first = FitProjector("capacity=100\nbeam_power_drain=50\n");
    qcBeamProjector* second = FitProjector("capacity=100\nbeam_power_drain=50\n");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The link is a subsim of the ship like the beams it joins, and it is the link that the player
    // selects, so neither beam fires unless given the turn.
    qcWeaponLink* link = new qcWeaponLink();
    link->SetLinkType(qcWeaponLink::LT_Beams);
    link->AddWeapon(*first);
    link->AddWeapon(*second);
    m_ship->AddSubsim(link);
    FlyAsPlayer(link->ID());
    first->SetEnergy(100);
    second->SetEnergy(100);
    // The projectors are simulated before the link, in the same order every time, as the expected
    // turns are counted in whole steps.
    const auto step = [&] {
        first->Simulate(tick);
        second->Simulate(tick);
        link->Simulate(tick);
    };
    step();
    EXPECT_TRUE(IsBeamOut(*second)) << "the turn starts after the last index";
    EXPECT_FALSE(IsBeamOut(*first));
    // At 5 a step the second beam has energy for many more ticks, so it could only lose the turn
    // by a wrong change in the link.
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_TRUE(IsBeamOut(*second)) << "a firing beam keeps the turn, tick " << i;
        EXPECT_FALSE(IsBeamOut(*first));
    }
    // Less than the 5 a step costs, so the burst ends in this step. The first beam takes over
    // within the same one, without a step in which no beam is out.
    second->SetEnergy(3);
    step();
    EXPECT_FALSE(IsBeamOut(*second)) << "its store ran dry";
    EXPECT_TRUE(IsBeamOut(*first)) << "the next in turn took over";
    // A refilled beam does not claim the turn back; it waits until the one now firing stops.
    second->SetEnergy(100);
    step();
    EXPECT_TRUE(IsBeamOut(*first)) << "and keeps the turn";
    EXPECT_FALSE(IsBeamOut(*second));
    // Both projectors are still charged, so only the released trigger can bring the beams in, and
    // it takes a single step.
    qcPlayerPilot::Instance()->SetWeaponFire(false);
    step();
    EXPECT_FALSE(IsBeamOut(*first)) << "released, no beam stays out";
    EXPECT_FALSE(IsBeamOut(*second));
}
}  // namespace
