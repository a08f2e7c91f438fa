// The graphics engine's frames: beginning and ending one on the device, timed for the statistics.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/utils/Statistic.h"

namespace
{
KcStatisticTimer g_frame_begin_timer("Frame begin", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_frame_end_timer("Frame end", KcStatisticRegistry::Instance().UserTimer());
}  // namespace

void KcGraphicsEngine::BeginFrame()
{
    g_frame_begin_timer.Start();
    SendHeld();
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->BeginFrame();
    }
    m_device_stale = true;
    m_triangles_rendered = 0;
    g_frame_begin_timer.Stop();
}

void KcGraphicsEngine::EndFrame()
{
    g_frame_end_timer.Start();
    SendHeld();
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->EndFrame();
    }
    ReleaseMirrorTexture();
    g_frame_end_timer.Stop();
}

// The next frame sends the whole polygon state again, so the mirror's count on
// the last image sent would only keep that image from being purged after
// everyone else has let it go.
void KcGraphicsEngine::ReleaseMirrorTexture()
{
    if (m_mirror.m_polygon.m_texture.Image()) {
        m_mirror.m_polygon.m_texture.SetImage(nullptr);
        m_mirror_texture_released = true;
    }
}
