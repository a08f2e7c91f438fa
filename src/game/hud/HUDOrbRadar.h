#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDTicker.h"

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Vector.h"

#include <cstdint>

class qcHUD;

// The player's contacts round a wireframe orb turned with the view: a stalk
// from the orb's surface out, or in, to each contact's range, a blip at its
// end and a blinking mark on the target, under a count of the contacts.
class qcHUDOrbRadar : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcHUDOrbRadar);
    KM_DECLARE_PROPERTIES()

public:
    typedef KcGenericVector<float> tVector;

    struct sStalk
    {
        tVector m_surface;
        tVector m_blip;
        KcColour m_colour;
    };

    static constexpr unsigned orb_point_count = 48;
    static constexpr float orb_radius = 1000;
    static constexpr float stalk_reach = 1200;
    static constexpr float camera_distance = 4800;
    static constexpr float field_of_view = 0.5759587f;

    // Stalks follow the HUD's thick lines unless this is false.
    static bool m_use_thick_stalks;

    qcHUDOrbRadar();

    void Render() override;

    const tVector& OrbPoint(unsigned i) const { return m_orb_points[i % orb_point_count]; }
    const uint16_t* OrbLine(unsigned i) const { return m_orb_lines[i % orb_point_count]; }
    const KcArray<sStalk>& Stalks() const { return m_stalks; }
    const qcHUDTypedText& Header() const { return m_header; }
    const KcArray<tVector>& Projected() const { return m_projected; }

private:
    void UpdateHeader(unsigned count);
    void Project(const qcHUD& hud);
    void DrawOrb() const;
    void DrawStalks() const;
    void DrawBlips() const;

    tVector m_orb_points[orb_point_count];
    uint16_t m_orb_lines[orb_point_count][2];
    KcArray<tVector> m_projected;
    tVector m_projected_origin{0, 0, 0};
    // In radar space until projected; then screen points with depth.
    KcArray<sStalk> m_stalks;
    qcHUDTypedText m_header;
    int m_shown_count = -1;
    // The stalk of the current target's contact, -1 for none.
    int m_target_stalk = -1;
};
