/*
 * Turns command messages and a pointer poll made on each tick into focus changes and handler calls
 * on the focused window. Commands reach OnMessage, which switches to control mode; Tick polls the
 * pointer and switches to mouse mode once it moves. Both paths end in DeliverInputMessage, where a
 * script function named by the window takes precedence over its built-in handler. The input mode
 * is static, so one manager's switch shows in the others, while focus, frames and the active
 * window stack belong to each manager. OnActivate and OnDeactivate register and drop the commands.
 */
#include "engine/gui/WindowManager.h"

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowPointer.h"
#include "engine/gui/WindowShell.h"
#include "engine/render/GraphicsEngine.h"

KM_DEFINE_CLASS(KcWindowManager, KcObject);

KcWindowManager::eInputMode KcWindowManager::m_input_mode = KcWindowManager::IM_Control;
KcWindowManager::tFrameRateLimiter KcWindowManager::m_p_frame_rate_limiter = nullptr;

namespace
{
typedef const KcString& (KcWindow::*OverrideAccessor)() const;
typedef bool (KcWindow::*MessageHandler)();

// Indexed by eInputMessages.
const OverrideAccessor override_accessors[] = {
    &KcWindow::ControlFocusLeftFunction, &KcWindow::ControlFocusUpFunction,     &KcWindow::ControlFocusRightFunction,
    &KcWindow::ControlFocusDownFunction, &KcWindow::ControlFocusSelectFunction, &KcWindow::ControlFocusCancelFunction,
    &KcWindow::OnLeftMouseDownFunction,  &KcWindow::OnLeftMouseUpFunction,      &KcWindow::OnLeftMouseDownHeldFunction,
};
// Needs the same order and length as override_accessors, because DeliverInputMessage uses one
// index for both tables.
const MessageHandler message_handlers[] = {
    &KcWindow::OnControlFocusLeft, &KcWindow::OnControlFocusUp,     &KcWindow::OnControlFocusRight,
    &KcWindow::OnControlFocusDown, &KcWindow::OnControlFocusSelect, &KcWindow::OnControlFocusCancel,
    &KcWindow::OnLeftMouseDown,    &KcWindow::OnLeftMouseUp,        &KcWindow::OnLeftMouseDownHeld,
};

// A row's position is the number EnableInputs registers it under, and it comes back in OnMessage
// as the index into the two tables above. Moving a row therefore changes which handler a command
// runs.
struct sCommand
{
    const char* m_p_name;
    unsigned m_mask;
};
// Numbered by eInputMessages; directions repeat while held.
const sCommand focus_commands[] = {
    {"GUI.ControlFocusLeft", KiWindowShell::event_repeat},    {"GUI.ControlFocusUp", KiWindowShell::event_repeat},
    {"GUI.ControlFocusRight", KiWindowShell::event_repeat},   {"GUI.ControlFocusDown", KiWindowShell::event_repeat},
    {"GUI.ControlFocusSelect", KiWindowShell::event_pressed}, {"GUI.ControlFocusCancel", KiWindowShell::event_pressed},
};

// Guards the indexing of both tables: 0 to 8 pass, while -1 and IM_Count do not.
bool ValidMessage(int message)
{
    return message >= 0 && message < KcWindowManager::IM_Count;
}
}  // namespace

KcWindowManager::KcWindowManager(KiWindowAvatarFactory* factory, const KcString& default_font,
                                 const KcColour& default_colour)
    : m_p_factory(factory), m_default_colour(default_colour)
{
    SetDefaultFont(default_font);
}

KcWindowManager::KcWindowManager() = default;

KcWindowManager::~KcWindowManager()
{
    // Commands are registered under this object's id, so they have to go before the object does.
    OnDeactivate();
    // The windows go with their frames; none may reach the focus afterwards.
    for (KcWindowFrameSim* frame : m_frames) {
        delete frame;
    }
    m_p_focus = nullptr;
    KcWindow::ReleaseFont(m_default_font);
    // The queued cue is shared by the whole window class, so one left here would otherwise wait
    // for another manager's tick.
    KcWindow::PlayQueuedSoundCue();
}

// A request that is empty or fails to load leaves no default font and an empty request, unlike
// KcWindow::SetFont, which keeps the font it had.
void KcWindowManager::SetDefaultFont(const KcString& request)
{
    KcWindow::ReleaseFont(m_default_font);
    m_default_font = KcWindow::AcquireFont(request);
    m_default_font_request = m_default_font ? request : KcString();
}

KcWindowFrameSim* KcWindowManager::CreateWindowFrame(const KcRect<int>& rect)
{
    auto* frame = new KcWindowFrameSim(this, rect);
    if (KcWindowAvatar* avatar = frame->TopWindow()->Avatar()) {
        avatar->SetVisibleRect(rect);
    }
    // The manager now owns the frame and deletes it in the destructor. The frame at index 0 is the
    // one HoveredWindow tests against the pointer.
    m_frames.Add(frame);
    return frame;
}

// SetActiveWindow adds at the head, so removing the head makes the window activated before it
// active again. An empty stack is left alone.
void KcWindowManager::CancelActiveWindow()
{
    if (m_active_windows.Head()) {
        m_active_windows.RemoveHead();
    }
}

KcWindow* KcWindowManager::ActiveWindow() const
{
    return m_active_windows.Head() ? m_active_windows.Head()->m_value : nullptr;
}

// The focus lock is not looked at here; UpdateFocusedWindow and FollowPointer test it before they
// call. Setting the window that already has the focus still runs both its lost and its gained
// handler.
void KcWindowManager::SetFocus(KcWindow* window)
{
    // A handler may call SetFocus again. The nested call finds the flag set and leaves it set on
    // its way out, so only the outermost call clears it.
    const bool outermost = !m_changing_focus;
    m_changing_focus = true;
    if (m_p_focus) {
        m_p_focus->OnLostFocus();
    }
    m_p_focus = window;
    if (window) {
        window->OnGainedFocus();
    }
    m_changing_focus = !outermost;
}

void KcWindowManager::CancelFocusLock()
{
    if (m_p_focus && m_p_focus->LockingFocus()) {
        m_p_focus->UnlockFocus();
    }
}

// In mouse mode the window is only remembered. OnMessage gives it the focus on the first up or
// down command that finds nothing focused.
void KcWindowManager::SetFirstControlFocus(KcWindow* window)
{
    if (m_input_mode == IM_Control) {
        SetFocus(window);
        KcWindow::QueueSound(KcWindow::S_FirstFocus);
    }
    m_p_first_control_focus = window;
}

void KcWindowManager::CallControlFocusCancelFunction()
{
    if (m_cancel_function.IsEmpty()) {
        KcWindow::QueueSound(KcWindow::S_Refused);
    } else {
        KcWindow::CallScriptFunction(m_cancel_function);
    }
}

const KcString& KcWindowManager::InputMessageOverrideFunction(const KcWindow* window, int message)
{
    // A static empty string, so that the returned reference stays valid after the call.
    static const KcString none;
    return window && ValidMessage(message) ? (window->*override_accessors[message])() : none;
}

// A named script function replaces the handler rather than running before it, and the result is
// that of whichever ran. A message out of range gives false.
bool KcWindowManager::DeliverInputMessage(KcWindow& window, int message)
{
    if (!ValidMessage(message)) {
        return false;
    }
    const KcString& name = InputMessageOverrideFunction(&window, message);
    return name.IsEmpty() ? (window.*message_handlers[message])() : KcWindow::CallScriptFunction(name);
}

void KcWindowManager::SetInputMode(eInputMode mode)
{
    if (mode == m_input_mode) {
        return;
    }
    m_input_mode = mode;
    // Entering mouse mode hands the focus to the window under the pointer at once. Entering
    // control mode leaves the focus where it was, so commands carry on from there.
    if (mode == IM_Mouse) {
        UpdateFocusedWindow();
    }
}

KcWindow* KcWindowManager::HoveredWindow() const
{
    const KiWindowPointer* pointer = KiWindowPointer::Instance();
    if (!pointer || !m_frames.Count()) {
        return nullptr;
    }
    return m_frames[0]->TopWindow()->GetWindowContaining(pointer->Position());
}

void KcWindowManager::UpdateFocusedWindow()
{
    // Without frames there is nothing to hit.
    if (m_input_mode != IM_Mouse || m_changing_focus || !m_frames.Count()) {
        return;
    }
    // Only windows within the active window take the focus from the pointer.
    KcWindow* hovered = HoveredWindow();
    // A pointer over a window that is not active counts as a pointer over nothing, so an unlocked
    // focus is cleared rather than kept.
    if (hovered && !hovered->Active()) {
        hovered = nullptr;
    }
    if (hovered != m_p_focus && !(m_p_focus && m_p_focus->LockingFocus())) {
        SetFocus(hovered);
    }
}

// Goes by id, so an id that no longer names an object, or names something other than a window, is
// ignored.
void KcWindowManager::DeleteWindow(const unsigned& id)
{
    KcObject* object = KcRegistry::Instance().FindInstance(id);
    if (object && object->IsKindOf(KcWindow::StaticClass())) {
        delete object;
    }
}

void KcWindowManager::OnActivate()
{
    if (m_p_frame_rate_limiter) {
        m_p_frame_rate_limiter(60.0f);
    }
    EnableInputs();
}

void KcWindowManager::OnDeactivate()
{
    if (m_p_frame_rate_limiter) {
        m_p_frame_rate_limiter(0.0f);
    }
    DisableInputs();
}

void KcWindowManager::EnableInputs()
{
    KiWindowShell* shell = KiWindowShell::Instance();
    // With no shell the flag stays false, so a later call can still register. The flag also keeps
    // a second activation from registering the commands twice.
    if (m_inputs_enabled || !shell) {
        return;
    }
    for (unsigned i = 0; i < sizeof(focus_commands) / sizeof(focus_commands[0]); ++i) {
        shell->RegisterCommand(ID(), focus_commands[i].m_p_name, i, focus_commands[i].m_mask);
    }
    m_inputs_enabled = true;
}

void KcWindowManager::DisableInputs()
{
    KiWindowShell* shell = KiWindowShell::Instance();
    if (!m_inputs_enabled || !shell) {
        return;
    }
    shell->UnregisterCommands(ID());
    m_inputs_enabled = false;
}

void KcWindowManager::OnMessage(KcPtr<KmBase> message)
{
    const KiWindowShell* shell = KiWindowShell::Instance();
    unsigned number = 0, events = 0;
    if (!message || !shell || !shell->ReadButton(*message, number, events)) {
        KcObject::OnMessage(message);
        return;
    }
    const int command = static_cast<int>(number);
    // Any button command ends mouse mode, even one that finds no focus and does nothing more.
    SetInputMode(IM_Control);
    if (!m_p_focus) {
        // With nothing focused, up or down is spent on focusing the first control window and is
        // not delivered to it. Cancel runs the manager's own cancel function; left, right and
        // select do nothing.
        if (command == IM_ControlFocusUp || command == IM_ControlFocusDown) {
            SetFocus(m_p_first_control_focus);
            KcWindow::QueueSound(KcWindow::S_FocusMoved);
        } else if (command == IM_ControlFocusCancel) {
            CallControlFocusCancelFunction();
        }
        return;
    }
    const bool choose = command == IM_ControlFocusSelect || command == IM_ControlFocusCancel;
    // Queued before delivery: only one cue is held, so a handler that queues its own replaces this
    // one.
    KcWindow::QueueSound(choose ? KcWindow::S_Select : KcWindow::S_FocusMoved);
    DeliverInputMessage(*m_p_focus, command);
}

// {-1, -1} means no position has been recorded yet. The first poll then counts as movement in
// mouse mode only, so a resting pointer does not take over from commands: in control mode a first
// {40, 30} gives false, and {41, 30} on the next tick gives true.
bool KcWindowManager::PointerMoved(const KcPoint<int>& position) const
{
    const bool known = !(m_last_pointer == KcPoint<int>{-1, -1});
    return known ? !(position == m_last_pointer) : m_input_mode == IM_Mouse;
}

void KcWindowManager::FollowPointer(KcWindow* hovered)
{
    // If this changes the mode, UpdateFocusedWindow has already moved the focus and the steps
    // below find little to do. If the mode was mouse already, they do the work.
    SetInputMode(IM_Mouse);
    if (m_p_focus && !m_p_focus->LockingFocus() && m_p_focus != hovered) {
        SetFocus(nullptr);
    }
    if (!m_p_focus && hovered && hovered->Active()) {
        SetFocus(hovered);
    }
}

void KcWindowManager::DeliverMouseButton()
{
    // Indexed by the state from Button1: 3 is a new press, 1 a held button, 2 a release and 0
    // nothing to deliver.
    static const int messages[] = {-1, IM_LeftMouseDownHeld, IM_LeftMouseUp, IM_LeftMouseDown};
    // Reading clears the changed bit, so the button is read once per tick, and before the focus
    // test: a press with nothing focused is used up instead of arriving late at the next window
    // focused. Tick has already checked that the pointer exists.
    const int state = KiWindowPointer::Instance()->Button1();
    const int message = state >= 0 && state <= 3 ? messages[state] : -1;
    if (!m_p_focus || message < 0) {
        return;
    }
    DeliverInputMessage(*m_p_focus, message);
    // The mode changes after delivery, so a click made in control mode goes to the window that
    // commands had focused, and only then does the focus move to the pointer.
    if (m_input_mode == IM_Control) {
        SetInputMode(IM_Mouse);
    }
}

void KcWindowManager::Tick()
{
    // Without frames there is nothing to follow the pointer over.
    if (!m_frames.Count()) {
        return;
    }
    if (KiWindowPointer* pointer = KiWindowPointer::Instance()) {
        const KcPoint<int> position = pointer->Position();
        KcWindow* hovered = HoveredWindow();
        if (PointerMoved(position)) {
            FollowPointer(hovered);
        }
        // Comes after FollowPointer, so a click made while the pointer moves goes to the window it
        // moved to.
        DeliverMouseButton();
        m_last_pointer = position;
    }
    for (KcWindowFrameSim* frame : m_frames) {
        frame->TopWindow()->Update();
    }
    // Runs last, so of all the cues queued during the tick only the latest is heard.
    KcWindow::PlayQueuedSoundCue();
}

void KcWindowManager::Render()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetOverlayState();
    // Windows drawn one after another in one look share their draws.
    engine.BeginBatch();
    for (KcWindowFrameSim* frame : m_frames) {
        // The frame's own avatar is drawn before its top window's, and a top window without an
        // avatar is skipped.
        frame->WindowFrameAvatar()->Draw();
        if (KcWindowAvatar* avatar = frame->TopWindow()->Avatar()) {
            avatar->Draw();
        }
    }
    engine.EndBatch();
}
