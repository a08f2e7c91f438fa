/*
 * Turns a completed click, or the select command, into one call of a script function or a native
 * callback. Both events end in Execute, which reads the flags left by SetExecutionFunction, so
 * setting a function takes effect at the next click. The focus lock links the two halves of a
 * click: the press takes it, and the release counts only while it is held.
 */
#include "engine/gui/Button.h"

KM_DEFINE_CLASS(KcButton, KcWindow);
KM_DEFINE_CLASS(KcButtonAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcButton, KcButtonAvatar);

KcButton::KcButton()
{
    SetAcceptFocus(true);
    SetBeepOnGainFocus(true);
}

KcButton::KcButton(KcWindowManager* manager) : KcWindow(manager)
{
    SetAcceptFocus(true);
    SetBeepOnGainFocus(true);
}

KcButton* KcButton::Clone() const
{
    return new KcButton(*this);
}

// Each overload clears the other's flag, so at most one kind is armed and the later call wins.
void KcButton::SetExecutionFunction(NativeFunction function)
{
    m_execute_native = true;
    m_p_native_function = function;
    m_execute_script = false;
    m_script_function = KcString();
}

void KcButton::SetExecutionFunction(const KcString& name)
{
    m_execute_script = true;
    m_script_function = name;
    m_p_execution_argument = nullptr;
    m_execute_native = false;
}

bool KcButton::Set(KcWindow* parent, const KcRect<int>& rect, NativeFunction function, void* argument)
{
    if (!KcWindow::Set(parent, rect)) {
        return false;
    }
    SetExecutionFunction(function);
    m_p_execution_argument = argument;
    return true;
}

bool KcButton::Set(KcWindow* parent, const KcRect<int>& rect, const KcString& name)
{
    if (!KcWindow::Set(parent, rect)) {
        return false;
    }
    SetExecutionFunction(name);
    return true;
}

bool KcButton::Execute()
{
    if (m_execute_script) {
        CallScriptFunction(m_script_function);
        return true;
    }
    if (m_execute_native && m_p_native_function) {
        m_p_native_function(m_p_execution_argument);
        return true;
    }
    return false;
}

bool KcButton::OnControlFocusSelect()
{
    QueueSound(S_Select);
    Execute();
    return true;
}

bool KcButton::OnLeftMouseDown()
{
    SetLockingFocus(true);
    return true;
}

bool KcButton::OnLeftMouseUp()
{
    // Without the lock the press began elsewhere, so this release runs nothing.
    if (!LockingFocus()) {
        return true;
    }
    SetLockingFocus(false);
    if (!UnderPointer()) {
        return true;
    }
    QueueSound(S_Select);
    return !Execute();
}
