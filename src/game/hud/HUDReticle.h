#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDTicker.h"

#include "engine/utils/Colour.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcObject;
class qcPlayerPilot;
class qcShip;

// What the pilot looks through in flight: the reticle with its hull arc and
// speed gauge, the cues of the current target with its lead marker, and the
// ring of status icons around the centre.
class qcHUDReticle : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDReticle);

public:
    struct sStatusIcon
    {
        int m_sprite = 0;
        // 0 straight up, clockwise positive.
        float m_angle = 0;
        float m_radius = 0;
        float m_x = 0;
        float m_y = 0;
        bool m_shown = false;
        KcColour m_colour{0.0f, 0.0f, 0.0f};
        unsigned m_options = 0;
        float m_progress = 0;
        float m_last_value = -1;
        float m_hold_time = 0;
    };

    static constexpr unsigned icon_count = 11;
    static constexpr unsigned lead_sample_count = 8;

    qcHUDReticle();

    void Render() override;

private:
    friend class qcHUDReticleTestAccess;

    typedef KcGenericVector<float> tVector;

    // Where the gun must aim to hit the target, on screen.
    struct sLead
    {
        bool m_found = false;
        tVector m_offset{0, 0, 0};
        bool m_in_range = false;
        bool m_in_fire_arc = false;
    };

    void DrawHullArc(float hull) const;
    void DrawSpeedGauge(const qcShip& ship, const qcPlayerPilot& pilot) const;
    void DrawLDSGauge(const qcShip& ship) const;
    void DrawTarget(const qcShip& ship, const qcPlayerPilot& pilot, float w, float h, float dt);
    void DrawCentreCross(const qcShip& ship, float dt);
    void DrawTargetMarker(float x, float y, bool behind, float w, float h);
    void DrawTextBlock(const qcShip& ship, bool with_ticker);
    sLead FindLead(const qcPlayerPilot& pilot, const KcObject& target, float w, float h) const;
    void SampleLead(const tVector& offset);
    tVector LeadMarker() const;
    void UpdateIcons(const qcShip& ship, const qcPlayerPilot& pilot, float dt);
    void UpdateGaugeIcon(sStatusIcon& icon, float value, bool warning, float dt) const;
    void DrawIcons() const;

    // The speed readout: truncated, signed, at most four digits.
    static KcString FormatSpeed(float speed);
    static KcString FormatRange(double range);
    // The conventional gauge's fill, -1..1; nothing without a top speed.
    static float SpeedFraction(float speed, float top_speed);
    // The LDS gauge's fill, 0..1, logarithmic above the drive's least speed.
    static float LDSFraction(float speed, float top_speed);
    static bool IsOverspeed(float speed, float top_speed);
    // Offsets from the centre: on screen within 73 pixels of it.
    static bool IsNearCentre(float x, float y, bool on_screen);
    // Dots of the progress ring: whole dots and the alpha of a partial one
    // (0 for none).
    static unsigned ProgressDots(float progress, float& partial_alpha);

    float m_spin = 0;
    qcHUDScrollingText m_name_ticker;
    float m_lead_smoothing = 0.125f;
    tVector m_lead_samples[lead_sample_count];
    unsigned m_lead_next = 0;
    sStatusIcon m_icons[icon_count];
};
