#pragma once

#include "engine/render/Sprite.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Rect.h"
#include "engine/utils/String.h"

class KcFont;
class KcGlyph;
class KcGraphicsEngine;
class KcWindow;

// A font and a colour of a text window's font stack. The entry holds one
// reference on its font; a request the resource manager cannot load, or one
// that is no font, leaves the entry without a font, and its text unplaced.
class KcFontEntry
{
public:
    KcFontEntry() = default;
    KcFontEntry(const KcString& request, const KcColour& colour);
    KcFontEntry(const KcFontEntry& other);
    KcFontEntry& operator=(const KcFontEntry& other);
    ~KcFontEntry();

    KcFont* Font() const { return m_p_font; }
    const KcColour& Colour() const { return m_colour; }

private:
    KcFont* m_p_font = nullptr;
    KcColour m_colour{1.0f, 1.0f, 1.0f};
};

// One laid-out item of a text page, placed in the text window's canvas: x
// from the canvas's left edge, y the baseline. The link is a resource
// request, a key link beginning with "-", or empty.
class kcHtmlEntity
{
public:
    enum eKind
    {
        kind_flush = 0,
        kind_character = 1,
        kind_image = 2
    };

    kcHtmlEntity(const KcWindow* window, eKind kind) : m_p_window(window), m_kind(kind) {}
    virtual ~kcHtmlEntity() = default;

    virtual unsigned Width() const = 0;
    virtual kcHtmlEntity* Clone() const = 0;
    void SetX(int x) { m_x = x; }
    void SetY(int y) { m_y = y; }
    // The clip is the avatar's visible rectangle, in window coordinates.
    virtual void Render(const KcRect<int>& clip, unsigned ascent);

    eKind Kind() const { return m_kind; }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    const KcString& Link() const { return m_link; }
    void SetLink(const KcString& link) { m_link = link; }
    const KcWindow* Window() const { return m_p_window; }

protected:
    kcHtmlEntity(const kcHtmlEntity& other) = default;

private:
    const KcWindow* m_p_window;
    eKind m_kind;
    int m_x = 0;
    int m_y = 0;
    KcString m_link;
};

// A character in one font and colour; drawn as part of a run of text.
class kcHtmlCharacter : public kcHtmlEntity
{
public:
    kcHtmlCharacter(const KcWindow* window, const KcFontEntry& font, char character)
        : kcHtmlEntity(window, kind_character), m_font(font), m_character(character)
    {}

    // The glyph's advance; 0 without a glyph.
    unsigned Width() const override;
    kcHtmlCharacter* Clone() const override { return new kcHtmlCharacter(*this); }
    // Adds the character to the pending run and underlines a followed link.
    void Render(const KcRect<int>& clip, unsigned ascent) override;

    const KcFontEntry& FontEntry() const { return m_font; }
    char Character() const { return m_character; }
    // Null when the font has none for the character.
    const KcGlyph* Glyph() const;

private:
    kcHtmlCharacter(const kcHtmlCharacter& other) = default;

    KcFontEntry m_font;
    char m_character;
};

// A bitmap shown at its own size, cropped (never scaled) to a smaller size
// asked for.
class kcHtmlImage : public kcHtmlEntity
{
public:
    enum eAlignment
    {
        align_baseline = 0,  // stands on the baseline
        align_middle = 1,
        align_below = 2  // hangs below the baseline
    };
    static constexpr int unrequested = -1;

    // The request is "Bitmap:" and a path; a width or height below 0 is
    // none asked for.
    kcHtmlImage(const KcWindow* window, const KcString& request, eAlignment alignment, int width, int height);

    unsigned Width() const override { return m_width; }
    kcHtmlImage* Clone() const override { return new kcHtmlImage(*this); }
    void Render(const KcRect<int>& clip, unsigned ascent) override;

    unsigned Height() const { return m_height; }
    unsigned Ascent() const { return m_ascent; }
    unsigned Descent() const { return m_descent; }
    const KcSprite& Sprite() const { return m_sprite; }

private:
    kcHtmlImage(const kcHtmlImage& other) = default;

    KcSprite m_sprite;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_ascent = 0;
    unsigned m_descent = 0;
    KcRect<float> m_page_area;
};

// Ends the pending run of text where it stands, so that what follows starts
// a run of its own.
class kcCacheFlush : public kcHtmlEntity
{
public:
    explicit kcCacheFlush(const KcWindow* window) : kcHtmlEntity(window, kind_flush) {}

    unsigned Width() const override { return 0; }
    kcCacheFlush* Clone() const override { return new kcCacheFlush(*this); }
    void Render(const KcRect<int>& clip, unsigned ascent) override;

private:
    kcCacheFlush(const kcCacheFlush& other) = default;
};

// The run of characters collected for one text call, shared by every text
// window: they draw one at a time.
namespace KnHtmlTextRun
{
// Forgets the pending run and the window, font and offsets it had cached,
// so that the next character caches its window's state of this draw.
void Restart();
// Draws the pending run, if any.
void Flush();
// The state text is drawn in: added to what lies behind it, no depth.
void SetDrawingState(KcGraphicsEngine& engine);
// The longest run drawn with one call.
constexpr unsigned max_run_length = 255;
}  // namespace KnHtmlTextRun

// The colour of links' underlines and of rules.
inline const KcColour html_line_colour{1.0f, 0.749f, 0.0f};
