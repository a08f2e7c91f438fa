/*
 * Turns scripted events into SDL events and puts them on SDL's own queue, so they reach the
 * program by the same pump as real input. KnPushScriptEvent looks up the window's id and picks the
 * helper for the kind. The mouse helper also keeps the last scripted position, which later moves
 * and clicks depend on, so events have to be pushed in script order.
 */
#include "platform/window/ScriptedEvents.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/window/KeyTable.h"

namespace
{
// The pointer position the script moved to last, for relative motion.
int g_mouse_x = 0;
int g_mouse_y = 0;

void PushKey(const sScriptEvent& event, Uint32 window_id)
{
    const SDL_Scancode scancode = KnKeyScancode(event.m_key);
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        return;
    }
    SDL_Event e{};
    const bool down = event.m_kind == sScriptEvent::E_KeyDown;
    e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    // The symbol follows the current keyboard layout, while the scancode names the physical key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
}

// In pieces that fit the event, never splitting a character.
void PushText(const std::string& text, Uint32 window_id)
{
    // One byte stays free for the terminating zero, which the zeroed event supplies.
    const std::size_t room = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + room);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut that would land on one
        // moves back to the character's start. With room for 31 bytes, a two-byte character at
        // offsets 30 and 31 ends the first piece at 30. Stopping at start + 1 keeps every piece at
        // least one byte long, so malformed text cannot stall the outer loop.
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        e.text.windowID = window_id;
        std::memcpy(e.text.text, text.data() + start, end - start);
        SDL_PushEvent(&e);
        start = end;
    }
}

void PushMouse(const sScriptEvent& event, Uint32 window_id)
{
    SDL_Event e{};
    switch (event.m_kind) {
    case sScriptEvent::E_MouseMove:
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_id;
        e.motion.x = event.m_x;
        e.motion.y = event.m_y;
        // Motion is relative to the last scripted move, or to 0,0 at first: going from 100,50 to
        // 90,60 gives -10 and 10.
        e.motion.xrel = event.m_x - g_mouse_x;
        e.motion.yrel = event.m_y - g_mouse_y;
        g_mouse_x = event.m_x;
        g_mouse_y = event.m_y;
        break;
    case sScriptEvent::E_MouseDown:
    case sScriptEvent::E_MouseUp:
        e.button.type = event.m_kind == sScriptEvent::E_MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window_id;
        // For a button event m_x holds the button number, so the position comes from the last
        // move.
        e.button.button = static_cast<Uint8>(event.m_x);
        e.button.state = event.m_kind == sScriptEvent::E_MouseDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = g_mouse_x;
        e.button.y = g_mouse_y;
        break;
    default:
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = window_id;
        // The wheel kind ends up here, with its steps in m_x.
        e.wheel.y = event.m_x;
        break;
    }
    SDL_PushEvent(&e);
}

void PushWindowEvent(Uint8 kind, Uint32 window_id)
{
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id;
    e.window.event = kind;
    SDL_PushEvent(&e);
}
}  // namespace

void KnPushScriptEvent(const sScriptEvent& event, SDL_Window* window)
{
    const Uint32 window_id = SDL_GetWindowID(window);
    switch (event.m_kind) {
    case sScriptEvent::E_KeyDown:
    case sScriptEvent::E_KeyUp: PushKey(event, window_id); break;
    case sScriptEvent::E_Text: PushText(event.m_text, window_id); break;
    case sScriptEvent::E_MouseMove:
    case sScriptEvent::E_MouseDown:
    case sScriptEvent::E_MouseUp:
    case sScriptEvent::E_Wheel: PushMouse(event, window_id); break;
    case sScriptEvent::E_FocusLost: PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, window_id); break;
    case sScriptEvent::E_FocusGained: PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, window_id); break;
    case sScriptEvent::E_Quit: {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        break;
    }
    }
}
