#pragma once

#include "engine/render/Primitive.h"
#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/VertexBuffer.h"

#include <cstdint>
#include <vector>

// A dynamic vertex buffer written front to back and discarded only when a
// reservation wraps, so earlier draws never wait.
class kcVertexQueueD3D : public KcObject
{
    KM_DECLARE_CLASS(kcVertexQueueD3D);

public:
    // The immediate-mode format: position, diffuse colour, one texture coordinate set.
    static constexpr uint32_t immediate_format = 322;
    static constexpr unsigned immediate_capacity = 2048;
    static constexpr unsigned max_bytes = 64000;

    kcVertexQueueD3D() = default;
    // Null buffer when the layer refuses it (see IsValid).
    kcVertexQueueD3D(d3d7::Direct3D& d3d, uint32_t format, unsigned wanted, bool video_memory);

    // 32-bit words of one vertex of the format.
    static unsigned VertexWords(uint32_t format)
    {
        unsigned words = (format & d3d7::kFvfPositionMask) == d3d7::kFvfXyzRhw ? 4 : 3;
        words += (format & d3d7::kFvfNormal) ? 3 : 0;
        words += (format & d3d7::kFvfDiffuse) ? 1 : 0;
        words += (format & d3d7::kFvfSpecular) ? 1 : 0;
        return words + 2 * ((format & d3d7::kFvfTexCountMask) >> d3d7::kFvfTexCountShift);
    }
    // The wanted count, or as many vertices as fit in max_bytes.
    static unsigned CapacityFor(uint32_t format, unsigned wanted)
    {
        const unsigned words = VertexWords(format);
        return static_cast<unsigned long>(wanted) * words * 4 > max_bytes ? max_bytes / (4 * words) : wanted;
    }

    bool IsValid() const { return static_cast<bool>(m_buffer); }
    unsigned Capacity() const { return m_capacity; }
    unsigned VertexBytes() const { return m_words * 4; }
    d3d7::VertexBuffer* Buffer() const { return m_buffer.Get(); }
    // Room for n vertices, or null.
    uint8_t* Reserve(unsigned n);
    // The first vertex index of the last reservation.
    unsigned Unlock();
    unsigned LastStart() const { return m_start; }

private:
    unsigned m_words = 0;
    unsigned m_capacity = 0;
    d3d7::Ref<d3d7::VertexBuffer> m_buffer;
    unsigned m_start = 0, m_write = 0;
};

// Immediate-mode vertices kept converted, in chunks that fit the queue, or in
// a static buffer of their own.
class kcPrimitiveD3D : public KiPrimitive
{
    KM_DECLARE_CLASS(kcPrimitiveD3D);

public:
    struct sChunk
    {
        unsigned m_count = 0;
        std::vector<uint8_t> m_bytes;
    };

    d3d7::PrimitiveType m_type = d3d7::PrimitiveType::PointList;
    unsigned m_count = 0;
    unsigned m_triangles = 0;
    d3d7::Ref<d3d7::VertexBuffer> m_buffer;
    std::vector<sChunk> m_chunks;
};
