/*
 * Checks how bullets, rockets and counter-measures age, grow, strike and disappear. A test loads a
 * template from a property string, fires a clone of it, drives the clone through direct Simulate,
 * OnLaunch or OnCollision calls, and then reads its state or that of the sims around it. The tests
 * pick the number and size of the steps, so the expected ages, lengths and speeds follow from them
 * by arithmetic. A bullet leaves its first step out of its age while rockets and counter-measures
 * count it, and the loops depend on that difference. The counter-measure tests build on the same
 * fixture and add a shared world and a launching ship.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CoreTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/world/LineCollider.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGenericUnitQuaternion<float> tQuaternion;

class ProjectileTest : public TemplateSimTest
{
protected:
    // A clone of a loaded template, as weapons make them.
    template<class T>
    T* Fire(const std::string& class_name, const std::string& properties)
    {
        std::unique_ptr<T> prototype = Load<T>(class_name, properties);
        // The prototype dies on return, so only the clone survives, as a raw pointer. The tests
        // either wrap it in a unique_ptr or hand it to a GameWorld. A template that does not load
        // gives null.
        return prototype ? dynamic_cast<T*>(prototype->Clone()) : nullptr;
    }
    qcBullet* Bullet(const std::string& properties) { return Fire<qcBullet>("qcBullet", properties); }

    // As a fixture member it exists before the test body runs and outlives the worlds and
    // projectiles made there.
    GameClock m_clock;
};

TEST_F(ProjectileTest, NeverHitsItsFirerNorTheFirersParentOrChildren)
{
    GameWorld world;
    qcBullet* bullet = world.Add(Bullet("damage=10\nlength=5\nlifetime=9\n"));
    const FirerFamily family(world);
    // The same sim is asked about before and after SetAggressor, which shows that the exemption
    // comes from the firer's ID and not from the sim itself.
    EXPECT_TRUE(bullet->CanCollideWith(*family.m_firer)) << "no firer yet";
    bullet->SetAggressor(family.m_firer->ID());
    EXPECT_FALSE(bullet->CanCollideWith(*family.m_firer));
    EXPECT_FALSE(bullet->CanCollideWith(*family.m_turret));
    EXPECT_FALSE(bullet->CanCollideWith(*family.m_carrier));
    EXPECT_TRUE(bullet->CanCollideWith(*family.m_stranger));
}

TEST_F(ProjectileTest, TemplatesLoadAndClonesStartAfresh)
{
    std::unique_ptr<qcBullet> bullet(Bullet("damage=400\nlength=20\nspeed=1000\nhalf_time=3\nbypass_shields=1\n"
                                            "penetration=2\nantimatter_based=1\nlifetime=4\n"));
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->Type(), qiSim::T_Weapon);
    EXPECT_EQ(bullet->SensorType(), 0u);
    EXPECT_EQ(bullet->CollisionMask(), 2u);
    // 400 damage gives a mass of 4, so a bullet's mass is a hundredth of its damage and needs no
    // property of its own.
    EXPECT_NEAR(bullet->Mass(), 4.0f, 1e-6f) << "damage x mass scale";
    EXPECT_NEAR(bullet->MomentOfInertia().m11, 640.0f, 1e-3f);
    EXPECT_TRUE(bullet->IsAntimatterBasedWeapon());
    EXPECT_TRUE(bullet->BypassesShields());
    EXPECT_EQ(bullet->HalfTime(), 3.0f);
    EXPECT_EQ(bullet->Aggressor(), 0u);
    // The clone may start at any fraction from 0.05 to 0.15 of its tracer, so later checks work
    // from the value read back, not from a fixed one.
    EXPECT_GE(bullet->Extension(), 0.05f);
    EXPECT_LE(bullet->Extension(), 0.15f);
    const KcLineCollider* line = dynamic_cast<const KcLineCollider*>(bullet->Collider());
    ASSERT_NE(line, nullptr);
    // The half length is negative because the line runs backwards from the bullet. With an
    // extension of 0.1 and a length of 20 it is -1, and the radius covers the full 2 m.
    EXPECT_NEAR(line->HalfLength(), -0.5f * bullet->Extension() * 20, 1e-5f) << "trailing the bullet";
    EXPECT_NEAR(bullet->Radius(), bullet->Extension() * 20, 1e-5f);

    std::unique_ptr<qcRocket> rocket(Fire<qcRocket>("qcRocket", "acceleration=50\ndamage=3\n"));
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->Acceleration(), 50.0f);
    EXPECT_FALSE(rocket->IsIgnited());
    EXPECT_FALSE(rocket->IsAntimatterBasedWeapon());
    std::unique_ptr<qcCounterMeasure> decoy(Fire<qcCounterMeasure>("qcCounterMeasure", "engage_time=2\n"));
    ASSERT_NE(decoy, nullptr);
    EXPECT_EQ(decoy->EngageTime(), 2.0f);
    // The countdown stays at zero until OnLaunch copies the engage time into it, so cloning alone
    // does not arm the decoy.
    EXPECT_EQ(decoy->EngageCountdown(), 0.0f);
    decoy->OnLaunch();
    EXPECT_EQ(decoy->EngageCountdown(), 2.0f);
}

// Ages reached in steps of 0.5 s after the first, uncounted step.
TEST_F(ProjectileTest, DamageHalvesEveryHalfTimeOnceTheFirstHasPassed)
{
    // With a half time of 2 s the damage is still whole at ages 0.5 and 2, and halves for each
    // further 2 s: 40 at age 4 and 20 at age 6.
    const struct
    {
        int m_steps;
        float m_taken;
    } cases[] = {{1, 80}, {4, 80}, {8, 40}, {12, 20}};
    for (const auto& c : cases) {
        GameWorld world;
        qcBullet* bullet = world.Add(Bullet("damage=80\nlength=5\nhalf_time=2\nlifetime=100\nspeed=10\n"));
        qiSim* target = world.Add(MakeTarget(), tPosition(0, 0, 100));
        // The loop runs m_steps + 1 times because the first step adds nothing to the age. Four
        // counted steps therefore take five calls and give an age of 2 s.
        for (int i = 0; i <= c.m_steps; ++i)
            bullet->Simulate(0.5f);
        // Multiples of 0.5 are exact in binary, so the age can be compared without a tolerance.
        EXPECT_EQ(bullet->Age(), 0.5f * c.m_steps);
        bullet->OnCollision(*target, tPosition(0, 0, 99), tVector(0, 0, -1));
        EXPECT_NEAR(target->HitPoints(), 1000 - c.m_taken, 1e-3f) << "age " << bullet->Age();
        EXPECT_TRUE(bullet->IsSimFlagSet(KiSim::sim_destroyed | KiSim::sim_no_collision));
    }
}

TEST_F(ProjectileTest, TheTracerReachesItsFullLengthAtThreeQuartersOfTheSpeed)
{
    // 300 m at 1000 m/s: full after 0.4 s, whatever the clone's start.
    std::unique_ptr<qcBullet> bullet(Bullet("damage=1\nlength=300\nspeed=1000\nlifetime=10\n"));
    const float start = bullet->Extension();
    bullet->Simulate(0.1f);
    EXPECT_EQ(bullet->Extension(), start) << "no growth in the first step";
    EXPECT_EQ(bullet->Age(), 0.0f) << "no ageing in the first step";
    // Each step adds 0.75 x 1000 x 0.1 / 300 = 0.25 to the extension, so three of them add 0.75.
    // From the highest start of 0.15 that makes 0.9, still short of full.
    for (int i = 0; i < 3; ++i)
        bullet->Simulate(0.1f);
    EXPECT_NEAR(bullet->Extension(), start + 0.75f, 1e-5f);
    EXPECT_LT(bullet->Extension(), 1.0f) << "not full at 0.3 s";
    // The fourth growing step would pass 1 from any start, for example 0.05 + 1.0, and the
    // extension is held at exactly 1.
    bullet->Simulate(0.1f);
    EXPECT_EQ(bullet->Extension(), 1.0f);
    const KcLineCollider* line = dynamic_cast<const KcLineCollider*>(bullet->Collider());
    EXPECT_EQ(line->HalfLength(), -150.0f);
    EXPECT_EQ(bullet->Radius(), 300.0f);

    // A short round travels farther in one step than its tracer is long.
    std::unique_ptr<qcBullet> shell(Bullet("damage=1\nlength=10\nspeed=1000\nlifetime=10\n"));
    // The first step changes nothing, so a second one is needed before the length can be seen to
    // grow.
    shell->Simulate(0.1f);
    shell->Simulate(0.1f);
    EXPECT_EQ(shell->Extension(), 1.0f);
    // The bullet covers 100 m in the step and its tracer only 10 m. The line takes the longer of
    // the two, so that a target lying between two positions is not skipped.
    EXPECT_EQ(dynamic_cast<const KcLineCollider*>(shell->Collider())->HalfLength(), -50.0f);
    EXPECT_EQ(shell->Radius(), 100.0f);
}

TEST_F(ProjectileTest, ARoundWithoutTracerIsWholeAtOnceAndABadOneDoesNotLoad)
{
    // A zero length must not upset the growth, which is measured against the length. The round is
    // simply full after its first growing step, and its collider spans the 100 m it flew.
    std::unique_ptr<qcBullet> bullet(Bullet("damage=1\nlength=0\nspeed=1000\nlifetime=10\n"));
    ASSERT_NE(bullet, nullptr);
    bullet->Simulate(0.1f);
    bullet->Simulate(0.1f);
    EXPECT_EQ(bullet->Extension(), 1.0f);
    EXPECT_EQ(bullet->Radius(), 100.0f);
    // Infinity and not-a-number make the whole template fail to load, so no clone can carry them
    // into the arithmetic.
    EXPECT_EQ(Load<qcBullet>("qcBullet", "length=inf\n"), nullptr);
    EXPECT_EQ(Load<qcBullet>("qcBullet", "half_time=nan\n"), nullptr);
}

// The tracer ends at the bullet and stretches back along its path.
TEST_F(ProjectileTest, TheTracerIsDrawnBehindTheBulletFromTheWorldsOrigin)
{
    GameWorld world;
    world.World().SetGraphicsFocus(tPosition(100, 0, 0));
    qcBullet* bullet = world.Add(Bullet("damage=1\nlength=200\nspeed=1000\nlifetime=10\n"), tPosition(130, 40, 500));
    bullet->AttachAvatar(new KcSceneNode());
    bullet->SetVelocity(tVector(0, 0, 1000));
    bullet->Simulate(0.1f);
    // One long step fills the tracer, as 0.75 x 1000 x 1 / 200 is well over 1. It also moves the
    // bullet from z 500 to 1500; the step before it moved nothing.
    bullet->Simulate(1.0f);
    ASSERT_EQ(bullet->Extension(), 1.0f);
    bullet->UpdateAvatar();
    // The focus is subtracted from the position, so x 130 becomes 30, and the avatar then sits one
    // tracer length of 200 m behind the bullet.
    EXPECT_EQ(bullet->Avatar()->Position(), tVector(30, 40, 1500 - 200));
    EXPECT_EQ(bullet->Avatar()->Scale(), tVector(1, 1, 1));
}

TEST_F(ProjectileTest, AProjectileGoesOnceItOutlivesItsLifetime)
{
    // The rocket goes when its age exceeds its lifetime, not when it equals it. With a lifetime of
    // 1 it lives through ages 0.25 to 1.0, four steps, and goes at 1.25; with 0.9 it goes at 1.0
    // after three.
    const struct
    {
        float m_lifetime;
        int m_steps_lived;
    } cases[] = {{0, 0}, {1, 4}, {0.9f, 3}};
    for (const auto& c : cases) {
        std::unique_ptr<qcRocket> rocket(Fire<qcRocket>("qcRocket", "lifetime=" + std::to_string(c.m_lifetime)));
        int steps = 0;
        // The first step is taken in the loop's initialiser, so a rocket destroyed by it counts as
        // having lived zero steps.
        for (rocket->Simulate(0.25f); !rocket->IsSimFlagSet(KiSim::sim_destroyed); rocket->Simulate(0.25f))
            ++steps;
        EXPECT_EQ(steps, c.m_steps_lived) << c.m_lifetime;
    }
}

TEST_F(ProjectileTest, ARocketIgnitesAtTheFirstStepPastSixTenthsOfASecond)
{
    // The age must pass 0.6 s, not just reach it: two steps of 0.3 s are not enough, so that case
    // ignites in the third, like 0.25 s steps, which reach 0.75.
    const struct
    {
        float m_dt;
        int m_ignition_step;
    } cases[] = {{0.25f, 3}, {0.3f, 3}, {0.7f, 1}};
    for (const auto& c : cases) {
        GameWorld world;
        qcRocket* rocket = world.Add(Fire<qcRocket>("qcRocket", "acceleration=100\nlifetime=10\n"));
        rocket->SetVelocity(tVector(0, 0, 20));
        int step = 0;
        // The limit of ten steps ends the loop if the motor never lights, and the step count below
        // then fails.
        while (!rocket->IsIgnited() && step < 10) {
            rocket->Simulate(c.m_dt);
            ++step;
            EXPECT_EQ(rocket->Velocity(), tVector(0, 0, 20)) << "coasting until it ignites";
        }
        EXPECT_EQ(step, c.m_ignition_step) << c.m_dt;
        EXPECT_EQ(rocket->Velocity(), tVector(0, 0, 20)) << "the motor pushes from the next step";
        const double z = rocket->Position().z;
        rocket->Simulate(c.m_dt);
        EXPECT_NEAR(rocket->Velocity().z, 20 + 100 * c.m_dt, 1e-4f);
        // The new speed already applies to the whole step. At 0.25 s the speed rises from 20 to 45
        // and the rocket moves 45 x 0.25 = 11.25 m.
        EXPECT_NEAR(rocket->Position().z - z, (20 + 100 * c.m_dt) * c.m_dt, 1e-4);
    }
}

TEST_F(ProjectileTest, ARocketHitDealsItsWholeDamageAndCountsAsAMissileHit)
{
    GameSession session;
    GameWorld world;
    qiSim* firer = world.Add(MakeTarget());
    qiSim* target = world.Add(MakeTarget(), tPosition(0, 0, 100));
    qcRocket* rocket = world.Add(Fire<qcRocket>("qcRocket", "damage=30\nlifetime=10\n"), tPosition(0, 0, 90));
    rocket->SetAggressor(firer->ID());
    // Twenty steps make an age of exactly 10 s, which equals the lifetime and so leaves the rocket
    // alive for the hit.
    for (int i = 0; i < 20; ++i)
        rocket->Simulate(0.5f);
    rocket->OnCollision(*target, tPosition(0, 0, 99), tVector(0, 0, -1));
    EXPECT_EQ(target->HitPoints(), 970.0f) << "no decay with age";
    EXPECT_TRUE(rocket->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(firer->ID()).m_missiles_hit, 1u);
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(firer->ID()).m_shots_hit, 0u);
    EXPECT_EQ(session.Effects().Count(), 0u) << "no impact mark";
}

// ---- Impact marks ----

TEST_F(ProjectileTest, OnlyAHitThatHurtsOrStrikesTheIndestructibleLeavesAMark)
{
    // A mark of -1 stands for no effect at all. The indestructible target is struck with zero
    // damage, so its mark cannot come from being hurt.
    const struct
    {
        const char* m_what;
        float m_damage;
        bool m_indestructible, m_server;
        qiSim::eType m_type;
        int m_mark;
    } cases[] = {{"a hurting hit", 10, false, false, qiSim::T_Probe, qcVisualEffects::VE_BulletHit},
                 {"a harmless hit", 0, false, false, qiSim::T_Probe, -1},
                 {"the indestructible", 0, true, false, qiSim::T_Probe, qcVisualEffects::VE_BulletHit},
                 {"an asteroid", 10, false, false, qiSim::T_Asteroid, qcVisualEffects::VE_AsteroidHit},
                 {"on a server", 10, false, true, qiSim::T_Probe, -1}};
    for (const auto& c : cases) {
        GameSession session;
        FakeNetworkSession network(c.m_server, false);
        GameWorld world;
        qiSim* firer = world.Add(MakeTarget());
        qiSim* target = world.Add(MakeTarget(), tPosition(0, 0, 100));
        target->SetType(c.m_type);
        target->SetIndestructible(c.m_indestructible);
        qcBullet* bullet =
            world.Add(Bullet("length=5\nlifetime=10\ndamage=" + std::to_string(c.m_damage)), tPosition(0, 0, 95));
        bullet->SetAggressor(firer->ID());
        bullet->OnCollision(*target, tPosition(0, 0, 99), tVector(0, 0, -1));
        const KcArray<EffectRecord::sEffect>& effects = session.Effects();
        ASSERT_EQ(effects.Count(), c.m_mark < 0 ? 0u : 1u) << c.m_what;
        if (c.m_mark >= 0) {
            EXPECT_EQ(effects[0].m_kind, static_cast<unsigned>(c.m_mark)) << c.m_what;
            EXPECT_EQ(effects[0].m_sim, target->ID());
        }
        // The hit is scored even when it does no harm, but not on a server.
        EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(firer->ID()).m_shots_hit, c.m_server ? 0u : 1u)
            << c.m_what;
        // The cue is recorded in every case, including the harmless hit and the server, where no
        // mark appears.
        ASSERT_EQ(CueRecord::Entries().Count(), 1u);
        EXPECT_EQ(CueRecord::Entries()[0].m_event, 7u);
    }
}

// ---- Counter-measures ----

class CounterMeasureTest : public ProjectileTest
{
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_ship = m_world.Add(MakeTarget());
    }

    // The firer is set before OnLaunch, and the decoy later lures only missiles that are aimed at
    // this firer.
    qcCounterMeasure* Launch(const std::string& properties, const tPosition& at)
    {
        qcCounterMeasure* decoy = m_world.Add(Fire<qcCounterMeasure>("qcCounterMeasure", properties), at);
        decoy->SetAggressor(m_ship->ID());
        decoy->OnLaunch();
        return decoy;
    }
    qcSimTrackingMissile* Missile(float level, unsigned target)
    {
        // All missiles start at z 1000 and are never simulated, so their distance to a decoy stays
        // as placed.
        qcSimTrackingMissile* missile = m_world.Add(new qcSimTrackingMissile(), tPosition(0, 0, 1000));
        missile->SetProperty("level", KcValue(level));
        missile->SetTarget(target);
        return missile;
    }

    GameWorld m_world;
    qiSim* m_ship = nullptr;
};

TEST_F(CounterMeasureTest, LuresMissilesOnceInTheStepItsCountdownRunsOut)
{
    qcCounterMeasure* decoy = Launch("engage_time=5\nlifetime=60\n", tPosition(0, 0, 100));
    qcSimTrackingMissile* early = Missile(0, m_ship->ID());
    qcSimTrackingMissile* stranger = Missile(0, early->ID());
    for (int i = 0; i < 4; ++i)
        decoy->Simulate(1.0f);
    EXPECT_EQ(early->Target(), m_ship->ID()) << "still counting down";
    decoy->Simulate(1.0f);
    EXPECT_EQ(early->Target(), decoy->ID());
    EXPECT_EQ(early->DecoyedFrom(), m_ship->ID());
    EXPECT_EQ(stranger->Target(), early->ID()) << "aimed at another sim";
    // This missile is aimed at the right ship but appears one step too late, so it keeps its
    // target although the decoy is still there.
    qcSimTrackingMissile* late = Missile(0, m_ship->ID());
    decoy->Simulate(1.0f);
    EXPECT_EQ(late->Target(), m_ship->ID()) << "only in the step the countdown crosses zero";
}

TEST_F(CounterMeasureTest, DestroyedBeforeItEngagesItLuresNothing)
{
    qcCounterMeasure* decoy = Launch("engage_time=5\nlifetime=1.5\n", tPosition(0, 0, 100));
    qcSimTrackingMissile* missile = Missile(0, m_ship->ID());
    int steps = 0;
    for (; !decoy->IsSimFlagSet(KiSim::sim_destroyed); ++steps)
        decoy->Simulate(1.0f);
    // The ages are 1 and 2 s, and 2 exceeds the lifetime of 1.5. Three seconds of the countdown
    // are then left.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(missile->Target(), m_ship->ID());
    EXPECT_EQ(missile->DecoyedFrom(), 0u);
}

// The missiles it lured are told when it goes.
TEST_F(CounterMeasureTest, WhenItGoesTheMissilesItLuredAreSentBackOrLost)
{
    qcCounterMeasure* decoy = Launch("engage_time=1\nlifetime=2.5\n", tPosition(0, 0, 100));
    // The two missiles differ only in their level, so that alone decides which one finds its old
    // target again.
    qcSimTrackingMissile* returning = Missile(0.5f, m_ship->ID());
    qcSimTrackingMissile* lost = Missile(0, m_ship->ID());
    decoy->Simulate(1.0f);
    ASSERT_EQ(returning->Target(), decoy->ID());
    ASSERT_EQ(lost->Target(), decoy->ID());
    decoy->Simulate(1.0f);
    // The third step brings the age to 3 s, past the lifetime of 2.5.
    decoy->Simulate(1.0f);
    ASSERT_TRUE(decoy->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(returning->Target(), m_ship->ID()) << "900 m from the decoy, within 2500";
    EXPECT_EQ(returning->DecoyedFrom(), 0u);
    EXPECT_EQ(lost->Target(), 0u);
    EXPECT_EQ(lost->DecoyedFrom(), 0u);
}

TEST_F(CounterMeasureTest, TakesATouchingMissileWithItButNoBulletNorDamage)
{
    qcCounterMeasure* decoy = Launch("engage_time=5\nlifetime=60\ndamage=100\n", tPosition(0, 0, 100));
    qcSimTrackingMissile* missile = Missile(1, m_ship->ID());
    decoy->OnCollision(*missile, tPosition(0, 0, 100), tVector(0, 0, 1));
    EXPECT_TRUE(decoy->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_destroyed));

    qcCounterMeasure* other = Launch("engage_time=5\nlifetime=60\n", tPosition(0, 0, 200));
    qcBullet* bullet = m_world.Add(Bullet("length=5\nlifetime=10\n"), tPosition(0, 0, 200));
    qiSim* probe = m_world.Add(MakeTarget(), tPosition(0, 0, 200));
    other->OnCollision(*bullet, tPosition(0, 0, 200), tVector(0, 0, 1));
    other->OnCollision(*probe, tPosition(0, 0, 200), tVector(0, 0, 1));
    // Any touch uses the decoy up, but only a missile is destroyed along with it.
    EXPECT_TRUE(other->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_FALSE(bullet->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_FALSE(probe->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(probe->HitPoints(), 1000.0f);
}
}  // namespace
