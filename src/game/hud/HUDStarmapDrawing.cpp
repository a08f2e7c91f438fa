// The star map's charts, drawn every frame while its panel is open.
#include "game/hud/HUDStarmap.h"

#include "game/core/SavedGeography.h"
#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// Draws the star map panel each frame: RenderPanel moves both zooms and centres towards their
// targets, weighs the cluster and system charts against each other, and draws those with a weight
// above zero. The system chart first turns the geography into records in screen pixels from the
// screen centre, then picks the entry under the mouse and draws from those records. Colour, line
// widths, blend and texture are shared engine state that one drawing step often leaves for the
// next, so the order of the calls matters.
typedef KcGraphicsEngine E;
typedef qiHUDElement K;

// Pixels, whatever the zoom; both mouse searches start from this as the best distance, so nothing
// farther away can be picked.
constexpr float hit_radius = 12;
// Pixels between an object and its parent below which the mouse ignores it. It equals the low end
// of the icon ramp in DrawObject, where an unhighlighted icon has faded out; change the two
// together.
constexpr float least_parent_distance = 27;
constexpr int map_sprite_frame = 53;
constexpr int sprite_zoom_in = 36;
constexpr int sprite_zoom_out = 37;
constexpr int sprite_centring = 29;
constexpr int sprite_highlight = 51;
constexpr int sprite_player = 66;

// Moves towards the target by the step, never past it.
template<typename T>
T Approach(T value, T target, T step)
{
    // The step must not be negative, or the value would run away from the target; callers pass it
    // through fabs. Clamping lands exactly on the target, which the equality tests in
    // DrawZoomIcons rely on.
    if (value < target) {
        return std::min(value + step, target);
    }
    return std::max(value - step, target);
}

// Covers a share of 5 * dt of the remaining distance, so it slows as it nears: 100 units away with
// dt 0.02 it moves 10. Only the first two coordinates glide; the third is taken over with the
// final copy.
template<typename T>
void ApproachCentre(T* centre, const T* target, double scale, float dt)
{
    const double dx = target[0] - centre[0];
    const double dy = target[1] - centre[1];
    const double d = std::hypot(dx, dy);
    // Under 1.5 pixels, or when a long frame would overshoot (dt above 0.2), the target is copied
    // outright. This ends an approach that would otherwise go on shrinking, and catches d = 0
    // before the divisions below.
    const double move = 5 * d * dt;
    if (d < 1.5 / scale || move > d) {
        std::copy(target, target + 3, centre);
        return;
    }
    centre[0] += static_cast<T>(dx / d * move);
    centre[1] += static_cast<T>(dy / d * move);
}

// As std::hypot for finite values, which a screen distance always is, and
// inline: the chart takes several for each of its objects every frame.
float Distance(float dx, float dy)
{
    // Doubles keep the squares of large floats from overflowing, as zoomed-in objects can lie very
    // far off screen.
    const double x = dx, y = dy;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

// 0 up to the low end, 1 above the high end, linear between.
float Ramp(float value, float low, float high)
{
    return value <= low ? 0 : value > high ? 1 : (value - low) / (high - low);
}

// Pixels per map unit, such that a length equal to the zoom spans 45% of the shorter screen side.
// With a side of 1000 and a zoom of 5 that is 90 pixels per unit. The zoom must not be zero;
// without a HUD the scale is 0.
float Scale(const qcHUD* hud, double zoom)
{
    const float side = hud ? std::min(hud->ScreenWidth(), hud->ScreenHeight()) : 0;
    return static_cast<float>(side * 0.45 / zoom);
}

KcString LocalName(const KcObject& object)
{
    return qiHUDElement::Localised(object.Name());
}

float BlinkAlpha(float saved_alpha)
{
    // A triangle wave over 2000 units of game time: the factor is 1 at phase 0, falls to 0.1 at
    // phase 0.5 and climbs back.
    const double phase = std::fmod(KnTimeWin32::GameTime() * 0.0005, 1.0);
    return saved_alpha * static_cast<float>(std::fabs(phase - 0.5) * 1.8 + 0.1);
}

// The charts' line widths last while the panel draws; the engine has them
// back as they were when it ends.
class cLineWidths
{
public:
    // Must be constructed before any chart sets a width, since it restores what it read here.
    // Copying is deleted because each copy would restore the widths once more.
    cLineWidths() : m_width(E::Instance().LineWidth()), m_fade_width(E::Instance().LineFadeWidth()) {}
    ~cLineWidths()
    {
        E::Instance().SetLineWidth(m_width);
        E::Instance().SetLineFadeWidth(m_fade_width);
    }
    cLineWidths(const cLineWidths&) = delete;
    cLineWidths& operator=(const cLineWidths&) = delete;

private:
    float m_width;
    float m_fade_width;
};

// Radii in bands of width 2.
long long RadiusBand(float radius)
{
    // Band 3 holds radii from 6 up to but not including 8. CircleNear counts on this width being
    // the same 2 as its merge distance.
    return static_cast<long long>(std::floor(radius * 0.5f));
}

// Takes screen pixels from the corner, not from the centre, and uses the colour and alpha already
// set. Each call is a batch of its own, so it must not be called while a cSpriteRun has one open.
void DrawMapSprite(float x, float y, int sprite)
{
    K::BeginSprites(true, K::Sprite(sprite).m_texture);
    K::DrawSprite(x, y, sprite, 0, 0);
    E::Instance().End();
}
}  // namespace

void qcHUDStarmap::RenderPanel()
{
    E& engine = E::Instance();
    const qcHUD* hud = Owner();
    // Declared before the early return so that both ways out restore the widths.
    const cLineWidths kept;
    engine.Push(E::D_GlobalAlpha);
    const float saved_alpha = engine.GlobalAlpha();
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    // Counts the seconds since the fade began, up to 1, and serves directly as a factor on both
    // chart weights.
    m_fade_in = std::min(m_fade_in + dt, 1.0f);
    if (!m_p_system || !hud) {
        DrawTitleBar();
        engine.Pop();
        return;
    }
    // Tested before Animate, so a zoom that arrives in this frame is still drawn as a transition
    // and changes the state in the next one.
    if (m_state == S_ZoomingIn || m_state == S_ZoomingOut) {
        ApplyTransitions();
    }
    Animate(dt);
    // The cluster and system states show one chart each. The two zooming states and the
    // destination choice give both charts full weight here; only the zooming states are
    // cross-faded below.
    m_system_weight = m_state != S_Cluster ? 1.0f : 0.0f;
    m_cluster_weight = m_state != S_System ? 1.0f : 0.0f;
    if (m_fade_in < 1) {
        m_system_weight *= m_fade_in;
        m_cluster_weight *= m_fade_in;
    }
    if (m_state == S_ZoomingIn || m_state == S_ZoomingOut) {
        // The cluster zoom drives the cross-fade in both directions: 5 shows only the cluster
        // chart, 0.001 only the system chart, and 2.5 about half of each.
        const float g = m_cluster_zoom <= 0.001f ? 0 : m_cluster_zoom > 5 ? 1 : (m_cluster_zoom - 0.001f) / 4.999f;
        m_cluster_weight *= g;
        m_system_weight *= 1 - g;
    }
    engine.SetTextureImage(nullptr);
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    if (m_system_weight > 0) {
        engine.SetGlobalAlpha(m_system_weight * saved_alpha);
        DrawSystemChart();
    }
    if (m_cluster_weight > 0) {
        engine.SetGlobalAlpha(m_cluster_weight * saved_alpha);
        DrawClusterChart();
    }
    // The charts leave additive blending and their own colours and alphas behind, so these are set
    // again for the icons and text.
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetColour(hud_colour);
    engine.SetAlpha(1);
    engine.SetGlobalAlpha(saved_alpha);
    DrawZoomIcons(saved_alpha);
    // DrawZoomIcons leaves the blinking alpha set; without this line the status text and title bar
    // would blink too.
    engine.SetGlobalAlpha(saved_alpha);
    DrawStatusLines();
    DrawTitleBar();
    engine.Pop();
}

void qcHUDStarmap::ApplyTransitions()
{
    // Zooming in ends when the cluster zoom arrives, zooming out when the system zoom does.
    // Approach lands exactly on its target, so even these narrow tolerances are met. The hints
    // change along with the state.
    if (m_state == S_ZoomingIn && std::fabs(m_cluster_zoom - m_cluster_zoom_target) < 1e-6f) {
        m_state = S_System;
        SystemHints();
    } else if (m_state == S_ZoomingOut && std::fabs(m_system_zoom - m_system_zoom_target) < 1e-14) {
        m_state = S_Cluster;
        ClusterHints();
    }
}

// Both charts move every frame, drawn or not, so that a zoom whose chart has
// faded out still settles and ends its transition.
void qcHUDStarmap::Animate(float dt)
{
    // The floor keeps Scale from dividing by zero.
    m_cluster_zoom = std::max(m_cluster_zoom, 0.001f);
    // The speed grows with the zoom, for an even-looking motion: at 5 with dt 0.02 the step is
    // about 0.5. The added 0.001 is what gets a zoom resting on the floor moving again.
    m_cluster_zoom =
        Approach(m_cluster_zoom, m_cluster_zoom_target, std::fabs(((m_cluster_zoom - 0.001f) * 5 + 0.001f) * dt));
    // The scale follows the new zoom before the centre moves, because ApproachCentre measures its
    // 1.5 pixels with it.
    m_cluster_scale = Scale(Owner(), m_cluster_zoom);
    ApproachCentre(m_cluster_centre, m_cluster_centre_target, m_cluster_scale, dt);
    // Same scheme with 1000 as the base: at 2000 the speed is 6000 per second, at 1000 it is 1000.
    // Below 800 the expression turns negative, hence the fabs.
    m_system_zoom = Approach(m_system_zoom, m_system_zoom_target, std::fabs(((m_system_zoom - 1000) * 5 + 1000) * dt));
    m_system_scale = Scale(Owner(), m_system_zoom);
    ApproachCentre(m_system_centre, m_system_centre_target, m_system_scale, dt);
}

void qcHUDStarmap::DrawZoomIcons(float saved_alpha) const
{
    // The two frames are drawn steadily at the alpha RenderPanel has restored; only the icons
    // inside them blink, and only while something is moving.
    DrawMapSprite(36, 126, map_sprite_frame);
    DrawMapSprite(72, 126, map_sprite_frame);
    E& engine = E::Instance();
    engine.SetGlobalAlpha(BlinkAlpha(saved_alpha));
    if (m_cluster_zoom != m_cluster_zoom_target || m_system_zoom != m_system_zoom_target) {
        DrawMapSprite(36, 126, m_system_zoom > m_system_zoom_target ? sprite_zoom_in : sprite_zoom_out);
    }
    // Exact comparison works because ApproachCentre finally copies the target. The third
    // coordinate is left out, as it does not glide.
    if (m_system_centre[0] != m_system_centre_target[0] || m_system_centre[1] != m_system_centre_target[1]) {
        DrawMapSprite(72, 126, sprite_centring);
    }
}

void qcHUDStarmap::DrawStatusLines()
{
    // What the second line names in the current state, or null during a zoom or when the highlight
    // is out of range.
    const void* highlighted = m_state == S_Cluster && m_highlighted_system < m_systems.Count()
                                  ? static_cast<const void*>(m_systems[m_highlighted_system])
                              : m_state == S_System ? static_cast<const void*>(HighlightedGeography())
                              : m_state == S_Destination && m_highlighted_destination < m_destinations.Count()
                                  ? static_cast<const void*>(m_destinations[m_highlighted_destination].m_p_point)
                                  : nullptr;
    const void* key[3] = {m_p_system, m_p_examined, highlighted};
    // Pointers are compared for identity only and never followed here. The state is part of the
    // key since the same objects read differently in another state; its initial -1 matches no
    // state, so the first frame composes.
    if (m_status_state != m_state || !std::equal(key, key + 3, m_status_key)) {
        m_status_state = m_state;
        std::copy(key, key + 3, m_status_key);
        ComposeStatusLines();
    }
    E::Instance().SetColour(hud_colour);
    DrawText(1, 1, 20, 60, m_status[0], A_Left, VA_Top);
    DrawText(1, 1, 20, 80, m_status[1], A_Left, VA_Top);
}

void qcHUDStarmap::ComposeStatusLines()
{
    KcString& first = m_status[0];
    KcString& second = m_status[1];
    // Both lines stay empty during the zooms, as no branch below matches those states.
    first = second = "";
    const KcString& selected = m_texts[2];
    if (m_state == S_Cluster) {
        first = m_texts[0];
        second = selected;
        if (m_highlighted_system < m_system_names.Count()) {
            second += m_system_names[m_highlighted_system];
        }
    } else if (m_state == S_System) {
        first = m_texts[1] + LocalName(*m_p_system);
        second = selected;
        if (const qcGeography* g = HighlightedGeography()) {
            second += LocalName(*g);
        }
    } else if (m_state == S_Destination && m_p_examined) {
        const bool interstellar = m_p_examined->IsInterstellar();
        first = m_texts[interstellar ? 4 : 3] + ": " + LocalName(*m_p_examined);
        second = selected;
        if (m_highlighted_destination < m_destinations.Count()) {
            const qcLagrangePointWaypoint* destination = m_destinations[m_highlighted_destination].m_p_point;
            second += LocalName(*destination);
            // An interstellar destination also names its world in brackets, in the form "name
            // (world)".
            if (interstellar && destination->World()) {
                second += " (" + LocalName(*destination->World()) + ")";
            }
        }
    }
}

// ---- Cluster chart ----

int qcHUDStarmap::SystemUnderMouse(float x, float y) const
{
    int best = -1;
    // The position is in pixels from the screen centre. With <= a distance of exactly 12 still
    // counts, and of two equally near systems the later one wins, which is also the one drawn on
    // top.
    float best_distance = hit_radius;
    for (unsigned i = 0; i < m_systems.Count(); ++i) {
        const KcGenericVector<float>& at = m_systems[i]->ClusterMapCoords();
        const float d = Distance((at.x - m_cluster_centre[0]) * m_cluster_scale - x,
                                 (at.y - m_cluster_centre[1]) * m_cluster_scale - y);
        if (d <= best_distance) {
            best_distance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void qcHUDStarmap::DrawClusterChart()
{
    E& engine = E::Instance();
    const float ox = Owner()->ScreenWidth() / 2, oy = Owner()->ScreenHeight() / 2;
    engine.SetLineFadeWidth(1.5f);
    engine.SetLineWidth(0.5f);
    engine.SetTextureImage(nullptr);
    engine.SetBlend(E::B_AlphaPlusOne);
    engine.SetChordTolerance(1.5f);
    // Map units to screen pixels: with the centre at 3, a scale of 90 and a screen 1600 wide, x =
    // 4 lands at 90 + 800 = 890.
    const auto map_x = [&](float x) { return (x - m_cluster_centre[0]) * m_cluster_scale + ox; };
    const auto map_y = [&](float y) { return (y - m_cluster_centre[1]) * m_cluster_scale + oy; };
    float mx = 0, my = 0;
    // Without a mouse position this is -1, which no index below equals.
    const int under_mouse = MouseFromCentre(mx, my) ? SystemUnderMouse(mx, my) : -1;
    const KcSet<KcString>& visited = qiSavedGeography::Current().SystemsVisited();
    for (unsigned i = 0; i < m_systems.Count(); ++i) {
        const qcSolarSystem& system = *m_systems[i];
        const bool bright = i == m_highlighted_system || static_cast<int>(i) == under_mouse;
        const bool seen = visited.Contains(system.Name());
        const float x = map_x(system.ClusterMapCoords().x), y = map_y(system.ClusterMapCoords().y);
        engine.SetColour(amber);
        // Three steps of brightness: highlighted or under the mouse, visited, and not yet visited.
        // The label's second argument follows the same steps.
        engine.SetAlpha(bright ? 1.0f : seen ? 0.7f : 0.3f);
        // Systems beyond the end of the icon list fall back to sprite 57.
        DrawMapSprite(x, y, i < m_system_icons.Count() ? m_system_icons[i] : 57);
        DrawText(0, bright ? 2 : seen ? 1 : 0, x, y + 16, m_system_names[i], A_Centre, VA_Top);
    }
    // The lines below are untextured, so the texture used for the icons and labels is taken off
    // first.
    engine.SetTextureImage(nullptr);
    engine.SetColour(amber);
    engine.SetAlpha(1);
    for (const sConnection& line : m_connections) {
        engine.DrawLine(map_x(line.m_from[0]), map_y(line.m_from[1]), map_x(line.m_to[0]), map_y(line.m_to[1]),
                        line.m_from_brightness, line.m_to_brightness);
    }
    if (const qcCluster* cluster = qcCluster::Instance()) {
        for (const qcCluster::sLabel& label : cluster->MapLabels()) {
            DrawText(2, 0, map_x(label.m_coords.x), map_y(label.m_coords.y),
                     KcLocalisedText::Instance().Field(label.m_text, 0), A_Centre, VA_Middle);
        }
    }
}

// ---- System chart ----

// The icons drawn one after another from one texture go in one batch: the
// same triangles in the same order as a batch each, for a fraction of the
// cost. The engine's texture is left as drawing them one by one leaves it.
class qcHUDStarmap::cSpriteRun
{
public:
    cSpriteRun() = default;
    cSpriteRun(const cSpriteRun&) = delete;
    cSpriteRun& operator=(const cSpriteRun&) = delete;
    // Ends an open batch at the end of the scope; DrawSystemChart depends on this before it draws
    // lines.
    ~cSpriteRun() { Reset(); }

    void Draw(float x, float y, int sprite)
    {
        const int texture = K::Sprite(sprite).m_texture;
        // Only a change of texture or a closed run starts a new batch. Sprites are never reordered
        // to save batches, so overlapping icons keep their order.
        if (!m_open || texture != m_texture) {
            Close();
            K::BeginSprites(true, texture);
            m_open = true;
            m_texture = texture;
        }
        K::DrawSprite(x, y, sprite, 0, 0);
    }
    // Before something else is drawn just after the last icon.
    void Close()
    {
        // End must pair with BeginSprites, so closing twice does nothing the second time.
        if (m_open) {
            E::Instance().End();
            m_open = false;
        }
    }
    // Before something else is drawn, with no icon just before it.
    void Reset()
    {
        Close();
        E::Instance().SetTextureImage(nullptr);
    }

private:
    bool m_open = false;
    int m_texture = 0;
};

void qcHUDStarmap::ScreenPoint(const qiSim& sim, float& x, float& y) const
{
    const auto* other = dynamic_cast<const qcSolarSystem*>(sim.World());
    // A sim whose world is not a solar system, or is null, is placed by its own coordinates as if
    // it were in the viewed system.
    if (!other || other == m_p_system) {
        x = ScreenX(sim.Position().x);
        y = ScreenY(sim.Position().z);
        return;
    }
    const KcGenericVector<float>& from = m_p_system->ClusterMapCoords();
    const KcGenericVector<float>& to = other->ClusterMapCoords();
    // The cluster map's x and y become the chart's x and z. From (1, 2) to (4, 6) the direction is
    // (3, 4) with length 5; with an extent of 100 the factor is 200000, giving (600000, 800000),
    // which is 10000 extents from the origin.
    const double ux = to.x - from.x, uy = to.y - from.y;
    const double length = std::hypot(ux, uy);
    // Systems at the same map position have no direction, so the point falls on the viewed
    // system's origin instead of dividing by zero.
    const double far = length >= 1e-14 ? m_system_extent * 10000.0 / length : 0;
    x = ScreenX(ux * far);
    y = ScreenY(uy * far);
}

bool qcHUDStarmap::IsOnRoute(const qiSim& sim) const
{
    // Two pixels expressed in world units, so the match loosens as the chart zooms out: at 0.01
    // pixels per unit it is 200 units.
    const double near = 2 / m_system_scale;
    for (const qiSim* point : m_route) {
        // Positions are compared only within one world; equal coordinates in another system mean
        // nothing.
        if (point->World() != sim.World()) {
            continue;
        }
        const KiSim::tPosition d = point->Position() - sim.Position();
        // The tests per axis are cheap and reject nearly everything before the length is taken.
        // Height counts too, though the chart does not show it.
        if (std::fabs(d.x) <= near && std::fabs(d.y) <= near && std::fabs(d.z) <= near && d.Length() <= near) {
            return true;
        }
    }
    return false;
}

int qcHUDStarmap::EntryUnderMouse(float x, float y) const
{
    int best = -1;
    float best_distance = hit_radius;
    for (unsigned i = 0; i < m_draw_list.Count(); ++i) {
        const sDrawEntry& entry = m_draw_list[i];
        // Objects crowded onto their parent give way to it, so a click there does not pick a moon
        // whose icon has faded out.
        if (Distance(entry.m_offset_x, entry.m_offset_y) < least_parent_distance) {
            continue;
        }
        const float d = Distance(entry.m_x - x, entry.m_y - y);
        if (d <= best_distance) {
            best_distance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void qcHUDStarmap::DrawSystemChart()
{
    E& engine = E::Instance();
    engine.SetLineFadeWidth(1.5f);
    engine.SetLineWidth(0.5f);
    engine.SetTextureImage(nullptr);
    engine.SetBlend(E::B_AlphaPlusOne);
    // The route comes first because IsOnRoute reads it for every object, and the records before
    // the mouse test, which searches the draw list.
    BuildRoute();
    BuildRecords();
    float mx = 0, my = 0;
    const int under_mouse = MouseFromCentre(mx, my) ? EntryUnderMouse(mx, my) : -1;
    const qcGeography* highlighted = HighlightedGeography();
    {
        // The inner scope makes the run end its last batch before DrawOrbits begins.
        cSpriteRun sprites;
        for (unsigned i = 0; i < m_draw_list.Count(); ++i) {
            const sDrawEntry& entry = m_draw_list[i];
            DrawObject(entry,
                       entry.m_p_object == highlighted || entry.m_p_object == m_p_parent ||
                           static_cast<int>(i) == under_mouse,
                       sprites);
        }
    }
    DrawOrbits();
    DrawLinks();
    DrawRingLines();
    const float ox = Owner()->ScreenWidth() / 2, oy = Owner()->ScreenHeight() / 2;
    const qcShip* ship = qcPlayerPilot::Instance() ? qcPlayerPilot::Instance()->Ship() : nullptr;
    // Neither DrawRoute nor DrawContacts sets a colour, so this red is meant for them as well as
    // for the ship.
    engine.SetColour(red);
    engine.SetAlpha(1);
    if (ship && ship->World() == m_p_system) {
        DrawMapSprite(ScreenX(ship->Position().x) + ox, ScreenY(ship->Position().z) + oy, sprite_player);
    }
    DrawRoute();
    DrawContacts();
}

void qcHUDStarmap::BuildRecords()
{
    m_draw_list.Clear(false);
    m_circles.Clear(false);
    m_tangents.Clear(false);
    m_ring_lines.Clear(false);
    // The slots refer to circles by index, so they must be emptied along with the circle list. The
    // table keeps its size for the next frame.
    std::fill(m_circle_slots.begin(), m_circle_slots.end(), 0u);
    for (unsigned index = 1; index < m_geography.Count(); ++index) {
        qcGeography* object = m_geography[index];
        // Null entries, objects hidden on the map and those without a parent all leave p null and
        // get no record.
        const qcGeography* p = object && object->IsVisibleOnMap() ? ParentOf(*object) : nullptr;
        if (!p) {
            continue;
        }
        const float x = ScreenX(object->Position().x), y = ScreenY(object->Position().z);
        const float px = ScreenX(p->Position().x), py = ScreenY(p->Position().z);
        // The offset from the parent is kept with the position because its length serves as orbit
        // radius, fade distance and picking limit.
        const sDrawEntry entry{x, y, x - px, y - py, object};
        m_draw_list.Add(entry);
        // Lagrange points get no orbit. Each adds a line from its parent to its grandparent
        // instead, if there is one.
        if (object->Type() == qiSim::T_LagrangePoint) {
            const qcGeography* pp = p->GeographyParentIndex() > 0 ? ParentOf(*p) : nullptr;
            if (pp) {
                const float ppx = ScreenX(pp->Position().x), ppy = ScreenY(pp->Position().z);
                // Each end fades by its own distance: with the point 20 pixels from its parent,
                // the parent's end has a brightness of 0.5.
                m_ring_lines.Add(sRingLine{px, py, ppx, ppy, Ramp(Distance(x - px, y - py), 15, 25),
                                           Ramp(Distance(px - ppx, py - ppy), 15, 25)});
            }
        } else {
            AddOrbit(entry, px, py);
        }
    }
}

void qcHUDStarmap::AddOrbit(const sDrawEntry& entry, float px, float py)
{
    const qcHUD* hud = Owner();
    const float radius = Distance(entry.m_offset_x, entry.m_offset_y);
    const float fade = Ramp(radius, 15, 25);
    // Half the screen diagonal, the radius of a circle about the screen centre that encloses the
    // whole screen.
    const float h = Distance(hud->ScreenWidth(), hud->ScreenHeight()) / 2;
    const float d = Distance(px, py);
    // Whether the orbit's line can cross that circle. With h = 1000 and the parent 3000 away, only
    // radii from 2000 to 4000 do; with the parent inside, a radius above 2000 surrounds the screen
    // entirely.
    const bool meets = d <= h ? radius <= 2 * h : d - h <= radius && radius <= d + h;
    if (fade <= 0 || !meets) {
        return;
    }
    const bool highlighted = entry.m_p_object == HighlightedGeography();
    if (radius <= 12 * h) {
        if (sCircle* circle = CircleNear(px, py, radius)) {
            // Orbits that nearly coincide share one circle, which keeps the first one's radius and
            // fade. The highlight is carried over, or a highlighted orbit merged here would look
            // dim.
            circle->m_highlighted = circle->m_highlighted || highlighted;
            return;
        }
        m_circles.Add(sCircle{px, py, radius, fade, highlighted});
        // The circle is already added, so growing the table indexes it too, and in the other
        // branch the new count is its index + 1.
        if (2 * m_circles.Count() > m_circle_slots.Count()) {
            IndexCircles();
        } else {
            CircleSlot(px, py, RadiusBand(radius)) = m_circles.Count();
        }
        return;
    }
    // The line passes through the object at right angles to its offset: (12000, 16000) has length
    // 20000 and gives the direction (-0.8, 0.6). The radius is above 15 here, so the division
    // holds.
    m_tangents.Add(
        sTangent{entry.m_x, entry.m_y, -entry.m_offset_y / radius, entry.m_offset_x / radius, fade, highlighted});
}

// The first circle drawn about the point whose radius is within 2 of this
// one, or null. Circles about one point are more than 2 apart, so a band of
// width 2 holds one at most, and the radius within 2 lies in its own band or
// a neighbour.
qcHUDStarmap::sCircle* qcHUDStarmap::CircleNear(float x, float y, float radius)
{
    // CircleSlot needs at least one slot, and the table is empty until the first circle has been
    // added.
    if (m_circle_slots.Count() == 0) {
        return nullptr;
    }
    const long long band = RadiusBand(radius);
    unsigned first = 0;
    for (long long near = band - 1; near <= band + 1; ++near) {
        const unsigned index = CircleSlot(x, y, near);
        // Slots hold index + 1, so 0 means none. If two bands match, the lower index wins, which
        // gives the same circle as a search of the list from its start.
        if (index != 0 && std::fabs(m_circles[index - 1].m_radius - radius) <= 2 && (first == 0 || index < first)) {
            first = index;
        }
    }
    return first ? &m_circles[first - 1] : nullptr;
}

// The slot of the circle about the point in the band, else the free slot
// where it would go.
unsigned& qcHUDStarmap::CircleSlot(float x, float y, long long band)
{
    // Adding zero makes -0 the +0 it equals.
    const float cx = x + 0.0f, cy = y + 0.0f;
    // The raw bits of the coordinates are hashed and later compared exactly. That suffices because
    // orbits about one parent get their centre from the same calculation.
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &cx, sizeof cx);
    std::memcpy(&bits[1], &cy, sizeof cy);
    std::uint64_t hash = (std::uint64_t{bits[0]} << 32 | bits[1]) * 0x9E3779B97F4A7C15ull;
    hash ^= static_cast<std::uint64_t>(band) * 0xC2B2AE3D27D4EB4Full;
    // Folds the high bits into the low ones, as the mask keeps only the low bits.
    hash ^= hash >> 29;
    // Masking works only for a power of two, which IndexCircles ensures by doubling from 16.
    const unsigned mask = m_circle_slots.Count() - 1;
    // Steps on to the next slot after a collision and wraps at the end. The loop ends because the
    // table is at most half full, so a free slot exists.
    for (unsigned slot = static_cast<unsigned>(hash) & mask;; slot = (slot + 1) & mask) {
        unsigned& at = m_circle_slots[slot];
        if (at == 0) {
            return at;
        }
        const sCircle& circle = m_circles[at - 1];
        if (circle.m_x == x && circle.m_y == y && RadiusBand(circle.m_radius) == band) {
            return at;
        }
    }
}

void qcHUDStarmap::IndexCircles()
{
    // Starts from the current size, so the table never shrinks. Nine circles need 18 slots, which
    // takes a table of 16 to 32.
    unsigned slots = std::max(16u, m_circle_slots.Count());
    while (slots < 2 * m_circles.Count()) {
        slots *= 2;
    }
    m_circle_slots.SetSize(slots);
    // A new size changes the mask and with it each circle's slot, so the old contents are dropped
    // and all circles entered anew.
    std::fill(m_circle_slots.begin(), m_circle_slots.end(), 0u);
    for (unsigned i = 0; i < m_circles.Count(); ++i) {
        const sCircle& circle = m_circles[i];
        CircleSlot(circle.m_x, circle.m_y, RadiusBand(circle.m_radius)) = i + 1;
    }
}

void qcHUDStarmap::DrawOrbits() const
{
    E& engine = E::Instance();
    const qcHUD* hud = Owner();
    const float ox = hud->ScreenWidth() / 2, oy = hud->ScreenHeight() / 2;
    const float h = Distance(hud->ScreenWidth(), hud->ScreenHeight()) / 2;
    engine.SetTextureImage(nullptr);
    // This amber also colours DrawLinks and DrawRingLines, which set none themselves.
    engine.SetColour(amber);
    for (const sCircle& circle : m_circles) {
        engine.SetAlpha(circle.m_fade * (circle.m_highlighted ? 0.7f : 0.2f));
        engine.DrawCircle(circle.m_x + ox, circle.m_y + oy, circle.m_radius);
    }
    for (const sTangent& line : m_tangents) {
        // No point of the screen is farther from the line's point than its distance from the
        // centre plus h, so both ends lie off screen. At 500 pixels with h = 1000, 1500 would do
        // and this gives 1650 * 4 / 3 = 2200.
        const float half = (2 * Distance(line.m_x, line.m_y) + h) * 1.1f;
        engine.SetAlpha(line.m_fade * (line.m_highlighted ? 0.7f : 0.2f));
        engine.DrawLine(line.m_x - line.m_dx * half + ox, line.m_y - line.m_dy * half + oy,
                        line.m_x + line.m_dx * half + ox, line.m_y + line.m_dy * half + oy, 1, 1);
    }
}

void qcHUDStarmap::DrawLinks() const
{
    E& engine = E::Instance();
    const float ox = Owner()->ScreenWidth() / 2, oy = Owner()->ScreenHeight() / 2;
    engine.SetLineFadeWidth(2);
    engine.SetLineWidth(1);
    // Null outside the destination choice, so that no link is taken for the picked one.
    const qcLagrangePointWaypoint* chosen =
        m_state == S_Destination && m_highlighted_destination < m_destinations.Count()
            ? m_destinations[m_highlighted_destination].m_p_point
            : nullptr;
    for (const sLink& link : m_links) {
        const qcLagrangePointWaypoint& a = *link.m_p_point;
        const qcLagrangePointWaypoint& b = *link.m_p_destination;
        // Links that touch the route are left out, and DrawRoute draws the route's own legs in
        // their place.
        if (!a.IsVisibleOnMap() || !b.IsVisibleOnMap() || IsOnRoute(a) || IsOnRoute(b)) {
            continue;
        }
        float alpha = 0.3f;
        if (m_state == S_Destination) {
            // Matches the link in either direction, since the examined point may be stored at
            // either end.
            const bool picked = (&a == m_p_examined && &b == chosen) || (&b == m_p_examined && &a == chosen);
            alpha = picked ? 1.0f : 0.3f;
        } else if (a.World() == b.World()) {
            continue;
        }
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // ScreenPoint places an end in another system far out, so the link runs off the chart
        // towards that system.
        ScreenPoint(a, x0, y0);
        ScreenPoint(b, x1, y1);
        engine.SetAlpha(alpha);
        engine.DrawLine(x0 + ox, y0 + oy, x1 + ox, y1 + oy, 1, 1);
    }
}

void qcHUDStarmap::DrawRingLines() const
{
    E& engine = E::Instance();
    const float ox = Owner()->ScreenWidth() / 2, oy = Owner()->ScreenHeight() / 2;
    // The brightness comes from the fades at the two ends alone. Line widths are those DrawLinks
    // has set.
    engine.SetAlpha(1);
    for (const sRingLine& line : m_ring_lines) {
        engine.DrawLine(line.m_x0 + ox, line.m_y0 + oy, line.m_x1 + ox, line.m_y1 + oy, line.m_fade0, line.m_fade1);
    }
}

// Legs between two other systems have no place on this chart.
void qcHUDStarmap::DrawRoute() const
{
    // The first leg starts at the player's ship, the later ones at the previous route point.
    const qiSim* from = qcPlayerPilot::Instance() ? qcPlayerPilot::Instance()->Ship() : nullptr;
    if (!from || m_route.Count() == 0) {
        return;
    }
    E& engine = E::Instance();
    const float ox = Owner()->ScreenWidth() / 2, oy = Owner()->ScreenHeight() / 2;
    engine.SetLineWidth(2);
    engine.SetLineFadeWidth(2);
    for (const qiSim* to : m_route) {
        if (from->World() == m_p_system || to->World() == m_p_system) {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ScreenPoint(*from, x0, y0);
            ScreenPoint(*to, x1, y1);
            engine.DrawLine(x0 + ox, y0 + oy, x1 + ox, y1 + oy, 1, 1);
        }
        // Moves on even after a skipped leg, or the next one would start from the wrong point.
        from = to;
    }
}

void qcHUDStarmap::DrawContacts() const
{
    const qcHUD* hud = Owner();
    E& engine = E::Instance();
    const float ox = hud->ScreenWidth() / 2, oy = hud->ScreenHeight() / 2;
    const double turn = std::fmod(KnTimeWin32::GameTime() * 0.00033333333, 1.0);
    const float angle = static_cast<float>(2 * KMathPi * turn);
    // The corners lie on a square 25 pixels wide at any zoom, turning once in about 3000 units of
    // game time.
    const float c = std::cos(angle) * 12.5f, s = std::sin(angle) * 12.5f;
    for (const qcHUD::sContactInfo& info : hud->Contacts()) {
        const qiSim* sim = info.m_p_sim;
        if (!sim || sim->World() != m_p_system || (sim->SensorType() != 3 && sim->SensorType() != 4)) {
            continue;
        }
        const float x = ScreenX(sim->Position().x) + ox, y = ScreenY(sim->Position().z) + oy;
        // Five points for four lines: the first corner is repeated to close the square.
        const float corners[] = {x + c - s, y + s + c, x - c - s, y - s + c, x - c + s,
                                 y - s - c, x + c + s, y + s - c, x + c - s, y + s + c};
        engine.DrawLines(corners, 4);
    }
}

void qcHUDStarmap::DrawObject(const sDrawEntry& entry, bool highlighted, cSpriteRun& sprites) const
{
    const float s = Distance(entry.m_offset_x, entry.m_offset_y);
    // Icons appear before labels as the chart zooms in: at 40 pixels from the parent the icon has
    // an alpha of about 0.57 and the label 0.2. A highlighted object shows both in full at any
    // distance.
    const float icon_alpha = highlighted ? 1 : Ramp(s, 27, 50);
    const float label_alpha = highlighted ? 1 : Ramp(s, 35, 60);
    const float x = entry.m_x + Owner()->ScreenWidth() / 2, y = entry.m_y + Owner()->ScreenHeight() / 2;
    E& engine = E::Instance();
    engine.SetColour(IsOnRoute(*entry.m_p_object) ? red : amber);
    // Looked up only for a visible icon; 0 means there is none to draw.
    const int icon = icon_alpha > 0 ? ContactIcon(*entry.m_p_object) : 0;
    if (icon_alpha > 0) {
        engine.SetAlpha(icon_alpha);
        if (icon) {
            sprites.Draw(x, y, icon);
        }
        if (highlighted) {
            sprites.Draw(x, y, sprite_highlight);
        }
    }
    // A nameless object has no label to draw, and its icons run on.
    const KcString& name = m_names[static_cast<unsigned>(entry.m_p_object->GeographyIndex())];
    if (label_alpha > 0 && !name.IsEmpty()) {
        // True when this object has just drawn a sprite, whose texture then stays set for the
        // text. Otherwise the texture is cleared. Either way the batch must end before the text
        // begins.
        if (icon || (icon_alpha > 0 && highlighted)) {
            sprites.Close();
        } else {
            sprites.Reset();
        }
        engine.SetAlpha(label_alpha);
        DrawText(0, highlighted ? 2 : 0, x, y + 16, name, A_Centre, VA_Top);
        engine.SetTextureImage(nullptr);
    }
}
