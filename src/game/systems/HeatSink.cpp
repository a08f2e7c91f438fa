/*
 * Feeds a negative heat rate into the ship on each tick, at full strength from nine tenths of the
 * damage threshold upward and easing off along a curve below that.
 */
#include "game/systems/HeatSink.h"

#include <algorithm>

#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcHeatSink, qiShipSystem);
KM_BEGIN_PROPERTIES(qcHeatSink)
KM_RW_PROPERTY(qcHeatSink, m_heat_loss_rate, "heat_loss_rate", KtFloat), KM_END_PROPERTIES(qcHeatSink, qiShipSystem);

namespace
{
constexpr int heat_sink_priority = 3;
constexpr float full_rate_share = 0.9f;
constexpr float least_share = 0.2f;
}  // namespace

qcHeatSink::qcHeatSink()
{
    SetPriority(heat_sink_priority);
}

void qcHeatSink::Simulate(float dt)
{
    qiShipSystem::Simulate(dt);
    qcShip* ship = Ship();
    if (!ship)
        return;
    const float heat = ship->TotalHeat();
    const float full = full_rate_share * qcShip::HeatDamageThreshold();
    float removal = m_heat_loss_rate;
    if (heat < full && full > 0) {
        const float below = heat - full;
        // At half of full the factor is 1 - 0.25 = 0.75; near zero heat it stops at 0.2.
        removal *= std::max(least_share, 1 - below * below / (full * full));
    }
    ship->AddHeatRate(-removal);
    SetUsage(0);
}
