/*
 * Turns vertex format bits into the rasterizer's layout and keeps vertex bytes in ordinary memory
 * sized by that layout. A buffer allows one lock at a time, and optimising it closes it to locking
 * for good.
 */
#include "platform/d3d7/VertexBuffer.h"

namespace d3d7
{

bool LayoutOf(uint32_t format, raster::VertexLayout* layout)
{
    const uint32_t position = format & kFvfPositionMask;
    const uint32_t known = kFvfPositionMask | kFvfNormal | kFvfDiffuse | kFvfSpecular | kFvfTexCountMask |
                           0xFFFF0000u;  // coordinate sizes
    // Refuses unknown bits, and normals on already transformed vertices. Every failure leaves
    // *layout untouched.
    if ((position != kFvfXyz && position != kFvfXyzRhw) || (format & ~known) ||
        (position == kFvfXyzRhw && (format & kFvfNormal))) {
        return false;
    }
    raster::VertexLayout out;
    out.transformed = position == kFvfXyzRhw;
    out.normal = (format & kFvfNormal) != 0;
    out.diffuse = (format & kFvfDiffuse) != 0;
    out.specular = (format & kFvfSpecular) != 0;
    out.coordSets = static_cast<int>((format & kFvfTexCountMask) >> kFvfTexCountShift);
    if (out.coordSets > raster::kMaxCoordSets) {
        return false;
    }
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static const int kSizes[4] = {2, 3, 4, 1};
    // Sizes are filled in for sets beyond coordSets too. For example, 0x10000 gives set 0 the
    // index 1, so three floats.
    for (int i = 0; i < raster::kMaxCoordSets; ++i) {
        out.coordSize[i] = kSizes[(format >> (16 + 2 * i)) & 3];
    }
    *layout = out;
    return true;
}

// Widening the count first keeps the product from wrapping at 32 bits.
VertexBuffer::VertexBuffer(const VertexBufferDesc& desc, const raster::VertexLayout& layout)
    : m_desc(desc), m_layout(layout), m_bytes(static_cast<size_t>(desc.vertexCount) * layout.Stride())
{}

Result VertexBuffer::Lock(uint32_t, void** data, uint32_t* size)
{
    if (!data) {
        return Result::InvalidParams;
    }
    *data = nullptr;
    // Nothing clears m_optimised, so this refusal is permanent.
    if (m_optimised) {
        return Result::VertexBufferOptimized;
    }
    if (m_locked) {
        return Result::VertexBufferLocked;
    }
    m_locked = true;
    *data = m_bytes.data();
    if (size) {
        *size = static_cast<uint32_t>(m_bytes.size());
    }
    return Result::Ok;
}

Result VertexBuffer::Unlock()
{
    if (!m_locked) {
        return Result::NotLocked;
    }
    m_locked = false;
    return Result::Ok;
}

Result VertexBuffer::Optimize(Device*, uint32_t)
{
    // Optimising under a lock would leave the caller writing to a closed buffer.
    if (m_locked) {
        return Result::VertexBufferLocked;
    }
    m_optimised = true;
    return Result::Ok;
}

Result VertexBuffer::GetVertexBufferDesc(VertexBufferDesc* desc) const
{
    if (!desc) {
        return Result::InvalidParams;
    }
    *desc = m_desc;
    return Result::Ok;
}

}
