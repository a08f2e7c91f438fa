/*
 * Shows trace output as a scrollable band of text over the picture. Lines go into a ring, where
 * m_write_index is the next slot to fill and m_view_index the line at the bottom of the band.
 * Input messages move the view or toggle visibility, and Render draws the band and then walks
 * backwards from the view. Both input and drawing need developer mode, but Print stores lines
 * regardless.
 */
#include "engine/app/Console.h"

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"

#include <algorithm>

KcString KcConsole::m_font_url = "font:/fonts/ocrb_8pt";
int KcConsole::m_scrollback_lines = 400;

KM_DEFINE_CLASS(KcConsole, KiScreen);
KM_BEGIN_PROPERTIES(KcConsole)
KM_STATIC_PROPERTY(KcConsole::m_font_url, "font_url", KtString),
    KM_STATIC_PROPERTY(KcConsole::m_scrollback_lines, "scrollback_lines", KtInt),
    KM_END_PROPERTIES(KcConsole, KcObject);

namespace
{
KcConsole* p_instance = nullptr;

enum eConsoleCommand
{
    C_Toggle,
    C_ScrollUp,
    C_ScrollToEnd,
    C_ScrollDown
};

const unsigned pressed = 0x1;
const unsigned pressed_or_held = 0x5;

// Trace lines reach the console while one exists.
void PrintTraceLine(const char* line)
{
    if (p_instance) {
        p_instance->Print(line);
    }
}

// The comma expression makes the call a part of static initialisation. Lines traced before Create
// are dropped, as p_instance is still null.
[[maybe_unused]] const bool trace_output_installed = (KDebugSetConsoleOutput(PrintTraceLine), true);
}  // namespace

KcConsole* KcConsole::Instance()
{
    return p_instance;
}

KcConsole* KcConsole::Create()
{
    if (!p_instance) {
        // p_instance is set only after the constructor returns, so lines traced while the font
        // loads do not reach the half-built console.
        p_instance = new KcConsole;
    }
    return p_instance;
}

// A ring of no lines could hold nothing, so a bad setting still keeps one.
KcConsole::KcConsole() : m_ring_size(static_cast<unsigned>(std::max(m_scrollback_lines, 1))), m_lines(m_ring_size)
{
    // If the font is missing or of another type, m_p_font stays unset and Render draws the band
    // without text. The reference taken here is released in the destructor.
    if (KcFont* font = KObjectCast<KcFont>(KcResourceManager::Instance().Load(m_font_url))) {
        m_p_font = font;
        m_p_font->IncRef();
    }
    KcInputMapper& mapper = KcInputMapper::Instance();
    mapper.Register(ID(), "KcConsole.Toggle", C_Toggle, pressed);
    mapper.Register(ID(), "KcConsole.ScrollUp", C_ScrollUp, pressed_or_held);
    mapper.Register(ID(), "KcConsole.ScrollToEnd", C_ScrollToEnd, pressed_or_held);
    mapper.Register(ID(), "KcConsole.ScrollDown", C_ScrollDown, pressed_or_held);
}

KcConsole::~KcConsole()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
    if (m_p_font) {
        m_p_font->Release();
    }
    // Covers a console deleted other than through Destroy, so that trace lines do not reach a dead
    // object.
    if (p_instance == this) {
        p_instance = nullptr;
    }
}

void KcConsole::Destroy()
{
    delete p_instance;
    p_instance = nullptr;
}

int KcConsole::Wrap(int index) const
{
    // Corrects by one ring length at most, which is enough for single steps: with 400 lines, -1
    // becomes 399 and 400 becomes 0.
    if (index < 0) {
        return index + RingSize();
    }
    return index >= RingSize() ? index - RingSize() : index;
}

void KcConsole::Print(const char* text)
{
    m_scroll_back += text;
    // A view on the newest line follows the output, while one scrolled back stays put. With the
    // write index at 10, a view at 9 moves to 10, where the new line is about to go; the test must
    // come before the write index advances.
    if (Wrap(m_view_index + 1) == m_write_index) {
        m_view_index = m_write_index;
    }
    KcString line = text;
    if (line.Length() > 0 && line.CString()[line.Length() - 1] == '\n') {
        line.TrimRight(1);
        line += " ";
    }
    m_lines[static_cast<unsigned>(m_write_index)] = line;
    m_write_index = Wrap(m_write_index + 1);
}

void KcConsole::ScrollLineUp()
{
    // In a full ring the oldest line is at the write index, the next to be overwritten, so the
    // view stops there; before that the oldest line is at 0.
    if (m_lines.Count() == m_ring_size) {
        if (m_view_index != m_write_index) {
            m_view_index = Wrap(m_view_index - 1);
        }
    } else if (m_view_index != 0) {
        --m_view_index;
    }
}

void KcConsole::ScrollLineDown()
{
    // The newest line is one behind the write index: with 400 lines and a write index of 0 it is
    // 399.
    if (m_view_index != Wrap(m_write_index - 1)) {
        m_view_index = Wrap(m_view_index + 1);
    }
}

void KcConsole::ScrollToEnd()
{
    m_view_index = Wrap(m_write_index - 1);
}

void KcConsole::OnMessage(KcPtr<KmBase> message)
{
    if (!message || message->ID() != KmInputButton::m_KmInputButton_id || !KcDeveloperMode::IsEnabled()) {
        KcObject::OnMessage(message);
        return;
    }
    switch (static_cast<const KmInputButton*>(message.Get())->Command()) {
    case C_Toggle: m_visible = !m_visible; break;
    case C_ScrollUp: ScrollLineUp(); break;
    case C_ScrollToEnd: ScrollToEnd(); break;
    case C_ScrollDown: ScrollLineDown(); break;
    default: KcObject::OnMessage(message); break;
    }
}

int KcConsole::BandLines(int viewport_height, int font_height)
{
    // Half of the lines that fit, but at least one if any does: a height of 600 with an 11-pixel
    // font fits 50 and gives 25, a height of 20 gives 1, and a height of 5 gives 0.
    const int fitting = viewport_height / (font_height + 1);
    return std::min(std::max(fitting / 2, 1), fitting);
}

void KcConsole::Render()
{
    if (!m_visible || !KcDeveloperMode::IsEnabled()) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetPixelCamera();
    // The extra pixel separates the lines and also keeps the division in BandLines from being by
    // zero when there is no font.
    const int line_height = (m_p_font ? static_cast<int>(m_p_font->FontHeight()) : 0) + 1;
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    const int band_lines = BandLines(static_cast<int>(viewport.m_height), line_height - 1);
    engine.SetColour(0.0f, 0.0f, 0.0f);
    engine.SetAlpha(0.5f);
    engine.SetBlend(KcGraphicsEngine::B_AlphaPlusInvAlpha);
    engine.SetTextureImage(nullptr);
    engine.DrawFilledRect(0.0f, 0.0f, static_cast<float>(viewport.m_width),
                          static_cast<float>(band_lines * line_height));
    engine.SetColour(1.0f, 1.0f, 1.0f);
    engine.SetBlend(KcGraphicsEngine::B_OnePlusOne);
    if (m_view_index != m_write_index && m_p_font) {
        DrawLines(band_lines, line_height);
    }
}

void KcConsole::DrawLines(int band_lines, int line_height)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const int shown = std::min(band_lines, static_cast<int>(m_lines.Count()));
    int index = m_view_index;
    // Drawing starts at the bottom row and goes up: 25 lines of 12 pixels start at 288.
    float y = static_cast<float>(band_lines * line_height - line_height);
    for (int drawn = 0; drawn < shown; ++drawn) {
        engine.DrawText(KcPoint<float>(1.0f, y), Line(index), m_p_font, KcGraphicsEngine::AL_Left);
        index = Wrap(index - 1);
        // Beyond the write index a full ring continues with its newest lines, so the walk back
        // ends here.
        if (index == m_write_index) {
            break;
        }
        y -= static_cast<float>(line_height);
    }
}
