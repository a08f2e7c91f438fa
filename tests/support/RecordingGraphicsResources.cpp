/*
 * Holds shader layers, surface geometry and captured vertices in plain memory, where they can be
 * read back. For surfaces, changes to geometry, targets or weights only set a flag; the next
 * reader of vertices, bounds, radius, average normal or iterator triggers one rebuild that blends
 * the morph targets and measures the result. SetGeometry must come before the morph targets,
 * because it fixes their size and discards earlier ones.
 */
#include "support/RecordingGraphicsResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/resources/ResourceManager.h"

KM_DEFINE_CLASS(KcRecordingTextureImage, KiTextureImage);
KM_DEFINE_CLASS(KcRecordingShader, KiShader);
KM_DEFINE_CLASS(KcRecordingSurface, KiSurface);
KM_DEFINE_CLASS(KcRecordingPrimitive, KiPrimitive);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar texture_registrar(KcRecordingTextureImage::StaticClassID(), "texture", "bmp");

namespace
{
constexpr float tiny = 1e-6f;
// Position and normal: the first six floats of a vertex.
constexpr unsigned morphed_floats = 6;
}  // namespace

bool KcRecordingTextureImage::Load(KiFile* file)
{
    // No contents are read; being given a file is enough to succeed.
    return file != nullptr;
}

// ---------------------------------------------------------------- shader

void KcRecordingShader::AddLayer(cLayer* layer)
{
    // The layer is held by a smart pointer from here on, so the caller must not delete it.
    m_layers.emplace_back(layer);
    m_needs_validation = true;
}

KiShader::cLayer* KcRecordingShader::Layer(unsigned index)
{
    // An index past the end gives null instead of failing.
    return index < m_layers.size() ? m_layers[index].get() : nullptr;
}

const KiShader::cLayer* KcRecordingShader::Layer(unsigned index) const
{
    return index < m_layers.size() ? m_layers[index].get() : nullptr;
}

// ---------------------------------------------------------------- surface

void KcRecordingSurface::SetGeometry(unsigned vertex_count, const void* vertices, const cVertexDeclaration& declaration,
                                     unsigned index_count, const unsigned short* indices)
{
    m_vertex_count = vertex_count;
    m_declaration = declaration;
    // Counted in floats, not bytes: a declaration of 32 bytes gives a stride of 8.
    m_stride = declaration.Size() / sizeof(float);
    const float* first = static_cast<const float*>(vertices);
    m_vertices.assign(first, first + static_cast<size_t>(vertex_count) * m_stride);
    m_indices.assign(indices, indices + index_count);
    // The saved base and the targets fit only the old vertices and their count, so they go with
    // them, and target numbers handed out earlier are no longer valid.
    m_base.clear();
    m_targets.clear();
    m_weights.clear();
    m_changed = true;
}

unsigned KcRecordingSurface::AddMorphTarget(const float* positions, const float* normals)
{
    // Packs two arrays of three floats per vertex into six per vertex, the layout Blend reads. For
    // vertex 2, floats 6 to 8 of each array go to 12 to 14 (position) and 15 to 17 (normal).
    tTarget target = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(m_vertex_count) * morphed_floats);
    for (size_t v = 0; v < m_vertex_count; ++v) {
        std::memcpy(&target[v * morphed_floats], positions + v * 3, 3 * sizeof(float));
        std::memcpy(&target[v * morphed_floats + 3], normals + v * 3, 3 * sizeof(float));
    }
    return AddTarget(std::move(target));
}

unsigned KcRecordingSurface::AddInterleavedMorphTarget(const void* deltas)
{
    const size_t floats = static_cast<size_t>(m_vertex_count) * morphed_floats;
    tTarget target = std::make_unique_for_overwrite<float[]>(floats);
    // The input must hold six packed floats per vertex. Blend subtracts the base from them, so
    // they are whole positions and normals, not differences.
    std::memcpy(target.get(), deltas, floats * sizeof(float));
    return AddTarget(std::move(target));
}

unsigned KcRecordingSurface::AddTarget(tTarget target)
{
    m_targets.push_back(std::move(target));
    // Weights and targets grow together, so one index serves both. A new target starts at 0 and
    // leaves the shape as it was until its weight is set.
    m_weights.push_back(0.0f);
    m_changed = true;
    return static_cast<unsigned>(m_targets.size() - 1);
}

void KcRecordingSurface::SetMorphTargetWeight(unsigned target, float weight)
{
    // An unknown target is ignored, and so is a change below 1e-6, which saves a rebuild. The
    // comparison is with the stored weight, so many tiny steps still count once they add up.
    if (target >= m_weights.size() || std::fabs(weight - m_weights[target]) < tiny) {
        return;
    }
    m_weights[target] = weight;
    m_changed = true;
}

const std::vector<float>& KcRecordingSurface::Vertices()
{
    if (m_changed) {
        Rebuild();
    }
    return m_vertices;
}

// Each blended value is its base plus the weighted differences in target
// order. The root is monotonic, so the largest root is the root of the
// largest square.
void KcRecordingSurface::Rebuild()
{
    m_changed = false;
    // Only blending overwrites the vertices, so until the first blend they
    // still hold the base.
    if (m_base.empty() && !m_targets.empty() && m_stride >= morphed_floats) {
        KeepBase();
    }
    // Sums and bounds in locals: the vertex stores could otherwise alias them.
    KcBounds bounds;
    float sum[3] = {0, 0, 0};
    const bool has_normals = m_stride >= morphed_floats;
    float largest_square = 0.0f;
    for (unsigned v = 0; v < m_vertex_count; ++v) {
        float* p = &m_vertices[static_cast<size_t>(v) * m_stride];
        // The base stays empty when there are no targets or a vertex has fewer than six floats;
        // the vertices are then measured as they were given.
        if (!m_base.empty()) {
            Blend(v, p);
        }
        if (m_stride < 3) {
            continue;
        }
        // The radius is measured from the origin of the surface's own space, not from the centre
        // of its bounds.
        largest_square = std::max(largest_square, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        bounds.AddPoint(p[0], p[1], p[2]);
        if (has_normals) {
            sum[0] += p[3];
            sum[1] += p[4];
            sum[2] += p[5];
        }
    }
    m_bounds = bounds;
    m_radius = std::sqrt(largest_square);
    float a[3] = {std::fabs(sum[0]), std::fabs(sum[1]), std::fabs(sum[2])};
    std::sort(a, a + 3);
    // An estimate of the vector's length without a root, from its sorted components. A sum of (0,
    // 3, 4) gives 4 + 0.34375 * 3 = 5.03125 instead of 5, so the average normal is only nearly of
    // unit length.
    const float length = a[2] + 0.34375f * a[1] + 0.25f * a[0];
    for (unsigned i = 0; i < 3; ++i) {
        // Normals that cancel out, or a layout without normals, give (0, 0, 1) and avoid a
        // division by zero.
        m_average_normal[i] = length < tiny ? (i == 2 ? 1.0f : 0.0f) : sum[i] / length;
    }
}

void KcRecordingSurface::KeepBase()
{
    // Only position and normal are saved, as blending never touches the other floats of a vertex.
    m_base.resize(static_cast<size_t>(m_vertex_count) * morphed_floats);
    for (unsigned v = 0; v < m_vertex_count; ++v) {
        std::memcpy(&m_base[static_cast<size_t>(v) * morphed_floats], &m_vertices[static_cast<size_t>(v) * m_stride],
                    morphed_floats * sizeof(float));
    }
}

void KcRecordingSurface::Blend(unsigned v, float* vertex) const
{
    const float* base = &m_base[static_cast<size_t>(v) * morphed_floats];
    float value[morphed_floats];
    std::memcpy(value, base, sizeof value);
    for (size_t t = 0; t < m_targets.size(); ++t) {
        const float weight = m_weights[t];
        const float* position = &m_targets[t][static_cast<size_t>(v) * morphed_floats];
        const float* normal = position + 3;
        for (unsigned i = 0; i < 3; ++i) {
            // Differences are taken from the base, not from the running value, so targets add up
            // independently. Base 1 with targets 3 and 5 at weights 0.5 and 0.25 gives 1 + 0.5 * 2
            // + 0.25 * 4 = 3. Blended normals are not brought back to unit length.
            value[i] += weight * (position[i] - base[i]);
            value[3 + i] += weight * (normal[i] - base[3 + i]);
        }
    }
    std::memcpy(vertex, value, sizeof value);
}

float KcRecordingSurface::Radius()
{
    // Called to bring the measured values up to date; Bounds and AverageNormal do the same.
    Vertices();
    return m_radius;
}

KcBounds KcRecordingSurface::Bounds()
{
    Vertices();
    return m_bounds;
}

const float* KcRecordingSurface::AverageNormal()
{
    Vertices();
    return m_average_normal;
}

namespace
{
class KcRecordingVertexIterator : public KiSurface::iVertexIterator
{
public:
    KcRecordingVertexIterator(const std::vector<float>& vertices, unsigned stride)
        : m_vertices(vertices), m_stride(stride)
    {}

    void First() override { m_index = 0; }
    void Next() override { m_index += m_stride; }
    // With a stride of 0 Next would never advance, so the walk counts as done at once.
    bool IsDone() const override { return m_stride == 0 || m_index >= m_vertices.size(); }
    const float* Position() const override { return &m_vertices[m_index]; }
    // A normal only when the stride is at least six; shorter layouts have none to read.
    const float* Normal() const override { return &m_vertices[m_index + 3]; }

private:
    // A copy, so the walk is unaffected when the surface is changed or blended again.
    std::vector<float> m_vertices;
    unsigned m_stride;
    size_t m_index = 0;
};
}  // namespace

KiSurface::iVertexIterator* KcRecordingSurface::CreateVertexIterator()
{
    return new KcRecordingVertexIterator(Vertices(), m_stride);
}

void KcRecordingSurface::SetShader(KiShader* shader)
{
    // A shader of another class is dropped as if null were passed, and the surface is then drawn
    // only under a global shader.
    m_p_shader = shader && shader->IsKindOf(KcRecordingShader::StaticClassID()) ? shader : nullptr;
}

// ---------------------------------------------------------------- primitive

KcRecordingPrimitive::KcRecordingPrimitive(KcGraphicsEngine::ePrimitiveType type,
                                           const KcArray<KcGraphicsEngine::sVertex>& vertices)
    : m_type(type)
{
    for (unsigned i = 0; i < vertices.Count(); ++i) {
        m_vertices.push_back(vertices[i]);
    }
}

unsigned KcRecordingPrimitive::Triangles() const
{
    const unsigned n = static_cast<unsigned>(m_vertices.size());
    switch (m_type) {
    // Left-over vertices are ignored: 7 make 2 triangles.
    case KcGraphicsEngine::PT_TriangleList: return n / 3;
    case KcGraphicsEngine::PT_TriangleFan:
    // Each vertex after the second adds a triangle, so 4 make 2. The test keeps the unsigned
    // subtraction from wrapping round below two vertices.
    case KcGraphicsEngine::PT_TriangleStrip: return n >= 3 ? n - 2 : 0;
    default: return 0;
    }
}
