// The graphics engine between the game and the graphics device: one instance, made on first
// use, that keeps what callers ask for and sends the device only what changed. Its sections
// live in files of their own: GraphicsEngineState.cpp (render state), GraphicsEngineCameras.cpp
// (cameras and transforms), GraphicsEngineLights.cpp, GraphicsEngineFrames.cpp,
// GraphicsEngineImmediate.cpp (immediate mode and captured primitives) and
// GraphicsEngine2D.cpp; the text half of 2D drawing is gui/GraphicsEngine.cpp.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/String.h"

#include <cmath>

KM_DEFINE_CLASS(KcGraphicsEngine, KcObject);

KcGraphicsEngine::sCamera::sCamera()
    : m_tan_half_fov(std::tan(0.35f)), m_cot_half_fov(1.0f / std::tan(0.35f)), m_sec_half_fov(1.0f / std::cos(0.35f))
{}

KcGraphicsEngine::sLightList& KcGraphicsEngine::sLightList::operator=(const sLightList& other)
{
    m_count = other.m_count;
    for (unsigned i = 0; i < m_count; ++i) {
        m_lights[i] = other.m_lights[i];
    }
    return *this;
}

KcGraphicsEngine::sTexture::sTexture(KiTextureImage* image, eTextureAddress u, eTextureAddress v, eTextureFilter filter)
    : m_address_u(u), m_address_v(v), m_filter(filter)
{
    SetImage(image);
}

KcGraphicsEngine::sTexture::sTexture(const KcString& name, const KcString& alpha_name, eTextureAddress u,
                                     eTextureAddress v, eTextureType type, eTextureFilter filter,
                                     eTextureQuality quality, bool mipmaps)
    : m_address_u(u), m_address_v(v), m_filter(filter)
{
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        SetImage(device->CreateTextureImage(name, alpha_name, type, quality, mipmaps));
    }
}

KcGraphicsEngine::sTexture::sTexture(const sTexture& other)
    : sTexture(other.m_p_image, other.m_address_u, other.m_address_v, other.m_filter)
{}

KcGraphicsEngine::sTexture& KcGraphicsEngine::sTexture::operator=(const sTexture& other)
{
    SetImage(other.m_p_image);
    m_address_u = other.m_address_u;
    m_address_v = other.m_address_v;
    m_filter = other.m_filter;
    return *this;
}

KcGraphicsEngine::sTexture::~sTexture()
{
    SetImage(nullptr);
}

void KcGraphicsEngine::sTexture::SetImage(KiTextureImage* image)
{
    KiTextureImage* const old = m_p_image;
    m_p_image = image;
    if (m_p_image) {
        m_p_image->IncRef();
    }
    if (old) {
        old->DecRef();
    }
}

KcGraphicsEngine& KcGraphicsEngine::Instance()
{
    static KcGraphicsEngine engine;
    return engine;
}

KcGraphicsEngine::KcGraphicsEngine()
{
    SetViewportToWindow();
    DispatchState(true);
}

KcGraphicsEngine::~KcGraphicsEngine() = default;
