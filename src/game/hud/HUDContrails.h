#pragma once

#include "game/hud/HUD.h"
#include "game/hud/HUDElementBases.h"

#include "engine/utils/Colour.h"
#include "engine/utils/Vector.h"

#include <cstdint>

// Fading trails behind up to eight moving contacts, sampled every 0.4 s
// relative to the floating origin so that they stay put in space: a
// depth-cued line for each, a ladder as wide as the ship for the target.
class qcHUDContrails : public qiHUDUnderlayElement
{
    KM_DECLARE_CLASS(qcHUDContrails);

public:
    typedef KcGenericVector<float> tVector;

    struct sSample
    {
        tVector m_position{0, 0, 0};
        // The right axis: the first row of the orientation.
        tVector m_axis{0, 0, 0};
        bool m_in_lds = false;
        KcColour m_colour{0.0f, 0.0f, 0.0f};
    };

    static constexpr unsigned trail_count = 8;
    static constexpr unsigned sample_count = 16;

    struct sTrail
    {
        uint32_t m_sim_id = 0;
        // The HUD's record of the sim this frame; null once it is unlisted.
        const qcHUD::sContactInfo* m_p_entry = nullptr;
        float m_width = 0;
        sSample m_samples[sample_count];
        uint32_t m_next = 0;
        uint32_t m_count = 0;
        float m_fade_time = 0;
        bool m_fading = false;
    };

    static constexpr float least_speed = 50;
    static constexpr float reach = 50000;
    static constexpr float lds_reach = 150000;
    static constexpr float sample_period = 0.4f;
    static constexpr float fade_duration = 2;
    static constexpr float ribbon_growth_time = 0.35f;

    qcHUDContrails();

    void Render() override;

    const sTrail& Trail(unsigned slot) const { return m_trails[slot % trail_count]; }
    float RibbonGrowth() const { return m_ribbon_growth; }
    float SampleTimer() const { return m_sample_timer; }

private:
    struct sPoint;

    void Update(const qcHUD& hud, float dt);
    void FollowOrigin();
    void UpdateSlot(sTrail& trail, const qcHUD& hud, float dt) const;
    void FillSlot(sTrail& trail, const qcHUD& hud, unsigned& scan) const;
    void TakeSamples();
    bool IsTrailed(uint32_t id) const;
    void Draw(const sTrail& trail, bool ribbon) const;
    void DrawLine(const sTrail& trail, const sPoint* points, float fade) const;
    void DrawRibbon(const sTrail& trail, const sPoint* points, float fade) const;

    float m_ribbon_growth = 0;
    float m_sample_timer = 0;
    sTrail m_trails[trail_count];
    KcGenericVector<double> m_last_origin{0, 0, 0};
};
