/*
 * Builds planets from raw entity records, puts avatars over them and checks what reaches a
 * recording device: detail level, rings, halo, shader layers, clip planes and drawing order. The
 * fixture writes models, textures and settings first, since the properties singleton reads them
 * when it is created, and then creates the planets avatar. Avatars enter that avatar's hidden list
 * when they are made; its Prepare sorts them into visible and hidden, and its Render draws the
 * visible ones. Most checks therefore run a frame and then search the recorded calls. A planet is
 * passed to its avatar as a raw pointer, so each test keeps the planet alive longer than the
 * avatar.
 */
#include "VisualsTesting.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetworkDevice.h"
#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/utils/Registry.h"
#include "game/universe/Planet.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"
#include "support/SceneTesting.h"

namespace
{
using E = KcGraphicsEngine;
using tVector = E::tVector;
using Entity = qcSolarSystem::sEntity;

// The defaults describe a planet that gets rings: a gassy body of type 4 with a ring count of 3. A
// test changes just the field it is about.
struct sLook
{
    unsigned kind = qcPlanet::T_Gassy;
    unsigned body_type = 4;
    float radius = 1000;
    KcColour tint0{255.0f, 0.0f, 0.0f};
    KcColour tint1{0.0f, 0.0f, 255.0f};
    unsigned rings = 3;
    unsigned atmosphere = 0;  // 0 to 255
    // Stored in the record as a single byte, so -1 is written as 255.
    int atmosphere_texture = -1;
};

void PutColour(Entity& record, unsigned offset, const KcColour& colour)
{
    // The record is plain bytes, so the three floats are copied in as 12 bytes; writing through a
    // float pointer could break alignment and aliasing rules.
    const float values[3] = {colour.r, colour.g, colour.b};
    std::memcpy(record.m_bytes + offset, values, sizeof(values));
}

std::unique_ptr<qcPlanet> MakePlanet(const sLook& look)
{
    // Zeroed first, so each byte not set below is 0 and equal looks give equal planets.
    Entity record{};
    record.m_bytes[Entity::O_BodyType] = static_cast<unsigned char>(look.body_type);
    std::memcpy(record.m_bytes + Entity::O_BodyRadius, &look.radius, sizeof(look.radius));
    record.m_bytes[Entity::O_PlanetKind] = static_cast<unsigned char>(look.kind);
    // These are indices into the texture list of the settings: with the fixture's gassy list, 0 is
    // gas_a and 1 is gas_b.
    record.m_bytes[Entity::O_Surface0] = 0;
    record.m_bytes[Entity::O_Surface1] = 1;
    PutColour(record, Entity::O_Tint0, look.tint0);
    PutColour(record, Entity::O_Tint1, look.tint1);
    PutColour(record, Entity::O_AtmosphereTint, KcColour(0.0f, 255.0f, 0.0f));
    record.m_bytes[Entity::O_AtmosphereTexture] = static_cast<unsigned char>(look.atmosphere_texture);
    record.m_bytes[Entity::O_Rings] = static_cast<unsigned char>(look.rings);
    record.m_bytes[Entity::O_AtmosphereIntensity] = static_cast<unsigned char>(look.atmosphere);
    auto planet = std::make_unique<qcPlanet>();
    planet->Load(record, nullptr);
    return planet;
}

// A node that notes the clip planes it is prepared and drawn under.
class ProbeNode : public KcSceneNode
{
public:
    void Prepare() override
    {
        KcSceneNode::Prepare();
        // Prepare is not handed an engine, so the planes are read from the global one. A vector
        // left empty would show that the call never came.
        const E& engine = E::Instance();
        m_prepared = {engine.NearClipPlane(), engine.FarClipPlane()};
    }
    void Render(KcGraphicsEngine& engine) override
    {
        m_rendered = {engine.NearClipPlane(), engine.FarClipPlane()};
        s_order.push_back(this);
    }

    std::vector<float> m_prepared, m_rendered;
    // Shared by all probes, so that the order between nodes can be seen. Frame() does not clear
    // it: a second frame appends to the first one's entries.
    static inline std::vector<ProbeNode*> s_order;
};

// Planets over the properties' two models (level 0 the four-surface model,
// level 1 the one-surface model) with switches 10 and 40, the camera at the
// origin looking along +z over a 640 x 480 viewport.
class PlanetAvatarTest : public VisualsTest
{
protected:
    PlanetAvatarTest()
    {
        // The member m_device is built before this body runs, so a device is already there when
        // Create makes the textures.
        WriteModel("order", "planet0");
        WriteModel("tint", "planet1");
        WriteTexture("images/planets/gas_a");
        WriteTexture("images/planets/gas_b");
        WriteTexture("images/planets/air_a");
        WritePlanets("atmosphere_height=3\r\n"
                     "gassy_planet_textures[]=texture:/images/planets/gas_a\r\n"
                     "gassy_planet_textures[]=texture:/images/planets/gas_b\r\n"
                     "atmosphere_planet_textures[]=texture:/images/planets/air_a\r\n"
                     "planet_models[]=model:/models/planet0\r\nplanet_models[]=model:/models/planet1\r\n"
                     "detail_switch[]=10\r\ndetail_switch[]=40\r\n");
        qcPlanetProperties::Create();
        qcPlanetsAvatar::Create();
        KResetSceneEngine(1.0f);
    }
    ~PlanetAvatarTest() override
    {
        // Torn down in the reverse order of creation, while m_device still exists. The draw order
        // is static and would otherwise carry pointers to dead nodes into the next test.
        qcPlanetsAvatar::Destroy();
        qcPlanetProperties::Destroy();
        ProbeNode::s_order.clear();
    }
    PlanetAvatarTest(const PlanetAvatarTest&) = delete;
    PlanetAvatarTest& operator=(const PlanetAvatarTest&) = delete;

    // The depth at which a node of world radius r spans the pixels.
    static float DepthFor(float pixels, float r)
    {
        // Size on screen falls in proportion to depth, so the projection is solved for depth: 5
        // pixels lie six times as far away as 30 for the same radius.
        const E::sState& state = E::Instance().State();
        return r * state.m_camera.m_cot_half_fov * state.m_half_width / pixels;
    }
    // One frame of the planets avatar alone.
    void Frame()
    {
        qcPlanetsAvatar& planets = *qcPlanetsAvatar::Instance();
        planets.Prepare();
        // Anything Prepare sent to the device is dropped here, so the record holds the calls of
        // this Render only.
        m_device->Forget();
        planets.Render(E::Instance());
    }
    bool DrewModel(unsigned level) const
    {
        // A level counts as drawn if any recorded draw used one of its surfaces. Surfaces are
        // compared by address, which tells the two models apart whatever they contain.
        const auto* model = dynamic_cast<KcModel*>(qcPlanetProperties::Instance()->Model(level));
        for (const auto& draw : m_device->SurfaceDraws()) {
            for (KiSurface* surface : model->Surfaces()) {
                if (draw.m_p_surface == surface) {
                    return true;
                }
            }
        }
        return false;
    }
    std::vector<const KcRecordingGraphicsDevice::sPrimitive*> Strips(const std::string& texture) const
    {
        // The pointers lead into the device's own record, so they are to be used before the next
        // Frame() forgets it.
        std::vector<const KcRecordingGraphicsDevice::sPrimitive*> strips;
        for (const auto& primitive : m_device->Primitives()) {
            if (primitive.m_type == E::PT_TriangleStrip && primitive.m_texture == texture) {
                strips.push_back(&primitive);
            }
        }
        return strips;
    }
    unsigned CallIndex(const std::string& prefix) const
    {
        const auto& calls = m_device->Calls();
        for (unsigned i = 0; i < calls.size(); ++i) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for a prefix.
            if (calls[i].rfind(prefix, 0) == 0) {
                return i;
            }
        }
        // A call that was not found gives the number of calls, one past the last index. An
        // expected call that is missing thus fails a "comes before" check, and equality with the
        // count means it was never made.
        return static_cast<unsigned>(calls.size());
    }

    KcRecordingDeviceScope m_device;
};

TEST_F(PlanetAvatarTest, TheDetailLevelFollowsTheSizeOnScreen)
{
    KcSceneNode node;
    node.SetRadius(1);
    struct sCase
    {
        float z;
        unsigned level;
    };
    // With switches 10 and 40, 5 pixels pass neither and give 0, while 30 pass the first and give
    // 1. 100 pass both but still give 1, the last index of the two-entry list. A node behind the
    // camera gives 2.
    for (const sCase& c : {sCase{DepthFor(30, 1), 1}, sCase{DepthFor(5, 1), 0}, sCase{DepthFor(100, 1), 1},
                           sCase{-DepthFor(30, 1), 2}}) {
        node.SetPosition(tVector(0, 0, c.z));
        node.MarkTransformDirty();
        EXPECT_EQ(QPlanetDetailLevel(&node), c.level) << c.z;
    }
    WritePlanets("detail_switch[]=10\r\ndetail_switch[]=40\r\ndetail_switch[]=100\r\n");
    // The settings are read on creation, so the singleton is made anew to take up the rewritten
    // file. With a third switch at 100, 60 pixels pass 10 and 40 and give 2.
    qcPlanetProperties::Destroy();
    qcPlanetProperties::Create();
    node.SetPosition(tVector(0, 0, DepthFor(60, 1)));
    node.MarkTransformDirty();
    EXPECT_EQ(QPlanetDetailLevel(&node), 2u);
    WritePlanets("");
    qcPlanetProperties::Destroy();
    qcPlanetProperties::Create();
    // An empty switch list also gives 2, whatever the size on screen.
    EXPECT_EQ(QPlanetDetailLevel(&node), 2u);
}

TEST_F(PlanetAvatarTest, AtThirtyPixelsTheModelOfLevelOneDrawsWithRingsAndHalo)
{
    sLook look;
    look.atmosphere = 128;
    auto planet = MakePlanet(look);
    qcPlanetAvatar avatar(planet.get());
    ASSERT_EQ(avatar.Rings().Count(), 3u);
    // The node's radius is its largest ring, so its size on screen counts
    // that; put the body at the pixels wanted.
    avatar.SetPosition(tVector(0, 0, DepthFor(30, 1000 * avatar.Radius())));
    Frame();
    EXPECT_TRUE(DrewModel(1));
    EXPECT_FALSE(DrewModel(0));
    // Three rings, each drawn as a far and a near half, make six strips.
    EXPECT_EQ(Strips(qcPlanetProperties::ring_url).size(), 6u);
    EXPECT_LT(CallIndex("DrawImmediate 5 6"), CallIndex("RenderSurfaces"));
    EXPECT_LT(CallIndex("SetTextureImage texture:/images/planets/planethalo"), CallIndex("RenderSurfaces"));

    avatar.SetPosition(tVector(0, 0, DepthFor(5, 1000 * avatar.Radius())));
    Frame();
    EXPECT_TRUE(DrewModel(0));
    EXPECT_FALSE(DrewModel(1));
    EXPECT_TRUE(Strips(qcPlanetProperties::ring_url).empty());
    // At 5 pixels the model of level 0 is drawn bare: the index equals the number of calls, so the
    // halo texture was never set.
    EXPECT_EQ(CallIndex("SetTextureImage texture:/images/planets/planethalo"), m_device->Calls().size());
}

TEST_F(PlanetAvatarTest, FarHalvesDrawBeforeTheBodyAndNearHalvesAfter)
{
    auto planet = MakePlanet(sLook{});
    qcPlanetAvatar avatar(planet.get());
    avatar.SetPosition(tVector(0, 0, DepthFor(30, 1000 * avatar.Radius())));
    Frame();
    const auto strips = Strips(qcPlanetProperties::ring_url);
    ASSERT_EQ(strips.size(), 6u);
    const unsigned body = CallIndex("RenderSurfaces");
    const auto& calls = m_device->Calls();
    unsigned before = 0, after = 0;
    for (unsigned i = 0; i < calls.size(); ++i) {
        // One such call is made per ring half, so its place relative to the body's surfaces tells
        // far halves from near ones.
        if (calls[i] == "DrawImmediate 5 6") {
            (i < body ? before : after) += 1;
        }
    }
    EXPECT_EQ(before, 3u);
    EXPECT_EQ(after, 3u);
    // The coordinates stay 1/128 inside the texture's edges. Along the strip u runs from e to f
    // and back to e, so the second part mirrors the first, while v alternates between f and e at
    // each pair.
    const float e = 1.0f / 128, f = 127.0f / 128;
    const float uv[6][2] = {{e, f}, {e, e}, {f, f}, {f, e}, {e, f}, {e, e}};
    for (const auto* strip : strips) {
        ASSERT_EQ(strip->m_vertices.size(), 6u);
        EXPECT_EQ(strip->m_blend, E::B_AlphaPlusInvAlpha);
        for (unsigned v = 0; v < 6; ++v) {
            EXPECT_FLOAT_EQ(strip->m_vertices[v].m_state.m_u, uv[v][0]);
            EXPECT_FLOAT_EQ(strip->m_vertices[v].m_state.m_v, uv[v][1]);
        }
    }
    // Seen along z: the far half reaches away from the camera, the near half
    // towards it, over the same rim.
    const float factor = avatar.Rings()[0].m_radius_factor;
    EXPECT_NEAR(strips[0]->m_vertices[3].m_z, factor, 1e-4f);
    EXPECT_NEAR(strips[3]->m_vertices[3].m_z, -factor, 1e-4f);
    EXPECT_NEAR(strips[0]->m_vertices[4].m_x, strips[3]->m_vertices[4].m_x, 1e-4f);
}

TEST_F(PlanetAvatarTest, RingAxesFollowTheViewAndAreFixedAlongThePole)
{
    struct sCase
    {
        tVector view, a, b;
    };
    // The second axis is the view with its y part dropped, at unit length: (2, 1, 0) gives (1, 0,
    // 0). The first is the y axis crossed with the second, here (0, 0, -1). Straight along y
    // nothing is left to normalise, so the x and z axes are expected for both directions.
    for (const sCase& c : {sCase{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, sCase{{0, -5, 0}, {1, 0, 0}, {0, 0, 1}},
                           sCase{{0, 0, 3}, {1, 0, 0}, {0, 0, 1}}, sCase{{2, 1, 0}, {0, 0, -1}, {1, 0, 0}}}) {
        tVector a, b;
        qcPlanetAvatar::RingAxes(c.view, a, b);
        EXPECT_NEAR((a - c.a).Length(), 0, 1e-5f) << c.view.x << " " << c.view.y << " " << c.view.z;
        EXPECT_NEAR((b - c.b).Length(), 0, 1e-5f) << c.view.x << " " << c.view.y << " " << c.view.z;
    }
}

TEST_F(PlanetAvatarTest, RingsRepeatByRadiusAndTakeTheHueOfTheTints)
{
    auto first = MakePlanet(sLook{});
    auto second = MakePlanet(sLook{});
    qcPlanetAvatar a(first.get()), b(second.get());
    ASSERT_EQ(a.Rings().Count(), 3u);
    ASSERT_EQ(b.Rings().Count(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        // Compared exactly and not within a tolerance: two avatars over equal planets must come to
        // the very same rings.
        EXPECT_EQ(a.Rings()[i].m_colour, b.Rings()[i].m_colour);
        EXPECT_EQ(a.Rings()[i].m_radius_factor, b.Rings()[i].m_radius_factor);
        EXPECT_GE(a.Rings()[i].m_radius_factor, 1.75f);
        EXPECT_LE(a.Rings()[i].m_radius_factor, 2.44f);
    }
    // The node's bounds have to take in the outermost ring, so the radius is the largest factor
    // and not the body's 1.
    EXPECT_FLOAT_EQ(a.Radius(), std::max({a.Rings()[0].m_radius_factor, a.Rings()[1].m_radius_factor,
                                          a.Rings()[2].m_radius_factor}));
    // A grey tint has no hue of its own: the rings are the other's green.
    sLook grey;
    grey.tint0 = KcColour(128.0f, 128.0f, 128.0f);
    grey.tint1 = KcColour(0.0f, 255.0f, 0.0f);
    auto greyish = MakePlanet(grey);
    qcPlanetAvatar c(greyish.get());
    for (const auto& ring : c.Rings()) {
        EXPECT_GT(ring.m_colour.g, 0.1f);
        EXPECT_NEAR(ring.m_colour.r, 0, 1e-5f);
        EXPECT_NEAR(ring.m_colour.b, 0, 1e-5f);
    }
    // Only gassy bodies of type 4 have rings.
    sLook rocky;
    // Body type 4 and the ring count of 3 stay as they were, so the kind alone is what takes the
    // rings away.
    rocky.kind = qcPlanet::T_Rocky;
    auto stone = MakePlanet(rocky);
    EXPECT_EQ(qcPlanetAvatar(stone.get()).Rings().Count(), 0u);
}

TEST_F(PlanetAvatarTest, TheShaderLayersComeFromTheLook)
{
    sLook look;
    // Index 0 names the first atmosphere texture, which brings the third layer expected below.
    look.atmosphere_texture = 0;
    auto planet = MakePlanet(look);
    qcPlanetAvatar avatar(planet.get());
    KiShader* shader = avatar.Shader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->Flags(), KiShader::F_NoZTest);
    ASSERT_EQ(shader->NumLayers(), 3u);
    EXPECT_TRUE(shader->Layer(0)->Flags().IsSet(2));
    EXPECT_EQ(shader->Layer(0)->Tint(), planet->SurfaceTint(0));
    // The record's second surface index is 1, which picks the second entry of the gassy list.
    EXPECT_STREQ(shader->Layer(1)->Texture().Image()->Name().CString(), "texture:/images/planets/gas_b");
    EXPECT_EQ(shader->Layer(2)->Tint(), planet->AtmosphereTint());
    sLook bare;
    bare.kind = qcPlanet::T_Untextured;
    auto plain = MakePlanet(bare);
    qcPlanetAvatar untextured(plain.get());
    // A planet of the untextured kind still gets a shader, but one with no layers.
    ASSERT_NE(untextured.Shader(), nullptr);
    EXPECT_EQ(untextured.Shader()->NumLayers(), 0u);
}

TEST_F(PlanetAvatarTest, OnAListenServerNoAppearanceIsBuilt)
{
    ASSERT_TRUE(KiNetworkDevice::Create("KcCaptureNetworkDevice"));
    // The session must be hosted before the avatar is made, since its looks are settled on
    // construction.
    ASSERT_TRUE(KiNetworkDevice::Instance()->HostSession("planets", 0, 4));
    auto planet = MakePlanet(sLook{});
    {
        qcPlanetAvatar avatar(planet.get());
        EXPECT_EQ(avatar.Rings().Count(), 0u);
        EXPECT_EQ(avatar.Shader(), nullptr);
        // Without rings the radius stays at 1, while the scale still takes the planet's 1000, so
        // the node keeps its true size.
        EXPECT_FLOAT_EQ(avatar.Radius(), 1.0f);
        EXPECT_FLOAT_EQ(avatar.Scale().x, 1000.0f);
    }
    KiNetworkDevice::Destroy();
}

TEST_F(PlanetAvatarTest, SpinTurnsAnEarthSizedPlanetOnceIn360Seconds)
{
    EXPECT_NEAR(qcPlanetAvatar::SpinRate(6.4e6f) * 360.0f, 2 * M_PI, 1e-4);
    EXPECT_LT(qcPlanetAvatar::SpinRate(1.28e7f), qcPlanetAvatar::SpinRate(6.4e6f));
    // A negative radius, minus infinity (the product overflows a float) and NaN must all give a
    // usable rate. A NaN rate would fail too, because it compares false with the limit.
    for (float radius : {-6.4e6f, 1e30f * -1e10f, std::nanf("")}) {
        const float rate = qcPlanetAvatar::SpinRate(radius);
        EXPECT_TRUE(rate <= qcPlanetAvatar::max_spin_rate) << radius;
    }
}

TEST_F(PlanetAvatarTest, PlanetsPrepareAndDrawUnderInterplanetaryClipPlanesNearestFirst)
{
    qcPlanetsAvatar& planets = *qcPlanetsAvatar::Instance();
    ProbeNode far_node, near_node, middle_node, behind;
    far_node.SetPosition(tVector(0, 0, 3000));
    near_node.SetPosition(tVector(0, 0, 1000));
    middle_node.SetPosition(tVector(0, 0, 2000));
    behind.SetPosition(tVector(0, 0, -2000));
    // Added out of order, so that the sorted result cannot come from the order of adding.
    for (ProbeNode* node : {&far_node, &near_node, &middle_node, &behind}) {
        node->SetRadius(10);
        planets.AddPlanet(node);
    }
    EXPECT_EQ(planets.HiddenPlanets().Count(), 4u);
    Frame();
    const std::vector<KiSceneNode*> expected = {&near_node, &middle_node, &far_node};
    EXPECT_EQ(std::vector<KiSceneNode*>(planets.VisiblePlanets().begin(), planets.VisiblePlanets().end()), expected);
    EXPECT_EQ(planets.HiddenPlanets().Count(), 1u);
    EXPECT_EQ(ProbeNode::s_order, (std::vector<ProbeNode*>{&near_node, &middle_node, &far_node}));
    const std::vector<float> clip = {50.0f, 149598076928.0f};
    EXPECT_EQ(near_node.m_prepared, clip);
    // The node behind the camera is prepared under the same planes as the others, although it is
    // not drawn.
    EXPECT_EQ(behind.m_prepared, clip);
    EXPECT_EQ(far_node.m_rendered, clip);
    // The planets' planes hold only during their own Prepare and Render; afterwards the near plane
    // is back at 1 and the depth test is on.
    EXPECT_FLOAT_EQ(E::Instance().NearClipPlane(), 1.0f);
    EXPECT_FALSE(qcPlanetsAvatar::IsDrawingPlanets());
    EXPECT_TRUE(KiShader::GlobalZTest());

    // The node that moves behind the camera is hidden the next frame.
    near_node.SetPosition(tVector(0, 0, -1000));
    Frame();
    EXPECT_EQ(planets.VisiblePlanets().Count(), 2u);
    EXPECT_EQ(planets.VisiblePlanets()[0], &middle_node);

    ProbeNode stranger;
    // Removing a node that was never added must leave both lists as they are.
    planets.RemovePlanet(&stranger);
    EXPECT_EQ(planets.VisiblePlanets().Count(), 2u);
    EXPECT_EQ(planets.HiddenPlanets().Count(), 2u);
    // The lists hold plain pointers to these local nodes, so they are taken out before the nodes
    // go out of scope.
    for (ProbeNode* node : {&far_node, &near_node, &middle_node, &behind}) {
        planets.RemovePlanet(node);
    }
    EXPECT_EQ(planets.VisiblePlanets().Count() + planets.HiddenPlanets().Count(), 0u);
}

TEST_F(PlanetAvatarTest, PlanetsQueueThemselvesOnlyThroughThePlanetsAvatar)
{
    auto planet = MakePlanet(sLook{});
    qcPlanetAvatar* avatar = new qcPlanetAvatar(planet.get());
    avatar->SetPosition(tVector(0, 0, DepthFor(30, 1000 * avatar->Radius())));
    KcSceneGraph graph;
    graph.Add(avatar);
    m_device->Forget();
    // Only the graph runs here and not the planets avatar, so the planet draws nothing and stays
    // in the hidden list, although it lies in front of the camera.
    graph.Render();
    graph.End();
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 1u);
    delete avatar;
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 0u);
}

TEST_F(PlanetAvatarTest, AnAvatarMadeByClassNameFreesItsOwnPlanet)
{
    // No planet is passed in when an avatar is made by name, yet Planet() must not be null.
    // Deleting the avatar must also take it off the planets avatar's list.
    KcObject* made = KcRegistry::Instance().CreateInstance(KcString("qcPlanetAvatar"));
    auto* avatar = dynamic_cast<qcPlanetAvatar*>(made);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->Planet(), nullptr);
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 1u);
    delete avatar;
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 0u);
}
}  // namespace
