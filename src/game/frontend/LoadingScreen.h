#pragma once

#include "engine/utils/String.h"

#include <functional>

class KcFont;

// The flight world's load, one for the process: its steps are run twice,
// first only counted, then done, each adding its share to the bar that the
// client's render draws between them (each step ticks the application).
class qcLoadingScreen
{
public:
    enum eState
    {
        LS_Idle = 0,
        LS_Counting = 1,
        LS_Loading = 2,
        LS_Finished = 3
    };
    // Seconds the drawn bar needs for its whole length, and the longest
    // frame it moves by.
    static constexpr float progress_time = 1.5f;
    static constexpr float longest_frame = 0.1f;

    // The start of a load: the loading music, the limit of 10 frames a
    // second, scripts paused and the screen's texture and fonts taken.
    static void Begin();
    // The counting pass first, then the loading pass.
    static void BeginPass(eState pass);
    // Counting, counts the step; loading, adds its share, shows the text
    // (none when null), does the work and ticks the application. False when
    // the work failed.
    static bool Step(const char* text, const std::function<bool()>& work);
    // Ticks until the drawn bar is full (at once when nothing draws it).
    static void FillBar();
    // Back to idle, scripts resumed and the limit gone; after a failed load
    // too.
    static void End();
    // The screen's texture and fonts, taken by Begin.
    static void ReleaseResources();
    static bool HasResources();

    // The bar, the step text and, for a network game, the package and world.
    static void Display(bool network, const KcString& package, const KcString& world);

    static eState State() { return m_state; }
    static unsigned StepCount() { return m_step_count; }
    static float TargetProgress() { return m_target; }
    static float DisplayedProgress() { return m_displayed; }
    static const KcString& StepText() { return m_step_text; }

private:
    static void Advance();
    static void DrawBar(int x, int y);

    static inline eState m_state = LS_Idle;
    static inline unsigned m_step_count = 0;
    static inline float m_step_fraction = 0;
    static inline float m_target = 0;
    static inline float m_displayed = 0;
    static inline KcString m_step_text;
    static inline float m_phase = 0;
    static inline float m_phase_direction = 1;
    static inline unsigned m_depth = 0;
};
