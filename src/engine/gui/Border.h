#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// A plain window wrapped around another: it takes that window's place in the
// tree and holds it as its only child, width pixels in from each edge.
class KcBorder : public KcWindow
{
    KM_DECLARE_CLASS(KcBorder);

public:
    KcBorder() = default;
    explicit KcBorder(KcWindowManager* manager) : KcWindow(manager) {}
    // A window of the wrapped window's manager around it.
    KcBorder(KcWindow* window, unsigned width);
    KcBorder(const KcBorder& other) = default;
    KcBorder& operator=(const KcBorder& other) = default;

    KcBorder* Clone() const override;

    // Null empties the border.
    bool AttachToWindow(KcWindow* window, unsigned width);

    unsigned Width() const { return m_width; }
    void SetWidth(unsigned width) { m_width = width; }
    static unsigned DefaultWidth() { return 7; }

private:
    unsigned m_width = 1;
};

// Draws nothing, not even the children: a look for borders comes from a
// game's factory.
class KcBorderAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcBorderAvatar);
    void Draw() override {}
};
