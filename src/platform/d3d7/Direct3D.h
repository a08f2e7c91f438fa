#pragma once

#include "platform/d3d7/DirectDraw.h"
#include "platform/d3d7/RefCounted.h"
#include "platform/d3d7/Result.h"
#include "platform/d3d7/Types.h"

#include <functional>
#include <string>

namespace d3d7
{

class Device;
class VertexBuffer;

// Called per device with its description, name and capabilities; return false to stop.
using DeviceCallback =
    std::function<bool(const std::string& description, const std::string& name, const DeviceDesc& desc)>;
// Called per pixel format; return false to stop.
using FormatCallback = std::function<bool(const PixelFormat& format)>;

class Direct3D : public RefCounted
{
public:
    explicit Direct3D(DirectDraw* owner);

    Result EnumDevices(const DeviceCallback& callback) const;
    Result EnumZBufferFormats(const Guid& device, const FormatCallback& callback) const;
    // A device of the given kind drawing on a surface made for it.
    Result CreateDevice(const Guid& device, Surface* target, Device** out);
    Result CreateVertexBuffer(const VertexBufferDesc& desc, VertexBuffer** out, uint32_t flags);

private:
    ~Direct3D() override = default;
    const DeviceProfile* FindDevice(const Guid& guid) const;

    Ref<DirectDraw> m_owner;
};

}
