#pragma once

#include "engine/app/Screen.h"
#include "engine/utils/Rect.h"
#include "game/frontend/Movie.h"

// The credits: the credits movie played once beside the credits page
// scrolling up the screen. It leaves once both are over, or at once on the
// movie-skip command.
class qcCreditScreen : public KiScreen
{
    KM_DECLARE_CLASS(qcCreditScreen);

public:
    qcCreditScreen();
    qcCreditScreen(const qcCreditScreen&) = delete;
    qcCreditScreen& operator=(const qcCreditScreen&) = delete;
    ~qcCreditScreen() override;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override;

    float Position() const { return m_position; }
    const qcScroller& Scroller() const { return m_scroller; }

private:
    static KcRect<int> CreditsRect();
    void Leave();

    float m_saved_frame_rate_limit = 0.0f;
    qcScroller m_scroller;
    float m_position = 0.0f;
    bool m_leaving = false;
};
