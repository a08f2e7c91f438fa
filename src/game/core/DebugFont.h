#pragma once

class KcFont;
class KcString;

// A developer font holding one reference; null when the file is missing
// (rather than the resource manager's stand-in) or holds no font.
KcFont* QLoadDebugFont(const char* url);
void QReleaseDebugFont(KcFont* font);
// A developer line of text, left-aligned at the point.
void QDrawDebugText(KcFont* font, float x, float y, const KcString& text);
