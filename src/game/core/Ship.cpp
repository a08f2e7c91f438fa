/*
 * Keeps a ship's state in step with who flies it and what is fitted in it. Attaching a pilot
 * detaches the old one, then sets up the contact list, weapons and thrusters for a player or an
 * AI. Ship systems are found by type among the subsims, kept in typed slots, and then put in the
 * order they run in. SetupSystems does this from scratch, while FollowSubsim updates the same
 * slots for one subsim fitted or removed. Both end by noting the first candidates and the last
 * subsim, which the next FollowSubsim relies on.
 */
#include "game/core/Ship.h"

#include <algorithm>
#include <cstdlib>

#include "engine/render/SceneNode.h"
#include "engine/world/SimNetwork.h"
#include "game/ai/AIPilot.h"
#include "game/core/AIContactList.h"
#include "game/core/PlayerSeat.h"
#include "game/core/WorldCues.h"
#include "game/systems/Autorepair.h"
#include "game/systems/CPU.h"
#include "game/systems/Capacitor.h"
#include "game/systems/Drive.h"
#include "game/systems/Reactor.h"
#include "game/systems/Sensor.h"
#include "game/systems/Thrusters.h"

KM_DEFINE_CLASS(qcShip, qiThrusterSim);

KM_BEGIN_PROPERTIES(qcShip)
KM_RW_PROPERTY(qcShip, m_threat, "threat", KtFloat),
    KM_RW_PROPERTY(qcShip, m_min_brightness, "min_brightness", KtFloat),
    KM_RW_PROPERTY(qcShip, m_drifting, "drifting", KtBool),
    KM_RW_PROPERTY(qcShip, m_remote_protocols, "remote_protocols", KtBool),
    KM_RW_PROPERTY(qcShip, m_cargo_space, "cargo_space", KtInt),
    KM_STATIC_PROPERTY(qcShip::m_heat_gain_factor, "heat_gain_factor", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_heat_loss_factor, "heat_loss_factor", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_heat_damage_threshold, "heat_damage_threshold", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_heat_damage_rate, "heat_damage_rate", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_critical_chance_scale, "critical_chance_scale", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_critical_damage_scale, "critical_damage_scale", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_criticals_per_impact, "criticals_per_impact", KtFloat),
    KM_END_PROPERTIES(qcShip, qiThrusterSim);

float qcShip::m_heat_gain_factor = 1.0f;
float qcShip::m_heat_loss_factor = 1.0f;
// Brightness divides the total heat by this, so it must not be zero.
float qcShip::m_heat_damage_threshold = 500.0f;
float qcShip::m_heat_damage_rate = 0.1f;
float qcShip::m_critical_chance_scale = 12.0f;
float qcShip::m_critical_damage_scale = 0.2f;
float qcShip::m_criticals_per_impact = 0.2f;

const char* const qcShip::channel_names[8] = {"lx", "ly", "lz", "ry", "rp", "rr", "burn", "v"};

// Lagrange points, and asteroids through aliens.
const bool qcShip::m_should_avoid[qiSim::T_Count] = {
    false, false, false, false, false, true, false, false, false, false, false, true, true, true, true, true,
    true,  true,  true,  true,  true,  true, true,  true,  true,  true,  true,  true, true, true, true, false};

namespace
{
constexpr unsigned random_seed_range = 32769;
constexpr float stand_in_offset = -0.45f;
constexpr float stand_in_hit_point_share = 0.1f;
constexpr float stand_in_repair_share = 0.01f;
constexpr float heat_brightness = 0.4f;
constexpr float no_power = 1e-6f;
const char* const stand_in_name = "system_thrusters";

// A negative amount drains the budget, but never below zero.
void AddToBudget(float& budget, float x)
{
    budget = std::clamp(budget + x, 0.0f, qcShip::max_budget);
}

// Grants what is asked or whatever is left, so callers must work with the returned amount: asking
// 50 of a budget of 30 returns 30 and leaves 0.
float UseBudget(float& budget, float x)
{
    if (budget >= x) {
        budget -= x;
        return x;
    }
    const float left = budget;
    budget = 0;
    return left;
}

// The produced share of what the reactor could have produced last tick.
float ReactorShare(const qcReactor& reactor)
{
    // A reactor with next to no nominal output counts as fully producing, which avoids a division
    // by zero and leaves the brightness unscaled. An output of 40 from a nominal 80 gives 0.5.
    return reactor.NominalOutput() < no_power ? 1.0f : reactor.Output() / reactor.NominalOutput();
}
}  // namespace

qcShip::qcShip() : m_random(static_cast<unsigned>(std::rand()) % random_seed_range)
{
    if (KiSimNetwork::Instance().IsInSession())
        SetSimFlag(sim_non_cullable);
}

// The pilot, contact list, budgets, heat and disruption keep their defaults, and the random
// generator gets its own seed.
qcShip::qcShip(const qcShip& other)
    : qiThrusterSim(other), m_threat(other.m_threat), m_drifting(other.m_drifting),
      m_remote_protocols(other.m_remote_protocols), m_cargo_space(other.m_cargo_space),
      m_random(static_cast<unsigned>(std::rand()) % random_seed_range), m_linking_mode(other.m_linking_mode),
      m_linking_hardware(other.m_linking_hardware), m_min_brightness(other.m_min_brightness)
{
    if (KiSimNetwork::Instance().IsInSession())
        SetSimFlag(sim_non_cullable);
    // The slots are not copied but looked up among this ship's own subsims. Called from a
    // constructor, this runs the version here even when a derived class overrides it.
    SetupSystems();
}

qcShip& qcShip::operator=(const qcShip& other)
{
    if (this == &other)
        return *this;
    // Held across the base assignment and put back before the systems are set up. The AI pilot
    // pointer and the contact list are not assigned either, as they go with the pilot this ship
    // keeps.
    qiPilot* const pilot = m_p_pilot;
    qiThrusterSim::operator=(other);
    m_threat = other.m_threat;
    m_drifting = other.m_drifting;
    m_remote_protocols = other.m_remote_protocols;
    m_cargo_space = other.m_cargo_space;
    // Unlike copy construction, assignment takes over the other ship's generator instead of
    // seeding a new one.
    m_random = other.m_random;
    m_ai_disabled = other.m_ai_disabled;
    m_power = other.m_power;
    m_repair_rate = other.m_repair_rate;
    m_heat_rate = other.m_heat_rate;
    m_internal_heat = other.m_internal_heat;
    m_external_heat = other.m_external_heat;
    m_disruption_time = other.m_disruption_time;
    m_yoke = other.m_yoke;
    m_last_fire_target = other.m_last_fire_target;
    m_has_fired = other.m_has_fired;
    m_linking_mode = other.m_linking_mode;
    m_linking_hardware = other.m_linking_hardware;
    m_min_brightness = other.m_min_brightness;
    m_p_pilot = pilot;
    SetupSystems();
    return *this;
}

qcShip::~qcShip()
{
    // Deletes an AI pilot and the contact list made for it; the player's pilot and list outlive
    // the ship.
    DetachPilot();
}

bool qcShip::Load(const KcINIFile& ini)
{
    if (!qiThrusterSim::Load(ini))
        return false;
    // Runs after the base has loaded, as the sim's own brightness is the upper limit: a minimum of
    // 0.8 on a sim of brightness 0.5 becomes 0.5.
    m_min_brightness = std::clamp(std::min(m_min_brightness, qiSim::Brightness()), 0.0f, 1.0f);
    if (Avatar()) {
        for (const char* name : channel_names)
            Avatar()->AddChannel(name, 0);
    }
    return true;
}

// ---- Plain state ----

float qcShip::Threat() const
{
    // The threat shrinks with the hull: a threat of 10 at half the hit points counts as 5. A ship
    // with no maximum has none, which also avoids dividing by zero.
    return MaxHitPoints() != 0 ? HitPoints() * m_threat / MaxHitPoints() : 0.0f;
}

unsigned qcShip::LastFireTarget(bool clear)
{
    const unsigned id = m_last_fire_target;
    if (clear)
        m_last_fire_target = 0;
    return id;
}

// The target and the fired flag are cleared separately, so reading one with clear set leaves the
// other for its own reader. A shot with id 0 still counts as fired.
void qcShip::SetLastFireTarget(unsigned id)
{
    m_last_fire_target = id;
    m_has_fired = true;
}

bool qcShip::HasFired(bool clear)
{
    const bool fired = m_has_fired;
    if (clear)
        m_has_fired = false;
    return fired;
}

void qcShip::SetWeaponLinkMode(eLinkingMode mode)
{
    if (m_linking_hardware)
        m_linking_mode = mode;
}

float qcShip::Brightness() const
{
    // In these two network roles the sim's own brightness is the answer, and the reactor, heat and
    // systems are left out.
    if (NetRole() == net_role_proxy || NetRole() == net_role_client_copy)
        return qiSim::Brightness();
    float base = m_min_brightness;
    if (m_p_reactor)
        base *= ReactorShare(*m_p_reactor);
    // Moves from the base towards the sim's full brightness by the thruster ratio; at a ratio of 0
    // the base stands.
    float brightness = base + ThrusterRatio() * (qiSim::Brightness() - base);
    // Heat at the damage threshold adds 0.4. With a minimum of 0.2, a reactor at half output and a
    // heat of 250 against a threshold of 500, the sum is 0.1 + 0.2 = 0.3.
    if (TotalHeat() > 0)
        brightness += TotalHeat() * heat_brightness / m_heat_damage_threshold;
    return std::clamp(brightness + SystemsBrightness(), 0.0f, 1.0f);
}

// Stealth asks whether the computer works without logging it, as brightness
// is read by every sensor on every refresh.
float qcShip::SystemsBrightness() const
{
    // The sum can be negative when stealth outweighs the sensors; Brightness clamps it after
    // adding it.
    float brightness = 0;
    if (m_p_sensor_disruptor)
        brightness += m_p_sensor_disruptor->Brightness();
    if (m_p_active_sensor)
        brightness += m_p_active_sensor->Brightness();
    if (m_p_cpu && m_p_cpu->IsWorking() && m_p_cpu->IsInstalled(qcCPU::P_Stealth))
        brightness -= m_p_cpu->StealthBrightnessModifier();
    return brightness;
}

// ---- Budgets ----

void qcShip::AddPower(float x)
{
    AddToBudget(m_power, x);
}

float qcShip::UsePower(float x)
{
    return UseBudget(m_power, x);
}

void qcShip::AddRepairRate(float x)
{
    AddToBudget(m_repair_rate, x);
}

float qcShip::UseRepairRate(float x)
{
    return UseBudget(m_repair_rate, x);
}

void qcShip::ResetHeat()
{
    m_internal_heat = 0;
    m_external_heat = 0;
}

// ---- Pilots ----

// The player's ship answers its autopilot while one flies it.
qiPilot* qcShip::AIPilot() const
{
    if (!qiPlayerSeat::IsPlayerPilot(m_p_pilot))
        return m_p_pilot;
    return qiPlayerSeat::Current()->EngagedAutopilot();
}

void qcShip::AttachPilot(qiPilot* pilot)
{
    // Without this, attaching the present AI pilot again would delete it in DetachPilot and then
    // use it.
    if (pilot == m_p_pilot)
        return;
    DetachPilot();
    m_p_pilot = pilot;
    m_p_ai_pilot = dynamic_cast<qcAIPilot*>(pilot);
    if (!pilot)
        return;
    // Either branch sets the contact list, so the owner can be set only afterwards.
    if (qiPlayerSeat::IsPlayerPilot(pilot))
        AttachPlayerPilot();
    else
        AttachAIPilot();
    pilot->SetShip(this);
    if (m_p_contact_list)
        m_p_contact_list->SetOwner(this);
    if (qiPlayerSeat::IsPlayerPilot(pilot))
        qiPlayerSeat::Current()->CycleToBestWeapon();
}

void qcShip::AttachAIPilot()
{
    // The ship owns this list, and DetachPilot deletes it.
    m_p_contact_list = new qcAIContactList();
    ConfigureWeaponsForAI(nullptr);
    if (NetRole() == net_role_client_copy) {
        EnableAIThrusters(false);
        return;
    }
    EnableAIThrusters(true);
    if (!m_p_thrusters && ClassID() == StaticClassID())
        AddThrusterStandIn();
}

void qcShip::AttachPlayerPilot()
{
    ConfigureWeaponsForPlayer();
    EnableAIThrusters(false);
    // Borrowed from the player's seat, so DetachPilot must let go of it without deleting it.
    m_p_contact_list = qiPlayerSeat::Contacts();
    SetSimFlag(sim_always_interesting);
    qcWorldCues::HUDMode(1);
}

// Something for weapons to hit where the thrusters would be.
void qcShip::AddThrusterStandIn()
{
    qcPlainShipSystem* system = new qcPlainShipSystem();
    system->SetName(stand_in_name);
    system->SetPosition(tVector(0, 0, stand_in_offset * Length()));
    const float hit_points = stand_in_hit_point_share * MaxHitPoints();
    system->SetProperty("max_hit_points", KcValue(hit_points));
    system->SetProperty("hit_points", KcValue(hit_points));
    system->SetProperty("repair_rate", KcValue(stand_in_repair_share * hit_points));
    AddSubsim(system);
}

bool qcShip::IsWeaklyParented() const
{
    return m_p_ai_pilot && m_p_ai_pilot->Target().IsOnTrolley();
}

// Does nothing without a pilot, so a list given through SetContactList to a pilotless ship stays
// in place.
void qcShip::DetachPilot()
{
    qiPilot* pilot = m_p_pilot;
    if (!pilot)
        return;
    // Must come before the AI pilot pointer is cleared, since the steering is reached through it.
    if (m_p_ai_pilot && m_p_ai_pilot->Target().IsOnTrolley())
        m_p_ai_pilot->Target().AbortLDS();
    // Both pointers go before the pilot is told and perhaps deleted, so the ship no longer hands
    // out a pilot that is leaving.
    m_p_pilot = nullptr;
    m_p_ai_pilot = nullptr;
    // The player's selection comes back when the pilot returns.
    if (qiPlayerSeat::IsPlayerPilot(pilot))
        qiPlayerSeat::Current()->StoreWeapon();
    pilot->SetShip(nullptr);
    pilot->ClearLDSFlag();
    if (!qiPlayerSeat::IsPlayerPilot(pilot))
        delete pilot;
    else
        qcWorldCues::HUDMode(1);
    if (m_p_contact_list) {
        m_p_contact_list->SetOwner(nullptr);
        if (!qiPlayerSeat::IsPlayerContacts(m_p_contact_list))
            delete m_p_contact_list;
        m_p_contact_list = nullptr;
    }
    // Also runs after a player leaves, so a pilotless ship ends up with AI weapon settings, AI
    // thrusters off and no special interest flag.
    EnableAIThrusters(false);
    ConfigureWeaponsForAI(nullptr);
    ClearSimFlag(sim_always_interesting);
}

// ---- Systems ----

bool qcShip::HasProgram(unsigned program) const
{
    return m_p_cpu && m_p_cpu->IsInstalled(program);
}

void qcShip::SetupSystems()
{
    qiThrusterSim::SetupSystems();
    bool all_systems = true;
    FindSystems(all_systems);
    // With foreign subsims aboard nothing is reordered, and the default value reports that no
    // system moved.
    NoteFirstCandidates(all_systems ? OrderSystems() : sReorder());
    NoteLastSubsim();
}

// Calls the function with a typed slot and its entry in the candidate array, so a generic lambda
// can cast to the slot's own type. A new kind of system needs a line here and a larger array.
template<class F>
void qcShip::ForEachSlot(F each)
{
    each(m_p_thrusters, m_first_candidates[0]);
    each(m_p_drive, m_first_candidates[1]);
    each(m_p_capsule_drive, m_first_candidates[2]);
    each(m_p_reactor, m_first_candidates[3]);
    each(m_p_cpu, m_first_candidates[4]);
    each(m_p_autorepair, m_first_candidates[5]);
    each(m_p_sensor, m_first_candidates[6]);
    each(m_p_sensor_disruptor, m_first_candidates[7]);
    each(m_p_active_sensor, m_first_candidates[8]);
}

namespace
{
template<class T>
qiShipSystem* FirstOfKind(const KiSim::tSubsimArray& subsims)
{
    for (KcSubsim* subsim : subsims) {
        if (T* kind = dynamic_cast<T*>(subsim))
            return kind;
    }
    return nullptr;
}

// A subsim that is not in the array gives the array's count, which compares as later than any real
// index.
unsigned IndexOf(const KiSim::tSubsimArray& subsims, const KcSubsim* subsim)
{
    return static_cast<unsigned>(std::find(subsims.begin(), subsims.end(), subsim) - subsims.begin());
}
}  // namespace

void qcShip::FindSystems(bool& all_systems)
{
    ForEachSlot([]<class T>(T*& slot, qiShipSystem*) { slot = nullptr; });
    m_foreign_subsims = 0;
    for (KcSubsim* subsim : SubsimArray()) {
        qiShipSystem* system = dynamic_cast<qiShipSystem*>(subsim);
        if (!system) {
            ++m_foreign_subsims;
            continue;
        }
        system->Connect(this);
        // The first match keeps the slot, and one system may fill several slots if its type fits
        // them.
        ForEachSlot([&]<class T>(T*& slot, qiShipSystem*) {
            if (!slot)
                slot = dynamic_cast<T*>(system);
        });
    }
    all_systems = m_foreign_subsims == 0;
    // Waits for the end of the loop, as the active sensor may come after sensors already visited.
    LinkActiveSensor();
}

void qcShip::FindFirstCandidates()
{
    // An empty slot has no candidate to look for.
    ForEachSlot(
        [&]<class T>(T*& slot, qiShipSystem*& first) { first = slot ? FirstOfKind<T>(SubsimArray()) : nullptr; });
}

// The slots hold the first candidates from before the order was made.
void qcShip::NoteFirstCandidates(const sReorder& reorder)
{
    if (reorder.m_kind == sReorder::RK_Many) {
        FindFirstCandidates();
        return;
    }
    ForEachSlot([]<class T>(T*& slot, qiShipSystem*& first) { first = slot; });
    if (reorder.m_kind == sReorder::RK_None)
        return;
    const tSubsimArray& subsims = SubsimArray();
    // By now the moved system already stands at its new index.
    KcSubsim* moved = subsims[reorder.m_to];
    ForEachSlot([&]<class T>(T*&, qiShipSystem*& first) {
        T* kind = dynamic_cast<T*>(moved);
        if (!kind)
            return;
        // Having moved back, the former first may now stand behind another of its kind, so the
        // array is searched again.
        if (reorder.m_to > reorder.m_from && first == kind) {
            first = FirstOfKind<T>(subsims);
        } else if (reorder.m_to < reorder.m_from && reorder.m_to < IndexOf(subsims, first)) {
            // Having moved forward past the first, it takes its place: with the first at 2, a
            // system moving from 5 to 1 pushes that one to 3 and now leads.
            first = kind;
        }
    });
}

void qcShip::NoteLastSubsim()
{
    const tSubsimArray& subsims = SubsimArray();
    m_p_last_subsim = subsims.Count() != 0 ? subsims[subsims.Count() - 1] : nullptr;
}

// A system fitted or removed changes only the slots it could fill, and the
// systems stay in order but for it.
bool qcShip::FollowSubsim(KcSubsim& subsim, bool fitted)
{
    if (!qiThrusterSim::FollowSubsim(subsim, fitted))
        return false;
    // Remembered to tell whether the slot changes. If it does, the sensors are all linked again;
    // if not, only a newly fitted sensor needs the link.
    const qcActiveSensor* active = m_p_active_sensor;
    if (fitted) {
        FollowFitted(subsim);
    } else {
        FollowRemoved(subsim);
    }
    if (m_p_active_sensor != active) {
        LinkActiveSensor();
    } else if (qcSensor* sensor = fitted ? dynamic_cast<qcSensor*>(&subsim) : nullptr) {
        sensor->SetActiveSensor(m_p_active_sensor);
    }
    NoteFirstCandidates(m_foreign_subsims == 0 ? OrderSystems() : sReorder());
    // Noted after the ordering, which can change what stands at the end.
    NoteLastSubsim();
    return true;
}

void qcShip::FollowFitted(KcSubsim& subsim)
{
    qiShipSystem* system = dynamic_cast<qiShipSystem*>(&subsim);
    if (system) {
        system->Connect(this);
    } else {
        ++m_foreign_subsims;
    }
    // The newcomer gets a slot only if no candidate was there. The slot also moves to the first in
    // the present order: if B was sorted ahead of A at the last fitting, the slot passes from A to
    // B now.
    ForEachSlot([&]<class T>(T*& slot, qiShipSystem*& first) {
        slot = first ? dynamic_cast<T*>(first) : dynamic_cast<T*>(system);
    });
}

void qcShip::FollowRemoved(const KcSubsim& subsim)
{
    const qiShipSystem* system = dynamic_cast<const qiShipSystem*>(&subsim);
    if (!system)
        --m_foreign_subsims;
    const tSubsimArray& subsims = SubsimArray();
    // When the removed subsim was itself the last, nothing filled the gap.
    KcSubsim* moved = m_p_last_subsim != &subsim ? m_p_last_subsim : nullptr;
    ForEachSlot([&]<class T>(T*& slot, qiShipSystem*& first) {
        T* moved_kind = dynamic_cast<T*>(moved);
        if (system && first == system) {
            // Expects the array to be without the removed system already, or the search could find
            // it again.
            first = FirstOfKind<T>(subsims);
        } else if (moved_kind && IndexOf(subsims, moved) < IndexOf(subsims, first)) {
            // The last subsim may have jumped ahead of its kind: moved from 6 into a gap at 1, it
            // comes before a first candidate at 3.
            first = moved_kind;
        }
        slot = dynamic_cast<T*>(first);
    });
}

// Every sensor lengthens its identification range by the first active sensor.
void qcShip::LinkActiveSensor()
{
    for (KcSubsim* subsim : SubsimArray()) {
        if (qcSensor* sensor = dynamic_cast<qcSensor*>(subsim))
            sensor->SetActiveSensor(m_p_active_sensor);
    }
}

namespace
{
// Whether the system had to move.
bool PlaceNext(KiSim::tSubsimArray& subsims, KcSubsim* system, unsigned& placed)
{
    if (!system)
        return false;
    // The system must be in the array, as the result is used without a check.
    KcSubsim** found = std::find(subsims.begin(), subsims.end(), system);
    const bool moved = found != subsims.begin() + placed;
    std::swap(subsims[placed], *found);
    ++placed;
    return moved;
}

// The casts are valid only when the subsims are all ship systems, which is why ordering is skipped
// while there are foreign ones. Equal priorities compare as false both ways, which keeps their
// order.
bool HigherPriority(const KcSubsim* a, const KcSubsim* b)
{
    return static_cast<const qiShipSystem*>(a)->Priority() > static_cast<const qiShipSystem*>(b)->Priority();
}
}  // namespace

// Autorepair runs first and the reactor next, so the budgets they fill are
// there for the rest, which run by priority, highest first, in a stable
// order.
qcShip::sReorder qcShip::OrderSystems()
{
    tSubsimArray& subsims = SubsimArray();
    unsigned placed = 0;
    const bool autorepair_moved = PlaceNext(subsims, m_p_autorepair, placed);
    const bool reactor_moved = PlaceNext(subsims, m_p_reactor, placed);
    sReorder reorder = PlaceMisplaced(placed);
    // A swap into the front displaces another system too, so a single from and to cannot describe
    // it.
    if (autorepair_moved || reactor_moved)
        reorder.m_kind = sReorder::RK_Many;
    return reorder;
}

// A stable sort of the systems from the index on. Systems fitted or removed
// one at a time are in order but for one, the last fitted or the one a
// removal moved into the gap: that one moves to its place.
qcShip::sReorder qcShip::PlaceMisplaced(unsigned placed)
{
    tSubsimArray& subsims = SubsimArray();
    KcSubsim** const first = subsims.begin() + placed;
    KcSubsim** const last = subsims.end();
    KcSubsim** const unsorted = std::is_sorted_until(first, last, HigherPriority);
    if (unsorted == last)
        return sReorder();
    // Indexes count from the start of the whole array, including the systems placed in front, as
    // NoteFirstCandidates uses them that way.
    const auto index = [&](KcSubsim** at) { return static_cast<unsigned>(at - subsims.begin()); };
    const bool rest_sorted = std::is_sorted(unsorted + 1, last, HigherPriority);
    // Too late: it belongs among those before it.
    if (rest_sorted && (unsorted + 1 == last || !HigherPriority(unsorted[1], unsorted[-1]))) {
        // Priorities 9 7 5 8 3 stop at the 8, which goes to index 1 and gives 9 8 7 5 3. The upper
        // bound puts it behind its equals, as a stable sort would.
        KcSubsim** const to = std::upper_bound(first, unsorted, *unsorted, HigherPriority);
        std::rotate(to, unsorted, unsorted + 1);
        return {sReorder::RK_One, index(unsorted), index(to)};
    }
    // Too early: the one before belongs among those after it.
    if (std::is_sorted(unsorted, last, HigherPriority) &&
        (unsorted - 1 == first || !HigherPriority(unsorted[0], unsorted[-2]))) {
        // In 9 2 7 5 3 the 2 goes from index 1 to 4, giving 9 7 5 3 2. The lower bound keeps it
        // ahead of its equals, which it preceded before.
        KcSubsim** const to = std::lower_bound(unsorted, last, unsorted[-1], HigherPriority);
        std::rotate(unsorted - 1, unsorted, to);
        return {sReorder::RK_One, index(unsorted - 1), index(to - 1)};
    }
    // More than one is out of place, as in 3 9 1 8, so the candidates must be searched for again.
    std::stable_sort(first, last, HigherPriority);
    return {sReorder::RK_Many, 0, 0};
}
