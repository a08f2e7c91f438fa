#pragma once

#include <SDL.h>

// The engine's key numbers (1 to 121) and SDL's scancodes for the same keys.
// Keys SDL has no scancode for are missing.

// 0 for a scancode the engine does not number.
unsigned KnKeyNumber(SDL_Scancode scancode);
// SDL_SCANCODE_UNKNOWN for a key without a scancode.
SDL_Scancode KnKeyScancode(unsigned key);
