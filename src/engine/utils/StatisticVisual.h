#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/Rect.h"

class KcFont;
class KcStatistic;
class KcStatisticLayout;
class KcString;
template<class T>
class KcList;

// Where statistics are drawn: the render layer installs the graphics engine's
// 2D calls as the library loads. Until then nothing is drawn and text
// measures nothing.
class KiStatisticCanvas
{
public:
    static KiStatisticCanvas* Instance();
    // Returns the canvas it replaces.
    static KiStatisticCanvas* Install(KiStatisticCanvas* canvas);

    KiStatisticCanvas(const KiStatisticCanvas&) = delete;
    KiStatisticCanvas& operator=(const KiStatisticCanvas&) = delete;

    virtual void MeasureText(const KcFont& font, const KcString& text, float& width, float& height) = 0;
    // Left-aligned at the point; a null font is the engine's default.
    virtual void DrawText(const KcPoint<float>& at, const KcString& text, KcFont* font, const KcColour& colour) = 0;
    virtual void DrawFilledRect(const KcRect<float>& rect, const KcColour& colour) = 0;

protected:
    KiStatisticCanvas() = default;
    // Never deleted through the interface; installed canvases live as long as
    // the library.
    ~KiStatisticCanvas() = default;
};

// How a statistic is drawn, through the graphics engine's 2D calls into the
// boxes of a layout.
class KcStatisticVisual
{
public:
    KcStatisticVisual() = default;
    virtual ~KcStatisticVisual() = default;
    KcStatisticVisual(const KcStatisticVisual&) = delete;
    KcStatisticVisual& operator=(const KcStatisticVisual&) = delete;

    virtual bool IsFlagSet(unsigned flag) const;
    virtual void SetFlag(unsigned flag);
    virtual void ClearFlag(unsigned flag);
    // Each statistic of the list in order; a null list draws nothing.
    virtual void Draw(KcStatisticLayout* layout, const KcList<KcStatistic*>* statistics);
    virtual void Draw(KcStatisticLayout* layout);
    virtual void Draw(KcStatisticLayout* layout, KcStatistic* statistic) = 0;

    // The colours of keys and bars, by (index & 7).
    static KcColour PaletteColour(unsigned index);

protected:
    // Depth first from the statistic: a leaf goes to leaf(statistic); one with
    // children to enter(statistic), which may take the branch whole by
    // answering false, then its children, then leave(statistic). Nothing
    // for null.
    template<class tLeaf, class tEnter, class tLeave>
    static void WalkTree(KcStatistic* statistic, const tLeaf& leaf, const tEnter& enter, const tLeave& leave);

private:
    unsigned m_flags = 0;
};

// Forwards to another visual, which stays its owner's.
class KcStatisticVisualDecorator : public KcStatisticVisual
{
public:
    explicit KcStatisticVisualDecorator(KcStatisticVisual* visual) : m_p_visual(visual) {}

    bool IsFlagSet(unsigned flag) const override;
    void SetFlag(unsigned flag) override;
    void ClearFlag(unsigned flag) override;
    using KcStatisticVisual::Draw;
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;

protected:
    KcStatisticVisual* Visual() const { return m_p_visual; }

private:
    KcStatisticVisual* m_p_visual;
};

// Draws through the wrapped visual without its key.
class KcStatisticVisualDecoratorNoKey : public KcStatisticVisualDecorator
{
public:
    using KcStatisticVisualDecorator::KcStatisticVisualDecorator;

    using KcStatisticVisual::Draw;
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;
};

// A scale of ten tick marks, 20 units apart, under bars.
class KcStatisticVisualAxis : public KcStatisticVisual
{
public:
    static constexpr float m_gradation_width = 1.0f;
    static constexpr float m_gradation_height = 2.0f;

    using KcStatisticVisual::Draw;
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;
};

// A fixed text; the text is not copied.
class KcStatisticVisualText : public KcStatisticVisual
{
public:
    explicit KcStatisticVisualText(const char* text) : m_p_text(text) {}

    using KcStatisticVisual::Draw;
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;

private:
    const char* m_p_text;
};

// One bar across the value box, split by the children's shares.
class KcStatisticVisualPercentBar : public KcStatisticVisual
{
public:
    using KcStatisticVisual::Draw;
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;
};

// An indented list of names and values.
class KcStatisticVisualValueList : public KcStatisticVisual
{
public:
    static constexpr unsigned indent_step = 16;

    using KcStatisticVisual::Draw;
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;

private:
    void DrawLeaf(KcStatisticLayout* layout, KcStatistic* statistic);

    unsigned m_indent = 0;
};

// Per statistic its name, a key box and a bar of its value in milliseconds.
class KcStatisticVisualListBar : public KcStatisticVisual
{
public:
    static constexpr unsigned draw_key_flag = 1;

    KcStatisticVisualListBar();

    using KcStatisticVisual::Draw;
    // Numbers the keys from 0, also when reached again through a decorator.
    void Draw(KcStatisticLayout* layout, KcStatistic* statistic) override;

private:
    void DrawLeaf(KcStatisticLayout* layout, KcStatistic* statistic);

    unsigned m_key_index = 0;
    KcStatisticVisualAxis m_axis;
};
