/*
 * Follows an expanding flash through its one second of life and checks its radius, strength,
 * triangles and removal. Time passes only through the frame helper, which steps the steady clock
 * and then prepares the tree, so ages are counted in frames of 50 ms. Drawing is checked apart
 * from ageing, by rendering a flash directly into the recording device. The other tests cover the
 * engine state around a render and how long the shared texture lives.
 */
#include "VisualsTesting.h"

#include "engine/utils/NativeTime.h"
#include "game/visuals/LDAAvatar.h"

namespace
{
typedef KcGraphicsEngine E;

class LDAAvatarTest : public VisualsTest
{
protected:
    // The texture file is written before a test makes its first flash.
    LDAAvatarTest() { WriteTexture("images/sfx/lda"); }

    // Game frames of 50 ms, each with a prepare of the tree.
    void Frames(KiSceneNode& root, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            // The clock moves before the tree is prepared, so each prepare sees 50 ms more.
            m_frames.Step();
            root.Prepare();
        }
    }
    const KcRecordingGraphicsDevice::sPrimitive& Drawn(qcLDAAvatar& flash)
    {
        // Earlier renders are dropped, so the single primitive expected here is this flash's own.
        m_device->Forget();
        flash.Render(E::Instance());
        EXPECT_EQ(m_device->Primitives().size(), 1u);
        return m_device->Primitives().back();
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
};

TEST_F(LDAAvatarTest, ItGrowsForHalfASecondFadesForTheNextAndThenGoes)
{
    KcSceneNode root;
    auto* flash = new qcLDAAvatar();
    root.AddChild(flash);
    EXPECT_EQ(flash->RenderPosition(), 25u);
    // Before its first frame the flash reports the full radius of 30, not 60 × 0.
    EXPECT_FLOAT_EQ(flash->Radius(), 30);
    // Five frames make 0.25 s, hence a radius of 60 × 0.25 = 15.
    Frames(root, 5);
    EXPECT_FLOAT_EQ(flash->Radius(), 15) << "60 × age";
    Frames(root, 5);
    {
        const auto& disc = Drawn(*flash);
        EXPECT_EQ(disc.m_type, E::PT_TriangleList);
        EXPECT_EQ(disc.m_texture, qcLDAAvatar::texture_url);
        EXPECT_EQ(disc.m_blend, E::B_AlphaPlusOne);
        // Sixteen separate triangles of three vertices, each starting with the centre and followed
        // by two points on the rim.
        ASSERT_EQ(disc.m_vertices.size(), 48u);
        for (unsigned i = 0; i < 48; i += 3) {
            const E::sVertex& centre = disc.m_vertices[i];
            EXPECT_EQ(centre.m_x, 0);
            EXPECT_EQ(centre.m_z, 0);
            EXPECT_FLOAT_EQ(centre.m_state.m_alpha, 1) << "full strength at 0.5 s";
            EXPECT_FLOAT_EQ(centre.m_state.m_v, -0.5f);
            for (unsigned k : {i + 1, i + 2}) {
                const E::sVertex& rim = disc.m_vertices[k];
                EXPECT_NEAR(std::hypot(rim.m_x, rim.m_y), 30, 1e-4) << k;
                EXPECT_EQ(rim.m_z, -4) << "the rim lies behind the centre";
                EXPECT_EQ(rim.m_state.m_alpha, 0);
                EXPECT_FLOAT_EQ(rim.m_state.m_v, 0.5f);
            }
        }
        EXPECT_FLOAT_EQ(disc.m_vertices[1].m_x, 30);
        EXPECT_NEAR(disc.m_vertices[47].m_y, 0, 1e-4) << "the last triangle closes the rim";
    }
    // Fifteen frames make 0.75 s. Past the half second the strength is 2 × (1 - age), so 0.5 here
    // and 0.1 at 0.95 s.
    Frames(root, 5);
    EXPECT_NEAR(Drawn(*flash).m_vertices[0].m_state.m_alpha, 0.5f, 1e-5);
    Frames(root, 4);
    ASSERT_EQ(root.FirstChild(), flash) << "still there at 0.95 s";
    EXPECT_NEAR(Drawn(*flash).m_vertices[0].m_state.m_alpha, 0.1f, 1e-5);
    EXPECT_EQ(qcLDAAvatar::Strength(1), 0) << "strength 0 at 1 s";
    EXPECT_EQ(qcLDAAvatar::FlashRadius(1), 30);
    // The two frames carry the age from 0.95 s to 1.05 s, clearly past the end however the sum of
    // frame times rounds.
    Frames(root, 2);
    EXPECT_EQ(root.FirstChild(), nullptr) << "the first prepare after 1 s removes it";
}

// Text and sprites drawn after a flash keep their own colour, alpha and
// polygon state; the flash takes the global alpha into its strength.
TEST_F(LDAAvatarTest, AFlashLeavesTheEngineStateAsItFoundIt)
{
    KcSceneNode root;
    auto* flash = new qcLDAAvatar();
    root.AddChild(flash);
    // At 0.5 s the strength is exactly 1, so the alpha drawn below shows the global alpha alone.
    // Had the vertex alpha of 0.75 entered too, it would be 0.375.
    Frames(root, 10);
    E& engine = E::Instance();
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetZTest(E::ZT_None);
    engine.SetColour(0.5f, 1.0f, 0.25f);
    engine.SetAlpha(0.75f);
    engine.SetGlobalAlpha(0.5f);
    // This is a copy, so nothing the render does to the engine can change it.
    const E::sPolygonState before = engine.PolygonState();
    const auto& disc = Drawn(*flash);
    EXPECT_EQ(disc.m_blend, E::B_AlphaPlusOne);
    EXPECT_FLOAT_EQ(disc.m_vertices[0].m_state.m_alpha, 0.5f) << "full strength under half the global alpha";
    EXPECT_FLOAT_EQ(disc.m_vertices[0].m_state.m_g, 1) << "the flash is white";
    EXPECT_FLOAT_EQ(engine.State().m_vertex.m_alpha, 0.75f);
    EXPECT_FLOAT_EQ(engine.Colour().r, 0.5f);
    EXPECT_FLOAT_EQ(engine.Colour().b, 0.25f);
    EXPECT_EQ(engine.PolygonState().m_blend, before.m_blend);
    EXPECT_EQ(engine.PolygonState().m_z_test, before.m_z_test);
    EXPECT_EQ(engine.PolygonState().m_use_texture_alpha, before.m_use_texture_alpha);
    // The engine outlives this test's nodes, so the halved global alpha is undone here.
    engine.SetGlobalAlpha(1);
}

TEST_F(LDAAvatarTest, ClonesStartAfreshAndTheTextureGoesWithTheLastFlash)
{
    KcSceneNode root;
    auto* flash = new qcLDAAvatar();
    root.AddChild(flash);
    Frames(root, 12);
    qcLDAAvatar* copy = flash->Clone();
    EXPECT_EQ(copy->Age(), 0);
    ASSERT_NE(qcLDAAvatar::Texture(), nullptr);
    // The copy has no parent and is deleted by hand. The first flash still holds the texture until
    // it ends itself, 24 frames or 1.2 s after its start.
    delete copy;
    EXPECT_NE(qcLDAAvatar::Texture(), nullptr);
    Frames(root, 12);
    EXPECT_EQ(qcLDAAvatar::Texture(), nullptr);
}
}  // namespace
