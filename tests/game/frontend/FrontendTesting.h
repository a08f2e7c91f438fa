#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KcArgs;
class KcScriptTask;

// The multiplayer fighter of the sample universe.
constexpr const char* sea_wren_url = "ini:/sims/ships/multiplayer/sea_wren";

// A clock source each reading of which is a long frame later, so the frames
// a load's limit allows all run, each moving its bar by the most it may.
std::uint64_t QLongFrames();

// A folder holding the front end's small font, "font:/fonts/square721 bdex
// bt_8pt", and the pause screen's large one, "bt_19pt", drawn with the
// fixed-width test glyphs. It lasts the whole run:
// the resource manager remembers where it found a request.
std::string QSmallFontFolder();

// The running game's screen stack from the top, each overlay manager
// followed by its overlays, marked with a "+".
std::vector<std::string> QScreenStack();

// A native that notes "ping" in the call log.
void QPing(KcArgs&, KcScriptTask&);
