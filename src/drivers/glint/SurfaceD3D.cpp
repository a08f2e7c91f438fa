// Surfaces: geometry, morph blending, geometric queries, CPU clipping and
// drawing once per shader pass.
#include "drivers/glint/SurfaceD3D.h"

#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Morph.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/ShaderD3D.h"
#include "drivers/glint/Statistics.h"
#include "drivers/glint/VectorMaths.h"
#include "engine/utils/DeveloperMode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keeps a mesh as one interleaved float array, blends morph targets into it and draws it through
// the device. SetGeometry fills the array, works out the Direct3D vertex format and drops whatever
// belonged to the old mesh, so morph targets have to be added after it. Render picks the shader,
// applies pending morph weights, cuts the triangles at the clip plane, has Submit place the
// vertices in a buffer and then draws once per pass. Flags postpone costly work: the radius,
// bounds, average normal, morph blend and static buffer are redone only when next needed.
KM_DEFINE_CLASS(kcSurfaceD3D, KiSurface);

using namespace d3d7;

namespace
{

typedef KiSurface::cVertexDeclaration tDeclaration;

constexpr float zeros[6] = {0, 0, 0, 0, 0, 0};

// Walks by vertex number and looks into the surface's array at each call. It holds a plain
// reference, so the surface must outlive it.
class cVertexIterator : public KiSurface::iVertexIterator
{
public:
    cVertexIterator(const kcSurfaceD3D& surface) : m_surface(surface) {}
    void First() override { m_index = 0; }
    void Next() override { ++m_index; }
    bool IsDone() const override { return m_index >= m_surface.NumVertices(); }
    const float* Position() const override { return At(0); }
    const float* Normal() const override { return At(3); }

private:
    const float* At(unsigned offset) const
    {
        const unsigned floats = m_surface.VertexFloats();
        // Past the end, or when a vertex is too short, the caller gets zeros instead of a read
        // outside the array. A normal at offset 3 needs at least 6 floats per vertex.
        if (IsDone() || floats < offset + 3) {
            return zeros;
        }
        return m_surface.Vertices().data() + static_cast<size_t>(m_index) * floats + offset;
    }

    const kcSurfaceD3D& m_surface;
    unsigned m_index = 0;
};

// The layer's size code of a texture-coordinate set of n floats.
uint32_t CoordinateSizeCode(unsigned floats)
{
    // The two-bit codes are not in numeric order: 2, 3 and 4 floats give 0, 1 and 2, while a
    // single float gives 3.
    return floats == 1 ? 3u : floats - 2;
}

}

kcSurfaceD3D::~kcSurfaceD3D() = default;

// Copies both arrays, so the caller may free its own afterwards. The old targets go first because
// their arrays were sized for the old vertex count.
void kcSurfaceD3D::SetGeometry(unsigned vertex_count, const void* vertices, const cVertexDeclaration& declaration,
                               unsigned index_count, const unsigned short* indices)
{
    m_targets.clear();
    m_base_positions.clear();
    m_base_normals.clear();
    m_components.clear();
    // Null vertices make the count zero: the copy below is then empty and the index filter drops
    // every triangle.
    m_vertex_count = vertices ? vertex_count : 0;
    m_vertex_floats = declaration.Size() / 4;
    // The drawn format is position, normal, colour, coordinate sets, in that
    // order: a declaration in another order, or with a basis, is kept but not drawn.
    uint32_t format = kFvfXyz;
    unsigned sets = 0, index = 0;
    int rank = -1;
    bool ordered = true;
    KcListIterator<tDeclaration::eContents> i(declaration.Declaration());
    for (i.First(); !i.IsDone(); i.Next(), ++index) {
        const tDeclaration::eContents c = i.Current();
        const unsigned floats = tDeclaration::m_contents_size[c] / 4;
        // Coordinate sets share rank 3, so several may follow one another. Anything else must rise
        // strictly, which also rejects a repeated normal or colour.
        const int this_rank =
            c >= tDeclaration::C_TexCoord1 && c <= tDeclaration::C_TexCoord4 ? 3 : static_cast<int>(c);
        if (c == tDeclaration::C_Marker) {
            continue;
        }
        // The position must be the first entry and appear nowhere else. Eight sets are the limit
        // because their two-bit codes fill bits 16 to 31 of the format.
        ordered = ordered && c != tDeclaration::C_Basis && (index == 0) == (c == tDeclaration::C_Position) &&
                  (this_rank > rank || (this_rank == 3 && rank == 3)) && sets < 8;
        rank = this_rank;
        if (c == tDeclaration::C_Normal) {
            format |= kFvfNormal;
        } else if (c == tDeclaration::C_Diffuse) {
            format |= kFvfDiffuse;
        } else if (this_rank == 3 && sets < 8) {
            // For example, a second set of three floats puts code 1 at bit 18.
            format |= CoordinateSizeCode(floats) << (16 + 2 * sets++);
        }
        const eComponent kind = c == tDeclaration::C_Normal    ? K_Normal
                                : c == tDeclaration::C_Diffuse ? K_Colour
                                                               : K_Linear;
        m_components.insert(m_components.end(), floats, kind);
    }
    m_format = format | sets << kFvfTexCountShift;
    // Position, normal, colour and one two-float set make 3 + 3 + 1 + 2 = 9 words. Vertices are
    // copied into buffers as raw memory, so a declared size that differs from the format's would
    // shift every vertex after the first.
    m_drawable = ordered && index > 0 && kcVertexQueueD3D::VertexWords(m_format) == m_vertex_floats;
    m_has_position =
        m_vertex_floats >= 3 && m_components.size() >= 3 && declaration.Declaration().Count() &&
        KcList<tDeclaration::eContents>::Value(declaration.Declaration().Head()) == tDeclaration::C_Position;
    // Only a normal directly behind the position counts, since blending, averaging and clipping
    // all use the fixed offset 3.
    m_has_normal = m_has_position && m_components.size() >= 6 && m_components[3] == K_Normal;
    const size_t floats = static_cast<size_t>(m_vertex_count) * m_vertex_floats;
    const float* source = static_cast<const float*>(vertices);
    m_vertices.assign(source, source + floats);
    // Triangles reaching past the vertices are dropped: a draw would refuse them all.
    m_indices.clear();
    // Leftover indices that do not make a whole triangle are ignored: of 7 indices, the first 6
    // are used.
    for (unsigned i = 0; indices && i + 2 < index_count; i += 3) {
        if (std::max({indices[i], indices[i + 1], indices[i + 2]}) < m_vertex_count) {
            m_indices.insert(m_indices.end(), indices + i, indices + i + 3);
        }
    }
    m_static_buffer.current = false;
    m_radius_stale = m_bounds_stale = m_normal_stale = true;
    m_morph_stale = false;
}

// Reads three floats per vertex from each array, as offsets from the base mesh. A null array
// becomes zeros, so that part of the mesh stays unmoved by this target.
unsigned kcSurfaceD3D::AddMorphTarget(const float* positions, const float* normals)
{
    const size_t n = static_cast<size_t>(m_vertex_count) * 3;
    sTarget target;
    target.positions = positions ? std::vector<float>(positions, positions + n) : std::vector<float>(n, 0.0f);
    target.normals = normals ? std::vector<float>(normals, normals + n) : std::vector<float>(n, 0.0f);
    return AddTarget(std::move(target));
}

unsigned kcSurfaceD3D::AddInterleavedMorphTarget(const void* deltas)
{
    const size_t n = static_cast<size_t>(m_vertex_count) * 3;
    sTarget target;
    target.positions.resize(n);
    target.normals.resize(n);
    SplitMorphTarget(deltas, m_vertex_count, target.positions.data(), target.normals.data());
    return AddTarget(std::move(target));
}

unsigned kcSurfaceD3D::AddTarget(sTarget&& target)
{
    const size_t n = static_cast<size_t>(m_vertex_count) * 3;
    // The base is taken once, before a blend can have changed m_vertices. Taking it again for a
    // later target could capture an already morphed shape.
    if (m_targets.empty()) {
        m_base_positions.assign(n, 0.0f);
        m_base_normals.assign(n, 0.0f);
        for (unsigned v = 0; v < m_vertex_count; ++v) {
            const float* vertex = m_vertices.data() + static_cast<size_t>(v) * m_vertex_floats;
            if (m_has_position) {
                std::copy(vertex, vertex + 3, m_base_positions.begin() + v * 3);
            }
            if (m_has_normal) {
                std::copy(vertex + 3, vertex + 6, m_base_normals.begin() + v * 3);
            }
        }
    }
    m_targets.push_back(std::move(target));
    m_morph_stale = true;
    // Targets are numbered from 0 in the order they were added; SetMorphTargetWeight expects this
    // number.
    return static_cast<unsigned>(m_targets.size() - 1);
}

// A target the surface does not have is ignored.
void kcSurfaceD3D::SetMorphTargetWeight(unsigned target, float weight)
{
    // The negated comparison lets a NaN weight count as a change. Tiny changes are skipped without
    // being stored, so slow steps add up against the old weight until they reach the threshold.
    if (target < m_targets.size() && !(std::fabs(weight - m_targets[target].weight) < KMathEpsilon)) {
        m_targets[target].weight = weight;
        m_morph_stale = true;
    }
}

// Rebuilds the vertices from the base each time instead of adding to the last result, so repeated
// calls do not accumulate. Other vertex parts, such as colours, are left alone.
void kcSurfaceD3D::ApplyMorph()
{
    m_morph_stale = false;
    if (m_targets.empty()) {
        return;
    }
    m_static_buffer.current = false;
    const unsigned stride = m_vertex_floats;
    float* vertices = m_vertices.data();
    for (unsigned v = 0; v < m_vertex_count; ++v) {
        if (m_has_position) {
            std::copy_n(&m_base_positions[v * 3], 3, vertices + static_cast<size_t>(v) * stride);
        }
        if (m_has_normal) {
            std::copy_n(&m_base_normals[v * 3], 3, vertices + static_cast<size_t>(v) * stride + 3);
        }
    }
    float sum = 0.0f;
    for (const sTarget& target : m_targets) {
        sum += target.weight;
    }
    // The base shape already stands in the array. Leaving here also keeps the next step from
    // dividing by zero, as with weights 1 and -1.
    if (sum == 0.0f) {
        return;
    }
    // Weights are normalised only when the first one is exactly 1: 1 and 1 become 0.5 each,
    // whereas 0.5 and 0.25 are used as they are.
    const float scale = m_targets[0].weight != 1.0f ? 1.0f : 1.0f / sum;
    for (const sTarget& target : m_targets) {
        const float w = target.weight * scale;
        if (w == 0.0f) {
            continue;
        }
        // The namespace is needed, because the plain name would find the member function that
        // registers a target.
        glint::AddMorphTarget(vertices, stride, m_vertex_count, target.positions.data(), target.normals.data(), w,
                              m_has_position, m_has_normal);
    }
}

// Points at the start of the whole vertex, so callers also use it to copy complete vertices. The
// number is not checked.
const float* kcSurfaceD3D::Position(unsigned vertex) const
{
    return m_vertices.data() + static_cast<size_t>(vertex) * m_vertex_floats;
}

float kcSurfaceD3D::Radius()
{
    if (m_radius_stale) {
        float largest = 0.0f;
        for (unsigned v = 0; m_has_position && v < m_vertex_count; ++v) {
            const float* p = Position(v);
            // Comparing squares leaves a single square root for the whole mesh. The distance is
            // from the object's origin, not from the middle of the mesh.
            largest = std::max(largest, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        }
        m_radius = std::sqrt(largest);
        m_radius_stale = false;
    }
    return m_radius;
}

KcBounds kcSurfaceD3D::Bounds()
{
    if (m_bounds_stale) {
        m_bounds.SetInvalid();
        for (unsigned v = 0; m_has_position && v < m_vertex_count; ++v) {
            const float* p = Position(v);
            m_bounds.AddPoint(p[0], p[1], p[2]);
        }
        m_bounds_stale = false;
    }
    return m_bounds;
}

const float* kcSurfaceD3D::AverageNormal()
{
    if (m_normal_stale) {
        float sum[3] = {0, 0, 0};
        for (unsigned v = 0; m_has_normal && v < m_vertex_count; ++v) {
            const float* n = Position(v) + 3;
            sum[0] += n[0];
            sum[1] += n[1];
            sum[2] += n[2];
        }
        const float length = glint::ApproxLength(sum[0], sum[1], sum[2]);
        // Normals that cancel out, or a mesh without them, give the z axis instead of a division
        // by almost zero.
        if (length < KMathEpsilon) {
            m_average_normal[0] = m_average_normal[1] = 0.0f;
            m_average_normal[2] = 1.0f;
        } else {
            for (int k = 0; k < 3; ++k) {
                m_average_normal[k] = sum[k] / length;
            }
        }
        m_normal_stale = false;
    }
    return m_average_normal;
}

KiSurface::iVertexIterator* kcSurfaceD3D::CreateVertexIterator()
{
    // The surface keeps no pointer to the iterator, so the caller has to delete it.
    return new cVertexIterator(*this);
}

void kcSurfaceD3D::SetShader(KiShader* shader)
{
    // This is a plain pointer, so the shader must stay alive until it is replaced here or no
    // longer drawn with.
    m_p_shader = KObjectCast<kcShaderD3D>(shader);
}

KiShader* kcSurfaceD3D::Shader() const
{
    return m_p_shader;
}

// Blends whole vertices float by float, with t = 0 giving x and t = 1 giving y. The component list
// tells which floats are really packed colours.
void kcSurfaceD3D::Interpolate(const float* x, const float* y, float t, float* out) const
{
    const size_t n = m_components.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_components[i] == K_Colour) {
            uint32_t a, b, mixed = 0;
            // The four colour bytes lie in the bits of a float, so they are moved with memcpy and
            // mixed one by one; arithmetic on the float itself would scramble them.
            std::memcpy(&a, x + i, 4);
            std::memcpy(&b, y + i, 4);
            for (int shift = 0; shift < 32; shift += 8) {
                const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
                // Adding 0.5 rounds to nearest: 10 and 21 at t = 0.5 give 15.5, then 16.
                const float c = std::clamp((1.0f - t) * ca + t * cb + 0.5f, 0.0f, 255.0f);
                mixed |= static_cast<uint32_t>(c) << shift;
            }
            std::memcpy(out + i, &mixed, 4);
        } else {
            out[i] = (1.0f - t) * x[i] + t * y[i];
        }
    }
    // A blend of two unit normals is shorter than one, so it is stretched back.
    if (m_has_normal) {
        glint::ApproxNormalise(out + 3);
    }
}

// Cuts each triangle separately into m_clipped and m_clipped_indices, keeping its winding. The
// source mesh is only read, so the next draw can clip it afresh.
bool kcSurfaceD3D::Clip()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // The world plane in object space: n' = R n over the object's rows, d' = n.T + d.
    const KcGraphicsEngine::tPlane& world = engine.ClippingPlane();
    const KcGraphicsEngine::tMatrix& m = engine.LocalToWorld();
    const float* w = &world.normal.x;
    float n[3] = {m.m00 * w[0] + m.m01 * w[1] + m.m02 * w[2], m.m10 * w[0] + m.m11 * w[1] + m.m12 * w[2],
                  m.m20 * w[0] + m.m21 * w[1] + m.m22 * w[2]};
    float d = m.m30 * w[0] + m.m31 * w[1] + m.m32 * w[2] + world.d;
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0f) {
        // The offset is divided together with the normal, so the plane stays where it is even when
        // the matrix scales.
        n[0] /= length, n[1] /= length, n[2] /= length, d /= length;
    }
    const unsigned stride = m_vertex_floats;
    m_clipped.clear();
    m_clipped_indices.clear();
    // Holds each source vertex's number in the clipped list, or -1 while it has not been copied.
    // Triangles thus share kept vertices, while each cut makes a new one.
    m_remap.assign(m_vertex_count, -1);
    unsigned used = 0;
    const auto source = [&](unsigned v) {
        if (m_remap[v] < 0) {
            m_remap[v] = static_cast<int>(used++);
            m_clipped.insert(m_clipped.end(), Position(v), Position(v) + stride);
        }
        return static_cast<uint16_t>(m_remap[v]);
    };
    const auto value = [&](const float* p) { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d; };
    const auto cut = [&](unsigned a, unsigned b) {
        const float* pa = Position(a);
        const float* pb = Position(b);
        // Solves for the point where the plane value is zero: values 1 at a and -3 at b give t =
        // -1 / -4 = 0.25. Only edges with one end inside may be passed, or the divisor could be
        // zero.
        const float t = -value(pa) / (n[0] * (pb[0] - pa[0]) + n[1] * (pb[1] - pa[1]) + n[2] * (pb[2] - pa[2]));
        m_clipped.resize(m_clipped.size() + stride);
        Interpolate(pa, pb, t, m_clipped.data() + m_clipped.size() - stride);
        return static_cast<uint16_t>(used++);
    };
    const auto emit = [&](uint16_t a, uint16_t b, uint16_t c) {
        m_clipped_indices.insert(m_clipped_indices.end(), {a, b, c});
    };
    // Only `in` inside, after prev and before next: (prev-in, in, in-next).
    const auto only = [&](unsigned prev, unsigned in, unsigned next) {
        const uint16_t vin = source(in), before = cut(prev, in), after = cut(in, next);
        emit(before, vin, after);
    };
    for (size_t i = 0; i + 2 < m_indices.size(); i += 3) {
        const unsigned a = m_indices[i], b = m_indices[i + 1], c = m_indices[i + 2];
        // Indices have 16 bits. A triangle adds at most four vertices, two kept and two cut, so
        // the check before each one leaves enough room.
        if (used + 5 > 0x10000) {
            return false;
        }
        // A vertex exactly on the plane counts as outside. With a and b inside and c on the plane,
        // both cuts land on c and the second triangle has no area.
        const unsigned inside = (value(Position(a)) > 0.0f ? 1 : 0) | (value(Position(b)) > 0.0f ? 2 : 0) |
                                (value(Position(c)) > 0.0f ? 4 : 0);
        switch (inside) {
        case 7: emit(source(a), source(b), source(c)); break;
        case 1: {
            const uint16_t va = source(a), ab = cut(a, b), ca = cut(c, a);
            emit(va, ab, ca);
            break;
        }
        // Two corners inside leave a four-sided shape, here a, ab, bc, c, which is split into two
        // triangles from its first corner. Cases 3 and 6 do the same.
        case 5: {
            const uint16_t va = source(a), vc = source(c), ab = cut(a, b), bc = cut(b, c);
            emit(va, ab, bc);
            emit(va, bc, vc);
            break;
        }
        case 3: {
            const uint16_t va = source(a), vb = source(b), bc = cut(b, c), ca = cut(c, a);
            emit(va, vb, bc);
            emit(va, bc, ca);
            break;
        }
        case 4: only(b, c, a); break;
        case 2: only(a, b, c); break;
        case 6: {
            const uint16_t vb = source(b), vc = source(c), ab = cut(a, b), ca = cut(c, a);
            emit(ab, vb, vc);
            emit(ab, vc, ca);
            break;
        }
        default: break;
        }
    }
    // Success may still mean that nothing is left, so Render also checks for empty indices.
    return true;
}

bool kcSurfaceD3D::Fill(sOwnBuffer& own, const float* vertices, unsigned count, bool optimise)
{
    kcGraphicsDeviceD3D& gd = *g_p_gd;
    // An optimised buffer can no longer be locked in Direct3D 7, so that kind is created anew for
    // every fill. The others are reused while they are large enough and their Direct3D object is
    // the current one.
    if (!own.buffer || own.owner.Get() != gd.m_d3d.Get() || own.capacity < count || optimise) {
        own = sOwnBuffer();
        VertexBufferDesc desc;
        // Without hardware transformation the processor reads the vertices, which calls for system
        // memory.
        desc.caps = kVbWriteOnly | (gd.m_hardware_tnl ? 0u : kVbSystemMemory);
        desc.vertexFormat = m_format;
        desc.vertexCount = count;
        VertexBuffer* buffer = nullptr;
        if (!Succeeded(gd.m_d3d->CreateVertexBuffer(desc, &buffer, 0))) {
            return false;
        }
        own.buffer = Ref<VertexBuffer>(buffer);
        own.owner = gd.m_d3d;
        own.capacity = count;
    }
    void* data = nullptr;
    uint32_t size = 0;
    if (!Succeeded(own.buffer->Lock(kLockWriteOnly | kLockDiscard, &data, &size))) {
        return false;
    }
    std::memcpy(data, vertices, static_cast<size_t>(count) * m_vertex_floats * 4);
    own.buffer->Unlock();
    if (optimise) {
        // This must follow the unlock and come last, since it closes the buffer to further writes.
        own.buffer->Optimize(gd.m_device.Get(), 0);
    }
    own.current = true;
    return true;
}

// Tries the static buffer, then the shared queue, then the surface's own large buffer. On success,
// start is the place of the first vertex in the returned buffer.
bool kcSurfaceD3D::Submit(const float* vertices, unsigned count, VertexBuffer*& buffer, unsigned& start)
{
    kcGraphicsDeviceD3D& gd = *g_p_gd;
    start = 0;
    // The pointer comparison tells the surface's own vertices from clipped ones, which change with
    // the plane and would have to be optimised again at each draw.
    if (vertices == m_vertices.data() && glint::use_static_buffers && gd.m_hardware_tnl) {
        const bool current = m_static_buffer.current && m_static_buffer.owner.Get() == gd.m_d3d.Get();
        if (!current && !Fill(m_static_buffer, vertices, count, true)) {
            return false;
        }
        buffer = m_static_buffer.buffer.Get();
        return true;
    }
    kcVertexQueueD3D* queue = gd.Queue(m_format);
    if (queue && count <= queue->Capacity()) {
        uint8_t* out = queue->Reserve(count);
        if (!out) {
            return false;
        }
        std::memcpy(out, vertices, static_cast<size_t>(count) * m_vertex_floats * 4);
        start = queue->Unlock();
        buffer = queue->Buffer();
        return true;
    }
    // More vertices than the queue holds: a buffer of the surface's own size.
    if (!Fill(m_large_buffer, vertices, count, false)) {
        return false;
    }
    buffer = m_large_buffer.buffer.Get();
    return true;
}

unsigned kcSurfaceD3D::Render()
{
    KiShader* global = KiSurface::GlobalShader();
    // A global shader replaces the surface's own completely: if the cast gives null, nothing is
    // drawn, with no return to m_p_shader.
    kcShaderD3D* shader = global ? KObjectCast<kcShaderD3D>(global) : m_p_shader;
    // BeginDraw stands last so that it runs only for a surface that has something to draw and a
    // device to draw on.
    if (!shader || m_indices.empty() || !m_drawable || m_vertex_count == 0 || !g_p_gd || !g_p_gd->D3DDevice() ||
        !shader->BeginDraw(*this)) {
        return 0;
    }
    // Blending must precede clipping and submission, as both read the blended vertices.
    if (m_morph_stale) {
        ApplyMorph();
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const float* vertices = m_vertices.data();
    unsigned count = m_vertex_count;
    const std::vector<uint16_t>* indices = &m_indices;
    if (engine.IsClipPlaneEnabled()) {
        if (!Clip() || m_clipped_indices.empty()) {
            return 0;
        }
        vertices = m_clipped.data();
        count = static_cast<unsigned>(m_clipped.size() / m_vertex_floats);
        indices = &m_clipped_indices;
    }
    VertexBuffer* buffer = nullptr;
    unsigned start = 0;
    if (!Submit(vertices, count, buffer, start)) {
        return 0;
    }
    kcGraphicsDeviceD3D& gd = *g_p_gd;
    if (gd.FogEnabled()) {
        const KcGraphicsEngine::sFogParameters& fog = gd.FogParameters();
        // Each additive pass adds the fog colour again, so it is shared out: two additive passes
        // give divisor 3, and a red of 0.6 becomes 0.2 per pass. Every fogged draw sets the colour
        // anew, so one surface's divisor does not carry over to the next.
        float divisor = 1.0f;
        if (shader->PassCount() > 1 && shader->AdditivePasses() > 0) {
            divisor = static_cast<float>(shader->AdditivePasses() + 1);
        }
        gd.RenderState(kRsFogColour, glint::PackColour(fog.m_r / divisor, fog.m_g / divisor, fog.m_b / divisor));
    }
    unsigned drawn = 0;
    const unsigned index_count = static_cast<unsigned>(indices->size());
    for (unsigned pass = 0; pass < shader->PassCount(); ++pass) {
        // A pass that fails is left out of the count, but the remaining passes are still tried.
        if (shader->SetUpPass(pass, *this) &&
            Succeeded(gd.m_device->DrawIndexedPrimitiveVB(PrimitiveType::TriangleList, buffer, start, count,
                                                          indices->data(), index_count, 0))) {
            ++drawn;
        }
    }
    if (KcDeveloperMode::IsEnabled()) {
        glint::CountSurface(gd.m_counters, index_count, drawn);
    }
    // For example, 36 indices and two drawn passes return 12 * 2 = 24.
    return index_count / 3 * drawn;
}
