// The avatars that draw text or entries: back button, drop-down list, edit
// box, list box and text window.
#include "game/frontend/ControlAvatars.h"

#include "engine/gui/Button.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/ComboBox.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/HtmlParagraph.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/TextWindow.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"

#include <algorithm>
#include <cmath>

using namespace KnWindowGeometry;

namespace
{
typedef KcGraphicsEngine E;

// Turns a rectangle in window coordinates into the screen-space float rectangle that the text
// calls take as their clip. With visible 0..200 across and an offset of 50, the clip runs from 50
// to 250.
KcRect<float> ScreenClip(const KcRect<int>& visible, const KcPoint<int>& offset)
{
    KcRect<float> clip;
    KConvert(Offset(visible, offset), clip);
    return clip;
}

// Text in black is laid over what is beneath; any other colour adds light.
void SetTextBlend(E& engine, const KcColour& colour)
{
    // Adding black to a pixel changes nothing, so black text would vanish under additive blending.
    // It therefore goes through the texture's alpha, and other colours leave that alpha off.
    const bool black = colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f;
    engine.SetBlend(black ? E::B_AlphaPlusInvAlpha : E::B_OnePlusOne);
    engine.SetUseTextureAlpha(black);
    engine.SetColour(colour);
}

// Whether the last collected highlight and a new one touch: they overlap
// once the new one is widened by 5 pixels to either side.
bool Touch(const KcRect<int>& a, const KcRect<int>& b)
{
    // Only the horizontal test has slack. With a.right at 100, a rectangle starting at 104 still
    // touches (99 < 100) but one starting at 105 does not. Vertically the two must share at least
    // one row, so stacked lines of text stay apart.
    constexpr int reach = 5;
    return !IsEmpty(a) && b.left - reach != b.right + reach && b.top != b.bottom && a.left < b.right + reach &&
           b.left - reach < a.right && b.top < a.bottom && a.top < b.bottom;
}
}  // namespace

// The line runs from x = 0 to the window's left edge at half the canvas height: a canvas 30 high
// at offset.y 100 puts it at y = 115. It is laid down before the base class draws, so the button's
// own look comes on top.
void qcBackButtonAvatar::Draw()
{
    if (const KcWindow* window = Window()) {
        const int state = window->State();
        // The focus bit is tested first, so state 3, focused and selected, takes the focused
        // colour.
        const KcColour& colour = (state & 1) ? FocusedColour() : (state & 2) ? SelectedColour() : NeutralColour();
        const KcPoint<int> offset = window->GetDrawingOffset();
        const float y = static_cast<float>(offset.y + Height(window->Canvas()) / 2);
        E& engine = E::Instance();
        engine.SetBlend(E::B_OnePlusOne);
        engine.SetTextureImage(nullptr);
        engine.SetColour(colour);
        engine.SetLineWidth(2.0f);
        engine.SetLineFadeWidth(0.0f);
        engine.DrawLine(0.0f, y, static_cast<float>(offset.x), y, 1.0f, 1.0f);
    }
    qcCustomisableWindowAvatar::Draw();
}

void qcDropDownListBoxAvatar::Draw()
{
    if (const KcDropDownListBox* list = KObjectCast<KcDropDownListBox>(Window())) {
        const KcPoint<int> offset = list->GetDrawingOffset();
        const KcPoint<int> view = list->ViewOffset();
        E& engine = E::Instance();
        // Blending is off for the panel so that it covers what lies beneath; black under the
        // additive mode would leave no mark. The additive mode comes back for the white entries.
        engine.SetBlend(E::B_None);
        engine.SetTextureImage(nullptr);
        engine.SetColour(0.0f, 0.0f, 0.0f);
        engine.DrawFilledRect(Offset(VisibleRect(), offset));
        engine.SetBlend(E::B_OnePlusOne);
        if (KcFont* font = list->FontResource()) {
            // The entries are not filtered by position. Those scrolled out of view are still
            // submitted, and this clip keeps them inside the panel.
            const KcRect<float> clip = ScreenClip(VisibleRect(), offset);
            for (const KcDropDownListBox::sEntry& entry : list->Entries()) {
                engine.SetColour(1.0f, 1.0f, 1.0f);
                // An entry's offset is measured from the top of the list, so scrolling is
                // subtracted: entry offset 40, view 25 and window offset 100 give y = 115.
                engine.DrawText(KcPoint<float>(static_cast<float>(offset.x - view.x),
                                               static_cast<float>(offset.y + entry.m_offset - view.y)),
                                entry.m_text, font, clip, E::AL_Left);
            }
        }
    }
    KcWindowAvatar::Draw();
}

void qcEditBoxAvatar::Draw()
{
    // The base look comes first, so that the characters and the cursor lie over the background. It
    // is drawn even when there is no edit box or font to go on with.
    qcCustomisableWindowAvatar::Draw();
    const KcEditBox* box = KObjectCast<KcEditBox>(Window());
    KcFont* font = box ? box->FontResource() : nullptr;
    if (!font) {
        return;
    }
    const int state = box->State();
    // The state is compared as a whole value here, not bit by bit as in the back button. State 3
    // therefore gets a default-constructed colour, not the focused one.
    const KcColour colour = state == 0   ? NeutralColour()
                            : state == 1 ? FocusedColour()
                            : state == 2 ? SelectedColour()
                                         : KcColour();
    E& engine = E::Instance();
    SetTextBlend(engine, colour);
    engine.SetZTest(E::ZT_None);
    const KcPoint<int> offset = box->GetDrawingOffset();
    const KcPoint<int> view = box->ViewOffset();
    const KcRect<float> clip = ScreenClip(VisibleRect(), offset);
    for (const KcEditBox::sTextEntry& entry : box->EditableText()) {
        // Each character carries its own position in text coordinates; taking away the view offset
        // and adding the drawing offset brings it to the screen. The cursor below goes through the
        // same conversion and so stays aligned with the text.
        engine.DrawCharacter(KcPoint<float>(static_cast<float>(entry.m_x + offset.x - view.x),
                                            static_cast<float>(entry.m_y + offset.y - view.y)),
                             entry.m_character, font, clip);
    }
    // From here on only the cursor is drawn, and it needs both the focus lock and an editable box.
    if (!box->LockingFocus() || !box->Editable()) {
        return;
    }
    // Shown in the second half of every second.
    const double t = KnTimeWin32::AppTime() * 0.001;
    // The time is in seconds here, so 3200 ms gives a fraction of 0.2 and hides the cursor, while
    // 3700 ms gives 0.7 and shows it.
    if (t - std::floor(t) <= 0.5) {
        return;
    }
    const KcPoint<int>& cursor = box->CursorOffset();
    const KcRect<int>& visible = VisibleRect();
    // DrawLine takes no clip rectangle, so the cursor is cut by hand in text coordinates. A cursor
    // at y = 40 with a 16 pixel font, in a view scrolled to 50, keeps only 50 to 56. If nothing
    // remains, or x is outside the visible columns, no line is drawn.
    const int top = std::max(cursor.y, view.y + visible.top);
    const int bottom = std::min(cursor.y + static_cast<int>(font->Ascent() + font->Descent()), view.y + visible.bottom);
    if (top >= bottom || cursor.x < view.x + visible.left || cursor.x > view.x + visible.right) {
        return;
    }
    const float x = static_cast<float>(cursor.x + offset.x - view.x);
    engine.SetTextureImage(nullptr);
    engine.DrawLine(x, static_cast<float>(top + offset.y - view.y), x, static_cast<float>(bottom + offset.y - view.y),
                    1.0f, 1.0f);
}

// Draws the bar first and the entries, as child windows, after it. The case where focus and
// selection meet changes the list's selection for the length of the draw and puts it back before
// returning.
void qcListBoxAvatar::Draw()
{
    KcListBox* list = KObjectCast<KcListBox>(Window());
    if (!list) {
        KcWindowAvatar::Draw();
        return;
    }
    const int f = list->FocusedEntry();
    int s = -1;
    // A failed query resets the index to -1, whatever the call may have left in it. The value
    // cannot match a real entry, because a bar needs a focused index of 0 or more.
    if (!list->SelectedIndex(s)) {
        s = -1;
    }
    const KcWindow* entry = f >= 0 ? KcWindow::FindWindow(list->Entry(static_cast<unsigned>(f))) : nullptr;
    // Buttons and radio buttons get no bar under them, even when the bar is switched on.
    const bool bar = m_orangy_bar && entry && !entry->IsKindOf(KcButton::StaticClass()) &&
                     !entry->IsKindOf(KcRadioButton::StaticClass());
    if (bar) {
        const KcPoint<int> view = list->ViewOffset();
        // The entry's area is moved by the scroll offset first and then cut to the visible
        // rectangle, since both must be in the same coordinates. Only the result goes to the
        // screen, so a half-scrolled entry gets a bar for its visible part.
        KcRect<int> rect = Intersection(Offset(entry->ViewAreaInParent(), {-view.x, -view.y}), VisibleRect());
        rect = Offset(rect, list->GetDrawingOffset());
        --rect.right;
        --rect.bottom;
        E& engine = E::Instance();
        engine.SetTextureImage(nullptr);
        engine.SetColour(f == s ? BrightOrange() : Orange());
        engine.DrawFilledRect(rect);
    }
    // The order matters: deselect, draw the children, select again, restore the focus. Leaving
    // between these steps would leave the list without its selection, and the return keeps the
    // children from being drawn twice.
    if (bar && f == s) {
        // The selected entry draws in its plain look over the bar.
        list->DeselectIndex(static_cast<unsigned>(f));
        KcWindowAvatar::Draw();
        list->SelectIndex(static_cast<unsigned>(f));
        list->SetFocused(true);
        return;
    }
    KcWindowAvatar::Draw();
}

std::vector<KcRect<int>> qcTextWindowAvatar::HighlightRects(const std::vector<KcRect<int>>& rects,
                                                            const KcRect<int>& visible, const KcPoint<int>& view_offset,
                                                            const KcPoint<int>& offset)
{
    std::vector<KcRect<int>> collected;
    // The hotspot rectangles are in page coordinates, so the visible rectangle is moved there for
    // the cut. With the view at 200 and 300 visible rows the clip is 200..500; a rectangle
    // 190..210 becomes 200..210 and, at a window offset of 50, is drawn at 50..60.
    const KcRect<int> clip = Offset(visible, view_offset);
    for (const KcRect<int>& rect : rects) {
        const KcRect<int> drawn = Offset(Intersection(rect, clip), offset - view_offset);
        // Only the last collected rectangle is compared, so the result depends on the input order:
        // neighbours must follow each other to be merged. The merged rectangle is the bounding box
        // of both.
        if (!collected.empty() && Touch(collected.back(), drawn)) {
            KcRect<int>& last = collected.back();
            last = {std::min(last.left, drawn.left), std::min(last.top, drawn.top), std::max(last.right, drawn.right),
                    std::max(last.bottom, drawn.bottom)};
        } else {
            collected.push_back(drawn);
        }
    }
    return collected;
}

void qcTextWindowAvatar::Draw()
{
    KcTextWindow* text = KObjectCast<KcTextWindow>(Window());
    if (!text) {
        KcWindowAvatar::Draw();
        return;
    }
    E& engine = E::Instance();
    engine.SetBlend(E::B_OnePlusOne);
    // The paragraphs are rendered before the highlight, which is then blended over the text.
    text->RenderParagraphs(VisibleRect());
    const KcHotspot* focused_tag = text->FocusedTarnTag();
    // The first match in page order wins and only that hotspot is lit. A selected hotspot counts
    // unless it is a tag; a tag counts only as the focused one, found by address, which is why the
    // lambda takes its argument by reference. A null focused tag matches nothing.
    const auto lit = std::find_if(text->Hotspots().begin(), text->Hotspots().end(), [&](const KcHotspot& hotspot) {
        return (hotspot.Selected() && !hotspot.IsTag()) || &hotspot == focused_tag;
    });
    if (lit != text->Hotspots().end()) {
        engine.SetTextureImage(nullptr);
        engine.SetColour(Orange());
        // This blend adds to what is there, so overlapping rectangles would show brighter where
        // they cross. HighlightRects merges them beforehand.
        engine.SetBlend(E::B_AlphaPlusOne);
        engine.SetAlpha(0.6f);
        for (const KcRect<int>& rect :
             HighlightRects(lit->ClickableRects(), VisibleRect(), text->ViewOffset(), text->GetDrawingOffset())) {
            engine.DrawFilledRect(rect);
        }
    }
    KcWindowAvatar::Draw();
}
