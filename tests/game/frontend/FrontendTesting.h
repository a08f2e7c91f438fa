#pragma once

#include <string>
#include <vector>

// A folder holding the front end's small font, "font:/fonts/square721 bdex
// bt_8pt", and the pause screen's large one, "bt_19pt", drawn with the
// fixed-width test glyphs. It lasts the whole run:
// the resource manager remembers where it found a request.
std::string QSmallFontFolder();

// The running game's screen stack from the top, each overlay manager
// followed by its overlays, marked with a "+".
std::vector<std::string> QScreenStack();
