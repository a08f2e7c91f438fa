/*
 * Places and draws the items of a text page: characters, images and flush marks. Characters are
 * not drawn one by one; each appends itself to the shared run, which goes out as a single text
 * call when the font or colour changes, the buffer is full, a flush mark is rendered or a caller
 * flushes it. The run also caches the window's offsets and clip, so Restart has to come before
 * each draw or scrolling would go unnoticed. Images bypass the run, draw at once through their
 * sprite and then put the text drawing state back. Font entries keep the fonts alive by reference
 * counting.
 */
#include "engine/gui/HtmlEntity.h"

#include <algorithm>

#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Window.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/ResourceManager.h"

using namespace KnWindowGeometry;

// ---- font entry ----

namespace
{
// Returns the font with one reference added, which the caller must give back through ReleaseFont;
// null for an empty request.
KcFont* AcquireFont(const KcString& request)
{
    if (request.IsEmpty()) {
        return nullptr;
    }
    KcFont* font = KObjectCast<KcFont>(KcResourceManager::Instance().Load(request));
    if (font) {
        font->IncRef();
    }
    return font;
}

KcFont* Referenced(KcFont* font)
{
    if (font) {
        font->IncRef();
    }
    return font;
}

void ReleaseFont(KcFont* font)
{
    if (font) {
        font->Release();
    }
}
}  // namespace

KcFontEntry::KcFontEntry(const KcString& request, const KcColour& colour)
    : m_p_font(AcquireFont(request)), m_colour(colour)
{}

KcFontEntry::KcFontEntry(const KcFontEntry& other) : m_p_font(Referenced(other.m_p_font)), m_colour(other.m_colour) {}

// The new font is referenced before the old one is released, so assigning an entry to itself, or
// to one sharing its font, cannot drop the last reference in between.
KcFontEntry& KcFontEntry::operator=(const KcFontEntry& other)
{
    KcFont* font = Referenced(other.m_p_font);
    ReleaseFont(m_p_font);
    m_p_font = font;
    m_colour = other.m_colour;
    return *this;
}

KcFontEntry::~KcFontEntry()
{
    ReleaseFont(m_p_font);
}

// ---- the text run ----

namespace
{
struct sTextRun
{
    const KcWindow* m_p_window = nullptr;
    KcPoint<int> m_view_offset;
    KcPoint<int> m_drawing_offset;
    // In screen coordinates, unlike the clip handed to Render, which is relative to the window.
    KcRect<float> m_clip;
    // Borrowed without a reference; the font entries of the characters in the run hold the font.
    const KcFont* m_p_font = nullptr;
    unsigned m_ascent = 0;
    KcColour m_colour;
    // Top left corner of the run's first character on the screen; the text call places all later
    // characters from it.
    KcPoint<float> m_start;
    char m_buffer[KnHtmlTextRun::max_run_length + 1];
    unsigned m_length = 0;
};

sTextRun g_run;

// Between the window's canvas and the screen.
KcPoint<int> CanvasToScreen(const KcPoint<int>& point)
{
    return point + g_run.m_drawing_offset - g_run.m_view_offset;
}

// Takes the offsets once per window and moves the clip to the screen. Later scrolling is not seen
// until Restart clears the window.
void CacheWindow(const KcWindow* window, const KcRect<int>& clip)
{
    g_run.m_p_window = window;
    g_run.m_view_offset = window->ViewOffset();
    g_run.m_drawing_offset = window->GetDrawingOffset();
    KConvert(Offset(clip, g_run.m_drawing_offset), g_run.m_clip);
}

// Takes window coordinates, cuts the line to the clip and only then adds the drawing offset. A
// line outside the clip, or with no length left, is not drawn.
void DrawUnderline(int x0, int x1, int y, const KcRect<int>& clip)
{
    if (y < clip.top || y > clip.bottom) {
        return;
    }
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    if (x0 >= x1) {
        return;
    }
    const KcPoint<int> offset = g_run.m_drawing_offset;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(html_line_colour);
    engine.SetLineWidth(1.0f);
    engine.SetLineFadeWidth(0.0f);
    engine.DrawLine(static_cast<float>(x0 + offset.x), static_cast<float>(y + offset.y),
                    static_cast<float>(x1 + offset.x), static_cast<float>(y + offset.y), 1.0f, 1.0f);
}
}  // namespace

void KnHtmlTextRun::Restart()
{
    g_run.m_p_window = nullptr;
    g_run.m_p_font = nullptr;
    g_run.m_length = 0;
}

// Draws the run and empties it, but keeps the window, font and colour so that the next character
// can carry on with them. The length is cleared before the early return, so characters without a
// font or window are dropped instead of leaking into a later run.
void KnHtmlTextRun::Flush()
{
    const unsigned length = g_run.m_length;
    g_run.m_length = 0;
    if (length == 0 || !g_run.m_p_window || !g_run.m_p_font) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(g_run.m_colour);
    engine.DrawText(g_run.m_start, KcString(g_run.m_buffer, length), const_cast<KcFont*>(g_run.m_p_font), g_run.m_clip,
                    KcGraphicsEngine::AL_Left);
}

void KnHtmlTextRun::SetDrawingState(KcGraphicsEngine& engine)
{
    engine.SetBlend(KcGraphicsEngine::B_OnePlusOne);
    engine.SetAlpha(0.0f);
    engine.SetZTest(KcGraphicsEngine::ZT_None);
    engine.SetZWrite(false);
}

// ---- entities ----

void kcHtmlEntity::Render(const KcRect<int>&, unsigned) {}

const KcGlyph* kcHtmlCharacter::Glyph() const
{
    const KcFont* font = m_font.Font();
    return font ? font->GetGlyph(m_character) : nullptr;
}

unsigned kcHtmlCharacter::Width() const
{
    const KcGlyph* glyph = Glyph();
    return glyph ? static_cast<unsigned>(glyph->CharacterCell().Width()) : 0;
}

// The run stores a position for its first character only. A character that does not directly
// follow the one before it therefore needs a flush in between, or it is drawn in the wrong place.
void kcHtmlCharacter::Render(const KcRect<int>& clip, unsigned)
{
    const KcFont* font = m_font.Font();
    if (Window() != g_run.m_p_window) {
        CacheWindow(Window(), clip);
    }
    // A run has one font and one colour, so a change of either draws what is pending first. A full
    // buffer does the same: character 256 starts a new run.
    if (g_run.m_length == KnHtmlTextRun::max_run_length || font != g_run.m_p_font ||
        !(m_font.Colour() == g_run.m_colour)) {
        KnHtmlTextRun::Flush();
        g_run.m_p_font = font;
        g_run.m_ascent = font ? font->Ascent() : 0;
        g_run.m_colour = m_font.Colour();
    }
    if (g_run.m_length == 0) {
        const KcPoint<int> start = CanvasToScreen({X(), Y()});
        // The entity's y is the baseline, while the text call starts at the top of the line. With
        // y 100, drawing offset 20, view offset 30 and ascent 12, the run starts at 100 + 20 - 30
        // - 12 = 78.
        g_run.m_start = KcPoint<float>(static_cast<float>(start.x), static_cast<float>(start.y) - g_run.m_ascent);
    }
    g_run.m_buffer[g_run.m_length++] = m_character;
    const KcGlyph* glyph = Glyph();
    if (Link().IsEmpty() || Link().GetAt(0) == '-' || !glyph) {
        return;
    }
    const KcRect<int>& cell = glyph->CharacterCell();
    // Canvas to window coordinates only, as DrawUnderline adds the drawing offset itself. The line
    // is drawn at once, before the pending text; Flush sets the text colour again, so the line's
    // colour does not carry over.
    const int x0 = X() + cell.left - g_run.m_view_offset.x;
    DrawUnderline(x0, x0 + cell.Width(), Y() - g_run.m_view_offset.y + 2, clip);
}

void kcCacheFlush::Render(const KcRect<int>&, unsigned)
{
    KnHtmlTextRun::Flush();
}

namespace
{
// The bitmap's size; 0 × 0 when there is none.
KcPoint<int> BitmapSize(const KcString& request)
{
    KiResource* resource = KcResourceManager::Instance().Load(request);
    const auto* bitmap = KObjectCast<KcBitmap>(resource);
    if (!bitmap) {
        return {};
    }
    resource->IncRef();
    const KcPoint<int> size{static_cast<int>(bitmap->Width()), static_cast<int>(bitmap->Height())};
    resource->Release();
    return size;
}

// The size shown along one axis: never more than the bitmap's.
int ShownSize(int bitmap, int requested)
{
    return requested < 0 ? bitmap : std::min(bitmap, requested);
}

float Fraction(int part, int whole)
{
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}
}  // namespace

kcHtmlImage::kcHtmlImage(const KcWindow* window, const KcString& request, eAlignment alignment, int width, int height)
    : kcHtmlEntity(window, kind_image)
{
    // Swaps the part before the colon for "Texture", so "Bitmap:a/b" gives "Texture:a/b" for the
    // sprite. The bitmap's size is still read through the original request.
    const int colon = std::max(request.Find(':'), 0);
    m_sprite.SetTexturePage("Texture" + request.Mid(static_cast<unsigned>(colon), request.Length()));
    const KcPoint<int> bitmap = BitmapSize(request);
    m_width = static_cast<unsigned>(ShownSize(bitmap.x, width));
    m_height = static_cast<unsigned>(ShownSize(bitmap.y, height));
    // Splits the height around the baseline. In the middle case an odd height puts the extra pixel
    // below: 15 gives ascent 7 and descent 8.
    switch (alignment) {
    case align_baseline: m_ascent = m_height; break;
    case align_middle:
        m_ascent = m_height / 2;
        m_descent = m_height - m_ascent;
        break;
    case align_below: m_descent = m_height; break;
    }
    // The share of the page that is shown, which crops instead of scaling: a 64 pixel wide bitmap
    // limited to 40 ends at 40 / 64 = 0.625. A missing bitmap gives 0.
    m_page_area = {0.0f, 0.0f, Fraction(static_cast<int>(m_width), bitmap.x),
                   Fraction(static_cast<int>(m_height), bitmap.y)};
    m_sprite.SetAdditive(false);
    m_sprite.SetTransparency(0.0f);
}

void kcHtmlImage::Render(const KcRect<int>& clip, unsigned)
{
    const KcWindow* window = Window();
    const KcPoint<int> view_offset = window->ViewOffset();
    // The clip is moved into the canvas, where the image's own position is given.
    const KcRect<int> visible = Offset(clip, view_offset);
    const KcRect<int> image{X(), Y() - static_cast<int>(m_ascent), X() + static_cast<int>(m_width),
                            Y() + static_cast<int>(m_descent)};
    // Also turns away an image without width or height, which keeps the divisions below from
    // dividing by zero.
    if (!Intersects(visible, image)) {
        return;
    }
    const KcRect<int> shown{std::max(image.left, visible.left), std::max(image.top, visible.top),
                            std::min(image.right, visible.right), std::min(image.bottom, visible.bottom)};
    // The page area is cut where the image is, in proportion.
    const float u = m_page_area.Width() / static_cast<float>(image.Width());
    const float v = (m_page_area.bottom - m_page_area.top) / static_cast<float>(KnWindowGeometry::Height(image));
    // Computed from the untouched m_page_area on each draw, so one draw's cut does not add to the
    // next. With 40 pixels ending at 0.625, hiding the left 10 moves the left edge to 0.15625.
    m_sprite.SetPageArea({m_page_area.left + static_cast<float>(shown.left - image.left) * u,
                          m_page_area.top + static_cast<float>(shown.top - image.top) * v,
                          m_page_area.left + static_cast<float>(shown.right - image.left) * u,
                          m_page_area.top + static_cast<float>(shown.bottom - image.top) * v});
    m_sprite.SetWidth(static_cast<float>(shown.Width()));
    m_sprite.SetHeight(static_cast<float>(KnWindowGeometry::Height(shown)));
    const KcPoint<int> at = TopLeft(shown) + window->GetDrawingOffset() - view_offset;
    m_sprite.SetPos(static_cast<float>(at.x), static_cast<float>(at.y), 0.0f);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    m_sprite.Render(engine);
    // The sprite leaves its own blending; the text after it is drawn as before.
    KnHtmlTextRun::SetDrawingState(engine);
}
