/*
 * Draws a black rectangle over the visible part of a window, with the window's shade as its alpha,
 * and then the children, which are therefore not darkened by it.
 */
#include "engine/gui/ShaderWindow.h"

#include "engine/gui/Geometry.h"
#include "engine/render/GraphicsEngine.h"

KM_DEFINE_CLASS(KcShaderWindow, KcWindow);
KM_DEFINE_CLASS(KcShaderWindowAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcShaderWindow, KcShaderWindowAvatar);

KcShaderWindow* KcShaderWindow::Clone() const
{
    return new KcShaderWindow(*this);
}

void KcShaderWindow::Set(KcWindow* parent, const KcRect<int>& rect)
{
    KcWindow::Set(parent, rect);
    // Read after the base class has placed the window, so that the client area matches the new
    // canvas.
    SetClientArea(Canvas());
}

void KcShaderWindowAvatar::Draw()
{
    const auto* window = static_cast<const KcShaderWindow*>(Window());
    if (!window) {
        return;
    }
    KcRect<float> rect;
    KConvert(KnWindowGeometry::Offset(VisibleRect(), window->GetDrawingOffset()), rect);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetBlend(KcGraphicsEngine::B_AlphaPlusInvAlpha);
    engine.SetColour(0.0f, 0.0f, 0.0f);
    engine.SetAlpha(window->Shade());
    engine.DrawFilledRect(rect);
    DrawChildren();
}
