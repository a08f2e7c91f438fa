#pragma once

#include <string>

class KcTempFolder;

// Writes a font file of the printable characters 32 to 127 for fixtures that
// load fonts through the resource manager: fixed-width (every cell 6 wide)
// or proportional (each code % 7 wide), with the given ascent, a quarter of it
// below the baseline, the ascent as its point size and the request as its
// name. Each glyph lies at x = code × 8 of a 2048 × 16 page "p.lbm".
bool KWriteTestFontFile(const std::string& path, const char* request, unsigned ascent, bool proportional);

// The same font written at the top of the folder under the stem and a number
// no earlier call in this process gave; its request, or empty when it could
// not be written. The resource manager goes back to where it found a purged
// resource, so a name written again in another folder (a test run twice, a
// later fixture) would find the first folder's file gone and load the default.
std::string KWriteFreshTestFont(const KcTempFolder& folder, const std::string& stem, unsigned ascent,
                                bool proportional);
