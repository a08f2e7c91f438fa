#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// Two-state controls whose checked state is the window's selected mark, so
// that avatars reading State() show it.

// Toggles on each completed click.
class KcCheckBox : public KcWindow
{
    KM_DECLARE_CLASS(KcCheckBox);

public:
    KcCheckBox();
    explicit KcCheckBox(KcWindowManager* manager);
    KcCheckBox(const KcCheckBox& other) = default;
    KcCheckBox& operator=(const KcCheckBox& other) = default;

    KcCheckBox* Clone() const override;

    bool OnLeftMouseDown() override;
    bool OnLeftMouseUp() override;
};

// One of a group: the siblings of exactly this class. Checking one unchecks
// the others; a checked one is not unchecked by clicking it.
class KcRadioButton : public KcWindow
{
    KM_DECLARE_CLASS(KcRadioButton);

public:
    KcRadioButton();
    explicit KcRadioButton(KcWindowManager* manager);
    KcRadioButton(const KcRadioButton& other) = default;
    KcRadioButton& operator=(const KcRadioButton& other) = default;

    KcRadioButton* Clone() const override;

    // Only ever checks: false, or true on a checked button, changes nothing.
    void SetChecked(bool checked);

    // Toggles silently.
    bool OnControlFocusSelect() override;
    bool OnLeftMouseDown() override;
    bool OnLeftMouseUp() override;
};

// Neither engine avatar draws anything, children included.
class KcCheckBoxAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcCheckBoxAvatar);
    void Draw() override {}
};

class KcRadioButtonAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcRadioButtonAvatar);
    void Draw() override {}
};
