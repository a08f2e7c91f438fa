/*
 * Measures, queries and transforms packed vertices by walking their declaration, and supplies the
 * parts of a surface that do not depend on the device. A component's offset is the sum of the
 * sizes before it, so Size and Transform depend on the same table and list order. Interleaved
 * morph targets are split into two arrays and handed to the device's AddMorphTarget. One global
 * shader pointer is shared by the whole program.
 */
#include "engine/render/Surface.h"

#include "engine/render/GraphicsDevice.h"

#include <cstring>
#include <vector>

KM_DEFINE_ABSTRACT_CLASS(KiSurface, KcObject);

// Indexed by eContents, so the order must follow the enum. The texture-coordinate entries grow
// from 4 to 16 bytes: their number is the count of floats in one set, not the set's position in
// the vertex. The marker takes no bytes.
const unsigned KiSurface::cVertexDeclaration::m_contents_size[C_Count] = {12, 12, 4, 4, 8, 12, 16, 12, 0};

namespace
{
KiShader* global_shader = nullptr;
typedef KiSurface::cVertexDeclaration tDeclaration;
}  // namespace

unsigned tDeclaration::Size() const
{
    // Position, normal and C_TexCoord2 give 12 + 12 + 8 = 32 bytes.
    unsigned size = 0;
    KcListIterator<eContents> i(m_declaration);
    for (i.First(); !i.IsDone(); i.Next()) {
        size += m_contents_size[i.Current()];
    }
    return size;
}

bool tDeclaration::Contains(eContents contents) const
{
    KcListIterator<eContents> i(m_declaration);
    for (i.First(); !i.IsDone(); i.Next()) {
        if (i.Current() == contents) {
            return true;
        }
    }
    return false;
}

unsigned tDeclaration::TexCoordSets() const
{
    unsigned sets = 0;
    KcListIterator<eContents> i(m_declaration);
    for (i.First(); !i.IsDone(); i.Next()) {
        // The test adds 1 or 0 and needs the four enumerators to stay consecutive. A component
        // listed twice counts as two sets.
        sets += i.Current() >= C_TexCoord1 && i.Current() <= C_TexCoord4;
    }
    return sets;
}

unsigned tDeclaration::Transform(const KcGenericMatrix4x4<float>& matrix, const void* in, void* out) const
{
    const unsigned char* from = static_cast<const unsigned char*>(in);
    unsigned char* to = static_cast<unsigned char*>(out);
    unsigned offset = 0;
    KcListIterator<eContents> i(m_declaration);
    for (i.First(); !i.IsDone(); i.Next()) {
        const unsigned size = m_contents_size[i.Current()];
        if (i.Current() == C_Position || i.Current() == C_Normal) {
            KcGenericVector<float> v;
            // Copied bytewise because a packed buffer need not be aligned for floats. The vector
            // is read in full before it is written, so in and out may be the same vertex.
            std::memcpy(&v.x, from + offset, sizeof(float));
            std::memcpy(&v.y, from + offset + 4, sizeof(float));
            std::memcpy(&v.z, from + offset + 8, sizeof(float));
            if (i.Current() == C_Position) {
                v *= matrix;
            } else {
                // The 3x3 block has no translation, so a normal turns but does not move.
                v *= matrix.Rotation();
            }
            std::memcpy(to + offset, &v.x, sizeof(float));
            std::memcpy(to + offset + 4, &v.y, sizeof(float));
            std::memcpy(to + offset + 8, &v.z, sizeof(float));
        } else {
            std::memmove(to + offset, from + offset, size);
        }
        offset += size;
    }
    return offset;
}

unsigned KiSurface::AddInterleavedMorphTarget(const void* deltas)
{
    const std::size_t n = static_cast<std::size_t>(NumVertices()) * 3;
    // These buffers die on return, so AddMorphTarget has to copy what it wants to keep.
    std::vector<float> positions(n), normals(n);
    SplitMorphTarget(deltas, NumVertices(), positions.data(), normals.data());
    return AddMorphTarget(positions.data(), normals.data());
}

void KiSurface::SplitMorphTarget(const void* deltas, unsigned vertex_count, float* positions, float* normals)
{
    const auto* bytes = static_cast<const unsigned char*>(deltas);
    // A record is 24 bytes: vertex 1 is read from byte 24 and fills floats 3 to 5 of both outputs.
    for (std::size_t at = 0; at < static_cast<std::size_t>(vertex_count) * 3; at += 3, bytes += 6 * sizeof(float)) {
        std::memcpy(positions + at, bytes, 3 * sizeof(float));
        std::memcpy(normals + at, bytes + 3 * sizeof(float), 3 * sizeof(float));
    }
}

KiSurface* KiSurface::Create()
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->CreateSurface() : nullptr;
}

KiShader* KiSurface::GlobalShader()
{
    return global_shader;
}

void KiSurface::SetGlobalShader(KiShader* shader)
{
    // Only the pointer is stored and no reference is taken, so the shader must outlive its use
    // here; null restores the surfaces' own shaders.
    global_shader = shader;
}
