/*
 * Projects a wire orb and the player's contacts into a small viewport and draws them as lines and
 * sprites. The constructor lays out the orb's points and the index pairs that join them; these
 * stay fixed. On each Render, Project fills the projected points, the stalks and the target's
 * stalk index, which DrawOrb, DrawStalks and DrawBlips then read, so it has to run before them.
 * Blips come last and so lie over the lines.
 */
#include "game/hud/HUDOrbRadar.h"

#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"

#include "engine/utils/NativeTime.h"

#include <cmath>

KM_DEFINE_CLASS(qcHUDOrbRadar, qiHUDBlockElement);
KM_BEGIN_PROPERTIES(qcHUDOrbRadar)
KM_STATIC_PROPERTY(qcHUDOrbRadar::m_use_thick_stalks, "use_thick_stalks", KtBool),
    KM_END_PROPERTIES(qcHUDOrbRadar, KcObject);

bool qcHUDOrbRadar::m_use_thick_stalks = true;

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;

constexpr unsigned circle_steps = 16;
// A sixteenth of a full turn in radians, matching circle_steps.
constexpr float step_angle = 0.3926991f;
// The first two circles of 16 lines each take the HUD colour; lines from 32 on belong to the third
// circle, where y is 0.
constexpr unsigned amber_lines = 32;
constexpr float least_range = 1e-6f;
constexpr float header_margin = 3;
constexpr int viewport_drop = 16;
constexpr int sprite_blip = 5;
constexpr int sprite_target_mark = 6;

}  // namespace

qcHUDOrbRadar::qcHUDOrbRadar() : qiHUDBlockElement(A_TopRight), m_header(0, 128)
{
    SetVisibilityMask(3);
    SetSize(128, 144);
    for (unsigned j = 0; j < circle_steps; ++j) {
        const float a = step_angle * static_cast<float>(j);
        const float c = orb_radius * std::cos(a), s = orb_radius * std::sin(a);
        m_orb_points[j] = tVector(c, s, 0);
        m_orb_points[circle_steps + j] = tVector(0, c, s);
        m_orb_points[2 * circle_steps + j] = tVector(c, 0, s);
    }
    for (unsigned i = 0; i < orb_point_count; ++i) {
        const unsigned circle = i / circle_steps * circle_steps;
        m_orb_lines[i][0] = static_cast<uint16_t>(i);
        // Closes each circle on itself: point 31 lies in the circle starting at 16, and 16 + 32 %
        // 16 leads back to point 16.
        m_orb_lines[i][1] = static_cast<uint16_t>(circle + (i + 1) % circle_steps);
    }
    m_projected.SetSize(orb_point_count);
}

void qcHUDOrbRadar::Render()
{
    const qcHUD* hud = Owner();
    if (!hud) {
        return;
    }
    BeginDraw();
    UpdateHeader(hud->Contacts().Count());
    E::Instance().SetColour(hud_colour);
    E::Instance().SetAlpha(1);
    m_header.Draw(2, header_margin, header_margin);
    Project(*hud);
    DrawOrb();
    DrawStalks();
    DrawBlips();
    EndDraw();
}

// Rebuilt only when the count changes, so that the text types out once.
void qcHUDOrbRadar::UpdateHeader(unsigned count)
{
    // The shown count starts at -1, so the first call sets a text even for 0 contacts.
    if (static_cast<int>(count) == m_shown_count) {
        return;
    }
    KcString text;
    if (count == 0) {
        text = StatusText(S_NoContacts);
    } else if (count == 1) {
        text.Format("1 %s", StatusText(S_Contact).CString());
    } else {
        text.Format("%u %s", count, StatusText(S_Contacts).CString());
    }
    m_header.SetText(text);
    m_shown_count = static_cast<int>(count);
}

// Directions turned into the view's frame, seen from behind the orb.
void qcHUDOrbRadar::Project(const qcHUD& hud)
{
    E& engine = E::Instance();
    engine.Push(E::D_All);
    engine.SetViewport(E::sViewport{static_cast<int>(X()), static_cast<int>(Y()) + viewport_drop,
                                    static_cast<int>(Width()), static_cast<int>(Height())},
                       false);
    E::tMatrix rotation(KIdentity);
    if (qcDirector* director = qcDirector::Instance()) {
        // The director's camera is applied only to read its rotation and is replaced by the
        // radar's own below. Clearing the translation makes the orb turn with the view without
        // moving with it.
        director->Apply(director->Camera());
        rotation = engine.WorldToCamera();
        rotation.m30 = rotation.m31 = rotation.m32 = 0;
    }
    engine.SetPinholeCamera(tVector(0, 0, -camera_distance), tVector(0, 0, 0), tVector(0, 1, 0), field_of_view);
    engine.SetTransform(rotation);

    for (unsigned i = 0; i < orb_point_count; ++i) {
        m_projected[i] = m_orb_points[i];
    }
    engine.TransformLocalToViewport(m_projected);
    m_projected_origin = tVector(0, 0, 0);
    engine.TransformLocalToViewport(m_projected_origin);

    m_stalks.Clear(false);
    m_target_stalk = -1;
    const KcArray<qcHUD::sContactInfo>& contacts = hud.Contacts();
    for (unsigned i = 0; i < contacts.Count(); ++i) {
        const qcContact& contact = *contacts[i].m_p_contact;
        float r = contact.m_range;
        // Guards the division below and, being negated, also skips a range that is not a number.
        if (!(std::fabs(r) >= least_range)) {
            continue;
        }
        const tVector d = contact.m_relative_position / r;
        // Caps the stalk outside the orb: a range of 5000 ends at 1200, 200 beyond the surface,
        // while a range of 500 gives a stalk running inwards from 1000 to 500.
        r = std::fmin(r, stalk_reach);
        sStalk stalk{d * orb_radius, d * r, contacts[i].m_colour};
        engine.TransformLocalToViewport(stalk.m_surface);
        engine.TransformLocalToViewport(stalk.m_blip);
        // Skipped contacts shift the numbering, so the target is kept as an index into the stalks,
        // not the contacts.
        if (static_cast<int>(i) == hud.TargetRecordIndex()) {
            m_target_stalk = static_cast<int>(m_stalks.Count());
        }
        m_stalks.Add(stalk);
    }
    engine.Pop();
}

// Nearer parts brighter and wider; the horizontal circle in amber.
void qcHUDOrbRadar::DrawOrb() const
{
    Begin3DLines(camera_distance - orb_radius, camera_distance + orb_radius, 0.1f, 0.5f, 0, 1, false);
    for (unsigned i = 0; i < orb_point_count; ++i) {
        SetColour3D(i < amber_lines ? hud_colour : amber);
        Line3D(m_projected[m_orb_lines[i][0]], m_projected[m_orb_lines[i][1]], 1, 1);
    }
    End3DLines();
}

void qcHUDOrbRadar::DrawStalks() const
{
    Begin3DLines(camera_distance - stalk_reach, camera_distance + stalk_reach, 0.5f, 1, 0.6f, 1, !m_use_thick_stalks);
    for (unsigned i = 0; i < m_stalks.Count(); ++i) {
        SetColour3D(m_stalks[i].m_colour);
        // The factor 0.2 weakens the depth cue at the surface end, so a stalk grows brighter and
        // wider towards its blip.
        Line3D(m_stalks[i].m_surface, m_stalks[i].m_blip, 0.2f, 1);
    }
    End3DLines();
}

// The target's mark is on for 250 ms of every 500.
void qcHUDOrbRadar::DrawBlips() const
{
    E& engine = E::Instance();
    const double phase = KnTimeWin32::GameTime() * 0.002;
    // At 300 ms the phase is 0.6 and the mark shows; at 100 ms it is 0.2 and the mark is off.
    const bool mark = phase - std::floor(phase) > 0.5;
    BeginSprites(true, 0);
    engine.SetAlpha(1);
    for (unsigned i = 0; i < m_stalks.Count(); ++i) {
        const sStalk& stalk = m_stalks[i];
        engine.SetColour(stalk.m_colour);
        DrawSprite(stalk.m_blip.x, stalk.m_blip.y, sprite_blip, 0, 0);
        if (mark && static_cast<int>(i) == m_target_stalk) {
            DrawSprite(stalk.m_blip.x, stalk.m_blip.y, sprite_target_mark, 0, 0);
        }
    }
    engine.End();
}
