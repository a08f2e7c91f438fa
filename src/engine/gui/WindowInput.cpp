// A window's input handlers: the left mouse button and the control-focus commands, each of which
// a script may override, and passing a direction on to the parent or a neighbour.

#include "engine/gui/Window.h"

#include "engine/gui/Geometry.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/WindowManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"

using namespace KnWindowGeometry;

namespace
{
// Without counting the whole chain: every focus change asks it.
bool HasOneChild(const KcTree& node)
{
    return node.FirstChild() && !node.FirstChild()->NextSibling();
}
}  // namespace

bool KcWindow::CallScriptFunction(const KcString& name)
{
    KcArgs args;
    return KcScriptEngine::Instance().CallFunction(name, args);
}

bool KcWindow::PassToParent(int message)
{
    KcWindow* parent = ParentWindow();
    // At the root there is nobody left to ask, and the message counts as handled.
    return parent ? KcWindowManager::DeliverInputMessage(*parent, message) : true;
}

bool KcWindow::PassDirection(int message)
{
    // A direction climbs from parent to parent until some window handles it; at the root it ends
    // with the refusal sound.
    if (!ParentWindow()) {
        QueueSound(S_Refused);
        return true;
    }
    return PassToParent(message);
}

bool KcWindow::OnControlFocusLeft()
{
    return PassDirection(KcWindowManager::IM_ControlFocusLeft);
}

bool KcWindow::OnControlFocusRight()
{
    return PassDirection(KcWindowManager::IM_ControlFocusRight);
}

bool KcWindow::FocusOrPassDirection(KcWindow* target, int message)
{
    // Without a neighbour, or without a manager to move the focus, the direction goes on to the
    // parent.
    if (target && m_p_manager) {
        m_p_manager->SetFocus(target);
        return true;
    }
    return PassDirection(message);
}

bool KcWindow::OnControlFocusUp()
{
    KcWindow* previous = PreviousControlFocus();
    const bool moved = FocusOrPassDirection(previous, KcWindowManager::IM_ControlFocusUp);
    // A list box entered from below starts at its last entry: 5 entries give index 4, and an empty
    // list gives -1, the value that OnLostFocus uses for no entry. The condition repeats the one
    // in FocusOrPassDirection, so the entry is set only after the focus has moved there.
    if (previous && m_p_manager) {
        if (auto* list_box = KcListBox::Cast(previous)) {
            list_box->SetFocusedEntry(static_cast<int>(list_box->NumEntries()) - 1);
        }
    }
    return moved;
}

bool KcWindow::OnControlFocusDown()
{
    return FocusOrPassDirection(NextControlFocus(), KcWindowManager::IM_ControlFocusDown);
}

bool KcWindow::OnControlFocusSelect()
{
    // A window directly inside a list box leaves the choice to the list box and does not offer the
    // focus to its own children.
    if (KcListBox::Cast(ParentWindow())) {
        PassToParent(KcWindowManager::IM_ControlFocusSelect);
        return true;
    }
    if (OfferFocusToChildren()) {
        QueueSound(S_Refused);
        return true;
    }
    // Nothing below took the focus, so the command goes up. The parent's answer is dropped, and
    // the command counts as handled either way.
    if (ParentWindow()) {
        PassToParent(KcWindowManager::IM_ControlFocusSelect);
    } else {
        QueueSound(S_Refused);
    }
    return true;
}

bool KcWindow::OnControlFocusCancel()
{
    for (KcWindow* ancestor = ParentWindow(); ancestor; ancestor = ancestor->ParentWindow()) {
        // The nearest accepting ancestor gets the focus, but list boxes are skipped, so cancelling
        // from an entry leaves the list instead of landing on it. If no ancestor qualifies, the
        // manager's cancel function is called.
        if (ancestor->m_accept_focus && !KcListBox::Cast(ancestor)) {
            if (m_p_manager) {
                m_p_manager->SetFocus(ancestor);
            }
            return true;
        }
    }
    if (m_p_manager) {
        m_p_manager->CallControlFocusCancelFunction();
    }
    return true;
}

bool KcWindow::OnLeftMouseDown()
{
    // The base class has no use for the mouse: this and the next two handlers send the message
    // upwards, and the root reports it as handled.
    return PassToParent(KcWindowManager::IM_LeftMouseDown);
}

bool KcWindow::OnLeftMouseUp()
{
    return PassToParent(KcWindowManager::IM_LeftMouseUp);
}

bool KcWindow::OnLeftMouseDownHeld()
{
    return PassToParent(KcWindowManager::IM_LeftMouseDownHeld);
}

void KcWindow::OnGainedFocus()
{
    if (m_focused) {
        return;
    }
    // Set before the calls below, which can come back here: an only child calls its parent's
    // OnGainedFocus, and the check above ends that at once.
    m_focused = true;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        KcWindow* window = KcWindow::Cast(child);
        if (window && !window->m_focused) {
            window->OnGainedFocus();
        }
    }
    KcWindow* parent = ParentWindow();
    // Only in control mode do the ancestors scroll to show this window. Its centre is taken in the
    // parent's client area and moved to the parent's canvas: {10, 20, 110, 60} gives (60, 40), and
    // with the client corner at (2, 3) the point is (62, 43).
    if (parent && KcWindowManager::InputMode() == KcWindowManager::IM_Control) {
        const KcRect<int> footprint = ViewAreaInParent();
        const KcPoint<int> centre{(footprint.left + footprint.right) / 2, (footprint.top + footprint.bottom) / 2};
        parent->FocusViewAreaOnPoint(centre + TopLeft(parent->m_client_area));
    }
    if (m_beep_on_gain_focus) {
        QueueSound(S_FocusMoved);
    }
    KcListBox* list_box = nullptr;
    int entry = -1;
    if (KcListBox::IsWindowInListBox(this, list_box, entry)) {
        list_box->SetFocusedEntry(entry);
    }
    // An only child takes its parent along, and this can repeat upwards for as long as each parent
    // is an only child too.
    if (parent && HasOneChild(*parent)) {
        parent->OnGainedFocus();
    }
}

void KcWindow::OnLostFocus()
{
    if (!m_focused) {
        return;
    }
    UnlockFocus();
    // Cleared before the walk, so that a child's call back to this window returns at the check
    // above.
    m_focused = false;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        KcWindow* window = KcWindow::Cast(child);
        if (window && window->m_focused) {
            window->OnLostFocus();
        }
    }
    KcListBox* list_box = nullptr;
    int entry = -1;
    if (KcListBox::IsWindowInListBox(this, list_box, entry)) {
        // Here -1 stands for no focused entry.
        list_box->SetFocusedEntry(-1);
    }
    // Loss climbs whatever the number of children, unlike gain. The parent also clears its other
    // focused children, and the climb stops at the first ancestor that is not focused.
    if (KcWindow* parent = ParentWindow()) {
        parent->OnLostFocus();
    }
}
