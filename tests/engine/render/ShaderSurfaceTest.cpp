/*
 * Checks vertex layouts, shaders and their layers, and surfaces with their geometry, morph targets
 * and draws. The fixture puts a recording device in place for one test; the factories need it, and
 * the surfaces they return can be cast to the recording type to see change marks, weights and
 * blended vertices. A surface gets geometry first, then targets and their weights, and the device
 * notes what it draws with which shader. The global shader and the global depth test are static
 * and outlive a test, so they have to be put back.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/resources/ResourceManager.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KiSurface::cVertexDeclaration tDeclaration;
typedef KcGraphicsEngine E;

// Another device's shader: SetShader must refuse it.
class KcOtherShader : public KiShader
{
    KM_DECLARE_CLASS(KcOtherShader);

public:
    void SetFlags(unsigned) override {}
    unsigned Flags() const override { return 0; }
    void SetOpacity(float) override {}
    float Opacity() const override { return 1; }
    // Adding a layer hands over its ownership, so a shader that doesn't keep it has to free it.
    void AddLayer(cLayer* layer) override { delete layer; }
    unsigned NumLayers() const override { return 0; }
    cLayer* Layer(unsigned) override { return nullptr; }
    const cLayer* Layer(unsigned) const override { return nullptr; }
};
KM_DEFINE_CLASS(KcOtherShader, KiShader);

// The order of the calls is the order in the vertex: position in floats 0 to 2, normal in 3 to 5,
// 24 bytes together. The indexes used by the tests below depend on it.
tDeclaration PositionNormal()
{
    tDeclaration d;
    d.Add(tDeclaration::C_Position);
    d.Add(tDeclaration::C_Normal);
    return d;
}

// A quad of two triangles in the z = 0 plane, normals up z.
void SetQuad(KiSurface& surface)
{
    const float vertices[] = {0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 2, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1};
    const unsigned short indices[] = {0, 1, 2, 0, 2, 3};
    surface.SetGeometry(4, vertices, PositionNormal(), 6, indices);
}

class ShaderSurfaceTest : public ::testing::Test
{
protected:
    // The global shader is static, and the test that sets it frees the shader when its body ends.
    // Clearing it here keeps the next test from drawing with a freed one.
    ~ShaderSurfaceTest() override { KiSurface::SetGlobalShader(nullptr); }

    KcRecordingDeviceScope m_device;
};
}  // namespace

// Two components of three floats and two texture pairs make 12 + 12 + 8 + 8 = 40 bytes. Repeating
// C_TexCoord2 adds a second set and doesn't replace the first.
TEST(VertexDeclarationTest, SizesAndTextureCoordinateSetsFollowTheComponents)
{
    tDeclaration d = PositionNormal();
    d.Add(tDeclaration::C_TexCoord2);
    d.Add(tDeclaration::C_TexCoord2);
    EXPECT_EQ(d.Size(), 40u);
    EXPECT_EQ(d.TexCoordSets(), 2u);
    EXPECT_TRUE(d.Contains(tDeclaration::C_Position));
    EXPECT_TRUE(d.Contains(tDeclaration::C_Normal));
    EXPECT_FALSE(d.Contains(tDeclaration::C_Diffuse));
    // Byte sizes in the order of the enumeration. A component added there needs an entry here, as
    // the loop runs to C_Count.
    const unsigned expected[] = {12, 12, 4, 4, 8, 12, 16, 12, 0};
    for (unsigned c = 0; c < tDeclaration::C_Count; ++c) {
        EXPECT_EQ(tDeclaration::m_contents_size[c], expected[c]) << c;
    }
    const tDeclaration copy = d;
    EXPECT_EQ(copy.Size(), 40u);
    EXPECT_EQ(copy.Declaration().Count(), 4u);
}

TEST(VertexDeclarationTest, TransformMovesPositionsTurnsNormalsAndCopiesTheRest)
{
    tDeclaration d = PositionNormal();
    d.Add(tDeclaration::C_TexCoord2);
    // A quarter turn about z, then a move by (10, 20, 30).
    const KcGenericMatrix4x4<float> m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);
    const float in[] = {1, 2, 3, 1, 0, 0, 0.25f, 0.75f};
    float out[8] = {};
    // Vectors are multiplied as rows, with the move in the last row: x = -2 + 10 = 8, y = 1 + 20 =
    // 21, z = 3 + 30 = 33. The normal turns from (1, 0, 0) to (0, 1, 0) without the move. The
    // result is the vertex size in bytes, 24 + 8.
    EXPECT_EQ(d.Transform(m, in, out), 32u);
    const float expected[] = {8, 21, 33, 0, 1, 0, 0.25f, 0.75f};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    }
    const KcGenericMatrix4x4<float> move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
    d.Transform(move, in, out);
    EXPECT_FLOAT_EQ(out[0], 6);
    EXPECT_FLOAT_EQ(out[3], 1);
    EXPECT_FLOAT_EQ(out[4], 0);
}

TEST_F(ShaderSurfaceTest, ShadersKeepLayersFlagsAndOpacity)
{
    std::unique_ptr<KiShader> shader(KiShader::Create());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->NumLayers(), 0u);
    // An index at or past the count gives null, in the const form too.
    EXPECT_EQ(shader->Layer(0), nullptr);
    shader->AddLayer(new KiShader::cLayer(KiShader::cLayer::O_A));
    shader->AddLayer(new KiShader::cLayer(KiShader::cLayer::O_S));
    ASSERT_EQ(shader->NumLayers(), 2u);
    EXPECT_EQ(shader->Layer(1)->Operator(), KiShader::cLayer::O_S);
    EXPECT_EQ(shader->Layer(shader->NumLayers()), nullptr);
    const KiShader& constant = *shader;
    EXPECT_EQ(constant.Layer(2), nullptr);
    shader->SetFlags(KiShader::F_NoZTest);
    // Flags are added to those already set: F_NoZTest is 1, and together with 4 it makes 5.
    shader->SetFlags(4);
    EXPECT_EQ(shader->Flags(), 5u);
    EXPECT_FLOAT_EQ(shader->Opacity(), 1.0f);
    shader->SetOpacity(0.25f);
    EXPECT_FLOAT_EQ(shader->Opacity(), 0.25f);

    const KiShader::cLayer layer(KiShader::cLayer::O_R);
    EXPECT_FLOAT_EQ(layer.Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(layer.Tint().g, 1.0f);
    EXPECT_EQ(layer.TexCoordSet(), 0u);
    EXPECT_EQ(layer.Texture().Image(), nullptr);
    EXPECT_EQ(layer.Texture().m_filter, E::TF_Linear);
    EXPECT_EQ(unsigned(layer.Flags()), 0u);
}

// Each texture object holds one reference: texture, layer, copy and assigned make 4, and the layer
// inside the shader is the fifth. The raw pointer isn't counted. When the block closes, the shader
// frees its layer and the count falls to 0, yet the image lives on until the manager purges it, so
// it may still be read after the block.
TEST_F(ShaderSurfaceTest, LayerTexturesCountTheirReferencesThroughCopies)
{
    KcResourceManager::Instance().Initialise();
    KiTextureImage* image;
    {
        const E::sTexture texture("texture:/images/tests/layer", "", E::TA_Clamp, E::TA_Wrap, E::TT_Colour, E::TF_None,
                                  E::TQ_High, false);
        image = texture.Image();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(texture.m_address_v, E::TA_Wrap);
        KiShader::cLayer layer(KiShader::cLayer::O_A);
        layer.SetTexture(texture);
        EXPECT_EQ(image->RefCount(), 2u);
        KiShader::cLayer copy = layer;
        KiShader::cLayer assigned(KiShader::cLayer::O_M);
        assigned = copy;
        // Self-assignment must leave the count alone; releasing the old image before taking the
        // new one could drop the last reference.
        assigned = assigned;
        EXPECT_EQ(image->RefCount(), 4u);
        std::unique_ptr<KiShader> shader(KiShader::Create());
        shader->AddLayer(new KiShader::cLayer(layer));
        EXPECT_EQ(image->RefCount(), 5u);
    }
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_TRUE(KcResourceManager::Instance().PurgeResource("texture:/images/tests/layer"));
}

// Without a device the factories return null, which callers have to test for. A texture can still
// be built, but has no image.
TEST_F(ShaderSurfaceTest, FactoriesNeedADevice)
{
    KiGraphicsDevice::Destroy();
    EXPECT_EQ(KiShader::Create(), nullptr);
    EXPECT_EQ(KiSurface::Create(), nullptr);
    const E::sTexture texture("texture:/images/none", "", E::TA_Tile, E::TA_Tile, E::TT_Colour, E::TF_Linear,
                              E::TQ_Normal, false);
    EXPECT_EQ(texture.Image(), nullptr);
}

TEST_F(ShaderSurfaceTest, SurfacesKeepGeometryAndDeriveItsMeasures)
{
    std::unique_ptr<KiSurface> surface(KiSurface::Create());
    ASSERT_NE(surface, nullptr);
    SetQuad(*surface);
    EXPECT_EQ(surface->NumVertices(), 4u);
    // The radius reaches from the origin to the farthest corner, (2, 2, 0), so it is sqrt(8),
    // about 2.83, and not the 1.41 from the quad's centre.
    EXPECT_FLOAT_EQ(surface->Radius(), std::sqrt(8.0f));
    const KcBounds bounds = surface->Bounds();
    EXPECT_FLOAT_EQ(bounds.Max().x, 2);
    EXPECT_FLOAT_EQ(bounds.Min().y, 0);
    // The sum (0, 0, 4) over its approximate length 4.
    EXPECT_FLOAT_EQ(surface->AverageNormal()[2], 1.0f);
    std::unique_ptr<KiSurface::iVertexIterator> it(surface->CreateVertexIterator());
    unsigned n = 0;
    for (it->First(); !it->IsDone(); it->Next(), ++n) {
        EXPECT_FLOAT_EQ(it->Normal()[2], 1.0f);
    }
    EXPECT_EQ(n, 4u);
}

TEST_F(ShaderSurfaceTest, MorphTargetsBlendByWeightAndUnchangedWeightsMarkNothing)
{
    std::unique_ptr<KiSurface> surface(KiSurface::Create());
    auto& recording = static_cast<KcRecordingSurface&>(*surface);
    SetQuad(*surface);
    const float positions[] = {0, 0, 4, 2, 0, 4, 2, 2, 4, 0, 2, 4};
    const float normals[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    EXPECT_EQ(surface->AddMorphTarget(positions, normals), 0u);
    EXPECT_EQ(surface->AddMorphTarget(positions, normals), 1u);
    surface->SetMorphTargetWeight(0, 0.5f);
    EXPECT_TRUE(recording.Changed());
    // Vertex 0 lies at z = 0 and the target at 4, so weight 0.5 gives 0 + 0.5 * (4 - 0) = 2.
    EXPECT_FLOAT_EQ(recording.Vertices()[2], 2.0f);
    EXPECT_FALSE(recording.Changed());
    // The new weight is a different float, but too near the old one to count, so it is neither
    // marked nor stored.
    surface->SetMorphTargetWeight(0, 0.5f + 1e-7f);
    EXPECT_FALSE(recording.Changed());
    EXPECT_FLOAT_EQ(recording.Weight(0), 0.5f);
    surface->SetMorphTargetWeight(1, 0.25f);
    EXPECT_TRUE(recording.Changed());
    // Offsets from the base add up over the targets: 0.5 * 4 + 0.25 * 4 = 3. Index 4 is the
    // normal's y, 0.5 + 0.25 = 0.75; brought back to length 1 it would be about 0.95, so blended
    // normals are left as they come.
    EXPECT_FLOAT_EQ(recording.Vertices()[2], 3.0f);
    EXPECT_FLOAT_EQ(recording.Vertices()[4], 0.75f);
    // New geometry drops the targets and the blend.
    SetQuad(*surface);
    EXPECT_EQ(recording.NumMorphTargets(), 0u);
    EXPECT_FLOAT_EQ(recording.Vertices()[2], 0.0f);
}

// Targets as two arrays, as records taken whole, and as records split by the
// interface's own fallback, here from bytes one off float alignment.
TEST_F(ShaderSurfaceTest, InterleavedTargetsBlendAsTheirSeparateArrays)
{
    float positions[2][12], normals[2][12];
    std::vector<unsigned char> records[2];
    for (unsigned t = 0; t < 2; ++t) {
        // One spare byte at the front pushes the four 24-byte records off float alignment, so they
        // are filled with memcpy and not through a float pointer.
        records[t].resize(1 + 4 * 24);
        for (unsigned v = 0; v < 4; ++v) {
            for (unsigned i = 0; i < 3; ++i) {
                // The values are multiples of 1/8 and 1/16, which floats hold exactly, so the
                // three ways start from identical numbers and can be compared for equality.
                positions[t][v * 3 + i] = 1.0f + t + 0.5f * v + 0.125f * i;
                normals[t][v * 3 + i] = -0.25f * t + 0.0625f * v - i;
            }
            std::memcpy(&records[t][1 + v * 24], &positions[t][v * 3], 12);
            std::memcpy(&records[t][1 + v * 24 + 12], &normals[t][v * 3], 12);
        }
    }
    std::vector<std::unique_ptr<KiSurface>> surfaces;
    for (unsigned way = 0; way < 3; ++way) {
        surfaces.emplace_back(KiSurface::Create());
        KiSurface& surface = *surfaces.back();
        SetQuad(surface);
        // Read once before the targets come: they still blend from the geometry.
        EXPECT_FLOAT_EQ(surface.Radius(), std::sqrt(8.0f));
        for (unsigned t = 0; t < 2; ++t) {
            const unsigned index = way == 0   ? surface.AddMorphTarget(positions[t], normals[t])
                                   : way == 1 ? surface.AddInterleavedMorphTarget(&records[t][1])
                                              : surface.KiSurface::AddInterleavedMorphTarget(&records[t][1]);
            EXPECT_EQ(index, t);
        }
        surface.SetMorphTargetWeight(0, 0.5f);
        surface.SetMorphTargetWeight(1, 0.25f);
    }
    const std::vector<float> blended = static_cast<KcRecordingSurface&>(*surfaces[0]).Vertices();
    // Vertex 1's x: 2 + 0.5 (1.5 - 2) + 0.25 (2.5 - 2); its normal's x: 0.5 (0.0625) + 0.25 (-0.1875).
    EXPECT_FLOAT_EQ(blended[6], 1.875f);
    EXPECT_FLOAT_EQ(blended[9], -0.015625f);
    for (unsigned way = 1; way < 3; ++way)
        EXPECT_EQ(static_cast<KcRecordingSurface&>(*surfaces[way]).Vertices(), blended) << way;
}

TEST_F(ShaderSurfaceTest, ForeignShadersAreRefusedAndTheGlobalShaderStandsInForEveryOne)
{
    std::unique_ptr<KiSurface> own(KiSurface::Create()), bare(KiSurface::Create());
    SetQuad(*own);
    SetQuad(*bare);
    std::unique_ptr<KiShader> shader(KiShader::Create()), global(KiShader::Create());
    KcOtherShader foreign;
    own->SetShader(shader.get());
    EXPECT_EQ(own->Shader(), shader.get());
    bare->SetShader(&foreign);
    EXPECT_EQ(bare->Shader(), nullptr);

    KiSurface* surfaces[] = {own.get(), bare.get()};
    // The result counts triangles: own gives 2, while bare, left without a shader by the refusal,
    // is passed over.
    EXPECT_EQ(m_device->RenderSurfaces(surfaces, 2), 2u);
    ASSERT_EQ(m_device->SurfaceDraws().size(), 1u);
    EXPECT_EQ(m_device->SurfaceDraws()[0].m_p_shader, shader.get());

    m_device->Forget();
    KiSurface::SetGlobalShader(global.get());
    EXPECT_EQ(KiSurface::GlobalShader(), global.get());
    // Now bare is drawn as well, 2 + 2 = 4, and own is drawn with the global shader though it has
    // one itself.
    EXPECT_EQ(m_device->RenderSurfaces(surfaces, 2), 4u);
    ASSERT_EQ(m_device->SurfaceDraws().size(), 2u);
    EXPECT_EQ(m_device->SurfaceDraws()[0].m_p_shader, global.get());
    EXPECT_EQ(m_device->SurfaceDraws()[1].m_p_shader, global.get());

    // A shader of zero opacity draws nothing.
    global->SetOpacity(0.0f);
    EXPECT_EQ(m_device->RenderSurfaces(surfaces, 2), 0u);
}

TEST(ShaderStaticsTest, GlobalDepthTestDefaultsOn)
{
    EXPECT_TRUE(KiShader::GlobalZTest());
    // The setting is shared by the whole program, so it is switched on again at the end; a value
    // left over from elsewhere would break the first check.
    KiShader::SetGlobalZTest(false);
    EXPECT_FALSE(KiShader::GlobalZTest());
    KiShader::SetGlobalZTest(true);
}
