/*
 * Runs the tick that ship equipment shares and keeps its health, on/off state and developer bars.
 * In Simulate(), Repair() turns hit points into health and DrawPower() asks the ship for power;
 * the granted share scales the heat passed to the ship and, times health, becomes the efficiency,
 * which heat may cap and a low result drops to zero. The ship comes from Connect(), and without it
 * a tick stops early. InflictDamage() only lowers hit points; the efficiency follows at the next
 * tick. The power balance weights are static, so one setting serves all systems.
 */
#include "game/systems/ShipSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Random.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/LogEvents.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/systems/Reactor.h"

KM_DEFINE_ABSTRACT_CLASS(qiShipSystem, KcSubsim);

KM_BEGIN_PROPERTIES(qiShipSystem)
KM_RW_PROPERTY(qiShipSystem, m_minimum_efficiency, "minimum_efficiency", KtFloat),
    KM_RW_PROPERTY(qiShipSystem, m_hit_points, "hit_points", KtFloat),
    KM_RW_PROPERTY(qiShipSystem, m_max_hit_points, "max_hit_points", KtFloat),
    KM_RW_PROPERTY(qiShipSystem, m_power, "power", KtFloat),
    KM_RW_PROPERTY(qiShipSystem, m_repair_rate, "repair_rate", KtFloat),
    KM_RW_PROPERTY(qiShipSystem, m_heat_rate, "heat_rate", KtFloat),
    KM_RW_PROPERTY(qiShipSystem, m_cargo_space, "cargo_space", KtInt),
    KM_RW_PROPERTY(qiShipSystem, m_priority, "priority", KtInt),
    KM_STATIC_PROPERTY(qiShipSystem::m_min_tri_weight, "min_tri_weight", KtFloat),
    KM_STATIC_PROPERTY(qiShipSystem::m_max_tri_weight, "max_tri_weight", KtFloat),
    KM_END_PROPERTIES(qiShipSystem, KcSubsim);

float qiShipSystem::m_min_tri_weight = 0.5f;
float qiShipSystem::m_max_tri_weight = 1.5f;
// Even thirds match weight 1 for each type; SetTRIPosition() leaves the T_Unweighted slot at its
// third, which keeps that weight at 1.
float qiShipSystem::m_tri_position[type_count] = {1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3};
float qiShipSystem::m_tri_weights[type_count] = {1, 1, 1, 1};

namespace
{
constexpr float underpowered_ratio = 0.25f;
constexpr float overheated_efficiency = 0.75f;
constexpr float heavy_damage_share = 0.25f;
constexpr float min_explosion_scale = 0.2f;
constexpr float explosion_scale_range = 0.2f;
constexpr unsigned explosion_count = 2;
constexpr float name_width = 250;
constexpr float label_advance = 10;
constexpr float bar_advance = 20;
constexpr float bar_width = 18;
constexpr float bar_top = 4;
constexpr float bar_bottom = 9;
}  // namespace

qiShipSystem::qiShipSystem() = default;

// The flags are copied whole, F_Connected included, but the ship pointer is not, so Ship() gives
// null on the copy until Connect() is called for it.
qiShipSystem::qiShipSystem(const qiShipSystem& other)
    : KcSubsim(other), m_power(other.m_power), m_heat_rate(other.m_heat_rate), m_repair_rate(other.m_repair_rate),
      m_minimum_efficiency(other.m_minimum_efficiency), m_hit_points(other.m_hit_points),
      m_max_hit_points(other.m_max_hit_points), m_cargo_space(other.m_cargo_space), m_priority(other.m_priority),
      m_type(other.m_type), m_flags(other.m_flags), m_ldsi(other.m_ldsi)
{}

bool qiShipSystem::Load(const KcINIFile& ini)
{
    const bool loaded = KcSubsim::Load(ini);
    // The hit points held after loading replace the maximum, so a loaded system starts undamaged.
    if (loaded)
        m_max_hit_points = m_hit_points;
    return loaded;
}

void qiShipSystem::TurnOff()
{
    if (IsSwitchable())
        m_flags.Set(F_Off);
}

// Separate from TurnOn() because it is virtual: systems whose default is off, such as
// qcActiveSensor, override it to turn off.
void qiShipSystem::ResetOnOff()
{
    if (IsSwitchable())
        m_flags.Clear(F_Off);
}

void qiShipSystem::TurnOn()
{
    if (IsSwitchable())
        m_flags.Clear(F_Off);
}

void qiShipSystem::Connect(qcShip* ship)
{
    m_flags.Set(F_Connected);
    m_p_ship = ship;
}

void qiShipSystem::Disconnect(qcShip* /*ship*/)
{
    m_flags.Clear(F_Connected);
    m_p_ship = nullptr;
}

// Kept from the connection rather than cast from the parent every call; a
// system since moved off its ship has none.
qcShip* qiShipSystem::Ship() const
{
    return m_flags.IsSet(F_Connected) && m_p_ship && Sim() == m_p_ship ? m_p_ship : nullptr;
}

bool qiShipSystem::IsPlayer(bool also_flown) const
{
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    const qcShip* ship = Ship();
    if (!pilot || !ship)
        return false;
    if (also_flown && qiPlayerSeat::FlownShip() == ship)
        return true;
    return pilot->TrueShip() == ship;
}

void qiShipSystem::SetUsage(float usage)
{
    m_usage = std::clamp(usage, 0.0f, 1.0f);
}

void qiShipSystem::Simulate(float dt)
{
    if (IsDestroyed()) {
        m_efficiency = 0;
        m_usage = 0;
        return;
    }
    if (!Ship())
        return;
    m_usage = std::clamp(m_usage, 0.0f, 1.0f);
    // Must be read before the two per-tick flags are cleared. Read afterwards, a system that stays
    // underpowered would seem to fail anew and log a shutdown every tick.
    const bool was_working = IsWorking();
    m_flags.Clear(F_Underpowered | F_BelowZero);
    float health = 1;
    if (!Repair(dt, health))
        return;
    const float ratio = DrawPower();
    if (m_heat_rate > 0)
        Ship()->AddHeatRate(HeatRate() * ratio);
    m_efficiency = ratio * health;
    CapForHeat();
    // DrawPower() may just have set F_Underpowered, which alone makes the efficiency zero.
    // Otherwise the minimum is a cut-off, not a floor: share 0.5 times health 0.8 gives 0.4, which
    // a minimum of 0.5 turns into 0.
    if (!IsWorking() || m_efficiency < m_minimum_efficiency)
        m_efficiency = 0;
    const bool working = IsWorking();
    if (working != was_working && IsPlayer(true))
        LogEvent(working ? qsLogEvent::E_SystemWorking : qsLogEvent::E_SystemShutdown);
}

bool qiShipSystem::Repair(float dt, float& health)
{
    // No maximum means no health to track; this also keeps the division below away from zero.
    if (m_max_hit_points <= 0) {
        health = 1;
        return true;
    }
    if (m_hit_points < m_max_hit_points) {
        if (m_hit_points < 0) {
            m_flags.Set(F_BelowZero);
            // The debt is limited to one full maximum, which bounds the repair needed to recover.
            // With a maximum of 100, -250 becomes -100; a granted rate of 20 over 0.5 s lifts it
            // to -90, and health is still 0.
            m_hit_points = std::max(m_hit_points, -m_max_hit_points);
            if (m_flags.IsSet(F_DestroyBelowZero)) {
                Destroy();
                return false;
            }
        }
        // Reached only when damaged, so an intact system takes nothing from the ship's repair
        // budget.
        m_hit_points = std::min(m_hit_points + Ship()->UseRepairRate(m_repair_rate) * dt, m_max_hit_points);
    }
    health = std::clamp(m_hit_points / m_max_hit_points, 0.0f, 1.0f);
    return true;
}

float qiShipSystem::DrawPower()
{
    if (m_power <= 0)
        return 1;
    // An idle system still asks for a quarter of its power: with power 40, usage 0 asks for 10 and
    // usage 1 for 40.
    const float demand = m_power * (0.25f + 0.75f * m_usage);
    float ratio = Ship()->UsePower(demand) / demand;
    // Scaled by the full power rather than the demand, and stored before the cap at 1, so the "P"
    // bar, drain over power, shows the granted share.
    m_power_drain = ratio * m_power;
    if (ratio > 1)
        ratio = 1;
    else if (ratio <= underpowered_ratio)
        m_flags.Set(F_Underpowered);
    return ratio;
}

// A reactor keeps its output however hot the ship runs.
void qiShipSystem::CapForHeat()
{
    // A ceiling, not a factor: 0.9 drops to 0.75, while 0.5 stays as it is.
    if (Ship()->TotalHeat() >= qcShip::HeatDamageThreshold() && !IsKindOf(qcReactor::StaticClass()))
        m_efficiency = std::min(m_efficiency, overheated_efficiency);
}

void qiShipSystem::LogEvent(unsigned event) const
{
    qcWorldCues::Log(event, Name());
}

void qiShipSystem::InflictDamage(float amount, bool flag)
{
    if (m_max_hit_points == 0 || flag)
        return;
    m_hit_points -= amount;
    // Only a single hit above a quarter of the maximum is logged: with 100, a hit of 25 is silent
    // and one of 26 is not.
    if (amount > heavy_damage_share * m_max_hit_points && IsPlayer(true))
        LogEvent(qsLogEvent::E_SystemDamaged);
}

void qiShipSystem::Destroy()
{
    // Set before the early return, so a system without an avatar or a world still counts as
    // destroyed.
    m_flags.Set(F_Destroyed);
    qcShip* ship = Ship();
    if (!Avatar() || !ship || !ship->World())
        return;
    // A server session skips the explosions but still detaches the avatar. That comes last because
    // the radius is measured on it.
    if (!KiSimNetwork::Instance().IsServerSession()) {
        float radius = 0;
        Avatar()->FindSubtreeWorldRadius(radius);
        for (unsigned i = 0; i < explosion_count; ++i) {
            const float scale = min_explosion_scale + explosion_scale_range * KRandomRange(0.0f, 1.0f);
            ship->AddExplosion(scale * radius, WorldPosition(), tQuaternion(1, 0, 0, 0));
        }
    }
    DetachAvatar();
}

float qiShipSystem::TRIWeight() const
{
    return IsPlayer(true) ? m_tri_weights[m_type] : 1.0f;
}

// Each weight runs in two straight pieces through 1 at a third. With limits 0.5 and 1.5, position
// 0 gives b = -1 and weight 0.5, 0.5 gives b = 0.5 and 1.125, and 1 gives b = 2 and 1.5. The
// limits are clamped first so that they stay on either side of 1; a changed limit takes effect at
// the next call.
void qiShipSystem::SetTRIPosition(float propulsion, float offensive, float defensive)
{
    m_tri_position[T_Propulsion] = propulsion;
    m_tri_position[T_Offensive] = offensive;
    m_tri_position[T_Defensive] = defensive;
    m_min_tri_weight = std::clamp(m_min_tri_weight, 0.0f, 1.0f);
    m_max_tri_weight = std::clamp(m_max_tri_weight, 1.0f, 3.0f);
    for (unsigned type = 0; type < type_count; ++type) {
        const float b = 3 * m_tri_position[type] - 1;
        if (b < 0)
            m_tri_weights[type] = 1 + b * (1 - m_min_tri_weight);
        else if (b > 0)
            m_tri_weights[type] = 1 + b * (m_max_tri_weight - 1) / 2;
        else
            m_tri_weights[type] = 1;
    }
}

void qiShipSystem::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    DrawText(font, point, Name());
    point.x += name_width;
    DrawBar(font, point, "H", m_max_hit_points > 0 ? m_hit_points / m_max_hit_points : 1.0f, 0, 1, 0);
    DrawBar(font, point, "P", m_power_drain / m_power, 1, 0, 0);
    DrawBar(font, point, "U", m_usage, 0.5f, 0.5f, 0.5f);
    DrawBar(font, point, "E", m_efficiency, 0, 0, 1);
}

void qiShipSystem::DrawText(KcFont* font, const KcPoint<float>& point, const KcString& text)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(1, 1, 1);
    engine.DrawText(point, text, font, KcGraphicsEngine::AL_Left);
}

void qiShipSystem::DrawBar(KcFont* font, KcPoint<float>& point, const char* label, float share, float r, float g,
                           float b)
{
    // Copied before DrawBarLabel() moves the point by 30. The bar starts 10 along and is at most
    // 18 wide, which leaves a gap of 2 before the next label.
    KcPoint<float> bar = point;
    bar.x += label_advance;
    DrawBarLabel(font, point, label, r, g, b);
    // A share of nothing (0 / 0) draws no bar.
    const float width = std::isfinite(share) ? bar_width * std::clamp(share, 0.0f, 1.0f) : 0.0f;
    KcGraphicsEngine::Instance().DrawFilledRect(bar.x, bar.y + bar_top, bar.x + width, bar.y + bar_bottom);
}

void qiShipSystem::DrawBarLabel(KcFont* font, KcPoint<float>& point, const char* label, float r, float g, float b)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(r, g, b);
    engine.DrawText(point, label, font, KcGraphicsEngine::AL_Left);
    point.x += label_advance + bar_advance;
}
