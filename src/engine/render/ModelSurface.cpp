/*
 * Turns one gathered surface record into a device surface with a layered shader, geometry and a
 * place in the model's surface list. CreateRenderSurface leads: it looks for a bump map, adds the
 * shader layers in a fixed order, then hands over the vertices either as read or widened by
 * BumpMapRemap with a texture basis. The glow layer is registered as a channel only after the
 * layers exist, because AddSurfaceChannel searches the finished shader for it. The offsets, the
 * declaration and the code that writes the widened vertices describe one layout and must change
 * together.
 */
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Model.h"
#include "engine/resources/ResourceManager.h"

#include <cmath>
#include <cstring>

namespace
{
typedef KcGraphicsEngine E;
typedef KiShader::cLayer cLayer;
typedef KiSurface::cVertexDeclaration cDeclaration;
typedef KcGenericVector<float> tVector;

// The texture-basis layout in floats: position, normal, packed colour, two
// coordinate pairs, then S, T and S x T.
constexpr unsigned basis_coordinate_sets = 2;
// 3 + 3 + 1 + 2 * 2 + 3 * 3 = 20 floats, which makes 80 bytes per vertex.
constexpr unsigned basis_floats = 20;
constexpr unsigned offset_normal = 3;
constexpr unsigned offset_uv = 7;
constexpr unsigned offset_s = 11;
constexpr unsigned offset_t = 14;
constexpr unsigned offset_n = 17;
constexpr float degenerate = 1e-6f;

// CreateRenderSurface sets this flag on the glow layer but not on the base layer, though both are
// O_A; AddSurfaceChannel tells them apart by it.
constexpr unsigned layer_flag_self_illuminated = 1;
constexpr unsigned layer_flag_2 = 2;

// Describes vertices as the reader delivers them: 6 floats and 2 more per coordinate set, the same
// stride that BumpMapRemap computes for its source.
cDeclaration PlainDeclaration(unsigned coordinate_sets)
{
    cDeclaration declaration;
    declaration.Add(cDeclaration::C_Position);
    declaration.Add(cDeclaration::C_Normal);
    for (unsigned i = 0; i < coordinate_sets; ++i)
        declaration.Add(cDeclaration::C_TexCoord2);
    return declaration;
}

// The order of the elements must match the float offsets above. The marker comes last and takes up
// none of the 20 floats.
cDeclaration BasisDeclaration()
{
    cDeclaration declaration;
    declaration.Add(cDeclaration::C_Position);
    declaration.Add(cDeclaration::C_Normal);
    declaration.Add(cDeclaration::C_Diffuse);
    declaration.Add(cDeclaration::C_TexCoord2);
    declaration.Add(cDeclaration::C_TexCoord2);
    declaration.Add(cDeclaration::C_TexCoord3);
    declaration.Add(cDeclaration::C_TexCoord3);
    declaration.Add(cDeclaration::C_TexCoord3);
    declaration.Add(cDeclaration::C_Marker);
    return declaration;
}

tVector At(const std::vector<float>& vertices, std::size_t offset)
{
    return tVector(vertices[offset], vertices[offset + 1], vertices[offset + 2]);
}

void Store(std::vector<float>& vertices, std::size_t offset, const tVector& v)
{
    vertices[offset] = v.x;
    vertices[offset + 1] = v.y;
    vertices[offset + 2] = v.z;
}

// A vector shorter than the limit is returned unchanged, so a collapsed edge is not scaled up from
// rounding noise.
tVector NormalisedIfLong(tVector v)
{
    if (v.Length() >= degenerate)
        v.Normalise();
    return v;
}

// S and T of one triangle from its first coordinate pairs; false when the
// triangle is degenerate in texture space along some axis.
bool TriangleBasis(const std::vector<float>& vertices, const std::size_t (&at)[3], tVector& s, tVector& t)
{
    const float du1 = vertices[at[1] + offset_uv] - vertices[at[0] + offset_uv];
    const float dv1 = vertices[at[1] + offset_uv + 1] - vertices[at[0] + offset_uv + 1];
    const float du2 = vertices[at[2] + offset_uv] - vertices[at[0] + offset_uv];
    const float dv2 = vertices[at[2] + offset_uv + 1] - vertices[at[0] + offset_uv + 1];
    // Each axis is solved on its own, by treating position along that axis as a plane over u and
    // v; the cross product of the two edges gives the slopes.
    for (unsigned axis = 0; axis < 3; ++axis) {
        const tVector e1(vertices[at[1] + axis] - vertices[at[0] + axis], du1, dv1);
        const tVector e2(vertices[at[2] + axis] - vertices[at[0] + axis], du2, dv2);
        const tVector c = e1.Cross(e2);
        // c.x is du1 * dv2 - dv1 * du2 and does not depend on the axis, so a degenerate triangle
        // already fails on the first axis, before s or t is written.
        if (std::fabs(c.x) < degenerate)
            return false;
        // s points towards increasing u and t against increasing v. Corners (0,0,0), (1,0,0),
        // (0,1,0) with pairs (0,0), (1,0), (0,1) give c.x = 1, s = (1,0,0) and t = (0,-1,0).
        s[axis] = -c.y / c.x;
        t[axis] = c.z / c.x;
    }
    return true;
}
}  // namespace

void KcModel::SetTextureMode(unsigned mode, E::sTexture& texture)
{
    // The low four bits choose the address mode for both axes, and bits 0x100 and 0x200 override
    // it for u and v separately. Mode 0x123 has low bits 3, so v clamps, while 0x100 makes u wrap
    // and 0x20 selects the linear filter.
    const unsigned low = mode & 0xF;
    const E::eTextureAddress address = low == 3 || low == 4 ? E::TA_Clamp : E::TA_Tile;
    texture.m_address_u = mode & 0x100 ? E::TA_Wrap : address;
    texture.m_address_v = mode & 0x200 ? E::TA_Wrap : address;
    texture.m_filter = mode & 0x20 ? E::TF_Linear : E::TF_None;
}

void KcModel::AddTextureLayer(KiShader* shader, cLayer::eOperator op, const sSurfaceLayer& layer,
                              const KcArray<KcString>& names, unsigned flags)
{
    cLayer* added = new cLayer(op);
    // An index beyond the name table leaves the layer without an image.
    if (layer.m_texture < names.Count()) {
        E::sTexture texture(names[layer.m_texture], KcString(), E::TA_Tile, E::TA_Tile, E::TT_Colour, E::TF_None,
                            m_texture_quality, true);
        SetTextureMode(layer.m_mode, texture);
        added->SetTexture(texture);
    }
    // The set is signed in the record, so the default of -1 is passed on as the largest unsigned
    // value.
    added->SetTexCoordSet(static_cast<unsigned>(layer.m_coordinate_set));
    added->Flags().Set(flags);
    shader->AddLayer(added);
}

// Adds nothing and returns false when there is no device or the image cannot be created. The layer
// uses the base layer's coordinate set, so the bump map lines up with the base texture.
bool KcModel::AddBumpLayer(const KcString& name, KiShader* shader, const sSurface& record)
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    KiTextureImage* image =
        device ? device->CreateTextureImage(name, KcString(), static_cast<E::eTextureType>(2), E::TQ_High, true)
               : nullptr;
    if (image == nullptr)
        return false;
    cLayer* layer = new cLayer(cLayer::O_Bump);
    layer->SetTexture(E::sTexture(image, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    layer->SetTexCoordSet(static_cast<unsigned>(record.m_layers[L_Base].m_coordinate_set));
    layer->Flags().Set(3);
    shader->AddLayer(layer);
    return true;
}

void KcModel::CreateRenderSurface(const sSurface& record, const KcArray<KcString>& names)
{
    // Without a surface the record is dropped and the model's list stays as it was.
    KiSurface* surface = KiSurface::Create();
    if (surface == nullptr)
        return;
    KiShader* shader = KiShader::Create();
    surface->SetShader(shader);

    const sSurfaceLayer& base = record.m_layers[L_Base];
    const sSurfaceLayer& reflection = record.m_layers[L_Reflection];
    const sSurfaceLayer& glow = record.m_layers[L_Glow];
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    KcString bump;
    // A bump map is found by name alone: a base texture "wall" looks for a resource "wall_bump".
    // The index is checked against the table first because it is used directly as a subscript.
    if (device && device->SupportsCapability(KiGraphicsDevice::CAP_BumpMappedLayers) && base.m_texture != 0 &&
        base.m_texture < names.Count()) {
        const KcString name = names[base.m_texture] + "_bump";
        if (KcResourceManager::Instance().Exists(name))
            bump = name;
    }
    // The order of the calls below is the order of the layers in the shader: bump and reflection
    // at quality 2 and above, then bump, base and glow.
    if (shader != nullptr) {
        if (m_shader_quality >= 2 && !bump.IsEmpty())
            AddBumpLayer(bump, shader, record);
        if (m_shader_quality >= 2 && reflection.m_enabled) {
            cLayer* environment = new cLayer(cLayer::O_S);
            KiTextureImage* image = device ? device->CreateTextureImage(record.m_environment_map, KcString(),
                                                                        E::TT_Colour, E::TQ_High, true)
                                           : nullptr;
            environment->SetTexture(E::sTexture(image, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
            environment->SetTexCoordSet(record.m_environment_coordinate_set);
            environment->Flags().Set(3);
            shader->AddLayer(environment);
            // The strength of the reflection comes from a texture when the record names one,
            // otherwise from the constant amount as the layer's alpha.
            if (reflection.m_texture != 0) {
                AddTextureLayer(shader, cLayer::O_M, reflection, names, 3);
            } else {
                cLayer* amount = new cLayer(cLayer::O_M);
                amount->SetAlpha(reflection.m_amount);
                amount->Flags().Set(3);
                shader->AddLayer(amount);
            }
        }
        if (!bump.IsEmpty())
            AddBumpLayer(bump, shader, record);
        if (base.m_enabled) {
            if (base.m_texture != 0) {
                AddTextureLayer(shader, cLayer::O_A, base, names, layer_flag_2);
            } else {
                cLayer* tint = new cLayer(cLayer::O_A);
                const KcColour& c = record.m_colour;
                // With no texture the base layer is a flat colour scaled by its amount: 0.5 with
                // colour (1, 0.8, 0.6) gives the tint (0.5, 0.4, 0.3).
                tint->SetTint(KcColour(base.m_amount * c.r, base.m_amount * c.g, base.m_amount * c.b));
                tint->Flags().Set(layer_flag_2);
                shader->AddLayer(tint);
            }
        }
        // Glow depends on its texture and the quality level; the record's enabled flag is not
        // consulted for it.
        if (m_shader_quality >= 1 && glow.m_texture != 0)
            AddTextureLayer(shader, cLayer::O_A, glow, names, layer_flag_self_illuminated);
        shader->SetOpacity(record.m_opacity);
    }

    // A bump map calls for the basis at every quality level, since its layer is added at every
    // level.
    if (!bump.IsEmpty() || m_generate_texture_basis) {
        std::vector<float> vertices;
        cDeclaration declaration;
        BumpMapRemap(record, vertices, declaration);
        surface->SetGeometry(record.m_vertex_count, vertices.data(), declaration,
                             static_cast<unsigned>(record.m_indices.size()), record.m_indices.data());
    } else {
        surface->SetGeometry(record.m_vertex_count, record.Vertices(), PlainDeclaration(record.m_coordinate_set_count),
                             static_cast<unsigned>(record.m_indices.size()), record.m_indices.data());
    }
    if (!record.m_channel.IsEmpty())
        AddSurfaceChannel(record.m_channel, surface);

    // Opaque surfaces go to the front and the others to the end, which lets KcModelNode judge the
    // model by its last surface. Opaque A, translucent T, then opaque B end up as B, A, T, so
    // opaque surfaces stand in reverse order of arrival.
    if (record.m_opacity >= 1.0f) {
        // The empty entry makes room for moving the others up by one; the loop runs from the end
        // so that no pointer is overwritten before it is moved.
        m_surfaces.Add(nullptr);
        for (unsigned i = m_surfaces.Count() - 1; i > 0; --i)
            m_surfaces[i] = m_surfaces[i - 1];
        m_surfaces[0] = surface;
    } else {
        m_surfaces.Add(surface);
    }
}

void KcModel::RemapVertex(unsigned index, const sSurface& record, unsigned floats_per_vertex, std::vector<float>& out)
{
    const float* source = record.Vertices() + static_cast<std::size_t>(index) * floats_per_vertex;
    out.insert(out.end(), source, source + 6);
    const std::uint32_t white = KcColour(1.0f, 1.0f, 1.0f).Pack(1.0f);
    // The colour's bit pattern is copied into the float slot; a conversion by value would change
    // the bits.
    float packed = 0;
    std::memcpy(&packed, &white, sizeof packed);
    out.push_back(packed);
    // Only the first two coordinate sets fit the layout.
    for (unsigned set = 0; set < basis_coordinate_sets; ++set) {
        const bool present = set < record.m_coordinate_set_count;
        out.push_back(present ? source[6 + 2 * set] : 0.0f);
        out.push_back(present ? source[7 + 2 * set] : 0.0f);
    }
    // Room for S, T and S x T, which CreateBasisVectors fills once all vertices are in place.
    out.insert(out.end(), 9, 0.0f);
}

bool KcModel::BumpMapRemap(const sSurface& record, std::vector<float>& out_vertices, cDeclaration& out_declaration)
{
    const unsigned stride = 6 + 2 * record.m_coordinate_set_count;
    out_vertices.clear();
    out_vertices.reserve(static_cast<std::size_t>(record.m_vertex_count) * basis_floats);
    for (unsigned v = 0; v < record.m_vertex_count; ++v)
        RemapVertex(v, record, stride, out_vertices);
    out_declaration = BasisDeclaration();
    return CreateBasisVectors(out_vertices, basis_floats * 4, record.m_indices);
}

bool KcModel::CreateBasisVectors(std::vector<float>& vertices, unsigned vertex_size,
                                 const std::vector<std::uint16_t>& indices)
{
    // The size arrives in bytes, so 80 becomes a stride of 20 floats.
    const std::size_t stride = vertex_size / 4;
    const std::size_t count = vertices.size() / stride;
    for (std::size_t v = 0; v < count; ++v) {
        Store(vertices, v * stride + offset_s, tVector(0, 0, 0));
        Store(vertices, v * stride + offset_t, tVector(0, 0, 0));
    }
    // Whole triangles only: a trailing part of one names no third vertex.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::size_t at[3] = {indices[i] * stride, indices[i + 1] * stride, indices[i + 2] * stride};
        // An index past the last vertex ends the work with false before its vertex is read; S x T
        // is then not computed for any vertex.
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count)
            return false;
        tVector s, t;
        if (TriangleBasis(vertices, at, s, t)) {
            s.Normalise();
            t.Normalise();
        } else {
            // Without usable texture coordinates two edges of the triangle stand in for the axes.
            // The second is negated so that T keeps the direction it has in TriangleBasis.
            s = NormalisedIfLong(At(vertices, at[1]) - At(vertices, at[0]));
            t = NormalisedIfLong(-(At(vertices, at[2]) - At(vertices, at[0])));
        }
        // Values are overwritten, not averaged: a vertex shared by several triangles keeps the
        // basis of the last one in index order.
        for (std::size_t corner : at) {
            Store(vertices, corner + offset_s, s);
            Store(vertices, corner + offset_t, t);
        }
    }
    for (std::size_t v = 0; v < count; ++v) {
        const std::size_t base = v * stride;
        tVector n = At(vertices, base + offset_s).Cross(At(vertices, base + offset_t));
        // Mirrored coordinates can turn the product away from the surface, so it is flipped to the
        // side of the vertex normal. S = (1,0,0) and T = (0,-1,0) give (0,0,-1), which becomes
        // (0,0,1) for a normal of (0,0,1).
        if (n.Dot(At(vertices, base + offset_normal)) < 0)
            n = -n;
        Store(vertices, base + offset_n, n);
    }
    return true;
}

void KcModel::AddSurfaceChannel(const KcString& channel, KiSurface* surface)
{
    KiShader* shader = surface->Shader();
    if (shader == nullptr)
        return;
    // Takes the first matching layer and stops. When no glow layer was added, because of quality
    // or a missing texture, the channel is not recorded. The stored pointer stays owned by the
    // shader, so it is usable only as long as the surface keeps that shader.
    for (unsigned i = 0; i < shader->NumLayers(); ++i) {
        cLayer* layer = shader->Layer(i);
        if (layer->Operator() == cLayer::O_A && layer->Flags().IsSet(layer_flag_self_illuminated)) {
            layer->Flags().Clear(layer_flag_2);
            if (!channel.IsEmpty())
                m_layer_channels.Add(sLayerChannel{channel, layer});
            return;
        }
    }
}
