// The graphics engine's immediate mode and captured primitives: vertices gathered between Begin
// and End, the fog fade of additive drawing, and surfaces rendered with their shaders.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"

#include <algorithm>
#include <cstdint>

namespace
{
typedef KcGraphicsEngine E;

// What RenderSurfaces keeps dirty for its own dispatch, and what it leaves
// dirty after the surfaces' shaders ran.
constexpr unsigned surface_dispatch = 0x38007f;
constexpr unsigned after_surfaces = E::D_PolygonGroup | E::D_Lights | E::D_GlobalAlpha;
}  // namespace

void KcGraphicsEngine::SetColour(const KcColour& colour)
{
    SetColour(colour.r, colour.g, colour.b);
}

void KcGraphicsEngine::SetColour(float r, float g, float b)
{
    sVertexState& v = m_requested.m_vertex;
    v.m_r = r;
    v.m_g = g;
    v.m_b = b;
}

KcColour KcGraphicsEngine::Colour() const
{
    const sVertexState& v = m_requested.m_vertex;
    return KcColour(v.m_r, v.m_g, v.m_b);
}

void KcGraphicsEngine::SetAlpha(float alpha)
{
    m_requested.m_vertex.m_alpha = alpha * m_requested.m_global_alpha;
}

void KcGraphicsEngine::SetTexCoord(float u, float v)
{
    m_requested.m_vertex.m_u = u;
    m_requested.m_vertex.m_v = v;
}

void KcGraphicsEngine::Begin(ePrimitiveType type)
{
    m_in_primitive = true;
    m_primitive_type = type;
    m_vertices.Clear(false);
}

void KcGraphicsEngine::AddVertex(float x, float y, float z)
{
    AddVertex(sVertex{x, y, z, m_requested.m_vertex});
}

void KcGraphicsEngine::AddVertex(const tVector& position)
{
    AddVertex(position.x, position.y, position.z);
}

void KcGraphicsEngine::AddVertex(const sVertex& vertex)
{
    m_vertices.Add(vertex);
}

void KcGraphicsEngine::AddVertices(const sVertex* vertices, unsigned count)
{
    std::copy(vertices, vertices + count, AppendVertices(count));
}

// Writing the run's last index grows the array once, by its own growth, so
// that batches of small runs (billboards) cost little more than their
// writes.
KcGraphicsEngine::sVertex* KcGraphicsEngine::AppendVerticesGrowing(unsigned count)
{
    const unsigned first = m_vertices.Count();
    const std::uint64_t last = static_cast<std::uint64_t>(first) + count - 1;
    if (last >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    m_vertices[static_cast<unsigned>(last)];
    return m_vertices.begin() + first;
}

void KcGraphicsEngine::AddVertices(const KcArray<sVertex>& vertices)
{
    for (unsigned i = 0; i < vertices.Count(); ++i) {
        m_vertices.Add(vertices[i]);
    }
}

void KcGraphicsEngine::End()
{
    m_in_primitive = false;
    if (m_vertices.Count() == 0) {
        return;
    }
    const float global_alpha = m_requested.m_global_alpha;
    if (global_alpha == 0.0f) {
        return;
    }
    const eBlend blend = m_requested.m_polygon.m_blend;
    const bool faded = ApplyFogFade(blend);
    if (global_alpha < 1.0f || faded) {
        Translucent(blend);
    }
    DispatchState(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return;
    }
    // A list with a part triangle would join the next one's vertices to it.
    const bool whole = m_vertices.Count() % 3 == 0;
    if (m_batch_depth > 0 && m_primitive_type == PT_TriangleList && whole && !faded) {
        // Any state this list needed was sent, and the list held before it
        // drawn first.
        Hold();
    } else {
        SendHeld();
        if (faded) {
            device->EnableFog(false);
        }
        device->DrawImmediate(m_primitive_type, m_vertices);
        if (faded) {
            device->EnableFog(true);
        }
    }
    SetBlend(blend);
}

void KcGraphicsEngine::BeginBatch()
{
    ++m_batch_depth;
}

void KcGraphicsEngine::EndBatch()
{
    if (m_batch_depth > 0 && --m_batch_depth == 0) {
        SendHeld();
    }
}

// The first list of a run is taken whole, the lists that join it copied on;
// a run the count cannot hold is drawn first.
void KcGraphicsEngine::Hold()
{
    const unsigned first = m_held.Count(), count = m_vertices.Count();
    if (static_cast<std::uint64_t>(first) + count >= UINT32_MAX) {
        SendHeld();
    }
    if (m_held.Count() == 0) {
        m_held.Swap(m_vertices);
        return;
    }
    // Writing the last index grows the list once, by its own growth.
    m_held[first + count - 1];
    std::copy(m_vertices.begin(), m_vertices.end(), m_held.begin() + first);
}

void KcGraphicsEngine::SendHeld()
{
    if (m_held.Count() == 0) {
        return;
    }
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->DrawImmediate(PT_TriangleList, m_held);
    }
    m_held.Clear(false);
}

// Additive drawing that device fog would brighten fades out with depth
// instead. True when it did.
bool KcGraphicsEngine::ApplyFogFade(eBlend blend)
{
    if (!m_requested.m_fog_enabled || (blend != B_OnePlusOne && blend != B_AlphaPlusOne)) {
        return false;
    }
    const sVertex& first = m_vertices[0];
    const float d = TransformLocalToCameraZ(tVector(first.m_x, first.m_y, first.m_z));
    const sFogParameters& fog = m_requested.m_fog;
    float f = (d - fog.m_start) / (fog.m_end - fog.m_start);
    if (d <= fog.m_start) {
        f = 0.0f;
    } else if (d > fog.m_end) {
        f = 1.0f;
    }
    const float keep = 1.0f - f;
    for (unsigned i = 0; i < m_vertices.Count(); ++i) {
        float& alpha = m_vertices[i].m_state.m_alpha;
        alpha = blend == B_OnePlusOne ? keep : alpha * keep;
    }
    return true;
}

void KcGraphicsEngine::Translucent(eBlend blend)
{
    if (blend == B_None) {
        SetBlend(B_AlphaPlusInvAlpha);
    } else if (blend == B_OnePlusOne) {
        SetBlend(B_AlphaPlusOne);
    }
}

KiPrimitive* KcGraphicsEngine::Capture()
{
    m_in_primitive = false;
    SendHeld();
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->Capture(m_primitive_type, m_vertices) : nullptr;
}

unsigned KcGraphicsEngine::RenderPrimitive(KiPrimitive& primitive)
{
    SendHeld();
    DispatchState(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const unsigned triangles = device ? device->RenderPrimitive(primitive) : 0;
    m_triangles_rendered += triangles;
    return triangles;
}

unsigned KcGraphicsEngine::RenderSurfaces(KiSurface** surfaces, unsigned count)
{
    SendHeld();
    // Surfaces bring their own shaders: polygon state, lights and global
    // alpha need not be sent for them.
    m_dirty &= surface_dispatch;
    m_device_stale = false;
    DispatchState(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return 0;
    }
    if (m_active_lights_changed) {
        device->SetLights(m_active_lights);
        m_active_lights_changed = false;
    }
    // After the shaders ran, the device's polygon state cannot be relied on.
    m_dirty = after_surfaces;
    const unsigned triangles = device->RenderSurfaces(surfaces, count);
    m_device_stale = true;
    m_triangles_rendered += triangles;
    return triangles;
}
