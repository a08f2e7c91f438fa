/*
 * Draws textured quads that face the camera. Begin copies the camera axes, clip distances and
 * depth terms into statics and opens a triangle list, each Add appends one quad to it, and End
 * closes it. The statics are shared, so a camera change after Begin has no effect on Add until the
 * next Begin. Draw4x4 stands apart: it reads the engine directly and opens and closes a batch of
 * its own.
 */
#include "engine/render/BillBoard.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Approx.h"

#include <cmath>

KcBillBoard::tVector KcBillBoard::m_right(1, 0, 0);
KcBillBoard::tVector KcBillBoard::m_up(0, 1, 0);
float KcBillBoard::m_near = 0.0f;
float KcBillBoard::m_far = 0.0f;
// The matrix column that gives view depth; until the first Begin these values make depth equal to
// z.
float KcBillBoard::m_depth[4] = {0, 0, 1, 0};

namespace
{
typedef KcGraphicsEngine E;

const float rim = 1.0f / 128.0f;
const float rim_far = 127.0f / 128.0f;

E::sVertex Vertex(const KcBillBoard::tVector& p, const E::sVertexState& state, float u, float v)
{
    E::sVertex vertex{p.x, p.y, p.z, state};
    vertex.m_state.m_u = u;
    vertex.m_state.m_v = v;
    return vertex;
}
}  // namespace

float KcBillBoard::ViewDepth(const tVector& p)
{
    const E::tMatrix& m = KcGraphicsEngine::Instance().WorldToCamera();
    return p.x * m.m02 + p.y * m.m12 + p.z * m.m22 + m.m32;
}

void KcBillBoard::Begin()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // Add computes corners in world space, so no object transform may apply.
    engine.SetIdentityTransform();
    engine.SetCull(E::C_None);
    m_right = engine.Camera().m_right;
    m_up = engine.Camera().m_up;
    m_near = engine.NearClipPlane();
    m_far = engine.FarClipPlane();
    const E::tMatrix& m = engine.WorldToCamera();
    m_depth[0] = m.m02;
    m_depth[1] = m.m12;
    m_depth[2] = m.m22;
    m_depth[3] = m.m32;
    engine.Begin(E::PT_TriangleList);
}

void KcBillBoard::Add(const tVector& position, float size, float angle)
{
    Add(position, size, angle, 0.0f, 0.0f, 1.0f, 1.0f);
}

void KcBillBoard::Add(const tVector& position, float size, float angle, float u_min, float v_min, float u_max,
                      float v_max)
{
    // Pairs follow the corner order a, b, c, d: lower left, lower right, upper left, upper right
    // along the camera axes.
    const float uv[8] = {u_min, v_min, u_max, v_min, u_min, v_max, u_max, v_max};
    Add(position, size, angle, uv);
}

void KcBillBoard::Add(const tVector& p, float size, float angle, const float uv[8])
{
    const float depth = p.x * m_depth[0] + p.y * m_depth[1] + p.z * m_depth[2] + m_depth[3];
    // Only the centre is tested, so a quad is kept or dropped whole.
    if (depth < m_near || depth > m_far) {
        return;
    }
    tVector a, b, c, d;
    // Size is half an edge: size 2 gives a quad 4 wide. A quarter turn makes e = -size and g =
    // size, which moves a to where b stood, so positive angles turn right towards up.
    if (angle != 0.0f) {
        const float s = KApproxSin(angle) * size;
        const float co = KApproxCos(angle) * size;
        const float e = co - s;
        const float g = co + s;
        a = p - m_right * e - m_up * g;
        b = p + m_right * g - m_up * e;
        c = p - m_right * g + m_up * e;
        d = p + m_right * e + m_up * g;
    } else {
        const tVector across = (m_right + m_up) * size;
        const tVector diagonal = (m_right - m_up) * size;
        a = p - across;
        b = p + diagonal;
        c = p - diagonal;
        d = p + across;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const E::sVertexState& state = engine.State().m_vertex;
    E::sVertex* out = engine.AppendVertices(6);
    // The triangles a, c, b and b, d, c share the edge b-c but wind in opposite directions, so
    // culling must stay off, as Begin sets it, or half of each quad would vanish.
    out[0] = Vertex(a, state, uv[0], uv[1]);
    out[1] = Vertex(c, state, uv[4], uv[5]);
    out[2] = Vertex(b, state, uv[2], uv[3]);
    out[3] = out[2];
    out[4] = Vertex(d, state, uv[6], uv[7]);
    out[5] = out[1];
}

void KcBillBoard::End()
{
    KcGraphicsEngine::Instance().End();
}

void KcBillBoard::Draw4x4(const tVector& p, float angle, const tVector& size, float intensity, const KcColour& colour,
                          bool fade_with_distance, bool clip_to_depth_range)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const float near_distance = engine.NearClipPlane();
    const float far_distance = engine.FarClipPlane();
    const float depth = ViewDepth(p);
    if (clip_to_depth_range && (depth < near_distance || depth > far_distance)) {
        return;
    }
    tVector right = engine.Camera().m_right;
    tVector up = engine.Camera().m_up;
    if (std::fabs(angle) >= 1e-6f) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Held in a temporary because the next line still needs the unturned right.
        const tVector turned_right = right * c - up * s;
        up = up * c + right * s;
        right = turned_right;
    }
    right = right * size.x;
    up = up * size.y;
    engine.SetCull(E::C_None);
    // The cull and blend modes are not restored on return.
    engine.SetBlend(E::B_OnePlusOne);
    float weight = intensity;
    if (fade_with_distance) {
        // Linear fade: with the far plane at 100, a depth of 25 keeps 0.75 of the intensity, and
        // the far plane itself 0.
        weight *= (far_distance - depth) / far_distance;
    }
    KcColour scaled = colour;
    scaled *= weight;
    engine.SetColour(scaled);
    engine.SetIdentityTransform();
    const E::sVertexState& state = engine.State().m_vertex;
    // The centre, eight points round the edge and the first of them again to close the fan, giving
    // eight triangles. The centre has texture coordinates (1, 1) and every corner (rim, rim), so
    // each quadrant shows the same image, mirrored. Vertices copy the state here, so the colour is
    // set beforehand.
    const E::sVertex fan[10] = {Vertex(p, state, 1.0f, 1.0f),           Vertex(p - right + up, state, rim, rim),
                                Vertex(p + up, state, rim_far, rim),    Vertex(p + right + up, state, rim, rim),
                                Vertex(p + right, state, rim, rim_far), Vertex(p + right - up, state, rim, rim),
                                Vertex(p - up, state, rim_far, rim),    Vertex(p - right - up, state, rim, rim),
                                Vertex(p - right, state, rim, rim_far), Vertex(p - right + up, state, rim, rim)};
    engine.Begin(E::PT_TriangleFan);
    engine.AddVertices(fan, 10);
    engine.End();
}
