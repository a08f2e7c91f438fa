// Shaders: pass selection over the pattern table, the patterns' stage and
// blend set-ups, and their validation on each new device.
#include "drivers/glint/ShaderD3D.h"

#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/SurfaceD3D.h"
#include "drivers/glint/Trace.h"
#include "drivers/glint/VectorMaths.h"
#include "drivers/glintmessages/Messages.h"
#include "engine/render/TextureImage.h"

#include <cctype>
#include <cmath>
#include <cstring>

KM_DEFINE_CLASS(kcShaderD3D, KiShader);

using namespace d3d7;
using glint::Trace;

namespace
{

// A pattern's spelling in the form SelectPasses builds, the layers it consumes, and the blend
// stages and simultaneous textures the device must offer for it.
struct sPatternInfo
{
    const char* code;
    unsigned layers, stages, textures;
};

// Indexed by ePattern, so the order must follow the enum. The first match wins, so St has to come
// after StMt and StM, which it would otherwise cut short.
const sPatternInfo patterns[kcShaderD3D::P_Count] = {
    {"StMt", 2, 2, 2}, {"StM", 2, 1, 1}, {"St", 1, 1, 1}, {"At", 1, 1, 1}, {"Mt", 1, 1, 1},
    {"Rt", 1, 1, 1},   {"Dt", 1, 1, 1},  {"A", 1, 0, 0},  {"M", 1, 0, 0},  {"R", 1, 0, 0}};

// Shared by all shaders: the first selection on a device validates for the rest, until OnMessage
// clears the flag.
bool validated = false;
// While validating, set-ups take a fixed light and camera instead of the engine's.
bool validating = false;
uint32_t specular_operation = static_cast<uint32_t>(TextureOp::Modulate);

// Dereferences without a check, so BeginDraw, which tests g_p_gd, has to succeed before SetUpPass
// is called.
kcGraphicsDeviceD3D& Gd()
{
    return *g_p_gd;
}

ColourValue Colour(float r, float g, float b, float a)
{
    return {r, g, b, a};
}

// The result must not overlap an input, since out[0] is written before a[0] and b[0] are read.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The first directional light of the engine, in camera space.
bool CameraSpaceLight(float* direction)
{
    if (validating) {
        direction[0] = direction[1] = 0.0f;
        direction[2] = 1.0f;
        return true;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const KcGraphicsEngine::sLightList& lights = engine.Lights();
    for (unsigned i = 0; i < lights.m_count && i < KcGraphicsEngine::sLightList::max_lights; ++i) {
        const KcGraphicsEngine::sLight& light = lights.m_lights[i];
        if (light.m_type == KcGraphicsEngine::sLight::LT_Directional ||
            light.m_type == KcGraphicsEngine::sLight::LT_Directional2) {
            KcGraphicsEngine::tVector l = light.m_direction;
            // Only the rotation applies, as a direction has no position. The work is done on a
            // copy, leaving the engine's light as it was.
            l *= engine.WorldToCamera().Rotation();
            direction[0] = l.x;
            direction[1] = l.y;
            direction[2] = l.z;
            return true;
        }
    }
    // Without a directional light SetUp refuses the specular patterns, and their passes draw
    // nothing.
    return false;
}

}

namespace glint
{

// Maps a camera-space reflection vector r to s = 0.5 + r.u and t = 0.5 + r.v,
// with u and v halved unit vectors across the light.
Matrix ReflectionMatrix(const float* light)
{
    // An axis parallel to the light gives a zero cross product, so the next one is tried. Light
    // (1, 0, 0) fails with x, and y then gives u = (0, 0, 1).
    static const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float u[3] = {0, 0, 0}, v[3];
    for (const float* axis : axes) {
        Cross(light, axis, u);
        if (ApproxLength(u[0], u[1], u[2]) >= KMathEpsilon) {
            break;
        }
    }
    Cross(light, u, v);
    ApproxNormalise(u);
    ApproxNormalise(v);
    Matrix m;
    // The halves bring a dot product of -1..1 into 0..1 once 0.5 is added. Light (0, 0, 1) gives u
    // = (0, 1, 0) and v = (-1, 0, 0), so s = 0.5 + 0.5 * r.y and t = 0.5 - 0.5 * r.x; a reflection
    // along the light lands on the texture's centre.
    for (int i = 0; i < 3; ++i) {
        m.m[i][0] = 0.5f * u[i];
        m.m[i][1] = 0.5f * v[i];
        m.m[i][2] = m.m[i][3] = 0.0f;
    }
    m.m[3][0] = m.m[3][1] = 0.5f;
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}

// Object-space bounds mapped once onto the texture, along the two axes
// across the average normal.
Matrix PlanarMatrix(const Matrix& camera_to_object, const KcBounds& bounds, const float* normal)
{
    // Without valid bounds the box is taken as -1..1 on each axis.
    float low[3] = {-1, -1, -1}, extent[3] = {2, 2, 2};
    if (bounds.IsValid()) {
        const KcGenericVector<float>&min = bounds.Min(), &max = bounds.Max();
        low[0] = min.x, low[1] = min.y, low[2] = min.z;
        extent[0] = max.x - min.x, extent[1] = max.y - min.y, extent[2] = max.z - min.z;
    }
    const float nx = std::fabs(normal[0]), ny = std::fabs(normal[1]), nz = std::fabs(normal[2]);
    // Picks the axis where the normal is largest: z only when it beats both others, and x on a tie
    // with y. Normal (0, 0.2, 0.9) gives 2, so the texture lies across x and y.
    const int projection = std::max(nx, ny) < nz ? 2 : ny <= nx ? 0 : 1;
    const int a = projection == 0 ? 1 : 0, b = projection == 2 ? 1 : 2;
    // The longer of the two axes runs along s. With z dropped and extents x = 4, y = 2, s is x and
    // t is y; equal extents give s to b.
    const int s = extent[a] > extent[b] ? a : b;
    const int t = s == a ? b : a;
    // Moves the box to 0..1 on each axis. Bounds 2..6 give scale 0.25 and offset -0.5, so 2 maps
    // to 0 and 6 to 1.
    Matrix place;
    for (int i = 0; i < 3; ++i) {
        // A flat box keeps its one texel row rather than dividing by zero.
        const float scale = extent[i] > KMathEpsilon ? 1.0f / extent[i] : 1.0f;
        place.m[i][i] = scale;
        place.m[3][i] = -low[i] * scale;
    }
    // Copies axis s into the first output coordinate and axis t into the second, dropping the
    // third. The matrix is cleared first so that nothing else leaks through.
    Matrix select;
    std::memset(select.m, 0, sizeof select.m);
    select.m[s][0] = 1.0f;
    select.m[t][1] = 1.0f;
    select.m[3][3] = 1.0f;
    // Translations sit in row 3, so points are row vectors and the leftmost matrix acts first:
    // camera to object, then into the unit box, then the choice of axes.
    return raster::Multiply(raster::Multiply(camera_to_object, place), select);
}

}

kcShaderD3D::~kcShaderD3D() = default;

// Takes ownership of the layer and ignores null. The passes are rebuilt at the next BeginDraw, not
// here.
void kcShaderD3D::AddLayer(cLayer* layer)
{
    if (layer) {
        m_layers.emplace_back(layer);
        m_stale = true;
    }
}

KiShader::cLayer* kcShaderD3D::Layer(unsigned index)
{
    return index < m_layers.size() ? m_layers[index].get() : nullptr;
}

const KiShader::cLayer* kcShaderD3D::Layer(unsigned index) const
{
    return index < m_layers.size() ? m_layers[index].get() : nullptr;
}

void kcShaderD3D::OnMessage(KcPtr<KmBase> message)
{
    if (!message || !message->IsKindOf(kmGlint::m_kmGlint_id)) {
        KcObject::OnMessage(message);
        return;
    }
    // Pass selection depends on the device's limits, so both this shader's passes and the shared
    // validation are dropped with the device.
    if (message->IsKindOf(kmAboutToDestroyDevice::m_kmAboutToDestroyDevice_id)) {
        m_stale = true;
        validated = false;
    }
}

// Spells the layers as a string, one operator letter each plus t if textured, then covers it left
// to right with the first pattern that fits. StMt takes one pass on a device with two stages and
// two textures. With one of each, StMt needs too much, StM is refused because a t follows, and St
// and then Mt make two passes.
void kcShaderD3D::SelectPasses()
{
    if (!validated) {
        Validate();
    }
    std::string code;
    for (const auto& layer : m_layers) {
        // The unsigned cast sends negative operators the same way as those past O_D: to B, which
        // no pattern contains.
        code += static_cast<unsigned>(layer->Operator()) <= cLayer::O_D ? "RAMSD"[layer->Operator()] : 'B';
        if (layer->Texture().Image()) {
            code += 't';
        }
    }
    const DeviceDesc& desc = Gd().DeviceDescription();
    m_passes.clear();
    m_additive_passes = 0;
    size_t at = 0;
    unsigned layer = 0;
    while (at < code.size()) {
        bool found = false;
        for (int p = 0; p < P_Count && !found; ++p) {
            const sPatternInfo& info = patterns[p];
            const size_t length = std::strlen(info.code);
            // The lowercase test keeps a pattern from ending in the middle of a layer: without it
            // M would match the start of Mt and lose the texture.
            found = desc.maxTextureBlendStages >= info.stages && desc.maxSimultaneousTextures >= info.textures &&
                    code.compare(at, length, info.code) == 0 &&
                    !(at + length < code.size() && std::islower(static_cast<unsigned char>(code[at + length])));
            if (found) {
                m_passes.push_back({static_cast<ePattern>(p), layer});
                m_additive_passes += std::strchr(info.code, 'A') ? 1 : 0;
                layer += info.layers;
                at += length;
            }
        }
        // No pattern fits, as with an S or D layer without a texture. The layer is skipped
        // together with its t, so the layer index and the string position stay in step.
        if (!found) {
            ++layer;
            ++at;
            while (at < code.size() && std::islower(static_cast<unsigned char>(code[at]))) {
                ++at;
            }
        }
    }
    m_stale = false;
}

bool kcShaderD3D::BeginDraw(kcSurfaceD3D& surface)
{
    (void)surface;
    // Device and visibility are checked before any state is touched; the selection below needs the
    // device too.
    if (std::fabs(m_alpha) < KMathEpsilon || !g_p_gd || !g_p_gd->D3DDevice()) {
        return false;
    }
    if (m_stale) {
        SelectPasses();
    }
    kcGraphicsDeviceD3D& gd = Gd();
    gd.RenderState(kRsCullMode, kCullCCW);
    gd.RenderState(kRsLighting, 1);
    if ((m_flags & F_NoZTest) || !KiShader::GlobalZTest()) {
        gd.RenderState(kRsZEnable, kZFalse);
        gd.RenderState(kRsZWriteEnable, 0);
    } else {
        gd.RenderState(kRsZEnable, gd.TableEntry(kcGraphicsDeviceD3D::RS_DepthKind));
        // A translucent shader leaves depth unwritten, so it does not hide what is drawn behind it
        // later.
        gd.RenderState(kRsZWriteEnable, m_alpha >= 1.0f ? 1 : 0);
        // Equal depth has to pass, because the later passes draw the same triangles again over the
        // first.
        gd.RenderState(kRsZFunc, static_cast<uint32_t>(CompareFunc::LessEqual));
    }
    m_first_pass = true;
    return true;
}

bool kcShaderD3D::SetUpPass(unsigned pass, kcSurfaceD3D& surface)
{
    if (pass >= m_passes.size()) {
        return false;
    }
    // A reflection or planar pass leaves its texture transform switched on. Clearing the stages
    // here lets SetUp enable only what its pattern needs.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        Gd().StageState(stage, kTssTextureTransformFlags, kTtfDisable);
    }
    const bool drawn = SetUp(m_passes[pass].pattern, m_passes[pass].first_layer, surface, m_first_pass);
    // The flag falls only once a pass has really drawn. If the first pass is refused, say for want
    // of a light, the next one takes over the opaque first-pass blending.
    if (drawn) {
        m_first_pass = false;
    }
    return drawn;
}

namespace
{

// Blending on with the given factors; alpha testing follows the device's use of it.
void BlendOn(Blend source, Blend target, bool alpha_test = true)
{
    kcGraphicsDeviceD3D& gd = Gd();
    gd.RenderState(kRsAlphaBlendEnable, 1);
    gd.RenderState(kRsAlphaTestEnable, alpha_test && gd.AlphaTestInUse() ? 1 : 0);
    gd.RenderState(kRsSourceBlend, static_cast<uint32_t>(source));
    gd.RenderState(kRsDestBlend, static_cast<uint32_t>(target));
}

void BlendOff()
{
    Gd().RenderState(kRsAlphaBlendEnable, 0);
    Gd().RenderState(kRsAlphaTestEnable, 0);
}

// The first argument is the texture for both colour and alpha. Callers choose the second: the lit
// diffuse colour at stage 0, the previous stage's result after it.
void StageOps(uint32_t stage, TextureOp colour, uint32_t colour_arg2, TextureOp alpha, uint32_t alpha_arg2)
{
    kcGraphicsDeviceD3D& gd = Gd();
    gd.StageState(stage, kTssColourOp, static_cast<uint32_t>(colour));
    gd.StageState(stage, kTssColourArg1, kArgTexture);
    gd.StageState(stage, kTssColourArg2, colour_arg2);
    gd.StageState(stage, kTssAlphaOp, static_cast<uint32_t>(alpha));
    gd.StageState(stage, kTssAlphaArg1, kArgTexture);
    gd.StageState(stage, kTssAlphaArg2, alpha_arg2);
}

// A disabled colour operation ends the texture cascade, so the stages above need no reset of their
// own.
void DisableStage(uint32_t stage)
{
    Gd().StageState(stage, kTssColourOp, static_cast<uint32_t>(TextureOp::Disable));
    Gd().StageState(stage, kTssAlphaOp, static_cast<uint32_t>(TextureOp::Disable));
}

// Selects the layer's plain coordinate set. TextureTransform overwrites that same state with a
// generated source, so it has to be called after this.
void LayerTexture(uint32_t stage, const KiShader::cLayer& layer)
{
    kcGraphicsDeviceD3D& gd = Gd();
    const KcGraphicsEngine::sTexture& texture = layer.Texture();
    gd.BindTexture(stage, texture.Image());
    gd.StageState(stage, kTssTexCoordIndex, layer.TexCoordSet());
    gd.SetStageAddress(stage, layer.TexCoordSet(), texture.m_address_u, texture.m_address_v);
    gd.SetStageFilter(stage, texture.m_filter);
}

void TexturedStage0(const KiShader::cLayer& layer)
{
    LayerTexture(0, layer);
    StageOps(0, TextureOp::Modulate, kArgDiffuse, TextureOp::Modulate, kArgDiffuse);
    DisableStage(1);
}

void TextureTransform(uint32_t stage, uint32_t source, unsigned coordinate_set, const Matrix& matrix)
{
    kcGraphicsDeviceD3D& gd = Gd();
    // The generated source and the coordinate set share one state value, the set's index in the
    // low bits.
    gd.StageState(stage, kTssTexCoordIndex, source | coordinate_set);
    gd.StageState(stage, kTssTextureTransformFlags, kTtfCount2);
    gd.D3DDevice()->SetTransform(static_cast<TransformType>(static_cast<uint32_t>(TransformType::Texture0) + stage),
                                 matrix);
}

// The generated coordinates start as camera-space positions, so the matrix first takes them back
// to object space. That keeps the texture fixed to the object as the camera moves.
void PlanarCoordinates(uint32_t stage, const KiShader::cLayer& layer, kcSurfaceD3D& surface)
{
    const Matrix camera_to_object =
        validating ? Matrix() : glint::ToD3DMatrix(KcGraphicsEngine::Instance().CameraToLocal());
    const Matrix matrix = glint::PlanarMatrix(camera_to_object, surface.Bounds(), surface.AverageNormal());
    TextureTransform(stage, kTciCameraSpacePosition, layer.TexCoordSet(), matrix);
}

}

// Sets material, blending and stages for one pass, and returns false when the pass would draw
// nothing. Both layers of a pair fold into one material, so their tints and alphas are multiplied:
// alphas 0.5 and 0.5 give 0.25.
bool kcShaderD3D::SetUp(ePattern pattern, unsigned first, kcSurfaceD3D& surface, bool first_pass)
{
    const bool pair = patterns[pattern].layers == 2;
    if (first + (pair ? 1 : 0) >= m_layers.size()) {
        return false;
    }
    const cLayer& layer = *m_layers[first];
    const cLayer* second = pair ? m_layers[first + 1].get() : nullptr;
    // Specular patterns leave out the shader's opacity, so highlights keep their strength while
    // the rest of the surface fades.
    const bool specular = pattern == P_St || pattern == P_StM || pattern == P_StMt;
    float a = layer.Alpha() * (specular ? 1.0f : m_alpha);
    KcColour c = layer.Tint();
    if (second) {
        a *= second->Alpha();
        c = KcColour(c.r * second->Tint().r, c.g * second->Tint().g, c.b * second->Tint().b);
    }
    if (std::fabs(a) < KMathEpsilon) {
        return false;
    }
    float light[3];
    if (specular && !CameraSpaceLight(light)) {
        return false;
    }
    kcGraphicsDeviceD3D& gd = Gd();
    Material material;
    // A self-illuminated layer puts its colour in the emissive term, where lights do not affect
    // it. Specular and P_Dt passes ignore the flag.
    const bool emissive = !specular && pattern != P_Dt && layer.Flags().IsSet(cLayer::F_SelfIlluminated);
    (emissive ? material.emissive : material.diffuse) = Colour(c.r, c.g, c.b, a);
    // Lighting takes the output alpha from the diffuse material, so it is needed even when the
    // colour went to emissive.
    material.diffuse.a = a;
    const bool opaque = first_pass && m_alpha == 1.0f;
    const bool multiply = pattern == P_M || pattern == P_Mt;
    // A multiplying layer drawn first has no earlier pass to darken, so it is drawn with black
    // diffuse and emissive colours instead.
    if (opaque && multiply) {
        material.emissive = Colour(0, 0, 0, a);
        material.diffuse = Colour(0, 0, 0, a);
    }
    gd.D3DDevice()->SetMaterial(material);
    // This pattern blends even as an opaque first pass: a zero target factor scales the colour by
    // its alpha and ignores what the buffer held.
    if (pattern == P_R) {
        opaque ? BlendOn(Blend::SrcAlpha, Blend::Zero) : BlendOn(Blend::SrcAlpha, Blend::InvSrcAlpha);
    } else if (opaque) {
        BlendOff();
    } else if (multiply) {
        // The target is multiplied by the source colour. Source alpha plays no part in that, so
        // alpha testing stays off.
        BlendOn(Blend::Zero, Blend::SrcColour, false);
    } else if (pattern == P_Rt || pattern == P_Dt) {
        BlendOn(Blend::SrcAlpha, Blend::InvSrcAlpha);
    } else {
        BlendOn(Blend::SrcAlpha, Blend::One);
    }
    switch (pattern) {
    case P_A:
    case P_M:
    case P_R: DisableStage(0); break;
    case P_At:
    case P_Mt:
    case P_Rt: TexturedStage0(layer); break;
    case P_Dt:
        TexturedStage0(layer);
        PlanarCoordinates(0, layer, surface);
        break;
    case P_St:
        TexturedStage0(layer);
        TextureTransform(0, kTciCameraSpaceReflection, layer.TexCoordSet(), glint::ReflectionMatrix(light));
        break;
    // The second layer has no texture, so its whole contribution is the tint and alpha already
    // folded into the material.
    case P_StM:
        LayerTexture(0, layer);
        TextureTransform(0, kTciCameraSpaceReflection, layer.TexCoordSet(), glint::ReflectionMatrix(light));
        StageOps(0, static_cast<TextureOp>(specular_operation), kArgDiffuse, TextureOp::Modulate, kArgDiffuse);
        DisableStage(1);
        break;
    // Stage 0 lights the reflection texture and stage 1 multiplies it by the second layer's
    // texture. The chosen specular operation sits in stage 1 alone, so a doubling happens once.
    case P_StMt:
        LayerTexture(0, layer);
        TextureTransform(0, kTciCameraSpaceReflection, layer.TexCoordSet(), glint::ReflectionMatrix(light));
        StageOps(0, TextureOp::Modulate, kArgDiffuse, TextureOp::Modulate, kArgDiffuse);
        LayerTexture(1, *second);
        StageOps(1, static_cast<TextureOp>(specular_operation), kArgCurrent, TextureOp::Modulate, kArgCurrent);
        DisableStage(2);
        break;
    default: return false;
    }
    return true;
}

// Runs each pattern's set-up on a scratch shader and asks the device about the resulting state.
// The outcome goes to the trace only; SelectPasses goes by the device's limits.
void kcShaderD3D::Validate()
{
    kcGraphicsDeviceD3D& gd = Gd();
    Trace(3, "Validating shader setup functions...\n");
    validating = true;
    KiTextureImage* texture =
        gd.CreateTextureImage("texture:/default", "", KcGraphicsEngine::TT_Colour, KcGraphicsEngine::TQ_Normal, false);
    kcShaderD3D shader;
    for (int i = 0; i < 4; ++i) {
        auto* layer = new cLayer(cLayer::O_A);
        layer->SetTexture(KcGraphicsEngine::sTexture(texture));
        shader.AddLayer(layer);
    }
    kcSurfaceD3D surface;
    for (int p = 0; p < P_Count; ++p) {
        const sPatternInfo& info = patterns[p];
        Trace(3, "Attempting to validate pattern \"%s\"\n", info.code);
        Trace(3, "Pattern uses %d stages and %d textures to render %d layers\n", info.stages, info.textures,
              info.layers);
        bool valid = true;
        // SetUp picks different blending for a first and a later pass, so a pattern counts as
        // valid only if both succeed.
        for (const bool first : {true, false}) {
            Trace(3, first ? "Validating as first pass...\n" : "Validating as later pass...\n");
            // Validation calls SetUp directly, so the states that BeginDraw and SetUpPass would
            // have set are repeated here.
            gd.RenderState(kRsCullMode, kCullCCW);
            gd.RenderState(kRsLighting, 1);
            gd.RenderState(kRsZEnable, gd.TableEntry(kcGraphicsDeviceD3D::RS_DepthKind));
            gd.RenderState(kRsZFunc, static_cast<uint32_t>(CompareFunc::LessEqual));
            gd.RenderState(kRsZWriteEnable, first ? 1 : 0);
            for (uint32_t stage = 0; stage < 4; ++stage) {
                gd.StageState(stage, kTssTextureTransformFlags, kTtfDisable);
            }
            if (!shader.SetUp(static_cast<ePattern>(p), 0, surface, first)) {
                valid = false;
                continue;
            }
            Trace(3, "Shader setup function succeeded\n");
            uint32_t passes = 0;
            // The device judges the state currently set, so this has to follow the set-up
            // directly.
            const Result result = gd.D3DDevice()->ValidateDevice(&passes);
            if (Succeeded(result)) {
                Trace(2, "ValidateDevice succeeded\n");
            } else {
                Trace(2, "ValidateDevice failed (%s)\n", glint::ResultText(result));
                valid = false;
            }
        }
        if (valid) {
            Trace(3, "Pattern \"%s\" is valid for this device\n", info.code);
        } else {
            Trace(2, "WARNING: Pattern \"%s\" is not valid for this device\n", info.code);
        }
    }
    validating = false;
    Trace(3, "Validation complete\n");
    // Set even when patterns failed, so that the work is done once per device and not at each
    // selection.
    validated = true;
    ChooseTextureOperations();
}

void kcShaderD3D::ChooseTextureOperations()
{
    Trace(3, "Choosing texture operations...\n");
    // Starts again from the plain operation, so a doubling chosen for an earlier device does not
    // carry over to one without it.
    specular_operation = static_cast<uint32_t>(TextureOp::Modulate);
    if (glint::use_modulate_2x && (Gd().DeviceDescription().textureOpCaps & kOpModulate2x)) {
        Trace(3, "Using D3DTOP_MODULATE2X for specular highlights\n");
        specular_operation = static_cast<uint32_t>(TextureOp::Modulate2x);
    }
    Trace(3, "Texture operations selected\n");
}
