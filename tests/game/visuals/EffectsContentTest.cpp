#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "game/visuals/LDAAvatar.h"
#include "game/visuals/MovieAvatar.h"
#include "game/visuals/VisualEffects.h"
#include "support/GraphicsTesting.h"

namespace
{
// The sample universe's effect scenes and pictures, where the generator wrote them.
class EffectsContentTest : public ::testing::Test
{
protected:
    EffectsContentTest()
    {
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(
            (std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource").c_str());
    }
    ~EffectsContentTest() override
    {
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }

    KcRecordingDeviceScope m_device;
};

TEST_F(EffectsContentTest, EveryKindHasItsScenesOfTheFlipBookAndTheFlashAndSignsHavePictures)
{
    auto effects = std::make_unique<qcVisualEffects>();
    for (unsigned kind = 0; kind < qcVisualEffects::VE_Count; ++kind) {
        const bool explosion = kind <= qcVisualEffects::VE_SmallExplosion;
        EXPECT_EQ(effects->HighVariants(kind), explosion ? 2u : 1u) << kind;
        ASSERT_NE(effects->LowTemplate(kind), nullptr) << kind;
        for (const KiSceneNode* scene : {effects->HighTemplate(kind, 0), effects->LowTemplate(kind)}) {
            std::unique_ptr<KiSceneNode> copy(scene->Clone());
            ASSERT_TRUE(dynamic_cast<qcEffectSceneNode*>(copy.get())) << "under the root that sees it played";
            const auto* movie = dynamic_cast<const qcMovieAvatar*>(copy->FirstChildNode());
            ASSERT_NE(movie, nullptr) << kind;
            ASSERT_NE(movie->FrameSet(), nullptr);
            ASSERT_EQ(movie->FrameSet()->m_frames.Count(), 16u);
            for (unsigned i = 0; i < 16; ++i) {
                EXPECT_NE(movie->FrameSet()->m_frames[i].Get(), nullptr) << i;
            }
            EXPECT_FLOAT_EQ(copy->Scale().x, qcVisualEffects::kinds[kind].m_radius) << kind;
        }
    }
    qcLDAAvatar flash;
    EXPECT_NE(qcLDAAvatar::Texture(), nullptr);
    for (const char* sign : {"texture:/images/sfx/sign_on", "texture:/images/sfx/sign_off"}) {
        EXPECT_NE(KcResourceManager::Instance().Load(sign), nullptr) << sign;
    }
}
}  // namespace
