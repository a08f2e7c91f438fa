#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"

// The panel that slides down from the top of the screen to show a comms
// conversation over the base's script screens. One instance, made by the
// base's main screen, serves every script screen, which tick and draw it.
// Comms opens it when a conversation begins in display mode 0 and closes it
// when the conversation ends; both calls are counted, with or without a
// panel.
class qcPopUpCommsScreen : public KcObject
{
    KM_DECLARE_CLASS(qcPopUpCommsScreen);

public:
    enum eState
    {
        S_Closed = 0,
        S_Opening = 1,
        S_Open = 2,
        S_Closing = 3
    };

    static constexpr int top_margin = 13;
    static constexpr int panel_height = 200;
    static constexpr int portrait_width = 240;
    static constexpr int inset = 20;
    static constexpr float slide_seconds = 0.5f;
    static constexpr float backdrop_alpha = 0.8f;
    static constexpr int closed_position = -panel_height;
    static constexpr KcRect<int> default_portrait_rect{0, 0, 100, 100};
    static constexpr KcRect<int> default_text_rect{200, 0, 400, 100};

    qcPopUpCommsScreen();
    qcPopUpCommsScreen(const qcPopUpCommsScreen&) = delete;
    qcPopUpCommsScreen& operator=(const qcPopUpCommsScreen&) = delete;

    static qcPopUpCommsScreen* Instance() { return m_p_instance; }
    static void SetInstance(qcPopUpCommsScreen* panel) { m_p_instance = panel; }
    // The panel exists and is not closed.
    static bool IsShown() { return m_p_instance && m_p_instance->m_state != S_Closed; }

    static void Open();
    static void Close();
    static unsigned OpenCount() { return m_open_count; }
    static unsigned CloseCount() { return m_close_count; }
    static void ResetCounts();

    void Tick();
    void Render();

    eState State() const { return m_state; }
    int Position() const { return m_position; }
    float Speed() const { return m_speed; }

private:
    // Moves towards the limit by the frame's share of the speed; true
    // there. The exact offset is kept so that whole-pixel steps add up to
    // the slide's time.
    bool Slide(int direction, int limit);

    eState m_state = S_Closed;
    int m_position = closed_position;
    double m_exact_position = closed_position;
    float m_speed = (top_margin + panel_height) / slide_seconds;
    KcGraphicsEngine::sTexture m_gui_texture;

    static inline qcPopUpCommsScreen* m_p_instance = nullptr;
    static inline unsigned m_open_count = 0;
    static inline unsigned m_close_count = 0;
};
