/*
 * Carries out what harms a ship: weapon hits, heat, disruption and its death. A hit records its
 * attacker, may be stopped by point defence, then goes to the base class, and the damage that
 * comes back sizes the strikes on single systems. Each tick SimulateSystems clears the power,
 * repair and heat rates, runs the systems, and only then repairs the hull, moves heat and applies
 * heat damage, so those steps must keep their order. Disruption is a countdown in
 * m_disruption_time, which Disrupt can only lengthen; when it runs out or is cut short, the
 * systems are told that it has ended.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "engine/world/SimNetwork.h"
#include "game/ai/Pilot.h"
#include "game/core/ContactList.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Projectile.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/systems/Autorepair.h"
#include "game/systems/HeatSink.h"
#include "game/systems/LDA.h"
#include "game/universe/Factions.h"
#include "game/visuals/ElectricEffectAvatar.h"
#include "game/visuals/VisualEffects.h"

namespace
{
// A float like the truncated product it is compared with, since std::max takes two values of one
// type.
constexpr float least_critical_attempts = 2;
constexpr float nearest_strike_scale = 1.0f;
constexpr float random_strike_scale = 0.4f;
// Below half health criticals come more often, up to twice at none.
constexpr float weakened_ratio = 0.5f;
// A ship of radius 100 gives sparks of size 5; from radius 200 upwards largest_spark holds them at
// 10.
constexpr float spark_size_share = 0.05f;
constexpr float largest_spark = 10.0f;
const char* const disruption_effect = "ini:/sfx/disruptor/node";
// The crackle's bolts are as wide as the ship's radius over this, and at least 1.
constexpr float disruption_effect_divisor = 25.0f;

// A draw of the engine's generator, in [0, 1].
float Roll()
{
    // The cast has to come before the division, or a whole-number division would lose the
    // fraction.
    return static_cast<float>(KRand()) / 32767;
}

// Null for id 0 and for an object that is no qiSim, so one test is enough for the caller.
qiSim* LiveSim(unsigned id)
{
    return id ? dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}
}  // namespace

// ---- Weapon hits ----

float qcShip::ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                                const qiSim& weapon, unsigned attacker, eDamageSource source)
{
    // Comes before the early returns, so that a shot stopped by point defence still names its
    // attacker and lets the pilot react.
    RecordAttacker(attacker);
    if (dynamic_cast<const qcCounterMeasure*>(&weapon))
        return 0;
    if (source == DS_Weapon && !PassesPointDefence(point, direction, weapon))
        return 0;
    // Both figures go on to StrikeSystems: the damage offered sets the chance of further strikes,
    // the damage taken sets their strength.
    const float taken = qiSim::ApplyWeaponDamage(damage, penetration, point, direction, weapon, attacker, source);
    // The server decides the criticals of a networked ship.
    if (SubsimArray().Count() > 0 && !KiSimNetwork::Instance().IsInSession())
        StrikeSystems(damage, taken, point, direction, weapon);
    return taken;
}

void qcShip::RecordAttacker(unsigned attacker)
{
    qiSim* sim = LiveSim(attacker);
    // The ship's own shots and friendly fire end here, so they change neither the last aggressor
    // nor the player's contacts, and the pilot is not told.
    if (!sim || sim == this || IsFriendly(*sim))
        return;
    SetLastAggressor(attacker);
    CheckReaction(sim);
    qiPlayerContacts* contacts = qiPlayerSeat::Contacts();
    if (contacts && (IsPlayerShip() || IsPlayerTrueShip()))
        contacts->AddAttacker(attacker);
}

bool qcShip::IsFriendly(qiSim& other) const
{
    qcFaction* faction = Faction();
    qcFaction* theirs = other.Faction();
    if (IsPlayerShip() && faction && faction == theirs)
        return true;
    // Roots are compared, so ships in different subgroups of one larger group still count as
    // friends.
    if (Group() && other.Group() && Group()->Root() == other.Group()->Root())
        return true;
    return faction && theirs &&
           faction->Feeling(theirs->FactionID()) > qcFactions::FeelingLevel(qcFactions::FT_Neutral);
}

void qcShip::CheckReaction(qiSim* attacker)
{
    qiPilot* pilot = Pilot();
    if (IsKilled() || !pilot)
        return;
    // OnDamage has the first say; OnAttack is called only when it returns false.
    if (!pilot->OnDamage(attacker))
        pilot->OnAttack(attacker);
}

// Asks the LDAs in subsim order and stops at the first that defends, so later ones are not asked
// about the same shot. True means that the shot goes on to the hull.
bool qcShip::PassesPointDefence(const tPosition& point, const tVector& direction, const qiSim& weapon)
{
    tVector travel = weapon.Velocity();
    travel.Normalise();
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next()) {
        qiLDA* lda = dynamic_cast<qiLDA*>(it.Current());
        if (lda && lda->Defend(point, direction, travel))
            return false;
    }
    return true;
}

// The first attempt strikes the system nearest the impact; each other one
// may strike any system, the likelier the harder the hit and the weaker
// the ship.
void qcShip::StrikeSystems(float damage, float taken, const tPosition& point, const tVector& direction,
                           const qiSim& weapon)
{
    tVector offset;
    // The world positions are subtracted before the precision changes, so their large parts cancel
    // first and the small offset keeps its digits.
    KMathChangePrecision(point - Position(), offset);
    const tVector body_point = ToBodyFrame(offset);
    tSubsimArray& subsims = SubsimArray();
    const int last = static_cast<int>(subsims.Count()) - 1;
    // With 12 subsims and 0.3 criticals per impact, 3.6 is cut to 3 attempts; with 4 subsims 1.2
    // is cut to 1 and raised to the least, 2.
    const float attempts = std::max(least_critical_attempts, std::trunc(subsims.Count() * m_criticals_per_impact));
    float worst = 0;
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        const unsigned start = static_cast<unsigned>(RandomGenerator().Int(0, last));
        if (attempt == 0) {
            worst = std::max(worst, Strike(subsims[NearestSubsim(body_point, start)], nearest_strike_scale, taken));
            continue;
        }
        const float ratio = HitPoints() / MaxHitPoints();
        float chance = m_critical_chance_scale * damage / MaxHitPoints();
        // At a quarter of its health the ship's chance grows by 1 + 2 * (0.5 - 0.25) = 1.5, so 0.2
        // becomes 0.3.
        if (ratio < weakened_ratio)
            chance *= 1 + 2 * (weakened_ratio - ratio);
        if (Roll() > chance)
            continue;
        const unsigned index = static_cast<unsigned>(RandomGenerator().Int(0, last));
        worst = std::max(worst, Strike(subsims[index], random_strike_scale, taken));
    }
    if (worst > 0)
        ShowSystemDamage(worst, body_point, direction, weapon);
}

// From the start, wrapping; the first of equal distances.
unsigned qcShip::NearestSubsim(const tVector& body_point, unsigned start)
{
    tSubsimArray& subsims = SubsimArray();
    unsigned nearest = start;
    float least = std::numeric_limits<float>::infinity();
    for (unsigned i = 0; i < subsims.Count(); ++i) {
        // With 5 subsims and start 3 the order is 3, 4, 0, 1, 2. The random start thus decides
        // between equally near systems. If all slots are empty the start itself is returned, and
        // Strike gets a null it can take.
        const unsigned index = (start + i) % subsims.Count();
        if (!subsims[index])
            continue;
        const float distance = (subsims[index]->Position() - body_point).LengthSquared();
        if (distance < least) {
            least = distance;
            nearest = index;
        }
    }
    return nearest;
}

// Returns the damage as a share of the system's full hit points, or 0 when nothing was struck.
// With a damage scale of 1, a strike scale of 0.4 and 50 taken, the amount is 20, which is 0.25 of
// a system of 80.
float qcShip::Strike(KcSubsim* subsim, float scale, float taken)
{
    qiShipSystem* system = dynamic_cast<qiShipSystem*>(subsim);
    if (!system || system->HitPoints() <= 0 || IsIndestructible())
        return 0;
    const float amount = m_critical_damage_scale * scale * taken;
    system->InflictDamage(amount, false);
    return system->MaxHitPoints() > 0 ? amount / system->MaxHitPoints() : 0;
}

// Sparks, likelier the worse the system was struck and the weaker the ship.
void qcShip::ShowSystemDamage(float worst_share, const tVector& body_point, const tVector& direction,
                              const qiSim& weapon)
{
    if (!Avatar() || !qcWorldCues::IsHeard(qcWorldCues::L_VisualEffects))
        return;
    // At half health the factor is 2 * (1 - 0.5) = 1, so a worst share of 0.25 sparks on about a
    // quarter of the draws. An undamaged hull makes the limit 0 and never sparks.
    if (Roll() >= 2 * (1 - HitPoints() / MaxHitPoints()) * worst_share)
        return;
    tVector along = ToBodyFrame(direction);
    if (weapon.ID() > ID())
        along = -along;
    along.Normalise();
    qcWorldCues::VisualEffect(qcVisualEffects::VE_SystemDamage, *this, body_point,
                              KRotationBetween(tVector(0, 0, 1), along),
                              std::min(spark_size_share * Radius(), largest_spark));
}

// ---- Death ----

void qcShip::OnKilled()
{
    // A client's own ship dies when the server says so.
    const bool awaits_server = NetRole() == net_role_client_owned && KiSimNetwork::Instance().IsClientSession() &&
                               !IsSimFlagSet(sim_destruction_confirmed);
    if (!awaits_server) {
        EnableDrift(true);
        qiPlayerSeat* player = qiPlayerSeat::Current();
        // Only a player who is flying this very ship by remote loses the link. The base class's
        // OnKilled below runs whether or not the server is awaited.
        if (player && player->IsRemotePiloting() && player->SeatedPilot().Ship() == this)
            player->SeverRemoteLink();
    }
    qiSim::OnKilled();
}

// ---- Systems, repair and heat ----

void qcShip::SimulateSystems(float dt)
{
    // ExchangeHeat reads the heat rate after the loop, so a rate left from the last tick would
    // count again. A ship without a reactor starts from the full budget instead of 0.
    m_power = m_p_reactor ? 0 : max_budget;
    m_repair_rate = 0;
    m_heat_rate = 0;
    // Systems of one class mostly follow each other, so the class test of
    // the last class is kept; the list itself may change between ticks.
    const KcClass* last_class = nullptr;
    bool is_system = false;
    for (KcSubsim* subsim : SubsimArray()) {
        if (!subsim)
            continue;
        const KcClass* c = subsim->DynamicClass();
        // The static_cast below rests on is_system belonging to this subsim's class, so the kept
        // answer must be renewed before it is used.
        if (c != last_class) {
            last_class = c;
            is_system = subsim->IsKindOf(qiShipSystem::StaticClass());
        }
        if (is_system)
            static_cast<qiShipSystem*>(subsim)->Simulate(dt);
    }
    RepairHull(dt);
    ExchangeHeat(dt);
    DamageByHeat();
}

void qcShip::RepairHull(float dt)
{
    if (m_p_autorepair && !IsKilled())
        SetHitPoints(std::min(MaxHitPoints(), HitPoints() + dt * m_p_autorepair->Output()));
}

// Cooling takes the heat from outside first.
void qcShip::ExchangeHeat(float dt)
{
    if (m_heat_rate > 0) {
        m_internal_heat += m_heat_rate * dt * m_heat_gain_factor;
    } else {
        // The rate is zero or negative here, and so is the loss. With a loss of -1 and 0.4 of
        // external heat, the external heat drops to 0 and the internal heat falls by the other
        // 0.6.
        const float loss = m_heat_rate * dt * m_heat_loss_factor;
        if (-loss > m_external_heat) {
            m_internal_heat += m_external_heat + loss;
            m_external_heat = 0;
        } else {
            m_external_heat += loss;
        }
    }
    // Each store is held between 0 and the threshold by itself, not their sum.
    m_internal_heat = std::max(0.0f, std::min(m_internal_heat, m_heat_damage_threshold));
    m_external_heat = std::max(0.0f, std::min(m_external_heat, m_heat_damage_threshold));
}

// Only heat from outside hurts, once it is at least half of it; a ship
// that overheats with no one to blame has killed itself.
void qcShip::DamageByHeat()
{
    const float total = TotalHeat();
    // With a threshold of 100 and a total of 130, external heat of 65 or more does damage for the
    // 30 above the threshold; with 60 nothing happens.
    if (total <= m_heat_damage_threshold || m_external_heat < total / 2)
        return;
    if (LastAggressor(false) == 0)
        SetLastAggressor(ID());
    ApplyDamage((total - m_heat_damage_threshold) * m_heat_damage_rate, DS_Heat);
}

// ---- Disruption ----

void qcShip::Disrupt(float time, bool lda_only)
{
    // Times do not add up: 2 seconds on top of 3 still left leave 3.
    m_disruption_time = std::max(m_disruption_time, time);
    if (!Avatar())
        return;
    if (qcElectricEffectAvatar* effect = qcElectricEffectAvatar::Find(*this))
        effect->SetTime(m_disruption_time);
    else
        qcElectricEffectAvatar::AddTo(*this, disruption_effect, disruption_effect_divisor, m_disruption_time);
    OnBeginDisruption(lda_only);
}

// Heat sinks go on working; dock ports are no systems.
void qcShip::OnBeginDisruption(bool lda_only)
{
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next()) {
        qiShipSystem* system = dynamic_cast<qiShipSystem*>(it.Current());
        if (!system || dynamic_cast<qcHeatSink*>(system) || (lda_only && !dynamic_cast<qiLDA*>(system)))
            continue;
        system->BeginDisrupt();
    }
}

// Reaches heat sinks too, and the systems an lda_only disruption passed over, so EndDisrupt must
// accept a system that never began one.
void qcShip::OnEndDisruption()
{
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next()) {
        if (qiShipSystem* system = dynamic_cast<qiShipSystem*>(it.Current()))
            system->EndDisrupt();
    }
}

void qcShip::CountDownDisruption(float dt)
{
    // Keeps OnEndDisruption to one call for each disruption, since the time rests at 0 afterwards.
    if (m_disruption_time <= 0)
        return;
    m_disruption_time -= dt;
    if (m_disruption_time > 0)
        return;
    m_disruption_time = 0;
    OnEndDisruption();
}

void qcShip::EndDisruption()
{
    if (m_disruption_time <= 0)
        return;
    OnEndDisruption();
    m_disruption_time = 0;
    // Cut short, the effect still has time to run and must be removed by hand; delete accepts a
    // null from Find.
    delete qcElectricEffectAvatar::Find(*this);
}
