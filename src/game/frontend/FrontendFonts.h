#pragma once

// The front end's small type, for labels, versions and the loading screen.
inline constexpr const char* QSmallFontURL = "font:/fonts/square721 bdex bt_8pt";
