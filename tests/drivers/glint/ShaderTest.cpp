/*
 * Checks how a shader's layer list is turned into drawing passes, and what those passes leave on
 * the screen. Each test starts a scene, gives a surface a shader built from a layer string, draws
 * it and compares triangle counts, pass patterns, render states, pixels or the texture matrix with
 * expected values. Tests that read device state open the frame themselves and read it before
 * EndFrame, after the surfaces are drawn.
 */
#include "GlintResourceTesting.h"

#include <cmath>

namespace
{

using P = kcShaderD3D;

struct sSelection
{
    const char* layers;
    // In pass order, since the vectors are compared element by element; empty when no pattern is
    // expected.
    std::vector<P::ePattern> passes;
    unsigned drawn;  // the square's four triangles times the passes drawn
};

class GlintShaderTest : public GlintSceneTest
{
protected:
    // One square serves all the cases, each replacing its shader. The passes are read back from
    // the surface after the draw, so a failure shows whether the choice of patterns or the
    // triangle count went wrong.
    void CheckSelections(const std::vector<sSelection>& cases)
    {
        kcSurfaceD3D* square = Square();
        for (const sSelection& c : cases) {
            SCOPED_TRACE(c.layers);
            square->SetShader(Shader(c.layers));
            EXPECT_EQ(Draw(square), c.drawn);
            auto* shader = static_cast<kcShaderD3D*>(square->Shader());
            std::vector<P::ePattern> passes;
            for (unsigned i = 0; i < shader->PassCount(); ++i) {
                passes.push_back(shader->PassPattern(i));
            }
            EXPECT_EQ(passes, c.passes);
        }
    }
};

TEST_F(GlintShaderTest, PatternsCoverLayersOnTwoStages)
{
    StartScene(true);
    AddLight(E::tVector(0, 0, 1));
    // One pattern may cover two layers: "St,Mt" fits a single pass of 4 triangles, while "At,Mt"
    // needs two and so 8. "S,D" yields no pass at all, hence 0.
    CheckSelections({{"St,Mt", {P::P_StMt}, 4},
                     {"St,M", {P::P_StM}, 4},
                     {"At,Mt", {P::P_At, P::P_Mt}, 8},
                     {"S,At", {P::P_At}, 4},
                     {"S,D", {}, 0},
                     {"Dt,R,A,M", {P::P_Dt, P::P_R, P::P_A, P::P_M}, 16}});
}

TEST_F(GlintShaderTest, PatternsCoverLayersOnOneStage)
{
    StartScene(false);
    AddLight(E::tVector(0, 0, 1));
    // With one stage "St,Mt" splits into two passes, 2 x 4 = 8, but "St,M" still fits in one.
    CheckSelections({{"St,Mt", {P::P_St, P::P_Mt}, 8}, {"St,M", {P::P_StM}, 4}, {"At,Mt", {P::P_At, P::P_Mt}, 8}});
}

TEST_F(GlintShaderTest, TransparentShaderDrawsNothingAndHalfAlphaBlendsWithoutDepthWrites)
{
    StartScene();
    kcSurfaceD3D* square = Square();
    square->SetShader(Shader("At,Rt", 0.0f));
    EXPECT_EQ(Draw(square), 0u);
    square->SetShader(Shader("At,Rt", 0.5f));
    m_device->BeginFrame();
    KiSurface* list[] = {square};
    const unsigned drawn = E::Instance().RenderSurfaces(list, 1);
    // Two passes of four triangles, where zero alpha gave none.
    EXPECT_EQ(drawn, 8u);
    EXPECT_EQ(RenderState(d3d7::kRsAlphaBlendEnable), 1u);
    EXPECT_EQ(RenderState(d3d7::kRsZWriteEnable), 0u);
    m_device->EndFrame();
    // Half of a white texture added over white stays white; over black it is grey.
    m_device->SetBackgroundColour(KcColour(0.0f, 0.0f, 0.0f));
    square->SetShader(Shader("At", 0.5f));
    AddLight(E::tVector(0, 0, 1));
    Draw(square);
    const Rgb centre = Pixel(160, 120);
    // Half of 255 is 127.5, with a little room for rounding.
    EXPECT_NEAR(centre[0], 128, 3);
}

TEST_F(GlintShaderTest, SpecularPassWithoutDirectionalLightIsSkippedAndTheNextIsFirst)
{
    StartScene(false);
    kcSurfaceD3D* square = Square();
    square->SetShader(Shader("St,Mt"));
    // On one stage this shader has two passes; with no light added the St pass drops out, leaving
    // 4 triangles instead of 8.
    EXPECT_EQ(Draw(square), 4u);
    // The multiplying pass drew first, over an opaque shader: black.
    EXPECT_EQ(Pixel(160, 120), (Rgb{0, 0, 0}));
    // A corner outside the square keeps the background, so the black comes from the square alone.
    EXPECT_EQ(Pixel(5, 5), (Rgb{255, 255, 255}));
}

TEST_F(GlintShaderTest, FirstMultiplyingPassDrawsBlackAndALaterOneMultiplies)
{
    StartScene();
    AddLight(E::tVector(0, 0, 1));
    kcSurfaceD3D* square = Square();
    square->SetShader(Shader("M"));
    Draw(square);
    EXPECT_EQ(Pixel(160, 120), (Rgb{0, 0, 0}));
    auto* shader = Shader("At,M");
    // Layer 1 is the M layer; its tint scales the white beneath to 255, about 128 and 0.
    shader->Layer(1)->SetTint(KcColour(1.0f, 0.5f, 0.0f));
    square->SetShader(shader);
    Draw(square);
    const Rgb lit = Pixel(160, 120);
    EXPECT_EQ(lit[0], 255);
    EXPECT_NEAR(lit[1], 128, 2);
    EXPECT_EQ(lit[2], 0);
}

d3d7::Matrix TextureMatrix(kcGraphicsDeviceD3D& gd)
{
    d3d7::Matrix m;
    gd.D3DDevice()->GetTransform(d3d7::TransformType::Texture0, &m);
    return m;
}

// The fourth component is 1 so that the matrix's translation counts.
raster::Vec4 Apply(const d3d7::Matrix& m, float x, float y, float z)
{
    return raster::Transform({x, y, z, 1.0f}, m);
}

TEST_F(GlintShaderTest, ReflectionAlongTheLightLandsOnTheHighlightCentre)
{
    StartScene();
    // The camera looks along +z from -z, so camera space is world space moved.
    const float l[3] = {0.6f, 0.0f, 0.8f};
    AddLight(E::tVector(l[0], l[1], l[2]));
    kcSurfaceD3D* square = Square();
    square->SetShader(Shader("St"));
    m_device->BeginFrame();
    KiSurface* list[] = {square};
    EXPECT_EQ(E::Instance().RenderSurfaces(list, 1), 4u);
    const d3d7::Matrix m = TextureMatrix(Glint());
    m_device->EndFrame();
    const raster::Vec4 centre = Apply(m, l[0], l[1], l[2]);
    EXPECT_NEAR(centre.x, 0.5f, 1e-5);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5);
    // Across the light the coordinates move by about half per unit (the
    // lengths are estimates).
    const raster::Vec4 across = Apply(m, 0.0f, 1.0f, 0.0f);
    // Summing both offsets accepts movement along either coordinate.
    EXPECT_NEAR(std::fabs(across.x - 0.5f) + std::fabs(across.y - 0.5f), 0.5f, 0.05f);
}

TEST_F(GlintShaderTest, PlanarDecalSpansTheBoundsOnce)
{
    StartScene();
    AddLight(E::tVector(0, 0, 1));
    // The corners differ only in x and y, so the decal's coordinates must come from position. The
    // panel is 2 wide and 4 high.
    kcSurfaceD3D* panel = Surface({{-1, -2, 0, 0, 0, -1, 0, 0},
                                   {1, -2, 0, 0, 0, -1, 0, 0},
                                   {1, 2, 0, 0, 0, -1, 0, 0},
                                   {-1, 2, 0, 0, 0, -1, 0, 0}},
                                  {0, 1, 2, 0, 2, 3});
    panel->SetShader(Shader("Dt"));
    E& engine = E::Instance();
    E::tMatrix place(KIdentity);
    // Moves the panel off the origin, so the mapping has to follow the surface's transform.
    place.m30 = 0.5f;
    engine.SetTransform(place);
    m_device->BeginFrame();
    KiSurface* list[] = {panel};
    EXPECT_EQ(engine.RenderSurfaces(list, 1), 2u);
    const d3d7::Matrix m = TextureMatrix(Glint());
    m_device->EndFrame();
    // The texture matrix takes camera space points, so local corners go through LocalToCamera
    // first; the engine must still hold the panel's transform here.
    const auto texel = [&](float x, float y) {
        E::tVector p(x, y, 0);
        p *= engine.LocalToCamera();
        return Apply(m, p.x, p.y, p.z);
    };
    // s follows y (the longer side), t follows x.
    const raster::Vec4 low = texel(-1, -2), high = texel(1, 2), corner = texel(1, -2);
    EXPECT_NEAR(low.x, 0.0f, 1e-5);
    EXPECT_NEAR(low.y, 0.0f, 1e-5);
    EXPECT_NEAR(high.x, 1.0f, 1e-5);
    EXPECT_NEAR(high.y, 1.0f, 1e-5);
    EXPECT_NEAR(corner.x, 0.0f, 1e-5);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5);
}

}
