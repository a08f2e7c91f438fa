/*
 * Keeps the single movie device and the placement and volume code shared by its plug-ins. Create
 * obtains the device from the plug-in factory and Destroy gives it back; in between, Instance
 * hands out the pointer.
 */
#include "engine/app/MovieDevice.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/PluginFactory.h"

KiMovieDevice* KiMovieDevice::m_p_instance = nullptr;
float KiMovieDevice::m_volume = 1.0f;

KM_DEFINE_ABSTRACT_CLASS(KiMovieDevice, KcObject);
KM_BEGIN_PROPERTIES(KiMovieDevice)
KM_STATIC_PROPERTY(KiMovieDevice::m_volume, "volume", KtFloat), KM_END_PROPERTIES(KiMovieDevice, KcObject);

void KiMovieDevice::OnPropertiesChanged()
{
    // The setting is written straight into m_volume, so the device still has to be told.
    SetVolume(m_volume);
}

unsigned KiMovieDevice::Width()
{
    return IsPlaying() ? FrameWidth() : 0;
}

unsigned KiMovieDevice::Height()
{
    return IsPlaying() ? FrameHeight() : 0;
}

void KiMovieDevice::FitViewport(unsigned x, unsigned y)
{
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);
    // The rectangle takes edges, not a size: a 640 by 480 movie at (10, 20) gives 10, 20, 650,
    // 500.
    SetViewport(KcRect<int>(left, top, left + static_cast<int>(Width()), top + static_cast<int>(Height())));
}

void KiMovieDevice::FullScreenViewport()
{
    const KcGraphicsEngine::sViewport& viewport = KcGraphicsEngine::Instance().Viewport();
    SetViewport(
        KcRect<int>(viewport.m_x, viewport.m_y, viewport.m_x + viewport.m_width, viewport.m_y + viewport.m_height));
}

void KiMovieDevice::SetVolume(float volume)
{
    SetDeviceVolume(volume);
    m_volume = volume;
}

bool KiMovieDevice::Create(const KcString& class_name)
{
    m_p_instance = static_cast<KiMovieDevice*>(
        KPluginFactoryFor<KiMovieDevice>().CreateDevice("KiMovieDevice", class_name, StaticClass()));
    return m_p_instance != nullptr;
}

void KiMovieDevice::Destroy()
{
    KPluginFactoryFor<KiMovieDevice>().Destroy(m_p_instance);
    // Cleared so that Instance reports no device afterwards.
    m_p_instance = nullptr;
}
