/*
 * Exercises explosions, shockwaves and beams and reads the outcome from the sims struck and from
 * recorders. Explosions and shockwaves live by Simulate: the first step asks for the visual
 * effect, and later ones age the sim until it is destroyed. A beam lives by Think, which grows it
 * and deals with the touch that OnCollision noted before. Most tests call OnCollision directly
 * with a chosen point and normal; one lets the world find the touches. A GameSession must exist
 * where effects, camera shakes or the player's pilot are looked at, and a GameClock where damage
 * depends on the frame time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "CoreTesting.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/LineCollider.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Beam.h"
#include "game/core/Explosion.h"
#include "game/core/Shockwave.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// ---- Explosions ----

TEST(Explosion, ItsEffectFollowsItsSizeUnlessAKindIsGiven)
{
    // A kind of 0 leaves the choice to the size, with the change at exactly 150: 149.9 still gives
    // effect 1 and 150 gives effect 0. Any other kind given is used as it is, as the 500 with kind
    // 1 shows.
    const struct
    {
        float m_radius;
        unsigned m_kind, m_effect;
    } cases[] = {{100, 0, 1}, {149.9f, 0, 1}, {150, 0, 0}, {1000, 0, 0}, {100, 5, 5}, {500, 1, 1}};
    for (const auto& c : cases) {
        // Made anew for each case, so that the counts of effects and shakes start from nothing.
        // The session is declared before the world and so outlives the sims in it.
        GameSession session;
        GameWorld world;
        // Moves the origin away from zero, so that a position passed on unchanged would show: 130
        // - 100 gives the 30 expected in the shake.
        world.World().SetGraphicsFocus(tPosition(100, 0, 0));
        qcExplosion* explosion = world.Add(new qcExplosion(c.m_radius, c.m_kind), tPosition(130, 40, 0));
        explosion->Simulate(0.1f);
        const KcArray<EffectRecord::sEffect>& effects = session.Effects();
        ASSERT_EQ(effects.Count(), 1u) << c.m_radius;
        EXPECT_EQ(effects[0].m_kind, c.m_effect) << c.m_radius << " " << c.m_kind;
        EXPECT_EQ(effects[0].m_sim, explosion->ID());
        EXPECT_EQ(effects[0].m_scale, c.m_radius);
        // Shakes sit in a fixed set of slots, and a strength above zero marks one in use. All are
        // searched, so the test does not depend on which slot was taken.
        KcArray<qcDirector::sShake> shakes;
        for (unsigned i = 0; i < qcDirector::shake_slots; ++i) {
            if (qcDirector::Instance()->Shakes()[i].m_strength > 0)
                shakes.Add(qcDirector::Instance()->Shakes()[i]);
        }
        ASSERT_EQ(shakes.Count(), 1u);
        EXPECT_EQ(shakes[0].m_strength, 1.0f);
        EXPECT_EQ(shakes[0].m_duration, 1.0f);
        EXPECT_EQ(shakes[0].m_position, tVector(30, 40, 0)) << "relative to the world's origin";
        // A radius of 100 is felt out to 2500.
        EXPECT_EQ(shakes[0].m_radius, c.m_radius * 25);
        explosion->Simulate(0.1f);
        EXPECT_EQ(effects.Count(), 1u) << "only on the first step";
    }
}

TEST(Explosion, DriftsForTenSecondsThenGoesAndCannotBeHurt)
{
    GameWorld world;
    qcExplosion* explosion = world.Add(new qcExplosion(10, 0));
    EXPECT_TRUE(explosion->IsIndestructible());
    // Counts as killed from the start, although it stays in the world until its time is up.
    EXPECT_TRUE(explosion->IsKilled());
    EXPECT_EQ(explosion->CollisionMask(), 2u);
    EXPECT_TRUE(explosion->IsSimFlagSet(KiSim::sim_always_mobile));
    EXPECT_FALSE(explosion->IsSimFlagSet(KiSim::sim_transmit));
    explosion->SetVelocity(tVector(2, 0, 0));
    // 41 steps of 0.25 make 10.25 seconds: the first step starts the count and ten seconds follow.
    // At a speed of 2 that is a drift of 20.5.
    for (int i = 0; i < 41; ++i)
        explosion->Simulate(0.25f);
    EXPECT_FALSE(explosion->IsSimFlagSet(KiSim::sim_destroyed)) << "10 s after its first step";
    EXPECT_EQ(explosion->Position().x, 20.5);
    // The 42nd step passes the limit and destroys the sim before moving it, so the position stays
    // at 20.5.
    explosion->Simulate(0.25f);
    EXPECT_TRUE(explosion->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(explosion->Position().x, 20.5) << "no motion in its last step";
}

TEST(Explosion, NoEffectOutsideTheActiveWorld)
{
    GameSession session;
    // Never made the active world, unlike a GameWorld, which activates itself when constructed.
    KcWorld other;
    qcExplosion* explosion = new qcExplosion(10, 0);
    other.PlaceSim(explosion, tPosition(0, 0, 0));
    explosion->Simulate(0.1f);
    // It asks; the manager shows nothing outside the active world.
    ASSERT_EQ(session.Effects().Count(), 1u);
    EXPECT_EQ(session.Effects()[0].m_sim, explosion->ID());
    EXPECT_EQ(explosion->Avatar(), nullptr);
}

// ---- Shockwaves ----

qcShockwave* MakeShockwave(float final_radius, float lifetime, float damage_rate, float front_depth)
{
    // The caller owns the wave until it is added to a world. The values are set as properties, by
    // the names a template would use.
    qcShockwave* wave = new qcShockwave();
    wave->SetFinalRadius(final_radius);
    wave->SetProperty("lifetime", KcValue(lifetime));
    wave->SetProperty("initial_damage_rate", KcValue(damage_rate));
    wave->SetProperty("front_depth", KcValue(front_depth));
    return wave;
}

TEST(Shockwave, GrowsLinearlyToItsFinalRadiusAndGoesAtTheEndOfItsLife)
{
    GameSession session;
    GameWorld world;
    qcShockwave* wave = world.Add(MakeShockwave(1000, 2, 0, 0.1f));
    EXPECT_EQ(wave->Type(), qiSim::T_None);
    EXPECT_EQ(wave->CollisionMask(), 2u);
    // Half of the lifetime of 2 gives half of the final radius, and the collider has to grow along
    // with it, or the wave would touch nothing at its visible edge.
    wave->Simulate(1.0f);
    EXPECT_EQ(wave->Radius(), 500.0f);
    const KcSphereCollider* sphere = dynamic_cast<const KcSphereCollider*>(wave->Collider());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->Radius(), 500.0f);
    ASSERT_EQ(session.Effects().Count(), 1u);
    EXPECT_EQ(session.Effects()[0].m_kind, 7u);
    // Without effect scenes nothing spawned: an avatar of the test's shows the scaling.
    ASSERT_EQ(wave->Avatar(), nullptr);
    wave->AttachAvatar(new KcSceneNode());
    wave->UpdateAvatar();
    EXPECT_EQ(wave->Avatar()->Scale(), tVector(500, 500, 500));
    // The age is now exactly the lifetime, which does not yet end the wave; the next 0.01 second
    // does.
    wave->Simulate(1.0f);
    EXPECT_FALSE(wave->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(session.Effects().Count(), 1u) << "added once";
    wave->Simulate(0.01f);
    EXPECT_TRUE(wave->IsSimFlagSet(KiSim::sim_destroyed));
}

TEST(Shockwave, AnAntimatterWaveShowsItsOwnEffect)
{
    GameSession session;
    GameWorld world;
    qcShockwave* wave = world.Add(MakeShockwave(10, 1, 0, 0));
    // Set before the first step, since that is when the effect is asked for; it changes the kind
    // from 7 to 8.
    wave->SetProperty("antimatter", KcValue(true));
    wave->Simulate(0.1f);
    ASSERT_EQ(session.Effects().Count(), 1u);
    EXPECT_EQ(session.Effects()[0].m_kind, 8u);
}

TEST(Shockwave, ASimAtItsCentreIsNeitherHurtNorPushed)
{
    GameClock clock;
    GameWorld world;
    qcShockwave* wave = world.Add(MakeShockwave(1000, 2, 100, 0.1f));
    wave->Simulate(1.0f);
    // The wave's radius is 500 by now, so a sim at the centre is far behind the front. It also has
    // no direction to be pushed in, its distance being zero.
    qiSim* inside = world.Add(MakeTarget(), tPosition(0, 0, 0));
    // Set by hand as if the sim had been marked in a collision; the wave has to take the mark off
    // again, since passing through a wave is no impact.
    inside->SetSimFlag(KiSim::sim_collided);
    wave->OnCollision(*inside, tPosition(0, 0, 0), tVector(1, 0, 0));
    EXPECT_EQ(inside->HitPoints(), 1000.0f);
    EXPECT_EQ(inside->Velocity(), tVector(0, 0, 0));
    EXPECT_FALSE(inside->IsSimFlagSet(KiSim::sim_collided));
    EXPECT_FALSE(inside->WasAttacked(false));
}

TEST(Shockwave, TheFrontHurtsMoreAsItAgesAndPushesOutward)
{
    GameClock clock;
    GameWorld world;
    qcShockwave* wave = world.Add(MakeShockwave(1000, 2, 100, 0.1f));
    wave->Simulate(1.0f);
    // At 480 the sim lies just inside the wave's radius of 500, within the front.
    qiSim* front = world.Add(MakeTarget(), tPosition(0, 480, 0));
    wave->OnCollision(*front, tPosition(0, 480, 0), tVector(0, 1, 0));
    // Half the lifetime has passed, so half the damage rate applies over one clock step of 0.1
    // second: 0.5 x 100 x 0.1 = 5 hit points. The time comes from the game clock and not from the
    // step given to Simulate.
    EXPECT_NEAR(front->HitPoints(), 1000 - 0.5f * 100 * GameClock::Step(), 1e-4f);
    EXPECT_EQ(front->LastAggressor(false), wave->ID());
    EXPECT_TRUE(front->WasAttacked(false));
    // Here 1000 x 0.5 / 2 = 250. The push brings the outward speed up to this value.
    EXPECT_NEAR(front->Velocity().y, 250.0f, 1e-3f) << "final radius x 0.5 / lifetime";
    EXPECT_NEAR(front->Velocity().x, 0.0f, 1e-6f);

    qiSim* fast = world.Add(MakeTarget(), tPosition(480, 0, 0));
    // 400 outward is more than the 250 the wave would give, so nothing is changed, the sideways 30
    // included.
    fast->SetVelocity(tVector(400, 30, 0));
    wave->OnCollision(*fast, tPosition(480, 0, 0), tVector(1, 0, 0));
    EXPECT_EQ(fast->Velocity(), tVector(400, 30, 0)) << "already faster outward";

    qiSim* inward = world.Add(MakeTarget(), tPosition(-480, 0, 0));
    // Outward is -x on this side, so the sim starts by moving inward at 100 and has to end at
    // -250: the speed is set to the wave's and not added to what it had.
    inward->SetVelocity(tVector(100, 0, 0));
    wave->OnCollision(*inward, tPosition(-480, 0, 0), tVector(-1, 0, 0));
    EXPECT_NEAR(inward->Velocity().x, -250.0f, 1e-3f);
}

TEST(Shockwave, ShakesThePlayersViewOnlyFromTheShakenCamera)
{
    GameClock clock;
    GameSession session;
    GameWorld world;
    qcShockwave* wave = world.Add(MakeShockwave(1000, 2, 0, 0.1f));
    wave->Simulate(1.0f);
    qcShip* ship = world.Add(new qcShip(), tPosition(490, 0, 0));
    // The shake depends on the touched sim being the player's ship, so the pilot needs one; the
    // wave's damage rate is 0 and plays no part.
    qcPlayerPilot::Instance()->SetShip(ship);
    qcDirector* director = qcDirector::Instance();
    ASSERT_EQ(director->Camera(), qcDirector::CAM_Internal) << "a flight starts in the cockpit";
    wave->OnCollision(*ship, ship->Position(), tVector(1, 0, 0));
    EXPECT_NEAR(director->AmbientShake(), 0.7f, 1e-6f);
    director->SetFocus(ship);
    director->ChangeCamera(qcDirector::CAM_Chase);
    ASSERT_EQ(director->Camera(), qcDirector::CAM_Chase);
    wave->OnCollision(*ship, ship->Position(), tVector(1, 0, 0));
    EXPECT_NEAR(director->AmbientShake(), 0.7f, 1e-6f) << "not from the chase camera";
    // Taken back before the test ends, as the world goes before the session and would delete the
    // ship while the pilot still held it.
    qcPlayerPilot::Instance()->SetShip(nullptr);
}

TEST(Shockwave, AShockwaveOfNoLifetimeTouchesNothing)
{
    GameClock clock;
    GameWorld world;
    // With a lifetime of 0 the push, which divides by the lifetime, would have no value. The touch
    // must therefore be dropped before any of it is worked out, and the first step ends the wave.
    qcShockwave* wave = world.Add(MakeShockwave(1000, 0, 100, 0.1f));
    qiSim* sim = world.Add(MakeTarget(), tPosition(10, 0, 0));
    wave->OnCollision(*sim, sim->Position(), tVector(1, 0, 0));
    EXPECT_EQ(sim->HitPoints(), 1000.0f);
    EXPECT_EQ(sim->Velocity(), tVector(0, 0, 0));
    wave->Simulate(0.1f);
    EXPECT_TRUE(wave->IsSimFlagSet(KiSim::sim_destroyed));
}

// ---- Beams ----

class BeamTest : public TemplateSimTest
{
protected:
    // Gives up ownership: the caller hands the beam to a world or wraps it in a smart pointer. It
    // is null if the template does not load.
    qcBeam* MakeBeam() { return Load<qcBeam>("qcBeam", "length=1000\npenetration=2\ndamage_rate=50\n").release(); }

    GameClock m_clock;
};

TEST_F(BeamTest, LoadsAsAShortLineThatGrowsToItsFullLengthInThreeQuartersOfASecond)
{
    std::unique_ptr<qcBeam> beam(MakeBeam());
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->Type(), qiSim::T_Weapon);
    EXPECT_EQ(beam->LoadedDamageRate(), 50.0f);
    const KcLineCollider* line = dynamic_cast<const KcLineCollider*>(beam->Collider());
    ASSERT_NE(line, nullptr);
    // A beam starts at a hundredth of its length, 10 of 1000.
    EXPECT_NEAR(line->Length(), 10.0f, 1e-4f);
    // 0.375 is half of the 0.75 seconds, so half is added to the starting 0.01, which makes 0.51.
    // The line's half-length is then 0.51 x 500 = 255.
    beam->Think(0.375f);
    EXPECT_NEAR(beam->Extension(), 0.51f, 1e-5f);
    EXPECT_NEAR(line->HalfLength(), 255.0f, 1e-2f);
    // Far more time than is left to grow, so this shows the extension being held at 1.
    beam->Think(1.0f);
    EXPECT_EQ(beam->Extension(), 1.0f);
    EXPECT_EQ(line->HalfLength(), 500.0f);
    beam->ResetExtension();
    EXPECT_EQ(beam->Extension(), 0.01f);

    std::unique_ptr<qcBeam> clone(dynamic_cast<qcBeam*>(beam->Clone()));
    // The radius is the full length even while the line is short, so the beam need not change its
    // bounds as it grows.
    EXPECT_EQ(clone->Radius(), 1000.0f);
    EXPECT_NEAR(dynamic_cast<const KcLineCollider*>(clone->Collider())->HalfLength(), 5.0f, 1e-4f);
    EXPECT_EQ(clone->Aggressor(), 0u);
}

TEST_F(BeamTest, OnlyTheNearerOfTwoTouchesIsHurtAndTheBeamIsCutThere)
{
    GameWorld world;
    qcBeam* beam = world.Add(MakeBeam());
    qiSim* near = world.Add(MakeTarget(), tPosition(0, 0, 300));
    qiSim* far = world.Add(MakeTarget(), tPosition(0, 0, 600));
    // The nearer touch comes between two farther ones, so neither the first nor the last can be
    // the one picked. OnCollision only notes the touch; nobody is hurt until the Think below.
    beam->OnCollision(*far, tPosition(0, 0, 590), tVector(0, 0, -1));
    beam->OnCollision(*near, tPosition(0, 0, 290), tVector(0, 0, -1));
    beam->OnCollision(*far, tPosition(0, 0, 595), tVector(0, 0, -1));
    beam->Think(0.2f);
    EXPECT_NEAR(near->HitPoints(), 1000 - 0.2f * 50, 1e-3f);
    EXPECT_EQ(far->HitPoints(), 1000.0f);
    // Cut at the touch at 290 of 1000. It is the contact point that counts, not the sim's centre
    // at 300.
    EXPECT_NEAR(beam->Extension(), 0.29f, 1e-5f);
    // No touch was noted since the last Think, so the old one must not be charged again.
    beam->Think(0.2f);
    EXPECT_NEAR(near->HitPoints(), 1000 - 0.2f * 50, 1e-3f) << "a touch is dealt with once";
}

// The world's collision pass records the touches; the next think deals with
// the nearer one only. The beam is a clone of its cached prototype, as the
// game makes them, which reaches its whole length.
TEST_F(BeamTest, InAWorldOnlyTheNearerOfTwoSimsOnTheBeamIsHurt)
{
    KiSim::CreateCache();
    GameWorld world;
    qcBeam* beam = world.Add(MakeBeam());
    qiSim* near = world.Add(MakeTarget(), tPosition(0, 0, 300));
    qiSim* far = world.Add(MakeTarget(), tPosition(0, 0, 600));
    // 50 to the side with a collider of radius 5: nearer along the beam than the others, yet clear
    // of the line.
    qiSim* aside = world.Add(MakeTarget(), tPosition(50, 0, 100));
    // Kept where they are: a sim that comes into range inside another is
    // otherwise moved clear of it.
    for (qiSim* sim : {near, far, aside}) {
        sim->AttachCollider(new KcSphereCollider(5.0f));
        sim->SetSimFlag(KiSim::sim_keep_position);
    }
    // Grown to full length before the world starts, so that the far sim at 600 is within reach and
    // stays unhurt only because the near one is in the way.
    beam->Think(1.0f);
    ASSERT_EQ(beam->Extension(), 1.0f);
    world.World().Start();
    // More than one tick is needed, since a touch found in one tick is dealt with by the Think
    // after it.
    for (int tick = 0; tick < 3; ++tick) {
        m_clock.Advance();
        world.World().Tick();
    }
    EXPECT_LT(near->HitPoints(), 1000.0f);
    EXPECT_EQ(far->HitPoints(), 1000.0f);
    EXPECT_EQ(aside->HitPoints(), 1000.0f);
    // The near sim's sphere of radius 5 around 300 is met at 295.
    EXPECT_NEAR(beam->Extension() * beam->Length(), 295.0f, 1.0f) << "cut where it meets the near sim";
}

TEST_F(BeamTest, HighArmourTurnsMostOfTheBeamAway)
{
    GameWorld world;
    qcBeam* beam = world.Add(MakeBeam());
    qiSim* armoured = world.Add(MakeTarget(), tPosition(0, 0, 100));
    armoured->SetArmour(30);
    beam->OnCollision(*armoured, tPosition(0, 0, 100), tVector(0, 0, -1));
    beam->Think(1.0f);
    // Of the 50 points a second, half gets through at armour 30. At 60 it is one eighth, 6.25, so
    // the damage falls faster than the armour rises.
    EXPECT_NEAR(armoured->HitPoints(), 1000 - 25, 1e-3f) << "penetration 2 counts as 15";
    armoured->SetArmour(60);
    beam->OnCollision(*armoured, tPosition(0, 0, 100), tVector(0, 0, -1));
    beam->Think(1.0f);
    EXPECT_NEAR(armoured->HitPoints(), 1000 - 25 - 6.25f, 1e-3f);
}

TEST_F(BeamTest, ABeamThatTouchesNothingHurtsNobody)
{
    GameSession session;
    GameWorld world;
    qcBeam* beam = world.Add(MakeBeam());
    qiSim* sim = world.Add(MakeTarget(), tPosition(0, 0, 100));
    // One second in all, enough for the beam to grow past the sim at 100. Reaching a sim does no
    // harm by itself: no touch was noted, so there is no damage, no cut and no mark.
    for (int i = 0; i < 10; ++i)
        beam->Think(0.1f);
    EXPECT_EQ(beam->Extension(), 1.0f);
    EXPECT_EQ(sim->HitPoints(), 1000.0f);
    EXPECT_EQ(session.Effects().Count(), 0u);
}

TEST_F(BeamTest, AHitLeavesAMarkOnTheSimStruck)
{
    GameSession session;
    GameWorld world;
    qcBeam* beam = world.Add(MakeBeam());
    qiSim* sim = world.Add(MakeTarget(), tPosition(0, 0, 100));
    beam->OnCollision(*sim, tPosition(0, 0, 95), tVector(0, 0, -1));
    beam->Think(0.1f);
    const KcArray<EffectRecord::sEffect>& effects = session.Effects();
    ASSERT_EQ(effects.Count(), 1u);
    EXPECT_EQ(effects[0].m_kind, 4u);
    EXPECT_EQ(effects[0].m_sim, sim->ID());
    // The touch at 95 in the world less the sim's 100 gives -5, so the mark can move along with
    // the sim.
    EXPECT_EQ(effects[0].m_position, tVector(0, 0, -5)) << "in the struck sim's frame";
}

TEST_F(BeamTest, NeverTouchesItsFirerNorItsFirersParentOrChildren)
{
    GameWorld world;
    qcBeam* beam = world.Add(MakeBeam());
    const FirerFamily family(world);
    // The beam knows its firer by ID only, and the relatives are found through it; with no
    // aggressor set there would be nobody to spare.
    beam->SetAggressor(family.m_firer->ID());
    EXPECT_FALSE(beam->CanCollideWith(*family.m_firer));
    EXPECT_FALSE(beam->CanCollideWith(*family.m_turret));
    EXPECT_FALSE(beam->CanCollideWith(*family.m_carrier));
    EXPECT_TRUE(beam->CanCollideWith(*family.m_stranger));
}
}  // namespace
