/*
 * Renders a sprite through a graphics engine onto a recording device and checks the primitives,
 * state and calls that come back. A small texture class takes its size from its own name, so
 * sizing from an image is tested without an image file. The fixture sets up the device, the engine
 * and one texture before a test body runs. On the way out it drops the engine first and then
 * purges the resources nobody references.
 */
#include "engine/render/Sprite.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/String.h"
#include "support/GraphicsTesting.h"

// A texture whose size is the last part of its request: "sized_texture:/64x32".
class KcSizedTestTexture : public KiTextureImage
{
    KM_DECLARE_CLASS(KcSizedTestTexture);

public:
    bool Load(KiFile*) override
    {
        const KcString& name = Name();
        const int slash = name.ReverseFind('/');
        // Both numbers must be read: "64x32" gives 2 and loads, "64" alone gives 1 and the load
        // fails.
        return std::sscanf(name.CString() + slash + 1, "%ux%u", &m_width, &m_height) == 2;
    }
    void Default() override {}
    unsigned Width() const override { return m_width; }
    unsigned Height() const override { return m_height; }
    const float* TexelOffset() const override { return m_texel_offset; }

private:
    unsigned m_width = 0, m_height = 0;
    float m_texel_offset[2] = {0, 0};
};

KM_DEFINE_CLASS(KcSizedTestTexture, KiTextureImage);
// Constructed during static initialisation, ahead of the fixture's Initialise(); the texture page
// test needs the "sized_texture" prefix to lead to this class.
static KcResourceManager::Registrar sized_registrar(KcSizedTestTexture::StaticClassID(), "sized_texture", "none");

namespace
{
typedef KcGraphicsEngine E;

class SpriteTest : public ::testing::Test
{
protected:
    SpriteTest()
    {
        KcResourceManager::Instance().Initialise();
        m_p_image = m_device->CreateTextureImage("texture:/images/tests/sprite", "", E::TT_Colour, E::TQ_Normal, false);
        EXPECT_NE(m_p_image, nullptr);
    }
    // The engine's copy of the device state counts the last image sent.
    ~SpriteTest() override
    {
        // Dropping the engine gives up that count; otherwise the purge below would find the image
        // still referenced.
        m_engine.reset();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    // Declared before m_engine, so the device exists when the engine is built and, as members die
    // in reverse order, outlives it.
    KcRecordingDeviceScope m_device;
    std::unique_ptr<KcGraphicsEngine> m_engine = std::make_unique<KcGraphicsEngine>();
    KiTextureImage* m_p_image;
};
}  // namespace

TEST_F(SpriteTest, DrawsItsRectangleWithTheHandleOnThePosition)
{
    KcSprite sprite;
    EXPECT_EQ(sprite.PageArea(), KcRect<float>(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(sprite.Z(), 0.5f);
    sprite.SetTexture(m_p_image);
    sprite.SetWidth(32);
    sprite.SetHeight(16);
    sprite.SetHandle(16, 8);
    sprite.SetPos(100, 100, 0.25f);
    sprite.SetPageArea(KcRect<float>(0.5f, 0, 1, 0.5f));
    // Discards what the setup recorded, so the count below covers this one Render().
    m_device->Forget();
    sprite.Render(*m_engine);
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    const auto& quad = m_device->Primitives()[0];
    // The handle lands on the position: left 100 - 16 = 84, top 100 - 8 = 92, then 32 and 16
    // further to 116 and 108.
    EXPECT_EQ(KBoundsOf(quad), KcRect<float>(84, 92, 116, 108));
    EXPECT_FLOAT_EQ(quad.m_vertices[0].m_z, 0.25f);
    // Page area u runs from 0.5 to 1 and v from 0 to 0.5, so vertex 0 pairs the smaller u with the
    // larger v.
    EXPECT_FLOAT_EQ(quad.m_vertices[0].m_state.m_u, 0.5f);
    EXPECT_FLOAT_EQ(quad.m_vertices[0].m_state.m_v, 0.5f);
    EXPECT_EQ(quad.m_texture, "texture:/images/tests/sprite");
    EXPECT_EQ(m_engine->PolygonState().m_texture.Image(), nullptr);
}

TEST_F(SpriteTest, SetsBlendAlphaTintFilterAndDepthStateAndLeavesThem)
{
    const struct
    {
        bool additive, filter;
        E::eBlend blend;
        E::eTextureFilter texture_filter;
    } cases[] = {{false, false, E::B_AlphaPlusInvAlpha, E::TF_None}, {true, true, E::B_AlphaPlusOne, E::TF_Linear}};
    for (const auto& c : cases) {
        KcSprite sprite;
        sprite.SetTexture(m_p_image);
        sprite.SetWidth(4);
        sprite.SetHeight(4);
        sprite.SetTransparency(0.25f);
        sprite.SetTint(KcColour(1.0f, 0.5f, 0.25f));
        sprite.SetAdditive(c.additive);
        sprite.SetFilter(c.filter);
        m_engine->SetGlobalAlpha(0.5f);
        m_device->Forget();
        sprite.Render(*m_engine);
        ASSERT_EQ(m_device->Primitives().size(), 1u);
        const auto& v = m_device->Primitives()[0].m_vertices[0];
        // Transparency counts down from opaque and is scaled by the global alpha: (1 - 0.25) * 0.5
        // = 0.375.
        EXPECT_FLOAT_EQ(v.m_state.m_alpha, 0.375f);
        EXPECT_FLOAT_EQ(v.m_state.m_g, 0.5f);
        EXPECT_EQ(m_device->Primitives()[0].m_blend, c.blend);
        // Render() does not put the old state back, so code drawing after a sprite must set what
        // it needs.
        const E::sPolygonState& state = m_engine->PolygonState();
        EXPECT_EQ(state.m_blend, c.blend);
        EXPECT_EQ(state.m_texture.m_filter, c.texture_filter);
        EXPECT_EQ(state.m_z_test, E::ZT_None);
        EXPECT_FALSE(state.m_z_write);
        EXPECT_FLOAT_EQ(m_engine->State().m_vertex.m_alpha, 0.375f);
    }
}

TEST_F(SpriteTest, WithoutATextureDrawsNothingAndChangesNoState)
{
    KcSprite sprite;
    sprite.SetWidth(10);
    sprite.SetHeight(10);
    // Additive blending and half transparency differ from plain drawing, so a state change made
    // before the texture check would show up below.
    sprite.SetAdditive(true);
    sprite.SetTransparency(0.5f);
    // Held as copies, so that Render() cannot alter the values compared against.
    const E::sPolygonState before = m_engine->PolygonState();
    const E::sVertexState vertex = m_engine->State().m_vertex;
    m_device->Forget();
    sprite.Render(*m_engine);
    EXPECT_TRUE(m_device->Calls().empty());
    const E::sPolygonState& after = m_engine->PolygonState();
    EXPECT_EQ(after.m_blend, before.m_blend);
    EXPECT_EQ(after.m_z_test, before.m_z_test);
    EXPECT_EQ(after.m_z_write, before.m_z_write);
    EXPECT_EQ(after.m_texture.m_filter, before.m_texture.m_filter);
    EXPECT_FLOAT_EQ(m_engine->State().m_vertex.m_alpha, vertex.m_alpha);
}

TEST_F(SpriteTest, CopiesCountTheirTextureReference)
{
    ASSERT_EQ(m_p_image->RefCount(), 0u);
    {
        KcSprite a;
        a.SetTexture(m_p_image);
        a.SetHandle(3, 4);
        EXPECT_EQ(m_p_image->RefCount(), 1u);
        KcSprite b(a);
        EXPECT_EQ(m_p_image->RefCount(), 2u);
        EXPECT_FLOAT_EQ(b.YHandle(), 4);
        KcSprite c;
        c = b;
        EXPECT_EQ(m_p_image->RefCount(), 3u);
        // The assignment must neither add a count nor lose the image that c already holds.
        c = c;
        EXPECT_EQ(m_p_image->RefCount(), 3u) << "self-assignment";
        c.SetTexture(nullptr);
        EXPECT_EQ(m_p_image->RefCount(), 2u);
        EXPECT_EQ(b.Texture(), m_p_image);
    }
    // c let go of the image earlier; a and b release the last two counts at the end of the block.
    EXPECT_EQ(m_p_image->RefCount(), 0u);
}

TEST_F(SpriteTest, TexturePageSetsTheSizeFromTheImage)
{
    KcSprite sprite;
    sprite.SetWidth(5);
    sprite.SetHeight(6);
    sprite.SetTexturePage("sized_texture:/pages/64x32");
    ASSERT_NE(sprite.Texture(), nullptr);
    EXPECT_FLOAT_EQ(sprite.Width(), 64);
    EXPECT_FLOAT_EQ(sprite.Height(), 32);
    EXPECT_EQ(m_device->Calls().back(), "CreateTextureImage sized_texture:/pages/64x32 \"\" 0 0 0");

    sprite.SetTexturePage("");
    EXPECT_NE(sprite.Texture(), nullptr) << "an empty name changes nothing";
    // A name that yields no texture clears the old one but keeps the last size, unlike the empty
    // name above.
    sprite.SetTexturePage("no_such_type:/x");
    EXPECT_EQ(sprite.Texture(), nullptr) << "the device gave nothing";
    EXPECT_FLOAT_EQ(sprite.Width(), 64);
}
