// The player pilot's autopilot, an AI pilot flying the ship on one order,
// and its remote link, which flies another ship from the own one.
#include "game/player/PlayerPilot.h"

#include <cmath>

#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/CPU.h"
#include "game/systems/Capacitor.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/LagrangePoint.h"

namespace
{
const char* const remote_sensor_url = "ini:/subsims/systems/nonplayer/nps_sensor";
const KcGenericVector<float> orbiting_test_offset(0, 0, -1000);
constexpr float orbiting_test_radius = 0.5f;
constexpr float orbiting_test_velocity = 0.1f;
// The remote link's guard: a persistent gun platform holding its position.
constexpr unsigned guard_order_flags = 0x111;
constexpr unsigned report_steps = 4;
// Entry i belongs to holds[i] in ReportAutopilot, so the two arrays must change together; entry 2,
// the charging report, is also picked out there by its number.
const qcLog::eEvent report_events[report_steps] = {qcLog::E_LDSAvoidance, qcLog::E_UsingLPRoute,
                                                   qcLog::E_CapsuleDriveCharging, qcLog::E_QueuingForLP};

void SetHUDMode(unsigned mode)
{
    if (qcHUD* hud = qcHUD::Instance())
        hud->SetMode(mode);
}

void LogAbout(qcLog::eEvent event, const qiSim* sim)
{
    qcLog* log = qcLog::Instance();
    if (!log)
        return;
    if (sim)
        log->LogEvent(event, *sim, 0);
    else
        log->LogEvent(event);
}

void LogName(qcLog::eEvent event, const qcShip& ship)
{
    if (qcLog* log = qcLog::Instance())
        log->LogEvent(event, ship.Name());
}

// A contact carries an id, not a pointer, so the object is looked up afresh; the result is null
// when the id leads to no qiSim, and callers test for that.
qiSim* SimOf(const qcContact& contact)
{
    return dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(contact.m_id));
}
}  // namespace

qcShip* qcPlayerPilot::TargetShip()
{
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    const qcContact* target = contacts ? contacts->Target() : nullptr;
    return target ? dynamic_cast<qcShip*>(SimOf(*target)) : nullptr;
}

// ---- Autopilot ----

void qcPlayerPilot::SetAutopilot(eAutopilot mode)
{
    qcShip* ship = Ship();
    if (!ship || !ship->ContactList())
        return;
    const qcContact* contact = ship->ContactList()->Target();
    const qiSim* target = nullptr;
    if (mode != AP_Off) {
        target = contact ? SimOf(*contact) : nullptr;
        if (!target) {
            Log(qcLog::E_NoTargetForAutopilot);
            return;
        }
        // With a working capsule drive, a Lagrange point is replaced by its destination, and the
        // repeat check and the order below both see that destination as the target.
        const auto* point = dynamic_cast<const qcLagrangePointWaypoint*>(target);
        const qcCapsuleDrive* capsule_drive = ship->CapsuleDrive();
        if (point && capsule_drive && !capsule_drive->IsDestroyed() && point->Destination())
            target = point->Destination();
    }
    // False means this mode already flies to this target, so the running order is left alone.
    // Otherwise the old order is gone by now, and an early return below leaves the autopilot off.
    if (!DisengageAutopilot(mode, target))
        return;
    if (mode == AP_Dock && ship->Parent() == target) {
        Log(qcLog::E_AlreadyDocked);
        return;
    }
    // Formation needs a qiThrusterSim; for another kind of target the request becomes an approach,
    // in the log and in m_autopilot too.
    if (mode == AP_Formate && !dynamic_cast<const qiThrusterSim*>(target))
        mode = AP_Approach;
    // Switched on again at the very end, so the returns inside the switch leave the AI without the
    // thrusters.
    ship->EnableAIThrusters(false);
    m_command_initiated = true;
    switch (mode) {
    case AP_Off: Log(qcLog::E_AutopilotDisengaged); return;
    case AP_Formate:
        Log(qcLog::E_AutopilotFormateEngaged);
        EngageAutopilotFormate(target);
        break;
    case AP_Approach:
        Log(qcLog::E_AutopilotApproachEngaged);
        EngageAutopilotApproach(target);
        break;
    case AP_Dock:
        Log(qcLog::E_AutopilotDockEngaged);
        EngageAutopilotDock(target);
        break;
    case AP_MatchVelocity: {
        const qcCPU* cpu = ship->CPU();
        if (!cpu || !cpu->HasProgram(qcCPU::P_PursuitAutopilot)) {
            Log(qcLog::E_NoPursuitProgram);
            return;
        }
        Log(qcLog::E_AutopilotPursuitEngaged);
        EngageAutopilotMatchVelocity(target);
        break;
    }
    case AP_OrbitingTest: EngageAutopilotOrbitingTest(target); break;
    default: break;
    }
    m_autopilot = mode;
    m_yoke.m_direct_mode = 0;
    m_report_timer = m_ai_inform_update_time;
    ship->EnableAIThrusters(true);
}

// Tells the caller whether it may engage something new. With nothing engaged that is true and
// nothing is touched; for the same mode and target it is false and the order stays. The same mode
// with another target counts as a change.
bool qcPlayerPilot::DisengageAutopilot(eAutopilot mode, const qiSim* target)
{
    if (!AutopilotEngaged())
        return true;
    if (mode == m_autopilot && target == m_p_autopilot_ai->Target().TargetSim())
        return false;
    if (m_p_autopilot_ai->CurrentOrder())
        m_p_autopilot_ai->RemoveCurrentOrder();
    // The LDS request and its flag go with the dropped order; left set, they would outlast it.
    m_lds_requested = false;
    m_p_autopilot_ai->Target().ClearFlag(qcAITarget::F_LDS);
    if (qcShip* ship = Ship())
        ship->EnableAIThrusters(false);
    m_yoke.m_direct_mode = 0;
    m_autopilot = AP_Off;
    ResetThrottle();
    return true;
}

bool qcPlayerPilot::IsAutopilotLDSTarget(const qiSim* sim) const
{
    const qcShip* ship = Ship();
    return ship && ship->IsLDSEngaged() && AutopilotEngaged() && sim && sim == m_p_autopilot_ai->Target().TargetSim();
}

// The Engage methods end here: their data becomes a named order for the autopilot's own AI pilot,
// which ThinkAutopilot then runs.
void qcPlayerPilot::AddToAutopilot(const KcString& name, unsigned agent, const qcAITargetData& data)
{
    m_p_autopilot_ai->AddOrder(qcAIOrder(name, data, static_cast<qcAIOrder::eAgent>(agent), 0));
}

void qcPlayerPilot::EngageAutopilotApproach(const qiSim* target)
{
    AddToAutopilot("AutopilotApproach", qcAIOrder::A_Approach, qcAIServices::DefaultApproach(Ship(), target));
}

void qcPlayerPilot::EngageAutopilotFormate(const qiSim* target)
{
    AddToAutopilot("AutopilotFormate", qcAIOrder::A_Formate, qcAIServices::DefaultFormate(Ship(), target));
}

void qcPlayerPilot::EngageAutopilotDock(const qiSim* target)
{
    qcAITarget::cData data;
    data.SetTargetSim(target ? target->ID() : 0);
    AddToAutopilot("AutopilotDock", qcAIOrder::A_Dock, data);
}

// An approach that never completes and holds the target's velocity.
void qcPlayerPilot::EngageAutopilotMatchVelocity(const qiSim* target)
{
    qcAITarget::cData data;
    data.SetFlag(qcAITarget::cData::F_PositionComponent);
    data.SetTargetSim(target ? target->ID() : 0);
    data.SetFlag(qcAITarget::cData::F_NeverCompletePosition);
    if (target && Ship()) {
        // The present distance becomes the completion radius: an offset of (3000, 0, 4000) gives
        // 5000. It is measured once, on engaging, and not updated as the ships move.
        const KiSim::tPosition d = target->Position() - Ship()->Position();
        data.SetCompletionRadius(static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
    }
    AddToAutopilot("AutopilotMatchVelocity", qcAIOrder::A_Approach, data);
}

void qcPlayerPilot::EngageAutopilotOrbitingTest(const qiSim* target)
{
    qcAITarget::cData data;
    data.SetTargetSim(target ? target->ID() : 0);
    data.SetPositionTarget();
    data.SetLocalTargetVector(orbiting_test_offset);
    data.SetCompletionRadius(orbiting_test_radius);
    data.SetCompletionVelocity(orbiting_test_velocity);
    data.SetFlag(qcAITarget::cData::F_NoAvoidance);
    AddToAutopilot("AutopilotTest", qcAIOrder::A_OrbitingTest, data);
}

// While the autopilot steers round an obstacle or along a jump route, the
// log hears about it every few seconds.
void qcPlayerPilot::ReportAutopilot(float seconds)
{
    const qcAITarget& controller = m_p_autopilot_ai->Target();
    if (!qcLog::Instance() || !AutopilotEngaged() || !controller.IsAuxiliaryTarget())
        return;
    m_report_timer -= seconds;
    if (m_report_timer >= 0)
        return;
    // Once the interval has run out the timer is held below zero, so each later call tests one
    // more condition until one holds and restarts the interval.
    m_report_timer = -1;
    // Steps backwards through the reports; adding report_steps first keeps the index from dropping
    // below zero: from 0 comes (0 + 4 - 1) % 4 = 3, then 2, 1 and 0.
    m_report_step = (m_report_step + report_steps - 1) % report_steps;
    const bool holds[report_steps] = {controller.IsLDSAvoiding(), controller.IsCapsuleJumping(),
                                      controller.IsCapsuleDriveCharging(), controller.IsCapsuleJumpQueueing()};
    if (!holds[m_report_step])
        return;
    // The charging report names no sim.
    LogAbout(report_events[m_report_step], m_report_step == 2 ? nullptr : controller.TargetSim());
    m_report_timer = m_ai_inform_update_time;
}

void qcPlayerPilot::ThinkAutopilot(float seconds)
{
    if (!AutopilotEngaged())
        return;
    // Think comes before the test because the order may end during the call. An AI left without an
    // order counts as finished, and SetAutopilot(AP_Off) logs the end.
    m_p_autopilot_ai->Think(seconds);
    if (!m_p_autopilot_ai->CurrentOrder())
        SetAutopilot(AP_Off);
}

void qcPlayerPilot::TakeAutopilotYoke()
{
    const sYoke& autopilot = m_p_autopilot_ai->Yoke();
    if (m_autopilot != AP_MatchVelocity) {
        m_yoke = autopilot;
        return;
    }
    // The player keeps steering; the autopilot's push is added to the
    // player's own lateral command, not heaped on last tick's sum.
    m_yoke.m_lateral = m_player_lateral.x + autopilot.m_lateral;
    // With 0.2 from the player and 0.3 from the autopilot the result is 0.5 on each tick; adding
    // to m_yoke itself would give 0.8 on the second.
    m_yoke.m_vertical = m_player_lateral.y + autopilot.m_vertical;
    m_yoke.m_direct_thrust = m_player_lateral.z + autopilot.m_direct_thrust;
    m_yoke.m_direct_mode = 1;
}

// ---- Remote link ----

bool qcPlayerPilot::RemoteLink(qcShip* ship)
{
    // While a link is up, any ship with the protocols, even a different one, makes this call sever
    // it; moving on to another ship takes a second call.
    if (!ship) {
        Log(qcLog::E_NoREMTarget);
    } else if (!ship->HasRemoteProtocols()) {
        LogName(qcLog::E_NoREMProtocol, *ship);
    } else if (m_remote_link) {
        SeverRemoteLink();
    } else {
        LinkTo(*ship);
    }
    if (m_remote_link)
        SetHUDMode(2);
    return m_remote_link;
}

void qcPlayerPilot::LinkTo(qcShip& ship)
{
    m_remote_link = true;
    // The autopilot is dropped and the id noted while Ship() is still the own ship; after
    // AttachPilot below, Ship() means the remote one.
    if (AutopilotEngaged())
        DisengageAutopilot(AP_Off, nullptr);
    qcShip* own = Ship();
    m_own_ship = own ? own->ID() : 0;
    if (own) {
        own->DetachPilot();
        own->SetSimFlag(KiSim::sim_always_interesting);
    }
    // The contact list refreshes through a sensor, so a ship without one is given one here, and
    // SetupSystems runs once it is in place. If creation fails, the link goes ahead without it.
    if (!ship.Sensor()) {
        if (KcSubsim* sensor = KcSubsim::Create(remote_sensor_url)) {
            ship.AddSubsim(sensor);
            ship.SetupSystems();
        }
    }
    ship.AttachPilot(this);
    const qcCPU* cpu = own ? own->CPU() : nullptr;
    // The own ship gets an AI guard only when its CPU has the remote link program; otherwise it is
    // left without a pilot.
    if (cpu && cpu->HasProgram(qcCPU::P_RemoteLink)) {
        own->AttachPilot(new qcAIPilot());
        qcAITarget::cData data;
        data.SetOrderFlags(guard_order_flags);
        data.SetFlag(qcAITarget::cData::F_Sim);
        data.SetFlag(qcAITarget::cData::FX_GenericTarget);
        data.SetFlag(qcAITarget::cData::FX_HoldPosition);
        qcAIServices::Instance()->GiveOrder(own, &qcAIServices::Attack, &data);
    }
    LogName(qcLog::E_REMLinkCompleted, ship);
}

void qcPlayerPilot::SeverRemoteLink()
{
    if (!m_remote_link)
        return;
    if (AutopilotEngaged())
        DisengageAutopilot(AP_Off, nullptr);
    // Fetched before the fields below are cleared, since m_own_ship holds the id of the ship to
    // return to.
    qcShip* own = TrueShip();
    m_remote_link = false;
    m_own_ship = 0;
    // The pilot leaves the flown ship before taking the own one. Either may be gone by now, hence
    // the two tests.
    if (qcShip* flown = Ship())
        flown->DetachPilot();
    if (own)
        own->AttachPilot(this);
    Log(qcLog::E_REMLinkAborted);
    SetHUDMode(1);
}

void qcPlayerPilot::CheckRemoteRange()
{
    if (!m_remote_link)
        return;
    const qcShip* flown = Ship();
    const qcShip* own = TrueShip();
    if (!flown || !own || flown->IsKilled() || own->IsKilled()) {
        SeverRemoteLink();
        return;
    }
    const KiSim::tPosition d = flown->Position() - own->Position();
    // Distances are compared as squares, so a quarter of the limit means half the range: with a
    // reach of 10000 the squared limit is 100000000, the warning starts beyond 5000 and the link
    // breaks beyond 10000.
    const double squared = d.x * d.x + d.y * d.y + d.z * d.z;
    const double limit = m_rem_distance_squared;
    if (squared > limit)
        SeverRemoteLink();
    else if (squared > 0.25 * limit)
        Log(qcLog::E_REMRangeWarning);
}
