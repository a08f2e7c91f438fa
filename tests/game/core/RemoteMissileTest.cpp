/*
 * Checks the life of a missile that the player can fly: launch, safe time, takeover, detonation
 * and the explosion that follows. Each missile is a clone of a template loaded from a common set
 * of properties plus those of the test, and is flown by alternating Think and Simulate. Simulate
 * advances the age and Think acts on it, so a change that depends on age shows only at the Think
 * after the step that reached it. Once the safe time is over, fire, a touch, a shot or the end of
 * its lifetime all set off the warhead, and the tests read the result from nearby targets and from
 * the explosions found in the world.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CoreTesting.h"
#include "game/core/Explosion.h"
#include "game/core/RemoteMissile.h"
#include "game/core/Shockwave.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// The missile has only 10 hit points, so a single 100-point shot kills it. The 9 s lifetime lies
// far beyond the short flights of the other tests.
const std::string remote_body =
    "hit_points=10\nwidth=1\nheight=1\nlength=3\nacceleration=(20,20,100)\nspeed=(50,50,500)\n"
    "yaw_rate=90\npitch_rate=90\nroll_rate=90\nyaw_accel=90\npitch_accel=90\nroll_accel=90\n"
    "lifetime=9\n";

class RemoteMissileTest : public TemplateSimTest
{
protected:
    // A clone of a loaded template, as launchers make them, in the world.
    qcRemoteMissile* Launch(const std::string& properties, const tPosition& position = tPosition(0, 0, 0))
    {
        std::unique_ptr<qcRemoteMissile> prototype = Load<qcRemoteMissile>("qcRemoteMissile", remote_body + properties);
        // Without this check a template that fails to load would be dereferenced below. Callers
        // get null and stop at their own assertion.
        if (!prototype)
            return nullptr;
        return m_world.Add(dynamic_cast<qcRemoteMissile*>(prototype->Clone()), position);
    }
    // Steps of a tenth of a second: a think, then a step.
    static void Fly(qcRemoteMissile& missile, float seconds)
    {
        // The margin absorbs the rounding of repeated 0.1 additions, so 0.6 s gives six steps and
        // not seven. The last Think of such a flight sees an age of 0.5, not 0.6.
        for (float flown = 0; flown < seconds - 1e-4f; flown += 0.1f) {
            missile.Think(0.1f);
            missile.Simulate(0.1f);
        }
    }

    // Members are destroyed in reverse order, so the world and its sims go before the session and
    // the clock.
    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
};

TEST_F(RemoteMissileTest, ClonesKeepTheWarheadAndStartWithNoFirerTargetOrAge)
{
    qcRemoteMissile* missile = Launch("damage=80\npenetration=3\nblast_radius=60\nantimatter_radius=0\n");
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->Type(), qiSim::T_Missile);
    EXPECT_EQ(missile->SensorType(), 1u);
    EXPECT_EQ(missile->CollisionMask(), 2u);
    EXPECT_TRUE(missile->IgnoreSpeedLimit());
    EXPECT_TRUE(missile->HasRemoteProtocols());
    EXPECT_FALSE(missile->IsAntimatterWeapon());
    missile->SetAggressor(7);
    missile->SetTarget(8);
    Fly(*missile, 0.3f);
    // Clone and assignment differ here: a clone keeps the warhead but drops firer, target and age,
    // while assignment carries all three over.
    std::unique_ptr<qcRemoteMissile> clone(dynamic_cast<qcRemoteMissile*>(missile->Clone()));
    EXPECT_EQ(clone->Damage(), 80.0f);
    EXPECT_EQ(clone->Penetration(), 3.0f);
    EXPECT_EQ(clone->BlastRadius(), 60.0f);
    EXPECT_EQ(clone->Lifetime(), 9.0f);
    EXPECT_EQ(clone->Aggressor(), 0u);
    EXPECT_EQ(clone->Target(), 0u);
    EXPECT_EQ(clone->Age(), 0.0f);
    qcRemoteMissile copy;
    copy = *missile;
    EXPECT_EQ(copy.Aggressor(), 7u);
    EXPECT_EQ(copy.Target(), 8u);
    EXPECT_NEAR(copy.Age(), 0.3f, 1e-5f);
    // Any radius above zero makes the warhead antimatter, even one as small as this.
    clone->SetProperty("antimatter_radius", KcValue(1e-5f));
    EXPECT_TRUE(clone->IsAntimatterWeapon());
}

// Killed by a shot before and after the safe time, with a sim 10 m off.
TEST_F(RemoteMissileTest, ShotDownInItsSafeTimeItExplodesAsAShipWithoutItsWarhead)
{
    // A radius of -1 stands for the missile's own bounds radius, used when it dies in its safe
    // time. After it, a target 10 m off in a 100 m blast takes 100 x (1 - 10 / 100) = 90.
    const struct
    {
        float m_age;
        float m_taken;
        float m_explosion_radius;
    } cases[] = {{0.2f, 0, -1}, {0.6f, 90, 40}};
    for (const auto& c : cases) {
        GameWorld world;
        std::unique_ptr<qcRemoteMissile> prototype =
            Load<qcRemoteMissile>("qcRemoteMissile", remote_body + "damage=100\nblast_radius=100\n");
        ASSERT_NE(prototype, nullptr);
        qcRemoteMissile* missile = world.Add(dynamic_cast<qcRemoteMissile*>(prototype->Clone()));
        qiSim* near = world.Add(MakeTarget(), tPosition(0, 10, 0));
        Fly(*missile, c.m_age);
        // The speed tells the two explosions apart: one in the safe time moves on with the
        // missile, while the warhead's stands still.
        missile->SetVelocity(tVector(0, 0, 30));
        missile->ApplyDamage(100, qiSim::DS_Weapon);
        EXPECT_TRUE(missile->IsKilled()) << c.m_age;
        EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_destroyed)) << c.m_age;
        EXPECT_NEAR(near->HitPoints(), 1000 - c.m_taken, 1e-3f) << c.m_age;
        const KcArray<qcExplosion*> explosions = world.All<qcExplosion>();
        ASSERT_EQ(explosions.Count(), 1u) << c.m_age;
        // The missile can still be read after its death, because being destroyed only sets a flag
        // and the world keeps the object.
        const float radius = c.m_explosion_radius < 0 ? missile->BoundsRadius() : c.m_explosion_radius;
        EXPECT_NEAR(explosions[0]->Radius(), radius, 1e-4f) << c.m_age;
        EXPECT_EQ(explosions[0]->Velocity(), c.m_explosion_radius < 0 ? missile->Velocity() : tVector(0, 0, 0))
            << c.m_age;
    }
}

TEST_F(RemoteMissileTest, ThePlayerTakesItOverAfterItsSafeTimeAtFullThrottle)
{
    qcPlayerPilot* player = qcPlayerPilot::Instance();
    qcShip* own = m_world.Add(new qcShip(), tPosition(0, 0, -100));
    own->AttachPilot(player);
    qiPilot::sYoke yoke;
    // Each input differs from what the missile should end up with, so a value passed on by mistake
    // would show.
    yoke.m_turn[0] = 0.5f;
    yoke.m_lateral = 0.3f;
    yoke.m_vertical = -0.2f;
    yoke.m_direct_thrust = 0.4f;
    yoke.m_throttle = 0.1f;
    yoke.m_direct_mode = 1;
    player->SetYoke(yoke);
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=50\n");
    ASSERT_NE(missile, nullptr);
    Fly(*missile, 0.6f);
    EXPECT_EQ(missile->Pilot(), nullptr) << "nobody flies it in its safe time";
    EXPECT_EQ(player->Ship(), own);
    // The first Think past the safe time only moves the player over. The yoke reaches the missile
    // at the next one.
    missile->Think(0.1f);
    EXPECT_EQ(missile->Pilot(), player);
    EXPECT_TRUE(player->IsRemotePiloting());
    EXPECT_EQ(player->TrueShip(), own);
    EXPECT_EQ(own->Pilot(), nullptr);
    missile->Think(0.1f);
    EXPECT_EQ(missile->Yoke().m_turn[0], 0.5f) << "the player steers";
    EXPECT_EQ(missile->Yoke().m_lateral, 0.0f);
    EXPECT_EQ(missile->Yoke().m_vertical, 0.0f);
    EXPECT_EQ(missile->Yoke().m_direct_thrust, 0.0f);
    EXPECT_EQ(missile->Yoke().m_throttle, 1.0f);
    EXPECT_EQ(missile->Yoke().m_direct_mode, 0u);

    // A second remote missile leaves the link to the first alone.
    qcRemoteMissile* second = Launch("damage=100\nblast_radius=50\n", tPosition(0, 0, 500));
    // Seven steps let the second missile think at an age of 0.6 s, when it could take the player
    // if the first did not hold him.
    Fly(*second, 0.7f);
    EXPECT_EQ(missile->Pilot(), player);
    EXPECT_EQ(second->Pilot(), nullptr);

    // Its death gives the player the own ship back.
    missile->ApplyDamage(100, qiSim::DS_Weapon);
    EXPECT_FALSE(player->IsRemotePiloting());
    EXPECT_EQ(player->Ship(), own);
    EXPECT_EQ(own->Pilot(), player);
}

TEST_F(RemoteMissileTest, FireDetonatesItOnlyAfterItsSafeTime)
{
    qcPlayerPilot* player = qcPlayerPilot::Instance();
    qcShip* own = m_world.Add(new qcShip(), tPosition(0, 0, -1000));
    own->AttachPilot(player);
    // The trigger is held from before the launch, so only the safe time keeps the missile from
    // going off at once.
    player->SetWeaponFire(true);
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=100\n");
    ASSERT_NE(missile, nullptr);
    qiSim* near = m_world.Add(MakeTarget(), tPosition(50, 0, 0));
    Fly(*missile, 0.5f);
    EXPECT_FALSE(missile->IsKilled());
    // This step takes the age from 0.5 to 0.6 s, past the safe time, but nothing happens until
    // Think looks at the trigger.
    missile->Simulate(0.1f);
    EXPECT_FALSE(missile->IsKilled()) << "at the next think";
    missile->Think(0.1f);
    EXPECT_TRUE(missile->IsKilled());
    EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_NEAR(near->HitPoints(), 950.0f, 1e-3f);
    EXPECT_EQ(player->Ship(), own);
}

TEST_F(RemoteMissileTest, TheBlastFallsOffWithAnEstimateOfTheDistance)
{
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=100\n");
    ASSERT_NE(missile, nullptr);
    Fly(*missile, 0.6f);
    const tPosition centre = missile->Position();
    // Damage is 100 x (1 - estimate / 100), and the estimate is not the true distance. The offset
    // (0, 30, 40) is 50 m away but counts as 50.3125, and (60, 60, 0) is about 84.9 m away but
    // counts as 75. The offset (70.7, 49.5, 49.5) lies just inside the radius at 99.5 m, yet takes
    // nothing.
    const struct
    {
        tVector m_offset;
        float m_taken;
    } cases[] = {{{0, 0, 0}, 100},           {{0, 50, 0}, 50},
                 {{-50, 0, 0}, 50},          {{0, 0, 50}, 50},
                 {{60, 60, 0}, 25},          {{0, 100, 0}, 0},
                 {{70.7f, 49.5f, 49.5f}, 0}, {{0, 150, 0}, 0},
                 {{90, 0, 90}, 0},           {{0, 30, 40}, 100 - 50.3125f}};
    KcArray<qiSim*> targets;
    for (const auto& c : cases) {
        // The offset is added in double precision to where the missile is now, so the distances
        // hold wherever the flight took it.
        tPosition at;
        KPositionAdd(centre, c.m_offset, at);
        targets.Add(m_world.Add(MakeTarget(), at));
    }
    missile->Kill();
    for (unsigned i = 0; i < targets.Count(); ++i)
        EXPECT_NEAR(targets[i]->HitPoints(), 1000 - cases[i].m_taken, 1e-3f) << i;
    const KcArray<qcExplosion*> explosions = m_world.All<qcExplosion>();
    ASSERT_EQ(explosions.Count(), 1u);
    EXPECT_EQ(explosions[0]->Radius(), 40.0f);
    EXPECT_EQ(explosions[0]->Position(), centre);
    EXPECT_EQ(explosions[0]->Velocity(), tVector(0, 0, 0));
}

TEST_F(RemoteMissileTest, AServerShowsNoExplosion)
{
    // The server still deals the blast damage; only the visible explosion is left out.
    FakeNetworkSession server(true, false);
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=100\n");
    ASSERT_NE(missile, nullptr);
    qiSim* near = m_world.Add(MakeTarget(), tPosition(0, 50, 0));
    Fly(*missile, 0.6f);
    missile->Kill();
    EXPECT_NEAR(near->HitPoints(), 950.0f, 1e-3f);
    EXPECT_EQ(m_world.All<qcExplosion>().Count(), 0u);
}

TEST_F(RemoteMissileTest, AnAntimatterWarheadSetsOffAShockwaveAndNoBlast)
{
    m_templates.WriteTemplate("sims/explosions/missile_antimatter_explosion",
                              SimTemplate("qcShockwave", "lifetime=2\nfinal_radius=10\nantimatter=true\n"));
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=100\nantimatter_radius=300\n");
    ASSERT_NE(missile, nullptr);
    qiSim* near = m_world.Add(MakeTarget(), tPosition(0, 50, 0));
    Fly(*missile, 0.6f);
    missile->SetVelocity(tVector(0, 0, 30));
    // OnExplode is called directly, not through Kill, so the same missile can set off its warhead
    // a second time below.
    EXPECT_TRUE(missile->OnExplode());
    EXPECT_EQ(near->HitPoints(), 1000.0f);
    EXPECT_EQ(m_world.All<qcExplosion>().Count(), 0u);
    const KcArray<qcShockwave*> shockwaves = m_world.All<qcShockwave>();
    ASSERT_EQ(shockwaves.Count(), 1u);
    // The missile's antimatter radius replaces the final radius of 10 written in the template.
    EXPECT_EQ(shockwaves[0]->FinalRadius(), 300.0f);
    EXPECT_EQ(shockwaves[0]->Position(), missile->Position());
    EXPECT_EQ(shockwaves[0]->Velocity(), tVector(0, 0, 0));

    // The cache must be emptied first, or the template loaded earlier would be used again and the
    // rewritten one never read.
    KiSim::DestroyCache();
    m_templates.WriteTemplate("sims/explosions/missile_antimatter_explosion", SimTemplate("qiSim", ""));
    EXPECT_TRUE(missile->OnExplode()) << "another class is dropped";
    EXPECT_EQ(m_world.All<qcShockwave>().Count(), 1u);
    // The three are the missile, the target and the first shockwave, so the sim of the wrong class
    // never entered the world.
    EXPECT_EQ(m_world.All<qiSim>().Count(), 3u);
}

TEST_F(RemoteMissileTest, AnyTouchDetonatesItWithoutContactDamage)
{
    // The small blast radius and the 50 m spacing keep blast damage away from the friendly, so any
    // loss of hit points would have to come from the contact itself.
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=10\n");
    ASSERT_NE(missile, nullptr);
    qiSim* launcher = m_world.Add(MakeTarget(), tPosition(0, 0, -50));
    qiSim* friendly = m_world.Add(MakeTarget(), tPosition(0, 0, 50));
    missile->SetAggressor(launcher->ID());
    EXPECT_FALSE(missile->CanCollideWith(*launcher)) << "not its launcher in its safe time";
    EXPECT_TRUE(missile->CanCollideWith(*friendly));
    Fly(*missile, 0.6f);
    // The launcher is exempt only for the safe time; after that the missile can strike it like any
    // other sim.
    EXPECT_TRUE(missile->CanCollideWith(*launcher));
    missile->OnCollision(*friendly, tPosition(0, 0, 49), tVector(0, 0, -1));
    EXPECT_TRUE(missile->IsKilled());
    EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(friendly->HitPoints(), 1000.0f);
    EXPECT_EQ(m_world.All<qcExplosion>().Count(), 1u);
}

TEST_F(RemoteMissileTest, ItDiesWhenItsLifetimeRunsOut)
{
    qcRemoteMissile* missile = Launch("damage=100\nblast_radius=10\n");
    ASSERT_NE(missile, nullptr);
    Fly(*missile, 8.9f);
    EXPECT_FALSE(missile->IsKilled());
    // Two more steps take the age from about 8.9 to 9.1 s, past the lifetime of 9. Running out of
    // time ends in an explosion just as a hit does.
    Fly(*missile, 0.2f);
    EXPECT_TRUE(missile->IsKilled());
    EXPECT_EQ(m_world.All<qcExplosion>().Count(), 1u);
}
}  // namespace
