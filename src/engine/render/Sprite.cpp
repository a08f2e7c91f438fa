/*
 * Holds one counted reference to a texture and draws a rectangle of it through the graphics
 * engine. Copying, assignment, page loading and destruction go through SetTexture, which keeps the
 * reference count in step with the stored pointer. Render sends the sprite's blend, alpha, colour,
 * filter and depth settings before it asks for the billboard, because the engine keeps whatever
 * was set last.
 */
#include "engine/render/Sprite.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/String.h"

KcSprite::KcSprite(const KcSprite& other)
    : m_page_area(other.m_page_area), m_tint(other.m_tint), m_transparency(other.m_transparency),
      m_additive(other.m_additive), m_x(other.m_x), m_y(other.m_y), m_z(other.m_z), m_width(other.m_width),
      m_height(other.m_height), m_x_handle(other.m_x_handle), m_y_handle(other.m_y_handle), m_filter(other.m_filter)
{
    // The pointer is still null from its member initialiser, so this releases nothing and only
    // counts the new copy's reference. Copying the pointer in the initialiser list would leave it
    // uncounted.
    SetTexture(other.m_p_texture);
}

KcSprite& KcSprite::operator=(const KcSprite& other)
{
    // Assigning a sprite to itself adds a reference and then drops one, so the count ends where it
    // began.
    SetTexture(other.m_p_texture);
    m_page_area = other.m_page_area;
    m_tint = other.m_tint;
    m_transparency = other.m_transparency;
    m_additive = other.m_additive;
    m_x = other.m_x;
    m_y = other.m_y;
    m_z = other.m_z;
    m_width = other.m_width;
    m_height = other.m_height;
    m_x_handle = other.m_x_handle;
    m_y_handle = other.m_y_handle;
    m_filter = other.m_filter;
    return *this;
}

KcSprite::~KcSprite()
{
    SetTexture(nullptr);
}

void KcSprite::SetTexture(KiTextureImage* texture)
{
    // Counted before the old one goes, in case they are the same.
    if (texture) {
        texture->IncRef();
    }
    if (m_p_texture) {
        m_p_texture->DecRef();
    }
    m_p_texture = texture;
}

void KcSprite::SetTexturePage(const KcString& name)
{
    if (name.IsEmpty()) {
        return;
    }
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    KiTextureImage* texture = device ? device->CreateTextureImage(name, KcString(), KcGraphicsEngine::TT_Colour,
                                                                  KcGraphicsEngine::TQ_Normal, false)
                                     : nullptr;
    // Without a device this passes null, which still releases the page held before.
    SetTexture(texture);
    if (texture) {
        // This replaces a size set earlier, so SetWidth and SetHeight must come after the page is
        // loaded to have a lasting effect.
        m_width = static_cast<float>(texture->Width());
        m_height = static_cast<float>(texture->Height());
    }
}

void KcSprite::SetHandle(float x, float y)
{
    m_x_handle = x;
    m_y_handle = y;
}

void KcSprite::Render(KcGraphicsEngine& engine) const
{
    if (!m_p_texture) {
        return;
    }
    engine.SetBlend(m_additive ? KcGraphicsEngine::B_AlphaPlusOne : KcGraphicsEngine::B_AlphaPlusInvAlpha);
    // SetAlpha applies the global alpha.
    engine.SetAlpha(1.0f - m_transparency);
    engine.SetColour(m_tint);
    engine.SetTextureFilter(m_filter ? KcGraphicsEngine::TF_Linear : KcGraphicsEngine::TF_None);
    // With depth testing and writing off, sprites cover one another in the order they are drawn,
    // whatever their z.
    engine.SetZTest(KcGraphicsEngine::ZT_None);
    engine.SetZWrite(false);
    // Subtracting the handle puts the handle point on the position: x 100 with a handle of 16
    // starts the rectangle at 84.
    engine.BillBoard(m_x - m_x_handle, m_y - m_y_handle, m_z, m_width, m_height, m_p_texture, m_page_area);
}

void KcSprite::Render() const
{
    Render(KcGraphicsEngine::Instance());
}
