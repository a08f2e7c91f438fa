/*
 * Shows the pause overlay by way of the shared vertical shady bar. OnActivate sets the bar up,
 * Tick moves it towards its targets, and Render draws it and adds the texts once it has come to
 * rest.
 */
#include "game/frontend/PauseScreen.h"

#include "engine/app/InputMapper.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "game/core/DebugFont.h"
#include "game/core/GameVersion.h"
#include "game/frontend/ShadyBar.h"

KM_DEFINE_CLASS(qcPauseScreen, KiScreen);

namespace
{
typedef KcGraphicsEngine E;

const KcColour pause_colour(1.0f, 0.7490196f, 0.0f);
}  // namespace

// Either font may turn out null, and Render then leaves out the text that needs it.
qcPauseScreen::qcPauseScreen()
    : m_p_large_font(QLoadDebugFont("font:/fonts/square721 bdex bt_19pt")),
      m_p_small_font(QLoadDebugFont("font:/fonts/square721 bdex bt_8pt"))
{}

qcPauseScreen::~qcPauseScreen()
{
    QReleaseDebugFont(m_p_large_font);
    QReleaseDebugFont(m_p_small_font);
}

// Width and target width are equal, so the bar covers the screen at once and only its opacity
// moves, from 0 to 1.
void qcPauseScreen::OnActivate()
{
    qcShadyBar& bar = qcShadyBar::Vertical();
    const int width = E::Instance().Viewport().m_width;
    bar.SetOrigin(0, 0);
    bar.SetWidth(width);
    bar.SetTargetWidth(width);
    bar.SetOpacity(0.0f);
    bar.SetTargetOpacity(1.0f);
}

void qcPauseScreen::OnDeactivate()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

void qcPauseScreen::Tick()
{
    qcShadyBar::Vertical().Tick();
}

void qcPauseScreen::Render()
{
    E& engine = E::Instance();
    engine.Push(E::D_All);
    engine.SetPixelState();
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetColour(pause_colour);
    qcShadyBar& bar = qcShadyBar::Vertical();
    bar.Render(false, false);
    if (!bar.IsMoving()) {
        const E::sViewport& viewport = engine.Viewport();
        const float width = static_cast<float>(viewport.m_width);
        const float height = static_cast<float>(viewport.m_height);
        // The colour is set again because drawing the bar may have changed it.
        engine.SetColour(pause_colour);
        if (m_p_large_font) {
            engine.SetAlpha(0.5f * bar.Opacity());
            engine.DrawText(KcPoint<float>(width * 0.5f, height * 0.5f),
                            KcLocalisedText::String(KcString("pda_paused")), m_p_large_font, E::AL_Centre);
        }
        if (m_p_small_font) {
            KcString version;
            QVersionString(version);
            engine.SetAlpha(1.0f);
            // The line height is taken off as well as the 5 pixel margin: at a screen height of
            // 480 with an ascent of 9 and a descent of 3, y is 463.
            const float drop = static_cast<float>(m_p_small_font->Ascent() + m_p_small_font->Descent());
            engine.DrawText(KcPoint<float>(width - 5.0f, height - 5.0f - drop), version, m_p_small_font, E::AL_Right);
        }
    }
    engine.Pop();
}
