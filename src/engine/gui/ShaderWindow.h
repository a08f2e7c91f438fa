#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// Darkens what lies behind it: its avatar fills it with black at the shade's
// opacity before drawing its children.
class KcShaderWindow : public KcWindow
{
    KM_DECLARE_CLASS(KcShaderWindow);

public:
    KcShaderWindow() = default;
    KcShaderWindow(KcWindowManager* manager, float shade) : KcWindow(manager), m_shade(shade) {}
    KcShaderWindow(const KcShaderWindow& other) = default;
    KcShaderWindow& operator=(const KcShaderWindow& other) = default;

    KcShaderWindow* Clone() const override;

    // Placed as any window, with the whole canvas as its client area.
    virtual void Set(KcWindow* parent, const KcRect<int>& rect);

    float Shade() const { return m_shade; }
    static float DefaultShade() { return 0.4f; }

private:
    float m_shade = DefaultShade();
};

class KcShaderWindowAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcShaderWindowAvatar);
    // The shade times the engine's global alpha, then the children.
    void Draw() override;
};
