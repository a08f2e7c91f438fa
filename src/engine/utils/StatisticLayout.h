#pragma once

#include "engine/utils/Rect.h"

class KcFont;
class KcStatistic;
class KcStatisticVisual;
template<class T>
class KcList;

// Where statistics visuals draw: a rectangle that fills from the top, with a
// text, a key and a value box per line.
class KcStatisticLayout
{
public:
    enum eJustify
    {
        left = 0,
        centre = 1,
        right = 2
    };

    KcStatisticLayout() = default;
    virtual ~KcStatisticLayout() = default;

    virtual void SetRect(const KcRect<float>& rect);
    virtual KcRect<float> TextBox() const = 0;
    virtual KcRect<float> KeyBox() const = 0;
    virtual KcRect<float> ValueBox() const = 0;
    virtual void SetJustification(eJustify justification);
    // Moves the drawing position down past h units just drawn.
    virtual void Used(float h) = 0;
    virtual void Used(const KcRect<float>& rect) = 0;
    virtual void Draw(KcStatisticVisual* visual, const KcList<KcStatistic*>* statistics);
    virtual void Draw(KcStatisticVisual* visual, KcStatistic* statistic);

    const KcRect<float>& Rect() const { return m_rect; }
    eJustify Justification() const { return m_justification; }
    void SetFont(KcFont* font) { m_p_font = font; }
    KcFont* GetFont() const { return m_p_font; }

    // Where text of width w starts in rect.
    KcPoint<float> Justify(const KcRect<float>& rect, float w) const;
    static KcPoint<float> Left(const KcRect<float>& rect, float w);
    static KcPoint<float> Centre(const KcRect<float>& rect, float w);
    static KcPoint<float> Right(const KcRect<float>& rect, float w);
    static KcRect<float> MakeKeyBox(const KcRect<float>& rect);
    static KcRect<float> MakeBar(const KcRect<float>& rect, float w);

protected:
    KcRect<float> m_rect;

private:
    KcFont* m_p_font = nullptr;
    eJustify m_justification = left;
};

// Lines of name, key and value boxes side by side, one gap apart.
class KcStatisticLayoutList : public KcStatisticLayout
{
public:
    static constexpr unsigned default_gap = 2;

    void SetRect(const KcRect<float>& rect) override;
    KcRect<float> TextBox() const override { return m_text_box; }
    KcRect<float> KeyBox() const override { return m_key_box; }
    KcRect<float> ValueBox() const override { return m_value_box; }
    void Used(float h) override;
    void Used(const KcRect<float>& rect) override;

    // Each takes effect at the next SetRect. The value box's width is where
    // it ends (an x), not how far it reaches from its left.
    void SetTextBoxWidth(unsigned width);
    void SetKeyBoxWidth(unsigned width);
    void SetValueBoxWidth(unsigned width);

private:
    unsigned m_gap = default_gap;
    unsigned m_text_box_width = 0;
    unsigned m_key_box_width = 0;
    unsigned m_value_box_width = 0;
    bool m_text_box_width_set = false;
    bool m_key_box_width_set = false;
    bool m_value_box_width_set = false;
    KcRect<float> m_text_box;
    KcRect<float> m_key_box;
    KcRect<float> m_value_box;
};
