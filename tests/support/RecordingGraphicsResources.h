#pragma once

#include <memory>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Primitive.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/render/TextureImage.h"

// The recording device's texture image, the handler of "texture" requests
// while it is linked in. It reads nothing: a missing file is as good as any,
// and every image is one texel.
class KcRecordingTextureImage : public KiTextureImage
{
    KM_DECLARE_CLASS(KcRecordingTextureImage);

public:
    bool Load(KiFile* file) override;
    void Default() override {}
    unsigned Width() const override { return 1; }
    unsigned Height() const override { return 1; }
    const float* TexelOffset() const override { return m_texel_offset; }

private:
    float m_texel_offset[2] = {0, 0};
};

class KcRecordingShader : public KiShader
{
    KM_DECLARE_CLASS(KcRecordingShader);

public:
    void SetFlags(unsigned flags) override { m_flags |= flags; }
    unsigned Flags() const override { return m_flags; }
    void SetOpacity(float opacity) override { m_opacity = opacity; }
    float Opacity() const override { return m_opacity; }
    void AddLayer(cLayer* layer) override;
    unsigned NumLayers() const override { return static_cast<unsigned>(m_layers.size()); }
    cLayer* Layer(unsigned index) override;
    const cLayer* Layer(unsigned index) const override;

    // Set by AddLayer, cleared when the device draws with the shader.
    bool NeedsValidation() const { return m_needs_validation; }
    void Validated() { m_needs_validation = false; }

private:
    unsigned m_flags = 0;
    float m_opacity = 1.0f;
    std::vector<std::unique_ptr<cLayer>> m_layers;
    bool m_needs_validation = false;
};

// Keeps its geometry, morph targets and weights; the blended mesh is worked
// out when it is read after a change, as a device rebuilds at the next draw.
class KcRecordingSurface : public KiSurface
{
    KM_DECLARE_CLASS(KcRecordingSurface);

public:
    void TransformBaseGeometry(const KcArray<KcGenericMatrix4x4<float>>&) override {}
    void SetGeometry(unsigned vertex_count, const void* vertices, const cVertexDeclaration& declaration,
                     unsigned index_count, const unsigned short* indices) override;
    unsigned AddMorphTarget(const float* positions, const float* normals) override;
    unsigned AddInterleavedMorphTarget(const void* deltas) override;
    void SetMorphTargetWeight(unsigned target, float weight) override;
    float Radius() override;
    KcBounds Bounds() override;
    const float* AverageNormal() override;
    unsigned NumVertices() const override { return m_vertex_count; }
    iVertexIterator* CreateVertexIterator() override;
    void SetShader(KiShader* shader) override;
    KiShader* Shader() const override { return m_p_shader; }

    // Marked by every change of geometry, targets or weights; cleared when
    // the blended mesh is rebuilt.
    bool Changed() const { return m_changed; }
    unsigned Triangles() const { return static_cast<unsigned>(m_indices.size() / 3); }
    const cVertexDeclaration& Declaration() const { return m_declaration; }
    const std::vector<unsigned short>& Indices() const { return m_indices; }
    float Weight(unsigned target) const { return m_weights.at(target); }
    unsigned NumMorphTargets() const { return static_cast<unsigned>(m_weights.size()); }
    // Floats per vertex, and the blended vertices.
    unsigned Stride() const { return m_stride; }
    const std::vector<float>& Vertices();

private:
    // Six floats per vertex, position then normal, as they came.
    typedef std::unique_ptr<float[]> tTarget;

    unsigned AddTarget(tTarget target);
    void Rebuild();
    // Copies the positions and normals that the targets blend from.
    void KeepBase();
    // Writes vertex v's blended position and normal.
    void Blend(unsigned v, float* vertex) const;

    unsigned m_vertex_count = 0;
    unsigned m_stride = 0;
    cVertexDeclaration m_declaration;
    std::vector<float> m_vertices;
    std::vector<unsigned short> m_indices;
    // Positions and normals before the targets: the first six floats of
    // each vertex as SetGeometry gave them.
    std::vector<float> m_base;
    std::vector<tTarget> m_targets;
    std::vector<float> m_weights;
    KiShader* m_p_shader = nullptr;
    bool m_changed = false;
    float m_radius = 0.0f;
    KcBounds m_bounds;
    float m_average_normal[3] = {0, 0, 1};
};

class KcRecordingPrimitive : public KiPrimitive
{
    KM_DECLARE_CLASS(KcRecordingPrimitive);

public:
    KcRecordingPrimitive() = default;
    KcRecordingPrimitive(KcGraphicsEngine::ePrimitiveType type, const KcArray<KcGraphicsEngine::sVertex>& vertices);

    KcGraphicsEngine::ePrimitiveType Type() const { return m_type; }
    const std::vector<KcGraphicsEngine::sVertex>& Vertices() const { return m_vertices; }
    unsigned Triangles() const;

private:
    KcGraphicsEngine::ePrimitiveType m_type = KcGraphicsEngine::PT_Points;
    std::vector<KcGraphicsEngine::sVertex> m_vertices;
};
