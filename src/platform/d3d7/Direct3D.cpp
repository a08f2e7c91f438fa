/*
 * Lists the 3D devices of one driver with their depth formats, and creates devices and vertex
 * buffers. The devices come from the owning DirectDraw's driver profile, and FindDevice looks them
 * up there by GUID. The creating calls clear the output pointer first, then ask Layer::Check, then
 * check the arguments, so a failure past the null test leaves null behind.
 */
#include "platform/d3d7/Direct3D.h"

#include "platform/d3d7/Device.h"
#include "platform/d3d7/VertexBuffer.h"

namespace d3d7
{

Direct3D::Direct3D(DirectDraw* owner) : m_owner(Ref<DirectDraw>::Share(owner)) {}

const DeviceProfile* Direct3D::FindDevice(const Guid& guid) const
{
    // Only the owner's driver is searched, so a GUID belonging to another driver is not found.
    for (const DeviceProfile& device : m_owner->Driver().devices) {
        if (device.desc.deviceGuid == guid) {
            return &device;
        }
    }
    return nullptr;
}

Result Direct3D::EnumDevices(const DeviceCallback& callback) const
{
    const Result injected = Layer::Check(Call::EnumDevices);
    if (!Succeeded(injected)) {
        return injected;
    }
    for (const DeviceProfile& device : m_owner->Driver().devices) {
        if (!callback(device.description, device.name, device.desc)) {
            break;
        }
    }
    return Result::Ok;
}

Result Direct3D::EnumZBufferFormats(const Guid& guid, const FormatCallback& callback) const
{
    const Result injected = Layer::Check(Call::EnumZBufferFormats);
    if (!Succeeded(injected)) {
        return injected;
    }
    const DeviceProfile* device = FindDevice(guid);
    if (!device) {
        return Result::InvalidParams;
    }
    // The profile stores bit depths, and each is turned into a full pixel format for the callback.
    // Stopping early still counts as success.
    for (uint32_t bits : device->depthBits) {
        if (!callback(DepthFormat(bits))) {
            break;
        }
    }
    return Result::Ok;
}

Result Direct3D::CreateDevice(const Guid& guid, Surface* target, Device** out)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::CreateDevice);
    if (!Succeeded(injected)) {
        return injected;
    }
    const DeviceProfile* device = FindDevice(guid);
    // The target needs the 3D capability from its creation, and the Device constructor relies on
    // it not being null.
    if (!device || !target || !(target->Caps() & kCaps3DDevice)) {
        return Result::InvalidParams;
    }
    *out = new Device(device->desc, target);
    return Result::Ok;
}

Result Direct3D::CreateVertexBuffer(const VertexBufferDesc& desc, VertexBuffer** out, uint32_t)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::CreateVertexBuffer);
    if (!Succeeded(injected)) {
        return injected;
    }
    raster::VertexLayout layout;
    // The layout worked out from the format is handed to the buffer, and Draw later takes its
    // stride from there.
    if (!LayoutOf(desc.vertexFormat, &layout)) {
        return Result::InvalidVertexFormat;
    }
    // Sixteen-bit indices reach no further.
    if (desc.vertexCount == 0 || desc.vertexCount > 65536) {
        return Result::InvalidParams;
    }
    *out = new VertexBuffer(desc, layout);
    return Result::Ok;
}

}
