#pragma once

#include <string>

// Writes a font file of the printable characters 32 to 127 for fixtures that
// load fonts through the resource manager: fixed-width (every cell 6 wide)
// or proportional (each code % 7 wide), with the given ascent, a quarter of it
// below the baseline, the ascent as its point size and the request as its
// name. Each glyph lies at x = code × 8 of a 2048 × 16 page "p.lbm".
bool KWriteTestFontFile(const std::string& path, const char* request, unsigned ascent, bool proportional);
