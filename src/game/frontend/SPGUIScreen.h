#pragma once

#include "engine/app/GUIScreen.h"

class KcFont;

// The base of the game's script-bound menu screens: a GUI screen that ticks
// and draws only while it is the top script screen of its overlay manager,
// shares the screen with the pop-up comms panel, dims while a pop-up
// conversation runs, and writes the game's version in the bottom right
// corner. A concrete screen only initialises its windows through its script
// function.
class qiSPGUIScreen : public KcGUIScreen
{
    KM_DECLARE_ABSTRACT_CLASS(qiSPGUIScreen);

public:
    qiSPGUIScreen();
    qiSPGUIScreen(const qiSPGUIScreen&) = delete;
    qiSPGUIScreen& operator=(const qiSPGUIScreen&) = delete;
    ~qiSPGUIScreen() override;

    void Tick() override;
    void Render() override;

    float Opacity() const { return m_opacity; }

protected:
    // The GUI screen's initialisation, then the script function, called with
    // no arguments: its result, false when it does not run.
    bool InitialiseThrough(const char* function);

private:
    float m_opacity = 1.0f;
    KcFont* m_p_small_font = nullptr;
};
