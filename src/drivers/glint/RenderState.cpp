// Render state, transforms, lights and fog, through the state cache.
#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/Statistics.h"
#include "drivers/glint/TextureImageD3D.h"
#include "drivers/glint/VectorMaths.h"

#include "engine/utils/DeveloperMode.h"

#include <bit>

using namespace d3d7;

// Fills the light slots from 0 and drops lights beyond the limit. With a limit of 8 and three
// lights, slots 0-2 are set and 3-7 switched off, so none stays lit from an earlier call.
void kcGraphicsDeviceD3D::SetLights(const KcCompactArray<E::sLight>& lights)
{
    if (!m_device) {
        return;
    }
    const unsigned limit = MaxActiveLights();
    const unsigned n = std::min(lights.Count(), limit);
    for (unsigned i = 0; i < n; ++i) {
        const E::sLight& l = lights[i];
        Light light;
        switch (l.m_type) {
        case E::sLight::LT_Directional:
        case E::sLight::LT_Directional2:
            light.type = LightType::Directional;
            light.direction = {l.m_direction.x, l.m_direction.y, l.m_direction.z};
            break;
        case E::sLight::LT_Point:
            light.type = LightType::Point;
            light.position = {l.m_position.x, l.m_position.y, l.m_position.z};
            light.range = l.m_range;
            // Point lights share one constant attenuation from the device; the engine light
            // supplies only the range.
            light.attenuation0 = m_light_attenuation;
            break;
        default: light.type = static_cast<LightType>(0); break;
        }
        light.diffuse = {l.m_colour.r, l.m_colour.g, l.m_colour.b, 0.0f};
        m_device->SetLight(i, light);
        m_device->LightEnable(i, true);
    }
    for (unsigned i = n; i < limit; ++i) {
        m_device->LightEnable(i, false);
    }
}

void kcGraphicsDeviceD3D::SetTransform(unsigned kind, const E::tMatrix& matrix)
{
    if (!m_device) {
        return;
    }
    // The engine's three kinds are translated; any other value is passed on as a Direct3D
    // transform number.
    const TransformType type = kind == T_LocalToWorld    ? TransformType::World
                               : kind == T_WorldToCamera ? TransformType::View
                               : kind == T_Projection    ? TransformType::Projection
                                                         : static_cast<TransformType>(kind);
    m_device->SetTransform(type, glint::ToD3DMatrix(matrix));
}

void kcGraphicsDeviceD3D::SetViewport(const E::sViewport& viewport, bool clear_depth)
{
    if (!m_device) {
        return;
    }
    Viewport v;
    // A negative value cast to unsigned would become a huge one, hence the limit at 0.
    v.x = static_cast<uint32_t>(std::max(viewport.m_x, 0));
    v.y = static_cast<uint32_t>(std::max(viewport.m_y, 0));
    v.width = static_cast<uint32_t>(std::max(viewport.m_width, 0));
    v.height = static_cast<uint32_t>(std::max(viewport.m_height, 0));
    m_device->SetViewport(v);
    if (clear_depth) {
        const Rect rect{viewport.m_x, viewport.m_y, viewport.m_x + viewport.m_width, viewport.m_y + viewport.m_height};
        // Resets depth to 1.0, the far end, within the rectangle only; colours are left alone.
        m_device->Clear(1, &rect, kClearZBuffer, 0, 1.0f, 0);
    }
}

// Engine values index the tables; anything out of range is ignored.
void kcGraphicsDeviceD3D::SetCull(E::eCull cull)
{
    if (m_device && static_cast<unsigned>(cull) < 3) {
        RenderState(kRsCullMode, m_table[RS_Cull + cull]);
    }
}

void kcGraphicsDeviceD3D::SetBlend(E::eBlend blend)
{
    if (!m_device || static_cast<unsigned>(blend) > 3) {
        return;
    }
    // The blend factors keep their old values, which have no effect while blending is off.
    if (blend == E::B_None) {
        RenderState(kRsAlphaBlendEnable, 0);
        RenderState(kRsAlphaTestEnable, 0);
        return;
    }
    RenderState(kRsAlphaBlendEnable, 1);
    // Alpha testing goes with blends whose source factor is the source alpha. The table entry is
    // compared, not the blend's name, so the test follows the factor really in use. Without
    // m_alpha_test the state is left as it is.
    if (m_alpha_test) {
        RenderState(kRsAlphaTestEnable,
                    m_table[RS_SourceBlend + blend] == static_cast<uint32_t>(d3d7::Blend::SrcAlpha) ? 1 : 0);
    }
    RenderState(kRsSourceBlend, m_table[RS_SourceBlend + blend]);
    RenderState(kRsDestBlend, m_table[RS_DestBlend + blend]);
}

void kcGraphicsDeviceD3D::SetZTest(E::eZTest test)
{
    if (!m_device || static_cast<unsigned>(test) > 4) {
        return;
    }
    // With the depth buffer disabled Direct3D writes no depth either, whatever SetZWrite has set.
    if (test == E::ZT_None) {
        RenderState(kRsZEnable, kZFalse);
        return;
    }
    RenderState(kRsZEnable, m_table[RS_DepthKind]);
    RenderState(kRsZFunc, m_table[RS_ZFunc + test]);
}

void kcGraphicsDeviceD3D::SetZWrite(bool write)
{
    if (m_device) {
        RenderState(kRsZWriteEnable, write ? 1 : 0);
    }
}

// Modulate multiplies texture and vertex alpha. SelectArg2 takes the second argument alone, which
// ResetSceneState sets to the vertex's diffuse alpha.
void kcGraphicsDeviceD3D::SetUseTextureAlpha(bool use)
{
    if (m_device) {
        StageState(0, kTssAlphaOp, static_cast<uint32_t>(use ? TextureOp::Modulate : TextureOp::SelectArg2));
    }
}

void kcGraphicsDeviceD3D::SetTextureImage(KiTextureImage* image)
{
    if (m_device) {
        BindTexture(0, image);
    }
}

// Callers check m_device first, as it is used here without a test. A null image, or one of another
// class, unbinds the stage.
void kcGraphicsDeviceD3D::BindTexture(unsigned stage, KiTextureImage* image)
{
    auto* texture = KObjectCast<kcTextureImageD3D>(image);
    Surface* surface = texture ? texture->D3DSurface() : nullptr;
    // The surface is compared too: an image gets a new one when the device is made again.
    if (stage >= kStageCount || (image == m_stage_textures[stage] && surface == m_stage_surfaces[stage])) {
        return;
    }
    m_stage_textures[stage] = image;
    m_stage_surfaces[stage] = surface;
    ++m_counters.texture_changes;
    m_device->SetTexture(stage, surface);
    if (!surface) {
        return;
    }
    // The mip filter is set here because it depends on whether the texture has levels. A rebind of
    // the same texture returns above, so a change of use_trilinear shows only at the next real
    // texture change.
    StageState(stage, kTssMipFilter,
               texture->HasMipLevels() ? m_table[RS_MipFilter + (glint::use_trilinear ? 1 : 0)] : kMipNone);
    // A texture bound several times in a frame adds its bytes once. FirstUseInFrame is not called
    // outside developer mode.
    if (KcDeveloperMode::IsEnabled() && texture->FirstUseInFrame(glint::FrameNumber())) {
        ++m_counters.active_texture_count;
        m_counters.active_texture_bytes += static_cast<unsigned>(texture->ByteSize());
    }
}

void kcGraphicsDeviceD3D::SetTextureAddress(E::eTextureAddress u, E::eTextureAddress v)
{
    if (m_device) {
        SetStageAddress(0, 0, u, v);
    }
}

// A mode of 2 wraps coordinates of that direction and leaves the stage's address mode.
void kcGraphicsDeviceD3D::SetStageAddress(unsigned stage, unsigned coordinate_set, E::eTextureAddress u,
                                          E::eTextureAddress v)
{
    // Starting from 0 clears wrapping left by an earlier call. With u = 2 and v = 1 only the V
    // address mode changes, and the set wraps in U.
    uint32_t wrap = 0;
    if (u == 2) {
        wrap |= kWrapU;
    } else if (static_cast<unsigned>(u) < 2) {
        StageState(stage, kTssAddressU, m_address_table[u]);
    }
    if (v == 2) {
        wrap |= kWrapV;
    } else if (static_cast<unsigned>(v) < 2) {
        StageState(stage, kTssAddressV, m_address_table[v]);
    }
    // Direct3D has eight wrap states, one per coordinate set.
    if (coordinate_set < 8) {
        RenderState(kRsWrap0 + coordinate_set, wrap);
    }
}

void kcGraphicsDeviceD3D::SetTextureFilter(E::eTextureFilter filter)
{
    if (m_device) {
        SetStageFilter(0, filter);
    }
}

// One engine filter sets both magnification and minification; the filter between mip levels
// belongs to BindTexture.
void kcGraphicsDeviceD3D::SetStageFilter(unsigned stage, E::eTextureFilter filter)
{
    if (static_cast<unsigned>(filter) < 2) {
        StageState(stage, kTssMagFilter, m_table[RS_MagFilter + filter]);
        StageState(stage, kTssMinFilter, m_table[RS_MinFilter + filter]);
    }
}

// Puts back the plain set-up of one texture multiplied by the vertex colour, with coordinate set 0
// and no texture transform.
void kcGraphicsDeviceD3D::ResetSceneState()
{
    if (!m_device) {
        return;
    }
    StageState(0, kTssTexCoordIndex, 0);
    StageState(0, kTssTextureTransformFlags, kTtfDisable);
    // A disabled colour operation ends the chain of stages, so later stages have no effect.
    StageState(1, kTssColourOp, static_cast<uint32_t>(TextureOp::Disable));
    StageState(1, kTssAlphaOp, static_cast<uint32_t>(TextureOp::Disable));
    StageState(0, kTssColourOp, static_cast<uint32_t>(TextureOp::Modulate));
    StageState(0, kTssColourArg1, kArgTexture);
    StageState(0, kTssColourArg2, kArgDiffuse);
    StageState(0, kTssAlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    StageState(0, kTssAlphaArg2, kArgDiffuse);
    // With lighting off, the colours stored in the vertices are used as they are.
    RenderState(kRsLighting, 0);
    SetTextureImage(nullptr);
}

void kcGraphicsDeviceD3D::EnableFog(bool enable)
{
    if (m_device && m_fog_available) {
        RenderState(kRsFogEnable, enable ? 1 : 0);
    }
}

// Reads the device class's own record of the state and does not ask Direct3D. DrawImmediate relies
// on it to decide whether to send the fog colour.
bool kcGraphicsDeviceD3D::FogEnabled()
{
    return m_device && m_render_states[kRsFogEnable] != 0;
}

void kcGraphicsDeviceD3D::SetFogParameters(const E::sFogParameters& fog)
{
    // Stored even when fog cannot be set now, because DrawImmediate takes its fog colour from
    // here.
    m_fog_parameters = fog;
    if (!m_device || !m_fog_available) {
        return;
    }
    // Render states are 32-bit integers, and these two expect the bits of a float: 1.0 goes as
    // 0x3F800000, where a normal conversion would send 1.
    RenderState(kRsFogStart, std::bit_cast<uint32_t>(fog.m_start));
    RenderState(kRsFogEnd, std::bit_cast<uint32_t>(fog.m_end));
    RenderState(kRsFogColour, glint::PackColour(fog.m_r, fog.m_g, fog.m_b));
}

// The fill mode applies to everything drawn afterwards, until one of the other two fill methods
// changes it.
void kcGraphicsDeviceD3D::SetPointFill()
{
    if (m_device) {
        RenderState(kRsFillMode, kFillPoint);
    }
}

void kcGraphicsDeviceD3D::SetSolidFill()
{
    if (m_device) {
        RenderState(kRsFillMode, kFillSolid);
    }
}

void kcGraphicsDeviceD3D::SetWireframeFill()
{
    if (m_device) {
        RenderState(kRsFillMode, kFillWireframe);
    }
}
