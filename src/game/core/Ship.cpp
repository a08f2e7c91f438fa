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

bool InSession()
{
    const KiSimNetwork& network = KiSimNetwork::Instance();
    return network.IsServerSession() || network.IsClientSession();
}

void AddToBudget(float& budget, float x)
{
    budget = std::clamp(budget + x, 0.0f, qcShip::max_budget);
}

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
    return reactor.NominalOutput() < no_power ? 1.0f : reactor.Output() / reactor.NominalOutput();
}
}  // namespace

qcShip::qcShip() : m_random(static_cast<unsigned>(std::rand()) % random_seed_range)
{
    if (InSession())
        SetSimFlag(sim_non_cullable);
}

qcShip::qcShip(const qcShip& other)
    : qiThrusterSim(other), m_threat(other.m_threat), m_drifting(other.m_drifting),
      m_remote_protocols(other.m_remote_protocols), m_cargo_space(other.m_cargo_space),
      m_random(static_cast<unsigned>(std::rand()) % random_seed_range), m_linking_mode(other.m_linking_mode),
      m_linking_hardware(other.m_linking_hardware), m_min_brightness(other.m_min_brightness)
{
    if (InSession())
        SetSimFlag(sim_non_cullable);
    SetupSystems();
}

qcShip& qcShip::operator=(const qcShip& other)
{
    if (this == &other)
        return *this;
    qiPilot* const pilot = m_p_pilot;
    qiThrusterSim::operator=(other);
    m_threat = other.m_threat;
    m_drifting = other.m_drifting;
    m_remote_protocols = other.m_remote_protocols;
    m_cargo_space = other.m_cargo_space;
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
    DetachPilot();
}

bool qcShip::Load(const KcINIFile& ini)
{
    if (!qiThrusterSim::Load(ini))
        return false;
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
    return MaxHitPoints() != 0 ? HitPoints() * m_threat / MaxHitPoints() : 0.0f;
}

unsigned qcShip::LastFireTarget(bool clear)
{
    const unsigned id = m_last_fire_target;
    if (clear)
        m_last_fire_target = 0;
    return id;
}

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
    if (NetRole() == net_role_proxy || NetRole() == net_role_client_copy)
        return qiSim::Brightness();
    float base = m_min_brightness;
    if (m_p_reactor)
        base *= ReactorShare(*m_p_reactor);
    float brightness = base + ThrusterRatio() * (qiSim::Brightness() - base);
    if (TotalHeat() > 0)
        brightness += TotalHeat() * heat_brightness / m_heat_damage_threshold;
    return std::clamp(brightness + SystemsBrightness(), 0.0f, 1.0f);
}

// Stealth asks whether the computer works without logging it, as brightness
// is read by every sensor on every refresh.
float qcShip::SystemsBrightness() const
{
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
    if (pilot == m_p_pilot)
        return;
    DetachPilot();
    m_p_pilot = pilot;
    m_p_ai_pilot = dynamic_cast<qcAIPilot*>(pilot);
    if (!pilot)
        return;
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

void qcShip::DetachPilot()
{
    qiPilot* pilot = m_p_pilot;
    if (!pilot)
        return;
    if (m_p_ai_pilot && m_p_ai_pilot->Target().IsOnTrolley())
        m_p_ai_pilot->Target().AbortLDS();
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
    if (all_systems)
        OrderSystems();
}

namespace
{
template<class T>
void Keep(T*& slot, qiShipSystem& system)
{
    if (!slot)
        slot = dynamic_cast<T*>(&system);
}
}  // namespace

void qcShip::FindSystems(bool& all_systems)
{
    m_p_thrusters = nullptr;
    m_p_drive = nullptr;
    m_p_capsule_drive = nullptr;
    m_p_reactor = nullptr;
    m_p_cpu = nullptr;
    m_p_autorepair = nullptr;
    m_p_sensor = nullptr;
    m_p_active_sensor = nullptr;
    m_p_sensor_disruptor = nullptr;
    for (KcSubsim* subsim : SubsimArray()) {
        qiShipSystem* system = dynamic_cast<qiShipSystem*>(subsim);
        if (!system) {
            all_systems = false;
            continue;
        }
        system->Connect(this);
        Keep(m_p_thrusters, *system);
        Keep(m_p_drive, *system);
        Keep(m_p_capsule_drive, *system);
        Keep(m_p_reactor, *system);
        Keep(m_p_cpu, *system);
        Keep(m_p_autorepair, *system);
        Keep(m_p_sensor, *system);
        Keep(m_p_sensor_disruptor, *system);
        Keep(m_p_active_sensor, *system);
    }
    LinkActiveSensor();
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
void PlaceNext(KiSim::tSubsimArray& subsims, KcSubsim* system, unsigned& placed)
{
    if (!system)
        return;
    std::swap(subsims[placed], *std::find(subsims.begin(), subsims.end(), system));
    ++placed;
}
}  // namespace

// Autorepair runs first and the reactor next, so the budgets they fill are
// there for the rest, which run by priority, highest first.
void qcShip::OrderSystems()
{
    tSubsimArray& subsims = SubsimArray();
    unsigned placed = 0;
    PlaceNext(subsims, m_p_autorepair, placed);
    PlaceNext(subsims, m_p_reactor, placed);
    std::stable_sort(subsims.begin() + placed, subsims.end(), [](const KcSubsim* a, const KcSubsim* b) {
        return static_cast<const qiShipSystem*>(a)->Priority() > static_cast<const qiShipSystem*>(b)->Priority();
    });
}
