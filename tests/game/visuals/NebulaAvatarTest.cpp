/*
 * Checks that a nebula avatar changes the shaders of the model it loads, so that they are self-lit
 * and skip the depth test, and that rendering it draws just that model's surfaces. A recording
 * device lives as long as each test and keeps the draw calls for counting. The shaders belong to
 * the model and not to the avatar, so a change to them shows in each avatar that shares it.
 */
#include "VisualsTesting.h"

#include "engine/render/Model.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "game/visuals/NebulaAvatar.h"

namespace
{
class NebulaAvatarTest : public VisualsTest
{
protected:
    NebulaAvatarTest() { WriteModel("textures", "nebula"); }

    // Every surface's shader: flags, opacity and whether all layers are self-lit.
    static void ExpectGlowing(const KcModel& model)
    {
        // Counted so that a model without a single shader fails at the end instead of passing with
        // nothing checked.
        unsigned shaders = 0;
        for (KiSurface* surface : model.Surfaces()) {
            KiShader* shader = surface->Shader();
            if (!shader) {
                continue;
            }
            ++shaders;
            EXPECT_EQ(shader->Flags(), KiShader::F_NoZTest);
            EXPECT_FLOAT_EQ(shader->Opacity(), 0.99f);
            EXPECT_GT(shader->NumLayers(), 0u);
            for (unsigned i = 0; i < shader->NumLayers(); ++i) {
                EXPECT_TRUE(shader->Layer(i)->Flags().IsSet(KiShader::cLayer::F_SelfIlluminated));
            }
        }
        EXPECT_GT(shaders, 0u);
    }

    KcRecordingDeviceScope m_device;
};

TEST_F(NebulaAvatarTest, TheModelGlowsOverWhatLiesBehindAgainWhenTheUrlIsSetAgain)
{
    qcNebulaAvatar nebula;
    EXPECT_EQ(nebula.RenderPosition(), 2u);
    nebula.SetProperty("url", KcValue(KcString("model:/models/nebula")));
    ASSERT_NE(nebula.Model(), nullptr);
    ExpectGlowing(*nebula.Model());
    // Undone behind its back, then the same url again: the cached model is
    // changed once more.
    for (KiSurface* surface : nebula.Model()->Surfaces()) {
        if (KiShader* shader = surface->Shader()) {
            // With the flags at 0 and the opacity at 1, the next check can pass only if setting an
            // unchanged url works on the shaders again.
            shader->SetFlags(0);
            shader->SetOpacity(1);
        }
    }
    nebula.SetProperty("url", KcValue(KcString("model:/models/nebula")));
    ExpectGlowing(*nebula.Model());
    // The copy shares the model.
    qcNebulaAvatar copy(nebula);
    EXPECT_EQ(copy.Model(), nebula.Model());
    EXPECT_EQ(KcModel::GlobalTextureQuality(), KcGraphicsEngine::TQ_Normal);
}

TEST_F(NebulaAvatarTest, ItDrawsItsModelOnly)
{
    qcNebulaAvatar nebula;
    nebula.SetProperty("url", KcValue(KcString("model:/models/nebula")));
    // Dropping the earlier record leaves one draw per surface from this Render alone.
    m_device->Forget();
    nebula.Render(KcGraphicsEngine::Instance());
    EXPECT_EQ(m_device->SurfaceDraws().size(), nebula.Model()->Surfaces().Count());
    qcNebulaAvatar empty;
    m_device->Forget();
    empty.Render(KcGraphicsEngine::Instance());
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
}
}  // namespace
