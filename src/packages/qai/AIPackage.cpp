// The package of AI orders: target descriptions built from the AI services'
// defaults, adjusted and given to one AI ship or every AI ship of a group;
// the current order, Lagrange-point routes and the avoidance and marker
// radii.
#include <cmath>
#include <iterator>

#include "engine/world/Group.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/DockPort.h"
#include "game/universe/LagrangePoint.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// PackageFrame.cpp links to this array, so it needs external linkage, which a const at namespace
// scope does not have by default. PackageInstance lowers the name to "qai".
extern const char q_package_name[] = "qAI";

namespace
{
using tData = qcAITarget::cData;
using tVector = KcGenericVector<float>;

// What the two radius natives answer when either of their sims is bad.
constexpr float default_radius = 3000;
// The completion radius that Formate and Escort set in place of the default.
constexpr float formation_completion = 0.1f;
// Taken off z in Offset, so that a requested offset of 0, 0, 0 still has a direction to be pushed
// out in. It must stay above least_length, or that push would be skipped.
constexpr float formation_z_bias = 0.00001f;
// Below this a length counts as zero; it guards the division in Offset.
constexpr float least_length = 0.000001f;
constexpr float escort_poll_time = 2.0f;
// The enumerators combine to a plain number, so Escort casts it back to eFlagsExt.
constexpr unsigned escort_flags_ext = tData::FX_GenericTarget | tData::FX_PollingTimer | tData::FX_TargetLeaderOfGroup;
// Order flags are read along with the kind of order: the value 1 here belongs to an attack, while
// known_ports_dock is also 1 but goes with a dock order.
constexpr unsigned persistent_attack = 1;
constexpr unsigned reserved_dock = 2;
constexpr unsigned known_ports_dock = 1;
// The attack-mode bit of each specific mode, 0 to 4.
constexpr unsigned attack_mode_bits[] = {0x4, 0x8, 0x10, 0x20, 0x40};

// A ship or a group: whoever takes an order.
KcObject* Recipient(const KcArgs& args, unsigned index)
{
    // The cast gives null for an object of another class, so an id that is no group falls through
    // to the ship test, and one that is neither ends as null.
    if (KcGroup* p_group = QArgObject<KcGroup>(args, index)) {
        return p_group;
    }
    return QArgObject<qcShip>(args, index);
}

// A group or any game sim: what an order is about.
KcObject* OrderTarget(const KcArgs& args, unsigned index)
{
    if (KcGroup* p_group = QArgObject<KcGroup>(args, index)) {
        return p_group;
    }
    // Wider than Recipient: any qiSim will do as a target, not just a qcShip.
    return QArgObject<qiSim>(args, index);
}

// The data pointer refers to a local of the calling native, or is null for RemoveOrder, which has
// nothing to describe. The services singleton must exist by the time an order is given.
void Give(KcObject* p_recipient, qcAIServices::tOrderFunction order, tData* p_data)
{
    qcAIServices::Instance()->GiveOrder(p_recipient, order, p_data);
}

// An order to the recipient (argument 0) about the target (argument 1);
// either bad, nothing.
template<tData (*build)(const KcArgs& args, KcObject& recipient, KcObject& target), qcAIServices::tOrderFunction order>
void TargetedOrder(KcArgs& args, KcScriptTask&)
{
    // Both ids are resolved before build runs, so the builders can take references and need no
    // null tests of their own.
    KcObject* p_recipient = Recipient(args, 0);
    KcObject* p_target = OrderTarget(args, 1);
    if (p_recipient && p_target) {
        tData data = build(args, *p_recipient, *p_target);
        Give(p_recipient, order, &data);
    }
}

// For an order that needs no target: the recipient gets a description as its constructor leaves
// it.
template<qcAIServices::tOrderFunction order>
void PlainOrder(KcArgs& args, KcScriptTask&)
{
    if (KcObject* p_recipient = Recipient(args, 0)) {
        tData data;
        Give(p_recipient, order, &data);
    }
}

void RemoveOrder(KcArgs& args, KcScriptTask&)
{
    if (KcObject* p_recipient = Recipient(args, 0)) {
        Give(p_recipient, &qcAIServices::RemoveOrder, nullptr);
    }
}

// Takes no further arguments; ApproachAdvanced starts from this description and adjusts it.
tData Approach(const KcArgs&, KcObject& recipient, KcObject& target)
{
    return qcAIServices::DefaultApproach(&recipient, &target);
}

// No avoidance unless the fifth argument asks for it.
tData ApproachAdvanced(const KcArgs& args, KcObject& recipient, KcObject& target)
{
    tData data = Approach(args, recipient, target);
    // Argument 2 is the radius and 3 the completion radius. An argument past the count reads as 0,
    // so a call without the fifth gets no avoidance.
    data.SetRadius(QArgFloat(args, 2));
    data.SetCompletionRadius(QArgFloat(args, 3));
    if (!QArgBool(args, 4)) {
        data.SetFlag(tData::F_NoAvoidance);
    }
    return data;
}

// A ship keeps the offset from the target, pushed out past the room the
// two need when the target is a sim; false, the description left as it
// was, for a group recipient and for a sim target of no size.
bool Offset(const KcArgs& args, KcObject& recipient, KcObject& target, tData& data)
{
    // A group fails this cast, as it is no single sim with a size to make room for.
    const qiSim* p_ship = KObjectCast<qiSim>(&recipient);
    if (!p_ship) {
        return false;
    }
    // With 0, 0, 0 from the script this gives z = -0.00001, a length still above least_length, so
    // the ship is pushed out along negative z instead of staying at the leader's centre.
    tVector offset(QArgFloat(args, 2), QArgFloat(args, 3), QArgFloat(args, 4) - formation_z_bias);
    if (const qiSim* p_leader = KObjectCast<qiSim>(&target)) {
        // Must come before data is touched, since the caller keeps its defaults on false.
        if (std::fabs(p_leader->BoundsRadius()) < least_length) {
            return false;
        }
        const float room = qcAITarget::AvoidanceFunction(p_leader->BoundsRadius(), p_ship->BoundsRadius());
        const float length = offset.Length();
        if (length >= least_length) {
            // Lengthens the offset by the room and keeps its direction: a length of 100 with a
            // room of 50 is scaled by 150 / 100 = 1.5 to 150. A group as target skips this, and
            // the offset stands as asked but for the bias.
            offset = offset * ((length + room) / length);
        }
    }
    data.SetLocalTargetVector(offset);
    // The distance is now wholly in the offset, so no radius is added to it.
    data.SetRadius(0);
    return true;
}

tData Formate(const KcArgs& args, KcObject& recipient, KcObject& target)
{
    tData data = qcAIServices::DefaultFormate(&recipient, &target);
    // When no offset was set, the default description goes out unchanged, completion radius
    // included.
    if (Offset(args, recipient, target, data)) {
        data.SetCompletionRadius(formation_completion);
    }
    return data;
}

tData Escort(const KcArgs& args, KcObject& recipient, KcObject& target)
{
    tData data = qcAIServices::DefaultFormate(&recipient, &target);
    // The result is ignored on purpose: unlike in Formate, the settings below apply to a group
    // recipient or a leader of no size as well, which then keep the default position.
    Offset(args, recipient, target, data);
    data.SetCompletionRadius(formation_completion);
    // Argument 5 follows the three offset cells that Offset reads from 2 to 4.
    data.SetCompletionVelocity(QArgFloat(args, 5));
    data.SetPollTime(escort_poll_time);
    // The default may spread a group's ships over the target group; an escort follows the leader
    // through FX_TargetLeaderOfGroup instead.
    data.ClearFlag(tData::F_EqualiseTargetFromGroup);
    data.SetFlag(static_cast<tData::eFlagsExt>(escort_flags_ext));
    return data;
}

// A single ship picks its targets at random from the target's group; a
// group keeps the default's choice.
tData Attack(const KcArgs&, KcObject& recipient, KcObject& target)
{
    // The default depends on the target alone, so the difference between a ship and a group is
    // made here.
    tData data = qcAIServices::DefaultAttack(&target);
    if (!KObjectCast<KcGroup>(&recipient)) {
        // The two flags are changed together, so that one way of choosing is in force for a single
        // ship.
        data.SetFlag(tData::F_RandomTargetFromGroup);
        data.ClearFlag(tData::F_EqualiseTargetFromGroup);
    }
    return data;
}

// A mode outside 0 to 4 leaves a plain attack.
tData SpecificAttack(const KcArgs& args, KcObject& recipient, KcObject& target)
{
    tData data = Attack(args, recipient, target);
    const int mode = QArgInt(args, 2);
    if (mode >= 0 && mode < static_cast<int>(std::size(attack_mode_bits))) {
        // Added to the flags already there, so the default's stay: mode 2 adds 0x10.
        data.SetOrderFlags(data.OrderFlags() | attack_mode_bits[mode]);
    }
    return data;
}

tData Dock(const KcArgs&, KcObject& recipient, KcObject& target)
{
    // Starts from the same defaults as a formation; what makes it a docking is the order function
    // paired with it in the table.
    return qcAIServices::DefaultFormate(&recipient, &target);
}

tData ReservedDock(const KcArgs& args, KcObject& recipient, KcObject& target)
{
    tData data = Dock(args, recipient, target);
    // Replaces the order flags where SpecificAttack adds to them, so nothing of the default's
    // flags is left.
    data.SetOrderFlags(reserved_dock);
    return data;
}

// The threat is checked first.
void GiveFleeOrder(KcArgs& args, KcScriptTask&)
{
    // The threat must be a qiSim. A group is no threat here, though TargetedOrder would accept one
    // as a target, which is why this native does its own lookups.
    const qiSim* p_threat = QArgObject<qiSim>(args, 1);
    KcObject* p_recipient = p_threat ? Recipient(args, 0) : nullptr;
    if (p_recipient) {
        tData data = qcAIServices::DefaultFlee(p_threat);
        Give(p_recipient, &qcAIServices::Flee, &data);
    }
}

// Whatever the ship finds to attack.
void GiveGenericAttackOrder(KcArgs& args, KcScriptTask&)
{
    if (KcObject* p_recipient = Recipient(args, 0)) {
        // No target is named; FX_GenericTarget with F_Sim stands in its place.
        tData data;
        data.SetFlag(tData::F_Sim);
        data.SetOrderFlags(persistent_attack);
        data.SetFlag(tData::FX_GenericTarget);
        Give(p_recipient, &qcAIServices::Attack, &data);
    }
}

// Straight to the AI pilot of the own port's ship, both ports named.
void GiveDockOrderWithDockport(KcArgs& args, KcScriptTask&)
{
    // Argument 0 is the port of the ship that gets the order, argument 1 the port it is to dock
    // with.
    const qcDockPort* p_own = QArgObject<qcDockPort>(args, 0);
    const qcDockPort* p_other = QArgObject<qcDockPort>(args, 1);
    const qiSim* p_target = p_other ? KObjectCast<qiSim>(p_other->Sim()) : nullptr;
    const qcShip* p_ship = p_own ? KObjectCast<qcShip>(p_own->Sim()) : nullptr;
    qcAIPilot* p_pilot = p_ship ? p_ship->GameAIPilot() : nullptr;
    // p_target implies p_other, and p_pilot implies p_own, so this one test covers both ports for
    // the lines below.
    if (!p_target || !p_pilot) {
        return;
    }
    tData data;
    data.SetTargetSim(p_target->ID());
    data.SetOrderFlags(data.OrderFlags() | known_ports_dock);
    // With known_ports_dock set the two group fields carry port ids, the other port as the target
    // group and the own port as the ship group.
    data.SetTargetGroup(p_other->ID());
    data.SetShipGroup(p_own->ID());
    // The combined target takes the place of the separate position and orientation parts, so both
    // are cleared before it is set.
    data.ClearFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_OrientationComponent));
    data.SetFlag(tData::F_CombinedTarget);
    // Added to the pilot directly and not through Give, so the order's name and agent are spelled
    // out here.
    p_pilot->AddOrder(qcAIOrder(KcString("ScriptedDock(known dockports)"), data, qcAIOrder::A_Dock, 0));
}

void IsOrderComplete(KcArgs& args, KcScriptTask&)
{
    KcObject* p_recipient = Recipient(args, 0);
    // A recipient that no longer exists counts as complete, so a script that waits on it does not
    // wait for good. The test also keeps null from the services.
    QReturnBool(args, !p_recipient || qcAIServices::Instance()->IsOrderComplete(p_recipient));
}

// The current order of the ship's AI pilot; null without one.
const qcAIOrder* CurrentOrder(const qcShip& ship)
{
    // Both the pilot and its order may be null, so callers have one test to make.
    const qcAIPilot* p_pilot = ship.GameAIPilot();
    return p_pilot ? p_pilot->CurrentOrder() : nullptr;
}

// A ship that no AI pilot flies has none; a pilot of any other kind too.
void HasOrder(KcArgs& args, KcScriptTask&)
{
    const qcShip* p_ship = QArgObject<qcShip>(args, 0);
    // An id that names no ship answers 1, while a ship without an AI pilot or a current order
    // answers 0.
    QReturnBool(args, !p_ship || CurrentOrder(*p_ship));
}

void CurrentOrderTarget(KcArgs& args, KcScriptTask&)
{
    const qcShip* p_ship = QArgObject<qcShip>(args, 0);
    const qcAIPilot* p_pilot = p_ship ? p_ship->GameAIPilot() : nullptr;
    // Gives the id of the pilot's own target object, whether or not an order is current; 0 without
    // a pilot.
    QReturnObject(args, p_pilot ? &p_pilot->Target() : nullptr);
}

void ForceLPRoute(KcArgs& args, KcScriptTask&)
{
    const qcShip* p_ship = QArgObject<qcShip>(args, 0);
    qcLagrangePointWaypoint* p_entry = QArgObject<qcLagrangePointWaypoint>(args, 1);
    qcLagrangePointWaypoint* p_exit = QArgObject<qcLagrangePointWaypoint>(args, 2);
    qcAIPilot* p_pilot = p_ship ? p_ship->GameAIPilot() : nullptr;
    // ForceLPUse stands last because it does the work: it runs when both waypoints, the pilot and
    // a current order are there. The answer is 0 if any is absent or the call itself declines.
    const bool routed =
        p_entry && p_exit && p_pilot && p_pilot->CurrentOrder() && p_pilot->Target().ForceLPUse(p_entry, p_exit);
    QReturnBool(args, routed);
}

// What scripts call each agent; 0 for none and the orbiting test.
int OrderKind(qcAIOrder::eAgent agent)
{
    // The numbers are what scripts compare with, so a new agent needs a new number and the old
    // ones must stay.
    switch (agent) {
    case qcAIOrder::A_Attack: return 1;
    case qcAIOrder::A_Formate: return 2;
    case qcAIOrder::A_Approach: return 3;
    case qcAIOrder::A_Dock: return 4;
    case qcAIOrder::A_Flee: return 5;
    case qcAIOrder::A_Escort: return 6;
    default: return 0;
    }
}

void CurrentOrderType(KcArgs& args, KcScriptTask&)
{
    const qcShip* p_ship = QArgObject<qcShip>(args, 0);
    const qcAIOrder* p_order = p_ship ? CurrentOrder(*p_ship) : nullptr;
    // A bad ship, one without an AI pilot and one without an order all give 0, the same as an
    // agent that OrderKind does not list.
    args.SetReturnValue(KtQuillValue::FromInt(p_order ? OrderKind(p_order->Agent()) : 0));
}

void CurrentOrderName(KcArgs& args, KcScriptTask&)
{
    const qcShip* p_ship = QArgObject<qcShip>(args, 0);
    const qcAIOrder* p_order = p_ship ? CurrentOrder(*p_ship) : nullptr;
    // Without an order the script gets a new empty string, not a null handle.
    QReturnString(args, p_order ? p_order->Name() : KcString());
}

void ClearAutopilot(KcArgs&, KcScriptTask&)
{
    // Without a player pilot there is no autopilot to remove, and the call does nothing.
    if (qcPlayerPilot* p_pilot = qcPlayerPilot::Instance()) {
        p_pilot->RemoveAutopilot();
    }
}

void AvoidanceRadius(KcArgs& args, KcScriptTask&)
{
    // Any KiSim will do here, while InnerMarkerRadius asks for a qiSim.
    const KiSim* p_a = QArgObject<KiSim>(args, 0);
    const KiSim* p_b = QArgObject<KiSim>(args, 1);
    const float radius =
        p_a && p_b ? qcAITarget::AvoidanceFunction(p_a->BoundsRadius(), p_b->BoundsRadius()) : default_radius;
    args.SetReturnValue(KtQuillValue::FromFloat(radius));
}

void InnerMarkerRadius(KcArgs& args, KcScriptTask&)
{
    const qiSim* p_target = QArgObject<qiSim>(args, 0);
    const qiSim* p_approaching = QArgObject<qiSim>(args, 1);
    // The script passes the target first, but the service takes the approaching sim first, so the
    // two change places.
    const float radius =
        p_target && p_approaching ? qcAIServices::InnerMarkerRadius(p_approaching, p_target) : default_radius;
    args.SetReturnValue(KtQuillValue::FromFloat(radius));
}

// Building this table at load registers the natives under the names scripts call. Natives that
// share an order function differ in the builder alone: both approach orders end in
// qcAIServices::Approach, and the plain and specific attacks in qcAIServices::Attack. A new
// targeted order needs just a builder and a line here.
const qcNativeTable natives{{"RemoveOrder", &RemoveOrder},
                            {"PurgeOrders", &PlainOrder<&qcAIServices::Purge>},
                            {"GiveApproachOrder", &TargetedOrder<&Approach, &qcAIServices::Approach>},
                            {"GiveApproachOrderAdvanced", &TargetedOrder<&ApproachAdvanced, &qcAIServices::Approach>},
                            {"GiveFormateOrder", &TargetedOrder<&Formate, &qcAIServices::Formate>},
                            {"GiveEscortOrder", &TargetedOrder<&Escort, &qcAIServices::Escort>},
                            {"GiveAttackOrder", &TargetedOrder<&Attack, &qcAIServices::Attack>},
                            {"GiveSpecificAttackOrder", &TargetedOrder<&SpecificAttack, &qcAIServices::Attack>},
                            {"GiveFleeOrder", &GiveFleeOrder},
                            {"GiveGenericAttackOrder", &GiveGenericAttackOrder},
                            {"GiveDockOrder", &TargetedOrder<&Dock, &qcAIServices::Dock>},
                            {"GiveReservedDockOrder", &TargetedOrder<&ReservedDock, &qcAIServices::Dock>},
                            {"GiveDockOrderWithDockport", &GiveDockOrderWithDockport},
                            {"IsOrderComplete", &IsOrderComplete},
                            {"HasOrder", &HasOrder},
                            {"CurrentOrderTarget", &CurrentOrderTarget},
                            {"ForceLPRoute", &ForceLPRoute},
                            {"CurrentOrderType", &CurrentOrderType},
                            {"CurrentOrderName", &CurrentOrderName},
                            {"ClearAutopilot", &ClearAutopilot},
                            {"AvoidanceRadius", &AvoidanceRadius},
                            {"InnerMarkerRadius", &InnerMarkerRadius}};
}  // namespace
