#pragma once

#include "game/hud/HUDElement.h"
#include "game/hud/HUDTicker.h"

class qcHUDMenuPanel;

// Drawn first, in the director's camera, for markers placed on objects in
// space.
class qiHUDUnderlayElement : public qiHUDElement
{
    KM_DECLARE_ABSTRACT_CLASS(qiHUDUnderlayElement);
};

// A boxed instrument stacked in one of the four screen corners.
class qiHUDBlockElement : public qiHUDElement
{
    KM_DECLARE_ABSTRACT_CLASS(qiHUDBlockElement);

public:
    enum eAnchor : int
    {
        A_TopLeft,
        A_TopRight,
        A_BottomLeft,
        A_BottomRight
    };

    explicit qiHUDBlockElement(int anchor) : m_anchor(anchor) {}

    // A height of 0 takes no room in the column; other sizes round up to
    // whole 16-pixel cells.
    void SetSize(float width, float height);
    // Left-anchored blocks sit 8 pixels further in.
    void SetPosition(float x, float y);
    // Draws the frame and leaves local pixels in force, (0, 0) the block's
    // top left, until EndDraw.
    void BeginDraw();
    void EndDraw();

    int Anchor() const { return m_anchor; }
    float X() const { return m_x; }
    float Y() const { return m_y; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }

private:
    void DrawFrame() const;

    const int m_anchor;
    float m_x = 0;
    float m_y = 0;
    float m_width = 0;
    float m_height = 0;
};

// A free-form drawing over the blocks.
class qiHUDOverlayElement : public qiHUDElement
{
    KM_DECLARE_ABSTRACT_CLASS(qiHUDOverlayElement);
};

// A full-screen panel opened from the HUD menu through its panel node.
class qiHUDMenuElement : public qiHUDOverlayElement
{
    KM_DECLARE_ABSTRACT_CLASS(qiHUDMenuElement);

public:
    qiHUDMenuElement(const KcString& menu_key, bool shows_menu_reticle, bool takes_mouse);
    ~qiHUDMenuElement() override;

    // The panel, the mouse cross when it takes the mouse, the comms box.
    void Render() override;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Input(unsigned command) = 0;
    virtual void RenderPanel();
    // The mouse x and y.
    virtual void OnLeftClick(const int* position);
    virtual void OnRightClick(const int* position);

    void ResetTitle();
    void DrawTitleBar();
    // Back to where the panel was opened from, or the menu closes.
    void Back();

    qcHUDMenuPanel* PanelNode() const { return m_p_panel_node; }
    void SetPanelNode(qcHUDMenuPanel* node) { m_p_panel_node = node; }
    const qcHUDTypedText& Title() const { return m_title; }
    bool ShowsMenuReticle() const { return m_shows_menu_reticle; }
    bool TakesMouse() const { return m_takes_mouse; }

protected:
    qcHUDTypedText m_title{2, 0};

private:
    void DrawMouseCross() const;
    void DrawCommsBox() const;

    qcHUDMenuPanel* m_p_panel_node = nullptr;
    bool m_shows_menu_reticle;
    bool m_takes_mouse;
};

// A panel showing a scrolling list of text lines, one of them selected.
class qiHUDList : public qiHUDMenuElement
{
    KM_DECLARE_ABSTRACT_CLASS(qiHUDList);

public:
    static KcString m_entry_text;
    static KcString m_entries_text;
    static KcString m_no_entries_text;

    // Columns is the width of the prefix column in characters, 0 for none.
    qiHUDList(const KcString& menu_key, const KcString& name, bool shows_menu_reticle, int font, unsigned columns,
              bool show_count);

    void Open() override;
    void Close() override {}
    void Input(unsigned command) override;
    void RenderPanel() override;
    virtual unsigned Count() const = 0;
    virtual void GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const = 0;
    // How many lines have left the front of a list that keeps only its
    // newest; a list that only grows has none.
    virtual unsigned Dropped() const { return 0; }

    // Limited to the last line; scrolls the selection into view.
    void Select(unsigned index);

    unsigned Selection() const { return m_selection; }
    unsigned FirstVisible() const { return m_first_visible; }
    unsigned VisibleLines() const { return m_visible_lines; }
    float TextX() const { return m_text_x; }
    float LinePitch() const { return m_line_pitch; }
    const qcHUDScrollingText& Detail() const { return m_detail; }

private:
    void FollowCount(unsigned count);
    void DrawScrollBar(unsigned count, float top) const;
    void DrawLines(unsigned count, float top);

    unsigned m_columns;
    float m_prefix_width = 0;
    float m_text_x = 0;
    int m_font;
    float m_line_pitch = 0;
    bool m_show_count;
    unsigned m_selection = 0;
    unsigned m_first_visible = 0;
    unsigned m_visible_lines = 0;
    qcHUDScrollingText m_detail;
    unsigned m_last_count = 0;
    unsigned m_last_dropped = 0;
};
