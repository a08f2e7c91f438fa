/*
 * Keeps a two-state mark on a window and changes it on mouse or select events. The check box flips
 * its own mark, while the radio button passes through SetChecked, which marks it and then clears
 * the mark of its siblings. The state is held nowhere but in the window's selected mark.
 */
#include "engine/gui/CheckBox.h"

KM_DEFINE_CLASS(KcCheckBox, KcWindow);
KM_DEFINE_CLASS(KcRadioButton, KcWindow);
KM_DEFINE_CLASS(KcCheckBoxAvatar, KcWindowAvatar);
KM_DEFINE_CLASS(KcRadioButtonAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcCheckBox, KcCheckBoxAvatar);
KM_REGISTER_WINDOW_AVATAR(KcRadioButton, KcRadioButtonAvatar);

KcCheckBox::KcCheckBox()
{
    SetAcceptFocus(true);
}

KcCheckBox::KcCheckBox(KcWindowManager* manager) : KcWindow(manager)
{
    SetAcceptFocus(true);
}

KcCheckBox* KcCheckBox::Clone() const
{
    return new KcCheckBox(*this);
}

bool KcCheckBox::OnLeftMouseDown()
{
    LockFocus();
    return true;
}

bool KcCheckBox::OnLeftMouseUp()
{
    if (!LockingFocus()) {
        return true;
    }
    // The lock goes before the pointer is tested, so a release off the box gives it up too and
    // leaves the mark alone.
    UnlockFocus();
    if (!UnderPointer()) {
        return true;
    }
    PlaySound(S_Select, false);
    if (Selected()) {
        Deselect();
    } else {
        Select();
    }
    return true;
}

KcRadioButton::KcRadioButton()
{
    SetAcceptFocus(true);
    SetBeepOnGainFocus(true);
}

KcRadioButton::KcRadioButton(KcWindowManager* manager) : KcWindow(manager)
{
    SetAcceptFocus(true);
    SetBeepOnGainFocus(true);
}

KcRadioButton* KcRadioButton::Clone() const
{
    return new KcRadioButton(*this);
}

void KcRadioButton::SetChecked(bool checked)
{
    if (checked == Selected() || Selected()) {
        return;
    }
    Select();
    KcTree* parent = Parent();
    // Without a parent there are no siblings, and the button is only marked.
    for (KcTree* sibling = parent ? parent->FirstChild() : nullptr; sibling; sibling = sibling->NextSibling()) {
        // The class must match exactly, which makes the cast valid and leaves check boxes under
        // the same parent untouched.
        if (sibling != this && sibling->ClassID() == StaticClassID()) {
            static_cast<KcRadioButton*>(sibling)->Deselect();
        }
    }
}

bool KcRadioButton::OnControlFocusSelect()
{
    SetChecked(!Selected());
    return true;
}

bool KcRadioButton::OnLeftMouseDown()
{
    SetLockingFocus(true);
    return true;
}

bool KcRadioButton::OnLeftMouseUp()
{
    SetLockingFocus(false);
    if (UnderPointer()) {
        PlaySound(S_Select, false);
        SetChecked(!Selected());
    }
    return true;
}
