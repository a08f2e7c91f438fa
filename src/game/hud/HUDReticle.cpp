/*
 * Draws the reticle at the centre of the screen: hull arc, speed or LDS gauge, current target with
 * its lead marker, and a ring of status icons. Render moves the origin to the screen centre, so
 * the drawing methods work in offsets from it and screen positions have half the width and height
 * taken off first. State that lasts between frames is the name ticker, the cross's spin, the ring
 * of lead samples and the icons' hold times. The static functions at the end turn raw values into
 * text, gauge fractions and dot counts.
 */
#include "game/hud/HUDReticle.h"

#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Capacitor.h"
#include "game/systems/Gun.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/WeaponLink.h"
#include "game/universe/Region.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

KM_DEFINE_CLASS(qcHUDReticle, qiHUDOverlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;
typedef KcGenericVector<float> tVector;

constexpr float quarter_turn = KMathPi / 2;
constexpr float eighth_turn = KMathPi / 4;
// Depth given to the gauge triangles' vertices.
constexpr float reticle_depth = 0.1f;

constexpr int sprite_reticle = 86;
constexpr int sprite_gauge = 91;
constexpr int sprite_needle = 19;
constexpr int sprite_dot = 20;
constexpr int sprite_pointer = 35;
constexpr int sprite_cross_hostile = 89;
constexpr int sprite_cross_friendly = 88;
constexpr int sprite_cross_place = 90;
constexpr int sprite_unknown_overlay = 48;
constexpr int sprite_place_overlay = 46;
constexpr int sprite_off_screen_hostile = 45;
constexpr int sprite_off_screen_friendly = 44;
constexpr int sprite_crosshair = 32;
constexpr int sprite_lds_inhibited = 26;
constexpr int sprite_lds = 25;
constexpr int sprite_docked = 27;
constexpr int sprite_lateral_thrust = 29;
constexpr int sprite_lateral_control = 28;

constexpr float gauge_extent = 85.5f;
constexpr float speed_extent = 84.5f;
// Negative, so that at angle 0 the needle sits to the left of the centre, and negative angles
// carry it up towards the top.
constexpr float needle_radius = -80.0f;
constexpr float pointer_radius = 53.0f;
// The square of 73, compared with a squared distance to spare a root.
constexpr float near_centre_squared = 5329.0f;
constexpr float overspeed = 1.001001f;
constexpr float flash_period = 1.4f;
constexpr float least_lds_speed = 1000.0f;
constexpr float least_demand = 1e-6f;
// The square of 50 km, the farthest target that gets a lead.
constexpr float lead_reach_squared = 2.5e9f;
constexpr float dot_radius = 18.0f;
constexpr unsigned dot_count = 24;
constexpr float gauge_hold = 2.0f;
constexpr unsigned friendly = 3;
constexpr unsigned text_x = 82;
constexpr float ticker_cells = 12;
constexpr float ticker_gap_cells = 4;

// The values index both icon_places and m_icons, so the order must match the table. UpdateIcons
// also clears whatever comes before I_Heat on each update, so an icon that keeps a hold time must
// not be placed ahead of it.
enum eIcon : unsigned
{
    I_Approach,
    I_Formate,
    I_Pursuit,
    I_Dock,
    I_LDS,
    I_Thrust,
    I_Capsule,
    I_Heat,
    I_Reactor,
    I_Signature,
    I_Missiles
};

// Where an icon sits on the ring: the angle is in units of pi, clockwise from the top, and the
// radius is measured from the screen centre.
struct sIconPlace
{
    float m_angle;
    float m_radius;
    int m_sprite;
    // Held by address, which can be taken before the colour itself is initialised; the constructor
    // copies the value.
    const KcColour* m_p_colour;
    unsigned m_options;
};

const sIconPlace icon_places[qcHUDReticle::icon_count] = {
    {-0.125f, 150, 21, &K::amber, 11},     {-0.1875f, 150, 22, &K::amber, 11},     {-0.25f, 150, 23, &K::amber, 11},
    {-0.3125f, 150, 24, &K::amber, 11},    {-0.125f, 110, 25, &K::hud_colour, 11}, {-0.375f, 110, 27, &K::amber, 13},
    {0.125f, 103, 30, &K::hud_colour, 11}, {1.0f, 103, 62, &K::amber, 9},          {0.875f, 103, 63, &K::amber, 9},
    {0.75f, 103, 64, &K::amber, 9},        {0.375f, 103, 78, &K::red, 9}};

// Autopilot mode to the icon that shows it, -1 for none.
const int autopilot_icons[] = {-1, I_Formate, I_Approach, I_Dock, I_Pursuit, I_Approach, I_Approach, I_Approach};

// NaN fails the first comparison and comes out as low, so callers get a value within the range for
// any input.
float Clamp(float x, float low, float high)
{
    return x > low ? (x < high ? x : high) : low;
}

// A sprite batch of the texture of the sprite given, drawn by `draw`.
template<typename F>
void Sprites(int sprite, F draw)
{
    // The batch is bound to one texture, so whatever draw emits has to come from the same texture
    // as the sprite given.
    K::BeginSprites(true, K::Sprite(sprite).m_texture);
    draw();
    E::Instance().End();
}

void DrawReticleSprite(float x, float y, int sprite)
{
    Sprites(sprite, [=] { K::DrawSprite(x, y, sprite, 0, 0); });
}

// The sprite as if drawn at (radius, 0) and turned about the centre.
void DrawTurned(int sprite, float radius, float angle)
{
    // The sine is negated because screen y grows downwards; positive angles therefore turn
    // anticlockwise. A radius of 53 at a quarter turn lands at (0, -53), straight up.
    K::DrawSprite(radius * std::cos(angle), -radius * std::sin(angle), sprite, 0, angle);
}

// A triangle of the gauge quadrant's texture, each corner's texel found from
// its distance along either axis from the centre.
void DrawGaugeTriangle(const float (&corners)[3][2])
{
    const K::sSprite& s = K::Sprite(sprite_gauge);
    E& engine = E::Instance();
    // The vertices take their colour and alpha from the engine's current state, so callers set the
    // colour before calling.
    const E::sVertexState state = engine.State().m_vertex;
    K::BeginSprites(true, s.m_texture);
    E::sVertex* v = engine.AppendVertices(3);
    for (unsigned i = 0; i < 3; ++i) {
        // Taking absolute values mirrors the one textured quadrant into the other three, so the
        // same sprite serves the hull arc at lower right and the speed gauges on the left.
        const float u = std::fabs(corners[i][0]) / gauge_extent, t = std::fabs(corners[i][1]) / gauge_extent;
        v[i] = E::sVertex{corners[i][0],
                          corners[i][1],
                          reticle_depth,
                          {state.m_r, state.m_g, state.m_b, state.m_alpha, s.m_left + u * (s.m_right - s.m_left),
                           s.m_top + t * (s.m_bottom - s.m_top)}};
    }
    engine.End();
}

tVector Forward(const qcShip& ship)
{
    tVector forward(0, 0, 1);
    forward *= KcGenericMatrix3x3<float>(ship.Orientation());
    return forward;
}

// The gun that aims for the current weapon: itself, or the first of its
// link group.
qiGun* CurrentGun(const qcPlayerPilot& pilot)
{
    // The result is null when no weapon is found, or when the weapon or the first of its group is
    // not a gun; FindLead then reports no lead.
    KcObject* weapon = KcRegistry::Instance().FindInstance(pilot.CurrentWeapon());
    if (weapon && weapon->IsKindOf(qcWeaponLink::StaticClass())) {
        weapon = static_cast<qcWeaponLink*>(weapon)->FirstWeapon();
    }
    return weapon && weapon->IsKindOf(qiGun::StaticClass()) ? static_cast<qiGun*>(weapon) : nullptr;
}
}  // namespace

qcHUDReticle::qcHUDReticle() : m_name_ticker(0, ticker_cells * Font(0).m_cell_width)
{
    SetVisibilityMask(3);
    for (unsigned i = 0; i < icon_count; ++i) {
        const sIconPlace& place = icon_places[i];
        sStatusIcon& icon = m_icons[i];
        icon.m_sprite = place.m_sprite;
        icon.m_angle = place.m_angle * KMathPi;
        icon.m_radius = place.m_radius;
        // The sine gives x and the negated cosine y, so angle 0 is straight up. The LDS icon, at
        // -0.125 and radius 110, lands at (-43, -102) after rounding down to whole units.
        icon.m_x = std::floor(std::sin(icon.m_angle) * icon.m_radius);
        icon.m_y = std::floor(-std::cos(icon.m_angle) * icon.m_radius);
        icon.m_colour = *place.m_p_colour;
        icon.m_options = place.m_options;
    }
    // Empty history counts as the centre, so the first lead markers start near it and move
    // outwards as real samples replace the zeros.
    for (tVector& sample : m_lead_samples) {
        sample = tVector(0, 0, 0);
    }
}

void qcHUDReticle::Render()
{
    qcHUD* hud = Owner();
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    // The flag waits for a frame the reticle is drawn in.
    if (!hud || hud->IsMenuOpen() || !ship) {
        return;
    }
    if (TargetChanged()) {
        // Clears only the target flag; the sub-target flag is passed back as it was. The ticker's
        // text is set here and not on each frame, and becomes empty when there is no target.
        SetTargetChanged(false, SubTargetChanged());
        const qiSim* target = hud->Target().m_info.m_p_sim;
        m_name_ticker.SetText(target ? hud->Target().m_info.m_name : KcString());
    }
    const float w = hud->ScreenWidth() / 2, h = hud->ScreenHeight() / 2;
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    E& engine = E::Instance();
    engine.Push(E::D_All);
    E::tMatrix centre(KIdentity);
    // Everything up to the Pop is drawn relative to the screen centre through this translation.
    centre.m30 = w;
    centre.m31 = h;
    engine.ConcatenateTransform(centre);

    SetColour(hud_colour, 1);
    DrawReticleSprite(0, 0, sprite_reticle);
    DrawHullArc(hud->ShipStatus().m_hull);
    const qcLDSDrive* lds = ship->LDSDrive();
    // DrawLDSGauge dereferences the drive without a test, so it may be called only once the drive
    // is known to exist.
    if (lds && lds->IsEngaged()) {
        DrawLDSGauge(*ship);
    } else {
        DrawSpeedGauge(*ship, *pilot);
    }
    if (hud->Target().m_info.m_p_sim) {
        DrawTarget(*ship, *pilot, w, h, dt);
    }
    // Choosing the icons comes before drawing them, since DrawIcons only reads what was stored.
    UpdateIcons(*ship, *pilot, dt);
    DrawIcons();
    engine.Pop();
}

// ---- Own ship ----

// A fan from straight down sweeping towards straight right as the hull
// fills.
void qcHUDReticle::DrawHullArc(float hull) const
{
    // The whole arc covers a quarter turn. Up to half hull a single triangle is enough, its last
    // corner sliding along the bottom edge: hull 0.25 puts it at 85.5 * tan(22.5 degrees), about
    // 35.4.
    const float f = Clamp(hull, 0, 1) * quarter_turn;
    SetColour(HealthColour(hull), 0.65f);
    const float e = gauge_extent;
    if (f <= eighth_turn) {
        DrawGaugeTriangle({{0.5f, 0.5f}, {0.5f, e}, {e * std::tan(f), e}});
        return;
    }
    DrawGaugeTriangle({{0.5f, 0.5f}, {0.5f, e}, {e, e}});
    // Past half hull the first triangle is full and the second climbs the right edge: hull 0.75
    // puts its last corner at y of about 50.1, and full hull at 0.
    DrawGaugeTriangle({{0.5f, 0.5f}, {e, e}, {e, e * (1 - std::tan(f - eighth_turn))}});
}

void qcHUDReticle::DrawSpeedGauge(const qcShip& ship, const qcPlayerPilot& pilot) const
{
    // Signed speed along the nose: sideways drift does not count, and flying backwards gives a
    // negative value.
    const float v = ship.Velocity().Dot(Forward(ship));
    const float top = ship.MaxSpeed(false).z;
    const float f = SpeedFraction(v, top);
    // True in the second half of each 1.4 second cycle, so an overspeeding gauge alternates 0.7
    // seconds of amber with 0.7 of red.
    const bool red_phase = std::fmod(qiHUDElement::GameSeconds(), flash_period) >= flash_period / 2;
    SetColour(IsOverspeed(v, top) && red_phase ? KcColour::Red() : amber, 0.3f + 0.4f * std::fabs(f));
    const float e = speed_extent;
    // The wedge opens from straight left, upwards for forward speed and downwards for reverse.
    // Half of top speed puts the moving corner about 35 units up, full speed the whole 84.5.
    DrawGaugeTriangle({{0.5f, 0.5f}, {-e, 0.5f}, {-e, -e * std::tan(f * eighth_turn)}});

    SetColour(hud_colour, 1);
    DrawText(0, 2, -100, 0, FormatSpeed(v), A_Right, VA_Middle);

    // The needle shows what the pilot demands, so it is left out while an AI pilot or the
    // autopilot is flying.
    if (ship.AIPilot() || pilot.AutopilotEngaged()) {
        return;
    }
    const qiPilot::sYoke& yoke = ship.Yoke();
    const qcLDSDrive* lds = ship.LDSDrive();
    float needle = yoke.m_throttle * top;
    const KcColour red = KcColour::Red();
    const KcColour* colour = &amber;
    // The warm-up takes precedence over direct thrust, and direct thrust over the throttle. The
    // first two put the needle at a full stop of the gauge whatever the throttle is set to.
    if (lds && lds->IsWarmingUp()) {
        needle = top;
        colour = &hud_colour;
    } else if (std::fabs(yoke.m_direct_thrust) >= least_demand) {
        needle = yoke.m_direct_thrust > 0 ? top : -top;
        colour = &red;
    }
    SetColour(*colour, 1);
    // The needle's travel matches the wedge: an eighth of a turn up for full forward, the same
    // down for full reverse.
    const float turn = -eighth_turn * SpeedFraction(needle, top);
    Sprites(sprite_needle, [turn] { DrawTurned(sprite_needle, needle_radius, turn); });
}

// The wedge grows from 10:30 towards 12 o'clock as the LDS speed rises.
void qcHUDReticle::DrawLDSGauge(const qcShip& ship) const
{
    const qcLDSDrive& lds = *ship.LDSDrive();
    const float c = LDSFraction(lds.Speed(), lds.MaximumSpeed());
    SetColour(hud_colour, 0.4f + 0.6f * c);
    const float e = speed_extent;
    // At fraction 0 the last two corners coincide and nothing shows; at 0.5 the moving corner is
    // at x of about -35, and at 1 it is straight above the centre.
    DrawGaugeTriangle({{0.5f, 0.5f}, {-e, -e}, {-e * std::tan((1 - c) * eighth_turn), -e}});
    SetColour(hud_colour, 1);
    // The needle marks the target speed on the same scale, starting where the ordinary speed gauge
    // ends, an eighth of a turn above straight left.
    const float turn = -(1 + LDSFraction(lds.TargetSpeed(), lds.MaximumSpeed())) * eighth_turn;
    Sprites(sprite_needle, [turn] { DrawTurned(sprite_needle, needle_radius, turn); });
}

// ---- Current target ----

void qcHUDReticle::DrawTarget(const qcShip& ship, const qcPlayerPilot& pilot, float w, float h, float dt)
{
    const qcHUD::sTargetCache& target = Owner()->Target();
    const qcHUD::sContactInfo& info = target.m_info;
    sLead lead;
    const qiSim::eSensorType sensor = info.m_p_sim->SensorType();
    if (sensor == 1 || sensor == 2) {
        // A selected sub-target takes over the aim from the ship or object it belongs to.
        const KcObject* aim = target.m_p_sub_target ? target.m_p_sub_target : info.m_p_sim;
        lead = FindLead(pilot, *aim, w, h);
    }
    // A sample goes in whether or not there is a solution, and before the marker is read below.
    // Skipping the frames without one would leave stale offsets in the mean when the lead comes
    // back.
    SampleLead(lead.m_found ? lead.m_offset : tVector(0, 0, 0));

    SetColour(info.m_colour, 1);
    if (target.m_p_sub_target && target.m_sub_target_on_screen) {
        const float sx = target.m_sub_target_screen.x - w, sy = target.m_sub_target_screen.y - h;
        DrawReticleSprite(sx, sy, qiHUDElement::sprite_sub_target);
    }
    const float x = info.m_screen.x - w, y = info.m_screen.y - h;
    // Decides where the name goes: in the text block when near the centre, otherwise beside the
    // marker if the target is on screen. The ticker is thus drawn at most once a frame.
    const bool near = IsNearCentre(x, y, info.m_on_screen);
    if (near) {
        DrawCentreCross(ship, dt);
        const int sprite = info.m_unknown                          ? qiHUDElement::sprite_unknown
                           : info.m_type == qiSim::T_Waypoint      ? qiHUDElement::sprite_waypoint
                           : info.m_type == qiSim::T_LagrangePoint ? qiHUDElement::sprite_lagrange
                                                                   : 0;
        SetColour(info.m_colour, 1);
        DrawReticleSprite(x, y, sprite);
    } else {
        // A point behind the camera projects mirrored through the centre, so both axes are flipped
        // for the pointer. The marker gets the unflipped values because it does the same flip
        // itself.
        const bool behind = info.m_screen.z < 0;
        const float px = behind ? -x : x, py = behind ? -y : y;
        Sprites(sprite_pointer, [px, py] { DrawTurned(sprite_pointer, pointer_radius, std::atan2(-py, px)); });
        DrawTargetMarker(x, y, behind, w, h);
    }
    DrawTextBlock(ship, near);
    if (!lead.m_found) {
        return;
    }
    const tVector marker = LeadMarker();
    // Out of the fire arc the crosshair turns once every three seconds and is spread wider; within
    // it, it stops upright and closes in.
    const float angle =
        lead.m_in_fire_arc
            ? 0
            : std::fabs(static_cast<float>(std::fmod(qiHUDElement::GameSeconds() / 3, 1.0))) * 2 * KMathPi;
    const float spread = lead.m_in_fire_arc ? 20 : 30;
    const bool alternate = !lead.m_in_range;
    SetColour(info.m_colour, 1);
    Sprites(sprite_crosshair, [&] { DrawCrosshair(marker.x, marker.y, angle, spread, alternate); });
}

void qcHUDReticle::DrawCentreCross(const qcShip& ship, float dt)
{
    const qcHUD::sContactInfo& info = Owner()->Target().m_info;
    // Places are dealt with first, so the contact is not read for them.
    if (qiHUDElement::IsPlace(info.m_type)) {
        Sprites(sprite_cross_place, [] { DrawCorners(0, 0, sprite_cross_place, 0); });
        return;
    }
    // An unknown target gets the turning cross below whatever its disposition, so the display does
    // not give it away.
    if (!info.m_unknown && info.m_p_contact->m_disposition >= friendly) {
        Sprites(sprite_cross_friendly, [] { DrawCorners(0, 0, sprite_cross_friendly, 0); });
        return;
    }
    // Turns faster the faster the range closes.
    tVector d = info.m_p_contact->m_relative_position;
    const float length = d.Length();
    // Guards the division for a target at the ship's own position; the closing speed is then 0 and
    // the cross stands still.
    d = length > 0 ? d / length : tVector(0, 0, 0);
    // The ship's speed towards the target less the target's speed in the same direction: positive
    // while the range shrinks, negative while it grows, which turns the cross back.
    const float closing = ship.Velocity().Dot(d) - info.m_p_sim->Velocity().Dot(d);
    // The rate reaches its limit of a quarter turn a second at a closing speed of 5000; at 1000 it
    // is 18 degrees a second. Scaling by dt keeps it independent of the frame rate.
    m_spin -= Clamp(0.0002f * closing, -1, 1) * dt * quarter_turn;
    const float spin = m_spin;
    Sprites(sprite_cross_hostile, [spin] {
        for (unsigned k = 0; k < 4; ++k) {
            DrawSprite(0, 0, sprite_cross_hostile, 0, spin + static_cast<float>(k) * quarter_turn);
        }
    });
}

void qcHUDReticle::DrawTargetMarker(float x, float y, bool behind, float w, float h)
{
    const qcHUD::sContactInfo& info = Owner()->Target().m_info;
    if (behind) {
        x = -x;
        y = -y;
    }
    if (info.m_on_screen) {
        m_name_ticker.Draw(1, std::floor(x) + 14, std::floor(y) - 4);
    } else {
        const float length = std::sqrt(x * x + y * y);
        // Pushes the marker out to a circle through the corners of a square of half width w, then
        // clamps it to the screen edges. With w 512 and h 384, (1000, 500) scales to about (648,
        // 324) and ends at (512, 324). A zero length leaves it at the centre.
        const float scale = length > 0 ? std::sqrt(2.0f) * w / length : 0;
        x = Clamp(x * scale, -w, w);
        y = Clamp(y * scale, -h, h);
    }
    int base = 0, overlay = 0;
    // Unknown is tested first, so such a target shows neither its type nor its disposition. A
    // known contact that is on screen and not one of these places leaves both sprites at 0.
    if (info.m_unknown) {
        base = qiHUDElement::sprite_unknown;
        overlay = sprite_unknown_overlay;
    } else if (info.m_type == qiSim::T_Waypoint) {
        base = qiHUDElement::sprite_waypoint;
        overlay = sprite_place_overlay;
    } else if (info.m_type == qiSim::T_LagrangePoint) {
        base = qiHUDElement::sprite_lagrange;
        overlay = sprite_place_overlay;
    } else if (!info.m_on_screen) {
        base = info.m_p_contact->m_disposition >= friendly ? sprite_off_screen_friendly : sprite_off_screen_hostile;
    }
    SetColour(info.m_colour, 1);
    DrawReticleSprite(x, y, base);
    DrawReticleSprite(x, y, overlay);
}

// Hull, name, range and speed, to the right of the centre.
void qcHUDReticle::DrawTextBlock(const qcShip& ship, bool with_ticker)
{
    const qcHUD::sTargetCache& target = Owner()->Target();
    const qcHUD::sContactInfo& info = target.m_info;
    const sFont& small = Font(0);
    const sFont& large = Font(1);
    const float height = 2 * small.m_line_height + large.m_line_height;
    const float bx = text_x;
    // Half the height of the three lines goes above the centre; rounding down keeps the text on
    // whole units.
    float y = std::floor(-height / 2);
    // Objects without hit points have no hull to show, and for an unknown target the hull is
    // withheld.
    if (info.m_p_sim->MaxHitPoints() > 0 && !info.m_unknown) {
        SetColour(HealthColour(target.m_hull), 1);
        BeginSprites(true, 0);
        DrawVerticalSegmentBar(bx, y - 4, std::floor(height), target.m_hull);
        E::Instance().End();
        SetColour(info.m_colour, 1);
        KcString percentage;
        percentage.Format("%03d", target.m_hull_percentage);
        DrawText(0, 2, bx + 9, y, percentage, A_Left, VA_Top);
    }
    SetColour(info.m_colour, 1);
    if (with_ticker) {
        m_name_ticker.Draw(2, bx + 9 + ticker_gap_cells * small.m_cell_width, y);
    }
    y += std::floor(small.m_line_height);
    // Positions in different worlds cannot be compared, so the range and speed lines are replaced
    // by a message.
    if (info.m_p_sim->World() != ship.World()) {
        DrawText(1, 2, bx - 1, y, StatusText(S_OutOfSystemRange), A_Left, VA_Top);
        return;
    }
    DrawText(1, 2, bx - 1, y, FormatRange(target.m_distance), A_Left, VA_Top);
    y += std::floor(large.m_line_height);
    float speed_x = bx;
    const qcLDSDrive* lds = info.m_p_ship ? info.m_p_ship->LDSDrive() : nullptr;
    if (lds && lds->IsEngaged()) {
        DrawText(0, 2, bx, y, KcLocalisedText::Instance().Field("hud_lds", 0), A_Left, VA_Top);
        // Makes room for the LDS label, which shares the line with the speed.
        speed_x += std::floor(ticker_gap_cells * small.m_cell_width);
    }
    const float speed = info.m_p_sim->Velocity().Length();
    if (speed > 0) {
        KcString text = FormatDistance(speed);
        // The distance text is reused for a speed: one ending in k still lacks its m, so 1.2k
        // becomes 1.2km/s, while other text only has the time added.
        const bool thousands = text.Length() > 0 && text[text.Length() - 1] == 'k';
        text += thousands ? "m/s" : "/s";
        DrawText(0, 2, speed_x, y, text, A_Left, VA_Top);
    }
}

// ---- Lead ----

qcHUDReticle::sLead qcHUDReticle::FindLead(const qcPlayerPilot& pilot, const KcObject& target, float w, float h) const
{
    sLead lead;
    qiGun* gun = CurrentGun(pilot);
    qcDirector* director = qcDirector::Instance();
    const qcShip* own = gun ? gun->Ship() : nullptr;
    if (!gun || !director || !own || !own->World()) {
        return lead;
    }
    tVector position, velocity;
    gun->FindLocalTarget(&target, position, velocity);
    // Relative to the gun, so the length is the range. The negated test turns away NaN as well as
    // targets beyond 50 km.
    if (!(position.LengthSquared() <= lead_reach_squared)) {
        return lead;
    }
    float speed = gun->MuzzleSpeed();
    tVector aim = qiGun::FindAimPoint(position, velocity, speed);
    lead.m_in_range = aim.Length() < gun->Range();
    // The arc test needs the aim point in the gun's own frame, so it must come before the rotation
    // into world axes below. Without aim assist the lead never counts as in the arc, even when it
    // is in range.
    lead.m_in_fire_arc =
        lead.m_in_range && pilot.AimAssist() && qiGun::IsInFireArc(aim, gun->HorizontalArc(), gun->VerticalArc());

    KiSim::tPosition muzzle;
    KiSim::tQuaternion orientation;
    gun->FindWorldMuzzle(muzzle, orientation);
    aim *= KcGenericMatrix3x3<float>(orientation);
    tVector point;
    // Subtracting the graphics focus from the muzzle's system position leaves a difference small
    // enough for floats, to which the rotated aim is added.
    KPositionSubtract(muzzle, own->World()->GraphicsFocus(), point);
    point += aim;
    E& engine = E::Instance();
    // The reticle's own centring transform is in force here, so it is saved, replaced by the
    // camera's for the projection and restored afterwards.
    engine.Push(E::D_TransformGroup);
    director->Apply(director->Camera());
    engine.SetIdentityTransform();
    // The point is converted in place to viewport coordinates, from which the offset below is
    // taken. The range and arc flags stay set even if this fails, so callers test m_found first.
    lead.m_found = engine.TransformWorldToViewportChecked(point);
    engine.Pop();
    lead.m_offset = tVector(point.x - w, point.y - h, 0);
    return lead;
}

// A running mean over the last frames: a lost solution pulls the marker
// towards the centre.
void qcHUDReticle::SampleLead(const tVector& offset)
{
    // Overwrites the oldest sample; the index wraps round at the end of the array.
    m_lead_samples[m_lead_next] = offset;
    m_lead_next = (m_lead_next + 1) % lead_sample_count;
}

tVector qcHUDReticle::LeadMarker() const
{
    tVector sum(0, 0, 0);
    for (const tVector& sample : m_lead_samples) {
        sum += sample;
    }
    // The order of the samples does not matter to a sum, so the ring is read from its start. The
    // factor has to be one over the sample count for this to be a mean.
    return sum * m_lead_smoothing;
}

// ---- Status icons ----

void qcHUDReticle::UpdateIcons(const qcShip& ship, const qcPlayerPilot& pilot, float dt)
{
    // The gauge icons keep their hold times; the others are chosen afresh.
    for (unsigned i = 0; i < I_Heat; ++i) {
        m_icons[i].m_shown = false;
        m_icons[i].m_progress = 0;
    }
    if (const qcLDSDrive* lds = ship.LDSDrive()) {
        sStatusIcon& icon = m_icons[I_LDS];
        icon.m_shown = true;
        icon.m_options = 13;
        icon.m_sprite = sprite_lds;
        // An inhibited or scrambled drive is reported ahead of warm-up and engagement; a drive in
        // none of these states hides the icon again.
        if (ship.IsLDSInhibited() || lds->IsScrambled()) {
            icon.m_sprite = sprite_lds_inhibited;
            float progress = lds->IsScrambled() ? lds->ScrambleStrength() : 0;
            if (const qcLDSIRegion* region = pilot.LDSIRegion()) {
                const KiSim::tPosition& centre = region->Position();
                tVector offset;
                KPositionSubtract(ship.Position(), centre, offset);
                const float d = offset.Length(), r = region->Radius();
                // Progress is the stronger of the scramble and the depth into the region: a
                // quarter of the radius from its centre gives 0.75, and the edge or beyond adds
                // nothing.
                progress = d < r ? std::max(progress, 1 - d / r) : progress;
            }
            icon.m_progress = Clamp(progress, 0, 1);
        } else if (lds->IsWarmingUp()) {
            const float time = lds->WarmUpTime();
            // Grows from 0 to 1 as the remaining time runs down; a warm-up time of zero would
            // otherwise divide by zero.
            icon.m_progress = time > 0 ? Clamp(1 - lds->WarmUpTimeRemaining() / time, 0, 1) : 0;
        } else if (lds->IsEngaged()) {
            icon.m_options = 11;
        } else {
            icon.m_shown = false;
        }
    }
    sStatusIcon& capsule = m_icons[I_Capsule];
    const qcCapsuleDrive* drive = ship.CapsuleDrive();
    if (drive && drive->State() == qcCapacitor::S_Charging && drive->Charge() > 0) {
        capsule.m_shown = true;
        capsule.m_options = 13;
        capsule.m_progress = drive->Capacity() > 0 ? Clamp(drive->Charge() / drive->Capacity(), 0, 1) : 0;
    } else if (pilot.AutopilotAI().Target().CapsuleJumpStage() >= 2) {
        capsule.m_shown = true;
        capsule.m_options = 11;
    }
    if (!pilot.AutopilotEngaged()) {
        sStatusIcon& thrust = m_icons[I_Thrust];
        const qiPilot::sYoke& yoke = ship.Yoke();
        thrust.m_shown = true;
        thrust.m_options = 13;
        // Being attached either way, as a child or with children, takes precedence over lateral
        // thrust and its control mode.
        if (ship.Parent() || ship.Children().Count() > 0) {
            thrust.m_sprite = sprite_docked;
        } else if (yoke.m_lateral != 0 || yoke.m_vertical != 0) {
            thrust.m_sprite = sprite_lateral_thrust;
        } else if (yoke.m_direct_mode == 1) {
            thrust.m_sprite = sprite_lateral_control;
        } else {
            thrust.m_shown = false;
        }
    }
    const unsigned mode = pilot.Autopilot();
    // A mode beyond the table shows no icon instead of reading past its end.
    const int autopilot = mode < std::size(autopilot_icons) ? autopilot_icons[mode] : -1;
    if (autopilot >= 0) {
        m_icons[autopilot].m_shown = true;
    }
    sStatusIcon& missiles = m_icons[I_Missiles];
    missiles.m_shown = Owner()->MissileBlink();
    // One dot of the ring stands for one missile: 6 give a progress of 0.25, which lights 6 of the
    // 24 dots.
    missiles.m_progress = missiles.m_shown ? Clamp(pilot.IncomingMissileCount() / 24.0f, 0, 1) : 0;

    const qcHUD::sShipStatus& status = Owner()->ShipStatus();
    UpdateGaugeIcon(m_icons[I_Heat], status.m_heat, status.m_heat_warning, dt);
    UpdateGaugeIcon(m_icons[I_Reactor], status.m_reactor, status.m_reactor_warning, dt);
    UpdateGaugeIcon(m_icons[I_Signature], status.m_brightness, status.m_bright, dt);
}

// Shown for a while after each change, and all the time with a warning.
void qcHUDReticle::UpdateGaugeIcon(sStatusIcon& icon, float value, bool warning, float dt) const
{
    // An exact comparison, so the smallest change restarts the two-second hold. A warning restarts
    // it on each update, so the icon also lingers for that long after the warning ends.
    if (value != icon.m_last_value || warning) {
        icon.m_last_value = value;
        icon.m_shown = true;
        icon.m_hold_time = gauge_hold;
    } else if (icon.m_hold_time > 0) {
        icon.m_shown = true;
        icon.m_hold_time -= dt;
    } else {
        icon.m_shown = false;
    }
    icon.m_progress = icon.m_shown ? value : 0;
    icon.m_colour = warning ? red : amber;
    icon.m_options = warning ? 13 : 9;
}

void qcHUDReticle::DrawIcons() const
{
    // Clockwise from the top in steps of 15 degrees.
    static const auto ring = [] {
        // Worked out once, on the first call, and shared by the icons from then on.
        struct sRing
        {
            float m_sin[dot_count + 1];
            float m_cos[dot_count + 1];
        } r;
        for (unsigned i = 0; i <= dot_count; ++i) {
            r.m_sin[i] = std::sin(static_cast<float>(i) * 0.2617994f);
            r.m_cos[i] = std::cos(static_cast<float>(i) * 0.2617994f);
        }
        return r;
    }();
    E& engine = E::Instance();
    BeginSprites(true, 0);
    for (const sStatusIcon& icon : m_icons) {
        if (!icon.m_shown) {
            continue;
        }
        // The colour set here also serves the icon's dots; only the alpha changes between them.
        engine.SetColour(icon.m_colour);
        DrawIcon(icon.m_x, icon.m_y, icon.m_sprite, icon.m_options, 0, 0);
        float partial = 0;
        const unsigned dots = ProgressDots(icon.m_progress, partial);
        engine.SetAlpha(1);
        for (unsigned i = 0; i < dots; ++i) {
            DrawSprite(icon.m_x + dot_radius * ring.m_sin[i], icon.m_y - dot_radius * ring.m_cos[i], sprite_dot, 0, 0);
        }
        // The last dot is drawn fainter in the next place on the ring, so progress seems to grow
        // smoothly between whole dots.
        if (partial > 0) {
            engine.SetAlpha(partial);
            DrawSprite(icon.m_x + dot_radius * ring.m_sin[dots], icon.m_y - dot_radius * ring.m_cos[dots], sprite_dot,
                       0, 0);
        }
    }
    engine.End();
}

// ---- Formats and fractions ----

KcString qcHUDReticle::FormatSpeed(float speed)
{
    // Clamped before the cast: a float out of an int's range is undefined.
    const int whole = std::isnan(speed) ? 0 : static_cast<int>(Clamp(speed, -9999, 9999));
    KcString text;
    // The sign is always printed and counts towards the width of four: 42 reads +042m/s and -7
    // reads -007m/s.
    text.Format("%+04dm/s", whole);
    return text;
}

KcString qcHUDReticle::FormatRange(double range)
{
    KcString text;
    // Metres below 1000, then kilometres with one decimal, then whole kilometres with commas. The
    // negated test sends NaN to the first form.
    if (!(range >= 1000)) {
        text.Format("%.1fm", range);
        return text;
    }
    const double km = range / 1000;
    if (km < 1000) {
        text.Format("%.1fkm", km);
        return text;
    }
    // The first call only measures the text, so that the buffer fits a range of any size; the
    // second writes it, with one more byte for the terminator.
    const int length = std::snprintf(nullptr, 0, "%.0f", km);
    std::string digits(static_cast<size_t>(std::max(length, 0)), '\0');
    std::snprintf(digits.data(), digits.size() + 1, "%.0f", km);
    std::string grouped;
    // Length of the first group, so that the rest divides into threes: 1234567 has 7 digits,
    // leaving 1 in front, and reads 1,234,567km.
    const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i >= lead && (i - lead) % 3 == 0 && std::isdigit(static_cast<unsigned char>(digits[i]))) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    grouped += "km";
    text = grouped.c_str();
    return text;
}

float qcHUDReticle::SpeedFraction(float speed, float top_speed)
{
    // Keeps the sign, so reverse runs down to -1: 150 of 200 gives 0.75. Without a top speed the
    // gauge rests at 0.
    return top_speed > 0 ? Clamp(speed / top_speed, -1, 1) : 0;
}

float qcHUDReticle::LDSFraction(float speed, float top_speed)
{
    // The logarithms are undefined or the scale empty at or below these.
    if (!(top_speed > least_lds_speed + 1) || !(speed > least_lds_speed)) {
        return 0;
    }
    // A logarithmic scale over the speed above 1000: with a top of 1001000, a speed of 2000 gives
    // log(1000) / log(1000000), or 0.5. The first unit above 1000 has a negative logarithm and
    // clamps to 0.
    return Clamp(std::log(speed - least_lds_speed) / std::log(top_speed - least_lds_speed), 0, 1);
}

bool qcHUDReticle::IsOverspeed(float speed, float top_speed)
{
    // Applies in reverse too. The margin of about 0.1 percent stops a ship holding its top speed
    // from flashing: with a top of 500 the limit is about 500.5.
    return top_speed > 0 && std::fabs(speed) > top_speed * overspeed;
}

bool qcHUDReticle::IsNearCentre(float x, float y, bool on_screen)
{
    return on_screen && x * x + y * y <= near_centre_squared;
}

// Returns the number of full dots and passes back the alpha of the one after them, 0 for none.
// Progress 0.3 makes 7.2 dots: 7 full and one at 0.2. Zero, negative and NaN progress give none.
unsigned qcHUDReticle::ProgressDots(float progress, float& partial_alpha)
{
    partial_alpha = 0;
    if (!(progress > 0)) {
        return 0;
    }
    const float ring = std::min(progress, 1.0f) * dot_count;
    const float whole = std::floor(ring);
    const float rest = ring - whole;
    // A remainder of 0.05 or less would hardly show, so it is dropped.
    partial_alpha = rest > 0.05f ? rest : 0;
    return static_cast<unsigned>(whole);
}
