/*
 * Draws the interface's sliding bars: a dark band with lit edges, scrolling detail, running glyph
 * columns, a glow that trails the pointer and, on the player base screen, a button that steps
 * through dioramas. Textures, sounds and font are shared by the bars and live between the first
 * Create and the last Destroy. Tick moves a bar towards its targets; Render or RenderPair then
 * passes bars to RenderLayers, which draws layer by layer. Within a layer the bars add quads to
 * one shared triangle list, which DrawQuads has to close before the texture or blend changes.
 */
#include "game/frontend/ShadyBar.h"

#include "engine/app/Game.h"
#include "engine/app/SoundDevice.h"
#include "engine/gui/Font.h"
#include "engine/gui/Mouse.h"
#include "engine/render/TextureImage.h"
#include "engine/render/VertexWriter.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/core/DebugFont.h"
#include "game/frontend/PlayerBaseScreen.h"
#include "game/frontend/WindowAvatar.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef KcGraphicsEngine E;

constexpr float depth = 0.1f;
// The glyph sheet of the flybys: eight columns of 16 pixels, 128 pixels tall.
constexpr float flyby_sheet = 128.0f;
const char* const bar_font = "font:/fonts/square721 bdex bt_8pt";
// The base's button: its label box and icon in pixels, the icon's cell on the
// GUI sheet.
constexpr int label_width = 160;
constexpr int label_height = 19;
constexpr float icon_size = 19.0f;
// Measured from the button's left: the leader line starts at the icon's right edge, 19, and ends
// at the label, 42.
constexpr float leader_start = 19.0f;
constexpr float label_offset = 42.0f;
constexpr float inactive_alpha = 0.6f;
constexpr int label_border = 7;

// The player base whose current diorama the button names, when the game's
// current screen is the base and the diorama has a name.
qcSPPlayerBaseScreen* BaseWithDiorama()
{
    const KcGame* game = KObjectCast<KcGame>(KcApp::Instance());
    const KiScreen* current = game ? game->CurrentScreen() : nullptr;
    qcSPPlayerBaseScreen* base = qcSPPlayerBaseScreen::Instance();
    // That the base exists is not enough: the screen now showing must be of its class as well.
    if (!current || !current->IsKindOf(qcSPPlayerBaseScreen::StaticClass()) || !base ||
        base->CurrentDioramaName().IsEmpty()) {
        return nullptr;
    }
    return base;
}

// An object global is no number, and reading it would copy its object.
int ScriptInt(const char* name)
{
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    return globals.HoldsObject(name) ? 0 : globals.Access(name).m_int;
}

E::sTexture LoadTexture(const char* url, E::eTextureAddress address)
{
    return E::sTexture(KcString(url), KcString(), address, address, E::TT_Colour, E::TF_Linear, E::TQ_High, false);
}

// Null without a sound device, which Play accepts, so callers need no test. The sounds kept by
// Create are deleted in Destroy.
KiSound* LoadSound(const char* url)
{
    KiSoundDevice* device = KiSoundDevice::Instance();
    return device ? device->CreateSound(KiSound::K_2D, KcString(url), KiSound::C_Effects) : nullptr;
}

void Play(KiSound* sound)
{
    if (sound) {
        sound->Play(0);
    }
}

// Towards the target by at most step, never past it.
template<class T>
T Approach(T value, T target, T step)
{
    // From 90 towards 100 by 25 gives min(115, 100) = 100; from 100 towards 40 by 25 gives 75. A
    // value already at its target takes the second branch and stays.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Without an image the width is 0; AddDetail raises that to 1 before dividing, and a glow quad of
// no size is refused by Clip.
float ImageWidth(const E::sTexture& texture)
{
    return texture.Image() ? static_cast<float>(texture.Image()->Width()) : 0.0f;
}

float ImageHeight(const E::sTexture& texture)
{
    return texture.Image() ? static_cast<float>(texture.Image()->Height()) : 0.0f;
}
}  // namespace

const KcColour qcShadyBar::m_bar_colour(0.0f, 0.0f, 0.0f);
const KcColour qcShadyBar::m_detail_colour(1.0f, 0.74902f, 0.0f);
const KcColour qcShadyBar::m_glow_colour(1.0f, 0.74902f, 0.0f);

E::sTexture qcShadyBar::m_detail_texture;
E::sTexture qcShadyBar::m_glow_texture;
E::sTexture qcShadyBar::m_text_flyby_texture;
E::sTexture qcShadyBar::m_gui_texture;
KcFont* qcShadyBar::m_p_font = nullptr;
KiSound* qcShadyBar::m_p_expand = nullptr;
KiSound* qcShadyBar::m_p_contract = nullptr;

// Calls of Create not yet matched by Destroy; the shared resources are loaded when it leaves 0 and
// freed when it returns there.
unsigned qcShadyBar::m_holders = 0;
// Whether the engine's triangle list has been begun and not ended. It is static because several
// bars fill the same list.
bool qcShadyBar::m_quads_open = false;

// HasFlybys knows the vertical bar by its address, so a copy of it would not pass for it.
qcShadyBar qcShadyBar::m_vertical;
qcShadyBar qcShadyBar::m_horizontal;
qcShadyBar qcShadyBar::m_rhs;

void qcShadyBar::Create()
{
    if (m_holders++ != 0) {
        return;
    }
    // Tiled, because the scrolling coordinates of AddDetail run past 1 and must repeat; the glow
    // is clamped so that its edges do not wrap round.
    m_detail_texture = LoadTexture("texture:/images/gui/bar_detail", E::TA_Tile);
    m_glow_texture = LoadTexture("texture:/images/gui/cursor_glow", E::TA_Clamp);
    m_text_flyby_texture = LoadTexture("texture:/images/gui/text_flybys", E::TA_Tile);
    m_gui_texture = LoadTexture("texture:/images/gui/gui", E::TA_Tile);
    m_p_expand = LoadSound("sound:/audio/gui/expand");
    m_p_contract = LoadSound("sound:/audio/gui/contract");
    m_p_font = QLoadDebugFont(bar_font);
}

void qcShadyBar::Destroy()
{
    // A Destroy without a Create frees nothing another holder still uses.
    if (m_holders == 0 || --m_holders != 0) {
        return;
    }
    for (E::sTexture* texture : {&m_detail_texture, &m_glow_texture, &m_text_flyby_texture, &m_gui_texture}) {
        texture->SetImage(nullptr);
    }
    QReleaseDebugFont(m_p_font);
    // Nulled after release, because DrawButton and Play take null to mean that there is nothing to
    // use.
    m_p_font = nullptr;
    delete m_p_expand;
    m_p_expand = nullptr;
    delete m_p_contract;
    m_p_contract = nullptr;
}

void qcShadyBarHold::Take()
{
    // One hold counts once, however often it is taken, so repeated calls from the same owner keep
    // the count balanced.
    if (!m_held) {
        m_held = true;
        qcShadyBar::Create();
    }
}

void qcShadyBarHold::Release()
{
    if (m_held) {
        m_held = false;
        qcShadyBar::Destroy();
    }
}

void qcShadyBar::SetTargetWidth(int width)
{
    if (width == m_target_width) {
        return;
    }
    // The cue compares the new target with the old one, not with the width on screen, so it is
    // chosen before the target is overwritten. A bar halfway through opening that is told to close
    // plays the contract sound.
    KiSound* cue = width > m_target_width ? m_p_expand : m_p_contract;
    m_target_width = width;
    Play(cue);
}

bool qcShadyBar::IsMoving() const
{
    // Width and height are whole pixels and compared exactly; the opacity is a float and counts as
    // arrived within a millionth.
    return m_width != m_target_width || m_height != m_target_height || std::fabs(m_target_opacity - m_opacity) >= 1e-6f;
}

void qcShadyBar::Tick()
{
    const float dt = KnTimeWin32::AppDeltaTimeSeconds();
    // Whole pixels, shared by width and height: 0.02 seconds at a speed of 420 make 8.4, so 8. The
    // opacity moves in fractions at its own speed.
    const int step = static_cast<int>(dt * m_speed);
    m_width = Approach(m_width, m_target_width, step);
    m_height = Approach(m_height, m_target_height, step);
    m_opacity = Approach(m_opacity, m_target_opacity, dt * m_fade_speed);
}

KcRect<float> qcShadyBar::Band() const
{
    // A right-hand bar hangs from its right edge: with m_x 800 and width 120 it covers 680 to 800
    // and grows leftwards. The others begin at m_x and grow to the right.
    const float left = static_cast<float>(IsRightHand() ? m_x - m_width : m_x);
    const float top = static_cast<float>(m_y);
    return {left, top, left + static_cast<float>(m_width), top + static_cast<float>(m_height)};
}

bool qcShadyBar::Visible() const
{
    // Testing for exact zero works because Approach ends on the target itself, not beside it.
    return m_width != 0 && m_height != 0 && m_opacity != 0.0f;
}

void qcShadyBar::Render(bool glow, bool button)
{
    if (Visible()) {
        qcShadyBar* const bars[] = {this};
        RenderLayers(bars, glow, button);
    }
}

void qcShadyBar::RenderPair(qcShadyBar& first, qcShadyBar& second, bool glow, bool button)
{
    // A bar's layers stay inside its band; with a pixel between the bands,
    // no pixel of one is blended over the other's, whatever their order.
    const KcRect<float> a = first.Band(), b = second.Band();
    // One axis with a gap is enough: bands from 0 to 100 and from 101 to 200 are apart, while a
    // second band that starts at 100 is not.
    const bool apart =
        a.right + 1.0f <= b.left || b.right + 1.0f <= a.left || a.bottom + 1.0f <= b.top || b.bottom + 1.0f <= a.top;
    // The base's button is drawn beside its bar, over whatever lies there.
    if (!first.Visible() || !second.Visible() || !apart || (button && BaseWithDiorama())) {
        first.Render(glow, button);
        second.Render(glow, button);
        return;
    }
    qcShadyBar* const bars[] = {&first, &second};
    // No button here: either none was asked for or there is no diorama to name, and DrawButton
    // would draw nothing.
    RenderLayers(bars, glow, false);
}

void qcShadyBar::RenderLayers(std::span<qcShadyBar* const> bars, bool glow, bool button)
{
    E& engine = E::Instance();
    // Pop at the end brings these groups back, so the settings made below do not leak into what is
    // drawn next. There must be no return in between.
    engine.Push(E::D_TransformGroup | E::D_PolygonGroup | E::D_FogEnabled);
    engine.SetPixelState();
    engine.EnableFog(false);
    // This blend lets the band darken what lies behind it. The layers after it add light on top,
    // so the band has to come first.
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetTextureImage(nullptr);
    engine.SetColour(m_bar_colour);
    DrawLayer(engine, bars, &qcShadyBar::AddBand);
    engine.SetBlend(E::B_AlphaPlusOne);
    engine.SetColour(m_detail_colour);
    DrawLayer(engine, bars, &qcShadyBar::AddEdges);
    engine.SetTexture(m_detail_texture);
    DrawLayer(engine, bars, &qcShadyBar::AddDetail);
    if (std::any_of(bars.begin(), bars.end(), [](const qcShadyBar* bar) { return bar->HasFlybys(); })) {
        engine.SetTexture(m_text_flyby_texture);
        engine.SetColour(m_detail_colour);
        DrawLayer(engine, bars, &qcShadyBar::AddFlybys);
    }
    // The pointer is recorded even when no glow is drawn, so the trail is current whenever one is,
    // and before AddGlow, so the newest position is in it.
    for (qcShadyBar* bar : bars) {
        bar->TrailPointer();
    }
    if (glow) {
        engine.SetTexture(m_glow_texture);
        engine.SetColour(m_glow_colour);
        DrawLayer(engine, bars, &qcShadyBar::AddGlow);
    }
    // Last, because the button sets its own blend, texture filter and line state, which the layers
    // above do not expect.
    if (button) {
        for (qcShadyBar* bar : bars) {
            bar->DrawButton();
        }
    }
    engine.Pop();
}

// The function passed in only adds quads; one DrawQuads then sends those of all the bars given,
// instead of a separate list for each bar.
void qcShadyBar::DrawLayer(E& engine, std::span<qcShadyBar* const> bars, void (qcShadyBar::*add)(E&))
{
    for (qcShadyBar* bar : bars) {
        (bar->*add)(engine);
    }
    DrawQuads(engine);
}

void qcShadyBar::AddBand(E& engine)
{
    AddStill(engine, m_kept_band, &qcShadyBar::MakeBand);
}

void qcShadyBar::AddEdges(E& engine)
{
    AddStill(engine, m_kept_edges, &qcShadyBar::MakeEdges);
}

void qcShadyBar::AddStill(E& engine, tKeptLayer& kept, void (qcShadyBar::*make)(E&))
{
    const E::sVertexState& s = engine.State().m_vertex;
    const E::sViewport& viewport = engine.Viewport();
    // These values decide whether the kept vertices still fit. If a make function comes to read
    // another value that changes between frames, it belongs here too, or old vertices would be
    // drawn.
    const sStillInputs inputs{Band(),           m_opacity,        s.m_r, s.m_g, s.m_b, engine.GlobalAlpha(),
                              viewport.m_width, viewport.m_height};
    // The kept vertices join the open list, so the list is open first.
    OpenQuads(engine);
    kept.Add(engine, inputs, [&] { (this->*make)(engine); });
}

void qcShadyBar::MakeBand(E& engine)
{
    const KcRect<float> band = Band();
    const float a = m_bar_alpha * m_opacity;
    AddQuad(engine, {band.left, band.top, band.right, band.bottom, 0, 0, 0, 0}, {a, a, a, a});
}

void qcShadyBar::MakeEdges(E& engine)
{
    const KcRect<float> band = Band();
    const float a = m_edge_alpha * m_opacity;
    const float w = static_cast<float>(m_edge_width);
    const E::sViewport& viewport = engine.Viewport();
    // A bar as wide as the viewport gets no side edges, and one as tall gets none at top and
    // bottom. The alphas run top left, top right, bottom left, bottom right, so {a, 0, a, 0} is
    // full at the left rim and fades inwards.
    if (m_width < viewport.m_width) {
        AddQuad(engine, {band.left, band.top, band.left + w, band.bottom, 0, 0, 0, 0}, {a, 0, a, 0});
        AddQuad(engine, {band.right - w, band.top, band.right, band.bottom, 0, 0, 0, 0}, {0, a, 0, a});
    }
    if (m_height < viewport.m_height) {
        AddQuad(engine, {band.left, band.top, band.right, band.top + w, 0, 0, 0, 0}, {a, a, 0, 0});
        AddQuad(engine, {band.left, band.bottom - w, band.right, band.bottom, 0, 0, 0, 0}, {0, 0, a, a});
    }
}

void qcShadyBar::AddDetail(E& engine)
{
    const KcRect<float> band = Band();
    const float a = m_detail_alpha * m_opacity;
    // Untextured, the layers keep the picture's scale of one texel a pixel.
    const float su = static_cast<float>(m_width) / std::max(ImageWidth(m_detail_texture), 1.0f);
    // A bar 300 pixels high under a picture of 128 gives 2.34, so the picture repeats and is not
    // stretched.
    const float sv = static_cast<float>(m_height) / std::max(ImageHeight(m_detail_texture), 1.0f);
    const float s = static_cast<float>(KnTimeWin32::AppTime()) * 0.001f;
    const float ua = s / m_u_scroll_rate;
    const float va = -s / m_v_scroll_rate;
    AddQuad(engine, {band.left, band.top, band.right, band.bottom, ua, va, ua + su, va + sv}, {a, a, a, a});
    // The second copy takes half the range, so a texel covers two pixels, and runs backwards in u.
    // It therefore drifts the other way across the bar, and the two do not look like one sliding
    // picture.
    AddQuad(engine, {band.left, band.top, band.right, band.bottom, ua, va, ua - su * 0.5f, va + sv * 0.5f},
            {a, a, a, a});
}

bool qcShadyBar::HasFlybys() const
{
    return this == &m_vertical || IsRightHand();
}

void qcShadyBar::AddFlybys(E& engine)
{
    if (!HasFlybys()) {
        return;
    }
    // Flybys advance while they are drawn and not in Tick, so a bar rendered twice in one frame
    // would move them twice.
    const float dt = KnTimeWin32::AppDeltaTimeSeconds();
    TickFlybys(dt);
    const KcRect<float> band = Band();
    for (sFlyby& flyby : m_flybys) {
        AddFlyby(engine, flyby, dt, band);
    }
}

void qcShadyBar::AddGlow(E& engine)
{
    const KcRect<float> band = Band();
    for (unsigned j = 0; j < glow_count; ++j) {
        // m_glow_index is the next slot to be written, so j = 0 reads the newest entry just before
        // it. With index 0 and, say, 10 slots that is slot 9; glow_count is added first so the
        // unsigned sum does not wrap below zero. Each step back in time loses a tenth of the
        // intensity.
        const sGlow& entry = m_glow[(m_glow_index + glow_count - 1 - j) % glow_count];
        AddGlowQuad(engine, entry.m_x, entry.m_y, (1.0f - 0.1f * static_cast<float>(j)) * entry.m_intensity, band);
    }
}

void qcShadyBar::TickFlybys(float dt)
{
    m_flyby_timer -= dt;
    if (m_flyby_timer >= 0.0f) {
        return;
    }
    LaunchFlyby();
    // The wait is drawn anew even if no slot was free, so that launch is skipped and not made up
    // for.
    m_flyby_timer = KRandomRange(m_min_flyby_time, m_max_flyby_time);
}

void qcShadyBar::LaunchFlyby()
{
    for (unsigned slot = 0; slot < flyby_count; ++slot) {
        sFlyby& flyby = m_flybys[slot];
        // A height of 0 marks a free slot; AddFlyby sets it once the column has left the band.
        if (flyby.m_height != 0.0f) {
            continue;
        }
        flyby.m_height = KRandomRange(m_min_flyby_height, m_max_flyby_height);
        flyby.m_index = static_cast<int>(slot);
        flyby.m_speed = KRandomRange(m_min_flyby_speed, m_max_flyby_speed);
        // The furthest offset at which a column still fits inside the edge: width 120, edge 8 and
        // column 16 give 96. On a narrow bar this falls below the edge width, so the next line
        // swaps the bounds to keep them in order.
        const float m = static_cast<float>(m_width - m_edge_width - m_flyby_cw);
        const float r = m < m_edge_width ? KRandomRange(m, m_edge_width) : KRandomRange(m_edge_width, m);
        const float x = static_cast<float>(m_x) + (IsRightHand() ? -r : r);
        // Rounded down to a whole column so that flybys line up: with columns of 16, an x of 53
        // becomes 48.
        flyby.m_x = std::floor(x / m_flyby_cw) * m_flyby_cw;
        // The bottom starts at 1, so a column 200 high begins at -199 and comes in from above the
        // screen.
        flyby.m_y = 1.0f - flyby.m_height;
        return;
    }
}

void qcShadyBar::AddFlyby(E& engine, sFlyby& flyby, float dt, const KcRect<float>& band)
{
    if (flyby.m_height == 0.0f) {
        return;
    }
    flyby.m_y += dt * flyby.m_speed;
    const float bottom = flyby.m_y + flyby.m_height;
    // The sheet's column changes each time the bottom has moved on by one glyph height, and the
    // slot number keeps flybys at the same height from showing the same one. With glyphs 16 high
    // and 8 slots, bottom 40 in slot 3 gives (2 + 3) % 8 = 5.
    const int cell = (static_cast<int>(bottom / m_flyby_ch) + flyby.m_index) % static_cast<int>(flyby_count);
    const float ua = static_cast<float>(cell) * m_flyby_cw / flyby_sheet;
    sQuad quad{flyby.m_x,
               flyby.m_y,
               flyby.m_x + m_flyby_cw,
               bottom,
               ua,
               flyby.m_y / flyby_sheet,
               ua + m_flyby_cw / flyby_sheet,
               bottom / flyby_sheet};
    // Nothing of the column lies in the band any more, so its slot is freed for LaunchFlyby.
    if (!Clip(band, quad)) {
        flyby.m_height = 0.0f;
        return;
    }
    // Only the bottom corners are lit: the leading end is bright and the tail fades out upwards.
    AddQuad(engine, quad, {0, 0, m_edge_alpha, m_edge_alpha});
}

void qcShadyBar::TrailPointer()
{
    KcMouse* mouse = KcMouse::Instance();
    if (!mouse) {
        return;
    }
    KcPointer& pointer = mouse->Pointer();
    sGlow& entry = m_glow[m_glow_index];
    entry.m_x = static_cast<float>(pointer.XAxis());
    entry.m_y = static_cast<float>(pointer.YAxis());
    // The lowest bit is set while the button is down, which doubles the glow recorded for this
    // position.
    entry.m_intensity = (pointer.Button1() & 1) ? m_glow_alpha * 2.0f : m_glow_alpha;
    m_glow_index = (m_glow_index + 1) % glow_count;
}

void qcShadyBar::AddGlowQuad(E& engine, float x, float y, float a, const KcRect<float>& band)
{
    // The picture's full size reaches out to each side of the pointer, so a picture 32 wide covers
    // 64 pixels.
    const float half_width = ImageWidth(m_glow_texture);
    const float half_height = ImageHeight(m_glow_texture);
    sQuad quad{x - half_width, y - half_height, x + half_width, y + half_height, 0, 0, 1, 1};
    if (!Clip(band, quad)) {
        return;
    }
    AddQuad(engine, quad, {a, a, a, a});
}

void qcShadyBar::DrawButton()
{
    qcSPPlayerBaseScreen* base = BaseWithDiorama();
    if (!base) {
        return;
    }
    E& engine = E::Instance();
    // Put back by hand at the end, so a return added below this point would have to restore it as
    // well.
    const float saved_alpha = engine.GlobalAlpha();
    const float x = static_cast<float>(m_x + ScriptInt("GUI_backbutton_left") - 1);
    const float y = static_cast<float>(m_height - ScriptInt("GUI_backbutton_rise") + 36);
    // Half of the icon's 19 pixels, which puts the leader line at its middle.
    const float line = y + 9.5f;
    const KcPoint<int> box(static_cast<int>(x + label_offset), static_cast<int>(y));
    KcMouse* mouse = KcMouse::Instance();
    bool inside = false;
    if (mouse) {
        KcPointer& pointer = mouse->Pointer();
        inside = box.x <= pointer.XAxis() && pointer.XAxis() <= box.x + label_width && box.y <= pointer.YAxis() &&
                 pointer.YAxis() <= box.y + label_height;
        // A click is a press anywhere and a release over the label.
        if (pointer.Button1() & 1) {
            m_button_held = true;
        } else if (m_button_held) {
            // Cleared on release wherever the pointer is, so one press gives at most one step, and
            // a release outside the label gives none.
            m_button_held = false;
            if (inside) {
                base->NextDiorama();
            }
        }
    }
    engine.SetGlobalAlpha(saved_alpha * m_opacity * (inside ? 1.0f : inactive_alpha));
    engine.SetBlend(E::B_OnePlusOne);
    engine.SetColour(1.0f, 1.0f, 1.0f);
    engine.SetTexture(m_gui_texture);
    engine.SetTextureFilter(E::TF_None);
    AddQuad(engine, {x, y, x + icon_size, y + icon_size, 0.8515625f, 0.078125f, 0.921875f, 0.1484375f}, {1, 1, 1, 1});
    // The list is closed here because the line and the border below do not go through AddQuad, and
    // the texture is about to change.
    DrawQuads(engine);
    engine.SetLineWidth(2.0f);
    engine.SetLineFadeWidth(0.0f);
    engine.SetTextureImage(nullptr);
    engine.SetColour(m_detail_colour);
    engine.SetAlpha(1.0f);
    engine.DrawLine(x + leader_start, line, x + label_offset, line, 1.0f, 1.0f);
    KiTextureImage* sheet = m_gui_texture.Image();
    const KcRect<int> frame(0, 0, label_width, label_height);
    qcWindowAvatar::DrawBorder(
        frame, frame, box, label_border, sheet,
        qcWindowAvatar::IntToFloatTextureAreas(sheet, qcWindowAvatar::m_fancy_border_corner_int),
        qcWindowAvatar::IntToFloatTextureAreas(sheet, qcWindowAvatar::m_fancy_border_straight_int));
    engine.SetColour(m_detail_colour);
    if (m_p_font) {
        const KcString& label = base->CurrentDioramaName();
        float width = 0.0f, height = 0.0f;
        m_p_font->GetTextSize(label, width, height);
        // Centres the text in the label: a name 100 pixels wide starts (160 - 100) / 2 = 30 pixels
        // in.
        engine.DrawText(KcPoint<float>(static_cast<float>(box.x) + (label_width - width) * 0.5f, y + 2.0f), label,
                        m_p_font, E::AL_Left);
    }
    engine.SetGlobalAlpha(saved_alpha);
}

bool qcShadyBar::Clip(const KcRect<float>& band, sQuad& q)
{
    // An empty quad is refused together with one outside the band, which also keeps the divisions
    // below from a zero size.
    if (q.m_xb <= q.m_xa || q.m_yb <= q.m_ya || q.m_xb < band.left || q.m_xa > band.right || q.m_yb < band.top ||
        q.m_ya > band.bottom) {
        return false;
    }
    // Most quads lie wholly inside: nothing to cut, no scale to find.
    if (q.m_xa >= band.left && q.m_xb <= band.right && q.m_ya >= band.top && q.m_yb <= band.bottom) {
        return true;
    }
    // Taken before any cut, since the cuts move the ends they are computed from. A quad from 0 to
    // 100 with u from 0 to 1 has su 0.01; a band starting at 25 moves m_ua to 0.25, so the visible
    // part of the picture stays where it was.
    const float su = (q.m_ub - q.m_ua) / (q.m_xb - q.m_xa);
    const float sv = (q.m_vb - q.m_va) / (q.m_yb - q.m_ya);
    if (q.m_xa < band.left) {
        q.m_ua += su * (band.left - q.m_xa);
        q.m_xa = band.left;
    }
    if (q.m_xb > band.right) {
        q.m_ub += su * (band.right - q.m_xb);
        q.m_xb = band.right;
    }
    if (q.m_ya < band.top) {
        q.m_va += sv * (band.top - q.m_ya);
        q.m_ya = band.top;
    }
    if (q.m_yb > band.bottom) {
        q.m_vb += sv * (band.bottom - q.m_yb);
        q.m_yb = band.bottom;
    }
    return true;
}

void qcShadyBar::OpenQuads(E& engine)
{
    if (!m_quads_open) {
        engine.Begin(E::PT_TriangleList);
        m_quads_open = true;
    }
}

void qcShadyBar::AddQuad(E& engine, const sQuad& q, const float (&alphas)[4])
{
    OpenQuads(engine);
    // Colour and global alpha are written into the vertices as the quad is added, so they have to
    // be set before the add and not just before DrawQuads.
    const E::sVertexState& s = engine.State().m_vertex;
    const float global_alpha = engine.GlobalAlpha();
    // Corners top left, top right, bottom left, bottom right.
    const __m128 position_red[4] = {
        _mm_setr_ps(q.m_xa, q.m_ya, depth, s.m_r), _mm_setr_ps(q.m_xb, q.m_ya, depth, s.m_r),
        _mm_setr_ps(q.m_xa, q.m_yb, depth, s.m_r), _mm_setr_ps(q.m_xb, q.m_yb, depth, s.m_r)};
    // With the arrays around it this makes up a vertex in order: x, y, depth, red, then green,
    // blue, alpha, u, and v on its own. The corner's alpha is scaled by the global alpha.
    const __m128 green_to_u[4] = {_mm_setr_ps(s.m_g, s.m_b, alphas[0] * global_alpha, q.m_ua),
                                  _mm_setr_ps(s.m_g, s.m_b, alphas[1] * global_alpha, q.m_ub),
                                  _mm_setr_ps(s.m_g, s.m_b, alphas[2] * global_alpha, q.m_ua),
                                  _mm_setr_ps(s.m_g, s.m_b, alphas[3] * global_alpha, q.m_ub)};
    const float v[4] = {q.m_va, q.m_va, q.m_vb, q.m_vb};
    // The strip's two triangles: top left, top right, bottom left, and
    // bottom left, top right, bottom right.
    KWriteQuad(engine.AppendVertices(6), position_red, green_to_u, v, {0, 1, 2, 2, 1, 3});
}

void qcShadyBar::DrawQuads(E& engine)
{
    // A layer whose quads were all clipped away never began a list, so there is none to end.
    if (m_quads_open) {
        engine.End();
        m_quads_open = false;
    }
}
