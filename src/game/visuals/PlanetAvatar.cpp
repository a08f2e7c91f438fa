/*
 * Draws a planet as a body with an optional halo and rings. Construct sizes the node, builds rings
 * and shader from the planet's data unless this is a server session, and registers with the
 * planets' avatar, which the destructor undoes. Render works without a depth test on the rings and
 * body, so the drawing order does the hiding: far half of the rings, halo, body, near half. The
 * detail level from the size on screen picks the model and decides whether rings and halo appear.
 */
#include "game/visuals/PlanetAvatar.h"

#include <algorithm>
#include <cmath>

#include "engine/net/NetworkDevice.h"
#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/utils/Maths.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/universe/Cluster.h"
#include "game/universe/Planet.h"
#include "game/universe/SolarSystem.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"

bool qcPlanetAvatar::m_3rfts_mode = false;

KM_DEFINE_CLASS(qcPlanetAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcPlanetAvatar)
KM_STATIC_PROPERTY(qcPlanetAvatar::m_3rfts_mode, "3rfts_mode", KtBool), KM_END_PROPERTIES(qcPlanetAvatar, KiSceneNode);

namespace
{
using E = KcGraphicsEngine;
using tVector = KiSceneNode::tVector;

constexpr unsigned gassy_ringed_body_type = 4;
constexpr float earth_radius = 6.4e6f;
constexpr float day_seconds = 86400.0f / 240.0f;
// Equal to the largest radius factor BuildRings can give, in planet radii.
constexpr float near_ring_reach = 2.44f;
// The ring's texture coordinates stop just short of 0 and 1.
constexpr float edge = 1.0f / 128.0f;
constexpr float inner = 127.0f / 128.0f;

const E::sPolygonState& RingState()
{
    static const E::sPolygonState state = [] {
        E::sTexture texture;
        texture.m_address_u = texture.m_address_v = E::TA_Clamp;
        texture.m_filter = E::TF_Linear;
        return E::sPolygonState(E::C_None, E::B_AlphaPlusInvAlpha, E::ZT_None, false, true, texture);
    }();
    return state;
}

float GameSeconds()
{
    return static_cast<float>(KnTimeWin32::GameTime()) * 0.001f;
}

// Largest component plus 11/32 of the middle and 1/4 of the smallest.
float FastLength(const tVector& v)
{
    float c[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    std::sort(c, c + 3);
    return c[2] + 0.34375f * c[1] + 0.25f * c[0];
}

// The radius truncated to an integer; 0 for one no integer holds.
unsigned RingSeed(float radius)
{
    // Converting a float that an int cannot hold is undefined, hence the range test. Not a number
    // fails both comparisons and gives 0.
    const bool fits = radius > -2147483648.0f && radius < 2147483648.0f;
    return static_cast<unsigned>(fits ? static_cast<int>(radius) : 0);
}

bool IsServer()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return device && device->IsServerSession();
}

void AddVertex(KcGraphicsEngine& engine, const tVector& p, float u, float v)
{
    engine.SetTexCoord(u, v);
    engine.AddVertex(p);
}

// One half of a ring: u from the rim to the centre, v from the outer edge
// to the inner edge.
void DrawHalfQuad(KcGraphicsEngine& engine, const tVector& a, const tVector& b)
{
    engine.Begin(E::PT_TriangleStrip);
    AddVertex(engine, -a, edge, inner);
    AddVertex(engine, b - a, edge, edge);
    AddVertex(engine, tVector(0, 0, 0), inner, inner);
    AddVertex(engine, b, inner, edge);
    AddVertex(engine, a, edge, inner);
    AddVertex(engine, a + b, edge, edge);
    engine.End();
}

void AddLayer(KiShader& shader, KiTextureImage* image, const KcColour& tint, unsigned flags)
{
    auto* layer = new KiShader::cLayer(KiShader::cLayer::O_R);
    layer->SetTexture(E::sTexture(image, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    layer->SetTint(tint);
    if (flags) {
        layer->Flags().Set(flags);
    }
    shader.AddLayer(layer);
}
}  // namespace

// Level 0 is for the smallest size on screen and 2 for the largest. A missing node or missing
// properties also give 2.
unsigned QPlanetDetailLevel(KiSceneNode* node)
{
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    if (!node || !properties) {
        return 2;
    }
    E& engine = E::Instance();
    const float depth = engine.TransformWorldToCameraZ(node->WorldPosition());
    const E::sState& state = engine.State();
    // The projected radius: the world radius over the depth, scaled by the field of view and half
    // the screen width. It is negative for a node behind the camera.
    float s = node->WorldRadius() / depth * state.m_camera.m_cot_half_fov * state.m_half_width;
    const KcArray<float>& switches = properties->DetailSwitch();
    unsigned k = 0;
    // Each switch is the width of a band, not an absolute limit. With switches 20, 50 and 100, a
    // size of 60 leaves 40, then -10, so k is 2 and the level 1; level 0 reaches up to 20 and
    // level 1 up to 70.
    while (s > 0 && k < switches.Count()) {
        s -= switches[k];
        ++k;
    }
    // k stays 0 when the size is not positive or there are no switches, and the level is then 2.
    return k == 0 ? 2 : std::min(k - 1, 2u);
}

qcPlanetAvatar::qcPlanetAvatar() : m_p_planet(new qcPlanet), m_owns_planet(true)
{
    Construct();
}

qcPlanetAvatar::qcPlanetAvatar(qcPlanet* planet) : m_p_planet(planet)
{
    Construct();
}

// The planet is shared and not duplicated, so a copy of an avatar that owns its planet must not
// outlive that avatar. Construct gives the copy a shader of its own, which its destructor deletes.
qcPlanetAvatar::qcPlanetAvatar(const qcPlanetAvatar& other) : KiSceneNode(other), m_p_planet(other.m_p_planet)
{
    Construct();
}

qcPlanetAvatar::~qcPlanetAvatar()
{
    delete m_p_shader;
    // The planets' avatar may already be gone when this one is destroyed.
    if (qcPlanetsAvatar* planets = qcPlanetsAvatar::Instance()) {
        planets->RemovePlanet(this);
    }
    if (m_owns_planet) {
        delete m_p_planet;
    }
}

void qcPlanetAvatar::Construct()
{
    const float r = m_p_planet ? m_p_planet->Radius() : 1.0f;
    // The planet's radius goes into the scale, so the node's radius and the ring factors are
    // measured in planet radii.
    SetScale(tVector(r, r, r));
    if (m_p_planet && !IsServer()) {
        BuildAppearance(*m_p_planet);
    }
    // The rings must have been built by now: a widest ring of 2.2 makes the node's radius 2.2, so
    // that its bounds take in the rings. Without rings it is 1.
    float radius = 1.0f;
    for (const sRing& ring : m_rings) {
        radius = std::max(radius, ring.m_radius_factor);
    }
    SetRadius(radius);
    if (qcPlanetsAvatar* planets = qcPlanetsAvatar::Instance()) {
        planets->AddPlanet(this);
    }
}

void qcPlanetAvatar::BuildAppearance(const qcPlanet& planet)
{
    BuildRings(planet);
    BuildShader(planet);
}

void qcPlanetAvatar::BuildRings(const qcPlanet& planet)
{
    if (planet.Type() != qcPlanet::T_Gassy || planet.BodyType() != gassy_ringed_body_type) {
        return;
    }
    // Seeding with the radius gives the same planet the same rings each time. The order of the
    // draws below is part of that: first the mix of the tints, then brightness and radius for each
    // ring in turn.
    KcRandom random(RingSeed(planet.Radius()));
    tVector h0 = planet.SurfaceTint(0).GetHSV();
    tVector h1 = planet.SurfaceTint(1).GetHSV();
    // A grey tint has no hue: it takes the other's.
    if (h0.x < 0) {
        h0 = h1;
    }
    if (h1.x < 0) {
        h1 = h0;
    }
    // One mix of the two tints serves all the rings, which then differ only in brightness and
    // radius.
    const float t = random.Float(0.0f, 1.0f);
    const tVector hue = h0 * (1 - t) + h1 * t;
    KcColour base(0.0f, 0.0f, 0.0f);
    base.SetHSV(hue);
    m_rings.SetCapacity(planet.NumberOfRings());
    for (unsigned i = 0; i < planet.NumberOfRings(); ++i) {
        KcColour colour = base;
        colour *= random.Float(0.2f, 0.8f);
        m_rings.Add({colour, random.Float(1.75f, 2.44f)});
    }
}

void qcPlanetAvatar::BuildShader(const qcPlanet& planet)
{
    m_p_shader = KiShader::Create();
    if (!m_p_shader) {
        // Returns from here on leave a shader with fewer layers, or none, which is still used by
        // DrawBody.
        return;
    }
    m_p_shader->SetFlags(KiShader::F_NoZTest);
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    if (!properties) {
        return;
    }
    KiTextureImage* first = nullptr;
    KiTextureImage* second = nullptr;
    if (planet.Type() == qcPlanet::T_Rocky) {
        first = properties->RockyTexture(planet.SurfaceType(0));
        second = properties->RockyTexture(planet.SurfaceType(1));
    } else if (planet.Type() == qcPlanet::T_Gassy) {
        first = properties->GassyTexture(planet.SurfaceType(0));
        second = properties->GassyTexture(planet.SurfaceType(1));
    }
    // The first surface is the base of the stack: without it neither the second surface nor the
    // atmosphere is added.
    if (!first) {
        return;
    }
    AddLayer(*m_p_shader, first, planet.SurfaceTint(0), 2);
    if (second) {
        AddLayer(*m_p_shader, second, planet.SurfaceTint(1), 0);
    }
    const int atmosphere = planet.AtmosphereTextureIndex();
    const auto& atmospheres = properties->AtmosphereTextures();
    if (atmosphere >= 0 && static_cast<unsigned>(atmosphere) < atmospheres.Count()) {
        AddLayer(*m_p_shader, atmospheres[static_cast<unsigned>(atmosphere)].Image(), planet.AtmosphereTint(), 0);
    }
}

void qcPlanetAvatar::Prepare()
{
    KiSceneNode::Prepare();
    if (m_p_planet) {
        m_p_planet->UpdateAvatar();
    }
    MarkTransformDirty();
    if (m_3rfts_mode) {
        const float r = m_p_planet ? m_p_planet->Radius() : 1.0f;
        const float a = 0.0025f * static_cast<float>(KnTimeWin32::GameTime());
        const float sin_a = std::sin(a), cos_a = std::cos(a);
        // The width and the height swing between 0.9 and 1.1 of the radius in opposition: at sin_a
        // = 1 the width is 1.1 and the height 0.9.
        const float xz = (0.2f * sin_a * sin_a + 0.9f) * r;
        SetScale(tVector(xz, (0.2f * cos_a * cos_a + 0.9f) * r, xz));
    }
}

void qcPlanetAvatar::Build(KcSceneGraph& graph)
{
    // Queued only while the planets' avatar is drawing its planets. The base Build is not called.
    if (qcPlanetsAvatar::IsDrawingPlanets()) {
        graph.PushOntoDisplayList(this);
    }
}

float qcPlanetAvatar::SpinRate(float radius)
{
    // At a radius of 6.4e6 a turn takes 360 seconds, at twice that 540, and near radius 0 about
    // 180.
    const float rate = KMathTwoPi / ((1 + (radius - earth_radius) * 0.5f / earth_radius) * day_seconds);
    // Also for a rate that is no number.
    return rate < max_spin_rate ? rate : max_spin_rate;
}

// Gives two axes in the plane of the rings from a view direction in the node's own axes: b points
// away from the eye and a runs across the view. This is what lets Render split the rings into a
// far and a near half.
void qcPlanetAvatar::RingAxes(const tVector& view, tVector& a, tVector& b)
{
    tVector d = view;
    d.Normalise();
    const tVector up(0, 1, 0);
    const float along = d.Dot(up);
    // Looking straight along the ring axis leaves nothing of d in the plane to normalise, so fixed
    // axes are used. The negated comparison also sends a value that is not a number this way.
    if (!(std::fabs(std::fabs(along) - 1) >= KMathEpsilon)) {
        a = tVector(1, 0, 0);
        b = tVector(0, 0, 1);
        return;
    }
    b = d - up * along;
    b.Normalise();
    a = up.Cross(b);
}

void qcPlanetAvatar::Render(KcGraphicsEngine& engine)
{
    MarkTransformDirty();
    const tVector position = WorldPosition();
    const tMatrix to_local = WorldOrientation().Inverse();
    const unsigned level = QPlanetDetailLevel(this);
    const bool rings = level != 0 && m_rings.Count() > 0;
    const bool halo = level != 0 && m_p_planet && m_p_planet->AtmosphereIntensity() > 0;
    tVector a, b;
    float ring_alpha = 1;
    if (rings) {
        // The vector from the eye to the planet is turned into the node's axes but not scaled,
        // which is why its length is divided by the world scale below.
        tVector v = position - engine.Camera().m_eye;
        v *= to_local;
        RingAxes(v, a, b);
        if (m_3rfts_mode) {
            const float s = std::sin(0.0025f * static_cast<float>(KnTimeWin32::GameTime()));
            // phi swings between -0.5 and 0.5 radians, and a is turned by it in the xy plane.
            const float phi = s * s - 0.5f;
            a = tVector(std::cos(phi) * a.x + std::sin(phi) * a.y, std::cos(phi) * a.y - std::sin(phi) * a.x, a.z);
        }
        if (FastLength(v) / WorldScale().z < near_ring_reach) {
            tVector w = engine.Camera().m_forward;
            w *= to_local;
            tVector d = v;
            d.Normalise();
            // With the eye within reach of the rings they fade by where the camera looks: 0
            // straight at the planet, 0.5 at right angles to it, 1 straight away from it.
            ring_alpha = std::clamp((1 - w.Dot(d)) * 0.5f, 0.0f, 1.0f);
        }
        // The far half goes first, so that the body covers it.
        DrawRings(engine, a, b, ring_alpha);
    }
    engine.Push(E::D_LocalToWorld);
    if (halo) {
        DrawHalo(engine);
    }
    E::tMatrix spin;
    // The angle comes from the game time itself and not from a running sum, so it does not depend
    // on how many frames were drawn.
    spin.SetRotationY(SpinRate(Scale().x) * GameSeconds());
    engine.ConcatenateTransform(spin);
    DrawBody(engine, level);
    engine.Pop();
    // Drawn after the pop, so the spin does not turn the rings, and after the body, so that the
    // near half lies over it.
    if (rings) {
        DrawRings(engine, a, -b, ring_alpha);
    }
}

void qcPlanetAvatar::DrawRings(KcGraphicsEngine& engine, const tVector& a, const tVector& b, float alpha)
{
    // Set on each call, because the halo and the body are drawn between the two halves with
    // settings of their own.
    engine.SetPolygonState(RingState());
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    engine.SetTextureImage(properties ? properties->Ring() : nullptr);
    engine.SetUseTextureAlpha(true);
    for (const sRing& ring : m_rings) {
        engine.SetColour(ring.m_colour);
        engine.SetAlpha(alpha);
        DrawHalfQuad(engine, a * ring.m_radius_factor, b * ring.m_radius_factor);
    }
}

void qcPlanetAvatar::DrawHalo(KcGraphicsEngine& engine)
{
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    if (!properties) {
        return;
    }
    engine.Push(E::D_LocalToWorld);
    // The glow's centre is the picture's corner (1, 1): a wrapping filter would
    // blend it with the opposite, dark edge along the glow's two axes.
    engine.SetTexture(E::sTexture(properties->PlanetHalo(), E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    // m_p_planet is used without a test here and below; Render calls this only when there is a
    // planet with an atmosphere.
    const float atmosphere = m_p_planet->AtmosphereIntensity();
    const qcCluster* cluster = qcCluster::Instance();
    const qcSolarSystem* system = cluster ? cluster->ActiveSystem() : nullptr;
    const float facing = system ? system->SunDirection().Dot(engine.Camera().m_forward) : 0.0f;
    // With facing 0.5 and intensity 0.4 the alpha is 0.2. Looking against the sun direction, or
    // having no active system, gives the floor of 0.1.
    const float alpha = std::clamp(facing * atmosphere, 0.1f, 1.0f);
    KcColour colour(1.0f, 1.0f, 1.0f);
    if (m_p_planet->AtmosphereTextureIndex() >= 0) {
        colour = m_p_planet->AtmosphereTint();
        colour *= 0.8f;
    }
    const float size = properties->AtmosphereHeight() * Scale().x;
    KcBillBoard::Draw4x4(WorldPosition(), 0, tVector(size, size, size), alpha, colour, false, false);
    engine.Pop();
}

void qcPlanetAvatar::DrawBody(KcGraphicsEngine& engine, unsigned level)
{
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    auto* model = properties ? dynamic_cast<KcModel*>(properties->Model(level)) : nullptr;
    if (!model) {
        return;
    }
    // The override gives the level's model this planet's own look. It is global and must be
    // cleared after the draw, or surfaces drawn later would take this planet's shader.
    KiSurface::SetGlobalShader(m_p_shader);
    engine.ActivateLightsNear(WorldPosition(), WorldRadius());
    model->Render(engine);
    KiSurface::SetGlobalShader(nullptr);
}
