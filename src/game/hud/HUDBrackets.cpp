/*
 * Marks things in space: flat brackets and sprites for contacts, a wireframe cube for a targeted
 * waypoint and a tube for the nearest Lagrange point. The brackets use screen positions already
 * held in the HUD's contact records and share one sprite batch under a pixel camera. The
 * wireframes build their points and edges once, in their constructors. Their Render pushes the
 * engine state, applies the director's camera, projects the points, draws the edges with a depth
 * cue and pops the state again, whether or not the marker was visible.
 */
#include "game/hud/HUDBrackets.h"

#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/LagrangePoint.h"

#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(qcHUDBrackets, qiHUDUnderlayElement);
KM_DEFINE_CLASS(qcHUDWaypointIcon, qiHUDUnderlayElement);
KM_DEFINE_CLASS(qcHUDLagrangeIcon, qiHUDUnderlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;
typedef KcGenericVector<float> tVector;

constexpr int sprite_bracket = 4;
constexpr int sprite_target_bracket = 1;
constexpr int sprite_lock_bracket = 2;

constexpr float cube_side = 300;
constexpr float cube_radius = 212.13203f;
// 1500 times the square root of two. It covers the tube, whose furthest points, 1500 along the
// axis and 1125 out from it, are 1875 from the centre.
constexpr float tube_radius = 2121.3203f;
constexpr float tube_waist = 375;
constexpr float tube_half_length = 1500;
constexpr float tube_ring_pitch = 500;
constexpr unsigned waist_ring = 3;

const KcColour pure_blue(0.0f, 0.0f, 1.0f);

// The sprite marking a contact too small or too vague for brackets, 0 for
// one that gets them.
int MarkSprite(const qcHUD::sContactInfo& info)
{
    if (info.m_unknown) {
        return qiHUDElement::sprite_unknown;
    }
    return info.m_type == qiSim::T_Waypoint        ? qiHUDElement::sprite_waypoint
           : info.m_type == qiSim::T_LagrangePoint ? qiHUDElement::sprite_lagrange
                                                   : 0;
}

// The sim when it lies in the player ship's star system.
const qiSim* InPlayerSystem(const qiSim* sim)
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    return sim && ship && ship->World() && sim->World() == ship->World() ? sim : nullptr;
}

// The points placed at the sim and projected with the director's camera;
// the far end of the depth cue, or 0 when the marker is off screen, beyond
// the reach or behind.
float ProjectMarker(const qiSim& sim, const tVector* points, tVector* projected, unsigned count, float radius,
                    float reach)
{
    E& engine = E::Instance();
    const tVector c = QSimRenderPosition(sim);
    if (engine.OutsideViewFrustrum(c, radius)) {
        return 0;
    }
    tVector centre = c;
    engine.TransformWorldToViewport(centre);
    // Only the centre is held to the reach, so far can pass it: a centre 14900 deep with a radius
    // of 212 gives 15112 against a reach of 15000.
    const float far = centre.z + radius;
    // An empty cue range has no depth scale.
    if (!(centre.z <= reach) || !(far > 0)) {
        return 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        tVector p = points[i];
        // Turned before it is moved, so the shape rotates about the sim and not about the origin.
        p *= sim.OrientationMatrix();
        p += c;
        engine.TransformWorldToViewport(p);
        projected[i] = p;
    }
    return far;
}

// Draws the edges from first up to but not including end in one colour, so an edge list must keep
// its colours in unbroken runs.
void DrawEdges(const tVector* projected, const tHUDMarkerEdge* edges, unsigned first, unsigned end,
               const KcColour& colour)
{
    K::SetColour3D(colour);
    for (unsigned i = first; i < end; ++i) {
        K::Line3D(projected[edges[i][0]], projected[edges[i][1]], 1, 1);
    }
}

// The director's camera over the frame's state, undone by Pop.
bool PushDirectorCamera()
{
    qcDirector* director = qcDirector::Instance();
    if (!director) {
        // Nothing has been pushed at this point, so a caller that gets false must not Pop.
        return false;
    }
    E& engine = E::Instance();
    engine.Push(E::D_All);
    director->Apply(director->Camera());
    engine.SetIdentityTransform();
    return true;
}
}  // namespace

// ---- Brackets ----

qcHUDBrackets::qcHUDBrackets()
{
    SetVisibilityMask(3);
}

KcRect<float> qcHUDBrackets::BracketBox(const KcRect<float>& box)
{
    KcRect<float> b(std::floor(box.left), std::floor(box.top), std::floor(box.right), std::floor(box.bottom));
    // A box from 10.4 to 11.9 floors to 10 and 11, is less than 2 wide, and closes on floor(10.5)
    // = 10.
    if (b.right - b.left < 2) {
        b.left = b.right = std::floor((b.left + b.right) / 2);
    }
    if (b.bottom - b.top < 2) {
        b.top = b.bottom = std::floor((b.top + b.bottom) / 2);
    }
    return b;
}

void qcHUDBrackets::DrawBrackets(const KcRect<float>& box, float reach, int sprite)
{
    DrawSprite(box.left - reach, box.top - reach, sprite, 0, 0);
    DrawSprite(box.left - reach, box.bottom + reach, sprite, 2, 0);
    DrawSprite(box.right + reach, box.top - reach, sprite, 1, 0);
    DrawSprite(box.right + reach, box.bottom + reach, sprite, 3, 0);
}

void qcHUDBrackets::Render()
{
    if (!Owner()) {
        return;
    }
    if (TargetChanged()) {
        SetTargetChanged(false, SubTargetChanged());
        m_locking = true;
        m_lock_time = 0;
    }
    E& engine = E::Instance();
    engine.Push(E::D_All);
    engine.SetPixelCamera();
    engine.SetIdentityTransform();
    // One batch serves both calls below, so DrawContacts and DrawTarget place sprites without
    // opening their own.
    BeginSprites(true, 0);
    DrawContacts();
    if (m_locking) {
        m_lock_time += KnTimeWin32::GameDeltaTimeSeconds();
        // On the frame that passes the duration, m_locking is already off when DrawTarget runs, so
        // the slide ends on the settled bracket.
        if (m_lock_time > lock_duration) {
            m_locking = false;
            m_lock_time = lock_duration;
        }
    }
    DrawTarget();
    engine.End();
    engine.Pop();
}

void qcHUDBrackets::DrawContacts() const
{
    const qcHUD& hud = *Owner();
    E& engine = E::Instance();
    const KcArray<qcHUD::sContactInfo>& contacts = hud.Contacts();
    for (unsigned i = 0; i < contacts.Count(); ++i) {
        const qcHUD::sContactInfo& info = contacts[i];
        // The target is left to DrawTarget. m_on_screen is tested first, so m_p_sim is followed
        // only for contacts on screen.
        if (!info.m_on_screen || static_cast<int>(i) == hud.TargetRecordIndex() ||
            info.m_p_sim->IsAnySimFlagSet(KiSim::sim_hidden)) {
            continue;
        }
        engine.SetColour(info.m_colour);
        engine.SetAlpha(1);
        if (const int sprite = MarkSprite(info)) {
            DrawSprite(info.m_screen.x, info.m_screen.y, sprite, 0, 0);
        } else {
            DrawBrackets(BracketBox(info.m_box), 0, sprite_bracket);
        }
    }
}

void qcHUDBrackets::DrawTarget() const
{
    const qcHUD::sContactInfo& target = Owner()->Target().m_info;
    if (!target.m_p_sim || !target.m_on_screen || target.m_unknown || qiHUDElement::IsPlace(target.m_type)) {
        return;
    }
    E& engine = E::Instance();
    const KcRect<float> box = BracketBox(target.m_box);
    engine.SetColour(target.m_colour);
    if (m_locking) {
        // Halfway through, at 0.175 s, the sliding set is half opaque and 70 * 0.5 = 35 pixels
        // out. A plain set stays at the box until the slide is over.
        const float d = m_lock_time / lock_duration;
        engine.SetAlpha(d);
        DrawBrackets(box, lock_reach * (1 - d), sprite_lock_bracket);
    }
    engine.SetAlpha(1);
    DrawBrackets(box, 0, m_locking ? sprite_bracket : sprite_target_bracket);
}

// ---- Waypoint cube ----

qcHUDWaypointIcon::qcHUDWaypointIcon()
{
    SetVisibilityMask(3);
    for (unsigned n = 0; n < point_count; ++n) {
        // The three bits of the index pick the sides along x, y and z: point 5 is 101 in binary,
        // so (150, -150, 150). The edges below join points whose indices differ in one bit, so
        // another point order would need another edge table.
        const float i = static_cast<float>(n / 4), j = static_cast<float>(n / 2 % 2), k = static_cast<float>(n % 2);
        m_cube_points[n] = tVector((i - 0.5f) * cube_side, (j - 0.5f) * cube_side, (k - 0.5f) * cube_side);
    }
    static const uint16_t edges[edge_count][2] = {{0, 1}, {1, 5}, {5, 4}, {4, 0}, {2, 3}, {3, 7},
                                                  {7, 6}, {6, 2}, {0, 2}, {1, 3}, {5, 7}, {4, 6}};
    std::copy(&edges[0][0], &edges[0][0] + 2 * edge_count, &m_cube_edges[0][0]);
}

void qcHUDWaypointIcon::Render()
{
    const qcHUD* hud = Owner();
    const qiSim* target = hud ? InPlayerSystem(hud->Target().m_info.m_p_sim) : nullptr;
    // PushDirectorCamera stands last in the test, so that no early return leaves the state pushed.
    if (!target || target->Type() != qiSim::T_Waypoint || !PushDirectorCamera()) {
        return;
    }
    const float far = ProjectMarker(*target, m_cube_points, m_projected, point_count, cube_radius, reach);
    if (far > 0) {
        // Both factors sink to 0 as the far end nears the reach: at 7500 of 15000, f is 0.5 and
        // they are 0.15 and 0.5. The clamp covers a far end beyond the reach.
        const float f = std::clamp(far / reach, 0.0f, 1.0f);
        Begin3DLines(0, far, 0.3f * (1 - f), 1 - f, 0.4f, 1.3f, false);
        DrawEdges(m_projected, m_cube_edges, 0, edge_count, hud_colour);
        End3DLines();
    }
    E::Instance().Pop();
}

// ---- Lagrange-point tube ----

qcHUDLagrangeIcon::qcHUDLagrangeIcon()
{
    SetVisibilityMask(3);
    for (unsigned r = 0; r < ring_count; ++r) {
        // The rings lie from z -1500 to 1500 in steps of 500. The radius is 375 at the middle,
        // where the cosine is 1, then 750 at 1000 either way, where it is 0.5, and 1125 at the
        // ends, where it is 0.
        const float z = -tube_half_length + tube_ring_pitch * static_cast<float>(r);
        const float radius = tube_waist * (1 + 2 * (1 - std::cos(KMathPi * z / (2 * tube_half_length))));
        for (unsigned a = 0; a < ring_points; ++a) {
            const float angle = KMathPi / 6 * static_cast<float>(a);
            m_tube_points[ring_points * r + a] = tVector(radius * std::cos(angle), radius * std::sin(angle), z);
        }
    }
    // The order matters, as Render colours the list by position. The waist ring takes edges 0 to
    // 11, rings 0 to 2 the next 60 and rings 4 to 6 the last 60, 132 in all. Rings 2 and 6 get no
    // lengthwise edges: from 2 they would run to the waist ring, and from 6 past the last point.
    unsigned edge = 0;
    AddRing(waist_ring, false, edge);
    for (unsigned r : {0u, 1u, 2u, 4u, 5u, 6u}) {
        AddRing(r, r != 2 && r != 6, edge);
    }
}

// The ring's segments, each followed by the one to the next ring when asked.
void qcHUDLagrangeIcon::AddRing(unsigned ring, bool with_lengths, unsigned& edge)
{
    const unsigned first = ring_points * ring;
    for (unsigned a = 0; a < ring_points; ++a) {
        m_tube_edges[edge][0] = static_cast<uint16_t>(first + a);
        // The remainder closes the ring, joining its point 11 back to its point 0.
        m_tube_edges[edge][1] = static_cast<uint16_t>(first + (a + 1) % ring_points);
        ++edge;
        if (with_lengths) {
            m_tube_edges[edge][0] = static_cast<uint16_t>(first + a);
            m_tube_edges[edge][1] = static_cast<uint16_t>(first + a + ring_points);
            ++edge;
        }
    }
}

void qcHUDLagrangeIcon::Render()
{
    const qcPlayerContactList* list = qcPlayerContactList::Instance();
    const qcContact* nearest = list ? list->NearestLagrangePoint() : nullptr;
    KcObject* object = nearest ? KcRegistry::Instance().FindInstance(nearest->m_id) : nullptr;
    const qiSim* point = InPlayerSystem(dynamic_cast<qcLagrangePointWaypoint*>(object));
    if (!point || !PushDirectorCamera()) {
        return;
    }
    const float far = ProjectMarker(*point, m_tube_points, m_projected, point_count, tube_radius, reach);
    if (far > 0) {
        constexpr unsigned waist_end = ring_points, aft_end = waist_end + 60;
        Begin3DLines(0, far, 0.4f, 1, 0, 1, false);
        DrawEdges(m_projected, m_tube_edges, 0, waist_end, hud_colour);
        DrawEdges(m_projected, m_tube_edges, waist_end, aft_end, pure_blue);
        DrawEdges(m_projected, m_tube_edges, aft_end, edge_count, KcColour::Red());
        End3DLines();
    }
    E::Instance().Pop();
}
