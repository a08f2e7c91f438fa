#pragma once

#include "engine/utils/Rect.h"

// The base's pop-up comms panel as comms reaches it: comms slides it in when
// a conversation begins in display mode 0 and out when it ends. Both are
// counted, and the panel's state kept, until the screen itself is built.
class qcPopUpCommsScreen
{
public:
    static constexpr KcRect<int> default_portrait_rect{0, 0, 100, 100};
    static constexpr KcRect<int> default_text_rect{200, 0, 400, 100};

    static void Open();
    static void Close();
    static bool IsOpen() { return m_open; }
    static unsigned OpenCount() { return m_open_count; }
    static unsigned CloseCount() { return m_close_count; }
    static void ResetCounts();

private:
    static inline bool m_open = false;
    static inline unsigned m_open_count = 0;
    static inline unsigned m_close_count = 0;
};
