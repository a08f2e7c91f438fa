#pragma once

#include "engine/utils/DebugSettings.h"
#include "engine/utils/String.h"

// While it lives, every trace line up to level 5 goes to an in-game console
// that the test reads; afterwards trace is put back as it was.
class KcTraceCapture
{
public:
    KcTraceCapture();
    ~KcTraceCapture();
    KcTraceCapture(const KcTraceCapture&) = delete;
    KcTraceCapture& operator=(const KcTraceCapture&) = delete;

    // Every line traced so far.
    const KcString& Text() const;
    bool Contains(const char* text) const { return Text().Contains(text); }

private:
    KDebugSettingsProvider m_previous;
};
