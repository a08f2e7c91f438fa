/*
 * Puts a movie on the game's screen stack and drives it one Render at a time until it stops.
 * Activation quiets the game around the movie, opens it and fits it to the viewport; deactivation
 * closes it and sets the game going again. Skipping merely closes the movie, and the next Render
 * finds nothing playing and pops the screen, so a finished, skipped or unopenable movie ends along
 * the same path.
 */
#include "engine/app/Movie.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/MovieDevice.h"
#include "engine/app/SoundDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(KcMovie, KcObject);
KM_DEFINE_CLASS(cMovieScreen, KiScreen);

namespace
{
const char* const skip_command = "Game.MovieSkip";
const unsigned skip_number = 0;
const unsigned released = 0x2;

void SuspendSound()
{
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Suspend();
    }
}

void RestoreSound()
{
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Restore();
    }
}
}  // namespace

void KcMovie::Play(const KcString& name, bool looped)
{
    if (!KiMovieDevice::Instance()) {
        return;
    }
    cMovieScreen* screen = new cMovieScreen(name, looped);
    if (KcGame* game = KObjectCast<KcGame>(KcApp::Instance())) {
        game->PushScreen(screen);
    } else {
        // Without a KcGame there is no stack to take the screen, so it is deleted here.
        delete screen;
    }
}

cMovieScreen::cMovieScreen() : cMovieScreen(KcString(), false) {}

cMovieScreen::cMovieScreen(const KcString& name, bool looped) : m_name(name), m_looped(looped)
{
    KcInputMapper::Instance().Register(ID(), skip_command, skip_number, released);
}

cMovieScreen::~cMovieScreen()
{
    SuspendSound();
    RestoreSound();
}

void cMovieScreen::OnActivate()
{
    SuspendSound();
    if (KcGame* game = Game()) {
        // Read before the limit is replaced, so that OnDeactivate can put the game's own value
        // back.
        m_saved_frame_rate_limit = game->FrameRateLimit();
        game->SetFrameRateLimit(frame_rate_limit);
    }
    KcScriptEngine::Instance().Pause();
    KnTimeWin32::GameTimerStop();
    KiMovieDevice* movie = KiMovieDevice::Instance();
    // Open returns 0 on success, hence the comparison; the viewport is set only once a movie is
    // open, because the device ignores it before.
    if (movie && movie->Open(m_name, m_looped, true) == 0) {
        movie->FullScreenViewport();
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.BeginFrame();
        engine.EndFrame();
    }
}

void cMovieScreen::OnDeactivate()
{
    if (KiMovieDevice* movie = KiMovieDevice::Instance()) {
        movie->Close();
    }
    KcInputMapper::Instance().UnregisterRecipient(ID());
    if (KcGame* game = Game()) {
        game->SetFrameRateLimit(m_saved_frame_rate_limit);
    }
    KcScriptEngine::Instance().Resume();
    KnTimeWin32::GameTimerStart();
    RestoreSound();
}

void cMovieScreen::OnSuspend()
{
    KcScriptEngine::Instance().Pause();
}

void cMovieScreen::OnResume()
{
    // Coming back to the movie is not coming back to the game: scripts and sound stay stopped
    // until OnDeactivate.
    KcScriptEngine::Instance().Pause();
    SuspendSound();
}

void cMovieScreen::Render()
{
    KiMovieDevice* movie = KiMovieDevice::Instance();
    if (!movie) {
        return;
    }
    if (movie->IsPlaying()) {
        movie->Update();
        return;
    }
    if (KcGame* game = Game()) {
        game->PopScreen();
        if (m_name == "pop") {
            game->PopScreen();
        }
    }
}

void cMovieScreen::OnMessage(KcPtr<KmBase> message)
{
    // The kind check has to come first, since it is what makes the cast to KmInputButton valid.
    if (message && message->IsKindOf(KmInputButton::m_KmInputButton_id) &&
        static_cast<const KmInputButton*>(message.Get())->Command() == skip_number) {
        if (KiMovieDevice* movie = KiMovieDevice::Instance()) {
            movie->Close();
        }
    }
    KiScreen::OnMessage(message);
}
