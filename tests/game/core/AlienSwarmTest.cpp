/*
 * Strikes an alien swarm with missiles and plain damage and checks what it loses, shows and leaves
 * behind. Weapon hits go through ApplyWeaponDamage, which returns the damage done and either hurts
 * the swarm or marks it as flinching; UpdateAvatar then passes that mark to the avatar and clears
 * it. Blast damage goes through ApplyDamage, and enough of it kills the swarm and makes a
 * shockwave from a template, if there is one. The fixture's swarm has a radius of 50 and 1000 hit
 * points, from which the expected numbers follow.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CoreTesting.h"
#include "engine/render/SceneNode.h"
#include "game/core/AlienSwarm.h"
#include "game/core/Missile.h"
#include "game/core/Shockwave.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

class AlienSwarmTest : public TemplateSimTest
{
protected:
    // The world owns the swarm, so the fixture keeps a bare pointer and deletes nothing.
    AlienSwarmTest() : m_swarm(m_world.Add(new qcAlienSwarm(), tPosition(0, 0, 100)))
    {
        m_swarm->SetProperty("radius", KcValue(50.0f));
        m_swarm->SetMaxHitPoints(1000);
        m_swarm->SetHitPoints(1000);
    }

    GameClock m_clock;
    GameWorld m_world;
    qcAlienSwarm* m_swarm;
};

TEST_F(AlienSwarmTest, ItsSizeFollowsItsRadius)
{
    // Each side is twice the radius: 50 gives 100, and 7.5 gives 15 below.
    EXPECT_EQ(m_swarm->Width(), 100.0f);
    EXPECT_EQ(m_swarm->Height(), 100.0f);
    EXPECT_EQ(m_swarm->Length(), 100.0f);
    m_swarm->SetProperty("radius", KcValue(7.5f));
    EXPECT_EQ(m_swarm->Length(), 15.0f);
}

// An antimatter missile and a plain one strike; a blast goes round weapons.
TEST_F(AlienSwarmTest, OnlyAntimatterWeaponsHurtItAndOtherHitsMakeItFlinchForAFrame)
{
    KiSceneNode* avatar = new KcSceneNode();
    avatar->AddChannel(qcAlienSwarm::m_pain_channel, 0);
    m_swarm->AttachAvatar(avatar);
    const KcMapKey<KcString> pain{KcString(qcAlienSwarm::m_pain_channel)};
    qcMissile plain;
    qcMissile antimatter;
    // A radius above zero is the only difference between the two missiles, so it is what makes
    // this one count as antimatter.
    antimatter.SetProperty("antimatter_radius", KcValue(300.0f));
    const tPosition point(0, 0, 50);
    const tVector direction(0, 0, 1);

    EXPECT_EQ(m_swarm->ApplyWeaponDamage(100, 10, point, direction, plain, 0, qiSim::DS_Weapon), 0.0f);
    EXPECT_EQ(m_swarm->HitPoints(), 1000.0f);
    EXPECT_TRUE(m_swarm->IsHurt());
    // Cloned while the original is still marked as hurt, since only then can the check show that
    // the mark is not copied. The clone is in no world, so the test owns it.
    std::unique_ptr<qcAlienSwarm> clone(dynamic_cast<qcAlienSwarm*>(m_swarm->Clone()));
    EXPECT_FALSE(clone->IsHurt());
    // The first update writes 1 to the channel and clears the mark; the second finds no mark and
    // writes 0.
    m_swarm->UpdateAvatar();
    EXPECT_EQ(avatar->ChannelValue(pain), 1.0f);
    EXPECT_EQ(avatar->Scale(), tVector(50, 50, 50));
    EXPECT_FALSE(m_swarm->IsHurt());
    m_swarm->UpdateAvatar();
    EXPECT_EQ(avatar->ChannelValue(pain), 0.0f) << "one frame only";

    EXPECT_EQ(m_swarm->ApplyWeaponDamage(100, 10, point, direction, antimatter, 0, qiSim::DS_Weapon), 100.0f);
    EXPECT_EQ(m_swarm->HitPoints(), 900.0f);
    EXPECT_FALSE(m_swarm->IsHurt());
    // Plain damage takes no weapon, so the antimatter test does not apply: 900 - 150 leaves 750.
    m_swarm->ApplyDamage(150, qiSim::DS_Blast);
    EXPECT_EQ(m_swarm->HitPoints(), 750.0f);
}

TEST_F(AlienSwarmTest, ItDiesInAnAntimatterShockwaveFourTimesItsRadius)
{
    // The template's radius of 10 is deliberately unlike the result: the swarm replaces it with
    // four times its own, 4 x 50 = 200.
    m_templates.WriteTemplate("sims/explosions/missile_antimatter_explosion",
                              SimTemplate("qcShockwave", "lifetime=2\nfinal_radius=10\nantimatter=true\n"));
    m_swarm->SetVelocity(tVector(0, 0, 20));
    m_swarm->ApplyDamage(2000, qiSim::DS_Blast);
    EXPECT_TRUE(m_swarm->IsKilled());
    EXPECT_TRUE(m_swarm->IsSimFlagSet(KiSim::sim_destroyed));
    const KcArray<qcShockwave*> shockwaves = m_world.All<qcShockwave>();
    ASSERT_EQ(shockwaves.Count(), 1u);
    EXPECT_EQ(shockwaves[0]->FinalRadius(), 200.0f);
    EXPECT_EQ(shockwaves[0]->Position(), m_swarm->Position());
    EXPECT_EQ(shockwaves[0]->Velocity(), tVector(0, 0, 20));
}

// No explosion template is written here, so the shockwave cannot be made; the swarm has to be
// destroyed all the same.
TEST_F(AlienSwarmTest, WithoutItsShockwaveItStillGoes)
{
    m_swarm->ApplyDamage(2000, qiSim::DS_Blast);
    EXPECT_TRUE(m_swarm->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(m_world.All<qcShockwave>().Count(), 0u);
}
}  // namespace
