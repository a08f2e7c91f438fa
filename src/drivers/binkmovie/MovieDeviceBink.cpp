/*
 * Plays a movie by decoding each frame into an off-screen surface and stretching that onto the
 * back buffer, with its sound queued to a mixer voice. Open starts the reader and the voice;
 * Update decodes when a frame is due and closes the movie at its end. QueryDevice broadcasts a
 * request whose answer OnMessage stores, so surfaces can go and come back while a movie plays.
 * MakeOffScreen may itself call Close, so code that runs after it must look at m_movie or
 * m_playing again.
 */
#include "drivers/binkmovie/MovieDeviceBink.h"

#include "drivers/binkmovie/MovieSound.h"
#include "drivers/glintmessages/Messages.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeFileSystem.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

namespace binkmovie
{
float volume = 1.0f;
bool no_thread_io = false;
}

KM_DEFINE_CLASS(kcMovieDeviceBink, KiMovieDevice);
KM_BEGIN_PROPERTIES(kcMovieDeviceBink)
KM_STATIC_PROPERTY(binkmovie::volume, "volume", KtFloat),
    KM_STATIC_PROPERTY(binkmovie::no_thread_io, "no_thread_io", KtBool),
    KM_END_PROPERTIES(kcMovieDeviceBink, KiMovieDevice);

kcMovieDeviceBink::kcMovieDeviceBink()
{
    KiMovieDevice::SetVolume(binkmovie::volume);
}

kcMovieDeviceBink::~kcMovieDeviceBink()
{
    ReleaseSurfaces();
}

void kcMovieDeviceBink::OnPropertiesChanged()
{
    KiMovieDevice::SetVolume(binkmovie::volume);
}

KcRect<int> kcMovieDeviceBink::FullScreen()
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? KcRect<int>(0, 0, static_cast<int>(device->Width()), static_cast<int>(device->Height()))
                  : KcRect<int>();
}

int kcMovieDeviceBink::Open(const KcString& name, bool looped, bool with_sound)
{
    // While a movie plays, a second call changes only the loop flag; the new name is ignored, and
    // 1 is returned as for a failure.
    if (m_playing) {
        m_loop = looped;
        return 1;
    }
    m_name = KcString();
    const KcString path = KcResourceManager::Instance().FindFullFilename(name + ".bik");
    if (path.IsEmpty()) {
        return 1;
    }
    // Must come before QueryDevice: OnMessage drops every message, the answer included, while this
    // is false.
    m_opened = true;
    if (!m_p_ddraw) {
        QueryDevice();
    }
    uint32_t flags = binkmovie::no_thread_io ? movie::kOpenNoThreadIO : 0;
    int track = 0;
    if (!with_sound) {
        flags |= movie::kOpenSoundTrack;
        track = movie::kNoSoundTrack;
    }
    m_movie = movie::Movie::Open(KnFileSystemWin32::NativePath(path).CString(), flags, track);
    if (!m_movie) {
        m_opened = false;
        return 1;
    }
    m_name = name;
    m_playing = true;
    m_start_ms = KnTimeWin32::SystemMilliseconds();
    if (m_movie->SoundRate()) {
        m_sound = binkmovie::MovieSound::Start(m_movie->SoundRate(), m_movie->SoundChannels());
    }
    // No off-screen surface exists at this point, so this reaches MakeOffScreen even when the
    // rectangle is the same as for the last movie.
    SetViewport(FullScreen());
    // A surface the reader cannot write has closed the movie: that is no success.
    if (!m_playing) {
        return 1;
    }
    KiMovieDevice::SetVolume(binkmovie::volume);
    m_loop = looped;
    return 0;
}

bool kcMovieDeviceBink::Update()
{
    if (!m_playing) {
        return false;
    }
    // Wait takes the seconds since Open, 2500 ms giving 2.5, and true means that the next frame is
    // not due yet.
    const bool decoded = !m_movie->Wait((KnTimeWin32::SystemMilliseconds() - m_start_ms) / 1000.0);
    if (decoded) {
        if (!m_movie->DoFrame() || (!m_loop && m_movie->CurrentFrame() == m_movie->Frames())) {
            Close();
            return false;
        }
        if (m_sound) {
            m_sound->Queue(m_movie->Sound());
        }
    }
    if (!m_offscreen || !m_back) {
        // Released by a restore of the graphics device: ask for its objects
        // again and draw from the next frame on.
        QueryDevice();
        if (m_p_ddraw && !m_offscreen) {
            MakeOffScreen();
        }
    } else if (!decoded || CopyFrame()) {
        // With no new frame due, the surface still holds what was last copied, which is drawn
        // again without a lock.
        m_back->Blt(&m_dest, m_offscreen.Get(), nullptr, d3d7::kBltWait);
    }
    // The reader moves on even when the frame could not be drawn. MakeOffScreen may have closed
    // the movie, hence the test.
    if (decoded && m_movie) {
        m_movie->NextFrame();
    }
    return m_playing;
}

bool kcMovieDeviceBink::CopyFrame()
{
    d3d7::SurfaceDesc desc;
    d3d7::Result locked = m_offscreen->Lock(nullptr, &desc, d3d7::kLockWait);
    // A surface lost at every try gets three restores and four locks in all; any other error ends
    // the loop at once.
    for (int restores = 0; locked == d3d7::Result::SurfaceLost && restores < max_restores; ++restores) {
        if (!d3d7::Succeeded(m_offscreen->Restore())) {
            return false;
        }
        locked = m_offscreen->Lock(nullptr, &desc, d3d7::kLockWait);
    }
    if (!d3d7::Succeeded(locked)) {
        return false;
    }
    // A copy that fails keeps the copy-all bit, so the next one writes everything.
    if (m_movie->CopyToBuffer(desc.bits, static_cast<uint32_t>(desc.pitch), m_movie->Height(), 0, 0, m_copy_flags)) {
        m_copy_flags &= ~movie::kCopyAll;
    }
    m_offscreen->Unlock(nullptr);
    return true;
}

void kcMovieDeviceBink::Close()
{
    m_sound.reset();
    m_movie.reset();
    m_playing = false;
    ReleaseSurfaces();
    m_opened = false;
}

void kcMovieDeviceBink::SetViewport(const KcRect<int>& rect)
{
    if (!m_opened) {
        return;
    }
    // Must be worked out before m_viewport is overwritten; a rectangle that only moves keeps its
    // surface.
    const bool same_size = rect.Width() == m_viewport.Width() && rect.Height() == m_viewport.Height();
    m_viewport = rect;
    m_dest = d3d7::Rect{rect.left, rect.top, rect.right, rect.bottom};
    if (!m_offscreen || !same_size) {
        MakeOffScreen();
    }
}

void kcMovieDeviceBink::MakeOffScreen()
{
    // Dropped first, so that a failed CreateSurface leaves it empty and Update tries again.
    m_offscreen = {};
    if (!m_p_ddraw || !m_movie) {
        return;
    }
    d3d7::SurfaceDesc desc;
    desc.width = m_movie->Width();
    desc.height = m_movie->Height();
    desc.caps = d3d7::kCapsOffScreenPlain;
    d3d7::Surface* surface = nullptr;
    if (!d3d7::Succeeded(m_p_ddraw->CreateSurface(desc, &surface))) {
        return;
    }
    m_offscreen = d3d7::Ref<d3d7::Surface>(surface);
    // The request named no pixel format, so read back the one the surface was given.
    m_offscreen->GetSurfaceDesc(&desc);
    const d3d7::PixelFormat& format = desc.pixelFormat;
    const int type = movie::SurfaceTypeOf(format.bitCount, format.redMask, format.greenMask, format.blueMask);
    if (type < 0) {
        Close();
        return;
    }
    m_offscreen->Blt(nullptr, nullptr, nullptr, d3d7::kBltColourFill | d3d7::kBltWait, 0);
    // The new surface holds only the fill, so the first copy must write the whole frame.
    m_copy_flags = static_cast<uint32_t>(type) | movie::kCopyAll;
}

void kcMovieDeviceBink::SetDeviceVolume(float level)
{
    if (!m_movie) {
        return;
    }
    // Level 1.0 becomes 32768 and 0.5 becomes 16384; the reader and the voice get the same figure.
    const int32_t bink_volume = static_cast<int32_t>(level * 32768.0f);
    m_movie->SetVolume(bink_volume);
    if (m_sound) {
        m_sound->SetVolume(bink_volume);
    }
}

void kcMovieDeviceBink::QueryDevice()
{
    if (const KcClass* graphics = KcRegistry::Instance().FindClass("KiGraphicsDevice")) {
        const_cast<KcClass*>(graphics)->BroadcastMessage(KcPtr<KmBase>(new kmQueryDevice), true);
    }
}

void kcMovieDeviceBink::ReleaseSurfaces()
{
    m_p_ddraw = nullptr;
    m_primary = {};
    m_back = {};
    m_offscreen = {};
}

void kcMovieDeviceBink::OnMessage(KcPtr<KmBase> message)
{
    if (!m_opened || !message) {
        return;
    }
    if (!message->IsKindOf(kmGlint::m_kmGlint_id)) {
        KiMovieDevice::OnMessage(message);
    } else if (message->IsKindOf(kmAboutToDestroyD3D::m_kmAboutToDestroyD3D_id) ||
               message->IsKindOf(kmAboutToDestroyDevice::m_kmAboutToDestroyDevice_id)) {
        ReleaseSurfaces();
    } else if (message->IsKindOf(kmJustCreatedD3D::m_kmJustCreatedD3D_id)) {
        // The answer must be in first, because MakeOffScreen needs m_p_ddraw. It also empties
        // m_offscreen, so SetViewport makes a new surface even at the same size.
        QueryDevice();
        SetViewport(FullScreen());
    } else if (message->IsKindOf(kmQueryDevice::m_kmQueryDevice_id)) {
        const auto* answer = static_cast<const kmQueryDevice*>(message.Get());
        ReleaseSurfaces();
        m_p_ddraw = answer->DirectDraw();
        m_primary = d3d7::Ref<d3d7::Surface>::Share(answer->PrimarySurface());
        m_back = d3d7::Ref<d3d7::Surface>::Share(answer->BackBuffer());
    }
}
