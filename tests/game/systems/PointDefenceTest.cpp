// The point defence, the autorepair and the crew.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SystemsTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "game/EffectRecord.h"
#include "game/systems/Autorepair.h"
#include "game/systems/CPU.h"
#include "game/systems/Crew.h"
#include "game/systems/LDA.h"
#include "game/visuals/VisualEffects.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGenericUnitQuaternion<float> tQuaternion;

// A quarter turn about the vertical axis: forward becomes +x.
const tQuaternion quarter_turn(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);

// Fits point defences to the fixture's ship and asks them directly whether they meet a shot,
// without a hit on the ship.
class PointDefenceTest : public ShipSystemTest
{
protected:
    void SetUp() override
    {
        ShipSystemTest::SetUp();
        KSRand(1);
    }

    // Sure to defend while its count lasts, holding no field.
    qcAILDA* FitLDA(const std::string& properties)
    {
        // Full reliability, no hold and a count of 1000 keep chance, the field and exhaustion out
        // of tests that look at something else. A test's own properties come last and replace
        // these, as defend_count=2 does below.
        return Fit<qcAILDA>("qcAILDA", "reliability=1\nfield_hold_time=0\ndefend_count=1000\n" + properties);
    }

    // A shot that comes from the direction given, in world axes.
    static bool ShotFrom(qcAILDA& lda, const tVector& from)
    {
        // Defend takes the way the shot travels, the opposite of where it comes from. Normalising
        // lets tests give rough directions such as (-0.3, -0.9, -0.1).
        tVector travel = -from;
        travel.Normalise();
        return lda.Defend(tPosition(0, 0, 0), tVector(0, 0, 1), travel);
    }
};

TEST(PointDefenceClasses, AreRegisteredWithTheirPropertiesAndPriorities)
{
    const KcClass* lda = KcRegistry::Instance().FindClass("qiLDA");
    ASSERT_NE(lda, nullptr);
    EXPECT_TRUE(lda->IsAbstract());
    EXPECT_EQ(lda->BaseClass()->Name(), KcString("qiShipSystem"));
    const struct
    {
        const char* m_class;
        const char* m_base;
        int m_priority;
        bool m_sub_target;
    } cases[] = {
        {"qcAILDA", "qiLDA", 2, true}, {"qcAutorepair", "qiShipSystem", 3, false}, {"qcCrew", "qiShipSystem", 3, true}};
    for (const auto& c : cases) {
        const KcClass* record = KcRegistry::Instance().FindClass(c.m_class);
        ASSERT_NE(record, nullptr) << c.m_class;
        EXPECT_EQ(record->BaseClass()->Name(), KcString(c.m_base)) << c.m_class;
        std::unique_ptr<qiShipSystem> system(dynamic_cast<qiShipSystem*>(record->CreateInstance()));
        ASSERT_NE(system, nullptr) << c.m_class;
        EXPECT_EQ(system->Priority(), c.m_priority) << c.m_class;
        // The column is true where F_NoSubTarget is clear; of these three classes the autorepair
        // alone sets it.
        EXPECT_EQ(system->Flags().IsClear(qiShipSystem::F_NoSubTarget), c.m_sub_target) << c.m_class;
    }
    qcAILDA ai;
    for (const char* name : {"coverage", "field_coverage", "field_hold_time", "reliability", "defend_count",
                             "recharge_time", "hit_points", "power"})
        EXPECT_TRUE(ai.IsProperty(name)) << name;
    EXPECT_FLOAT_EQ(ai.Property("reliability"), 0.5f);
    EXPECT_FLOAT_EQ(ai.Property("defend_count"), 1);
    EXPECT_TRUE(qcAutorepair().IsProperty("autorepair_rate"));
}

// ---- Coverage ----

TEST_F(PointDefenceTest, TheConeOfCoverageIsHalfItsAngleAroundTheForwardAxis)
{
    const tVector ahead(0, 0, 1), behind(0, 0, -1), side(1, 0, 0), off_by_30(0.5f, 0, 0.8660254f),
        off_by_60(0.8660254f, 0, 0.5f), slightly_off(0.01f, 0, 1);
    // Coverage is the full angle of the cone, so 90 reaches 45 degrees to each side: 30 is met and
    // 60 is not. The edge itself counts, as a shot from exactly the side shows at 180, and so does
    // dead ahead at 0.
    const struct
    {
        float m_coverage;
        tVector m_from;
        bool m_met;
    } cases[] = {{360, ahead, true},
                 {360, behind, true},
                 {360, side, true},
                 {360, tVector(-0.3f, -0.9f, -0.1f), true},
                 {0, ahead, true},
                 {0, slightly_off, false},
                 {0, side, false},
                 {90, off_by_30, true},
                 {90, off_by_60, false},
                 {180, side, true},
                 {180, tVector(1, 0, -0.01f), false}};
    for (const auto& c : cases) {
        // Each case fits one more system to the same ship. They do not disturb each other, because
        // ShotFrom asks the new one directly.
        qcAILDA* lda = FitLDA("coverage=" + std::to_string(c.m_coverage) + "\n");
        EXPECT_EQ(ShotFrom(*lda, c.m_from), c.m_met)
            << c.m_coverage << " from " << c.m_from.x << ", " << c.m_from.y << ", " << c.m_from.z;
    }
}

TEST_F(PointDefenceTest, TheConeTurnsWithTheSystemAndTheShip)
{
    qcAILDA* lda = FitLDA("coverage=10\n");
    lda->SetOrientation(quarter_turn);
    EXPECT_TRUE(ShotFrom(*lda, tVector(1, 0, 0)));
    EXPECT_FALSE(ShotFrom(*lda, tVector(0, 0, 1)));
    // The two turns add up to a half turn, so forward is now -z. Leaving out either the ship's
    // orientation or the system's own would fail here.
    m_ship->SetOrientation(quarter_turn);
    EXPECT_TRUE(ShotFrom(*lda, tVector(0, 0, -1))) << "two quarter turns face backwards";
    tVector local;
    lda->WorldToLocal(tVector(0, 0, -1), local);
    EXPECT_NEAR(local.z, 1, 1e-6f);
}

// ---- Count, chance and field ----

TEST_F(PointDefenceTest, ACountBelowOneDefendsNothingUntilItRechargesToOne)
{
    // A defence needs a whole count, so 0.99 is not rounded up.
    qcAILDA* fraction = FitLDA("coverage=360\ndefend_count=0.99\n");
    EXPECT_FALSE(ShotFrom(*fraction, tVector(0, 0, 1)));

    qcAILDA* lda = FitLDA("coverage=360\ndefend_count=2\nrecharge_time=4\n");
    EXPECT_TRUE(ShotFrom(*lda, tVector(0, 0, 1)));
    EXPECT_TRUE(ShotFrom(*lda, tVector(0, 0, 1)));
    EXPECT_FALSE(ShotFrom(*lda, tVector(0, 0, 1)));
    // The rate is the full count over the recharge time, 2 / 4 = 0.5 a second, so 1.98 s bring
    // 0.99. The refused shots before and after cost nothing, which is why another 0.02 s are
    // enough to reach 1.
    lda->Simulate(1.98f);
    EXPECT_FLOAT_EQ(lda->DefendCount(), 0.99f) << "half a count a second";
    EXPECT_FALSE(ShotFrom(*lda, tVector(0, 0, 1)));
    lda->Simulate(0.02f);
    EXPECT_TRUE(ShotFrom(*lda, tVector(0, 0, 1)));
    lda->Simulate(100);
    EXPECT_FLOAT_EQ(lda->DefendCount(), 2) << "no more than it was loaded with";
}

TEST_F(PointDefenceTest, ReliabilityTimesEfficiencyIsTheChanceOfADefence)
{
    // Both cases come to a chance of 0.5, one through reliability and one through half the hit
    // points. A thousand shots then give 500 with a standard deviation near 16, so 50 is about
    // three deviations. The default count of 1000 is just enough for that many.
    const struct
    {
        const char* m_properties;
        float m_health;
    } cases[] = {{"reliability=0.5\n", 1}, {"reliability=1\nhit_points=10\n", 0.5f}};
    for (const auto& c : cases) {
        KSRand(12345);
        qcAILDA* lda = FitLDA(std::string("coverage=360\n") + c.m_properties);
        lda->SetHitPoints(lda->MaxHitPoints() * c.m_health);
        lda->Simulate(0);
        int met = 0;
        for (int shot = 0; shot < 1000; ++shot)
            met += ShotFrom(*lda, tVector(0, 0, 1)) ? 1 : 0;
        EXPECT_NEAR(met, 500, 50) << c.m_properties;
    }
}

TEST_F(PointDefenceTest, AHeldFieldMeetsOnlyShotsNearTheDirectionItDefended)
{
    qcAILDA* lda = FitLDA("coverage=360\nfield_coverage=90\nfield_hold_time=1\n");
    // The first defence sets the held direction to +x. With a field coverage of 90 the held field
    // reaches 45 degrees around it, so until the hold ends shots are judged by that direction as
    // well as by the full coverage.
    EXPECT_TRUE(ShotFrom(*lda, tVector(1, 0, 0)));
    EXPECT_NEAR(lda->HeldDirection().x, 1, 1e-6f);
    EXPECT_FALSE(ShotFrom(*lda, tVector(-1, 0, 0))) << "the other side while held";
    EXPECT_FALSE(ShotFrom(*lda, tVector(0.5f, 0, 0.8660254f))) << "60 degrees off";
    EXPECT_TRUE(ShotFrom(*lda, tVector(0.8660254f, 0, 0.5f))) << "30 degrees off";
    EXPECT_NEAR(lda->HeldDirection().x, 1, 1e-6f) << "a held field keeps its direction";
    // The shot 30 degrees off renewed the time but not the direction. If it moved the direction
    // too, a row of shots could drag the field around the ship.
    EXPECT_FLOAT_EQ(lda->HoldLeft(), 1) << "each defence holds it afresh";
    lda->Simulate(0.5f);
    EXPECT_FALSE(ShotFrom(*lda, tVector(-1, 0, 0)));
    // The two halves use up the whole second. The field is then free to take a new direction, and
    // the next defence sets it to -x.
    lda->Simulate(0.5f);
    EXPECT_TRUE(ShotFrom(*lda, tVector(-1, 0, 0))) << "the hold is over";
    EXPECT_NEAR(lda->HeldDirection().x, -1, 1e-6f);
}

TEST_F(PointDefenceTest, ASystemThatDoesNotWorkLosesItsCount)
{
    qcAILDA* lda = FitLDA("coverage=360\n");
    lda->BeginDisrupt();
    // The shot is refused at once, but the count goes only with the next tick.
    EXPECT_FALSE(ShotFrom(*lda, tVector(0, 0, 1)));
    lda->Simulate(0.1f);
    EXPECT_EQ(lda->DefendCount(), 0);
    lda->EndDisrupt();
    lda->Simulate(0.1f);
    // Recharging starts again from zero: 0.1 s of a 1 s recharge brings 100 of 1000.
    EXPECT_FLOAT_EQ(lda->DefendCount(), 100) << "a tenth of its recharge time";
    EXPECT_EQ(lda->Usage(), 1) << "always in full use";
}

TEST_F(PointDefenceTest, ACopyTakesTheCountButHoldsNoField)
{
    qcAILDA* lda = FitLDA("coverage=360\nfield_hold_time=5\ndefend_count=3\n");
    // One defence before cloning leaves a count of 2 of 3 and a held field, so the copy shows
    // which of them it takes over.
    ASSERT_TRUE(ShotFrom(*lda, tVector(1, 0, 0)));
    std::unique_ptr<qcAILDA> copy(dynamic_cast<qcAILDA*>(lda->Clone()));
    EXPECT_EQ(copy->DefendCount(), 2);
    EXPECT_EQ(copy->FullCount(), 3);
    EXPECT_EQ(copy->HoldLeft(), 0);
    EXPECT_EQ(copy->HeldDirection().x, 0);
    EXPECT_EQ(copy->CoverageCosine(), lda->CoverageCosine());
}

// ---- The field's flash ----

class FieldImpactTest : public PointDefenceTest
{
protected:
    void SetUp() override
    {
        PointDefenceTest::SetUp();
        // The effects exist only between this Create and the Destroy in TearDown. The ship also
        // needs an avatar and a size, or no flash is asked for.
        qcVisualEffects::Create();
        m_ship->AttachAvatar(new KcSceneNode());
        m_ship->SetWidth(2);
        m_ship->SetHeight(2);
        m_ship->SetLength(2);
    }
    void TearDown() override
    {
        qcVisualEffects::Destroy();
        PointDefenceTest::TearDown();
    }

    EffectRecord m_effects;

    // The flash asked for, checked to be the one effect.
    const EffectRecord::sEffect* Flash()
    {
        const KcArray<EffectRecord::sEffect>& effects = m_effects.Effects();
        EXPECT_EQ(effects.Count(), 1u);
        // The expectation on the count does not stop the test, so this return keeps an empty
        // record from being indexed. Callers assert on the null.
        if (effects.Count() != 1)
            return nullptr;
        EXPECT_EQ(effects[0].m_kind, qcVisualEffects::VE_PointDefenceImpact);
        EXPECT_EQ(effects[0].m_scale, 1);
        return &effects[0];
    }
};

TEST_F(FieldImpactTest, TheFlashIsWhereTheShotMeetsTheShipsFieldFacingOut)
{
    // The field's semi-axes are 1.3, 1 and 1.7.
    qcAILDA* lda = FitLDA("coverage=360\n");
    // System and ship are both turned, so a result that mixed up the frames of world, ship and
    // system would miss the expected point.
    lda->SetOrientation(quarter_turn);
    m_ship->SetOrientation(quarter_turn);
    const tVector world_up_half = m_ship->ToWorldFrame(tVector(0, 0.5f, 0));
    tVector local_side;
    // ShowFieldImpact takes its position in world axes but its direction in the system's own, so
    // the ship's +x goes through the world and back.
    lda->WorldToLocal(m_ship->ToWorldFrame(tVector(1, 0, 0)), local_side);
    lda->ShowFieldImpact(m_ship->Position() + tPosition(world_up_half.x, world_up_half.y, world_up_half.z), local_side);
    const EffectRecord::sEffect* flash = Flash();
    ASSERT_NE(flash, nullptr);
    // The shot runs along x at a height of 0.5 and meets the ellipsoid where (x / 1.3)^2 + 0.5^2 =
    // 1, so x = 1.3 * sqrt(0.75), about 1.126.
    const float x = 1.3f * std::sqrt(0.75f);
    EXPECT_NEAR(flash->m_position.x, x, 1e-4f);
    EXPECT_NEAR(flash->m_position.y, 0.5f, 1e-4f);
    EXPECT_NEAR(flash->m_position.z, 0, 1e-4f);
    // The expected facing is the point divided by the semi-axes, about (0.866, 0.5, 0).
    tVector normal(x / 1.3f, 0.5f, 0);
    normal.Normalise();
    // The third row of the matrix is the forward axis of the flash, which is what has to face
    // outwards.
    const KcGenericMatrix3x3<float> axes(flash->m_rotation);
    EXPECT_NEAR(axes.m20, normal.x, 1e-4f);
    EXPECT_NEAR(axes.m21, normal.y, 1e-4f);
    EXPECT_NEAR(axes.m22, normal.z, 1e-4f);
}

TEST_F(FieldImpactTest, ADefenceFlashesAtTheFrontOfTheField)
{
    qcAILDA* lda = FitLDA("coverage=360\n");
    ASSERT_TRUE(ShotFrom(*lda, tVector(0, 0, 1)));
    const EffectRecord::sEffect* flash = Flash();
    ASSERT_NE(flash, nullptr);
    // Half the length of 2, times 1.7. Defend asked for this flash itself, with no call to
    // ShowFieldImpact by the test.
    EXPECT_NEAR(flash->m_position.z, 1.7f, 1e-5f);
    EXPECT_NEAR(KcGenericMatrix3x3<float>(flash->m_rotation).m22, 1, 1e-6f);
}

TEST_F(FieldImpactTest, AStationSizedFieldIsFoundToo)
{
    m_ship->SetWidth(20000);
    m_ship->SetHeight(20000);
    m_ship->SetLength(20000);
    qcAILDA* lda = FitLDA("coverage=360\n");
    ASSERT_TRUE(ShotFrom(*lda, tVector(0, 0, 1)));
    const EffectRecord::sEffect* flash = Flash();
    ASSERT_NE(flash, nullptr);
    // Half of 20000, times 1.7. A float near 17000 has steps of about 0.002, so the tolerance has
    // to be wider than in the small case.
    EXPECT_NEAR(flash->m_position.z, 17000, 0.01f);
}

TEST_F(FieldImpactTest, NoFlashWithoutAnAvatarOrASize)
{
    qcAILDA* lda = FitLDA("coverage=360\n");
    m_ship->SetLength(0);
    lda->ShowFieldImpact(m_ship->Position(), tVector(0, 0, 1));

    // The first ship has an avatar but no length. This one has a size but no avatar, so each
    // condition is tried alone.
    m_ship = new qcShip();
    m_world.PlaceSim(m_ship, tPosition(0, 0, 0));
    m_ship->SetWidth(2);
    m_ship->SetHeight(2);
    m_ship->SetLength(2);
    FitLDA("coverage=360\n")->ShowFieldImpact(m_ship->Position(), tVector(0, 0, 1));
    EXPECT_EQ(m_effects.Effects().Count(), 0u);
}

// ---- On the ship ----

TEST_F(PointDefenceTest, APointDefenceStopsOrdinaryHitsFromWithinItsCone)
{
    m_ship->SetMaxHitPoints(100);
    m_ship->SetHitPoints(100);
    FitLDA("coverage=90\n");
    qiSim* weapon = new qiSim();
    m_world.PlaceSim(weapon, tPosition(0, 0, 50));
    // Gives back the damage that got through. The weapon stays ahead of the ship throughout; its
    // velocity alone tells the defence where a shot comes from.
    const auto hit = [this, weapon](const tVector& travel, qiSim::eDamageSource source) {
        weapon->SetVelocity(travel);
        return m_ship->ApplyWeaponDamage(10, 1, m_ship->Position(), tVector(0, 0, 1), *weapon, 0, source);
    };
    EXPECT_EQ(hit(tVector(0, 0, -300), qiSim::DS_Weapon), 0) << "from ahead";
    EXPECT_EQ(m_ship->HitPoints(), 100);
    EXPECT_EQ(hit(tVector(0, 0, 300), qiSim::DS_Weapon), 10) << "from behind";
    // The last two shots come from ahead, inside the cone, and still do damage, because the
    // defence does not answer these sources. With the one from behind that makes 100 - 3 * 10 =
    // 70.
    EXPECT_EQ(hit(tVector(0, 0, -300), qiSim::DS_WeaponBypassingShields), 10);
    EXPECT_EQ(hit(tVector(0, 0, -300), qiSim::DS_Blast), 10);
    EXPECT_EQ(m_ship->HitPoints(), 70);
}

// ---- Autorepair ----

TEST_F(PointDefenceTest, AnAutorepairAddsItsRateTimesEfficiencyToThePool)
{
    // The output is 4 times the efficiency, and times 2 where the CPU runs program 256; program 32
    // leaves the multiplier unused. It is a rate, so the tick of 0.1 s does not scale it.
    const struct
    {
        const char* m_cpu;
        float m_health, m_output;
    } cases[] = {{nullptr, 1, 4},
                 {nullptr, 0.5f, 2},
                 {"programs=256\nrepair_output_multiplier=2\n", 1, 8},
                 {"programs=32\nrepair_output_multiplier=2\n", 1, 4}};
    for (const auto& c : cases) {
        // A new ship for each case keeps the repair pool and the CPU of the case before out of the
        // sums.
        m_ship = new qcShip();
        m_world.PlaceSim(m_ship, tPosition(0, 0, 0));
        qcAutorepair* autorepair = Fit<qcAutorepair>("qcAutorepair", "autorepair_rate=4\nhit_points=10\n");
        if (c.m_cpu)
            Fit<qcCPU>("qcCPU", c.m_cpu);
        autorepair->SetHitPoints(10 * c.m_health);
        autorepair->Simulate(0.1f);
        EXPECT_FLOAT_EQ(autorepair->Output(), c.m_output) << c.m_health;
        EXPECT_FLOAT_EQ(m_ship->RepairRateLeft(), c.m_output) << c.m_health;
        EXPECT_EQ(autorepair->Usage(), 1);
        std::unique_ptr<qcAutorepair> copy(dynamic_cast<qcAutorepair*>(autorepair->Clone()));
        // The copy keeps its rate but has no output until it is simulated.
        EXPECT_EQ(copy->Output(), 0);
        EXPECT_EQ(copy->AutorepairRate(), 4);
    }
}

// ---- Crew ----

TEST_F(PointDefenceTest, TheCrewTakesAQuarterOfItsPowerItsCargoSpaceAndHitPoints)
{
    qcCrew* crew = Fit<qcCrew>("qcCrew", "power=8\ncargo_space=3\nhit_points=20\n");
    crew->SetUsage(1);
    m_ship->AddPower(10);
    crew->Simulate(0.1f);
    // A quarter of 8 is 2, and 10 - 2 leaves 8. The draw is not scaled by the tick, and the match
    // with the power property is chance.
    EXPECT_FLOAT_EQ(m_ship->PowerLeft(), 8);
    // The usage set to 1 above is back at 0 after the tick, yet the crew still counts as working.
    EXPECT_EQ(crew->Usage(), 0);
    EXPECT_TRUE(crew->IsWorking());
    EXPECT_EQ(crew->CargoSpace(), 3);
    EXPECT_EQ(crew->MaxHitPoints(), 20);
}
}  // namespace
