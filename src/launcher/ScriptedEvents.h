#pragma once

#include "launcher/LoaderOptions.h"

struct SDL_Window;

// Puts the scripted event on SDL's queue as the window system would deliver
// it to the window. A key SDL has no scancode for is not pushed.
void KnPushScriptEvent(const sScriptEvent& event, SDL_Window* window);
