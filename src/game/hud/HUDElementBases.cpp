/*
 * Draws the frames, menu panels and scrolling lists that concrete HUD elements build on. A block
 * rounds its size to a 16-pixel grid and, between BeginDraw and EndDraw, moves the origin to its
 * corner, so its contents are drawn in local coordinates. A menu element layers its panel, an
 * optional mouse cross and the comms box, and a list replaces just the panel. Lists pull their
 * lines through Count, GetItem and Dropped: Open sizes the window of visible lines, Select moves
 * the selection and window, and each drawn frame first reconciles both with entries that came or
 * went.
 */
#include "game/hud/HUDElementBases.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Random.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDMenu.h"
#include "game/player/Comms.h"

KM_DEFINE_ABSTRACT_CLASS(qiHUDUnderlayElement, qiHUDElement);
KM_DEFINE_ABSTRACT_CLASS(qiHUDBlockElement, qiHUDElement);
KM_DEFINE_ABSTRACT_CLASS(qiHUDOverlayElement, qiHUDElement);
KM_DEFINE_ABSTRACT_CLASS(qiHUDMenuElement, qiHUDOverlayElement);
KM_DEFINE_ABSTRACT_CLASS(qiHUDList, qiHUDMenuElement);

// Shared by every list; each list constructor reads them again from the localised texts.
KcString qiHUDList::m_entry_text;
KcString qiHUDList::m_entries_text;
KcString qiHUDList::m_no_entries_text;

namespace
{
typedef KcGraphicsEngine E;

constexpr float cell = 16;
// The kit's cursor sprite.
constexpr int cursor_sprite = 3;
constexpr float left_inset = 8;
// Width in pixels of the border outside the outline, over which the background fades to nothing.
constexpr float rim = 4;
constexpr unsigned outline_points = 5;
// The three square corners of the outline have two outer points each and the two ends of the cut
// corner one each, which makes eight.
constexpr unsigned rim_points = 8;

struct sPoint
{
    float x;
    float y;
};

// The outline of each anchor; the rim's outer points follow anchor 0's, and
// the other anchors mirror them as their outlines mirror anchor 0's.
void Outline(int anchor, float w, float h, sPoint (&points)[outline_points])
{
    // Each outline is a rectangle with one corner cut by 16 pixels: bottom right for top_left,
    // bottom left for top_right, top left for bottom_right. At w = 160 and h = 64 the first cut
    // runs from (144, 63) to (160, 47). Point 0 lies opposite the cut, and DrawFrame fans its fill
    // from there. An anchor without an outline of its own takes top_left.
    const sPoint top_left[outline_points] = {{0, 0}, {0, h}, {w - 16, h - 1}, {w, h - 17}, {w, 0}};
    const sPoint top_right[outline_points] = {{w, 0}, {w, h}, {16, h}, {0, h - 16}, {0, 0}};
    const sPoint bottom_right[outline_points] = {{w, h}, {w, 0}, {17, 0}, {1, 16}, {0, h}};
    const sPoint* chosen = anchor == qiHUDBlockElement::A_TopRight      ? top_right
                           : anchor == qiHUDBlockElement::A_BottomRight ? bottom_right
                                                                        : top_left;
    std::copy(chosen, chosen + outline_points, points);
}

void RimPoints(int anchor, float w, float h, sPoint (&points)[rim_points])
{
    const sPoint outer[rim_points] = {{w, -rim},    {0, -rim},         {-rim, 0},         {-rim, h},
                                      {0, h + rim}, {w - 16, h + rim}, {w + rim, h - 16}, {w + rim, 0}};
    // Mirroring subtracts from the block's size, so outer points stay outside: at w = 160 an x of
    // 164 becomes -4. The point order is kept, which lets rim_of_point serve all anchors.
    const bool mirror_x = anchor == qiHUDBlockElement::A_TopRight || anchor == qiHUDBlockElement::A_BottomRight;
    const bool mirror_y = anchor == qiHUDBlockElement::A_BottomRight;
    for (unsigned i = 0; i < rim_points; ++i) {
        points[i] = {mirror_x ? w - outer[i].x : outer[i].x, mirror_y ? h - outer[i].y : outer[i].y};
    }
}

void Vertex(E& engine, const sPoint& p, float alpha)
{
    // The alpha goes in ahead of the vertex it belongs to, so the corners of one triangle can
    // differ and the rim can fade.
    engine.SetAlpha(alpha);
    engine.AddVertex(p.x, p.y, 0);
}

void Triangle(E& engine, const sPoint& a, float alpha_a, const sPoint& b, float alpha_b, const sPoint& c, float alpha_c)
{
    Vertex(engine, a, alpha_a);
    Vertex(engine, b, alpha_b);
    Vertex(engine, c, alpha_c);
}

// Which outer rim points stand around each outline point, in walking order.
const unsigned rim_of_point[outline_points][2] = {{1, 2}, {3, 4}, {5, 5}, {6, 6}, {7, 0}};

float Floored(float v)
{
    return std::floor(v);
}
}  // namespace

// ---- Blocks ----

void qiHUDBlockElement::SetSize(float width, float height)
{
    // A height of 0 keeps the width exactly as given. Otherwise both sides round up to whole
    // cells, with one cell as the least: 100 becomes 7 cells, 112 pixels, and 0 becomes 16.
    if (height == 0) {
        m_width = width;
        m_height = 0;
        return;
    }
    const auto cells = [](float v) { return std::max(cell, std::ceil(v / cell) * cell); };
    m_width = cells(width);
    m_height = cells(height);
}

void qiHUDBlockElement::SetPosition(float x, float y)
{
    // The inset depends on the anchor held at this moment, so the anchor has to be set before the
    // position.
    const bool left = m_anchor == A_TopLeft || m_anchor == A_BottomLeft;
    m_x = left ? x + left_inset : x;
    m_y = y;
}

void qiHUDBlockElement::BeginDraw()
{
    E& engine = E::Instance();
    // Pushed here and popped in EndDraw, so the two calls must be paired or the offset stays on
    // the matrix stack for later drawing.
    engine.Push(E::D_LocalToWorld);
    E::tMatrix at(KIdentity);
    at.m30 = m_x;
    at.m31 = m_y;
    engine.ConcatenateTransform(at);
    DrawFrame();
}

void qiHUDBlockElement::EndDraw()
{
    E::Instance().Pop();
}

// The dark fill goes down first, then outline, grid and header strip over it. The engine's colour,
// alpha and texture are left changed, so contents drawn afterwards must set their own.
void qiHUDBlockElement::DrawFrame() const
{
    E& engine = E::Instance();
    const float w = m_width;
    const float h = m_height;
    sPoint outline[outline_points];
    sPoint outer[rim_points];
    Outline(m_anchor, w, h, outline);
    RimPoints(m_anchor, w, h, outer);
    engine.SetTextureImage(nullptr);

    const KcColour& colour = hud_colour;
    engine.SetColour(colour.r * 0.15f, colour.g * 0.15f, colour.b * 0.15f);
    engine.Begin(E::PT_TriangleList);
    // A fan around point 0: triangles 0-1-2, 0-2-3 and 0-3-4 cover the five-sided outline.
    for (unsigned i = 1; i + 1 < outline_points; ++i) {
        Triangle(engine, outline[0], 0.5f, outline[i], 0.5f, outline[i + 1], 0.5f);
    }
    // Each step fills the wedge at a corner with two outer points, then the strip along the edge
    // to the next point as two triangles. For i = 0 that is the wedge to outer points 1 and 2,
    // then the strip between outer points 2 and 3. The last step wraps to point 0 and closes the
    // rim.
    for (unsigned i = 0; i < outline_points; ++i) {
        const unsigned first = rim_of_point[i][0];
        const unsigned last = rim_of_point[i][1];
        if (first != last) {
            Triangle(engine, outline[i], 0.5f, outer[first], 0, outer[last], 0);
        }
        const unsigned next = (i + 1) % outline_points;
        const unsigned next_first = rim_of_point[next][0];
        Triangle(engine, outline[i], 0.5f, outer[last], 0, outer[next_first], 0);
        Triangle(engine, outline[i], 0.5f, outer[next_first], 0, outline[next], 0.5f);
    }
    engine.End();

    engine.SetColour(colour);
    engine.Begin(E::PT_LineStrip);
    // One step more than there are points, so the strip returns to point 0 and closes.
    for (unsigned i = 0; i <= outline_points; ++i) {
        Vertex(engine, outline[i % outline_points], 0.1f);
    }
    engine.End();

    engine.Begin(E::PT_LineList);
    engine.SetAlpha(0.04f);
    // Inner grid lines only, as the outline already marks the edges: a width of 160 gives nine, at
    // 16 to 144.
    for (int i = 1; i < static_cast<int>(w / cell); ++i) {
        engine.AddVertex(cell * i, 0, 0);
        engine.AddVertex(cell * i, h, 0);
    }
    for (int i = 1; i < static_cast<int>(h / cell); ++i) {
        engine.AddVertex(0, cell * i, 0);
        engine.AddVertex(w, cell * i, 0);
    }
    engine.End();

    // Blocks anchored at the top get a brighter first row as a header, unless that row would be
    // the whole block.
    if ((m_anchor == A_TopLeft || m_anchor == A_TopRight) && h / cell > 1) {
        engine.SetAlpha(0.25f);
        engine.DrawFilledRect(0, 0, w, cell);
    }
}

// ---- Menu elements ----

qiHUDMenuElement::qiHUDMenuElement(const KcString& menu_key, bool shows_menu_reticle, bool takes_mouse)
    : m_shows_menu_reticle(shows_menu_reticle), m_takes_mouse(takes_mouse)
{
    // Only the text is set here; the width waits for ResetTitle, because a new element has no
    // owner to ask for the screen width.
    m_title.SetText(KcLocalisedText::Instance().Field(menu_key, 0));
}

qiHUDMenuElement::~qiHUDMenuElement()
{
    if (m_p_panel_node) {
        m_p_panel_node->ForgetElement();
    }
}

// The order is the layering: the comms box comes last and covers both the panel and the mouse
// cross.
void qiHUDMenuElement::Render()
{
    RenderPanel();
    if (m_takes_mouse) {
        DrawMouseCross();
    }
    DrawCommsBox();
}

void qiHUDMenuElement::RenderPanel()
{
    DrawTitleBar();
}

void qiHUDMenuElement::OnLeftClick(const int*) {}

void qiHUDMenuElement::OnRightClick(const int*) {}

void qiHUDMenuElement::ResetTitle()
{
    const qcHUD* hud = Owner();
    // The 32 is the title bar's margin of 16 on either side.
    m_title.SetWidth((hud ? hud->ScreenWidth() : 0) - 32);
}

void qiHUDMenuElement::DrawTitleBar()
{
    E& engine = E::Instance();
    const float width = Owner() ? Owner()->ScreenWidth() : 0;
    engine.SetTextureImage(nullptr);
    engine.SetColour(hud_colour);
    engine.SetAlpha(0.25f);
    engine.DrawFilledRect(16, 16, width - 16, 48);
    m_title.Draw(1, 20, 19);
}

void qiHUDMenuElement::Back()
{
    if (qcHUD* hud = Owner()) {
        hud->OpenMenu(hud->PreviousActiveNode());
    }
}

void qiHUDMenuElement::DrawMouseCross() const
{
    const qcHUD* hud = Owner();
    if (!hud) {
        return;
    }
    E& engine = E::Instance();
    const float x = static_cast<float>(hud->Mouse().m_x);
    const float y = static_cast<float>(hud->Mouse().m_y);
    engine.SetTextureImage(nullptr);
    engine.SetColour(hud_colour);
    engine.SetAlpha(0.5f);
    engine.Begin(E::PT_LineList);
    engine.AddVertex(x, 0, 0);
    engine.AddVertex(x, hud->ScreenHeight(), 0);
    engine.AddVertex(0, y, 0);
    engine.AddVertex(hud->ScreenWidth(), y, 0);
    engine.End();
    // The cursor sprite is scaled by the global alpha, so this draws it at full strength. The
    // value is not put back, and the comms box that Render draws next gets it too.
    engine.SetGlobalAlpha(1);
    BeginSprites(false, 0);
    DrawSprite(x, y, cursor_sprite, 0, 0);
    engine.End();
}

void qiHUDMenuElement::DrawCommsBox() const
{
    qcComms* comms = qcComms::Instance();
    const qcHUD* hud = Owner();
    // The box shows only while a phrase is being spoken within a conversation, not for the whole
    // conversation.
    if (!comms || !hud || !comms->IsInConversation() || !comms->IsPhraseInProgress()) {
        return;
    }
    E& engine = E::Instance();
    const float width = hud->ScreenWidth();
    engine.SetTextureImage(nullptr);
    engine.SetColour(hud_colour.r * 0.1f, hud_colour.g * 0.1f, hud_colour.b * 0.1f);
    engine.SetAlpha(0.8f);
    engine.DrawFilledRect(16, 60, width - 16, 220);
    comms->RenderPortrait(32, 76, 160, 204);
    comms->RenderText(176, 76, static_cast<int>(width) - 32, 204);
    engine.SetColour(hud_colour.r * 0.4f, hud_colour.g * 0.4f, hud_colour.b * 0.4f);
    // Laid over the portrait's rectangle after the portrait, with a new random strength at each
    // draw, so the lines flicker.
    DrawScanLines(32, 76, 160, 204, KRandomRange(0.3f, 0.7f));
}

// ---- Lists ----

qiHUDList::qiHUDList(const KcString& menu_key, const KcString& name, bool shows_menu_reticle, int font,
                     unsigned columns, bool show_count)
    : qiHUDMenuElement(menu_key, shows_menu_reticle, false), m_columns(columns), m_font(font), m_show_count(show_count),
      m_detail(font, 100)
{
    SetName(name);
    const KcLocalisedText& texts = KcLocalisedText::Instance();
    m_entry_text = texts.Field("hud_list_entry", 0);
    m_entries_text = texts.Field("hud_list_entries", 0);
    m_no_entries_text = texts.Field("hud_list_no_entries", 0);
    const sFont& kit = Font(font);
    // Font 0 has fixed cells, so the columns multiply out; for other fonts a run of as many "M"s
    // is measured to reserve the room.
    if (font == 0) {
        m_prefix_width = static_cast<float>(columns) * kit.m_cell_width;
    } else {
        float height = 0;
        MeasureText(font, KcString(std::string(columns, 'M').c_str()), m_prefix_width, height);
    }
    // Prefixes end at this column, so one of full width starts at 48, clear of the scroll bar at
    // 30 to 42.
    m_text_x = m_prefix_width + 48;
    m_line_pitch = Floored(kit.m_line_height * 1.5f);
}

void qiHUDList::Open()
{
    ResetTitle();
    qcHUD* hud = Owner();
    if (hud) {
        hud->SetMode(VisibilityMask());
    }
    // Baselines for FollowCount: a count of 0 makes the first frame record the real count, and the
    // present drop total keeps earlier losses from shifting the selection.
    m_last_count = 0;
    m_last_dropped = Dropped();
    const float width = hud ? hud->ScreenWidth() : 0;
    const float height = hud ? hud->ScreenHeight() : 0;
    // Counts the lines that start between 90 and 16 above the bottom. A height of 768 with a pitch
    // of 22 gives 662 / 22, floored to 30, plus 1 = 31. At least one line is always kept.
    const float lines = m_line_pitch > 0 ? Floored((height - 16 - 90) / m_line_pitch) + 1 : 1;
    m_visible_lines = static_cast<unsigned>(std::max(lines, 1.0f));
    m_first_visible = m_visible_lines - 1;
    m_detail.SetWidth(width - m_text_x - 48);
    // The huge index is clamped to the last entry, so the list opens on its newest line. This
    // follows the visible line count, which Select scrolls by.
    Select(~0u);
}

// The selection stops at both ends instead of wrapping; a refused step, like any command not
// handled here, plays the invalid cue.
void qiHUDList::Input(unsigned command)
{
    bool acted = false;
    if (command == qcHUD::CMD_MenuUp && m_selection > 0) {
        Select(m_selection - 1);
        acted = true;
    } else if (command == qcHUD::CMD_MenuDown && m_selection + 1 < Count()) {
        Select(m_selection + 1);
        acted = true;
    } else if (command == qcHUD::CMD_MenuCancel) {
        Back();
        acted = true;
    }
    PlayAudioCue(acted ? AC_ValidInput : AC_InvalidInput, 1, 1);
}

// Accepts any index and clamps it to the last entry; an empty list gets selection 0 and an empty
// detail text. The full line is stored in m_detail, which DrawLines draws in the selected row.
void qiHUDList::Select(unsigned index)
{
    const unsigned count = Count();
    m_selection = index;
    if (count == 0) {
        m_selection = 0;
        m_detail.SetText(KcString());
    } else {
        m_selection = std::min(index, count - 1);
        KcColour colour(0.0f, 0.0f, 0.0f);
        KcString line;
        KcString prefix;
        GetItem(m_selection, colour, line, prefix);
        m_detail.SetText(line);
    }
    // The window moves only as far as needed to hold the selection: with 31 visible lines from 0,
    // selecting 31 makes 1 the first. A list shorter than the window starts at 0.
    if (count < m_visible_lines) {
        m_first_visible = 0;
    } else if (m_selection < m_first_visible) {
        m_first_visible = m_selection;
    } else if (m_selection >= m_first_visible + m_visible_lines) {
        m_first_visible = m_selection - m_visible_lines + 1;
    }
}

void qiHUDList::RenderPanel()
{
    DrawTitleBar();
    E& engine = E::Instance();
    engine.SetColour(hud_colour);
    const float width = Owner() ? Owner()->ScreenWidth() : 0;
    const unsigned count = Count();
    if (count == 0) {
        DrawTextClipped(1, 1, 20, 60, 20, width, m_no_entries_text);
        return;
    }
    // Must come before the scroll bar and lines, which use the selection and window it may move.
    FollowCount(count);
    float top = 82;
    if (m_show_count) {
        KcString line;
        line.Format("%d ", static_cast<int>(count));
        line += count == 1 ? m_entry_text : m_entries_text;
        DrawTextClipped(1, 1, 20, 60, 20, width, line);
        top = 90;
    }
    DrawScrollBar(count, top);
    DrawLines(count, top);
}

// A new line keeps the newest one selected when it was; lines gone from the
// front keep another selected line selected. A list made anew drops nothing.
void qiHUDList::FollowCount(unsigned count)
{
    const unsigned now = Dropped();
    // Both totals are unsigned, so without the test a restarted total would wrap to a huge drop.
    const unsigned dropped = now >= m_last_dropped ? now - m_last_dropped : 0;
    m_last_dropped = now;
    // The count alone is not enough: one line dropped and one added leave it equal while every
    // index has shifted.
    if (count == m_last_count && dropped == 0) {
        return;
    }
    if (count == 1) {
        Select(0);
    } else if (m_selection + 1 == m_last_count) {
        Select(count - 1);
    } else if (dropped != 0) {
        // With 3 lines dropped, selection 12 becomes 9, and selection 2, whose line is gone,
        // becomes 0.
        Select(m_selection > dropped ? m_selection - dropped : 0);
    }
    // Updated last, because the test for the newest line above needs the old count.
    m_last_count = count;
}

void qiHUDList::DrawScrollBar(unsigned count, float top) const
{
    if (m_visible_lines >= count || !Owner()) {
        return;
    }
    const float track = Owner()->ScreenHeight() - 16 - top;
    const float n = static_cast<float>(count);
    // The thumb's length is the visible share of the track, at least 5 pixels but no longer than
    // the track. For 31 of 100 lines on a track of 662 it is about 205.
    const float length = std::min(std::max(static_cast<float>(m_visible_lines) * track / n, 5.0f), track);
    const float thumb = static_cast<float>(m_first_visible) * track / n + top;
    E& engine = E::Instance();
    engine.SetTextureImage(nullptr);
    engine.SetColour(hud_colour);
    engine.SetAlpha(0.3f);
    engine.DrawFilledRect(30, thumb, 42, thumb + length);
}

void qiHUDList::DrawLines(unsigned count, float top)
{
    const float width = Owner() ? Owner()->ScreenWidth() : 0;
    const float available = width - m_text_x - 32;
    const float cell_width = Font(m_font).m_cell_width;
    E& engine = E::Instance();
    float y = top;
    for (unsigned i = m_first_visible, shown = 0; i < count && shown < m_visible_lines; ++i, ++shown) {
        KcColour colour = hud_colour;
        KcString line;
        KcString prefix;
        GetItem(i, colour, line, prefix);
        engine.SetColour(colour);
        const bool selected = i == m_selection;
        if (m_columns != 0) {
            float prefix_width = 0;
            float prefix_height = 0;
            MeasureText(m_font, prefix, prefix_width, prefix_height);
            // Right-aligns the prefix against the text column.
            const float x = m_text_x - prefix_width;
            DrawTextClipped(m_font, selected ? 1 : 0, x, y, x, m_text_x, prefix);
        }
        if (selected) {
            // The selected row shows the whole text held by m_detail, not the shortened form the
            // other rows get.
            m_detail.Draw(2, m_text_x, y);
        } else {
            const float length = static_cast<float>(line.Length());
            if (cell_width > 0 && length * cell_width > available) {
                // Drops the characters that overflow plus two, leaving room for the ">" mark. With
                // cells of 8, 400 pixels available and 60 characters, the cut is 10 + 2, so 48
                // remain and the mark makes 49, or 392 pixels.
                const float cut = Floored((length * cell_width - available) / cell_width) + 2;
                const unsigned keep = static_cast<unsigned>(std::max(length - cut, 0.0f));
                line = line.Left(keep);
                line += ">";
            }
            DrawTextClipped(m_font, 1, m_text_x, y, m_text_x, width, line);
        }
        y += m_line_pitch;
    }
}
