/*
 * Draws a lattice of 729 short streaks around the player's ship. Render picks the spacing from the
 * speed and applies the director's camera, then Build lays out the points and Clip turns their
 * ends into viewport coordinates. Build and Clip read matrices from the engine, so they must run
 * between applying the camera and popping the engine state. Streaks and visibility flags share one
 * index and keep their last contents when Render returns early.
 */
#include "game/hud/HUDReferenceGrid.h"

#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/hud/Director.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/LDSDrive.h"

#include <algorithm>
#include <cmath>
#include <utility>

KM_DEFINE_CLASS(qcHUDReferenceGrid, qiHUDUnderlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;

constexpr float least_speed = 1e-6f;
constexpr double least_power = 3;
constexpr double greatest_power = 10;
constexpr float fade_in = 0.007f;
// Along one axis an offset stays within this many spacings: four and a half plus a remainder of
// less than one.
constexpr float reach_spacings = 5.5f;
// A streak shows where its point will be in a third of a second.
constexpr float streak_time = 1.0f / 3;

// Whether both ends lie beyond the same side of the view.
bool BeyondOneSide(const tVector& a, const tVector& b)
{
    // After projection a point is in view while x and y lie between -z and z, so no division is
    // needed. Ends beyond different sides are kept, as the streak may still cross the view.
    return (a.x > a.z && b.x > b.z) || (a.x < -a.z && b.x < -b.z) || (a.y > a.z && b.y > b.z) ||
           (a.y < -a.z && b.y < -b.z);
}
}  // namespace

qcHUDReferenceGrid::qcHUDReferenceGrid()
{
    SetVisibilityMask(3);
}

double qcHUDReferenceGrid::Spacing(float speed)
{
    // The 0.3 brings each step down to about half the next power of ten: 5000 gives 3.999 and a
    // spacing of 1000, while 6000 gives 4.08 and a spacing of 10000.
    const double power =
        std::clamp(std::floor(std::log10(static_cast<double>(speed)) + 0.3), least_power, greatest_power);
    return std::pow(10.0, power);
}

void qcHUDReferenceGrid::Offsets(double position, double spacing, float (&offsets)[side])
{
    // Taking off the remainder keeps the points still while the ship moves: position 2300 with
    // spacing 1000 starts at -4800, which is -2500 in the system.
    const double base = -4.5 * spacing - std::fmod(position, spacing);
    for (unsigned i = 0; i < side; ++i) {
        offsets[i] = static_cast<float>(base + static_cast<double>(i) * spacing);
    }
}

const qcShip& qcHUDReferenceGrid::RootShip(const qcShip& ship)
{
    const KiSim* root = &ship;
    while (root->Parent()) {
        root = root->Parent();
    }
    const qcShip* carrier = dynamic_cast<const qcShip*>(root);
    return carrier ? *carrier : ship;
}

unsigned qcHUDReferenceGrid::VisibleCount() const
{
    return static_cast<unsigned>(std::count(std::begin(m_visible), std::end(m_visible), true));
}

void qcHUDReferenceGrid::Render()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    qcDirector* director = qcDirector::Instance();
    if (!ship || !director) {
        return;
    }
    const tVector velocity = ship->Velocity();
    const float speed = velocity.Length();
    // The negated test also returns for NaN; at rest a streak would have no length.
    if (!(speed >= least_speed)) {
        return;
    }
    const double spacing = Spacing(speed);
    // Full strength comes at about 143 m/s; 50 m/s gives 0.35.
    const float alpha = std::clamp(speed * fade_in, 0.0f, 1.0f);
    E& engine = E::Instance();
    engine.Push(E::D_All);
    director->Apply(director->Camera());
    engine.SetIdentityTransform();
    Build(*ship, velocity, spacing);
    // A ship carried by another shows the LDS state of its carrier.
    const qcLDSDrive* lds = RootShip(*ship).LDSDrive();
    Begin3DLines(0, reach_spacings * static_cast<float>(spacing), 0, alpha, 0, 1, false);
    SetColour3D(lds && lds->IsEngaged() ? hud_colour : amber);
    for (unsigned i = 0; i < streak_count; ++i) {
        if (m_visible[i]) {
            Line3D(m_streaks[i].m_near, m_streaks[i].m_far, 1, 1);
        }
    }
    End3DLines();
    engine.Pop();
}

void qcHUDReferenceGrid::Build(const qcShip& ship, const tVector& velocity, double spacing)
{
    float offsets[3][side];
    const KiSim::tPosition& position = ship.Position();
    Offsets(position.x, spacing, offsets[0]);
    Offsets(position.y, spacing, offsets[1]);
    Offsets(position.z, spacing, offsets[2]);
    const tVector centre = QSimRenderPosition(ship);
    const tVector trail = velocity * -streak_time;
    const E::tMatrix& to_camera = E::Instance().WorldToCamera();
    const float reach = reach_spacings * static_cast<float>(spacing);
    unsigned n = 0;
    for (unsigned i = 0; i < side; ++i) {
        for (unsigned j = 0; j < side; ++j) {
            for (unsigned k = 0; k < side; ++k, ++n) {
                tVector a = centre + tVector(offsets[0][i], offsets[1][j], offsets[2][k]);
                tVector b = a + trail;
                a *= to_camera;
                b *= to_camera;
                m_visible[n] = Clip(a, b, reach, m_streaks[n]);
            }
        }
    }
}

// Camera-space ends to viewport points, the nearer first; false when the
// streak is out of sight.
bool qcHUDReferenceGrid::Clip(tVector a, tVector b, float reach, sStreak& streak) const
{
    E& engine = E::Instance();
    if (a.z > b.z) {
        std::swap(a, b);
    }
    const float near = engine.NearClipPlane() + 1;
    if (b.z < near) {
        return false;
    }
    if (a.z < near) {
        // Here b.z is at least near and a.z below it, so the divisor is positive. With near 2 and
        // depths -3 and 7, the end moves halfway along.
        a += (b - a) * ((near - a.z) / (b.z - a.z));
        a.z = near;
    }
    if (a.z > reach) {
        return false;
    }
    const E::tMatrix& projection = engine.CameraToScreen();
    for (tVector* end : {&a, &b}) {
        end->x *= projection.m00;
        end->y *= projection.m11;
    }
    if (BeyondOneSide(a, b)) {
        return false;
    }
    const float hx = engine.State().m_half_width, hy = engine.State().m_half_height;
    // Maps x / z from -1..1 to 0..full width, and flips y because viewport y grows downwards.
    streak.m_near = tVector(hx * (a.x / a.z + 1), hy * (1 - a.y / a.z), a.z);
    streak.m_far = tVector(hx * (b.x / b.z + 1), hy * (1 - b.y / b.z), b.z);
    return true;
}
