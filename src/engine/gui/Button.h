#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// The push button: runs its execution function, a script function by
// qualified name or a native callback, when clicked (pressed and released
// over it) or chosen with the select command. It plays cue 2 when it does.
class KcButton : public KcWindow
{
    KM_DECLARE_CLASS(KcButton);

public:
    typedef void (*NativeFunction)(void* argument);

    KcButton();
    explicit KcButton(KcWindowManager* manager);
    KcButton(const KcButton& other) = default;
    KcButton& operator=(const KcButton& other) = default;

    KcButton* Clone() const override;

    // The argument is kept.
    void SetExecutionFunction(NativeFunction function);
    // The argument is cleared.
    void SetExecutionFunction(const KcString& name);
    void SetExecutionArgument(void* argument) { m_p_execution_argument = argument; }
    using KcWindow::Set;
    bool Set(KcWindow* parent, const KcRect<int>& rect, NativeFunction function, void* argument);
    bool Set(KcWindow* parent, const KcRect<int>& rect, const KcString& name);

    bool OnControlFocusSelect() override;
    // Locks the focus on the button so that it sees the matching release.
    bool OnLeftMouseDown() override;
    bool OnLeftMouseUp() override;

private:
    // Whether anything ran.
    bool Execute();

    bool m_execute_script = false;
    bool m_execute_native = false;
    NativeFunction m_p_native_function = nullptr;
    KcString m_script_function;
    void* m_p_execution_argument = nullptr;
};

// Draws the button's children only; the look comes from a game's factory.
class KcButtonAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcButtonAvatar);
};
