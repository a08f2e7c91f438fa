/*
 * Runs a one-line text entry that borrows the keyboard from the game. GiveControl finds the HUD's
 * element, fills it and takes the keys; from then on each Render within a session draws the line
 * and feeds the pending keys through ReadKeys into the text. Enter releases the keyboard and calls
 * a script function, while Escape marks the line for closing at the end of the same Render.
 * TakeKeyboard and ReleaseKeyboard change m_active and the mapper's ignore flag together, and the
 * two have to stay in step.
 */
#include "game/hud/HUDEditBoxElement.h"

#include "game/hud/Director.h"
#include "game/hud/HUD.h"

#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/gui/Font.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/NativeTime.h"

#include <string>

KM_DEFINE_CLASS(qcHUDEditBoxElement, qiHUDOverlayElement);

namespace
{
typedef KcGraphicsEngine E;

constexpr char key_backspace = 8;
constexpr char key_enter = 13;
constexpr char key_escape = 27;
constexpr float blink_interval = 0.4f;
constexpr int box_font = 1;
constexpr int box_level = 2;
constexpr float box_left = 150;
constexpr float box_top = 40;

bool InSession()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return device && device->IsInSession();
}

bool IsTauntCamera(const qcDirector* director)
{
    if (!director) {
        return true;
    }
    const qcDirector::eCamera camera = director->Camera();
    return camera == qcDirector::CAM_Internal || camera == qcDirector::CAM_InternalNoCockpit ||
           camera == qcDirector::CAM_Arcade;
}

// Characters the entry font can show; the bounds themselves are not.
bool IsPrintable(char c)
{
    const KcFont* entry_font = qiHUDElement::Font(0).m_p_font;
    const unsigned code = static_cast<unsigned char>(c);
    return entry_font && code > entry_font->FirstChar() && code < entry_font->LastChar();
}

void FlushKeys()
{
    if (KiInputDevice* input = KiInputDevice::Instance()) {
        input->Flush();
    }
}
}  // namespace

qcHUDEditBoxElement::~qcHUDEditBoxElement()
{
    // The ignore flag lives in the input mapper and outlives this element, so going away with the
    // line open would leave the game deaf to the keyboard.
    if (m_active) {
        ReleaseKeyboard();
    }
}

bool qcHUDEditBoxElement::GiveControl(const KcString& text)
{
    qcHUD* hud = qcHUD::Instance();
    if (!hud || !IsTauntCamera(qcDirector::Instance())) {
        return false;
    }
    qiHUDElement* element = hud->FindElement(StaticClassID());
    if (!element) {
        return false;
    }
    qcHUDEditBoxElement& box = static_cast<qcHUDEditBoxElement&>(*element);
    box.SetText(text);
    box.TakeKeyboard();
    return true;
}

void qcHUDEditBoxElement::SetText(const KcString& text)
{
    m_text = text;
    m_cursor = text.Length();
}

void qcHUDEditBoxElement::TakeKeyboard()
{
    KcInputMapper::Instance().SetIgnoreKeyboard(true);
    // Keys pressed before the line opened would otherwise be read as its first characters.
    FlushKeys();
    m_active = true;
}

void qcHUDEditBoxElement::ReleaseKeyboard()
{
    FlushKeys();
    m_active = false;
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
}

void qcHUDEditBoxElement::Render()
{
    if (m_active && InSession()) {
        Draw(KnTimeWin32::GameDeltaTimeSeconds());
    } else if (m_active) {
        // The session ended under the line: the pilot gets the keys back.
        m_close_requested = true;
    }
    // Tested after Draw, so an Escape read in this frame also closes the line in this frame.
    if (m_close_requested) {
        m_close_requested = false;
        ReleaseKeyboard();
    }
}

void qcHUDEditBoxElement::NotRendered()
{
    // A request left standing would close the line at the first Render after its next opening.
    m_close_requested = false;
    if (m_active) {
        ReleaseKeyboard();
    }
}

void qcHUDEditBoxElement::Draw(float dt)
{
    m_blink_time += dt;
    // The timer restarts from zero instead of keeping the excess, so a long frame flips the cursor
    // once at most. With frames of 0.15 s the third one reaches 0.45 and flips it.
    if (m_blink_time > blink_interval) {
        m_blink_time = 0;
        m_cursor_char = m_cursor_char == '_' ? ' ' : '_';
    }
    const char cursor[] = {m_cursor_char, 0};
    E& engine = E::Instance();
    engine.SetColour(KcColour(1.0f, 0.0f, 0.0f));
    engine.SetAlpha(1);
    DrawText(box_font, box_level, box_left, box_top, ">" + m_text + cursor, A_Left, VA_Top);
    ReadKeys();
}

void qcHUDEditBoxElement::ReadKeys()
{
    KiInputDevice* input = KiInputDevice::Instance();
    if (!input) {
        return;
    }
    // Takes all the keys pending in this frame, not just one. Send clears m_active and so ends the
    // loop; Escape leaves it set, and the keys behind it are still read before Render closes the
    // line.
    for (char c = input->GetKey(); c != 0 && m_active; c = input->GetKey()) {
        if (c == key_enter) {
            Send();
        } else if (c == key_escape) {
            SetText(KcString());
            m_close_requested = true;
        } else if (c == key_backspace) {
            if (m_cursor > 0) {
                // SetText, Insert and this branch keep m_cursor equal to the text's length, so the
                // character erased is the last one: with "abc" and the cursor at 3, index 2 goes
                // and the cursor becomes 2.
                std::string text(m_text.CString(), m_text.Length());
                text.erase(--m_cursor, 1);
                m_text = text.c_str();
            }
        } else if (IsPrintable(c)) {
            Insert(c);
        }
    }
}

void qcHUDEditBoxElement::Insert(char c)
{
    // The limit applies to typing only. SetText accepts a longer text, after which nothing can be
    // inserted until backspace has brought the cursor below max_length.
    if (m_cursor >= max_length) {
        return;
    }
    std::string text(m_text.CString(), m_text.Length());
    text.insert(text.begin() + m_cursor++, c);
    m_text = text.c_str();
}

void qcHUDEditBoxElement::Send()
{
    // Comes before the checks, so that the pilot has the keys back even when nothing can be sent,
    // and before the script call, so that nothing here undoes what the script does with the line.
    ReleaseKeyboard();
    const KcClient* client = KcClient::Instance();
    // The name becomes a script function's: only a package name may do.
    if (!client || !KcPackage::IsValidName(client->PackageName())) {
        return;
    }
    KcScriptString taunt(m_text);
    KcArgs args;
    args.Add(taunt.Handle());
    KcScriptEngine::Instance().CallFunction(client->PackageName() + ".ClientTauntReturn", args);
}
