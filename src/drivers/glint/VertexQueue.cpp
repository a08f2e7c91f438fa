/*
 * Hands out room in one dynamic vertex buffer. Reserve locks it and returns where to write, the
 * caller fills in the vertices, and Unlock returns the index of the first one.
 */
#include "drivers/glint/VertexQueue.h"

KM_DEFINE_CLASS(kcVertexQueueD3D, KcObject);
KM_DEFINE_CLASS(kcPrimitiveD3D, KiPrimitive);

kcVertexQueueD3D::kcVertexQueueD3D(d3d7::Direct3D& d3d, uint32_t format, unsigned wanted, bool video_memory)
    : m_words(VertexWords(format)), m_capacity(CapacityFor(format, wanted))
{
    d3d7::VertexBufferDesc desc;
    desc.caps = d3d7::kVbWriteOnly | (video_memory ? 0u : d3d7::kVbSystemMemory);
    desc.vertexFormat = format;
    desc.vertexCount = m_capacity;
    d3d7::VertexBuffer* buffer = nullptr;
    if (d3d7::Succeeded(d3d.CreateVertexBuffer(desc, &buffer, 0))) {
        m_buffer = d3d7::Ref<d3d7::VertexBuffer>(buffer);
    }
}

uint8_t* kcVertexQueueD3D::Reserve(unsigned n)
{
    if (n > m_capacity || !m_buffer) {
        return nullptr;
    }
    m_start = m_write;
    m_write += n;
    uint32_t flags = d3d7::kLockWriteOnly | d3d7::kLockNoOverwrite;
    // A reservation that would pass the end starts again at 0 with a discarding lock, so vertices
    // still being drawn are not overwritten: with a capacity of 2048, 100 vertices after 2000 go
    // to 0 to 99.
    if (m_write > m_capacity) {
        m_start = 0;
        m_write = n;
        flags = d3d7::kLockWriteOnly | d3d7::kLockDiscard;
    }
    void* data = nullptr;
    uint32_t size = 0;
    if (!d3d7::Succeeded(m_buffer->Lock(flags, &data, &size))) {
        return nullptr;
    }
    return static_cast<uint8_t*>(data) + static_cast<size_t>(m_start) * m_words * 4;
}

unsigned kcVertexQueueD3D::Unlock()
{
    m_buffer->Unlock();
    return m_start;
}
