#pragma once

#include <memory>
#include <vector>

#include "engine/gui/HtmlEntity.h"
#include "engine/utils/Rect.h"
#include "engine/utils/String.h"

class KcWindow;

// The clickable places of one link: rectangles in the text window's canvas.
// A key link (beginning with "-") marks text for the game to find and is
// never followed.
class KcHotspot
{
public:
    explicit KcHotspot(const KcString& link);

    void AddLink(const KcRect<int>& rect);
    const std::vector<KcRect<int>>& ClickableRects() const { return m_rects; }
    // The rectangle around every clickable one.
    KcRect<int> Bounds() const;
    const KcString& Link() const { return m_link; }

    void Select() { m_selected = true; }
    void Deselect() { m_selected = false; }
    bool Selected() const { return m_selected; }
    bool IsTag() const { return m_tag; }
    void SetTag(bool tag) { m_tag = tag; }

    // The link when the point lies in a rectangle, edges included; else empty.
    KcString PointInHotspot(const KcPoint<int>& point) const;

private:
    KcString m_link;
    std::vector<KcRect<int>> m_rects;
    bool m_selected = false;
    bool m_tag = false;
};

// The hotspots of a page, gathered line by line in reading order. A linked
// character joins the last hotspot only when the characters before it
// carried the same link, so one link broken over lines is one hotspot and
// two separate links to one page are two.
class KcHotspotGathering
{
public:
    explicit KcHotspotGathering(std::vector<KcHotspot>& hotspots) : m_hotspots(hotspots) {}

    void Add(const kcHtmlEntity& entity);

private:
    std::vector<KcHotspot>& m_hotspots;
    bool m_joining = false;
};

// A line of entities on one baseline (its y offset), in reading order.
class KcHtmlLine
{
public:
    explicit KcHtmlLine(const KcWindow* window) : m_p_window(window) {}
    // Every entity is cloned.
    KcHtmlLine(const KcHtmlLine& other);
    KcHtmlLine& operator=(const KcHtmlLine& other);
    KcHtmlLine(KcHtmlLine&&) noexcept = default;
    KcHtmlLine& operator=(KcHtmlLine&&) noexcept = default;

    // The line owns it.
    void Add(kcHtmlEntity* entity);
    // The baseline, given to every entity.
    void SetYOffsets(unsigned y);
    void SetLineHeight(unsigned ascent, unsigned descent);
    // Centres a centred line's entities in the width; a line wider than it
    // stays at the left edge.
    void EndLine(unsigned width);
    void MakeHorizontalRule() { m_horizontal_rule = true; }
    void SetCentre(bool centre) { m_centre = centre; }

    bool Empty() const { return m_entities.empty(); }
    kcHtmlEntity* LastHtmlEntity() const { return m_entities.empty() ? nullptr : m_entities.back().get(); }
    // 0 unless the last entity is a character.
    char LastCharacter() const;
    const std::vector<std::unique_ptr<kcHtmlEntity>>& Entities() const { return m_entities; }
    int YOffset() const { return m_y_offset; }
    bool Centre() const { return m_centre; }
    unsigned Ascent() const { return m_ascent; }
    unsigned Descent() const { return m_descent; }
    bool IsHorizontalRule() const { return m_horizontal_rule; }
    static unsigned HorizontalRuleAscent() { return 2; }
    static unsigned HorizontalRuleDescent() { return 2; }

    void SetHotspots(KcHotspotGathering& hotspots) const;
    // The clip is the avatar's visible rectangle, in window coordinates.
    void Render(const KcRect<int>& clip, unsigned ascent);

private:
    void RenderHorizontalRule(const KcRect<int>& clip) const;

    std::vector<std::unique_ptr<kcHtmlEntity>> m_entities;
    const KcWindow* m_p_window;
    int m_y_offset = 0;
    bool m_centre = false;
    unsigned m_ascent = 0;
    unsigned m_descent = 0;
    bool m_horizontal_rule = false;
};

// Lines that share one line height: the largest ascent and descent of
// everything in them. Never without a line.
class KcHtmlParagraph
{
public:
    explicit KcHtmlParagraph(const KcWindow* window);

    // Each appends to the last line, which owns the entity.
    void Add(kcHtmlCharacter* character);
    void Add(kcHtmlImage* image);
    void Add(kcCacheFlush* flush);
    // Ends the last line (centring it in the window's canvas) and starts one.
    void EndLine();
    void SetCentre(bool centre);
    void MakeLastLineAHorizontalRule() { LastLine().MakeHorizontalRule(); }

    bool Empty() const;
    char LastCharacter() const { return m_lines.back().LastCharacter(); }
    KcHtmlLine& LastLine() { return m_lines.back(); }
    const std::vector<KcHtmlLine>& Lines() const { return m_lines; }
    unsigned MaxAscent() const { return m_max_ascent; }
    unsigned MaxDescent() const { return m_max_descent; }
    bool Centre() const { return m_centre; }
    unsigned Gap() const { return m_gap; }
    // The canvas width the window gives its lines.
    unsigned CanvasWidth() const;

    // Places the lines from y, the paragraph's top; the top of the next.
    unsigned FitToBaseline(unsigned y);
    void SetHotspots(KcHotspotGathering& hotspots) const;
    void Render(const KcRect<int>& clip, const KcPoint<int>& view_offset);

private:
    void Grow(unsigned ascent, unsigned descent);

    std::vector<KcHtmlLine> m_lines;
    unsigned m_max_ascent = 0;
    unsigned m_max_descent = 0;
    const KcWindow* m_p_window;
    bool m_centre = false;
    unsigned m_gap = 10;
};
