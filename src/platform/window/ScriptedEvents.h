#pragma once

#include <string>

// One scripted event, pushed before the pump of its frame (the first pass of
// the loop is frame 0).
struct sScriptEvent
{
    enum eKind
    {
        E_KeyDown,
        E_KeyUp,
        E_Text,
        E_MouseMove,
        E_MouseDown,
        E_MouseUp,
        E_Wheel,
        E_FocusLost,
        E_FocusGained,
        E_Quit
    };
    unsigned long m_frame = 0;
    eKind m_kind = E_Quit;
    unsigned m_key = 0;  // the engine's key number
    int m_x = 0;  // mouse position, button or wheel steps
    int m_y = 0;
    std::string m_text;
};

struct SDL_Window;

// Puts the scripted event on SDL's queue as the window system would deliver
// it to the window. A key SDL has no scancode for is not pushed.
void KnPushScriptEvent(const sScriptEvent& event, SDL_Window* window);
