/*
 * Runs the ship's engineering panel, where the pilot switches systems, shares power between three
 * groups and sets the reactor level. Open lists the ship's parts and Input moves between lines and
 * handles single presses, while held directions are read in RenderPanel. Each frame with a ship
 * and reactor, RenderPanel has UpdateModel copy the ship's state into members before the Draw
 * methods show them. The balance and the reactor level live in the game systems, so a change
 * steered while drawing reaches the copied values on the next frame. Part pointers kept between
 * frames go through SystemOf before they are used as systems.
 */
#include "game/hud/HUDEngineering.h"

#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerLDA.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/Cannon.h"
#include "game/systems/Capacitor.h"
#include "game/systems/Magazine.h"
#include "game/systems/Reactor.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/Turret.h"
#include "game/universe/Factions.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(qcHUDEngineering, qiHUDMenuElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;
typedef qcHUDEngineering G;

// These values index m_texts, so their order must match engineering_text_keys entry for entry.
enum eEngineeringText : unsigned
{
    T_Title,
    T_Ship,
    T_IFF,
    T_Back,
    T_ResetTRI,
    T_PowerHelp1,
    T_PowerHelp2,
    T_On,
    T_Off,
    T_PodOn,
    T_PodOff
};

const char* const engineering_text_keys[G::text_count] = {"hud_menu_engineering",
                                                          "hud_engineering_ship",
                                                          "hud_engineering_iff",
                                                          "hud_engineering_back",
                                                          "hud_engineering_resettri",
                                                          "hud_engineering_powerhelp_part1",
                                                          "hud_engineering_powerhelp_part2",
                                                          "hud_engineering_general_enabled",
                                                          "hud_engineering_general_disabled",
                                                          "hud_engineering_powerpod_enabled",
                                                          "hud_engineering_powerpod_disabled"};

constexpr float third = 1.0f / 3;
constexpr float tri_rate = 0.35f;
constexpr float slow_follow = 0.15f;
constexpr float fast_follow = 0.8f;
constexpr float marker_speed = 50;
constexpr float hull_warning = 0.3f;
constexpr float heat_warning = 0.7f;
constexpr float heat_scale = 0.8f;
constexpr float column_step = 0.3f;
constexpr float near_shown = 0.1f;
constexpr float wobble = 0.02f;
// Shimmer applies strictly between these two limits, so an empty or full gauge stays still.
constexpr float least_fill = 1e-6f;
constexpr float most_fill = 0.999999f;
constexpr float engineering_row_pitch = 35;
constexpr unsigned warning_flags = 13;
constexpr unsigned held_flags = 9;
constexpr unsigned idle_flags = 8;
constexpr float triangle_side = 132;
// The height of the triangle, the square root of 13068.
constexpr float triangle_height = 114.31535f;
constexpr float triangle_top = 218.68f;
constexpr float tri_texture_extent = 0.60546875f;

// The corners of an equilateral triangle, one for each share of the balance. TrianglePoint weights
// them, and ScreenPoint turns the result into panel coordinates.
const float corners[G::tri_count][2] = {{349, triangle_top},
                                        {349 + triangle_side / 2, triangle_top + triangle_height},
                                        {349 - triangle_side / 2, triangle_top + triangle_height}};
const float tri_y[G::tri_count] = {212, 247, 282};
const int tri_icons[G::tri_count] = {66, 67, 68};

// A zero or negative denominator gives 0, so a system without capacity reads as empty instead of
// dividing by zero.
float ClampedFraction(float numerator, float denominator)
{
    return denominator > 0 ? std::clamp(numerator / denominator, 0.0f, 1.0f) : 0.0f;
}

// A steady value shimmers a little, so the pilot sees the gauge is live.
float Wobbled(float value, bool steady, float shimmer)
{
    if (steady && value > least_fill && value < most_fill) {
        value += shimmer;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

// The initialiser is positional, so it must follow the member order of sGauge.
K::sGauge Gauge(float x, float y, float length, int style, bool tab, int icon, bool highlighted, float threshold,
                bool alarm_below)
{
    return K::sGauge{x, y, length, style, tab, icon, highlighted, K::hud_colour, threshold, alarm_below};
}

// Draws under the global alpha scaled by the factor.
template<typename F>
void Dimmed(float factor, F draw)
{
    E& engine = E::Instance();
    // The alpha is multiplied, not replaced, so dimming combines with the panel's opening fade: a
    // factor of 0.5 during a fade at 0.4 draws at 0.2. The push and pop confine the change to this
    // draw.
    engine.Push(E::D_GlobalAlpha);
    engine.SetGlobalAlpha(engine.GlobalAlpha() * factor);
    draw();
    engine.Pop();
}

// A batch of kit sprites on texture 0.
template<typename F>
void Sprites(F draw)
{
    // Each call opens and closes its own batch, so callers leave it before drawing lines, which
    // clear the texture, and open another one afterwards.
    K::BeginSprites(true, 0);
    draw();
    E::Instance().End();
}

// One pixel wide and hard-edged, whatever the panel drawn before left.
void DrawHUDLine(float x1, float y1, float x2, float y2)
{
    E& engine = E::Instance();
    engine.SetLineWidth(1);
    engine.SetLineFadeWidth(0);
    engine.SetTextureImage(nullptr);
    engine.SetColour(K::hud_colour);
    engine.SetAlpha(1);
    engine.DrawLine(x1, y1, x2, y2, 1, 1);
}

// Compares addresses and does not look inside the subsim passed in, so it can be asked about a
// pointer to a part that may be gone.
bool IsFitted(qcShip& ship, const KcSubsim* subsim)
{
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        if (it.Current() == subsim) {
            return true;
        }
    }
    return false;
}

// Call this only when HasCharge is true. The last case casts to qcPlayerLDA without a test, so a
// kind added to one function must be added to the other too.
float ChargeOf(const qiShipSystem& system)
{
    if (system.IsKindOf(qcCapacitor::StaticClass())) {
        const qcCapacitor& c = static_cast<const qcCapacitor&>(system);
        return ClampedFraction(c.Charge(), c.Capacity());
    }
    if (system.IsKindOf(qcCannon::StaticClass())) {
        const qcCannon& c = static_cast<const qcCannon&>(system);
        return ClampedFraction(c.Energy(), c.Capacity());
    }
    if (system.IsKindOf(qcBeamProjector::StaticClass())) {
        const qcBeamProjector& b = static_cast<const qcBeamProjector&>(system);
        return ClampedFraction(b.Energy(), b.Capacity());
    }
    if (system.IsKindOf(qcTurret::StaticClass())) {
        const qcTurret& t = static_cast<const qcTurret&>(system);
        return ClampedFraction(t.Energy(), t.Capacity());
    }
    const qcPlayerLDA& lda = static_cast<const qcPlayerLDA&>(system);
    return ClampedFraction(lda.Energy(), lda.Capacity());
}

bool HasCharge(const qiShipSystem& system)
{
    return system.IsKindOf(qcCapacitor::StaticClass()) || system.IsKindOf(qcCannon::StaticClass()) ||
           system.IsKindOf(qcBeamProjector::StaticClass()) || system.IsKindOf(qcTurret::StaticClass()) ||
           system.IsKindOf(qcPlayerLDA::StaticClass());
}

// The rounds left and their share of a full load; false for systems without.
bool AmmoOf(const qiShipSystem& system, float& share, float& count)
{
    // Share and count are written only on success. With 30 rounds of 120 the share is 0.25; a
    // maximum of 0 gives a share of 0.
    int rounds = 0;
    unsigned most = 0;
    if (system.IsKindOf(qcSlugThrower::StaticClass())) {
        const qcSlugThrower& s = static_cast<const qcSlugThrower&>(system);
        rounds = s.AmmoCount();
        most = s.MaxAmmoCount();
    } else if (system.IsKindOf(qcMagazine::StaticClass())) {
        const qcMagazine& m = static_cast<const qcMagazine&>(system);
        rounds = m.AmmoCount();
        most = m.MaxAmmoCount();
    } else {
        return false;
    }
    count = static_cast<float>(rounds);
    share = ClampedFraction(count, static_cast<float>(most));
    return true;
}

float HeatShare(const qcShip& ship, float scale)
{
    const float threshold = qcShip::HeatDamageThreshold();
    return threshold > 0 ? std::clamp(ship.TotalHeat() * scale / threshold, 0.0f, 1.0f) : 0.0f;
}

// The format must hold exactly one floating-point conversion, since one double is passed.
KcString Formatted(const char* format, float value)
{
    KcString text;
    text.Format(format, static_cast<double>(value));
    return text;
}
}  // namespace

qcHUDEngineering::qcHUDEngineering() : qiHUDMenuElement("hud_menu_engineering", false, false)
{
    // The two false arguments mean the panel neither shows the menu reticle nor takes the mouse,
    // so it is worked by menu commands alone.
    SetName("hud_menu_eng");
    LocaliseTable(text_count, engineering_text_keys, m_texts);
}

// ---- The balance ----

void qcHUDEngineering::ShiftTRI(float (&tri)[tri_count], unsigned k, bool up, float rate)
{
    // Moves share k by up to rate and spreads the opposite change over the other two, so the sum
    // stays the same. The modulo makes the other two follow k in a circle: for k = 2 they are 0
    // and 1.
    float& p = tri[k % tri_count];
    float& q = tri[(k + 1) % tri_count];
    float& w = tri[(k + 2) % tri_count];
    if (!up) {
        // Lowering stops at zero and gives half to each of the others. With p at 0.05 and a rate
        // of 0.1, p becomes 0 and the others gain 0.025 each.
        const float d = std::min(rate, p);
        p -= d;
        q += d / 2;
        w += d / 2;
        return;
    }
    // Nothing to take from when the others are spent.
    if (q + w <= 0) {
        return;
    }
    const float d = std::min(rate, 1 - p);
    // Raising takes from the others in proportion to what they hold, so neither falls below zero
    // while the shares sum to 1. From 0.5, 0.3 and 0.2 with a rate of 0.1, q gives 0.06 and w
    // gives 0.04, leaving 0.6, 0.24 and 0.16.
    const float from_q = d * q / (q + w);
    p += d;
    q -= from_q;
    // W gives up the remainder of d instead of a separately computed part, which keeps rounding
    // from changing the sum.
    w -= d - from_q;
}

void qcHUDEngineering::FollowTRI(float (&shown)[tri_count], const float (&target)[tri_count], float step)
{
    // The step is a budget shared by the three values in proportion to their distances, so they
    // arrive together and a sum common to shown and target is kept. With distances of 0.2, 0.1 and
    // 0.1 and a step of 0.1, the moves are 0.05, 0.025 and 0.025.
    float distance[tri_count];
    float total = 0;
    for (unsigned k = 0; k < tri_count; ++k) {
        distance[k] = std::fabs(shown[k] - target[k]);
        total += distance[k];
    }
    for (unsigned k = 0; k < tri_count; ++k) {
        // Reaching the target within the step copies it exactly. This also covers a total of 0,
        // which would otherwise be a divisor below.
        if (total <= step) {
            shown[k] = target[k];
            continue;
        }
        const float move = std::min(step * distance[k] / total, distance[k]);
        shown[k] += shown[k] < target[k] ? move : -move;
    }
}

void qcHUDEngineering::TrianglePoint(const float (&tri)[tri_count], float& x, float& y)
{
    // The average of the corners weighted by the shares, which must sum to 1 for the point to lie
    // in the triangle. Equal thirds give about (349, 294.9), and a share of 1 gives its own
    // corner.
    x = y = 0;
    for (unsigned k = 0; k < tri_count; ++k) {
        x += tri[k] * corners[k][0];
        y += tri[k] * corners[k][1];
    }
}

void qcHUDEngineering::ScreenPoint(float x, float y, float& screen_x, float& screen_y)
{
    // Both axes are mirrored as well as scaled, so a larger x lands further left. The balanced
    // point (349, 294.9) becomes about (349.9, 244.9).
    screen_x = 281 + 0.85f * (430 - x);
    screen_y = 198 + 0.9f * (347 - y);
}

// ---- Menu ----

void qcHUDEngineering::Open()
{
    ResetTitle();
    m_fade = 0;
    m_line = L_Reactor;
    // The list holds every subsim, not just systems; StepSelection passes over the others when
    // stepping left or right.
    m_systems.Clear(false);
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    m_p_ship = pilot ? pilot->Ship() : nullptr;
    if (m_p_ship) {
        for (KiSim::tSubsimIterator it = m_p_ship->Subsims(); !it.IsDone(); it.Next()) {
            m_systems.Add(it.Current());
        }
    }
    m_system_index = 0;
    // Cleared so that UpdateModel picks the first entry of the new list on the next frame.
    m_p_selected = nullptr;
    for (unsigned k = 0; k < tri_count; ++k) {
        // Both followers start on the real balance, so the gauges do not sweep when the panel
        // opens. The cast relies on the first values of eType being the three shares, in the order
        // SetTRIPosition takes them.
        m_tri_shown[k] = m_tri_fast[k] = qiShipSystem::TRIPosition(static_cast<qiShipSystem::eType>(k));
    }
}

void qcHUDEngineering::Input(unsigned command)
{
    switch (command) {
    // Up and down wrap around, with the systems line as the first value and the reactor line as
    // the last. The line values must stay consecutive for the steps of one to work.
    case qcHUD::CMD_MenuUp: m_line = m_line == L_Systems ? L_Reactor : m_line - 1; break;
    case qcHUD::CMD_MenuDown: m_line = m_line == L_Reactor ? L_Systems : m_line + 1; break;
    case qcHUD::CMD_MenuSelect:
        if (m_line == L_Systems) {
            StepSelection(command);
        } else if (m_line == L_ResetTRI) {
            qiShipSystem::SetTRIPosition(third, third, third);
        }
        break;
    case qcHUD::CMD_MenuCancel: Back(); break;
    // A press steps through the systems here. On the balance and reactor lines left and right act
    // while held, through DrawTRILines and DrawReactorLine.
    case qcHUD::CMD_MenuLeft:
    case qcHUD::CMD_MenuRight:
        if (m_line == L_Systems) {
            StepSelection(command);
        }
        break;
    default: break;
    }
}

void qcHUDEngineering::StepSelection(unsigned command)
{
    const unsigned n = m_systems.Count();
    if (n == 0) {
        return;
    }
    // One round at most: a ship without any system has nothing to stop at.
    for (unsigned tries = 0; tries < n; ++tries) {
        if (command == qcHUD::CMD_MenuLeft) {
            // An index beyond the list is also brought back to the last entry. With three entries,
            // going left from 0 gives 2.
            m_system_index = m_system_index == 0 || m_system_index >= n ? n - 1 : m_system_index - 1;
        } else if (command == qcHUD::CMD_MenuRight) {
            m_system_index = m_system_index + 1 >= n ? 0 : m_system_index + 1;
        } else if (qiShipSystem* system = SystemOf(m_systems[m_system_index % n])) {
            // Select switches the current system without moving the index. SystemOf gives null for
            // a part no longer on the ship, and then nothing is switched.
            if (system->IsSwitchable()) {
                system->IsOn() ? system->TurnOff() : system->TurnOn();
            }
        }
        m_p_selected = m_systems[m_system_index % n];
        // Left and right go on until they meet a fitted system, while select ends after one pass.
        // If none is found, n steps have brought the index back to where it began.
        if (command == qcHUD::CMD_MenuSelect || SystemOf(m_p_selected)) {
            return;
        }
    }
}

qiShipSystem* qcHUDEngineering::SystemOf(const KcSubsim* subsim) const
{
    // The list was made when the panel opened; the ship may have lost parts.
    if (!subsim || !m_p_ship || !IsFitted(*m_p_ship, subsim) || !subsim->IsKindOf(qiShipSystem::StaticClass())) {
        return nullptr;
    }
    return const_cast<qiShipSystem*>(static_cast<const qiShipSystem*>(subsim));
}

// ---- The model ----

void qcHUDEngineering::UpdateModel(qcShip& ship, float dt)
{
    if (!m_p_selected && m_system_index < m_systems.Count()) {
        m_p_selected = m_systems[m_system_index];
    }
    // A ship without maximum hit points counts as undamaged, which avoids a division by zero.
    m_hull = ship.MaxHitPoints() > 0 ? ship.HitPoints() / ship.MaxHitPoints() : 1.0f;
    // With the scale of 0.8, the warning limit of 0.7 is passed when total heat reaches 87.5% of
    // the damage threshold.
    m_heat = HeatShare(ship, heat_scale);
    const qcReactor* reactor = ship.Reactor();
    m_reactor_setting = reactor ? reactor->TargetLevel() : 0.0f;
    m_reactor_output = reactor ? reactor->Output() : 1000.0f;
    m_power_available = ship.PowerLeft();
    for (unsigned k = 0; k < tri_count; ++k) {
        m_tri[k] = qiShipSystem::TRIPosition(static_cast<qiShipSystem::eType>(k));
        // Compared before the followers move, so this tells whether last frame's shown value was
        // already close. DrawTRILines lets a gauge shimmer only then.
        m_tri_near[k] = std::fabs(m_tri_shown[k] - m_tri[k]) < near_shown;
    }
    m_reactor_settled = reactor && std::fabs(reactor->OutputLevel() - reactor->TargetLevel()) < 1e-6f;
    // The slow follower drives the gauge fill, while the fast one feeds the gauge's second value
    // and the marker in the triangle.
    FollowTRI(m_tri_shown, m_tri, slow_follow * dt);
    FollowTRI(m_tri_fast, m_tri, fast_follow * dt);
    // Rebuilt from its defaults each frame, so rows of the system shown before cannot linger. The
    // data belongs to m_p_shown, which trails m_p_selected while the column fades.
    m_column = sColumn();
    if (const qiShipSystem* shown = SystemOf(m_p_shown)) {
        UpdateColumn(*shown);
    }
}

void qcHUDEngineering::UpdateColumn(const qiShipSystem& system)
{
    sColumn& c = m_column;
    // The health row is always present. Each optional row added below must raise the count by one,
    // because DrawColumn and DrawColumnRows derive the box and the first row from it.
    c.m_rows = 1;
    c.m_health = system.MaxHitPoints() > 0 ? std::clamp(system.HitPoints() / system.MaxHitPoints(), 0.0f, 1.0f) : 1.0f;
    const float demand = system.Power();
    const float used = std::max(system.PowerDrain(), 0.0f);
    if (demand > 0) {
        c.m_has_power = true;
        // Drain over demand: a system asking for 10 and drawing 5 shows 0.5. The demand test above
        // keeps the divisor positive.
        c.m_power_use = used / demand;
        c.m_power_demand = demand;
        c.m_power_used = used;
        ++c.m_rows;
    }
    if (HasCharge(system)) {
        c.m_has_charge = true;
        c.m_charge = ChargeOf(system);
        ++c.m_rows;
    }
    if (AmmoOf(system, c.m_ammo, c.m_ammo_count)) {
        c.m_has_ammo = true;
        ++c.m_rows;
    }
    if (system.MaxHeatRate() > 0 && demand > 0) {
        c.m_has_heat = true;
        // The heat rate's share of its maximum, scaled by the share of power received. A rate of
        // 30 out of 60 at half power shows 0.25.
        c.m_heat = system.HeatRate() / system.MaxHeatRate() * used / demand;
        ++c.m_rows;
    }
    const bool reactor = system.IsKindOf(qcReactor::StaticClass());
    // A reactor's switch works its power pod; without one there is nothing to switch.
    if (system.IsSwitchable() && (!reactor || static_cast<const qcReactor&>(system).HasPowerPod())) {
        c.m_has_switch = true;
        c.m_on = system.IsOn();
        c.m_switch_label = m_texts[reactor ? (c.m_on ? T_PodOn : T_PodOff) : (c.m_on ? T_On : T_Off)];
        ++c.m_rows;
    }
}

// ---- Drawing ----

void qcHUDEngineering::RenderPanel()
{
    DrawTitleBar();
    const qcHUD* hud = Owner();
    if (!hud) {
        return;
    }
    E& engine = E::Instance();
    if (KcDeveloperMode::IsEnabled() && hud->ScreenWidth() == 640 && hud->ScreenHeight() == 480) {
        SetColour(hud_colour, 0.3f);
        engine.SetTextureImage(nullptr);
        engine.DrawRect(8, 32, 632, 448);
    }
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    // Decided once, before m_fade moves on. The last fading frame raises m_fade to 1, so testing
    // it again at the end would skip the pop and leave the pushed alpha in place.
    const bool fading = m_fade < 1;
    if (fading) {
        m_fade = std::min(m_fade + dt, 1.0f);
        engine.Push(E::D_GlobalAlpha);
        engine.SetGlobalAlpha(m_fade);
    }
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    // Fetched again each frame because SystemOf checks parts against this ship. It must be set
    // before UpdateModel.
    m_p_ship = pilot ? pilot->Ship() : nullptr;
    // Without a ship or its reactor there is nothing to look after.
    if (m_p_ship && m_p_ship->Reactor()) {
        qcShip& ship = *m_p_ship;
        // The model comes first because the drawing calls below read the members it fills.
        UpdateModel(ship, dt);
        // A direction held on an unlocked menu steers the current line.
        const bool steering = !hud->IsMenuLocked() && hud->IsDirectionHeld();
        const bool left = steering && hud->LastDirection() == qcHUD::CMD_MenuLeft;
        const bool right = steering && hud->LastDirection() == qcHUD::CMD_MenuRight;
        const float time = static_cast<float>(qiHUDElement::GameSeconds());
        DrawHeader(ship);
        DrawStatusIcons();
        DrawSystemLine(left, right);
        DrawColumn();
        DrawTRILines(left, right, time);
        DrawTriangle(dt, time);
        DrawReactorLine(ship, left, right, dt, time);
        DrawBottomStrip(ship);
    }
    if (fading) {
        engine.Pop();
    }
}

void qcHUDEngineering::DrawHeader(const qcShip& ship) const
{
    KcLocalisedText& texts = KcLocalisedText::Instance();
    // An empty type name leaves out the separating space too. A type of Tug and a name of Rover
    // give TUG "ROVER", followed by the faction prefix in brackets when the ship has a faction.
    KcString header = texts.Field(ship.TypeName(), 0);
    if (!header.IsEmpty()) {
        header += " ";
    }
    header += "\"" + texts.Field(ship.Name(), 0) + "\"";
    if (const qcFaction* faction = ship.Faction()) {
        header += " [" + m_texts[T_IFF] + faction->FactionPrefix() + "]";
    }
    header.MakeUpperCase();
    SetColour(hud_colour, 1);
    DrawText(1, 0, 20, 63, header, A_Left, VA_Top);
}

void qcHUDEngineering::DrawStatusIcons() const
{
    const struct
    {
        // The limits fall on different sides: a hull at exactly 0.3 is still fine, while heat at
        // exactly 0.7 already warns.
        float m_x;
        bool m_fine;
        int m_warning_sprite;
    } icons[] = {{39, m_hull >= hull_warning, 65}, {74, m_heat < heat_warning, 62}, {109, m_power_available > 0, 63}};
    Sprites([&] {
        for (const auto& icon : icons) {
            E::Instance().SetColour(icon.m_fine ? hud_colour : amber);
            DrawIcon(icon.m_x, 108, icon.m_fine ? 52 : icon.m_warning_sprite, icon.m_fine ? 0 : warning_flags, 0, 0);
        }
    });
}

void qcHUDEngineering::DrawSystemLine(bool left_held, bool right_held) const
{
    const bool current = m_line == L_Systems;
    // Null when the selected entry is not a fitted system; the label is then empty.
    const qiShipSystem* selected = SystemOf(m_p_selected);
    Sprites([&] {
        E::Instance().SetColour(hud_colour);
        DrawIcon(39, 150, 34, current && left_held ? held_flags : idle_flags, 0, 0);
        DrawIcon(74, 150, 35, current && right_held ? held_flags : idle_flags, 0, 0);
        DrawLabelTab(109, 150, selected ? UpperCaseName(*selected) : KcString(), 0, hud_colour, A_Left, current, 298);
    });
    Dimmed(current ? 1.0f : 0.5f, [] {
        DrawHUDLine(55, 151, 60, 151);
        DrawHUDLine(90, 151, 95, 151);
        DrawHUDLine(421, 151, 426.75f, 151);
    });
}

void qcHUDEngineering::DrawColumn()
{
    // The step is per frame, not per second: the old column fades out in four frames, 0.7, 0.4,
    // 0.1 and 0, and the new one comes back in four.
    if (m_p_shown == m_p_selected) {
        m_column_alpha = std::min(m_column_alpha + column_step, 1.0f);
    } else {
        m_column_alpha = std::max(m_column_alpha - column_step, 0.0f);
        // The clamp yields an exact 0, so this comparison is reliable. The swap happens while the
        // rows are invisible, and the next UpdateModel fills them for the new system.
        if (m_column_alpha == 0) {
            m_p_shown = m_p_selected;
        }
    }
    const float rows = static_cast<float>(m_column.m_rows);
    // The rows are centred on y = 160. Four rows give a height of 125 and a top of 97.5.
    const float height = (rows - 1) * engineering_row_pitch + 20;
    const float top = 160 - height / 2;
    Sprites([&] {
        E::Instance().SetColour(hud_colour);
        DrawBox(440, top - 9, 155, height, m_line == L_Systems);
    });
    Dimmed(m_column_alpha, [&] { DrawColumnRows(); });
}

void qcHUDEngineering::DrawColumnRows() const
{
    const sColumn& c = m_column;
    // UpdateColumn counts at least one row, so zero means it did not run this frame.
    if (c.m_rows == 0) {
        return;
    }
    const bool current = m_line == L_Systems;
    // The same formula as in DrawColumn, which keeps the rows inside the box. Change both
    // together.
    float y = 160 - ((static_cast<float>(c.m_rows) - 1) * engineering_row_pitch + 20) / 2;
    auto row = [&](int icon, float value, float threshold) {
        Sprites([&] { DrawGauge(Gauge(440, y, 138, 1, false, icon, current, threshold, true), value, 0, 0); });
    };
    auto note = [&](const KcString& text) {
        SetColour(hud_colour, 1);
        DrawText(0, 1, 469, y + 1, text, A_Left, VA_Top);
    };
    row(65, c.m_health, 0.3f);
    y += engineering_row_pitch;
    if (c.m_has_power) {
        row(63, c.m_power_use, 0.25f);
        note(Formatted("%.1f TW", c.m_power_used));
        y += engineering_row_pitch;
    }
    if (c.m_has_heat) {
        row(62, c.m_heat, 0);
        y += engineering_row_pitch;
    }
    if (c.m_has_charge) {
        row(69, c.m_charge, 0);
        y += engineering_row_pitch;
    }
    if (c.m_has_ammo) {
        row(79, c.m_ammo, 0);
        note(Formatted("%.0f", c.m_ammo_count));
        y += engineering_row_pitch;
    }
    if (c.m_has_switch) {
        SetColour(hud_colour, 1);
        DrawText(1, c.m_on ? 2 : 1, 443, y - 8, c.m_switch_label, A_Left, VA_Top);
    }
}

void qcHUDEngineering::DrawTRILines(bool left_held, bool right_held, float time)
{
    if (m_line >= L_FirstTRI && m_line <= L_LastTRI && (left_held || right_held)) {
        // Works on a copy, since m_tri only mirrors the game's balance. SetTRIPosition stores the
        // result and UpdateModel reads it back next frame. At 0.35 a second, going from one third
        // to 1 takes about 1.9 seconds.
        float tri[tri_count] = {m_tri[0], m_tri[1], m_tri[2]};
        ShiftTRI(tri, static_cast<unsigned>(m_line - L_FirstTRI), right_held,
                 tri_rate * KnTimeWin32::GameDeltaTimeSeconds());
        qiShipSystem::SetTRIPosition(tri[0], tri[1], tri[2]);
    }
    // The three waves have different periods, 2, 1.25 and about 1.54 seconds, so the gauges do not
    // shimmer in step.
    const float shimmer[tri_count] = {wobble * std::sin(KMathPi * time), wobble * std::cos(1.6f * KMathPi * time),
                                      wobble * std::sin(1.3f * KMathPi * time)};
    Sprites([&] {
        for (unsigned k = 0; k < tri_count; ++k) {
            const bool current = m_line == static_cast<int>(k) + L_FirstTRI;
            const float value = Wobbled(m_tri_shown[k], m_tri_near[k], shimmer[k]);
            DrawGauge(Gauge(35, tri_y[k], 217, 3, true, tri_icons[k], current, 0, true), value, 1, m_tri_fast[k]);
        }
        DrawLabelTab(35, 317, m_texts[T_ResetTRI], 70, hud_colour, A_Left, m_line == L_ResetTRI, 209);
    });
}

void qcHUDEngineering::DrawTriangle(float dt, float time)
{
    float x = 0, y = 0;
    TrianglePoint(m_tri_fast, x, y);
    const float dx = x - m_marker[0], dy = y - m_marker[1], distance = std::sqrt(dx * dx + dy * dy);
    const float step = marker_speed * dt;
    // The marker jumps straight to its target when a coordinate is negative, which no point inside
    // the triangle has, or when one step would reach it. The second test also keeps a distance of
    // 0 from being a divisor below.
    if (m_marker[0] < 0 || m_marker[1] < 0 || distance <= step) {
        m_marker[0] = x;
        m_marker[1] = y;
    } else {
        m_marker[0] += dx * step / distance;
        m_marker[1] += dy * step / distance;
    }
    const bool on_balance = m_line >= L_FirstTRI && m_line <= L_ResetTRI;
    Dimmed(on_balance ? 1.0f : 0.5f, [&] {
        E& engine = E::Instance();
        SetColour(hud_colour, 1);
        BeginSprites(true, 3);
        // Read after SetColour, because the vertices are written by hand and must carry the
        // current colour and alpha themselves.
        const E::sVertexState state = engine.State().m_vertex;
        // Two triangles that share the diagonal from (0, 0) to (1, 1) make up the square.
        const float quad[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        E::sVertex* v = engine.AppendVertices(6);
        for (unsigned i = 0; i < 6; ++i) {
            v[i] = E::sVertex{275 + 155 * quad[i][0],
                              192 + 155 * quad[i][1],
                              0.1f,
                              {state.m_r, state.m_g, state.m_b, state.m_alpha, tri_texture_extent * quad[i][0],
                               tri_texture_extent * quad[i][1]}};
        }
        // This batch uses texture 3, so it has to end before Sprites starts one on texture 0 for
        // the marker.
        engine.End();
        float sx = 0, sy = 0;
        ScreenPoint(m_marker[0], m_marker[1], sx, sy);
        // Only the fraction of time / 2 is kept: the marker turns once every two seconds and the
        // angle stays below a full turn however long the game runs.
        const float turn = time / 2 - std::floor(time / 2);
        Sprites([&] { DrawSprite(sx, sy, 45, 0, 2 * KMathPi * turn); });
    });
}

void qcHUDEngineering::DrawReactorLine(qcShip& ship, bool left_held, bool right_held, float dt, float time)
{
    // The reactor must exist; RenderPanel checks that before calling.
    qcReactor& reactor = *ship.Reactor();
    const bool current = m_line == L_Reactor;
    if (current && (left_held || right_held)) {
        reactor.SetTargetLevel(reactor.TargetLevel() + (right_held ? tri_rate : -tri_rate) * dt);
    }
    const float most = reactor.NominalOutput();
    // A reactor with almost no nominal output shows a full gauge instead of dividing by about
    // zero.
    const float output = most < 1e-6f ? 1.0f : reactor.Output() / most;
    const float fill = Wobbled(output, m_reactor_settled, wobble * std::sin(KMathPi * time));
    const sGauge gauge = Gauge(35, 362, 379, 3, true, 63, current, 0, true);
    const float pitch = SegmentStyle(gauge.m_style).m_pitch;
    // The number of whole segments that fit between the gauge's ends. The length of 379 leaves 356
    // to divide, so a pitch of 7 would give 44 segments.
    const float segments = std::floor((std::floor(gauge.m_length - 8 - 16) + 1) / (pitch + 1));
    const float filled = segments * fill;
    Dimmed(current ? 1.0f : 0.5f, [&] {
        Sprites([&] {
            DrawGaugeFrame(gauge);
            DrawGaugeMarkers(gauge, 3, m_reactor_setting);
            E::Instance().SetColour(hud_colour);
            const int whole = static_cast<int>(filled);
            for (int i = 0; i < whole; ++i) {
                DrawGaugeSegment(gauge, i, 1);
            }
            // The fraction left over becomes a partly strong last segment. With 44 segments and a
            // fill of 0.6, filled is 26.4: 26 whole segments and one at 0.4.
            if (filled > static_cast<float>(whole)) {
                DrawGaugeSegment(gauge, whole, filled - static_cast<float>(whole));
            }
            // An output at full nominal level is not wobbled, so the cap stays lit steadily there.
            if (fill > 0.99f) {
                DrawGaugeCap(gauge);
            }
        });
        DrawHUDLine(420, 362, 427, 362);
        Sprites([&] {
            E::Instance().SetColour(hud_colour);
            DrawBar(440, 362, 152, current, 40, 41);
        });
        SetColour(hud_colour, 1);
        DrawText(1, current ? 1 : 0, 516, 362, Formatted("%.0f TW", m_reactor_setting * m_reactor_output), A_Centre,
                 VA_Middle);
    });
}

void qcHUDEngineering::DrawBottomStrip(qcShip& ship) const
{
    const qcHUD* hud = Owner();
    // Leaves margins of 35 at both sides and three gaps of 32. At a width of 640 each gauge is
    // 118.5 long, and they start at 35, 185.5, 336 and 486.5.
    const float length = (hud->ScreenWidth() - 70 - 96) / 4;
    const float x[4] = {35, 35 + (length + 32), 35 + 2 * (length + 32), 35 + 3 * (length + 32)};
    Sprites([&] {
        DrawGauge(Gauge(x[0], 421, length, 3, true, 65, false, 0.2f, true), hud->ShipStatus().m_hull, 0, 0);
        // The scale and the threshold are both 0.75, so the threshold lies exactly where heat
        // damage begins.
        DrawGauge(Gauge(x[2], 421, length, 3, true, 62, false, 0.75f, false), HeatShare(ship, 0.75f), 0, 0);
        DrawGauge(Gauge(x[3], 421, length, 3, true, 64, false, 0.8f, false), ship.Brightness(), 0, 0);
        const sGauge systems = Gauge(x[1], 421, length, 3, true, 0, false, 0, true);
        DrawGaugeFrame(systems);
        const float shown_x = DrawSystemsRow(ship, x[1] - 2, 421, length, 16);
        // Zero means the shown system has no place in the row. Otherwise the position becomes a
        // fraction of the gauge: the first slot gives 2 / 118.5, about 0.017.
        if (shown_x != 0) {
            E::Instance().SetColour(hud_colour);
            DrawGaugeMarkers(systems, 1, (shown_x - x[1] + 4) / length);
        }
    });
}

float qcHUDEngineering::DrawSystemsRow(qcShip& ship, float x0, float y, float width, float height) const
{
    float x = x0, shown_x = 0;
    // The row ends when the gauge is full, so later systems are left out. A width of 118.5 has
    // room for 16 slots of 7 pixels. Parts that are not systems take no slot.
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone() && x < x0 + width - 8; it.Next()) {
        if (!it.Current() || !it.Current()->IsKindOf(qiShipSystem::StaticClass())) {
            continue;
        }
        const qiShipSystem& system = static_cast<const qiShipSystem&>(*it.Current());
        const KcFlags& flags = system.Flags();
        const bool disrupted = flags.IsSet(qiShipSystem::F_Disrupted);
        KcColour upper(1.0f, 0.0f, 0.0f);
        // The upper lamp shows condition and the first match wins: flickering amber when
        // disrupted, black below zero, the HUD colour from half health upwards, otherwise red. A
        // system without maximum hit points counts as healthy.
        if (disrupted) {
            upper = amber;
            upper *= KRandomRange(0, 1);
        } else if (flags.IsSet(qiShipSystem::F_BelowZero)) {
            upper = KcColour::Black();
        } else if (system.MaxHitPoints() == 0 || system.HitPoints() / system.MaxHitPoints() >= 0.5f) {
            upper = hud_colour;
        }
        // The lower lamp's brightness is the share of power received, so drawing 5 of 10 gives
        // half amber. A system that needs no power stays fully lit unless it is disrupted or
        // underpowered.
        float level = 1;
        if (disrupted) {
            level = KRandomRange(0, 1);
        } else if (flags.IsSet(qiShipSystem::F_Underpowered)) {
            level = 0;
        } else if (system.Power() != 0) {
            level = system.PowerDrain() / system.Power();
        }
        SetColour(upper, 1);
        DrawSprite(x, y, 18, 0, 0);
        KcColour lower = amber;
        lower *= level;
        SetColour(lower, 1);
        DrawSprite(x, y + height / 2 + 4, 18, 0, 0);
        if (it.Current() == m_p_shown) {
            shown_x = x;
        }
        x += 7;
    }
    return shown_x;
}
