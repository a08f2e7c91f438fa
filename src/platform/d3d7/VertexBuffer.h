#pragma once

#include "platform/d3d7/RefCounted.h"
#include "platform/d3d7/Result.h"
#include "platform/d3d7/Types.h"
#include "platform/raster/Geometry.h"

#include <cstdint>
#include <vector>

namespace d3d7
{

class Device;

// The rasterizer's layout of a vertex format; false for formats it cannot draw.
bool LayoutOf(uint32_t vertexFormat, raster::VertexLayout* layout);

class VertexBuffer : public RefCounted
{
public:
    // Every draw finishes before its call returns, so a no-overwrite lock never
    // changes what an earlier draw read, and a discarding lock may keep the bytes.
    Result Lock(uint32_t flags, void** data, uint32_t* size);
    Result Unlock();
    // After optimising, the buffer can no longer be locked.
    Result Optimize(Device* device, uint32_t flags);
    Result GetVertexBufferDesc(VertexBufferDesc* desc) const;

    const uint8_t* Data() const { return m_bytes.data(); }
    const raster::VertexLayout& Layout() const { return m_layout; }
    uint32_t Count() const { return m_desc.vertexCount; }
    bool Locked() const { return m_locked; }

private:
    friend class Direct3D;
    VertexBuffer(const VertexBufferDesc& desc, const raster::VertexLayout& layout);
    ~VertexBuffer() override = default;

    VertexBufferDesc m_desc;
    raster::VertexLayout m_layout;
    std::vector<uint8_t> m_bytes;
    bool m_locked = false;
    bool m_optimised = false;
};

}
