// The templates of the sample universe that the game's sims make by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/core/Shockwave.h"
#include "support/SimTesting.h"

namespace
{
TEST(UniverseTemplates, TheExplosionTemplatesLoadAsShockwaves)
{
    KcTemplateFolder templates;
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", templates.Folder().Path(),
                          std::filesystem::copy_options::recursive);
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
}  // namespace
