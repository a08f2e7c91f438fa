/*
 * Draws statistics trees as text and bars through one shared canvas. A visual asks the layout for
 * its boxes, draws into them and then calls Used with the height taken, so the next read of a box
 * gives the next line; boxes must therefore be read before Used. The value list and the bar list
 * share WalkTree, which hands them leaves and branches, and they keep their indent or key number
 * in members between those calls. With no canvas installed nothing is drawn, yet the layout is
 * still told to move.
 */
#include "engine/utils/StatisticVisual.h"

#include "engine/utils/List.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/StatisticLayout.h"
#include "engine/utils/String.h"

#include <cmath>

namespace
{
constexpr float bar_height = 8.0f;
constexpr float line_spacing = 0.6f;
constexpr float stacked_bar_width = 200.0f;
constexpr float axis_step = 20.0f;
constexpr unsigned axis_ticks = 10;
constexpr float value_text_gap = 3.0f;
// Turns a value in microseconds into a bar width of one unit per millisecond, so 5000 gives 5
// units and axis ticks stand 20 milliseconds apart.
constexpr float milli = 0.001f;

struct sTextSize
{
    float m_width = 0.0f;
    float m_height = 0.0f;
};

KiStatisticCanvas* canvas = nullptr;

sTextSize Measure(KcStatisticLayout* layout, const KcString& text)
{
    sTextSize size;
    if (const KcFont* font = layout->GetFont(); font && canvas) {
        canvas->MeasureText(*font, text, size.m_width, size.m_height);
    }
    return size;
}

void DrawWhiteText(KcStatisticLayout* layout, const KcPoint<float>& at, const KcString& text)
{
    if (canvas) {
        canvas->DrawText(at, text, layout->GetFont(), KcColour::White());
    }
}

void DrawBar(const KcColour& colour, const KcRect<float>& bar)
{
    if (canvas) {
        canvas->DrawFilledRect(bar, colour);
    }
}

// Both limits are inclusive: 1024 stays "1024", 1536 gives "1.50K" and 1048576 gives "1024.00K".
// Negative values are printed as they are.
KcString FormatValue(int value)
{
    KcString text;
    if (value <= 1024) {
        text.Format("%d", value);
    } else if (value <= 1048576) {
        text.Format("%.2fK", value / 1024.0);
    } else {
        text.Format("%.2fM", value / 1048576.0);
    }
    return text;
}

// Short bars are good news, long ones bad.
KcColour LoadColour(float width)
{
    // Cut to a whole number before comparing, so 10.9 is still green and 20.9 still yellow.
    const int w = static_cast<int>(width);
    if (w <= 10) {
        return KcColour::Green();
    }
    return w <= 20 ? KcColour::Yellow() : KcColour::Red();
}
}  // namespace

KiStatisticCanvas* KiStatisticCanvas::Instance()
{
    return canvas;
}

KiStatisticCanvas* KiStatisticCanvas::Install(KiStatisticCanvas* replacement)
{
    KiStatisticCanvas* const previous = canvas;
    canvas = replacement;
    return previous;
}

// ---------------------------------------------------------------- base and decorators

bool KcStatisticVisual::IsFlagSet(unsigned flag) const
{
    return (m_flags & flag) != 0;
}

void KcStatisticVisual::SetFlag(unsigned flag)
{
    m_flags |= flag;
}

void KcStatisticVisual::ClearFlag(unsigned flag)
{
    m_flags &= ~flag;
}

void KcStatisticVisual::Draw(KcStatisticLayout* layout, const KcList<KcStatistic*>* statistics)
{
    if (!statistics) {
        return;
    }
    for (auto* node = statistics->Head(); node; node = KcList<KcStatistic*>::Next(node)) {
        Draw(layout, KcList<KcStatistic*>::Value(node));
    }
}

void KcStatisticVisual::Draw(KcStatisticLayout* layout)
{
    // The cast picks the overload for one statistic; a bare nullptr would fit the list overload
    // just as well and not compile.
    Draw(layout, static_cast<KcStatistic*>(nullptr));
}

KcColour KcStatisticVisual::PaletteColour(unsigned index)
{
    static const KcColour palette[8] = {KcColour::White(),  KcColour::Red(),  KcColour::Green(),   KcColour::Blue(),
                                        KcColour::Yellow(), KcColour::Cyan(), KcColour::Magenta(), KcColour::Grey()};
    // The mask wraps the index, so 9 gives red again; it works only while the palette holds eight
    // colours.
    return palette[index & 7];
}

bool KcStatisticVisualDecorator::IsFlagSet(unsigned flag) const
{
    return m_p_visual->IsFlagSet(flag);
}

void KcStatisticVisualDecorator::SetFlag(unsigned flag)
{
    m_p_visual->SetFlag(flag);
}

void KcStatisticVisualDecorator::ClearFlag(unsigned flag)
{
    m_p_visual->ClearFlag(flag);
}

void KcStatisticVisualDecorator::Draw(KcStatisticLayout* layout, KcStatistic* statistic)
{
    m_p_visual->Draw(layout, statistic);
}

void KcStatisticVisualDecoratorNoKey::Draw(KcStatisticLayout* layout, KcStatistic* statistic)
{
    // The wrapped visual keeps its flags between draws, so the key is turned off for this call and
    // on again after it.
    Visual()->ClearFlag(KcStatisticVisualListBar::draw_key_flag);
    Visual()->Draw(layout, statistic);
    Visual()->SetFlag(KcStatisticVisualListBar::draw_key_flag);
}

// ---------------------------------------------------------------- axis, text, percent bar

void KcStatisticVisualAxis::Draw(KcStatisticLayout* layout, KcStatistic*)
{
    const KcRect<float> box = layout->ValueBox();
    for (unsigned i = 0; i < axis_ticks; ++i) {
        const float x = box.left + axis_step * static_cast<float>(i);
        DrawBar(KcColour::White(), KcRect<float>(x, box.top, x + m_gradation_width, box.top + m_gradation_height));
    }
    layout->Used(m_gradation_height);
}

void KcStatisticVisualText::Draw(KcStatisticLayout* layout, KcStatistic*)
{
    const KcString text(m_p_text);
    const sTextSize size = Measure(layout, text);
    DrawWhiteText(layout, layout->Justify(layout->TextBox(), size.m_width), text);
    layout->Used(line_spacing * size.m_height);
}

void KcStatisticVisualPercentBar::Draw(KcStatisticLayout* layout, KcStatistic* statistic)
{
    if (!statistic) {
        return;
    }
    const double total = statistic->Value();
    // The total comes from an int, so this catches just zero, which could not be divided by. The
    // layout does not move here, unlike after a drawn bar.
    if (std::fabs(total) < 1e-14) {
        return;
    }
    const KcRect<float> box = layout->ValueBox();
    float x = box.left;
    for (unsigned i = 0; i < statistic->ChildrenCount(); ++i) {
        // Children of 30 and 10 in a box 200 wide get 150 and 50; total is a double, so the shares
        // are not cut to whole numbers.
        const float width = static_cast<float>(statistic->NthChild(i)->Value() / total * (box.right - box.left));
        DrawBar(PaletteColour(i), KcRect<float>(x, box.top, x + width, box.top + bar_height));
        x += width;
    }
    layout->Used(bar_height);
}

void KcStatisticComposite::Draw(KcStatisticLayout* layout, KcStatistic* statistic)
{
    const int total = statistic ? statistic->Value() : 0;
    const KcRect<float> box = layout->ValueBox();
    float x = box.left;
    // Without a positive total there is nothing to take shares of.
    for (unsigned i = 0; total > 0 && i < statistic->ChildrenCount(); ++i) {
        const int value = statistic->NthChild(i)->Value();
        if (value > 0) {
            const float width = static_cast<float>(static_cast<double>(value) / total * stacked_bar_width);
            // i counts skipped children too, so a child's colour depends on its place in the group
            // and not on the values around it.
            DrawBar(KcStatisticVisual::PaletteColour(i), KcRect<float>(x, box.top, x + width, box.top + bar_height));
            x += width;
        }
    }
    layout->Used(bar_height);
}

// The body stands here and not in the header, so it can be instantiated only from this source
// file.
template<class tLeaf, class tEnter, class tLeave>
void KcStatisticVisual::WalkTree(KcStatistic* statistic, const tLeaf& leaf, const tEnter& enter, const tLeave& leave)
{
    if (!statistic) {
        return;
    }
    const unsigned count = statistic->ChildrenCount();
    if (count == 0) {
        leaf(statistic);
        return;
    }
    // After a false answer leave is not called either, so enter must not have changed anything
    // that leave was to undo.
    if (!enter(statistic)) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        WalkTree(statistic->NthChild(i), leaf, enter, leave);
    }
    leave(statistic);
}

// ---------------------------------------------------------------- value list

void KcStatisticVisualValueList::Draw(KcStatisticLayout* layout, KcStatistic* statistic)
{
    m_indent = 0;
    WalkTree(
        statistic, [&](KcStatistic* leaf) { DrawLeaf(layout, leaf); },
        [&](KcStatistic* branch) {
            const KcString name(branch->Name());
            const KcRect<float> box = layout->TextBox();
            DrawWhiteText(layout, KcPoint<float>(box.left + static_cast<float>(m_indent), box.top), name);
            layout->Used(line_spacing * Measure(layout, name).m_height);
            // Undone by the leave call below. Leaves two branches down are drawn 32 units in.
            m_indent += indent_step;
            return true;
        },
        [&](KcStatistic*) { m_indent -= indent_step; });
}

void KcStatisticVisualValueList::DrawLeaf(KcStatisticLayout* layout, KcStatistic* statistic)
{
    KcString label;
    label.Format("%s =", statistic->Name());
    const KcRect<float> text_box = layout->TextBox();
    const KcRect<float> value_box = layout->ValueBox();
    // Justification is not applied here, as it would hide the indent.
    DrawWhiteText(layout, KcPoint<float>(text_box.left + static_cast<float>(m_indent), text_box.top), label);
    DrawWhiteText(layout, KcPoint<float>(value_box.left, value_box.top), FormatValue(statistic->Value()));
    layout->Used(line_spacing * Measure(layout, label).m_height);
}

// ---------------------------------------------------------------- list bar

KcStatisticVisualListBar::KcStatisticVisualListBar()
{
    SetFlag(draw_key_flag);
}

void KcStatisticVisualListBar::Draw(KcStatisticLayout* layout, KcStatistic* statistic)
{
    m_key_index = 0;
    WalkTree(
        statistic, [&](KcStatistic* leaf) { DrawLeaf(layout, leaf); },
        [&](KcStatistic* branch) {
            // A lone child is drawn as if it stood alone, without its key.
            if (branch->ChildrenCount() == 1) {
                // Goes back into Draw of this same object with the key flag cleared, so the child
                // is walked as a new root and m_key_index starts again from 0. Answering false
                // then keeps WalkTree from drawing the child a second time.
                KcStatisticVisualDecoratorNoKey no_key(this);
                no_key.Draw(layout, branch->NthChild(0));
                return false;
            }
            if (auto* composite = dynamic_cast<KcStatisticComposite*>(branch)) {
                composite->Draw(layout, branch);
            }
            m_axis.Draw(layout, branch);
            return true;
        },
        [&](KcStatistic* branch) { m_axis.Draw(layout, branch); });
}

void KcStatisticVisualListBar::DrawLeaf(KcStatisticLayout* layout, KcStatistic* statistic)
{
    const KcString name(statistic->Name());
    const sTextSize size = Measure(layout, name);
    DrawWhiteText(layout, layout->Justify(layout->TextBox(), size.m_width), name);
    if (IsFlagSet(draw_key_flag)) {
        DrawBar(PaletteColour(m_key_index), KcStatisticLayout::MakeKeyBox(layout->KeyBox()));
    }
    const int value = statistic->Value();
    const float width = static_cast<float>(value) * milli;
    const KcRect<float> value_box = layout->ValueBox();
    // Where the value text starts, before its gap; it stays at the left edge when a value of zero
    // or less draws no bar.
    float end = value_box.left;
    if (width > 0.0f) {
        const KcRect<float> bar = KcStatisticLayout::MakeBar(value_box, width);
        DrawBar(LoadColour(width), bar);
        end = bar.right;
    }
    // The same test by which the timer chose its units: loading values are milliseconds, so a
    // thousandth of them is seconds. 2500 there reads "2.5s", while 12345 elsewhere reads
    // "12.3ms".
    const bool seconds = statistic->Parent() == KcStatisticRegistry::Instance().LoadTimer();
    KcString text;
    text.Format(seconds ? "%.3gs" : "%.3gms", value * 0.001);
    DrawWhiteText(layout, KcPoint<float>(end + value_text_gap, value_box.top), text);
    // Takes the full text height, where the other text visuals take line_spacing of it.
    layout->Used(size.m_height);
    ++m_key_index;
}
