/*
 * Builds, places and draws paragraphs made of lines of entities, and collects the clickable areas
 * of their links. Entities are added to the last line, and EndLine centres that line if asked and
 * opens the next. FitToBaseline then gives the lines their baselines from the tallest ascent and
 * descent in the whole paragraph, so it belongs after the last Add. Hotspots are read from the
 * final positions and therefore come after that. Rendering skips lines outside the clip and lets
 * the characters of each line gather in the shared text run.
 */
#include "engine/gui/HtmlParagraph.h"

#include <algorithm>

#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Window.h"
#include "engine/render/GraphicsEngine.h"

using namespace KnWindowGeometry;

// ---- hotspots ----

KcHotspot::KcHotspot(const KcString& link) : m_link(link), m_tag(!link.IsEmpty() && link.GetAt(0) == '-') {}

void KcHotspot::AddLink(const KcRect<int>& rect)
{
    m_rects.push_back(rect);
}

// Starts from the first rectangle so that the result covers linked cells only: {10, 0, 20, 12} and
// {0, 13, 30, 25} give {0, 0, 30, 25}. Empty without any rectangles.
KcRect<int> KcHotspot::Bounds() const
{
    if (m_rects.empty()) {
        return {};
    }
    KcRect<int> bounds = m_rects.front();
    for (const KcRect<int>& r : m_rects) {
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    }
    return bounds;
}

// Tests each cell rather than the bounds, since a link wrapped over two lines has bounds that also
// cover unlinked text. A miss gives an empty string.
KcString KcHotspot::PointInHotspot(const KcPoint<int>& point) const
{
    for (const KcRect<int>& r : m_rects) {
        if (Contains(r, point)) {
            return m_link;
        }
    }
    return KcString();
}

namespace
{
// A linked character's clickable cell; false when it has no area.
bool CharacterRect(const kcHtmlCharacter& character, KcRect<int>& rect)
{
    const KcGlyph* glyph = character.Glyph();
    const KcFont* font = character.FontEntry().Font();
    if (!glyph || !font || glyph->CharacterCell().Width() == 0 || font->Ascent() + font->Descent() == 0) {
        return false;
    }
    const KcRect<int>& cell = glyph->CharacterCell();
    const int x = character.X();
    const int y = character.Y();
    // As tall as the font's line rather than the character's ink. At x 50, y 100 with a cell from
    // 0 to 8, ascent 12 and descent 4, this is {50, 88, 58, 104}.
    rect = {x + cell.left, y - static_cast<int>(font->Ascent()), x + cell.right, y + static_cast<int>(font->Descent())};
    return true;
}
}  // namespace

// Neighbouring characters with the same link share one hotspot, even across lines, because the
// joining state outlives a line. An entity with no link or another link ends the joining, so the
// same link appearing again later gets a hotspot of its own. Flush marks are passed over and do
// not split a link.
void KcHotspotGathering::Add(const kcHtmlEntity& entity)
{
    if (entity.Kind() == kcHtmlEntity::kind_flush) {
        return;
    }
    const KcString& link = entity.Link();
    if (link.IsEmpty() || (m_joining && m_hotspots.back().Link() != link)) {
        m_joining = false;
    }
    KcRect<int> rect;
    if (link.IsEmpty() || entity.Kind() != kcHtmlEntity::kind_character ||
        !CharacterRect(static_cast<const kcHtmlCharacter&>(entity), rect)) {
        return;
    }
    // Joining is set only once a hotspot exists, which is what makes the calls to back() valid.
    if (!m_joining) {
        m_hotspots.emplace_back(link);
        m_joining = true;
    }
    m_hotspots.back().AddLink(rect);
}

// ---- lines ----

KcHtmlLine::KcHtmlLine(const KcHtmlLine& other)
    : m_p_window(other.m_p_window), m_y_offset(other.m_y_offset), m_centre(other.m_centre), m_ascent(other.m_ascent),
      m_descent(other.m_descent), m_horizontal_rule(other.m_horizontal_rule)
{
    // Each entity is cloned, so the copy can be moved and rendered without touching the other
    // line's entities.
    m_entities.reserve(other.m_entities.size());
    for (const auto& entity : other.m_entities) {
        m_entities.emplace_back(entity->Clone());
    }
}

// Copies into a temporary and assigns from that. This relies on the class having a move
// assignment; without one the statement would call this operator again without end.
KcHtmlLine& KcHtmlLine::operator=(const KcHtmlLine& other)
{
    if (this != &other) {
        *this = KcHtmlLine(other);
    }
    return *this;
}

void KcHtmlLine::Add(kcHtmlEntity* entity)
{
    m_entities.emplace_back(entity);
}

void KcHtmlLine::SetYOffsets(unsigned y)
{
    m_y_offset = static_cast<int>(y);
    for (const auto& entity : m_entities) {
        entity->SetY(m_y_offset);
    }
}

void KcHtmlLine::SetLineHeight(unsigned ascent, unsigned descent)
{
    m_ascent = ascent;
    m_descent = descent;
}

// Centres by adding to each x, so a second call would shift the line again. Width 200 and entities
// totalling 150 give a shift of 25. The sum is signed, so a line wider than the canvas gives a
// negative shift and stays where it is.
void KcHtmlLine::EndLine(unsigned width)
{
    if (!m_centre) {
        return;
    }
    long total = 0;
    for (const auto& entity : m_entities) {
        total += entity->Width();
    }
    const long shift = (static_cast<long>(width) - total) / 2;
    if (shift <= 0) {
        return;
    }
    for (const auto& entity : m_entities) {
        entity->SetX(entity->X() + static_cast<int>(shift));
    }
}

char KcHtmlLine::LastCharacter() const
{
    const kcHtmlEntity* last = LastHtmlEntity();
    return last && last->Kind() == kcHtmlEntity::kind_character ? static_cast<const kcHtmlCharacter*>(last)->Character()
                                                                : '\0';
}

void KcHtmlLine::SetHotspots(KcHotspotGathering& hotspots) const
{
    for (const auto& entity : m_entities) {
        hotspots.Add(*entity);
    }
}

void KcHtmlLine::Render(const KcRect<int>& clip, unsigned ascent)
{
    if (m_horizontal_rule) {
        RenderHorizontalRule(clip);
        return;
    }
    for (const auto& entity : m_entities) {
        entity->Render(clip, ascent);
    }
    // The next line starts at another position, which a run begun on this line could not express.
    KnHtmlTextRun::Flush();
}

void KcHtmlLine::RenderHorizontalRule(const KcRect<int>& clip) const
{
    if (!m_p_window) {
        return;
    }
    const KcPoint<int> drawing = m_p_window->GetDrawingOffset();
    const KcPoint<int> view = m_p_window->ViewOffset();
    // Halfway up the line's box: ascent 10 and descent 4 put the rule 3 above the baseline. The
    // casts keep the difference signed when the descent is the larger.
    const int y = m_y_offset + drawing.y - (static_cast<int>(m_ascent) - static_cast<int>(m_descent)) / 2 - view.y;
    if (y <= drawing.y + clip.top || y >= drawing.y + clip.bottom) {
        return;
    }
    // The rule spans the canvas, shifted by the scrolling and cut to the clip on both sides.
    const int x0 = std::max(drawing.x + clip.left, drawing.x - view.x);
    const int x1 = std::min(drawing.x + clip.right, drawing.x + m_p_window->Canvas().right - view.x);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(html_line_colour);
    engine.SetLineWidth(1.0f);
    engine.SetLineFadeWidth(0.0f);
    engine.DrawLine(static_cast<float>(x0), static_cast<float>(y), static_cast<float>(x1), static_cast<float>(y), 1.0f,
                    1.0f);
}

// ---- paragraphs ----

KcHtmlParagraph::KcHtmlParagraph(const KcWindow* window) : m_p_window(window)
{
    // A paragraph has a line from the start, because the Add methods write to the last line
    // without checking for one.
    m_lines.emplace_back(window);
}

void KcHtmlParagraph::Grow(unsigned ascent, unsigned descent)
{
    m_max_ascent = std::max(m_max_ascent, ascent);
    m_max_descent = std::max(m_max_descent, descent);
}

void KcHtmlParagraph::Add(kcHtmlCharacter* character)
{
    const KcFont* font = character->FontEntry().Font();
    Grow(font ? font->Ascent() : 0, font ? font->Descent() : 0);
    LastLine().Add(character);
}

void KcHtmlParagraph::Add(kcHtmlImage* image)
{
    Grow(image->Ascent(), image->Descent());
    LastLine().Add(image);
}

void KcHtmlParagraph::Add(kcCacheFlush* flush)
{
    LastLine().Add(flush);
}

unsigned KcHtmlParagraph::CanvasWidth() const
{
    // A canvas of negative width counts as 0; converted directly, it would become a huge unsigned
    // number.
    return m_p_window ? static_cast<unsigned>(std::max(m_p_window->Canvas().Width(), 0)) : 0;
}

// The finished line is centred only here, so the centre setting must be made before this call;
// setting it afterwards moves nothing already placed.
void KcHtmlParagraph::EndLine()
{
    if (m_p_window) {
        LastLine().EndLine(CanvasWidth());
    }
    m_lines.emplace_back(m_p_window);
    m_lines.back().SetCentre(m_centre);
}

void KcHtmlParagraph::SetCentre(bool centre)
{
    m_centre = centre;
    for (KcHtmlLine& line : m_lines) {
        line.SetCentre(centre);
    }
}

bool KcHtmlParagraph::Empty() const
{
    return std::all_of(m_lines.begin(), m_lines.end(), [](const KcHtmlLine& line) { return line.Empty(); });
}

// Takes the top of the paragraph and returns the top of what follows. From y 0 with ascent 12 and
// descent 4, the baselines are 12 and 29, as one extra pixel separates lines, and two lines return
// 34 plus the gap. Rules use their own fixed heights.
unsigned KcHtmlParagraph::FitToBaseline(unsigned y)
{
    for (KcHtmlLine& line : m_lines) {
        const bool rule = line.IsHorizontalRule();
        const unsigned ascent = rule ? KcHtmlLine::HorizontalRuleAscent() : m_max_ascent;
        const unsigned descent = rule ? KcHtmlLine::HorizontalRuleDescent() : m_max_descent;
        line.SetLineHeight(ascent, descent);
        y += ascent;
        line.SetYOffsets(y);
        y += descent + 1;
    }
    return y + m_gap;
}

void KcHtmlParagraph::SetHotspots(KcHotspotGathering& hotspots) const
{
    for (const KcHtmlLine& line : m_lines) {
        line.SetHotspots(hotspots);
    }
}

void KcHtmlParagraph::Render(const KcRect<int>& clip, const KcPoint<int>& view_offset)
{
    KnHtmlTextRun::SetDrawingState(KcGraphicsEngine::Instance());
    // Makes the first character cache the window's present offsets and clip instead of those of an
    // earlier draw.
    KnHtmlTextRun::Restart();
    const int top = clip.top + view_offset.y;
    const int bottom = clip.bottom + view_offset.y;
    for (KcHtmlLine& line : m_lines) {
        const int baseline = line.YOffset();
        // Baselines grow from line to line, so once one line lies wholly below the clip, the rest
        // do too.
        if (baseline - static_cast<int>(m_max_ascent) > bottom) {
            break;
        }
        if (baseline + static_cast<int>(m_max_descent) >= top) {
            line.Render(clip, m_max_ascent);
        }
    }
}
