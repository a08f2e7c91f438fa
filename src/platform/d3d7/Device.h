#pragma once

#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/RefCounted.h"
#include "platform/d3d7/Result.h"
#include "platform/d3d7/Surface.h"
#include "platform/d3d7/Types.h"
#include "platform/d3d7/VertexBuffer.h"
#include "platform/raster/State.h"

#include <cstdint>
#include <map>

namespace d3d7
{

// A device drawing with the rasterizer into its render target and the target's
// attached depth buffer. Every draw completes before the call returns.
class Device : public RefCounted
{
public:
    // Lights are numbered below this.
    static constexpr uint32_t kMaxLightIndex = 4096;

    Result GetCaps(DeviceDesc* desc) const;
    Result EnumTextureFormats(const FormatCallback& callback) const;
    Result SetRenderState(uint32_t state, uint32_t value);
    Result GetRenderState(uint32_t state, uint32_t* value) const;
    Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const;
    Result SetTexture(uint32_t stage, Surface* texture);
    Result SetTransform(TransformType type, const Matrix& matrix);
    Result GetTransform(TransformType type, Matrix* matrix) const;
    Result SetViewport(const Viewport& viewport);
    Result GetViewport(Viewport* viewport) const;
    // Clears the rectangles (the viewport when there are none) of the target, the depth buffer or both.
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    Result SetLight(uint32_t index, const Light& light);
    Result GetLight(uint32_t index, Light* light) const;
    Result LightEnable(uint32_t index, bool enable);
    Result SetMaterial(const Material& material);
    Result GetMaterial(Material* material) const;
    // Whether the stages as set can be drawn in one pass.
    Result ValidateDevice(uint32_t* passes) const;
    Result BeginScene();
    Result EndScene();
    Result SetRenderTarget(Surface* target, uint32_t flags);
    Result GetRenderTarget(Surface** target) const;
    Result DrawPrimitiveVB(PrimitiveType type, VertexBuffer* buffer, uint32_t start, uint32_t count, uint32_t flags);
    // Indices count from `start`; one at or above `count` refuses the draw with
    // IndexOutOfRange and draws nothing.
    Result DrawIndexedPrimitiveVB(PrimitiveType type, VertexBuffer* buffer, uint32_t start, uint32_t count,
                                  const uint16_t* indices, uint32_t indexCount, uint32_t flags);

private:
    friend class Direct3D;
    Device(const DeviceDesc& desc, Surface* target);
    ~Device() override = default;

    void SetDefaults();
    // The matrix a transform type names, or null.
    Matrix* TransformSlot(TransformType type);
    raster::State BuildState() const;
    void BuildStage(int stage, raster::Stage& out) const;
    Result Draw(PrimitiveType type, VertexBuffer* buffer, uint32_t start, uint32_t count, const uint16_t* indices,
                uint32_t indexCount);

    struct LightSlot
    {
        Light light;
        bool enabled = false;
    };

    DeviceDesc m_desc;
    Ref<Surface> m_target;
    uint32_t m_states[kRenderStateCount] = {};
    uint32_t m_stageStates[kStageCount][kStageStateCount] = {};
    Ref<Surface> m_textures[kStageCount];
    Matrix m_world, m_view, m_projection, m_texture[kStageCount];
    Viewport m_viewport;
    std::map<uint32_t, LightSlot> m_lights;
    Material m_material;
    bool m_inScene = false;
};

}
