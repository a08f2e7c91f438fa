/*
 * Builds a window frame and draws its background. The frame makes an invisible root window, a
 * sprite and an avatar, and the avatar keeps a pointer back to the frame, from which it reads the
 * sprite, the size and the dim flag at each draw. Setting a background image fills in the sprite
 * and the flag for later draws, while placement touches only the avatar's position, orientation
 * and scale. The avatar and the sprite are made in the constructors' initialisers, before the
 * shared root set-up that needs the sprite.
 */
#include "engine/gui/WindowFrame.h"

#include "engine/gui/Window.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/DeveloperMode.h"

KM_DEFINE_CLASS(KcWindowFrameAvatar, KcSceneNode);
KM_DEFINE_CLASS(KcWindowFrameSim, KcObject);

KcWindowFrameSim::KcWindowFrameSim() : m_p_avatar(new KcWindowFrameAvatar(this)), m_p_sprite(new KcSprite)
{
    // A root is made even without a manager, because copying a frame clones the root unchecked.
    MakeRoot(nullptr);
}

KcWindowFrameSim::KcWindowFrameSim(KcWindowManager* manager, const KcRect<int>& rect)
    : m_p_avatar(new KcWindowFrameAvatar(this)), m_size(rect), m_p_manager(manager), m_p_sprite(new KcSprite)
{
    MakeRoot(manager);
    // The root has no parent, so SetViewArea takes the rectangle without clipping it.
    m_p_top_window->SetViewArea(rect);
    m_p_top_window->SetClientArea(rect);
    if (manager) {
        manager->SetActiveWindow(m_p_top_window);
    }
}

KcWindowFrameSim::KcWindowFrameSim(KcWindowManager* manager, const KcString&, const KcString& description)
    : m_p_avatar(new KcWindowFrameAvatar(this)), m_p_manager(manager), m_p_sprite(new KcSprite)
{
    MakeRoot(manager);
    if (manager) {
        manager->SetActiveWindow(m_p_top_window);
    }
    // The root is already the active window while it builds. The description does not change
    // m_size, which keeps its default.
    m_p_top_window->Build(description);
}

KcWindowFrameSim::KcWindowFrameSim(const KcWindowFrameSim& other)
    : KcObject(other), m_p_avatar(new KcWindowFrameAvatar(this)), m_p_top_window(other.m_p_top_window->Clone()),
      m_size(other.m_size), m_p_manager(other.m_p_manager), m_p_sprite(new KcSprite(*other.m_p_sprite)),
      m_dim(other.m_dim)
{}

KcWindowFrameSim::~KcWindowFrameSim()
{
    delete m_p_avatar;
    delete m_p_top_window;
}

void KcWindowFrameSim::MakeRoot(KcWindowManager* manager)
{
    m_p_top_window = new KcWindow(manager);
    m_p_top_window->MakeInvisible();
    m_p_sprite->SetPos(0.0f, 0.0f, 0.1f);
    m_p_sprite->SetFilter(true);
}

void KcWindowFrameSim::SetBackgroundImage(const KcString& request, bool dim)
{
    KiResource* image = KcResourceManager::Instance().Load(request);
    if (!image) {
        return;
    }
    // Held while the sprite is set up, because SetTexturePage is given the request and not this
    // image; the matching Release is at the end.
    image->IncRef();
    m_p_sprite->SetTexturePage(request);
    m_p_sprite->SetWidth(static_cast<float>(Width()));
    m_p_sprite->SetHeight(static_cast<float>(Height()));
    m_p_sprite->SetPos(0.0f, 0.0f, 0.1f);
    m_dim = dim;
    image->Release();
}

void KcWindowFrameSim::SetPlacement(const KcGenericVector<float>& corner, const KcGenericVector<float>& right,
                                    const KcGenericVector<float>& down)
{
    const float width = static_cast<float>(Width());
    const float height = static_cast<float>(Height());
    // The world step for one frame pixel: 640 pixels spanning (2, 0, 0) give (0.003125, 0, 0), so
    // pixel 320 lies 1 unit from the corner. An empty side divides by 1 instead of 0.
    const KcGenericVector<float> x = (right - corner) / (width ? width : 1.0f);
    const KcGenericVector<float> y = (down - corner) / (height ? height : 1.0f);
    const KcGenericVector<float> z = x.Cross(y);
    m_p_avatar->SetPosition(corner);
    m_p_avatar->SetOrientation(KcGenericMatrix3x3<float>(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
    // The scale stays at 1 because the axes in the matrix already carry the pixel size.
    m_p_avatar->SetScale({1.0f, 1.0f, 1.0f});
}

void KcWindowFrameAvatar::Draw()
{
    if (!m_p_frame) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    m_p_frame->Sprite()->Render(engine);
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    // A red outline for developers, drawn only at this viewport size, for which its corners are
    // fixed: 8 pixels in from the sides (640 - 8 = 632) and 32 from the top and bottom (480 - 32 =
    // 448).
    if (KcDeveloperMode::IsEnabled() && viewport.m_width == 640 && viewport.m_height == 480) {
        engine.SetTextureImage(nullptr);
        engine.SetAlpha(0.0f);
        engine.SetZTest(KcGraphicsEngine::ZT_None);
        engine.SetZWrite(false);
        engine.SetBlend(KcGraphicsEngine::B_None);
        engine.SetColour(1.0f, 0.0f, 0.0f);
        engine.DrawRect(8.0f, 32.0f, 632.0f, 448.0f);
    }
    // Drawn last so that it darkens what is already there: black at alpha 0.4 leaves 0.6 of the
    // colour beneath.
    if (m_p_frame->Dim()) {
        engine.SetBlend(KcGraphicsEngine::B_AlphaPlusInvAlpha);
        engine.SetColour(0.0f, 0.0f, 0.0f);
        engine.SetAlpha(0.4f);
        const KcRect<int>& size = m_p_frame->Size();
        engine.DrawFilledRect(static_cast<float>(size.left), static_cast<float>(size.top),
                              static_cast<float>(size.right), static_cast<float>(size.bottom));
    }
}
