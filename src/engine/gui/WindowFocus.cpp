// The input focus among windows: offering it down the tree, locking it, finding windows by name,
// and the script overrides of the input handlers.

#include "engine/gui/Window.h"

#include "engine/gui/WindowManager.h"

#include <vector>

KcWindow* KcWindow::FindWindow(unsigned id)
{
    // Zero gives null without asking the registry. Registered instances need not be tree nodes, so
    // the result is narrowed to KcTree before the cast to a window.
    return id ? KcWindow::Cast(dynamic_cast<KcTree*>(KcRegistry::Instance().FindInstance(id))) : nullptr;
}

bool KcWindow::FocusedRecursive() const
{
    if (m_focused) {
        return true;
    }
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        const KcWindow* window = KcWindow::Cast(child);
        if (window && window->FocusedRecursive()) {
            return true;
        }
    }
    return false;
}

bool KcWindow::Active() const
{
    const KcWindow* active = m_p_manager ? m_p_manager->ActiveWindow() : nullptr;
    if (!active) {
        return false;
    }
    // Climbs from this window, so a window counts as active when it is the active window or lies
    // anywhere below it.
    for (const KcWindow* window = this; window; window = window->ParentWindow()) {
        if (window == active) {
            return true;
        }
    }
    return false;
}

void KcWindow::LockFocus()
{
    if (m_p_manager) {
        m_p_manager->SetFocus(this);
    }
    // Set only after the focus has moved, because OnLostFocus clears this flag through
    // UnlockFocus.
    m_locking_focus = true;
}

void KcWindow::UnlockFocus()
{
    const bool was_locking = m_locking_focus;
    m_locking_focus = false;
    // The manager is asked to update only when a lock was really held, since OnLostFocus calls
    // this for unlocked windows too. The flag is already clear by then.
    if (was_locking && m_p_manager) {
        m_p_manager->UpdateFocusedWindow();
    }
}

bool KcWindow::OnOfferedFocus()
{
    // An accepting window takes the offer itself and its children are not asked. It answers true
    // even without a manager, when no focus is set.
    if (m_accept_focus) {
        if (m_p_manager) {
            m_p_manager->SetFocus(this);
        }
        return true;
    }
    return OfferFocusToChildren();
}

// In the order the children were added: the end of the chain first.
bool KcWindow::OfferFocusToChildren()
{
    // Collected first so that the chain can be walked backwards: for the chain C, B, A the offer
    // goes to A, then B, then C, and stops at the first that takes it.
    std::vector<KcWindow*> children;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = KcWindow::Cast(child)) {
            children.push_back(window);
        }
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->OnOfferedFocus()) {
            return true;
        }
    }
    return false;
}

void KcWindow::SetInputOverrideFunctions(const KcString& left, const KcString& up, const KcString& right,
                                         const KcString& down, const KcString& select, const KcString& cancel,
                                         const KcString& mouse_down, const KcString& mouse_up,
                                         const KcString& mouse_down_held)
{
    // The order must match the manager's input message numbers, because one index serves both this
    // table and m_overrides.
    const KcString* names[] = {&left, &up, &right, &down, &select, &cancel, &mouse_down, &mouse_up, &mouse_down_held};
    for (int i = 0; i < KcWindowManager::IM_Count; ++i) {
        m_overrides[i] = *names[i];
    }
}
