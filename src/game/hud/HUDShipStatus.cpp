/*
 * Draws a centred row of markers for the systems of the player's ship. Render walks the ship's
 * subsims twice through ForEachSystem, once to count and once to draw, so both passes apply the
 * same filter. DrawMarker colours the upper half by health and the lower by power share, and
 * repeats a half in the blink phase when it is damaged or short of power. All drawing sits between
 * BeginSprites and End.
 */
#include "game/hud/HUDShipStatus.h"

#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/ShipSystem.h"

#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

#include <algorithm>

KM_DEFINE_CLASS(qcHUDShipStatus, qiHUDOverlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;

constexpr int sprite_frame_end = 76;
constexpr int sprite_frame_middle = 77;
constexpr int sprite_half = 16;
constexpr float bar_y = 14;
constexpr float pitch = 6;
// The HUD's width less the room the corner instruments keep.
constexpr float reserved_width = 320;
constexpr unsigned blink_period_ms = 500;
constexpr unsigned flip_vertical = 2;

const KcColour power_colour(0.3f, 0.6f, 1.0f);

// The order of the tests matters: disruption hides the real state behind a random flicker, and a
// system below zero is black whatever its ratio. A system without maximum hit points takes the
// plain HUD colour, which also avoids dividing by zero.
KcColour HealthColourOf(const qiShipSystem& system)
{
    const KcFlags& flags = system.Flags();
    if (flags.IsSet(qiShipSystem::F_Disrupted)) {
        KcColour flicker = K::amber;
        flicker *= KRandomRange(0, 1);
        return flicker;
    }
    if (flags.IsSet(qiShipSystem::F_BelowZero)) {
        return KcColour::Black();
    }
    if (system.MaxHitPoints() != 0) {
        const float health = system.HitPoints() / system.MaxHitPoints();
        return health > 0 ? K::HealthColour(health) : KcColour::Black();
    }
    return K::hud_colour;
}

float PowerShare(const qiShipSystem& system)
{
    const KcFlags& flags = system.Flags();
    if (flags.IsSet(qiShipSystem::F_Disrupted)) {
        return KRandomRange(0, 1);
    }
    if (flags.IsSet(qiShipSystem::F_Underpowered)) {
        return 0;
    }
    // A drain of 3 from a power of 4 gives 0.75. A system with no power figure counts as full and
    // does not blink.
    return system.Power() > 0 ? std::clamp(system.PowerDrain() / system.Power(), 0.0f, 1.0f) : 1.0f;
}

template<typename F>
void ForEachSystem(qcShip& ship, F visit)
{
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        // The kind test is what allows the static cast below; null entries and other subsims are
        // passed over.
        if (it.Current() && it.Current()->IsKindOf(qiShipSystem::StaticClass())) {
            visit(static_cast<const qiShipSystem&>(*it.Current()));
        }
    }
}

void DrawHalf(float x, unsigned flip, const KcColour& colour, bool twice)
{
    E& engine = E::Instance();
    engine.SetColour(colour);
    engine.SetAlpha(1);
    for (int i = twice ? 2 : 1; i > 0; --i) {
        K::DrawSprite(x, bar_y, sprite_half, flip, 0);
    }
}
}  // namespace

unsigned qcHUDShipStatus::MarkerCapacity(float hud_width)
{
    const float room = (hud_width - reserved_width - 2 * Sprite(sprite_frame_end).m_width) / pitch;
    // A narrow HUD makes the room negative, which must not reach the unsigned cast.
    return room > 0 ? static_cast<unsigned>(room) : 0;
}

void qcHUDShipStatus::DrawMarker(const qiShipSystem& system, float x, bool blink_phase)
{
    const bool damaged = system.HitPoints() < system.MaxHitPoints();
    DrawHalf(x, 0, HealthColourOf(system), damaged && blink_phase);
    // Read once, since a disrupted system gives a new random share per call and colour and blink
    // have to agree.
    const float power = PowerShare(system);
    KcColour bottom = power_colour;
    bottom *= power;
    DrawHalf(x, flip_vertical, bottom, power < 1 && blink_phase);
}

void qcHUDShipStatus::Render()
{
    const qcHUD* hud = Owner();
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (!hud || !ship) {
        return;
    }
    unsigned count = 0;
    ForEachSystem(*ship, [&count](const qiShipSystem&) { ++count; });
    const unsigned n = std::min(count, MarkerCapacity(hud->ScreenWidth()));
    // Three is half the pitch, so the row is centred: ten markers on a width of 640 run from 290
    // to 350.
    const float left = hud->ScreenWidth() / 2 - 3.0f * static_cast<float>(n);
    E& engine = E::Instance();
    BeginSprites(true, 0);
    engine.SetColour(hud_colour);
    DrawBar(left, bar_y, static_cast<float>(n) * pitch, false, sprite_frame_end, sprite_frame_middle);
    // The second half of each period draws unsteady halves again.
    const bool blink_phase = KnTimeWin32::GameTime() % blink_period_ms >= blink_period_ms / 2;
    unsigned i = 0;
    ForEachSystem(*ship, [&](const qiShipSystem& system) {
        if (i < n) {
            DrawMarker(system, left + pitch * static_cast<float>(i++) - 1, blink_phase);
        }
    });
    engine.End();
}
