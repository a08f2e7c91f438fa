// A frame of the sample universe's nebula drawn by the software device from
// inside it: the cloud's backdrop and its drifting layers fill the view.
#include "GlintTesting.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/Sim.h"
#include "game/core/SaveGame.h"
#include "game/universe/Nebula.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/visuals/SceneryAvatars.h"

#include <algorithm>
#include <vector>

namespace
{
using E = KcGraphicsEngine;

class SampleNebulaTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        qcCloudAvatar::Destroy();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        E::Instance().ReleaseTextureImage();
        KcResourceManager::Instance().PurgeUnreferencedResources();
        GlintTest::TearDown();
    }

    static qcNebula* FindNebula(qcSolarSystem& system)
    {
        for (KcCompactArrayIterator<KiSim*> it = system.Sims(); !it.IsDone(); it.Next()) {
            if (auto* nebula = dynamic_cast<qcNebula*>(it.Current())) {
                return nebula;
            }
        }
        return nullptr;
    }
};

TEST_F(SampleNebulaTest, InsideTheVeilTheCloudsFillTheViewInItsColourWithWisps)
{
    qcSolarSystem system;
    ASSERT_TRUE(system.Load("map:/geog/fellmarch/lumen"));
    qcNebula* nebula = FindNebula(system);
    ASSERT_NE(nebula, nullptr);
    qcCloudAvatar::Create();
    system.SetAsActiveWorld();
    system.OnBecomeActive();
    system.SetGraphicsFocus(nebula->Position());
    nebula->Think(0.05f);
    ASSERT_TRUE(nebula->IsInside());
    ASSERT_NE(qcCloudAvatar::Instance()->TextureImage(), nullptr);
    E& engine = E::Instance();
    engine.SetViewportToWindow();
    engine.SetPinholeCamera(KcGenericVector<float>(0, 0, 0), KcGenericVector<float>(0.3f, 0.1f, 1),
                            KcGenericVector<float>(0, 1, 0), 1.2f);
    engine.BeginFrame();
    system.Render(nullptr);
    // The colour of the cloud (orange: red over green over blue) everywhere,
    // brighter where the layers' wisps are.
    const KcColour& colour = nebula->Colour();
    std::vector<uint8_t> frame;
    Glint().BackBuffer()->ReadRgb(&frame);
    ASSERT_EQ(frame.size(), 320u * 240u * 3u);
    int least = 255, most = 0;
    for (int y = 10; y < 240; y += 20) {
        for (int x = 10; x < 320; x += 20) {
            const uint8_t* rgb = &frame[(static_cast<std::size_t>(y) * 320 + x) * 3];
            EXPECT_GT(rgb[0], rgb[1]) << x << "," << y;
            EXPECT_GT(rgb[1], rgb[2]) << x << "," << y;
            EXPECT_GE(rgb[0], static_cast<int>(255 * colour.r) - 2) << x << "," << y;
            least = std::min<int>(least, rgb[0] + rgb[1]);
            most = std::max<int>(most, rgb[0] + rgb[1]);
        }
    }
    EXPECT_GT(most - least, 40);
    engine.EndFrame();
    system.OnBecomeInactive();
}
}  // namespace
