/*
 * Plays a movie and scrolls a page in step with the frame time, and pops itself from the game's
 * screen stack when both are done. The constructor registers the skip command and opens both
 * media; activation pauses the scripts and raises the frame rate limit, and deactivation undoes
 * this and drops the input registration. Render drives the progress, while OnMessage offers the
 * early way out. Both paths end in Leave, whose flag lets only one pop through.
 */
#include "game/frontend/CreditScreen.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/MovieDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(qcCreditScreen, KiScreen);

namespace
{
typedef KcGraphicsEngine E;

constexpr unsigned movie_skip = 0;
constexpr int margin = 64;
constexpr float credits_frame_rate = 120.0f;
constexpr float credits_scroll_rate = 50.0f;
}  // namespace

qcCreditScreen::qcCreditScreen()
{
    KcInputMapper::Instance().Register(ID(), KcString("Game.MovieSkip"), movie_skip, 0x1);
    m_scroller.Create(KcString("html:/html/credits/credits"), CreditsRect());
    if (KiMovieDevice* device = KiMovieDevice::Instance()) {
        device->Open(KcString("/movies/credits"), false, true);
    }
    m_scroller.Show();
}

qcCreditScreen::~qcCreditScreen()
{
    m_scroller.Release();
}

KcRect<int> qcCreditScreen::CreditsRect()
{
    const E::sViewport& viewport = E::Instance().Viewport();
    return {margin, margin, viewport.m_width - margin, viewport.m_height - margin};
}

void qcCreditScreen::OnMessage(KcPtr<KmBase> message)
{
    // The message ID is checked before the static_cast, which does no check of its own. The
    // command is the number given to Register in the constructor.
    if (message && message->ID() == KmInputButton::m_KmInputButton_id &&
        static_cast<const KmInputButton*>(message.Get())->Command() == movie_skip) {
        if (KiMovieDevice* device = KiMovieDevice::Instance()) {
            device->Close();
        }
        Leave();
    }
}

// Once: a skip in the frame the credits end must not pop the screen below.
void qcCreditScreen::Leave()
{
    KcGame* game = Game();
    if (game && !m_leaving) {
        game->PopScreen();
        m_leaving = true;
    }
}

void qcCreditScreen::OnActivate()
{
    if (KcGame* game = Game()) {
        m_saved_frame_rate_limit = game->FrameRateLimit();
        game->SetFrameRateLimit(credits_frame_rate);
    }
    KcScriptEngine::Instance().Pause();
    E& engine = E::Instance();
    engine.BeginFrame();
    engine.EndFrame();
}

void qcCreditScreen::OnDeactivate()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
    if (KcGame* game = Game()) {
        game->SetFrameRateLimit(m_saved_frame_rate_limit);
    }
    KcScriptEngine::Instance().Resume();
}

void qcCreditScreen::Render()
{
    KiMovieDevice* device = KiMovieDevice::Instance();
    if (!device) {
        return;
    }
    // Read before Update, so a movie that ends during this update is noticed on the next frame.
    const bool playing = device->IsPlaying();
    if (playing) {
        device->Update();
    }
    if (m_scroller.IsFinished(m_position)) {
        // The page is through: the screen leaves with the movie's end.
        if (!playing) {
            Leave();
        }
        return;
    }
    // Scaled by the frame time, so the speed does not depend on the frame rate: at 120 frames a
    // second each step is about 0.42.
    m_position += KnTimeWin32::AppDeltaTimeSeconds() * credits_scroll_rate;
    m_scroller.Draw(m_position, CreditsRect());
}
