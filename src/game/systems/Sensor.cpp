/*
 * Builds a ship's contact list from the sims around it. UpdateContacts runs one pass, opened by
 * PreProcess and closed by PostProcess, with a Process call for each sim that is sensed. Scan
 * works out squared limits once, Sense rejects sims by them, and the survivors are reported either
 * as navigation marks or by brightness, threat and allegiance. The report paths share the one
 * m_contact record, so each must fill it afresh. An active sensor, when linked, lengthens the
 * range at which vessels are identified.
 */
#include "game/systems/Sensor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/utils/Approx.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/ContactList.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/systems/CPU.h"
#include "game/universe/Factions.h"

namespace
{
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;

constexpr int sensor_priority = 2;
constexpr int active_sensor_priority = 0;
constexpr int disruptor_priority = 1;

// How a sim is sensed, by its sensor type.
constexpr unsigned sensed_never = 0;
constexpr unsigned sensed_missile = 1;
constexpr unsigned sensed_vessel = 2;
constexpr unsigned sensed_station = 3;
constexpr unsigned sensed_navigation = 4;

constexpr float close_contact_range = 10000.0f;
constexpr double lagrange_reach = 100000.0;
// The square of lagrange_reach; the two must be changed together.
constexpr double lagrange_reach_squared = 1e10;
constexpr float faint_margin = 1.001f;
constexpr float least_own_threat = 0.000001f;
constexpr float targeted_threat_factor = 2.0f;
constexpr float second_axis_share = 0.34375f;
constexpr float third_axis_share = 0.25f;
constexpr unsigned navigation_flags = qcSensor::CF_Navigation | qcSensor::CF_Neutral;

KcStatisticTimer g_sensor_timer("Sensor simulation", KcStatisticRegistry::Instance().UserTimer());

unsigned SensorTypeOf(const qiSim& sim)
{
    return static_cast<unsigned>(sim.SensorType());
}

tVector ToFloat(const tPosition& v)
{
    return tVector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// Killed sims, missiles, the unsensed and carried cargo pods.
bool IsNeverSensed(const qiSim& sim)
{
    const unsigned type = SensorTypeOf(sim);
    return sim.IsKilled() || type == sensed_never || type == sensed_missile ||
           (sim.Type() == qiSim::T_CargoPod && sim.Parent());
}

// A sim hidden from sensors still shows as a station that is not hidden,
// or as a Lagrange point near enough.
bool ShowsUnseen(const qiSim& sim, const tPosition& offset)
{
    if (SensorTypeOf(sim) == sensed_station)
        return !sim.IsSimFlagSet(KiSim::sim_hidden);
    if (sim.Type() != qiSim::T_LagrangePoint)
        return false;
    // The tests on single axes turn away distant points cheaply, and the last one cuts off the
    // corners of the box: (90000, 90000, 0) passes each axis, but its square of 1.62e10 is over
    // the limit.
    return std::abs(offset.x) <= lagrange_reach && std::abs(offset.y) <= lagrange_reach &&
           std::abs(offset.z) <= lagrange_reach && offset.LengthSquared() <= lagrange_reach_squared;
}

unsigned FeelingFlag(qcFactions::eFeelingType feeling)
{
    if (feeling == qcFactions::FT_Hate || feeling == qcFactions::FT_Dislike)
        return qcSensor::CF_Hostile;
    return feeling == qcFactions::FT_Neutral ? qcSensor::CF_Neutral : qcSensor::CF_Friendly;
}

unsigned KindFlag(unsigned sensor_type)
{
    switch (sensor_type) {
    // Missiles get here by way of SeeAll; in a scan, IsNeverSensed drops them before a contact is
    // filled.
    case sensed_missile: return qcSensor::CF_Missile;
    case sensed_vessel:
    case sensed_station: return qcSensor::CF_Vessel;
    case sensed_navigation: return qcSensor::CF_Navigation;
    default: return 0;
    }
}

qcFactions::eFeelingType Feeling(const qiSim& from, const qiSim& to)
{
    const qcFaction* own = from.Faction();
    const qcFaction* other = to.Faction();
    // A sim without a faction, on either side, counts as neutral.
    if (!own || !other)
        return qcFactions::FT_Neutral;
    return qcFactions::FeelingType(own->Feeling(other->FactionID()));
}

// Casts the world's sims to game sims. The world holds runs of sims of one
// class, so the class test is remembered; a cast costs more than the rest
// of sensing a sim out of range.
class cGameSimCast
{
public:
    qiSim* operator()(KiSim* sim)
    {
        const KcClass* c = sim->DynamicClass();
        // The remembered class starts as null, matching the false flag, so a sim that reports no
        // class is refused without being looked into.
        if (c != m_p_class) {
            m_p_class = c;
            m_game_sim = c && (c == qiSim::StaticClass() || c->IsDerivedFrom(qiSim::StaticClass()));
        }
        // The static cast is valid only because the class test above has passed.
        return m_game_sim ? static_cast<qiSim*>(sim) : nullptr;
    }

private:
    const KcClass* m_p_class = nullptr;
    bool m_game_sim = false;
};

// Whether the other ship's list has this ship as its current target.
bool IsTargetedBy(const qcShip& other, const qcShip& ship)
{
    const qiContactList* list = other.ContactList();
    const qcContact* target = list ? list->Target() : nullptr;
    return target && target->m_id == ship.ID();
}
}  // namespace

KM_DEFINE_CLASS(qcSensor, qiShipSystem);
KM_BEGIN_PROPERTIES(qcSensor)
KM_RW_PROPERTY(qcSensor, m_range, "range", KtFloat),
    KM_RW_PROPERTY(qcSensor, m_identification_range, "identification_range", KtFloat),
    KM_RW_PROPERTY(qcSensor, m_sensed_brightness, "sensed_brightness", KtFloat),
    KM_END_PROPERTIES(qcSensor, qiShipSystem);

KM_DEFINE_CLASS(qcActiveSensor, qiShipSystem);
KM_BEGIN_PROPERTIES(qcActiveSensor)
KM_RW_PROPERTY(qcActiveSensor, m_id_range_increase, "id_range_increase", KtFloat),
    KM_RW_PROPERTY(qcActiveSensor, m_brightness_mod, "brightness_mod", KtFloat),
    KM_END_PROPERTIES(qcActiveSensor, qiShipSystem);

KM_DEFINE_CLASS(qcSensorDisruptor, qiShipSystem);
KM_BEGIN_PROPERTIES(qcSensorDisruptor)
KM_RW_PROPERTY(qcSensorDisruptor, m_brightness_mod, "brightness_mod", KtFloat),
    KM_END_PROPERTIES(qcSensorDisruptor, qiShipSystem);

// ---- Sensor ----

qcSensor::qcSensor()
{
    SetPriority(sensor_priority);
    m_contact.m_disposition = qcFactions::FT_Neutral;
}

// The overrides and the linked active sensor are not taken over; the copy gets only the range and
// brightness settings.
qcSensor::qcSensor(const qcSensor& other)
    : qiShipSystem(other), m_range(other.m_range), m_identification_range(other.m_identification_range),
      m_sensed_brightness(other.m_sensed_brightness)
{
    m_contact.m_disposition = qcFactions::FT_Neutral;
}

void qcSensor::Simulate(float dt)
{
    SetUsage(1);
    qiShipSystem::Simulate(dt);
}

float qcSensor::EstimateRange(const tVector& offset)
{
    const float x = std::abs(offset.x);
    const float y = std::abs(offset.y);
    const float z = std::abs(offset.z);
    return std::max({x, y, z}) + second_axis_share * std::min(y, z) + third_axis_share * std::min(x, std::max(y, z));
}

void qcSensor::SetOverride(qiSim* sim, bool overridden)
{
    if (!sim)
        return;
    // Ids are stored rather than pointers, so an entry may outlast its sim;
    // SenseOverridesElsewhere looks it up again and checks for null. The test before adding keeps
    // an id from being listed twice.
    if (!overridden)
        m_overrides.Remove(sim->ID());
    else if (!IsOverridden(sim))
        m_overrides.Add(sim->ID());
}

bool qcSensor::IsListed(const qiSim* sim) const
{
    return sim && std::find(m_overrides.begin(), m_overrides.end(), sim->ID()) != m_overrides.end();
}

void qcSensor::UpdateContacts()
{
    qcShip* ship = Ship();
    qiContactList* list = ship ? ship->ContactList() : nullptr;
    if (!list)
        return;
    // A sensor that is not working still makes an empty pass, so the list is updated as it would
    // be after a scan that found nothing.
    if (!IsWorking()) {
        list->PreProcess();
        list->PostProcess();
        return;
    }
    if (IsSeeingAll(*ship))
        SeeAll(*list, *ship);
    else
        Scan();
}

// Never while this machine hosts a network game.
bool qcSensor::IsSeeingAll(const qcShip& ship) const
{
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    return !KiSimNetwork::Instance().IsServerSession() && KcDeveloperMode::IsEnabled() && pilot &&
           qiPlayerSeat::FlownShip() == &ship && pilot->ShowAllContacts();
}

// Every sim of the active world, killed ones and the ship itself too, as
// if visible. The game keeps one star system loaded, so no other system of
// the cluster adds any.
void qcSensor::SeeAll(qiContactList& list, const qcShip& ship)
{
    g_sensor_timer.Start();
    list.PreProcess();
    if (KcWorld* world = KcWorld::ActiveWorld()) {
        cGameSimCast as_game_sim;
        for (KcCompactArrayIterator<KiSim*> it = world->Sims(); !it.IsDone(); it.Next()) {
            if (qiSim* sim = as_game_sim(it.Current()))
                ReportAsSeen(list, ship, *sim);
        }
    }
    g_sensor_timer.Stop();
    list.PostProcess();
}

void qcSensor::ReportAsSeen(qiContactList& list, const qcShip& ship, const qiSim& sim)
{
    // The subtraction is done in double and only the difference is narrowed, so nearby sims keep
    // their precision even far from the origin.
    const tVector offset = ToFloat(sim.Position() - ship.Position());
    if (SensorTypeOf(sim) == sensed_navigation) {
        ReportNavigation(list, ship, sim, offset);
        return;
    }
    const float range = sim.World() == ship.World() ? KApproxSqrt(offset.LengthSquared()) : FLT_MAX;
    // Passing true for visible skips the identification test, so no contact made here is marked as
    // unidentified.
    FillContact(ship, sim, Signal(sim.Brightness(), range), offset, range, true);
    list.Process(m_contact);
}

// Past the nominal range no brightness gives a positive signal, so with a
// positive threshold the signal need not be worked out there; the margin
// covers the error of the approximate root.
float qcSensor::FaintSquared(float least_signal) const
{
    // FLT_MAX turns the shortcut off, since no finite float distance is greater. Otherwise, a
    // nominal range of 50000 gives a limit of 50050 before squaring.
    if (least_signal <= 0 || m_range <= 0)
        return FLT_MAX;
    const float faint = m_range * faint_margin;
    return faint * faint;
}

void qcSensor::Scan()
{
    qcShip* ship = Ship();
    // These exits come before the timer and PreProcess, because both have to be closed again at
    // the end of the pass.
    if (!ship || !ship->World() || !ship->ContactList())
        return;
    qiContactList& list = *ship->ContactList();
    g_sensor_timer.Start();
    list.PreProcess();
    // Efficiency shortens this detection range, while Signal divides by the nominal range and
    // applies efficiency to its result.
    float range = Efficiency() * m_range;
    // This is the least signal a contact needs, not the brightness of a sim.
    float brightness = m_sensed_brightness;
    if (ship->HasProgram(qcCPU::P_OcclusionMonitoring)) {
        brightness *= ship->CPU()->OcclusionMonitoringBrightnessMultiplier();
        range *= ship->CPU()->OcclusionMonitoringRangeMultiplier();
    }
    const float range_squared = range * range;
    const float close_squared = close_contact_range * close_contact_range;
    const float faint_squared = FaintSquared(brightness);
    // The largest of the three limits. Only past all of them is it certain that the later rules
    // would drop an ordinary sim, so a new rule with a longer range must be added here too.
    const float reach_squared = std::max({range_squared, close_squared, faint_squared});
    const sThresholds thresholds = {range_squared, close_squared, brightness, faint_squared, reach_squared};
    cGameSimCast as_game_sim;
    for (KcCompactArrayIterator<KiSim*> it = ship->World()->Sims(); !it.IsDone(); it.Next()) {
        if (qiSim* sim = as_game_sim(it.Current()))
            Sense(list, *ship, *sim, thresholds);
    }
    if (qiPlayerSeat::IsPlayerContacts(&list))
        SenseOverridesElsewhere(list, *ship, thresholds);
    g_sensor_timer.Stop();
    list.PostProcess();
}

void qcSensor::SenseOverridesElsewhere(qiContactList& list, const qcShip& ship, const sThresholds& thresholds)
{
    // From another world the distance counts as FLT_MAX, which turns an ordinary brightness into a
    // hugely negative signal. The threshold is therefore lowered to -FLT_MAX, and the faint and
    // reach limits are raised out of the way.
    const sThresholds any_signal = {thresholds.m_range_squared, thresholds.m_close_squared, -FLT_MAX, FLT_MAX, FLT_MAX};
    for (unsigned i = 0; i < m_overrides.Count(); ++i) {
        qiSim* sim = dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(m_overrides[i]));
        // Sims of the ship's own world were handled by the scan and would otherwise be reported
        // twice.
        if (sim && sim->World() != ship.World())
            Sense(list, ship, *sim, any_signal);
    }
}

void qcSensor::Sense(qiContactList& list, const qcShip& ship, qiSim& sim, const sThresholds& thresholds)
{
    const tPosition offset = sim.Position() - ship.Position();
    if (IsOutOfReach(sim, offset, thresholds) || IsNeverSensed(sim))
        return;
    if (!sim.VisibleToSensor() && !ShowsUnseen(sim, offset))
        return;
    if (&sim == &ship)
        return;
    const unsigned type = SensorTypeOf(sim);
    if (type == sensed_vessel || type == sensed_station)
        SenseByBrightness(list, ship, sim, offset, thresholds);
    else
        ReportNavigation(list, ship, sim, ToFloat(offset));
}

// Most sims of a world are far away: a vessel or station past every range
// the rules below use gives nothing unless it is overridden or its
// brightness is negative, so it is settled on the fewest reads. The rules
// put a sim of another world at the greatest finite distance, so any
// finite distance past the reach settles it there too.
bool qcSensor::IsOutOfReach(const qiSim& sim, const tPosition& offset, const sThresholds& thresholds) const
{
    const unsigned type = SensorTypeOf(sim);
    if (type != sensed_vessel && type != sensed_station)
        return false;
    const float distance_squared = static_cast<float>(offset.LengthSquared());
    // Written as a negated comparison so that a NaN distance also falls through to the full rules,
    // as an infinite one does.
    if (!(distance_squared > thresholds.m_reach_squared) || !std::isfinite(distance_squared))
        return false;
    return !sim.VisibleToSensor() || (sim.Brightness() >= 0 && !IsOverridden(&sim));
}

void qcSensor::ReportNavigation(qiContactList& list, const qcShip& ship, const qiSim& sim, const tVector& offset)
{
    // The record still holds the previous sim's values, so each field is written, even those that
    // are constant for navigation marks.
    m_contact.m_id = sim.ID();
    m_contact.m_relative_position = offset;
    m_contact.m_signal = FLT_MAX;
    m_contact.m_range = sim.World() == ship.World() ? EstimateRange(offset) : FLT_MAX;
    m_contact.m_threat = 0;
    m_contact.m_flags = navigation_flags;
    m_contact.m_disposition = qcFactions::FT_Neutral;
    list.Process(m_contact);
}

void qcSensor::SenseByBrightness(qiContactList& list, const qcShip& ship, qiSim& sim, const tPosition& offset,
                                 const sThresholds& thresholds)
{
    const bool same_world = sim.World() == ship.World();
    const float distance_squared = same_world ? static_cast<float>(offset.LengthSquared()) : FLT_MAX;
    const bool beyond = distance_squared > thresholds.m_range_squared;
    // Past the detection range only sims flagged visible go on; ShowsUnseen may have let a hidden
    // station through Sense, and it stops here.
    if (beyond && !sim.VisibleToSensor())
        return;
    const bool close = distance_squared < thresholds.m_close_squared;
    const float brightness = sim.Brightness();
    // Saves the square root: with a positive threshold, the signal test below would reject a sim
    // this far away anyway.
    if (!close && brightness >= 0 && distance_squared > thresholds.m_faint_squared && !IsOverridden(&sim))
        return;
    const float range = same_world ? KApproxSqrt(distance_squared) : FLT_MAX;
    const float signal = Signal(brightness, range);
    // Three things excuse a weak signal: being close, a negative brightness, or an override.
    if (brightness >= 0 && !close && signal < thresholds.m_brightness && !IsOverridden(&sim))
        return;
    FillContact(ship, sim, signal, ToFloat(offset), range, sim.VisibleToSensor());
    // Must follow FillContact, whose values it replaces. A visible sim past the detection range
    // becomes a plain neutral navigation mark, without its allegiance, vessel or unidentified
    // flags; the threat worked out there stays.
    if (beyond) {
        m_contact.m_signal = 1;
        m_contact.m_disposition = qcFactions::FT_Neutral;
        m_contact.m_flags = navigation_flags;
    }
    // Only vessels and stations get here, so this marks visible stations as navigation points as
    // well.
    if (sim.VisibleToSensor() && SensorTypeOf(sim) != sensed_vessel)
        m_contact.m_flags |= CF_Navigation;
    list.Process(m_contact);
}

float qcSensor::Signal(float brightness, float range) const
{
    // The signal falls linearly to zero at the nominal range: brightness 2 at 40000 of 50000 and
    // full efficiency gives (1 - 0.8) * 2 = 0.4. Negative brightness is a special case that counts
    // as the strongest signal.
    return brightness >= 0 ? (1 - range / m_range) * Efficiency() * brightness : FLT_MAX;
}

void qcSensor::FillContact(const qcShip& ship, const qiSim& sim, float signal, const tVector& offset, float range,
                           bool visible)
{
    m_contact.m_id = sim.ID();
    m_contact.m_relative_position = offset;
    m_contact.m_range = range;
    m_contact.m_signal = signal;
    const qcFactions::eFeelingType feeling = Feeling(ship, sim);
    m_contact.m_disposition = feeling;
    m_contact.m_flags = FeelingFlag(feeling) | KindFlag(SensorTypeOf(sim));
    m_contact.m_threat = 0;
    // Only vessels and stations go on to identification and threat; the rest keep the threat of 0
    // set above.
    if ((m_contact.m_flags & CF_Vessel) == 0)
        return;
    if (!visible) {
        float identification_range = m_identification_range;
        // With an identification range of 10000, an active sensor at efficiency 0.5 and an
        // increase of 4000 extends it to 12000.
        if (m_p_active_sensor)
            identification_range += m_p_active_sensor->Efficiency() * m_p_active_sensor->IdRangeIncrease();
        if (range > identification_range)
            m_contact.m_flags |= CF_NotIdentified;
    }
    m_contact.m_threat = ThreatRatio(ship, sim, range);
}

float qcSensor::ThreatRatio(const qcShip& ship, const qiSim& sim, float range) const
{
    // The class test is cheaper than a cast, and this runs for every vessel.
    if (!sim.IsKindOf(qcShip::StaticClass()))
        return 0;
    const qcShip* other = static_cast<const qcShip*>(&sim);
    const float own = ship.Threat();
    // Keeps the division below away from zero: to a ship with next to no threat of its own, any
    // other ship rates as the greatest threat.
    if (std::abs(own) < least_own_threat)
        return FLT_MAX;
    const float targeted = IsTargetedBy(*other, ship) ? targeted_threat_factor : 1.0f;
    // Up to a range of 1 the logarithm would be zero or negative, so 1 is used. At range 10000 it
    // is 4, so an untargeted ship of threat 10 rates another of threat 30 at 30 / (10 * 4) = 0.75.
    const float distance = range > 1 ? std::log10(range) : 1.0f;
    return other->Threat() / (own * targeted * distance);
}

// ---- Active sensor and disruptor ----

qcActiveSensor::qcActiveSensor()
{
    SetPriority(active_sensor_priority);
    SetSwitchable(true);
    // Starts switched off, so Brightness gives 0 until something turns the sensor on.
    TurnOff();
}

void qcActiveSensor::Simulate(float dt)
{
    qiShipSystem::Simulate(dt);
    SetUsage(1);
}

float qcActiveSensor::Brightness() const
{
    // At efficiency 0.5 and a modifier of 4 this gives 2.
    return IsOn() ? Efficiency() * m_brightness_mod : 0.0f;
}

qcSensorDisruptor::qcSensorDisruptor()
{
    SetPriority(disruptor_priority);
    SetSwitchable(true);
    // Like the active sensor, a disruptor has to be turned on after it is made.
    TurnOff();
}
