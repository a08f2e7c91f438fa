#pragma once

#include "engine/utils/Object.h"

class KcGame;

// One mode of the running game, kept on the game's screen stack: activated
// when it comes on top, ticked and rendered every frame while there, deleted
// when popped. Screens take input through OnMessage.
class KiScreen : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiScreen);

public:
    virtual void OnActivate() = 0;
    // When it stops being on top or is about to be deleted.
    virtual void OnDeactivate() = 0;
    // The window lost or regained the focus.
    virtual void OnSuspend() = 0;
    virtual void OnResume() = 0;
    virtual void Tick() = 0;
    // Between the graphics engine's BeginFrame and EndFrame.
    virtual void Render() = 0;
    virtual KiScreen* TopmostScreen() { return this; }

    // A new object of a registered class derived from KiScreen; otherwise
    // records 0x50001 and returns null. Loads no extension.
    static KiScreen* CreateScreenInstance(const KcString& class_name);

protected:
    // The application as the game.
    static KcGame* Game();
};

// Module 5: application and screens.
enum eApplicationError : unsigned
{
    error_not_a_screen = 0x50001,
    error_bad_screen_operation = 0x50002,
};
