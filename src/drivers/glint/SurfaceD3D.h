#pragma once

#include "engine/render/Surface.h"
#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/VertexBuffer.h"

#include <cstdint>
#include <vector>

class kcShaderD3D;

// The device's mesh: vertices kept in memory, morph targets blended on the
// CPU, cut by the engine's user clip plane on the CPU, and drawn once per
// pass of its shader.
class kcSurfaceD3D : public KiSurface
{
    KM_DECLARE_CLASS(kcSurfaceD3D);

public:
    kcSurfaceD3D() = default;
    ~kcSurfaceD3D() override;

    void TransformBaseGeometry(const KcArray<KcGenericMatrix4x4<float>>&) override {}
    void SetGeometry(unsigned vertex_count, const void* vertices, const cVertexDeclaration& declaration,
                     unsigned index_count, const unsigned short* indices) override;
    unsigned AddMorphTarget(const float* positions, const float* normals) override;
    // Split straight into the target's own arrays.
    unsigned AddInterleavedMorphTarget(const void* deltas) override;
    void SetMorphTargetWeight(unsigned target, float weight) override;
    float Radius() override;
    KcBounds Bounds() override;
    const float* AverageNormal() override;
    unsigned NumVertices() const override { return m_vertex_count; }
    iVertexIterator* CreateVertexIterator() override;
    // Kept when it is this device's shader; the caller owns it.
    void SetShader(KiShader* shader) override;
    KiShader* Shader() const override;

    // Draws the surface; the triangles drawn times the passes drawn.
    unsigned Render();

    uint32_t VertexFormat() const { return m_format; }
    unsigned VertexFloats() const { return m_vertex_floats; }
    // The current vertices, after the last applied morph.
    const std::vector<float>& Vertices() const { return m_vertices; }
    // Applies the morph weights now (Render does it when they changed).
    void ApplyMorph();
    // What the last clipped draw drew.
    const std::vector<float>& ClippedVertices() const { return m_clipped; }
    const std::vector<uint16_t>& ClippedIndices() const { return m_clipped_indices; }

private:
    struct sTarget
    {
        std::vector<float> positions, normals;
        float weight = 0.0f;
    };
    // How each float of a vertex is interpolated when clipping.
    enum eComponent : uint8_t
    {
        K_Linear,
        K_Normal,
        K_Colour
    };

    const float* Position(unsigned vertex) const;
    // Keeps the base positions and normals at the first target.
    unsigned AddTarget(sTarget&& target);
    // Vertices to draw from: the source's own or the clipped ones.
    bool Submit(const float* vertices, unsigned count, d3d7::VertexBuffer*& buffer, unsigned& start);
    // Fills the clipped vertices and indices; false when too many vertices result.
    bool Clip();
    void Interpolate(const float* x, const float* y, float t, float* out) const;

    unsigned m_vertex_count = 0;
    uint32_t m_format = 0;
    unsigned m_vertex_floats = 0;
    // Position in floats 0-2 and normal in 3-5: what morphing and queries need.
    bool m_has_position = false, m_has_normal = false;
    // The declaration maps onto a vertex format that the device can draw.
    bool m_drawable = false;
    std::vector<eComponent> m_components;
    std::vector<float> m_vertices;
    std::vector<uint16_t> m_indices;
    bool m_radius_stale = true, m_bounds_stale = true, m_normal_stale = true, m_morph_stale = false;
    float m_radius = 0.0f;
    KcBounds m_bounds;
    float m_average_normal[3] = {0, 0, 1};
    std::vector<float> m_base_positions, m_base_normals;
    std::vector<sTarget> m_targets;
    kcShaderD3D* m_p_shader = nullptr;

    // A vertex buffer of the surface's own, tied to the Direct3D object that made it.
    struct sOwnBuffer
    {
        d3d7::Ref<d3d7::VertexBuffer> buffer;
        d3d7::Ref<d3d7::Direct3D> owner;
        unsigned capacity = 0;
        bool current = false;
    };
    // Fills the buffer, made anew when it is missing, too small or of another device.
    bool Fill(sOwnBuffer& own, const float* vertices, unsigned count, bool optimise);

    // The static copy of the vertices, and room for more vertices than the queue holds.
    sOwnBuffer m_static_buffer, m_large_buffer;

    // Clipping scratch, kept between draws.
    std::vector<float> m_clipped;
    std::vector<uint16_t> m_clipped_indices;
    std::vector<int> m_remap;
};
