/*
 * Puts kcSurfaceD3D through the work between receiving geometry and drawing it: blending morph
 * targets, cutting triangles at a clip plane, turning down unusable shaders, declarations and
 * indices, and counting what was drawn. The usual path is StartScene, then geometry, SetShader and
 * Draw, whose result is compared as a number of triangles. Vertices(), ClippedVertices() and
 * ClippedIndices() are read after Draw, since they are checked as results of drawing. The clip
 * planes, the transform, the global shader and developer mode are set outside the surface, so a
 * test sets them before the draw they should affect.
 */
#include "GlintResourceTesting.h"

#include "engine/utils/DeveloperMode.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class GlintSurfaceTest : public GlintSceneTest
{
protected:
    // A one-vertex surface at (1, 0, 0) with targets moving it along y and z.
    kcSurfaceD3D* Morphing()
    {
        // Three coincident vertices make one triangle without area; the tests read only the first
        // vertex, so its shape does not matter. Each row holds position, normal and texture
        // coordinates, eight floats.
        kcSurfaceD3D* surface =
            Surface({{1, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 0}}, {0, 1, 2});
        // The targets hold offsets from the base position, three floats for each of the three
        // vertices, not positions: full weight on the first would take (1, 0, 0) to (1, 2, 0).
        const float up[9] = {0, 2, 0, 0, 2, 0, 0, 2, 0}, out[9] = {0, 0, 4, 0, 0, 4, 0, 0, 4};
        const float normals[9] = {};
        // The returned number is the index SetMorphTargetWeight expects, so the order of these two
        // calls fixes target 0 as the y offset and target 1 as the z offset.
        EXPECT_EQ(surface->AddMorphTarget(up, normals), 0u);
        EXPECT_EQ(surface->AddMorphTarget(out, normals), 1u);
        surface->SetShader(Shader("A"));
        return surface;
    }
};

struct sMorphCase
{
    float first, second;
    // Expected y and z of the first vertex after blending; x stays 1 because neither target has an
    // x offset.
    float y, z;
};

TEST_F(GlintSurfaceTest, MorphWeightsBlendTheTargets)
{
    // With weights 0.5 and 0.5 the offsets simply add up: y = 0.5 * 2 = 1 and z = 0.5 * 4 = 2.
    // With 1 and 3 the sum is 4, so the weights become 0.25 and 0.75, giving y = 0.5 and z = 3.
    StartScene();
    // A first weight of exactly 1 divides every weight by their sum.
    const sMorphCase cases[] = {
        {0.5f, 0.5f, 1.0f, 2.0f}, {1.0f, 3.0f, 0.5f, 3.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.5f, 0.0f}};
    for (const sMorphCase& c : cases) {
        SCOPED_TRACE(c.first);
        // A new surface for every case, so that no weight or blended vertex of the case before can
        // carry over.
        kcSurfaceD3D* surface = Morphing();
        surface->SetMorphTargetWeight(0, c.first);
        surface->SetMorphTargetWeight(1, c.second);
        Draw(surface);
        const std::vector<float>& v = surface->Vertices();
        EXPECT_FLOAT_EQ(v[0], 1.0f);
        EXPECT_FLOAT_EQ(v[1], c.y);
        EXPECT_FLOAT_EQ(v[2], c.z);
    }
}

TEST_F(GlintSurfaceTest, InterleavedTargetsMorphAsTheirSeparateArrays)
{
    StartScene();
    // Offsets of two vertices, x, y, z for each; the normals have offsets too, so that the
    // comparison at the end covers both kinds.
    const float positions[6] = {0, 2, 0.5f, 1, 0, 3}, normals[6] = {0.5f, 0, 0, 0, -1, 0.25f};
    // Records one byte off float alignment, as a file may hold them.
    unsigned char records[1 + 48];
    // Each record is 24 bytes, 12 of position and then 12 of normal, so vertex 1 starts at byte
    // 25. memcpy is needed because writing through a float pointer at such an address would be
    // undefined behaviour.
    for (unsigned v = 0; v < 2; ++v) {
        std::memcpy(records + 1 + v * 24, positions + v * 3, 12);
        std::memcpy(records + 1 + v * 24 + 12, normals + v * 3, 12);
    }
    std::vector<float> morphed[2];
    // The first pass feeds the separate arrays and the second the packed records; the surfaces are
    // otherwise the same, so a difference can come only from how the target was read.
    for (unsigned way = 0; way < 2; ++way) {
        kcSurfaceD3D* surface = Surface({{1, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 0}}, {0, 1, 0});
        EXPECT_EQ(way == 0 ? surface->AddMorphTarget(positions, normals)
                           : surface->AddInterleavedMorphTarget(records + 1),
                  0u);
        surface->SetMorphTargetWeight(0, 0.5f);
        surface->SetShader(Shader("A"));
        Draw(surface);
        morphed[way] = surface->Vertices();
    }
    // The first vertex moves half way along (0, 2, 0.5).
    EXPECT_FLOAT_EQ(morphed[0][1], 1.0f);
    EXPECT_FLOAT_EQ(morphed[0][2], 0.25f);
    // Compares every float of both vertices exactly, normals included, since the two ways must
    // lead to the same arithmetic.
    EXPECT_EQ(morphed[1], morphed[0]);
}

TEST_F(GlintSurfaceTest, WeightOfAMissingTargetIsIgnored)
{
    StartScene();
    kcSurfaceD3D* surface = Morphing();
    // Only targets 0 and 1 exist. The weight for index 7 must neither disturb the others nor stop
    // the draw: y still comes out as 0.5 * 2 = 1.
    surface->SetMorphTargetWeight(7, 1.0f);
    surface->SetMorphTargetWeight(0, 0.5f);
    EXPECT_EQ(Draw(surface), 1u);
    EXPECT_FLOAT_EQ(surface->Vertices()[1], 1.0f);
}

struct sClipCase
{
    // The x of corners A, B and C measured from the clip plane: a positive one is kept, a negative
    // one is cut off.
    float ax, bx, cx;
    unsigned triangles;
    const char* emitted;  // the triangles' corners: a source vertex or the cut of an edge
};

// "A", "B", "C" for the source vertices at those x (y -1, 1 and 0), else the
// edge the point cuts.
std::string Corner(const float* p, float ax, float bx, float cx)
{
    // The heights repeat those of the clip test's vertices and must change with them, or the
    // corners will no longer be recognised.
    const float xs[3] = {ax, bx, cx}, ys[3] = {-1, 1, 0};
    const char* names[3] = {"A", "B", "C"};
    // Source vertices are tried before edges because a corner also lies on the two edges that meet
    // in it.
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(p[0] - xs[k]) < 1e-5f && std::fabs(p[1] - ys[k]) < 1e-5f) {
            return names[k];
        }
    }
    const char* edges[3] = {"AB", "BC", "CA"};
    for (int k = 0; k < 3; ++k) {
        const int l = (k + 1) % 3;
        // The cross product is zero when the point lies on the line through both ends of the edge.
        // The product of the two y differences is zero or negative only when its height lies
        // between theirs, which limits the line to the edge.
        const float cross = (xs[l] - xs[k]) * (p[1] - ys[k]) - (ys[l] - ys[k]) * (p[0] - xs[k]);
        const bool between = (p[1] - ys[k]) * (p[1] - ys[l]) <= 1e-6f;
        if (std::fabs(cross) < 1e-4f && between) {
            return edges[k];
        }
    }
    return "?";
}

TEST_F(GlintSurfaceTest, ClippingKeepsThePartInFrontWithItsWinding)
{
    StartScene();
    AddLight(E::tVector(0, 0, 1));
    E& engine = E::Instance();
    // Kept: x > 0.5 in the world; the surface sits 0.5 to the right, so x > 0 of its own.
    E::tMatrix place(KIdentity);
    // The plane x - 1 = 0 lies at world x = 1. With the surface moved 0.5 to the right that is x =
    // 0.5 of its own, the limit used for the vertices and checks below.
    place.m30 = 0.5f;
    engine.SetTransform(place);
    engine.SetClipPlanes(0.1f, 100.0f, E::tPlane(E::tVector(1, 0, 0), -1.0f));
    // The expected strings follow the outline A, B, C and put a cut where an edge crosses the
    // plane. One kept corner leaves a triangle. Two leave four points, split as a fan from the
    // first: for (1, -1, 2) the outline A, AB, BC, C becomes "A AB BC" and "A BC C".
    const sClipCase cases[] = {{1, 1, 2, 1, "A B C"},
                               {1, -1, -2, 1, "A AB CA"},
                               {1, -1, 2, 2, "A AB BC, A BC C"},
                               {1, 1, -2, 2, "A B BC, A BC CA"},
                               {-1, -1, 2, 1, "BC C CA"},
                               {-1, 1, -2, 1, "AB B BC"},
                               {-1, 1, 2, 2, "AB B C, AB C CA"},
                               {-1, -1, -2, 0, ""}};
    for (const sClipCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << " " << c.bx << " " << c.cx);
        // Positions at x + 0.5 of their own, so that x = 0.5 of the surface is the plane.
        kcSurfaceD3D* surface = Surface({{c.ax + 0.5f, -1, 0, 0, 0, -1, 0, 0},
                                         {c.bx + 0.5f, 1, 0, 0, 0, -1, 1, 0},
                                         {c.cx + 0.5f, 0, 0, 0, 0, -1, 1, 1}},
                                        {0, 1, 2});
        surface->SetShader(Shader("A"));
        EXPECT_EQ(Draw(surface), c.triangles);
        if (c.triangles == 0) {
            continue;
        }
        const std::vector<float>& v = surface->ClippedVertices();
        const std::vector<uint16_t>& i = surface->ClippedIndices();
        ASSERT_EQ(i.size(), 3 * c.triangles);
        // Twice the signed area of the source triangle, from the heights -1, 1 and 0. It is -4 for
        // (1, -1, 2) and 4 for (1, -1, -2), so the cases cover both windings.
        const float original = (c.bx - c.ax) * (0 + 1) - (1 + 1) * (c.cx - c.ax);
        std::string emitted;
        for (size_t t = 0; t < i.size(); ++t) {
            // An index times 8 finds the vertex in the flat float array, because clipped vertices
            // keep the eight floats of the source layout.
            emitted += (t == 0       ? ""
                        : t % 3 == 0 ? ", "
                                     : " ") +
                       Corner(&v[i[t] * 8], c.ax + 0.5f, c.bx + 0.5f, c.cx + 0.5f);
        }
        EXPECT_EQ(emitted, c.emitted);
        for (size_t t = 0; t < i.size(); t += 3) {
            const float* a = &v[i[t] * 8];
            const float* b = &v[i[t + 1] * 8];
            const float* d = &v[i[t + 2] * 8];
            const float area = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
            // The product is positive only if both areas have the same sign and the emitted
            // triangle is not empty, so this catches a flipped winding and a collapsed triangle
            // alike.
            EXPECT_GT(area * original, 0.0f);
            for (const float* p : {a, b, d}) {
                EXPECT_GE(p[0], 0.5f - 1e-5f);
            }
        }
    }
}

TEST_F(GlintSurfaceTest, ClippedVerticesInterpolateEachComponentByItsKind)
{
    StartScene();
    AddLight(E::tVector(0, 0, 1));
    E::Instance().SetClipPlanes(0.1f, 100.0f, E::tPlane(E::tVector(1, 0, 0), 0.0f));
    // The order and sizes must match sVertex below: 3 + 3 + 1 + 2 four-byte values, nine for each
    // vertex.
    KiSurface::cVertexDeclaration declaration;
    declaration.Add(KiSurface::cVertexDeclaration::C_Position);
    declaration.Add(KiSurface::cVertexDeclaration::C_Normal);
    declaration.Add(KiSurface::cVertexDeclaration::C_Diffuse);
    declaration.Add(KiSurface::cVertexDeclaration::C_TexCoord2);
    struct sVertex
    {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    // The edge from A (inside) to B is cut at its middle.
    const sVertex vertices[3] = {{1, -1, 0, 1, 0, 0, 0xFF2040FF, 0, 0},
                                 {-1, -1, 0, 0, 1, 0, 0x00C0A001, 1, 0},
                                 {-3, 1, 0, 0, 1, 0, 0x00C0A001, 1, 1}};
    const uint16_t indices[3] = {0, 1, 2};
    auto* surface = static_cast<kcSurfaceD3D*>(m_device->CreateSurface());
    m_surfaces.emplace_back(surface);
    surface->SetGeometry(3, vertices, declaration, 3, indices);
    surface->SetShader(Shader("A"));
    EXPECT_EQ(Draw(surface), 1u);
    // Only A lies in front of x = 0, so the result is one triangle of three vertices: A, the cut
    // of AB and the cut of CA.
    ASSERT_EQ(surface->ClippedVertices().size(), 3u * 9u);
    sVertex cut;
    // Float 9 starts the second vertex, the cut of AB. It is copied as bytes because the colour is
    // stored as an integer among floats.
    std::memcpy(&cut, &surface->ClippedVertices()[9], sizeof cut);
    EXPECT_NEAR(cut.x, 0.0f, 1e-6);
    EXPECT_NEAR(cut.u, 0.5f, 1e-6);
    // The normal halfway between x and y, renormalised (to the estimated length).
    EXPECT_NEAR(cut.nx, cut.ny, 1e-6);
    // The halfway normal is (0.5, 0.5, 0). Exact normalising would give about 0.707; 0.8
    // corresponds to dividing by an estimated length of 0.625.
    EXPECT_NEAR(cut.nx, 0.8f, 1e-6);
    // The colour is averaged byte by byte rather than as one number: 0xFF and 0x00 give 0x80, 0x20
    // and 0xC0 give 0x70, 0x40 and 0xA0 give 0x70, 0xFF and 0x01 give 0x80.
    EXPECT_EQ(cut.colour, 0x80707080u);
}

TEST_F(GlintSurfaceTest, SurfaceWithoutVerticesHasEmptyBounds)
{
    StartScene();
    auto* surface = static_cast<kcSurfaceD3D*>(m_device->CreateSurface());
    m_surfaces.emplace_back(surface);
    // No geometry was ever set, so these are the values callers meet on an empty surface: invalid
    // bounds, radius 0 and a normal along z instead of a zero vector.
    EXPECT_FALSE(surface->Bounds().IsValid());
    EXPECT_EQ(surface->Radius(), 0.0f);
    EXPECT_EQ(surface->AverageNormal()[2], 1.0f);
}

// A shader the device did not make.
class cForeignShader : public KiShader
{
public:
    void SetFlags(unsigned) override {}
    unsigned Flags() const override { return 0; }
    void SetOpacity(float) override {}
    float Opacity() const override { return 1.0f; }
    // The layer is destroyed at once and the count stays 0, so a caller must not use the pointer
    // after handing it over.
    void AddLayer(cLayer* layer) override { delete layer; }
    unsigned NumLayers() const override { return 0; }
    cLayer* Layer(unsigned) override { return nullptr; }
    const cLayer* Layer(unsigned) const override { return nullptr; }
};

TEST_F(GlintSurfaceTest, ForeignShaderIsRefusedAndNothingIsDrawn)
{
    StartScene();
    kcSurfaceD3D* square = Square();
    cForeignShader foreign;
    square->SetShader(&foreign);
    // The refused shader leaves the surface with none, which is why the draw after it yields no
    // triangles.
    EXPECT_EQ(square->Shader(), nullptr);
    EXPECT_EQ(Draw(square), 0u);
    // The global shader takes precedence even when it is unusable: the square now has a good
    // shader of its own and still draws nothing.
    KiSurface::SetGlobalShader(&foreign);
    square->SetShader(Shader("A"));
    EXPECT_EQ(Draw(square), 0u);
    // The setting outlives the surface and would keep pointing at a local object, so it is cleared
    // before the test ends. The square's own shader then draws its four triangles.
    KiSurface::SetGlobalShader(nullptr);
    EXPECT_EQ(Draw(square), 4u);
}

TEST_F(GlintSurfaceTest, SurfaceLargerThanTheQueueDrawsFromItsOwnBuffer)
{
    StartScene();
    AddLight(E::tVector(0, 0, 1));
    // 3,000 vertices of 8 floats: more than the queue's 2,000.
    std::vector<sVertex8> vertices;
    std::vector<uint16_t> indices;
    for (unsigned t = 0; t < 1000; ++t) {
        // Strip t covers 0.002 in x. The start at -0.999 puts strip 499 at -0.001 to 0.001, across
        // the plane x = 0 set below, so that no vertex falls on the plane itself.
        const float x = -0.999f + 0.002f * static_cast<float>(t);
        vertices.push_back({x, -1, 0, 0, 0, -1, 0, 0});
        vertices.push_back({x + 0.002f, 1, 0, 0, 0, -1, 0, 0});
        vertices.push_back({x, 1, 0, 0, 0, -1, 0, 0});
        for (unsigned k = 0; k < 3; ++k) {
            indices.push_back(static_cast<uint16_t>(3 * t + k));
        }
    }
    kcSurfaceD3D* surface = Surface(vertices, indices);
    surface->SetShader(Shader("M"));
    m_device->SetBackgroundColour(KcColour(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Draw(surface), 1000u);
    // Clipped too, it still draws: half the strips and the one across the plane.
    E::Instance().SetClipPlanes(0.1f, 100.0f, E::tPlane(E::tVector(1, 0, 0), 0.0f));
    // Strips 500 to 999 lie wholly in front, 500 triangles. Strip 499 has a single corner in front
    // and so adds one more.
    EXPECT_EQ(Draw(surface), 501u);
}

TEST_F(GlintSurfaceTest, DeclarationOutOfOrderIsKeptButNotDrawn)
{
    StartScene();
    KiSurface::cVertexDeclaration declaration;
    declaration.Add(KiSurface::cVertexDeclaration::C_Normal);
    declaration.Add(KiSurface::cVertexDeclaration::C_Position);
    // The floats follow the declared order, normal first and position second; the first vertex has
    // normal (0, 0, -1) and position (1, 2, 3).
    const float vertices[18] = {0, 0, -1, 1, 2, 3, 0, 0, -1, 4, 5, 6, 0, 0, -1, 7, 8, 9};
    const uint16_t indices[3] = {0, 1, 2};
    auto* surface = static_cast<kcSurfaceD3D*>(m_device->CreateSurface());
    m_surfaces.emplace_back(surface);
    surface->SetGeometry(3, vertices, declaration, 3, indices);
    surface->SetShader(Shader("A"));
    EXPECT_EQ(surface->NumVertices(), 3u);
    EXPECT_EQ(Draw(surface), 0u);
    // The positions differ from one another, yet no bounds are made from a layout that does not
    // start with the position.
    EXPECT_FALSE(surface->Bounds().IsValid());
}

TEST_F(GlintSurfaceTest, TrianglesPastTheVerticesAreDropped)
{
    StartScene();
    // Ten indices: 0 1 2 and 2 1 0 are sound, 0 1 9 names a vertex beyond the three, and the last
    // index has no partners to form a triangle. Two triangles remain.
    kcSurfaceD3D* surface =
        Surface({{-1, -1, 0, 0, 0, -1, 0, 0}, {1, -1, 0, 0, 0, -1, 1, 0}, {1, 1, 0, 0, 0, -1, 1, 1}},
                {0, 1, 2, 0, 1, 9, 2, 1, 0, 1});
    surface->SetShader(Shader("A"));
    EXPECT_EQ(Draw(surface), 2u);
}

TEST_F(GlintSurfaceTest, SurfaceStatisticsWeighPassesByTriangles)
{
    StartScene(true);
    AddLight(E::tVector(0, 0, 1));
    // The square's four triangles 25 times over: 100 triangles.
    std::vector<uint16_t> indices;
    // Two triangles cover the square and two more cover it again in the opposite winding.
    const uint16_t square[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 25; ++i) {
        indices.insert(indices.end(), square, square + 12);
    }
    kcSurfaceD3D* hundred = Surface({{-1, -1, 0, 0, 0, -1, 0, 0},
                                     {1, -1, 0, 0, 0, -1, 1, 0},
                                     {1, 1, 0, 0, 0, -1, 1, 1},
                                     {-1, 1, 0, 0, 0, -1, 0, 1}},
                                    indices);
    hundred->SetShader(Shader("At,Mt"));  // two passes
    kcSurfaceD3D* four = Square();
    four->SetShader(Shader("St,Mt"));  // one pass
    struct sCase
    {
        std::vector<KiSurface*> surfaces;
        // A triangle counts once for every pass: the hundred at two passes make 200. The last case
        // expects an average of 0 when there is nothing to divide by.
        int count, triangles, passes;
    };
    // 200 triangles at 2 passes and 4 at 1 average (400 + 4) / 204, truncated.
    const sCase cases[] = {{{hundred}, 1, 200, 2}, {{hundred, four}, 2, 204, 1}, {{}, 0, 0, 0}};
    KcStatistic* graphics = &KGraphicsStatistics();
    KcDeveloperMode::Enable(true);
    // Taken as a copy because RenderSurfaces is given a pointer to changeable elements, which a
    // const vector would not supply.
    for (sCase c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(m_device->BeginFrame());
        E::Instance().RenderSurfaces(c.surfaces.data(), static_cast<unsigned>(c.surfaces.size()));
        ASSERT_TRUE(m_device->EndFrame());
        // The second, empty frame closes the counting of the first; the values are read after it.
        ASSERT_TRUE(m_device->BeginFrame());
        ASSERT_TRUE(m_device->EndFrame());
        EXPECT_EQ(Child(graphics, "Surface count")->Value(), c.count);
        EXPECT_EQ(Child(graphics, "Surface triangle count")->Value(), c.triangles);
        EXPECT_EQ(Child(graphics, "Passes per surface tri")->Value(), c.passes);
        EXPECT_EQ(Child(graphics, "Total triangle count")->Value(), c.triangles);
    }
    KcDeveloperMode::Enable(false);
}

}
