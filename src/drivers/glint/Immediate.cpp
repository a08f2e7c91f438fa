// Immediate-mode drawing and captured primitives.
#include "drivers/glint/Immediate.h"

#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/Trace.h"
#include "engine/utils/DeveloperMode.h"

#include <cstring>

namespace glint
{

// The overlap lets a strip go on without a gap: a line strip repeats one vertex, a triangle strip
// two. For a fan the 2 stands for the first vertex and the last one drawn. A type without a case
// is treated as separate vertices, one per primitive.
ChunkRule RuleOf(KcGraphicsEngine::ePrimitiveType type)
{
    switch (type) {
    case KcGraphicsEngine::PT_LineList: return {2, 0, 2, false};
    case KcGraphicsEngine::PT_LineStrip: return {1, 1, 2, false};
    case KcGraphicsEngine::PT_TriangleList: return {3, 0, 3, false};
    case KcGraphicsEngine::PT_TriangleFan: return {1, 2, 3, true};
    case KcGraphicsEngine::PT_TriangleStrip: return {1, 2, 3, false};
    default: return {1, 0, 1, false};
    }
}

// Each chunk is as long as the capacity allows, cut down to whole primitives. Ten vertices of a
// triangle strip with capacity 4 give the runs 0-3, 2-5, 4-7 and 6-9, two triangles each and eight
// in all.
void ForEachChunk(const ChunkRule& rule, unsigned vertices, unsigned capacity,
                  const std::function<bool(const Chunk&)>& emit)
{
    Chunk chunk{false, 0, 0};
    while (chunk.start < vertices) {
        // The lead vertex takes up one place of the capacity, so it counts in d but not in
        // chunk.count.
        const unsigned lead = chunk.lead ? 1 : 0;
        unsigned d = std::min(vertices - chunk.start + lead, capacity);
        d -= d % rule.per_primitive;
        // Left-over vertices end here: 7 vertices of a triangle list give a chunk of 6, then d is
        // 1 - 1 = 0. The minimum is larger than the overlap in every rule, so start moves forward
        // on each pass and the loop ends.
        if (d < rule.minimum) {
            return;
        }
        chunk.count = d - lead;
        if (!emit(chunk)) {
            return;
        }
        const unsigned end = chunk.start + chunk.count;
        if (end >= vertices) {
            return;
        }
        if (rule.fan) {
            // The fan goes on around its first vertex from the last vertex drawn.
            chunk.lead = true;
            // Six fan vertices with capacity 4 give 0-3, then the lead with 3-5: two triangles and
            // two more.
            chunk.start = end - 1;
        } else {
            chunk.start = end - rule.overlap;
        }
    }
}

}

namespace
{

// Must stay in step with kcVertexQueueD3D::immediate_format, since these bytes are handed to
// Direct3D under that format.
struct sImmediateVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(sImmediateVertex) == 24);

}

void kcGraphicsDeviceD3D::WriteVertices(const E::sVertex* vertices, unsigned count, uint8_t* out) const
{
    const float dx = m_address_pixels ? m_pixel_offset_x : 0.0f;
    const float dy = m_address_pixels ? m_pixel_offset_y : 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        const E::sVertex& s = vertices[i];
        const sImmediateVertex v{
            s.m_x + dx,    s.m_y + dy,
            s.m_z,         glint::PackColour(s.m_state.m_r, s.m_state.m_g, s.m_state.m_b, s.m_state.m_alpha),
            s.m_state.m_u, s.m_state.m_v};
        std::memcpy(out + i * sizeof v, &v, sizeof v);
    }
}

// Both the lead and chunk.start count from the start of the whole array, so callers pass that and
// not the chunk's first vertex. The output needs room for chunk.Vertices() vertices.
void kcGraphicsDeviceD3D::WriteChunk(const E::sVertex* vertices, const glint::Chunk& chunk, uint8_t* out) const
{
    if (chunk.lead) {
        WriteVertices(vertices, 1, out);
        out += sizeof(sImmediateVertex);
    }
    WriteVertices(vertices + chunk.start, chunk.count, out);
}

void kcGraphicsDeviceD3D::DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices)
{
    kcVertexQueueD3D* queue = m_device ? Queue(kcVertexQueueD3D::immediate_format) : nullptr;
    // The unsigned compare turns away negative types too, which would index m_table outside its
    // primitive entries.
    if (!queue || static_cast<unsigned>(type) > E::PT_TriangleStrip) {
        return;
    }
    if (FogEnabled()) {
        const E::sFogParameters& fog = m_fog_parameters;
        RenderState(d3d7::kRsFogColour, glint::PackColour(fog.m_r, fog.m_g, fog.m_b));
    }
    const glint::ChunkRule rule = glint::RuleOf(type);
    const d3d7::PrimitiveType primitive = static_cast<d3d7::PrimitiveType>(m_table[RS_Primitive + type]);
    // An empty array has no element 0 to point to; ForEachChunk then never calls the lambda, so
    // the null is not read.
    const E::sVertex* source = vertices.Count() ? &vertices[0] : nullptr;
    glint::ForEachChunk(rule, vertices.Count(), queue->Capacity(), [&](const glint::Chunk& chunk) {
        const unsigned d = chunk.Vertices();
        uint8_t* out = queue->Reserve(d);
        // Returning false ends ForEachChunk: the later chunks are dropped, while those before this
        // one are already drawn.
        if (!out) {
            glint::Trace(3, "Vertex queue lock failed\n");
            return false;
        }
        WriteChunk(source, chunk, out);
        // The buffer must be unlocked before the draw, which needs the returned index of the
        // chunk's first vertex.
        const unsigned start = queue->Unlock();
        m_device->DrawPrimitiveVB(primitive, queue->Buffer(), start, d, 0);
        if (KcDeveloperMode::IsEnabled()) {
            m_counters.direct_triangles += glint::Primitives(rule, d);
        }
        return true;
    });
}

// Stores converted vertices for RenderPrimitive, either in one vertex buffer or as byte chunks. A
// type out of range still gives an object, an empty one, and not null.
KiPrimitive* kcGraphicsDeviceD3D::Capture(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices)
{
    auto* primitive = new kcPrimitiveD3D;
    if (static_cast<unsigned>(type) > E::PT_TriangleStrip) {
        return primitive;
    }
    const glint::ChunkRule rule = glint::RuleOf(type);
    primitive->m_type = static_cast<d3d7::PrimitiveType>(glint::primitive_types[type]);
    primitive->m_count = vertices.Count();
    const E::sVertex* source = vertices.Count() ? &vertices[0] : nullptr;
    if (glint::use_static_buffers && m_hardware_tnl && m_d3d) {
        CaptureIntoBuffer(*primitive, rule, source);
        return primitive;
    }
    // Queue makes its queues with this same capacity, so each stored chunk later fits into one
    // Reserve.
    glint::ForEachChunk(rule, vertices.Count(), kcVertexQueueD3D::immediate_capacity, [&](const glint::Chunk& chunk) {
        kcPrimitiveD3D::sChunk stored;
        stored.m_count = chunk.Vertices();
        stored.m_bytes.resize(stored.m_count * sizeof(sImmediateVertex));
        WriteChunk(source, chunk, stored.m_bytes.data());
        primitive->m_triangles += glint::Primitives(rule, stored.m_count);
        primitive->m_chunks.push_back(std::move(stored));
        return true;
    });
    return primitive;
}

void kcGraphicsDeviceD3D::CaptureIntoBuffer(kcPrimitiveD3D& primitive, const glint::ChunkRule& rule,
                                            const E::sVertex* vertices)
{
    const unsigned count = primitive.m_count;
    // Less than one whole primitive gets no buffer. This also keeps the subtraction in Primitives
    // from wrapping below zero, as with a strip of one vertex.
    if (count - count % rule.per_primitive < rule.minimum) {
        return;
    }
    d3d7::VertexBufferDesc desc;
    desc.caps = d3d7::kVbWriteOnly;
    desc.vertexFormat = kcVertexQueueD3D::immediate_format;
    desc.vertexCount = count;
    d3d7::VertexBuffer* raw = nullptr;
    if (!d3d7::Succeeded(m_d3d->CreateVertexBuffer(desc, &raw, 0))) {
        return;
    }
    const d3d7::Ref<d3d7::VertexBuffer> buffer(raw);
    void* data = nullptr;
    uint32_t size = 0;
    if (!d3d7::Succeeded(buffer->Lock(d3d7::kLockWriteOnly | d3d7::kLockDiscard, &data, &size))) {
        return;
    }
    WriteVertices(vertices, count, static_cast<uint8_t*>(data));
    buffer->Unlock();
    // An optimised vertex buffer can no longer be locked, so the vertices must be written before
    // this.
    buffer->Optimize(m_device.Get(), 0);
    primitive.m_buffer = buffer;
    // Seven vertices of a triangle list count as 6 / 3 = 2 triangles.
    primitive.m_triangles = glint::Primitives(rule, count - count % rule.per_primitive);
}

// Returns the triangles drawn, or 0 for a foreign primitive type, a missing queue or a failed
// lock. Capture fills either the buffer or the chunks, so one of the two draws below does the
// work.
unsigned kcGraphicsDeviceD3D::RenderPrimitive(KiPrimitive& primitive)
{
    auto* d3d = KObjectCast<kcPrimitiveD3D>(&primitive);
    if (!d3d) {
        return 0;
    }
    auto& p = *d3d;
    kcVertexQueueD3D* queue = m_device ? Queue(kcVertexQueueD3D::immediate_format) : nullptr;
    if (!queue) {
        return 0;
    }
    if (p.m_buffer) {
        m_device->DrawPrimitiveVB(p.m_type, p.m_buffer.Get(), 0, p.m_count, 0);
    }
    for (const kcPrimitiveD3D::sChunk& chunk : p.m_chunks) {
        uint8_t* out = queue->Reserve(chunk.m_count);
        if (!out) {
            return 0;
        }
        std::memcpy(out, chunk.m_bytes.data(), chunk.m_bytes.size());
        const unsigned start = queue->Unlock();
        m_device->DrawPrimitiveVB(p.m_type, queue->Buffer(), start, chunk.m_count, 0);
    }
    if (KcDeveloperMode::IsEnabled()) {
        glint::AddCapturedTriangles(p.m_triangles);
    }
    return p.m_triangles;
}
