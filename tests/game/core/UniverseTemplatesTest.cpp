// The templates of the sample universe that the game's sims make by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/core/Shockwave.h"
#include "game/systems/Autorepair.h"
#include "game/systems/Crew.h"
#include "game/systems/LDA.h"
#include "support/SimTesting.h"

namespace
{
// The sample universe's resources in a template folder of their own.
class UniverseResources
{
public:
    UniverseResources()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
    }

private:
    KcTemplateFolder m_templates;
};

TEST(UniverseTemplates, TheExplosionTemplatesLoadAsShockwaves)
{
    UniverseResources resources;
    KiSim::DestroyCache();
    for (const char* name :
         {"ini:/sims/explosions/reactor_explosion", "ini:/sims/explosions/missile_antimatter_explosion"}) {
        std::unique_ptr<KiSim> sim(KiSim::Create(name));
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
    EXPECT_LT(defence->CoverageCosine(), 1);
    std::unique_ptr<KcSubsim> crew(KcSubsim::Create("ini:/subsims/systems/crew"));
    const qcCrew* people = dynamic_cast<const qcCrew*>(crew.get());
    ASSERT_NE(people, nullptr);
    EXPECT_GT(people->MaxHitPoints(), 0);
}
}  // namespace
