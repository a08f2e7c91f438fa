#pragma once

class KcFont;

// A developer font holding one reference; null when the file is missing
// (rather than the resource manager's stand-in) or holds no font.
KcFont* QLoadDebugFont(const char* url);
void QReleaseDebugFont(KcFont* font);
