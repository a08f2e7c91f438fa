// The sample universe's weapons: the fighter's linked cannons, the drone's
// slug thrower, a turret, the cannon's kick, the beam projector with its beam
// and hum, and the ramming shield.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/app/ForceFeedback.h"
#include "game/core/Beam.h"
#include "game/core/Projectile.h"
#include "game/core/Ship.h"
#include "game/systems/AggressorShield.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/Cannon.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/Turret.h"
#include "game/systems/WeaponLink.h"
#include "support/SimTesting.h"

namespace
{
// The sample universe's resources in a template folder of their own, with a
// fresh cache of sim prototypes for the guns' bullets.
class WeaponTemplatesTest : public ::testing::Test
{
protected:
    // The framework builds a new fixture for each test and calls this before the body, so a
    // template written by one test is never seen by another. The files are copied before the cache
    // is created, so that sims are loaded only once the folder is filled.
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // Destroying first clears prototypes left by earlier tests in the process, and the new
        // cache then starts empty.
        KiSim::DestroyCache();
        KiSim::CreateCache();
    }
    // Runs after the test body's own sims are gone but before m_templates is destroyed, so the
    // prototypes are released while their folder still exists.
    void TearDown() override { KiSim::DestroyCache(); }

    // Counts the ship's subsims that are a T or derive from it. The cast result is compared with
    // null, which adds 1 for a match and 0 for anything else.
    template<class T>
    static unsigned CountOf(qcShip& ship)
    {
        unsigned count = 0;
        for (KcSubsim* subsim : ship.SubsimArray())
            count += dynamic_cast<T*>(subsim) != nullptr;
        return count;
    }

    KcTemplateFolder m_templates;
};

TEST_F(WeaponTemplatesTest, TheFightersTwoCannonsLinkIntoOne)
{
    std::unique_ptr<qcShip> fighter(dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/player_fighter")));
    ASSERT_NE(fighter, nullptr);
    // Counted before linking, so that the single link found afterwards is known to come from a
    // pair of cannons.
    ASSERT_EQ(CountOf<qcCannon>(*fighter), 2u);
    fighter->LinkWeapons();
    ASSERT_EQ(CountOf<qcWeaponLink>(*fighter), 1u);
    // Linking leaves the cannons in the subsim array beside the link, which is why they can still
    // be found and checked here.
    for (KcSubsim* subsim : fighter->SubsimArray()) {
        if (const qcCannon* cannon = dynamic_cast<const qcCannon*>(subsim)) {
            EXPECT_TRUE(cannon->IsLinked());
            EXPECT_FLOAT_EQ(cannon->MuzzleSpeed(), cannon->Projectile()->Speed());
            EXPECT_GT(cannon->Range(), 0);
        }
    }
    // CountWeapons hands back both totals through its reference arguments. Two cannons and a
    // launcher give 3; had the link been counted as a weapon too, the total would be 4.
    unsigned missiles = 0;
    unsigned weapons = 0;
    fighter->CountWeapons(missiles, weapons);
    EXPECT_EQ(weapons, 3u) << "the two cannons and the missile launcher";
    EXPECT_EQ(missiles, 6u) << "the seekers; flares are no missiles";
}

TEST_F(WeaponTemplatesTest, TheDronesSlugThrowerAndATurretLoad)
{
    std::unique_ptr<qcShip> drone(dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/drone")));
    ASSERT_NE(drone, nullptr);
    // Guards the loop below, which would pass without checking anything if the drone carried no
    // slug thrower.
    ASSERT_EQ(CountOf<qcSlugThrower>(*drone), 1u);
    for (KcSubsim* subsim : drone->SubsimArray()) {
        if (const qcSlugThrower* gun = dynamic_cast<const qcSlugThrower*>(subsim)) {
            EXPECT_GT(gun->AmmoCount(), 0);
        }
    }
    std::unique_ptr<qcTurret> turret(dynamic_cast<qcTurret*>(KcSubsim::Create("ini:/subsims/weapons/turret")));
    ASSERT_NE(turret, nullptr);
    EXPECT_NE(turret->Projectile(), nullptr);
    // The two calls bracket the limit on the second angle: 60 is still accepted, so the bound is
    // inclusive, and 61 is already refused.
    EXPECT_TRUE(turret->IsWithinLimits(-90, 60));
    EXPECT_FALSE(turret->IsWithinLimits(0, 61));
}

TEST_F(WeaponTemplatesTest, TheCannonsKickIsAForceFeedbackEffect)
{
    // Made through the general object factory, so the cast also proves which class the template
    // names.
    std::unique_ptr<KcObject> kick(KcObject::Create("ini:/forcefeedback/cannon"));
    EXPECT_NE(dynamic_cast<KcForceFeedback*>(kick.get()), nullptr);
}

TEST_F(WeaponTemplatesTest, AGunWhoseBulletDoesNotLoadFailsAndTheShipLoadsWithoutIt)
{
    // The gun is a valid class whose projectile template does not exist. Both templates go into
    // this test's own copy of the resources.
    m_templates.WriteTemplate("subsims/weapons/broken", KcTemplateFolder::ClassSection("qcCannon") +
                                                            "[Properties]\nprojectile_template=ini:/sims/none\n");
    // The broken gun comes first and a working cannon second, so the final count of 1 shows that
    // loading carries on past the failed entry; stopping there would give 0.
    m_templates.WriteTemplate("sims/ships/broken", KcTemplateFolder::ClassSection("qcShip") +
                                                       "[Properties]\nhit_points=10\n[Subsims]\n"
                                                       "template[0]=ini:/subsims/weapons/broken\n"
                                                       "template[1]=ini:/subsims/weapons/fighter_cannon\n");
    EXPECT_EQ(KcSubsim::Create("ini:/subsims/weapons/broken"), nullptr);
    std::unique_ptr<qcShip> ship(dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/broken")));
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(CountOf<qcCannon>(*ship), 1u);
}

TEST_F(WeaponTemplatesTest, TheProjectorLoadsWithItsBeam)
{
    std::unique_ptr<KcSubsim> made(KcSubsim::Create("ini:/subsims/weapons/beam_projector"));
    const qcBeamProjector* projector = dynamic_cast<const qcBeamProjector*>(made.get());
    ASSERT_NE(projector, nullptr);
    // Asserted separately because the checks below read through the beam pointer.
    ASSERT_NE(projector->Beam(), nullptr);
    EXPECT_GT(projector->Beam()->LoadedDamageRate(), 0);
    EXPECT_FLOAT_EQ(projector->Range(), projector->Beam()->Length());
    // A projector that could not hold more than its minimum firing energy would have nothing to
    // spend beyond the threshold.
    EXPECT_GT(projector->Capacity(), projector->MinFireEnergy());
    std::unique_ptr<KcForceFeedback> hum(KcForceFeedback::Create("ini:/forcefeedback/beam"));
    EXPECT_NE(hum, nullptr);
}

TEST_F(WeaponTemplatesTest, TheShieldCoversTheNose)
{
    std::unique_ptr<KcSubsim> made(KcSubsim::Create("ini:/subsims/weapons/aggressor_shield"));
    const qcAggressorShield* shield = dynamic_cast<const qcAggressorShield*>(made.get());
    ASSERT_NE(shield, nullptr);
    // From here on the checks are EXPECTs, so one run reports every value that is out of range
    // instead of stopping at the first.
    EXPECT_GT(shield->Duration(), 0);
    EXPECT_GT(shield->Capacity(), 0);
    EXPECT_GT(shield->Coverage(), 0);
    EXPECT_LT(shield->Coverage(), 3.2f);
    EXPECT_GT(shield->DamageFactor(), 0);
}
}  // namespace
