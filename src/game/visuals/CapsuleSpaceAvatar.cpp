/*
 * Keeps 99 rings streaming towards -z and draws them as a glowing tunnel. The rings sit in a
 * circular array whose depths ascend from m_head, the rearmost, to m_last, the farthest, and the
 * update, the strips and the ribbons walk it in that order. Prepare moves the rings, remakes the
 * passed ones beyond the last and then places the sparks; Render reads the rings without changing
 * them. The textures and the wander point are shared by the instances. The flicker envelope must
 * be filled before a ring is generated, since the wall vertices sample it.
 */
#include "game/visuals/CapsuleSpaceAvatar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/visuals/SharedTextures.h"

KM_DEFINE_CLASS(qcCapsuleSpaceAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;
using tVector = KiSceneNode::tVector;
using tRing = qcCapsuleSpaceAvatar::sRing;

constexpr unsigned ring_count = qcCapsuleSpaceAvatar::ring_count;
constexpr unsigned ring_vertices = qcCapsuleSpaceAvatar::ring_vertices;
// The two vertices of each of a strip's 34 steps: every wall vertex, then
// the first again to close the wall.
constexpr unsigned strip_vertices = 2 * (ring_vertices + 1);
const KcColour orange(1, 0.47f, 0.03f);

qcSharedTextures<3>& Textures()
{
    // Built at the first call and shared by every avatar. UsePass picks by the place in this list:
    // 0 and 1 are the wall layers, 2 the ribbons' beam.
    static qcSharedTextures<3> textures(
        {qcCapsuleSpaceAvatar::tunnel_url, qcCapsuleSpaceAvatar::tunnel2_url, qcCapsuleSpaceAvatar::beam_url});
    return textures;
}

// Cosines and sines of i × 2π/32, i = 0 … 32.
struct sRingTable
{
    std::array<float, ring_vertices> m_cos;
    std::array<float, ring_vertices> m_sin;
};
const sRingTable& RingTable()
{
    static const sRingTable table = [] {
        sRingTable made{};
        for (unsigned i = 0; i < ring_vertices; ++i) {
            // Dividing by 32, not 33, puts the last entry a whole turn from the first, so
            // neighbours stand 11.25 degrees apart and entry 8 is a quarter turn.
            const double angle = i * 2 * std::numbers::pi / (ring_vertices - 1);
            made.m_cos[i] = static_cast<float>(std::cos(angle));
            made.m_sin[i] = static_cast<float>(std::sin(angle));
        }
        return made;
    }();
    return table;
}

const E::sPolygonState& PassState()
{
    static const E::sPolygonState state(E::C_None, E::B_OnePlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    return state;
}

void UsePass(KcGraphicsEngine& engine, unsigned texture)
{
    // A copy, since the state is const and shared by the passes; only the image differs.
    E::sPolygonState polygon = PassState();
    polygon.m_texture.SetImage(Textures().Image(texture));
    engine.SetPolygonState(polygon);
}

// The caller holds the node until AddChild takes it. The style matters beyond its looks:
// PlaceSparks moves every flare whose style is not 0.
KcLensFlareNode* MakeFlare(int style, unsigned options, float distance, const tVector& scale, float intensity)
{
    auto* flare = new KcLensFlareNode();
    flare->SetStyle(style);
    flare->SetOptions(options);
    flare->SetColour(orange);
    flare->SetNominalDistance(distance);
    flare->SetIntensity(intensity);
    flare->SetTransform(tVector(0, 0, 0), KiSceneNode::tMatrix(KIdentity), scale);
    return flare;
}

void AdvanceRing(tRing& ring, float dt)
{
    // The step is capped at 1000, one ring spacing: a frame of 0.02 s moves a ring by 140, and
    // from 1/7 s on the cap holds.
    ring.m_offset.z += std::max(-7000 * dt, -1000.0f);
    if (ring.m_v > 1) {
        ring.m_v -= 1;
    }
    for (qcCapsuleSpaceAvatar::sRingVertex& vertex : ring.m_vertices) {
        vertex.m_z = ring.m_offset.z;
    }
    ring.m_centre.z = ring.m_offset.z;
    // The ribbons' centre line shivers by up to 15 each way per frame, whatever dt is; the wall
    // and m_centre keep their x and y.
    ring.m_offset.x += KRandomRange(-15, 15);
    ring.m_offset.y += KRandomRange(-15, 15);
}
}  // namespace

// Each generated ring reads this point and moves it on, so tunnels alive together steer each
// other's centre lines, and a new tunnel carries on where the last ring made left off.
tVector& qcCapsuleSpaceAvatar::WanderPoint()
{
    static tVector wander(0, 0, 0);
    return wander;
}

// Sizes the wall to 99 × 33 = 3267 vertices, one for each vertex of each ring, which WallPass
// fills through a bare pointer.
qcCapsuleSpaceAvatar::qcCapsuleSpaceAvatar() : m_wall(ring_count * ring_vertices)
{
    Reset();
}

qcCapsuleSpaceAvatar::qcCapsuleSpaceAvatar(const qcCapsuleSpaceAvatar& other)
    : KiSceneNode(other), m_scroll(other.m_scroll), m_head(other.m_head), m_last(other.m_last), m_rings(other.m_rings),
      m_flicker(other.m_flicker)
{
    Textures().Acquire();
    // The other's light pointer names a child of the other node, so this node looks for the light
    // among its own children.
    for (KiSceneNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (auto* light = dynamic_cast<KcLightNode*>(child)) {
            m_p_light = light;
        }
    }
}

qcCapsuleSpaceAvatar::~qcCapsuleSpaceAvatar()
{
    Textures().Release();
}

// Takes the textures once per call while the destructor releases them once, so it fits a single
// call per object, from the constructor.
void qcCapsuleSpaceAvatar::Reset()
{
    DeleteAllChildren();
    Textures().Acquire();
    SetRadius(30);
    SetRenderPosition(1);
    MakeFlares();
    auto* light = new KcLightNode();
    light->SetType(KcLightNode::sLight::LT_Directional2);
    light->SetColour(KcColour(0.9f, 0.43f, 0));
    KcEnvelope full;
    full.AddKeyframe(0, 1, false);
    light->SetIntensity(full);
    light->SetOrientation(KnRandom::Orientation());
    AddChild(light);
    m_p_light = light;
    // Must come before the rings, whose vertices take their u from this envelope.
    MakeFlicker();
    for (unsigned i = 0; i < ring_count; ++i) {
        // Depths run from -49500 for ring 0 to 48500 for ring 98, the even rings wide. Rings 0 to
        // 13 start short of the limit of -36000, so the first update that moves the tunnel remakes
        // them ahead.
        GenerateRing(m_rings[i], -49500 + ring_spacing * i, i % 2 == 1 ? RK_Narrow : RK_Wide);
    }
    m_head = 0;
    m_last = ring_count - 1;
}

void qcCapsuleSpaceAvatar::MakeFlares()
{
    KcLensFlareNode* ahead = MakeFlare(0, 1, 10000, tVector(1.2f, 1.2f, 0.7f), 0.2f);
    ahead->SetPosition(tVector(0, 0, 90000));
    KcLensFlareNode* behind_flare = ahead->Clone();
    behind_flare->SetPosition(tVector(0, 0, -90000));
    AddChild(ahead);
    AddChild(behind_flare);
    for (unsigned i = 0; i < ring_count; ++i) {
        KcLensFlareNode* spark = MakeFlare(3, 9, 3500, tVector(10, 10, 5), 0.05f);
        spark->SetTime(0);
        AddChild(spark);
    }
}

void qcCapsuleSpaceAvatar::MakeFlicker()
{
    // Keys fall on 27ths: the last pair is dim at 24/27 and bright at 25/27, then the key at 1
    // returns to 0, so the curve starts and ends dark.
    constexpr float step = 1.0f / 27;
    m_flicker.Clear();
    m_flicker.AddKeyframe(0, 0, false);
    m_flicker.AddKeyframe(step, KRandomRange(0.5f, 1), false);
    // A dim and a bright key in turn, up to 25/27.
    for (unsigned n = 2; n < 26; n += 2) {
        m_flicker.AddKeyframe(n * step, KRandomRange(0, 0.5f), false);
        m_flicker.AddKeyframe((n + 1) * step, KRandomRange(0.5f, 1), false);
    }
    m_flicker.AddKeyframe(1, 0, false);
}

void qcCapsuleSpaceAvatar::GenerateRing(sRing& ring, float depth, unsigned kind)
{
    if (kind != RK_Keep) {
        ring.m_narrow = kind == RK_Narrow;
    }
    // This offset serves the wall's vertices only. It is overwritten below by the ribbons' centre
    // line, so the vertices must be made first.
    ring.m_offset = tVector(KRandomRange(-120, 120), KRandomRange(-120, 120), depth);
    const float inner = ring.m_narrow ? narrow_inner : wide_inner;
    const float outer = ring.m_narrow ? narrow_outer : wide_outer;
    // Neighbouring rings differ in kind, so their v differ by 0.2 to 0.8 and the texture always
    // has a stretch to cover between them.
    ring.m_v = ring.m_narrow ? KRandomRange(0, 0.3f) : KRandomRange(0.5f, 0.8f);

    // A jagged edge: the radius wanders in steps, folding back at the outer bound.
    const sRingTable& table = RingTable();
    float radius = KRandomRange(inner, outer);
    for (unsigned i = 0; i + 1 < ring_vertices; ++i) {
        // A step is at most half the band, 20 for either kind, so folding back cannot fall below
        // the inner bound: a narrow ring at 630 with a step of 15 would pass 640 and goes to 615
        // instead.
        const float s = KRandomRange(0, (outer - inner) / 2);
        radius = radius + s > outer ? radius - s : radius + s;
        ring.m_vertices[i] = {radius * table.m_cos[i] + ring.m_offset.x, radius * table.m_sin[i] + ring.m_offset.y,
                              depth, m_flicker.GetValue(static_cast<float>(i) / ring_vertices)};
    }
    // The copy includes the flicker value, so the wall closes without a gap in shape or texture.
    ring.m_vertices[ring_vertices - 1] = ring.m_vertices[0];

    // The centre line climbs away from the last ring's and hovers at the bound.
    tVector& wander = WanderPoint();
    const float dx = KRandomRange(-10, 10);
    if (wander.x > outer) {
        ring.m_offset.x = wander.x - std::fabs(dx);
    } else if (wander.x < -outer) {
        ring.m_offset.x = wander.x + std::fabs(dx);
    } else {
        ring.m_offset.x = wander.x + dx;
    }
    // At 7.5 a ring on average, y needs some 85 rings to climb from 0 to 640. Beyond that a narrow
    // ring steps down while a wide one, bound by 1000, still steps up.
    const float dy = KRandomRange(5, 10);
    ring.m_offset.y = wander.y > outer ? wander.y - dy : wander.y + dy;
    ring.m_offset.z = depth;
    wander = ring.m_offset;

    ring.m_drift = tVector(KRandomRange(-50, 50), KRandomRange(-10, 10), 0);
    // Ribbon lays this much on either side of the centre, so a flat ribbon is 360 to 920 across.
    ring.m_ribbon_width = KRandomRange(180, 460);
    ring.m_centre = ring.m_offset + tVector(KRandomRange(-outer, outer), KRandomRange(-outer, outer), 0);
}

void qcCapsuleSpaceAvatar::UpdateRings(float dt)
{
    if (dt <= 0) {
        return;
    }
    // All rings move by the same step, so those that have passed the limit come first in depth
    // order. Each one found is therefore the head, and head and last can simply move on by one.
    unsigned index = m_head;
    for (unsigned visited = 0; visited < ring_count; ++visited, index = (index + 1) % ring_count) {
        sRing& ring = m_rings[index];
        AdvanceRing(ring, dt);
        if (ring.m_offset.z >= behind) {
            continue;
        }
        const sRing& last = m_rings[m_last];
        // The kind alternates with the last ring's: at the start that is ring 98, wide at 48500,
        // so ring 0 returns narrow at 49500. The maximum keeps a new ring at 1000 or farther even
        // if the last has fallen below 0.
        GenerateRing(ring, std::max(last.m_offset.z, 0.0f) + ring_spacing, last.m_narrow ? RK_Wide : RK_Narrow);
        m_last = m_head;
        m_head = (m_head + 1) % ring_count;
    }
}

// Each flare takes the next ring from the head; the great flares (style 0)
// keep their places.
void qcCapsuleSpaceAvatar::PlaceSparks()
{
    unsigned index = m_head;
    for (KiSceneNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
        auto* flare = dynamic_cast<KcLensFlareNode*>(child);
        if (!flare) {
            continue;
        }
        if (flare->Style() != 0) {
            flare->SetPosition(m_rings[index].m_centre);
        }
        // A great flare uses up a ring too, but the 99 sparks stand in a row and so still cover
        // each ring once. No spark belongs to a ring: when the head moves on, each goes to the
        // next one.
        index = (index + 1) % ring_count;
    }
}

void qcCapsuleSpaceAvatar::Prepare()
{
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    m_scroll += 0.001f * dt;
    // The rings move first, since the sparks read this frame's head and centres, and the base
    // prepares the node once its children are placed.
    UpdateRings(dt);
    PlaceSparks();
    if (m_p_light) {
        m_p_light->SetOrientation(KnRandom::Orientation());
    }
    KiSceneNode::Prepare();
}

void qcCapsuleSpaceAvatar::Build(KcSceneGraph& graph)
{
    graph.PushOntoDisplayList(this);
    KiSceneNode::Build(graph);
}

namespace
{
// One step of a wall strip: the vertex of a ring, scaled across, its u the
// flicker and its v the ring's, both shifted by the offset.
inline E::sVertex WallVertex(const qcCapsuleSpaceAvatar::sRingVertex& from, const E::sVertexState& state, float scale,
                             float offset, float v)
{
    return E::sVertex{scale * from.m_x,
                      scale * from.m_y,
                      from.m_z,
                      {state.m_r, state.m_g, state.m_b, state.m_alpha, offset + from.m_w, v}};
}
}  // namespace

void qcCapsuleSpaceAvatar::WallPass(KcGraphicsEngine& engine, float scale, float offset)
{
    // The colour comes from the engine, so Render must set it before each pass.
    const KcColour colour = engine.Colour();
    const E::sVertexState state{colour.r, colour.g, colour.b, 0.5f, 0, 0};
    E::sVertex* wall = m_wall.data();
    for (const sRing& ring : m_rings) {
        const float v = offset + ring.m_v;
        for (const sRingVertex& from : ring.m_vertices) {
            *wall++ = WallVertex(from, state, scale, offset, v);
        }
    }
    // 98 strips join the 99 rings. None runs from the last ring to the head, which would stretch
    // back through the whole tunnel.
    for (unsigned k = 0, ring = m_head; k + 1 < ring_count; ++k, ring = (ring + 1) % ring_count) {
        const E::sVertex* __restrict near = m_wall.data() + ring * ring_vertices;
        const E::sVertex* __restrict far = m_wall.data() + (ring + 1) % ring_count * ring_vertices;
        engine.Begin(E::PT_TriangleStrip);
        E::sVertex* __restrict out = engine.AppendVertices(strip_vertices);
        for (unsigned j = 0; j < ring_vertices; ++j) {
            out[2 * j] = near[j];
            out[2 * j + 1] = far[j];
        }
        out[2 * ring_vertices] = near[0];
        out[2 * ring_vertices + 1] = far[0];
        engine.End();
    }
}

void qcCapsuleSpaceAvatar::Ribbon(KcGraphicsEngine& engine, const tVector& shift, const tVector& half_width)
{
    const KcColour colour = engine.Colour();
    engine.Begin(E::PT_TriangleStrip);
    E::sVertex* out = engine.AppendVertices(2 * ring_count);
    const auto add = [&](const sRing& ring, float u) {
        // The shift picks which part of the ring's drift counts: (1, 0, 0) moves the ribbon
        // sideways only, (0, 1, 0) up and down only.
        const tVector centre = ring.m_offset + tVector(shift.x * ring.m_drift.x, shift.y * ring.m_drift.y, 0);
        const tVector half = half_width * ring.m_ribbon_width;
        const tVector left = centre - half;
        const tVector right = centre + half;
        *out++ = E::sVertex{left.x, left.y, left.z, {colour.r, colour.g, colour.b, 1, u, 0}};
        *out++ = E::sVertex{right.x, right.y, right.z, {colour.r, colour.g, colour.b, 1, u, 1}};
    };
    // The head goes in here and again as the loop's first ring: 1 + 98 = 99 pairs, the 198
    // vertices asked for above.
    add(m_rings[m_head], 0);
    float u = 0;
    for (unsigned k = 0, ring = m_head; k + 1 < ring_count; ++k, ring = (ring + 1) % ring_count) {
        add(m_rings[ring], u);
        // The u swings between 0 and 1 from ring to ring, so the beam picture runs forwards, then
        // mirrored.
        u = 1 - u;
    }
    engine.End();
}

void qcCapsuleSpaceAvatar::RibbonPass(KcGraphicsEngine& engine)
{
    engine.SetColour(1, 1, 1);
    Ribbon(engine, tVector(1, 0, 0), tVector(1, 0, 0));
    engine.SetColour(1, 1, 0.5f);
    Ribbon(engine, tVector(0, 1, 0), tVector(1, 1, 0));
    Ribbon(engine, tVector(0, 1, 0), tVector(-1, 1, 0));
}

void qcCapsuleSpaceAvatar::Render(KcGraphicsEngine& engine)
{
    engine.SetColour(1, 1, 1);
    engine.Push(E::D_Camera);
    engine.SetTransform(WorldTransform());
    engine.SetClipPlanes(engine.NearClipPlane(), engine.FarClipPlane());

    UsePass(engine, 0);
    engine.SetColour(1, 0.52f, 0.01f);
    WallPass(engine, 1, -m_scroll);
    UsePass(engine, 1);
    engine.SetColour(0.83f, 0.1f, 0.01f);
    // The second layer lies 7% wider, taking a radius of 640 to about 685, and scrolls against the
    // first.
    WallPass(engine, 1.07f, m_scroll);

    UsePass(engine, 2);
    RibbonPass(engine);
    // Nothing changes between the two calls, so under the one-plus-one blend the second adds the
    // same light again.
    RibbonPass(engine);
    engine.Pop();
}
