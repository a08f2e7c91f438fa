#pragma once

#include <memory>
#include <vector>

#include "engine/gui/HtmlParagraph.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/resources/HTMLParser.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"

// A window that shows a page of the engine's HTML subset: laid out with a
// stack of fonts into paragraphs, its links gathered into hotspots that the
// user follows by mouse or by the control-focus commands, with a history of
// the pages shown before. Pages come from "html:" resources or from strings.
// A key link ("tarn_key") marks text for the game to find and highlight and
// is never followed. Text between "hide_act0" tags is left out while the
// script global "g_current_act" exists and is 0.
class KcTextWindow : public KcWindow
{
    KM_DECLARE_CLASS(KcTextWindow);

public:
    KcTextWindow();
    explicit KcTextWindow(KcWindowManager* manager);
    // The window, its font stack and its current request; no page.
    KcTextWindow(const KcTextWindow& other);
    KcTextWindow& operator=(const KcTextWindow&) = delete;

    KcTextWindow* Clone() const override;

    // The request shown becomes history; the page is laid out.
    void SetText(const KcString& html);
    // Nothing when the request is the one shown.
    void SetTextResource(const KcString& request);
    using KcWindow::Set;
    bool Set(KcWindow* parent, const KcRect<int>& rect, const KcString& html);
    bool SetResource(KcWindow* parent, const KcRect<int>& rect, const KcString& request);
    // Lays the page out again in the new font.
    void SetFont(const KcString& request) override;

    // The page before, at the scroll position and link it was left from.
    // False with no history.
    bool Back();
    // Focuses and shows the first key link to the tag; false when none.
    bool Seek(const KcString& tag);
    void SetFocusedTarnTag(const KcString& tag) { m_focused_tag = tag; }
    // The first key link to the focused tag, or null.
    KcHotspot* FocusedTarnTag();

    const std::vector<KcHtmlParagraph>& Paragraphs() const { return m_paragraphs; }
    const std::vector<KcHotspot>& Hotspots() const { return m_hotspots; }
    KcHotspot* FocusedHotspot() const { return m_p_focused_hotspot; }
    const KcString& CurrentRequest() const { return m_current_request; }
    const KcList<KcString>& History() const { return m_history; }
    KcFont* CurrentFont() const { return m_fonts.Head() ? m_fonts.Head()->m_value.Font() : nullptr; }
    // The page, clipped to the rectangle in window coordinates.
    void RenderParagraphs(const KcRect<int>& clip);

    void Update() override;
    bool OnControlFocusLeft() override;
    bool OnControlFocusUp() override;
    bool OnControlFocusDown() override;
    bool OnControlFocusSelect() override;
    bool OnLeftMouseDown() override;
    void OnLostFocus() override;

    // The longest word laid out, and the spacing of tab stops.
    static constexpr unsigned m_max_word_length = 256;
    static constexpr int m_tab_offset = 20;

protected:
    bool LoadHTMLResource(const KcString& request);
    // The request of an "href": lower case, without ".html" or ".htm", at the
    // first place the resource manager finds it.
    KcString ConstructResourceRequestFromHTMLLink(const KcString& link) const;
    // The same, found once per page load: a page is laid out again (a new
    // font) without looking its links up again, and a target linked many
    // times is looked up once.
    KcString ResolvedLink(const KcString& link);
    void Initialise();

    // Hotspot search for the control-focus commands.
    KcHotspot* NextHotspot(const KcHotspot* hotspot);
    KcHotspot* PreviousHotspot(const KcHotspot* hotspot);
    KcHotspot* NextHotspot(const KcPoint<int>& point);
    KcHotspot* PreviousHotspot(const KcPoint<int>& point);
    void ShiftDownToMakePointVisible(int y, int limit);
    void ShiftUpToMakePointVisible(int y, int limit);

private:
    struct sReturnPosition
    {
        int m_x;
        int m_y;
        unsigned m_hotspot;
    };

    // Shows the page of the request; the one shown before becomes history
    // only when asked.
    void ShowResource(const KcString& request, bool remember);
    // Follows the hotspot's link, coming back to the scroll position and
    // the hotspot; false for a link that is not followed.
    bool Follow(const KcHotspot& hotspot);
    static bool Followable(const KcHotspot& hotspot);
    void FocusHotspot(KcHotspot* hotspot);
    unsigned IndexOf(const KcHotspot* hotspot) const;
    KcHotspot* HotspotAt(const KcPoint<int>& point, bool key_links);
    KcHotspot* HotspotUnderPointer(bool key_links);
    bool HidingOn() const;
    // One command's move between hotspots or by a page.
    void Navigate(bool down);

    // Layout.
    const KcFontEntry& CurrentEntry() const { return m_fonts.Head()->m_value; }
    KcHtmlParagraph& CurrentParagraph() { return m_paragraphs.back(); }
    void HandleTag(const KcHTMLParser::KsHTMLTag& tag);
    void HandleText(const KcString& text);
    void PushFont(const KcString& request, const KcColour& colour);
    void PopFont();
    void PushStyledFont(bool bold, bool italic);
    void PushFontTag(const KcHTMLParser::Parameters& parameters);
    void PushLink(const KcHTMLParser::Parameters& parameters);
    void StartParagraph(bool centre);
    void EndLine();
    void AddHorizontalRule();
    void MoveToTabStop();
    void Tab(const KcHTMLParser::Parameters& parameters);
    void AddImage(const KcHTMLParser::Parameters& parameters);
    void ArrangeString(const KcString& text);
    void ArrangeWord(const char* word, unsigned length);
    void ArrangeImage(std::unique_ptr<kcHtmlImage> image);
    // Starts a new line when an item of the width does not fit after the pen.
    void MakeRoomFor(unsigned width);
    const KcString& OpenLink() const;
    int CanvasWidth() const { return Canvas().Width(); }

    KcHTMLParser m_parser;
    KcList<KcFontEntry> m_fonts;
    KcString m_current_request;
    std::vector<KcHtmlParagraph> m_paragraphs;
    std::vector<KcHotspot> m_hotspots;
    KcList<KcString> m_open_links;
    // Each "href" of the page to its request; emptied when a page loads.
    KcMap<KcString, KcString> m_resolved_links;
    KcHotspot* m_p_focused_hotspot = nullptr;
    KcString m_focused_tag;
    KcList<KcString> m_history;
    KcList<sReturnPosition> m_return_positions;
    int m_pen_x = 0;
};

// Draws the page over the window's children.
class KcTextWindowAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcTextWindowAvatar);
    void Draw() override;
};
