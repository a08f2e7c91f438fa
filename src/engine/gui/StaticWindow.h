#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// A window without behaviour, a container or caption: its text is its title.
// It is marked selected while a child is (see KcWindow::Select).
class KcStaticWindow : public KcWindow
{
    KM_DECLARE_CLASS(KcStaticWindow);

public:
    KcStaticWindow() = default;
    explicit KcStaticWindow(KcWindowManager* manager) : KcWindow(manager) {}
    KcStaticWindow(const KcStaticWindow& other) = default;
    KcStaticWindow& operator=(const KcStaticWindow& other) = default;

    KcStaticWindow* Clone() const override;
};

// Draws the children; made only by a factory that chooses it.
class KcStaticWindowAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcStaticWindowAvatar);
};
