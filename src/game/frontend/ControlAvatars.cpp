// The frame and bar avatars: borders, splitters, scroll bars, the check box
// and the slider.
#include "game/frontend/ControlAvatars.h"

#include "engine/gui/Border.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/SliderControl.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/render/GraphicsEngine.h"

#include <algorithm>

// Draws frames, splitters, scroll bars, the check box and the slider from pieces of one GUI
// texture. A Draw method casts its window to the control it expects, takes sizes and positions
// from it, and hands rectangles to the qcWindowAvatar helpers together with the visible area and
// the drawing offset. Single elements and segmented bars have to be drawn between
// BeginElementDrawing and EndElementDrawing, while the border and splitter helpers are called
// outside such a pair. Frames, splitters, the check box and the slider finish with the base
// class's Draw; the scroll bars do not.
KM_DEFINE_CLASS(qcBackButtonAvatar, qcCustomisableWindowAvatar);
KM_DEFINE_CLASS(qcBorderAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcFancyBorderAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcComboBoxAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcDropDownListBoxAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcDualScrollbarsAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcEditBoxAvatar, qcCustomisableWindowAvatar);
KM_DEFINE_CLASS(qcFancySplitterWindowAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcFancyVerticalScrollbarAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcHorizontalScrollbarAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcVerticalScrollbarAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcCheckBoxAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcSliderControlAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcListBoxAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcSplitterWindowAvatar, qcWindowAvatar);
KM_DEFINE_CLASS(qcTextWindowAvatar, qcWindowAvatar);

namespace
{
typedef KcGraphicsEngine E;
typedef qcWindowAvatar W;

// The fancy frame of the window's canvas, thickness t.
void DrawFancyBorder(W& avatar, int t)
{
    const KcWindow* window = avatar.Window();
    W::DrawBorder(window->Canvas(), avatar.VisibleRect(), window->GetDrawingOffset(), t, W::m_p_gui_texture,
                  W::m_fancy_border_corner, W::m_fancy_border_straight, avatar.KeptBorder());
}

void DrawFancySplitter(const W& avatar, const KcSplitterWindow& splitter)
{
    const int t = static_cast<int>(splitter.Width()), split = static_cast<int>(splitter.Split());
    W::DrawSplitterWindow(splitter.Canvas(), avatar.VisibleRect(), splitter.GetDrawingOffset(), t, split,
                          W::m_p_gui_texture, W::m_fancy_border_corner, W::m_fancy_border_straight,
                          W::m_fancy_splitter_T_piece, W::m_fancy_splitter_crossbar);
}

// Whether the scrolled window shows the bottom (or the right edge) of its
// canvas, where the bubble reaches the end of the track.
bool ShowsCanvasEnd(const KcWindow* scrolled, bool vertical)
{
    // Without a scrolled window there is no end to compare with, so the bubble stays where the bar
    // put it.
    if (!scrolled) {
        return false;
    }
    // The comparison is exact: a view with top 300 and height 200 is at the end of a canvas whose
    // bottom is 500, and one with top 299 is not.
    const KcRect<int>& view = scrolled->ViewArea();
    return vertical ? view.top + view.Height() == scrolled->Canvas().bottom
                    : view.left + view.Width() == scrolled->Canvas().right;
}

// A fancy bar over the whole canvas with its bubble, in the open primitive.
void DrawFancyBar(E& engine, const W& avatar, bool vertical, KcRect<int> bubble, const KcRect<int>& track,
                  const KcWindow* scrolled)
{
    // The caller must have begun the primitive and must end it, which lets the dual scroll bars
    // draw both bars in one.
    const KcWindow* window = avatar.Window();
    const KcPoint<int> offset = window->GetDrawingOffset();
    if (vertical) {
        W::DrawSymmetricVerticalSegmentedElement(engine, window->Canvas(), avatar.VisibleRect(), offset,
                                                 W::m_p_gui_texture, W::m_fancy_scrollbar_end_int, W::DO_AsOnSheet,
                                                 W::m_fancy_scrollbar_body_int, W::DO_AsOnSheet);
    } else {
        // The horizontal bar uses the same texture pieces as the vertical one, turned a quarter
        // anticlockwise, so a change to that art shows in both.
        W::DrawSymmetricHorizontalSegmentedElement(
            engine, window->Canvas(), avatar.VisibleRect(), offset, W::m_p_gui_texture, W::m_fancy_scrollbar_end_int,
            W::DO_QuarterAnticlockwise, W::m_fancy_scrollbar_body_int, W::DO_QuarterAnticlockwise);
    }
    // Only the far edge moves to the end of the track; the near edge stays, so the bubble may
    // change length here. The bubble is a copy, so the bar's own rectangle is untouched.
    if (ShowsCanvasEnd(scrolled, vertical)) {
        (vertical ? bubble.bottom : bubble.right) = vertical ? track.bottom : track.right;
    }
    W::DrawClippedElement(engine, bubble, avatar.VisibleRect(), offset, W::m_p_gui_texture, W::m_fancy_scrollbar_bubble,
                          vertical ? W::DO_AsOnSheet : W::DO_QuarterAnticlockwise);
}

// Works for a bar type that has Bubble, ScrollableArea and WindowToScroll. A window of another
// type returns before the primitive is begun, so none is left open.
template<class tBar>
void DrawOneFancyBar(const W& avatar, bool vertical)
{
    const tBar* bar = KObjectCast<tBar>(avatar.Window());
    if (!bar) {
        return;
    }
    E& engine = E::Instance();
    W::BeginElementDrawing(engine);
    DrawFancyBar(engine, avatar, vertical, bar->Bubble(), bar->ScrollableArea(), bar->WindowToScroll());
    W::EndElementDrawing(engine);
}

// The three bar pieces over the area, in their own primitive.
void DrawBar(const W& avatar, const KcRect<int>& area, const KcRect<int>& left, const KcRect<int>& middle,
             const KcRect<int>& right)
{
    // The area is the place on the canvas; left, middle and right are the pieces of the texture
    // that fill it, drawn unturned.
    E& engine = E::Instance();
    W::BeginElementDrawing(engine);
    W::DrawHorizontalSegmentedElement(engine, area, avatar.VisibleRect(), avatar.Window()->GetDrawingOffset(),
                                      W::m_p_gui_texture, left, W::DO_AsOnSheet, middle, W::DO_AsOnSheet, right,
                                      W::DO_AsOnSheet);
    W::EndElementDrawing(engine);
}
}  // namespace

void qcBorderAvatar::Draw()
{
    // When the window is not a border only the frame is skipped; the base class still draws.
    if (const KcBorder* border = KObjectCast<KcBorder>(Window())) {
        DrawFancyBorder(*this, static_cast<int>(border->Width()));
    }
    KcWindowAvatar::Draw();
}

void qcFancyBorderAvatar::Draw()
{
    if (const KcBorder* border = KObjectCast<KcBorder>(Window())) {
        DrawFancyBorder(*this, static_cast<int>(border->Width()));
    }
    KcWindowAvatar::Draw();
}

void qcFancySplitterWindowAvatar::Draw()
{
    if (const KcSplitterWindow* splitter = KObjectCast<KcSplitterWindow>(Window())) {
        DrawFancySplitter(*this, *splitter);
    }
    KcWindowAvatar::Draw();
}

void qcSplitterWindowAvatar::Draw()
{
    const KcSplitterWindow* splitter = KObjectCast<KcSplitterWindow>(Window());
    // The horizontal style gets the full fancy splitter; a splitter of another style gets just two
    // strips.
    if (splitter && splitter->SplitterStyle() == KcSplitterWindow::SS_Horizontal) {
        DrawFancySplitter(*this, *splitter);
    } else if (splitter) {
        // Each strip spans the full width and is t high: one ends at the split, the other at the
        // bottom of the canvas. With t 8, split 100 and a canvas of 300 by 200 they cover rows 92
        // to 100 and 192 to 200. Both use the same straight piece, turned opposite ways.
        const int t = static_cast<int>(splitter->Width()), s = static_cast<int>(splitter->Split());
        const int w = splitter->Canvas().right, h = splitter->Canvas().bottom;
        const struct
        {
            KcRect<int> m_rect;
            eDesiredOrientation m_orientation;
        } strips[2] = {{{0, s - t, w, s}, DO_QuarterAnticlockwise}, {{0, h - t, w, h}, DO_QuarterClockwise}};
        E& engine = E::Instance();
        BeginElementDrawing(engine);
        for (const auto& strip : strips) {
            // A copy, because TextureAreaToGUIArea changes the rectangle it is given and the
            // strips are const.
            KcRect<int> rect = strip.m_rect;
            TextureAreaToGUIArea(rect);
            DrawClippedElement(engine, rect, VisibleRect(), splitter->GetDrawingOffset(), m_p_gui_texture,
                               m_fancy_border_straight, strip.m_orientation);
        }
        EndElementDrawing(engine);
    }
    KcWindowAvatar::Draw();
}

void qcFancyVerticalScrollbarAvatar::Draw()
{
    DrawOneFancyBar<KcVerticalScrollbar>(*this, true);
}

void qcHorizontalScrollbarAvatar::Draw()
{
    // Shares the fancy drawing despite its plain name, unlike qcVerticalScrollbarAvatar, which has
    // pieces of its own.
    DrawOneFancyBar<KcHorizontalScrollbar>(*this, false);
}

void qcDualScrollbarsAvatar::Draw()
{
    const KcDualScrollbars* bars = KObjectCast<KcDualScrollbars>(Window());
    if (!bars) {
        return;
    }
    // One primitive holds both bars, so it is begun and ended here and not in DrawFancyBar.
    E& engine = E::Instance();
    BeginElementDrawing(engine);
    DrawFancyBar(engine, *this, false, bars->HorizontalBubble(), bars->HorizontalScrollableArea(),
                 bars->WindowToScroll());
    DrawFancyBar(engine, *this, true, bars->VerticalBubble(), bars->VerticalScrollableArea(), bars->WindowToScroll());
    EndElementDrawing(engine);
}

void qcVerticalScrollbarAvatar::Draw()
{
    KcVerticalScrollbar* bar = KObjectCast<KcVerticalScrollbar>(Window());
    const KcWindow* scrolled = bar ? bar->WindowToScroll() : nullptr;
    // Nothing is drawn when the view already covers the canvas from top to bottom. A null bar
    // leaves scrolled null too, so bar can be used freely after this test.
    if (!scrolled || (scrolled->Canvas().top == scrolled->ViewArea().top &&
                      scrolled->Canvas().bottom == scrolled->ViewArea().bottom)) {
        return;
    }
    // The order matters, since the control's state is the index: 0 neutral, 1 focused, 2 selected.
    const KcRect<int>* ends[3] = {&m_scrollbar_end_neutral_int, &m_scrollbar_end_focused_int,
                                  &m_scrollbar_end_selected_int};
    const KcRect<float>* bubbles[3] = {&m_scrollbar_bubble_neutral, &m_scrollbar_bubble_focused,
                                       &m_scrollbar_bubble_selected};
    // Keeps the index inside the three entries: a state of -1 picks neutral and 5 picks selected.
    const auto pick = [](int state) { return std::clamp(state, 0, 2); };
    const KcPoint<int> offset = bar->GetDrawingOffset();
    E& engine = E::Instance();
    BeginElementDrawing(engine);
    // Both ends come from the same set of pieces, the second turned half round. Each follows the
    // state of its own button, while the body stays neutral.
    DrawVerticalSegmentedElement(engine, bar->Canvas(), VisibleRect(), offset, m_p_gui_texture,
                                 *ends[pick(bar->PositiveButtonState())], DO_AsOnSheet, m_scrollbar_body_neutral_int,
                                 DO_AsOnSheet, *ends[pick(bar->NegativeButtonState())], DO_HalfTurn);
    KcRect<int> bubble = bar->Bubble();
    // Has to come before TextureAreaToGUIArea, because the track's bottom is in the bar's
    // coordinates, as the bubble still is here.
    if (ShowsCanvasEnd(scrolled, true)) {
        bubble.bottom = bar->ScrollableArea().bottom;
    }
    TextureAreaToGUIArea(bubble);
    DrawClippedElement(engine, bubble, VisibleRect(), offset, m_p_gui_texture, *bubbles[pick(bar->BubbleState())],
                       DO_AsOnSheet);
    EndElementDrawing(engine);
}

void qcCheckBoxAvatar::Draw()
{
    KcWindow* window = Window();
    if (window) {
        DrawFancyBorder(*this, 7);
        // Tests one bit, not the whole value: states 2 and 3 show the bar, 0 and 1 only the frame.
        if (window->State() & 2) {
            const KcRect<int>& canvas = window->Canvas();
            // The bar is inset by 3 at the left and right but keeps the full height, so a canvas
            // from 0 to 20 is filled from 3 to 17.
            DrawBar(*this, {canvas.left + 3, canvas.top, canvas.right - 3, canvas.bottom}, m_left, m_middle, m_right);
        }
    }
    KcWindowAvatar::Draw();
}

void qcSliderControlAvatar::Draw()
{
    const KcSliderControl* slider = KObjectCast<KcSliderControl>(Window());
    if (slider) {
        DrawFancyBorder(*this, 7);
        const float p = slider->PositionOfNthStep(slider->StepNumber());
        // The thumb is as wide as one step's share of the track, but not narrower than the
        // minimum, so many steps cannot shrink it away. A track of 200 with 10 steps gives 20,
        // unless the minimum is larger.
        const float w =
            std::max(static_cast<float>(slider->ScrollableCanvas().Width()) / static_cast<float>(slider->NumSteps()),
                     KcSliderControl::m_minimum_thumb_width);
        const KcRect<int>& canvas = slider->Canvas();
        // The thumb is centred on the step's position: p 50 and w 20 cover 40 to 60. The casts
        // drop fractions, so 40.5 becomes 40.
        DrawBar(*this, {static_cast<int>(p - w * 0.5f), 0, static_cast<int>(p + w * 0.5f), canvas.Height()}, m_left,
                m_middle, m_right);
    }
    KcWindowAvatar::Draw();
}
