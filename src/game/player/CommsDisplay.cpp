// The visible side of comms: display modes with their fonts, colours,
// rectangles and commands, the talking heads and their backdrops, and the
// drawing of portrait, teleprinter lines and responses.
#include <algorithm>

#include "engine/app/InputMapper.h"
#include "engine/gui/Font.h"
#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/player/Comms.h"

using E = KcGraphicsEngine;

// Rows are display modes, columns speakers, values eBackdrop. Bryn, column 1, gets 3 (B_BrynBase)
// in the pop-up and 1 (B_TurretFighter) in flight. Speakers may share a picture, so CreateHeads
// can meet the same number more than once.
const int qcComms::m_backdrop_table[display_mode_count][speaker_count] = {{0, 3, 0, 5, 6, 4, 4, 0, 3},
                                                                          {0, 1, 0, 2, 2, 1, 1, 1, 1}};

// The two rows differ only for Bryn and Young Bryn, who have separate scenes in flight.
const char* const qcComms::m_speaker_scene_urls[display_mode_count][speaker_count] = {
    {"", "lws:/avatars/bryn/bryn_anim01", "lws:/avatars/dunn/dunn_anim01", "lws:/avatars/harrow/harrow_anim01",
     "lws:/avatars/rusk/rusk_anim01", "lws:/avatars/ysolde/ysolde_anim01", "lws:/avatars/odrik/odrik_anim01",
     "lws:/avatars/marrick/marrick_anim01", "lws:/avatars/young_bryn/young_bryn_anim01"},
    {"", "lws:/avatars/bryn/bryn_anim_cpit", "lws:/avatars/dunn/dunn_anim01", "lws:/avatars/harrow/harrow_anim01",
     "lws:/avatars/rusk/rusk_anim01", "lws:/avatars/ysolde/ysolde_anim01", "lws:/avatars/odrik/odrik_anim01",
     "lws:/avatars/marrick/marrick_anim01", "lws:/avatars/young_bryn/young_bryn_anim01_cpit"}};

// Indexed by eBackdrop. Entry 0 is just a placeholder, as CreateHeads skips B_None before reading
// an address.
const char* const qcComms::m_backdrop_urls[backdrop_count] = {"",
                                                              "texture:/images/backgrounds/turretfighter",
                                                              "texture:/images/backgrounds/ship",
                                                              "texture:/images/backgrounds/bryn_base",
                                                              "texture:/images/backgrounds/brackens_base",
                                                              "texture:/images/backgrounds/harrow_base",
                                                              "texture:/images/backgrounds/rusk_base"};

namespace
{
// What SetDisplayMode applies for one mode; the commands stand in eCommand order.
struct sModeSetup
{
    KcRect<int> m_portrait;
    KcRect<int> m_text;
    const char* m_font;
    KcColour m_colour;
    const char* m_commands[qcComms::command_count];
};

// Indexed by display mode. Rectangles are left, top, right, bottom, so the flight portrait is 100
// by 100 and its text area 520 by 120. The pop-up answers to the GUI's focus commands, flight to
// commands of its own.
const sModeSetup mode_setups[qcComms::display_mode_count] = {
    {qcPopUpCommsScreen::default_portrait_rect,
     qcPopUpCommsScreen::default_text_rect,
     "font:/fonts/square721 bdex bt_8pt",
     {1.0f, 0.749f, 0.0f},
     {"GUI.ControlFocusDown", "GUI.ControlFocusUp", "GUI.ControlFocusSelect", "qcComms.SkipPhrase"}},
    {{20, 20, 120, 120},
     {140, 40, 660, 160},
     "font:/fonts/square721 bdex bt_8pt",
     {0.5f, 1.0f, 0.0f},
     {"qcComms.NextResponse", "qcComms.PrevResponse", "qcComms.SayResponse", "qcComms.SkipPhrase"}}};

// The state the flat drawing sets and gives back: whatever drew before (the
// world's effects, the HUD) leaves culling, depth, fog and texture alpha of
// its own, which would hide or tint the text and the backdrop.
constexpr unsigned flat_state = E::D_PolygonGroup | E::D_FogEnabled | E::D_FillStyle;

// Also replaces camera and transform, so callers first push D_TransformGroup together with
// flat_state and pop afterwards.
void SetFlatState(E& engine, E::eBlend blend)
{
    engine.SetPolygonState(E::sPolygonState(E::C_None, blend, E::ZT_None, false, true,
                                            E::sTexture(nullptr, E::TA_Clamp, E::TA_Clamp, E::TF_Linear)));
    engine.EnableFog(false);
    engine.SetRenderFillStyle(E::RF_Solid);
    engine.SetPixelCamera();
    engine.SetIdentityTransform();
}

// Guards the tables, which have two rows: DM_None or a stray number would read past them.
bool IsMode(int mode)
{
    return mode == qcComms::DM_PopUp || mode == qcComms::DM_Flight;
}
}  // namespace

// The font comes before the text area, which is computed from the font's measurements. An
// unchanged mode returns early and so keeps an area that RenderText has set since. Heads are not
// touched; CreateHeads loads those.
void qcComms::SetDisplayMode(int mode)
{
    if (mode == m_display_mode || !IsMode(mode)) {
        return;
    }
    m_display_mode = mode;
    SetupFont(mode);
    m_portrait_rect = mode_setups[mode].m_portrait;
    ResetTextArea(mode_setups[mode].m_text);
    RegisterCommands(mode);
}

void qcComms::SetupFont(int mode)
{
    KiResource* loaded = KcResourceManager::Instance().Load(mode_setups[mode].m_font);
    // The cast gives null for a resource of another type, and the measurements below then keep
    // their fallback values.
    m_p_font = KcPtr<KcFont>(dynamic_cast<KcFont*>(loaded));
    m_text_colour = mode_setups[mode].m_colour;
    // Stays 1000 when no glyph can be measured; ResetTextArea then clamps the capacity up to one
    // column.
    int smallest = 1000;
    m_line_height = 1;
    if (KcFont* font = m_p_font.Get()) {
        // GetGlyph takes a char, so codes from 256 up would wrap round to glyphs already measured.
        for (unsigned code = font->FirstChar(); code <= font->LastChar() && code < 256; ++code) {
            const KcGlyph* glyph = font->GetGlyph(static_cast<char>(code));
            const int width = glyph ? glyph->CharacterCell().Width() : 0;
            // Missing and zero-width glyphs are left out; a smallest width of 0 would make
            // ResetTextArea divide by zero.
            if (width > 0 && width < smallest) {
                smallest = width;
            }
        }
        // The height is cut to a whole number, and the floor of 1 keeps it usable as a divisor.
        m_line_height = std::max(1, static_cast<int>(font->FontHeight()));
    }
    m_min_glyph_width = smallest;
}

// Only sets the limits; wrapping typed text again is up to the caller. With a line height of 16
// and a narrowest glyph of 4, the flight area gives 120 / 16 = 7, clamped to 4 lines, and 520 / 4
// = 130 columns.
void qcComms::ResetTextArea(const KcRect<int>& area)
{
    m_text_area = area;
    m_num_lines = std::clamp((area.bottom - area.top) / m_line_height, 2, static_cast<int>(line_count));
    // Dividing by the narrowest glyph gives an upper bound on the characters in a line, not what a
    // given text will fit. One byte is left for the terminating zero.
    m_column_capacity = std::clamp((area.right - area.left) / m_min_glyph_width, 1, line_capacity - 1);
    // With fewer lines than before, the old index could lie outside the ring.
    m_current_line = std::min(m_current_line, m_num_lines - 1);
}

void qcComms::RegisterCommands(int mode)
{
    KcInputMapper& mapper = KcInputMapper::Instance();
    // Drops the previous mode's commands first; otherwise both sets would stay registered, and
    // qcComms.SkipPhrase, which both modes use, would be there twice.
    mapper.UnregisterRecipient(ID());
    for (unsigned i = 0; i < command_count; ++i) {
        mapper.Register(ID(), mode_setups[mode].m_commands[i], i, KcInputMapper::event_pressed);
    }
}

void qcComms::ReleaseBackdrops()
{
    // Taken by reference so that the null reaches the array, which makes a second call harmless.
    for (KiTextureImage*& image : m_backdrop_images) {
        if (image) {
            image->DecRef();
            image = nullptr;
        }
    }
}

// Loads what the mode's tables name, backdrops before heads. A repeated or invalid mode changes
// nothing, so to load the same mode afresh DestroyHeads must be called first.
void qcComms::CreateHeads(int mode)
{
    if (mode == m_head_mode || !IsMode(mode)) {
        return;
    }
    DestroyHeads();
    ReleaseBackdrops();
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    for (int speaker = 0; speaker < speaker_count; ++speaker) {
        const int backdrop = m_backdrop_table[mode][speaker];
        // Without a graphics device only the backdrops are skipped; the heads are still loaded.
        if (backdrop == B_None || !device) {
            continue;
        }
        KiTextureImage* image =
            device->CreateTextureImage(m_backdrop_urls[backdrop], KcString(), E::TT_Colour, E::TQ_High, true);
        // The new reference is taken before the old one is dropped. In the pop-up, speakers 1 and
        // 8 both use backdrop 3, and if the second load returns the same image, its count must not
        // reach zero in between.
        if (image) {
            image->IncRef();
        }
        if (KiTextureImage* old = m_backdrop_images[backdrop]) {
            old->DecRef();
        }
        m_backdrop_images[backdrop] = image;
    }
    for (int speaker = 0; speaker < speaker_count; ++speaker) {
        const char* url = m_speaker_scene_urls[mode][speaker];
        // An empty address means no head. A loaded one belongs to m_heads until DestroyHeads
        // deletes it.
        m_heads[speaker] = *url ? KcAvatarLoader().Load(url, true, true, true) : nullptr;
    }
    m_head_mode = mode;
    // Points at the current speaker's new head, so a phrase already running goes on with a
    // portrait from this mode.
    m_p_portrait = m_heads[m_speaker];
}

void qcComms::DestroyHeads()
{
    if (m_head_mode == DM_None) {
        return;
    }
    for (KiSceneNode*& head : m_heads) {
        // Deleting a null entry does nothing, so speakers without a head need no test.
        delete head;
        head = nullptr;
    }
    // It pointed at a head just deleted; RenderPortrait tests it for null before drawing.
    m_p_portrait = nullptr;
    ReleaseBackdrops();
    m_head_mode = DM_None;
}

// Only chooses a slot and loads nothing. The flight table loads backdrops 1 and 2, so choosing 6
// there leaves the head without a picture.
void qcComms::SetBackdrop(int backdrop)
{
    m_backdrop = backdrop >= 0 && backdrop < backdrop_count ? backdrop : B_None;
}

void qcComms::RenderPortrait(int left, int top, int right, int bottom)
{
    // Returns before the first Push, so the pushes and pops below stay paired.
    if (!m_running || !m_p_portrait) {
        return;
    }
    E& engine = E::Instance();
    engine.Push(E::D_TransformGroup | flat_state);
    // E::B_None is a blend mode of the engine, not the backdrop of the same name.
    SetFlatState(engine, E::B_None);
    if (KiTextureImage* image = m_backdrop_images[m_backdrop]) {
        const KcColour colour = engine.Colour();
        // White keeps the picture untinted; the caller's colour is put back right after the draw.
        engine.SetColour(1.0f, 1.0f, 1.0f);
        engine.BillBoard(static_cast<float>(left), static_cast<float>(top), 0.1f, static_cast<float>(right - left),
                         static_cast<float>(bottom - top), image, KcRect<float>(0, 0, 1, 1));
        engine.SetColour(colour);
    }
    // A second level, so that the head's clip planes and viewport are undone before the flat state
    // is.
    engine.Push(E::D_TransformGroup);
    engine.SetClipPlanes(0.1f, 1000.0f);
    E::sViewport viewport;
    viewport.m_x = left;
    viewport.m_y = top;
    // A rectangle with its edges swapped gives size 0 instead of a negative one.
    viewport.m_width = std::max(0, right - left);
    viewport.m_height = std::max(0, bottom - top);
    engine.SetViewport(viewport, true);
    m_p_scene_graph->Add(m_p_portrait);
    m_p_scene_graph->Render();
    m_p_scene_graph->End();
    engine.Pop();
    engine.Pop();
}

// Draws the typed lines and, while responding, the choices below them. A rectangle that differs
// from m_text_area becomes the new one, so calling this with alternating rectangles wraps the text
// again each time.
void qcComms::RenderText(int left, int top, int right, int bottom)
{
    if (!(m_running || m_responding)) {
        return;
    }
    const KcRect<int> area(left, top, right, bottom);
    if (!(area == m_text_area)) {
        // What was typed so far wraps again at the new width: the same
        // characters, whatever the time (a skipped or answered phrase typed
        // more than its time paid for).
        const unsigned typed = m_position - std::min(m_position, m_prefix.Length());
        // Retyping runs through the same teleprinter state, so budget and activity are saved here
        // and put back below; a new layout then neither costs nor gains typing time.
        const float budget = m_time_budget;
        const bool active = m_teleprinter_active;
        ResetTextArea(area);
        Print(m_prefix, m_body);
        // A count of 0 must not be passed on: to UpdateTeleprinter it means typing by the time
        // budget.
        if (typed) {
            UpdateTeleprinter(typed);
        }
        m_time_budget = budget;
        // Typing also counts as active if the retyped text stops short of the end, so the rest
        // still gets typed.
        m_teleprinter_active = active || m_position < m_text.Length();
    }
    KcFont* font = m_p_font.Get();
    if (!font) {
        return;
    }
    E& engine = E::Instance();
    const KcColour colour = engine.Colour();
    const float alpha = engine.State().m_vertex.m_alpha;
    engine.Push(E::D_TransformGroup | flat_state);
    // Blended, so that the glyphs' cells leave what lies beneath and the
    // responses not selected show at half strength.
    SetFlatState(engine, E::B_AlphaPlusInvAlpha);
    engine.SetColour(m_text_colour);
    // The alpha found on entry is set over the text colour, so a caller's fade carries through to
    // the text.
    engine.SetAlpha(alpha);

    int filled = 0;
    for (int i = 0; i < m_num_lines; ++i) {
        filled += m_lines[i][0] != '\0' ? 1 : 0;
    }
    const float line_height = static_cast<float>(m_line_height);
    int line = m_current_line;
    for (int i = 0; i < filled; ++i) {
        const float y = static_cast<float>(top) + static_cast<float>(filled - 1 - i) * line_height;
        engine.DrawText(KcPoint<float>(static_cast<float>(left), y), m_lines[line], font, E::AL_Left);
        // Adding m_num_lines - 1 steps back one row without going negative: from row 0 of 4, (0 +
        // 3) % 4 is 3.
        line = (line + m_num_lines - 1) % m_num_lines;
    }

    if (m_responding) {
        // The indent leaves room for the ">" marker, which ends 2 pixels left of the text.
        const int x = left + 10;
        // Leaves two blank lines under the phrase: with 2 lines filled, the first response starts
        // 4 line heights down.
        int y = top + (filled + 2) * m_line_height;
        for (unsigned i = 0; i < m_responses.Count(); ++i) {
            sTextLine& response = m_responses[i];
            const KcString text = KcLocalisedText::Instance().Field(response.m_text_key, 0);
            float width = 0, height = 0;
            font->GetTextSize(text, width, height);
            // Uses the line height, not the measured one, so neighbouring rectangles meet without
            // gaps for the mouse.
            response.m_rect = KcRect<int>(x, y, x + static_cast<int>(width), y + m_line_height);
            const KcPoint<float> at(static_cast<float>(x), static_cast<float>(y));
            if (static_cast<int>(i) == m_selected_response) {
                engine.SetAlpha(alpha);
                engine.DrawText(KcPoint<float>(static_cast<float>(x - 2), at.y), ">", font, E::AL_Right);
            } else {
                // Half of the caller's alpha, not a fixed value: 0.8 on entry gives 0.4 here.
                engine.SetAlpha(alpha * 0.5f);
            }
            engine.DrawText(at, text, font, E::AL_Left);
            y += m_line_height;
        }
    }
    engine.Pop();
    // Colour and alpha are set back by hand after the Pop, since the responses may have left alpha
    // at half.
    engine.SetColour(colour);
    engine.SetAlpha(alpha);
}

// Passes the stored rectangles, so RenderText has no reason to wrap again. While only m_starting
// is set, both calls return at once and nothing shows yet.
void qcComms::Render()
{
    if (!(m_running || m_starting || m_responding)) {
        return;
    }
    RenderPortrait(m_portrait_rect.left, m_portrait_rect.top, m_portrait_rect.right, m_portrait_rect.bottom);
    RenderText(m_text_area.left, m_text_area.top, m_text_area.right, m_text_area.bottom);
}
