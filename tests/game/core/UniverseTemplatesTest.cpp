// The templates of the sample universe that the game's sims make by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/resources/LocalisedText.h"
#include "game/core/AlienSwarm.h"
#include "game/core/Dolly.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"
#include "game/core/RemoteMissile.h"
#include "game/core/Shockwave.h"
#include "game/systems/Autorepair.h"
#include "game/systems/CPU.h"
#include "game/systems/Crew.h"
#include "game/systems/LDA.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Sensor.h"
#include "support/SimTesting.h"

namespace
{
// The sample universe's resources in a template folder of their own.
class UniverseResources
{
public:
    // The member m_templates is built before this body runs, so its folder already exists when the
    // copy starts. The copy is the throwing overload: a missing content folder ends the test with
    // an exception here instead of leaving it to run on an empty tree. Tests declare this object
    // first, so it is destroyed last, after the sims and subsims loaded from it.
    UniverseResources()
    {
        // Without the recursive option only the files directly inside the resource folder would be
        // copied, and the templates sit in nested folders such as sims/explosions.
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
    }

private:
    KcTemplateFolder m_templates;
};

TEST(UniverseTemplates, TheExplosionTemplatesLoadAsShockwaves)
{
    UniverseResources resources;
    // The sim prototypes are held statically and outlast a test. Dropping them makes the names
    // below load from this test's folder, not from what an earlier test in the same process left.
    KiSim::DestroyCache();
    for (const char* name :
         {"ini:/sims/explosions/reactor_explosion", "ini:/sims/explosions/missile_antimatter_explosion"}) {
        std::unique_ptr<KiSim> sim(KiSim::Create(name));
        // The cast gives null both when nothing loaded and when the template made another class,
        // so the one assertion below covers both. It has to be an ASSERT, since the lines after it
        // dereference the pointer.
        const qcShockwave* shockwave = dynamic_cast<const qcShockwave*>(sim.get());
        ASSERT_NE(shockwave, nullptr) << name;
        EXPECT_GT(shockwave->Lifetime(), 0) << name;
        EXPECT_GT(shockwave->FinalRadius(), 0) << name;
    }
}

TEST(UniverseTemplates, TheRepairDefenceAndCrewSystemsLoad)
{
    UniverseResources resources;
    std::unique_ptr<KcSubsim> autorepair(KcSubsim::Create("ini:/subsims/systems/autorepair"));
    const qcAutorepair* repair = dynamic_cast<const qcAutorepair*>(autorepair.get());
    ASSERT_NE(repair, nullptr);
    EXPECT_GT(repair->AutorepairRate(), 0);
    std::unique_ptr<KcSubsim> lda(KcSubsim::Create("ini:/subsims/systems/ai_lda"));
    const qcAILDA* defence = dynamic_cast<const qcAILDA*>(lda.get());
    ASSERT_NE(defence, nullptr);
    EXPECT_GE(defence->FullCount(), 1);
    // A cosine of 1 is an angle of zero, so a value below it leaves a cone with some width; 0.5,
    // for example, is 60 degrees off the axis.
    EXPECT_LT(defence->CoverageCosine(), 1);
    std::unique_ptr<KcSubsim> crew(KcSubsim::Create("ini:/subsims/systems/crew"));
    const qcCrew* people = dynamic_cast<const qcCrew*>(crew.get());
    ASSERT_NE(people, nullptr);
    EXPECT_GT(people->MaxHitPoints(), 0);
}

TEST(UniverseTemplates, TheSensorsReachFartherThanTheyIdentify)
{
    UniverseResources resources;
    for (const char* name : {"ini:/sims/systems/fighter_sensor", "ini:/sims/systems/drone_sensor"}) {
        std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(name));
        const qcSensor* sensor = dynamic_cast<const qcSensor*>(subsim.get());
        ASSERT_NE(sensor, nullptr) << name;
        // Together with the next check this orders all three values, range above identification
        // range above zero, so the range needs no check against zero of its own.
        EXPECT_GT(sensor->Range(), sensor->IdentificationRange()) << name;
        EXPECT_GT(sensor->IdentificationRange(), 0) << name;
    }
    std::unique_ptr<KcSubsim> active(KcSubsim::Create("ini:/sims/systems/fighter_active_sensor"));
    const qcActiveSensor* pulse = dynamic_cast<const qcActiveSensor*>(active.get());
    ASSERT_NE(pulse, nullptr);
    EXPECT_GT(pulse->IdRangeIncrease(), 0);
}

TEST(UniverseTemplates, EachProgramNamesOneKnownBit)
{
    UniverseResources resources;
    // Pairs each template's file name with the program it must load as. A new program template is
    // covered by adding a row here.
    const struct
    {
        const char* m_name;
        qcCPU::eProgram m_program;
    } programs[] = {{"pursuit", qcCPU::P_PursuitAutopilot},
                    {"engine_management", qcCPU::P_EngineManagement},
                    {"military_tracking", qcCPU::P_MilitaryTracking},
                    {"occlusion_monitoring", qcCPU::P_OcclusionMonitoring},
                    {"repair_output", qcCPU::P_RepairOutput},
                    {"remote_link", qcCPU::P_RemoteLink},
                    {"stealth", qcCPU::P_Stealth},
                    {"zoom", qcCPU::P_Zoom}};
    for (const auto& p : programs) {
        // The prefix is wrapped in a KcString because m_name is a plain character pointer, and two
        // of those cannot be joined with +.
        const KcString url = KcString("ini:/subsims/programs/") + p.m_name;
        std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(url));
        const qcProgram* program = dynamic_cast<const qcProgram*>(subsim.get());
        ASSERT_NE(program, nullptr) << p.m_name;
        // The whole id is compared, not masked, so a template that set a second bit beside the
        // right one would fail. The cast gives both sides the same unsigned type.
        EXPECT_EQ(program->ProgramID(), static_cast<unsigned>(p.m_program)) << p.m_name;
    }
}

TEST(UniverseTemplates, TheMunitionsLoadAsTheirKinds)
{
    UniverseResources resources;
    KiSim::DestroyCache();
    // Holds class descriptors instead of types, so one loop can check munitions from different
    // branches of the class tree.
    const struct
    {
        const char* m_name;
        const KcClass* m_class;
    } cases[] = {{"ini:/sims/munitions/bullet", qcBullet::StaticClass()},
                 {"ini:/sims/munitions/rocket", qcRocket::StaticClass()},
                 {"ini:/sims/munitions/flare", qcCounterMeasure::StaticClass()},
                 {"ini:/sims/munitions/seeker", qcSimTrackingMissile::StaticClass()},
                 {"ini:/sims/munitions/mine", qcMine::StaticClass()},
                 {"ini:/sims/munitions/ldsi_missile", qcLDSIMissile::StaticClass()}};
    for (const auto& c : cases) {
        std::unique_ptr<KiSim> sim(KiSim::Create(c.m_name));
        ASSERT_NE(sim, nullptr) << c.m_name;
        // Compares the exact class, where a dynamic_cast would also accept a class derived from
        // the expected one.
        EXPECT_EQ(sim->DynamicClass(), c.m_class) << c.m_name;
        // A counter-measure loads no collider of its own.
        EXPECT_EQ(sim->Collider() != nullptr, c.m_class != qcCounterMeasure::StaticClass()) << c.m_name;
        // The munitions reach Lifetime() through two different bases, so both casts are tried and
        // one of them is expected to be null.
        const qiProjectile* projectile = dynamic_cast<const qiProjectile*>(sim.get());
        const qcMissile* missile = dynamic_cast<const qcMissile*>(sim.get());
        // When the sim is no qiProjectile it is read as a qcMissile without a further check, so a
        // munition added to the table must be one or the other. Only a lifetime of zero is
        // refused; the sign is not tested.
        EXPECT_NE(projectile ? projectile->Lifetime() : missile->Lifetime(), 0) << c.m_name;
        EXPECT_GT(sim->Mass(), 0) << c.m_name;
    }
    std::unique_ptr<KiSim> ldsi(KiSim::Create("ini:/sims/munitions/ldsi_missile"));
    // The cast is to a reference, so a sim of another class throws std::bad_cast, which the test
    // framework reports as a failure. The loop above has already asserted that this name loads,
    // and so the pointer can be dereferenced.
    EXPECT_NE(dynamic_cast<qcLDSIMissile&>(*ldsi).LDSDrive(), nullptr);
}

TEST(UniverseTemplates, TheRemoteMissileSwarmAndDollyLoad)
{
    UniverseResources resources;
    KiSim::DestroyCache();
    std::unique_ptr<KiSim> sim(KiSim::Create("ini:/sims/munitions/remote_missile"));
    const qcRemoteMissile* missile = dynamic_cast<const qcRemoteMissile*>(sim.get());
    ASSERT_NE(missile, nullptr);
    EXPECT_GT(missile->MaxHitPoints(), 0) << "it dies by its own damage";
    // A lifetime no longer than safe_time would be used up before that time had passed.
    EXPECT_GT(missile->Lifetime(), qcRemoteMissile::safe_time);
    EXPECT_GT(missile->BlastRadius(), 0);
    EXPECT_GT(missile->Mass(), 0);
    std::unique_ptr<KiSim> swarm_sim(KiSim::Create("ini:/sims/ships/alien_swarm"));
    const qcAlienSwarm* swarm = dynamic_cast<const qcAlienSwarm*>(swarm_sim.get());
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->Type(), qiSim::T_Alien);
    // Exact comparison works for these floats because 100 has an exact binary form.
    EXPECT_EQ(swarm->Width(), 100.0f);
    EXPECT_EQ(swarm->Length(), 100.0f);
    EXPECT_GT(swarm->Mass(), 0);
    std::unique_ptr<KiSim> dolly(KiSim::Create("ini:/sims/cameras/dolly"));
    EXPECT_NE(dynamic_cast<const qcDolly*>(dolly.get()), nullptr);
}

TEST(UniverseTemplates, TheLDSInhibitionFieldHasAName)
{
    UniverseResources resources;
    // The text table is a single instance shared by the whole process, so the file added here must
    // be removed again at the end or later tests would find its fields.
    KcLocalisedText::Instance().Add("csv:/text/ldsi");
    // This is an EXPECT and not an ASSERT so that a wrong name still lets the Remove below run.
    EXPECT_EQ(KcLocalisedText::Instance().Field("ldsi_waypoint_name", 0), KcString("LDS Inhibition Field"));
    KcLocalisedText::Instance().Remove("csv:/text/ldsi");
}
}  // namespace
