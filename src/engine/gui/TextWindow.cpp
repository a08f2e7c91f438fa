#include "engine/gui/TextWindow.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/WindowManager.h"
#include "engine/gui/WindowShell.h"
#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeFileSystem.h"

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcTextWindow, KcWindow);
KM_DEFINE_CLASS(KcTextWindowAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcTextWindow, KcTextWindowAvatar);

namespace
{
const KcColour text_colour{1.0f, 0.749f, 0.0f};
constexpr float text_pixel_acceleration = 5000.0f;
constexpr int seek_limit = 900000;
constexpr char backspace = 8;

bool StartsWithNoCase(const KcString& text, const char* prefix)
{
    KcString start = text.Left(static_cast<unsigned>(std::char_traits<char>::length(prefix)));
    start.MakeLowerCase();
    return start == prefix;
}

bool EndsWith(const KcString& text, const char* suffix)
{
    const unsigned length = static_cast<unsigned>(std::char_traits<char>::length(suffix));
    return text.Length() >= length && text.Right(length) == suffix;
}

// The request up to and including its last separator.
KcString Folder(const KcString& request)
{
    const int slash = std::max(request.ReverseFind('/'), request.ReverseFind('\\'));
    return request.Left(static_cast<unsigned>(slash + 1));
}

// A path component ".." would climb out of the page resources.
bool ClimbsUp(const KcString& link)
{
    const unsigned length = link.Length();
    unsigned start = 0;
    for (unsigned i = 0; i <= length; ++i) {
        const char c = link.GetAt(i);
        if (i == length || c == '/' || c == '\\' || c == ':') {
            if (i - start == 2 && link.GetAt(start) == '.' && link.GetAt(start + 1) == '.') {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}

bool FileExists(const KcString& request)
{
    KiFile* file = KcResourceManager::Instance().FindFile(request);
    if (!file) {
        return false;
    }
    file->Close();
    delete file;
    return true;
}

// Without the double quotes around it, when it begins with one.
KcString Unquoted(const KcString& value)
{
    if (value.GetAt(0) != '"') {
        return value;
    }
    const KcString inner = value.Mid(1, value.Length());
    return EndsWith(inner, "\"") ? inner.Left(inner.Length() - 1) : inner;
}

int IntegerParameter(const KcHTMLParser::Parameters& parameters, const char* name, int none)
{
    KcString value;
    return parameters.Find(name, value) ? value.ToInt() : none;
}

bool StartsAbove(const KcRect<int>& r, const KcPoint<int>& p)
{
    return r.top < p.y || (r.top <= p.y && p.y <= r.bottom && r.left <= p.x);
}

bool EndsBelow(const KcRect<int>& r, const KcPoint<int>& p)
{
    return r.bottom > p.y || (r.top <= p.y && p.y <= r.bottom && r.right >= p.x);
}
}  // namespace

KcTextWindow::KcTextWindow()
{
    SetAcceptFocus(true);
    SetPixelAcceleration(text_pixel_acceleration);
}

KcTextWindow::KcTextWindow(KcWindowManager* manager) : KcWindow(manager)
{
    SetAcceptFocus(true);
    SetPixelAcceleration(text_pixel_acceleration);
}

// The focused hotspot is the original's, in a page the copy does not have.
KcTextWindow::KcTextWindow(const KcTextWindow& other)
    : KcWindow(other), m_fonts(other.m_fonts), m_current_request(other.m_current_request)
{}

KcTextWindow* KcTextWindow::Clone() const
{
    return new KcTextWindow(*this);
}

// ---- pages ----

void KcTextWindow::SetText(const KcString& html)
{
    if (!m_current_request.IsEmpty()) {
        m_history.AddHead(m_current_request);
    }
    m_current_request.MakeEmpty();
    m_resolved_links.RemoveAll();
    m_parser.SetHTML(html);
    Initialise();
}

void KcTextWindow::SetTextResource(const KcString& request)
{
    if (!(request == m_current_request)) {
        LoadHTMLResource(request);
    }
}

bool KcTextWindow::Set(KcWindow* parent, const KcRect<int>& rect, const KcString& html)
{
    if (!KcWindow::Set(parent, rect)) {
        return false;
    }
    SetText(html);
    return true;
}

bool KcTextWindow::SetResource(KcWindow* parent, const KcRect<int>& rect, const KcString& request)
{
    if (!KcWindow::Set(parent, rect)) {
        return false;
    }
    SetTextResource(request);
    return true;
}

void KcTextWindow::SetFont(const KcString& request)
{
    KcWindow::SetFont(request);
    Initialise();
}

bool KcTextWindow::LoadHTMLResource(const KcString& request)
{
    ShowResource(request, true);
    return true;
}

void KcTextWindow::ShowResource(const KcString& request, bool remember)
{
    const KcString previous = m_current_request;
    if (remember && !previous.IsEmpty()) {
        m_history.AddHead(previous);
    }
    m_current_request = request;
    m_resolved_links.RemoveAll();
    if (request.IsEmpty()) {
        m_parser.SetHTML(KcString());
        return;
    }
    if (!StartsWithNoCase(request, "html:/")) {
        m_current_request = Folder(previous) + request;
    }
    if (!m_parser.SetHTMLFromFileRequest(m_current_request)) {
        m_current_request += "/index";
        m_parser.SetHTMLFromFileRequest(m_current_request);
    }
    Initialise();
}

KcString KcTextWindow::ConstructResourceRequestFromHTMLLink(const KcString& link) const
{
    KcString lowered = link;
    lowered.MakeLowerCase();
    if (EndsWith(lowered, ".html")) {
        lowered = lowered.Left(lowered.Length() - 5);
    } else if (EndsWith(lowered, ".htm")) {
        lowered = lowered.Left(lowered.Length() - 4);
    }
    const KcString top = "html:/" + lowered;
    KcString candidates[4] = {top, top + "/index"};
    unsigned count = 2;
    if (!m_current_request.IsEmpty()) {
        const KcString beside = Folder(m_current_request) + lowered;
        candidates[count++] = beside;
        candidates[count++] = beside + "/index";
    }
    for (unsigned i = 0; i < count; ++i) {
        if (FileExists(candidates[i])) {
            return candidates[i];
        }
    }
    return lowered;
}

KcString KcTextWindow::ResolvedLink(const KcString& link)
{
    if (const KcString* resolved = m_resolved_links.FindValue(link)) {
        return *resolved;
    }
    const KcString resolved = ConstructResourceRequestFromHTMLLink(link);
    m_resolved_links[link] = resolved;
    return resolved;
}

// The history comes back one page at a time: the page left is not pushed
// again, so a link to the page it stands on costs no earlier entry.
bool KcTextWindow::Back()
{
    if (!m_history.Head()) {
        return false;
    }
    const KcString request = m_history.Head()->m_value;
    m_history.RemoveHead();
    ShowResource(request, false);
    if (m_return_positions.Head()) {
        const sReturnPosition position = m_return_positions.Head()->m_value;
        m_return_positions.RemoveHead();
        SetViewOffset({position.m_x, position.m_y});
        if (position.m_hotspot < m_hotspots.size()) {
            FocusHotspot(&m_hotspots[position.m_hotspot]);
        }
    }
    return true;
}

bool KcTextWindow::Seek(const KcString& tag)
{
    auto found = std::find_if(m_hotspots.begin(), m_hotspots.end(), [&](const KcHotspot& hotspot) {
        return hotspot.IsTag() && hotspot.Link().Mid(1, hotspot.Link().Length()) == tag;
    });
    if (found == m_hotspots.end()) {
        return false;
    }
    m_focused_tag = tag;
    FocusHotspot(&*found);
    const KcRect<int> r = found->Bounds();
    const KcRect<int> view = ViewArea();
    if (static_cast<int>((r.top + r.bottom) * 0.5) > (view.top + view.bottom) / 2) {
        ShiftDownToMakePointVisible(r.top, seek_limit);
    } else {
        ShiftUpToMakePointVisible(r.bottom, seek_limit);
    }
    return true;
}

KcHotspot* KcTextWindow::FocusedTarnTag()
{
    const KcString link = "-" + m_focused_tag;
    for (KcHotspot& hotspot : m_hotspots) {
        if (hotspot.IsTag() && hotspot.Link() == link) {
            return &hotspot;
        }
    }
    return nullptr;
}

// ---- following links ----

bool KcTextWindow::Followable(const KcHotspot& hotspot)
{
    return !hotspot.IsTag() && !ClimbsUp(hotspot.Link());
}

bool KcTextWindow::Follow(const KcHotspot& hotspot)
{
    if (!Followable(hotspot)) {
        return false;
    }
    // Loading the page replaces the hotspot.
    const KcString link = hotspot.Link();
    const KcPoint<int> view = ViewOffset();
    m_return_positions.AddHead({view.x, view.y, IndexOf(&hotspot)});
    PlaySound(S_Select, false);
    LoadHTMLResource(link);
    return true;
}

void KcTextWindow::FocusHotspot(KcHotspot* hotspot)
{
    if (m_p_focused_hotspot) {
        m_p_focused_hotspot->Deselect();
    }
    m_p_focused_hotspot = hotspot;
    if (hotspot) {
        hotspot->Select();
    }
}

unsigned KcTextWindow::IndexOf(const KcHotspot* hotspot) const
{
    return static_cast<unsigned>(hotspot - m_hotspots.data());
}

KcHotspot* KcTextWindow::HotspotAt(const KcPoint<int>& point, bool key_links)
{
    for (KcHotspot& hotspot : m_hotspots) {
        if ((key_links || !hotspot.IsTag()) && !hotspot.PointInHotspot(point).IsEmpty()) {
            return &hotspot;
        }
    }
    return nullptr;
}

KcHotspot* KcTextWindow::HotspotUnderPointer(bool key_links)
{
    KcPoint<int> point;
    return CursorInCanvas(point) ? HotspotAt(point, key_links) : nullptr;
}

bool KcTextWindow::OnLeftMouseDown()
{
    if (m_hotspots.empty()) {
        return KcWindow::OnLeftMouseDown();
    }
    if (const KcHotspot* hotspot = HotspotUnderPointer(false)) {
        Follow(*hotspot);
    }
    return true;
}

bool KcTextWindow::OnControlFocusSelect()
{
    if (!m_p_focused_hotspot || !Follow(*m_p_focused_hotspot)) {
        QueueSound(S_Refused);
    }
    return true;
}

bool KcTextWindow::OnControlFocusLeft()
{
    QueueSound(m_history.Head() ? S_Select : S_Refused);
    Back();
    return true;
}

void KcTextWindow::Update()
{
    KcWindowManager* manager = WindowManager();
    KiWindowShell* shell = KiWindowShell::Instance();
    if (manager && manager->Focus() == this && shell) {
        for (char key = shell->TypedKey(); key != 0; key = shell->TypedKey()) {
            if (key == backspace) {
                Back();
            }
        }
    }
    if (manager && KcWindowManager::InputMode() == KcWindowManager::IM_Mouse && Focused()) {
        KcHotspot* hovered = HotspotUnderPointer(true);
        if (hovered != m_p_focused_hotspot) {
            FocusHotspot(hovered);
            if (hovered && !hovered->IsTag()) {
                QueueSound(S_FocusMoved);
            }
        }
    }
    KcWindow::Update();
}

void KcTextWindow::OnLostFocus()
{
    FocusHotspot(nullptr);
    KcWindow::OnLostFocus();
}

// ---- moving between hotspots ----

bool KcTextWindow::OnControlFocusDown()
{
    Navigate(true);
    return true;
}

bool KcTextWindow::OnControlFocusUp()
{
    Navigate(false);
    return true;
}

void KcTextWindow::Navigate(bool down)
{
    const int desired_y = DesiredViewOffset().y;
    const KcHotspot* old = m_p_focused_hotspot;
    const KcRect<int> view = ViewArea();
    const int height = Height(view);
    KcHotspot* candidate = nullptr;
    if (down) {
        candidate = old ? NextHotspot(old) : NextHotspot(TopLeft(view));
    } else {
        candidate = old ? PreviousHotspot(old) : PreviousHotspot(KcPoint<int>{view.right, view.bottom});
    }
    const KcRect<int> r = candidate ? candidate->Bounds() : KcRect<int>();
    const bool in_range = candidate && (down ? r.top >= view.top && r.bottom <= view.bottom + height
                                             : r.bottom <= view.bottom && r.top >= view.top - height);
    if (in_range) {
        FocusHotspot(candidate);
        if (down) {
            ShiftDownToMakePointVisible(r.top, height);
        } else {
            ShiftUpToMakePointVisible(r.bottom, height);
        }
    } else if (down) {
        SetDesiredViewOffset({view.left, std::min(view.bottom, Canvas().bottom - height)});
    } else {
        SetDesiredViewOffset({view.left, std::max(view.top - height, 0)});
    }
    const int target = DesiredViewOffset().y;
    if (m_p_focused_hotspot) {
        const KcRect<int> focused = m_p_focused_hotspot->Bounds();
        if (focused.bottom < target || focused.top > target + height) {
            FocusHotspot(nullptr);
        }
    }
    if (target == desired_y && m_p_focused_hotspot == old) {
        QueueSound(S_Refused);
    }
}

KcHotspot* KcTextWindow::NextHotspot(const KcHotspot* hotspot)
{
    const unsigned next = IndexOf(hotspot) + 1;
    return next < m_hotspots.size() ? &m_hotspots[next] : nullptr;
}

KcHotspot* KcTextWindow::PreviousHotspot(const KcHotspot* hotspot)
{
    const unsigned index = IndexOf(hotspot);
    return index > 0 ? &m_hotspots[index - 1] : nullptr;
}

KcHotspot* KcTextWindow::NextHotspot(const KcPoint<int>& point)
{
    if (KcHotspot* under = HotspotAt(point, true)) {
        return under;
    }
    KcHotspot* best = nullptr;
    KcRect<int> best_rect;
    for (KcHotspot& hotspot : m_hotspots) {
        for (const KcRect<int>& r : hotspot.ClickableRects()) {
            if (EndsBelow(r, point) &&
                (!best || r.top < best_rect.top || (r.top == best_rect.top && r.left < best_rect.left))) {
                best = &hotspot;
                best_rect = r;
            }
        }
    }
    return best;
}

// A hotspot whose first rectangle starts after the point starts after it.
KcHotspot* KcTextWindow::PreviousHotspot(const KcPoint<int>& point)
{
    if (KcHotspot* under = HotspotAt(point, true)) {
        return under;
    }
    KcHotspot* last = nullptr;
    for (KcHotspot& hotspot : m_hotspots) {
        if (!hotspot.ClickableRects().empty() && StartsAbove(hotspot.ClickableRects().front(), point)) {
            last = &hotspot;
        }
    }
    return last;
}

void KcTextWindow::ShiftDownToMakePointVisible(int y, int limit)
{
    const KcRect<int> view = ViewArea();
    if (y < view.top) {
        return;
    }
    const int target = std::clamp(y - Height(view) / 2, view.top, view.top + limit);
    SetDesiredViewOffset({0, target});
}

void KcTextWindow::ShiftUpToMakePointVisible(int y, int limit)
{
    const KcRect<int> view = ViewArea();
    if (y > view.bottom) {
        return;
    }
    const int height = Height(view);
    int target = std::max(std::min(y - height / 2, view.top), view.top - limit);
    target = std::max(target, 0);
    if (target + height > Canvas().bottom) {
        target = Canvas().bottom - height;
    }
    SetDesiredViewOffset({0, target});
}

// ---- layout ----

bool KcTextWindow::HidingOn() const
{
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const KcString name = "g_current_act";
    // An object global is never 0, and reading one would copy it.
    return globals.Exists(name) && !globals.HoldsObject(name) && globals.Access(name).m_unsigned == 0;
}

// The page is laid out as the folders were when it began: each folder its
// pictures and links are looked for in is looked at once, not once a name.
void KcTextWindow::Initialise()
{
    const KnFileSystemWin32::KcLookupScope lookup;
    m_paragraphs.clear();
    m_fonts.RemoveAll();
    m_fonts.AddHead(KcFontEntry(FontRequest(), text_colour));
    SetName(KcString());
    m_open_links.RemoveAll();
    m_hotspots.clear();
    m_p_focused_hotspot = nullptr;
    StartParagraph(false);

    const bool hiding = HidingOn();
    KcHTMLParser::KsHTMLElement element;
    while (m_parser.Advance(element)) {
        const bool hidden = hiding && m_parser.InHIDEACT0Tag();
        if (element.Kind() == KcHTMLParser::KsHTMLElement::kind_tag) {
            if (!hidden || element.Tag()->m_type == KcHTMLParser::tag_hide_act0_end) {
                HandleTag(*element.Tag());
            }
        } else if (m_parser.InBODYTag()) {
            if (!hidden) {
                HandleText(element.Text());
            }
        } else if (m_parser.InTITLETag()) {
            SetName(Name() + element.Text());
        }
    }
    // The page's last line is never ended by a tag, but is centred as any.
    CurrentParagraph().LastLine().EndLine(CurrentParagraph().CanvasWidth());

    unsigned height = 0;
    for (KcHtmlParagraph& paragraph : m_paragraphs) {
        if (!paragraph.Empty()) {
            height = paragraph.FitToBaseline(height);
        }
    }
    SetViewOffset({0, 0});
    const KcRect<int> canvas = Canvas();
    SetCanvas({canvas.left, canvas.top, canvas.right, static_cast<int>(height)});

    KcHotspotGathering hotspots(m_hotspots);
    for (const KcHtmlParagraph& paragraph : m_paragraphs) {
        paragraph.SetHotspots(hotspots);
    }
    m_p_focused_hotspot = nullptr;
    m_parser.Reset();
}

void KcTextWindow::RenderParagraphs(const KcRect<int>& clip)
{
    for (KcHtmlParagraph& paragraph : m_paragraphs) {
        paragraph.Render(clip, ViewOffset());
    }
}

void KcTextWindow::HandleTag(const KcHTMLParser::KsHTMLTag& tag)
{
    const KcHTMLParser::Parameters& parameters = tag.m_parameters;
    switch (tag.m_type) {
    case KcHTMLParser::tag_b: PushStyledFont(true, CurrentFont() && CurrentFont()->Italic()); break;
    case KcHTMLParser::tag_i: PushStyledFont(CurrentFont() && CurrentFont()->Bold(), true); break;
    case KcHTMLParser::tag_b_end:
    case KcHTMLParser::tag_i_end:
    case KcHTMLParser::tag_font_end: PopFont(); break;
    case KcHTMLParser::tag_font: PushFontTag(parameters); break;
    case KcHTMLParser::tag_a: PushLink(parameters); break;
    case KcHTMLParser::tag_a_end:
        if (m_open_links.Head()) {
            m_open_links.RemoveHead();
        }
        break;
    case KcHTMLParser::tag_p: {
        KcString align;
        parameters.Find("align", align);
        CurrentParagraph().EndLine();
        StartParagraph(align == "centre" || align == "center");
        break;
    }
    case KcHTMLParser::tag_br: EndLine(); break;
    case KcHTMLParser::tag_hr: AddHorizontalRule(); break;
    case KcHTMLParser::tag_li: MoveToTabStop(); break;
    case KcHTMLParser::tag_tab: Tab(parameters); break;
    case KcHTMLParser::tag_img: AddImage(parameters); break;
    default: break;
    }
}

void KcTextWindow::HandleText(const KcString& text)
{
    unsigned start = 0;
    if (m_pen_x != 0 && CurrentParagraph().LastCharacter() == ' ') {
        while (text.GetAt(start) == ' ') {
            ++start;
        }
    }
    ArrangeString(start ? text.Mid(start, text.Length()) : text);
}

void KcTextWindow::PushFont(const KcString& request, const KcColour& colour)
{
    m_fonts.AddHead(KcFontEntry(request, colour));
}

void KcTextWindow::PopFont()
{
    if (m_fonts.Count() > 1) {
        m_fonts.RemoveHead();
    }
}

void KcTextWindow::PushStyledFont(bool bold, bool italic)
{
    const KcFont* font = CurrentFont();
    const KcString face = font ? font->FontName() : KcString();
    PushFont(KcHTMLParser::GetClosestFont(face, italic, bold, font ? font->PointSize() : 0), CurrentEntry().Colour());
}

void KcTextWindow::PushFontTag(const KcHTMLParser::Parameters& parameters)
{
    const KcFont* font = CurrentFont();
    KcString face = font ? font->FontName() : KcString();
    KcString value;
    if (parameters.Find("face", value)) {
        face = Unquoted(value);
    }
    const int points = IntegerParameter(parameters, "point-size", font ? static_cast<int>(font->PointSize()) : 0);
    const KcColour colour =
        parameters.Find("color", value) ? KcHTMLParser::DetermineColour(value) : CurrentEntry().Colour();
    PushFont(KcHTMLParser::GetClosestFont(face, false, false, static_cast<uint32_t>(points)), colour);
}

void KcTextWindow::PushLink(const KcHTMLParser::Parameters& parameters)
{
    KcString value;
    if (parameters.Find("href", value)) {
        m_open_links.AddHead(ResolvedLink(value));
    } else if (parameters.Find("tarn_key", value)) {
        m_open_links.AddHead("-" + value);
    } else {
        m_open_links.AddHead(KcString());
    }
}

const KcString& KcTextWindow::OpenLink() const
{
    static const KcString none;
    return m_open_links.Head() ? m_open_links.Head()->m_value : none;
}

void KcTextWindow::StartParagraph(bool centre)
{
    m_paragraphs.emplace_back(this);
    CurrentParagraph().SetCentre(centre);
    m_pen_x = 0;
}

void KcTextWindow::EndLine()
{
    m_pen_x = 0;
    CurrentParagraph().EndLine();
}

void KcTextWindow::AddHorizontalRule()
{
    if (m_pen_x != 0) {
        CurrentParagraph().EndLine();
    }
    CurrentParagraph().MakeLastLineAHorizontalRule();
    EndLine();
}

void KcTextWindow::MoveToTabStop()
{
    m_pen_x = (m_pen_x / m_tab_offset + 1) * m_tab_offset;
    if (m_pen_x > Canvas().right) {
        m_pen_x = 0;
    }
}

// A stop left of the pen starts a new line; a negative one is the left edge.
void KcTextWindow::Tab(const KcHTMLParser::Parameters& parameters)
{
    KcString value;
    if (!parameters.Find("offset", value)) {
        CurrentParagraph().Add(new kcCacheFlush(this));
        MoveToTabStop();
        return;
    }
    const int offset = std::max(value.ToInt(), 0);
    if (m_pen_x < offset) {
        CurrentParagraph().Add(new kcCacheFlush(this));
    } else {
        CurrentParagraph().EndLine();
    }
    m_pen_x = offset > Canvas().right ? 0 : offset;
}

void KcTextWindow::AddImage(const KcHTMLParser::Parameters& parameters)
{
    KcString path;
    if (!parameters.Find("src", path)) {
        return;
    }
    if (path.GetAt(0) != '/') {
        path = "/" + path;
    }
    if (EndsWith(path, ".lbm")) {
        path = path.Left(path.Length() - 4);
    }
    KcString align;
    parameters.Find("align", align);
    const kcHtmlImage::eAlignment alignment = align == "middle"   ? kcHtmlImage::align_middle
                                              : align == "bottom" ? kcHtmlImage::align_below
                                                                  : kcHtmlImage::align_baseline;
    ArrangeImage(std::make_unique<kcHtmlImage>(this, "Bitmap:" + path, alignment,
                                               IntegerParameter(parameters, "width", kcHtmlImage::unrequested),
                                               IntegerParameter(parameters, "height", kcHtmlImage::unrequested)));
}

// Words keep the blank after them.
void KcTextWindow::ArrangeString(const KcString& text)
{
    const char* characters = text.CString();
    const unsigned length = text.Length();
    unsigned start = 0;
    while (start < length) {
        unsigned end = start;
        while (end < length && characters[end] != ' ') {
            ++end;
        }
        if (end < length) {
            ++end;
        }
        ArrangeWord(characters + start, end - start);
        start = end;
    }
}

void KcTextWindow::MakeRoomFor(unsigned width)
{
    if (static_cast<int64_t>(CanvasWidth()) >= static_cast<int64_t>(m_pen_x) + width) {
        return;
    }
    // An item wider than the window stands alone on its line, with no empty
    // line before it.
    if (!CurrentParagraph().LastLine().Empty()) {
        CurrentParagraph().EndLine();
    }
    m_pen_x = 0;
}

void KcTextWindow::ArrangeWord(const char* word, unsigned length)
{
    const KcFontEntry& entry = CurrentEntry();
    const KcFont* font = entry.Font();
    if (length > m_max_word_length || !font) {
        return;
    }
    int64_t width = 0;
    for (unsigned i = 0; i < length; ++i) {
        const KcGlyph* glyph = font->GetGlyph(word[i]);
        width += glyph ? glyph->CharacterCell().Width() : 0;
        width += i + 1 < length ? font->Kern(word[i], word[i + 1]) : 0;
    }
    MakeRoomFor(static_cast<unsigned>(std::max<int64_t>(width, 0)));
    KcHtmlParagraph& paragraph = CurrentParagraph();
    for (unsigned i = 0; i < length; ++i) {
        const char c = word[i];
        const KcGlyph* glyph = font->GetGlyph(c);
        if (!glyph || (c == ' ' && m_pen_x == 0)) {
            continue;
        }
        auto* character = new kcHtmlCharacter(this, entry, c);
        character->SetX(m_pen_x);
        character->SetLink(OpenLink());
        m_pen_x += glyph->CharacterCell().Width() + font->Kern(c, i + 1 < length ? word[i + 1] : '\0');
        paragraph.Add(character);
    }
}

void KcTextWindow::ArrangeImage(std::unique_ptr<kcHtmlImage> image)
{
    if (image->Width() == 0 || image->Ascent() + image->Descent() == 0) {
        return;
    }
    MakeRoomFor(image->Width());
    image->SetX(m_pen_x);
    image->SetLink(OpenLink());
    m_pen_x += static_cast<int>(image->Width());
    CurrentParagraph().Add(image.release());
}

// ---- avatar ----

void KcTextWindowAvatar::Draw()
{
    DrawChildren();
    KcTextWindow* window = KObjectCast<KcTextWindow>(Window());
    if (window && window->Visible()) {
        window->RenderParagraphs(VisibleRect());
    }
}
