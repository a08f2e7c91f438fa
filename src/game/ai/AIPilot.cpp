/*
 * Turns a ship's orders into a yoke each tick. Orders sit in slots; the current one gets an agent,
 * and agents form a stack whose top one acts while flagged observers below may take over. Think
 * picks an order if none is current, runs the agents, which work on the shared steering target,
 * lets that target take its step and has SetYoke convert the result. Attack and damage callbacks
 * start a script or add a reactive order. The pilot owns orders and agents, and one order's stack
 * must be cleared before another's agent is pushed.
 */
#include "game/ai/AIPilot.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/world/Group.h"
#include "engine/world/World.h"
#include "game/ai/AIAttackAgent.h"
#include "game/ai/AIDockAgent.h"
#include "game/ai/AIEscortAgent.h"
#include "game/ai/AIServices.h"
#include "game/ai/AISimpleAgents.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/universe/Factions.h"

namespace
{
const char* NameOr(const KcObject* object, const char* none)
{
    return object ? static_cast<const char*>(object->Name()) : none;
}

KcString SimName(const qiSim& sim, const KcString& localised, bool short_form)
{
    if (short_form)
        return localised.IsEmpty() ? KcString("(null)") : localised;
    const KcGroup* group = sim.Group();
    KcString text;
    text.Format("(%s) %s \"%s\" [ID 0x%X, IFF %s, GRP: 0x%X, WORLD: %s, BR: %.1f]", sim.ClassName(),
                qiSim::TypeName(sim.Type()), static_cast<const char*>(localised), sim.ID(),
                NameOr(sim.Faction(), "None"), group ? group->ID() : 0u, NameOr(sim.World(), "None"),
                static_cast<double>(sim.BoundsRadius()));
    return text;
}

KcString GroupName(const KcGroup& group, bool short_form)
{
    KcString text;
    text.Format("(KcGroup) [ID 0x%X] : ", group.ID());
    if (!short_form)
        for (const KiSim* member : group.Sims())
            text += qcAIPilot::ResolveName(member, true) + "|";
    return text;
}
}  // namespace

KM_DEFINE_CLASS(qcAIPilot, qiPilot);

float qcAIPilot::m_default_skill_level = 0.8f;

qcAIPilot::qcAIPilot()
{
    SetSkill(m_default_skill_level);
}

qcAIPilot::~qcAIPilot()
{
    // Done here so that agents are deleted while the pilot's members still exist for their
    // destructors.
    ClearOrders();
}

KcObject* qcAIPilot::Clone() const
{
    qcAIPilot* copy = new qcAIPilot();
    copy->qiPilot::SetShip(Ship());
    // Orders go through AddOrder() in slot order, so the last one added becomes the copy's current
    // order, whichever the source was carrying out.
    for (const std::unique_ptr<qcAIOrder>& order : m_orders)
        if (order)
            copy->AddOrder(*order);
    // Copied last, because AddOrder() sets m_command_initiated.
    copy->m_command_initiated = m_command_initiated;
    copy->m_command_cancelled = m_command_cancelled;
    return copy;
}

// ---- Orders ----

void qcAIPilot::AddOrder(const qcAIOrder& order)
{
    if (!order.IsValid())
        return;
    if (order.IsReactive()) {
        const qcAIOrder* reaction = Order(S_Reactive);
        // A ship already fleeing does not turn to fight: a reactive attack is dropped while a
        // reactive flee is stored.
        if (order.Agent() == qcAIOrder::A_Attack && reaction && reaction->Agent() == qcAIOrder::A_Flee)
            return;
        AddOrder(S_Reactive, order);
        return;
    }
    // Escort and attack orders exclude each other, since the escort agent stacks its own attacks.
    // Other main orders survive an attack: an approach stays in its slot and gets a fresh agent
    // from NewOrder() when the attack ends.
    if (order.Agent() == qcAIOrder::A_Escort) {
        ClearOrder(S_Attack);
        AddOrder(S_Main, order);
        return;
    }
    if (order.Agent() == qcAIOrder::A_Attack) {
        const qcAIOrder* main = Order(S_Main);
        if (main && main->Agent() == qcAIOrder::A_Escort)
            ClearOrder(S_Main);
        AddOrder(S_Attack, order);
        return;
    }
    AddOrder(S_Main, order);
}

void qcAIPilot::AddOrder(eSlot slot, const qcAIOrder& order)
{
    // Clearing first keeps m_order_count right when an order is replaced: it drops by one, then
    // rises again.
    ClearOrder(slot);
    m_orders[slot] = std::make_unique<qcAIOrder>(order);
    ++m_order_count;
    // The current order may be in another slot, whose agents ClearOrder() above left on the stack.
    ClearAgentStack();
    m_current = static_cast<int>(slot);
    ExecuteOrder(slot);
    m_command_initiated = true;
}

void qcAIPilot::ClearOrder(eSlot slot)
{
    // Only the current order has agents and a speed limit setting to undo; a stored one is just
    // dropped.
    if (m_current == static_cast<int>(slot)) {
        if (qcShip* ship = Ship())
            ship->SetIgnoreSpeedLimit(m_saved_ignore_speed_limit);
        ClearAgentStack();
        m_current = -1;
    }
    if (m_orders[slot]) {
        --m_order_count;
        m_orders[slot].reset();
    }
    m_target.Reset();
    m_target.ResetPositionInformation(true);
    m_target.ResetOrientationInformation(true);
}

void qcAIPilot::ClearOrders()
{
    for (unsigned slot = 0; slot < S_Count; ++slot)
        ClearOrder(static_cast<eSlot>(slot));
}

void qcAIPilot::RemoveCurrentOrder()
{
    m_command_cancelled = true;
    if (m_current >= 0)
        ClearOrder(static_cast<eSlot>(m_current));
}

void qcAIPilot::NewOrder()
{
    m_current = -1;
    // The lowest filled slot wins, and its order starts from the beginning with a new agent. With
    // all slots empty m_current stays -1.
    for (unsigned slot = 0; slot < S_Count; ++slot) {
        if (m_orders[slot]) {
            m_current = static_cast<int>(slot);
            ExecuteOrder(static_cast<eSlot>(slot));
            return;
        }
    }
}

void qcAIPilot::ExecuteOrder(eSlot slot)
{
    if (qcShip* ship = Ship()) {
        // Saved before the agent exists, as a constructor may change the setting; the escort
        // agent's calls IgnoreSpeedLimit().
        m_saved_ignore_speed_limit = ship->IgnoreSpeedLimit();
        if (ship->IsDocked())
            ship->Undock(false, true);
    }
    // The slot must be filled. Without an agent the order remains current over an empty stack, and
    // IsOrderComplete() reports it complete.
    if (qcAIAgent* agent = CreateAgent(*m_orders[slot]))
        PushAgent(agent);
}

bool qcAIPilot::IsOrderComplete() const
{
    const qcAIAgent* top = TopAgent();
    return !CurrentOrder() || !top || top->IsComplete();
}

const qcAIOrder* qcAIPilot::CurrentOrder() const
{
    return m_current < 0 ? nullptr : Order(static_cast<eSlot>(m_current));
}

const qcAIOrder* qcAIPilot::Order(eSlot slot) const
{
    return slot < S_Count ? m_orders[slot].get() : nullptr;
}

// ---- Agents ----

// An unknown agent number makes no agent.
qcAIAgent* qcAIPilot::CreateAgent(const qcAIOrder& order)
{
    switch (order.Agent()) {
    case qcAIOrder::A_Attack: return new qcAIAttackAgent(order, this);
    case qcAIOrder::A_Escort: return new qcAIEscortAgent(order, this);
    case qcAIOrder::A_Formate: return new qcAIFormateAgent(order, this);
    case qcAIOrder::A_Approach: return new qcAIApproachAgent(order, this);
    case qcAIOrder::A_Dock: return new qcAIDockAgent(order, this);
    case qcAIOrder::A_Flee: return new qcAIFleeAgent(order, this);
    case qcAIOrder::A_OrbitingTest: return new qcAIOrbitingTestAgent(order, this);
    default: return nullptr;
    }
}

void qcAIPilot::PushAgent(qcAIAgent* agent)
{
    m_agents.push_back(agent);
}

void qcAIPilot::PopAgent()
{
    if (m_agents.empty())
        return;
    qcAIAgent* top = m_agents.back();
    // Read before the delete: the description kept by the agent replaces whatever the steering
    // held while it ran.
    m_target.Data() = top->MemoryLoad();
    m_agents.pop_back();
    delete top;
}

void qcAIPilot::ClearAgentStack()
{
    for (qcAIAgent* agent : m_agents)
        delete agent;
    m_agents.clear();
    m_target.Data() = qcAITarget::cData();
}

void qcAIPilot::UpdateObservers(float seconds)
{
    // An index, not an iterator, because Think may push an agent and reallocate the vector. Going
    // bottom up, the lowest observer to take over wins, and the agents above it, observers
    // included, are popped.
    for (std::size_t index = 0; index < m_agents.size(); ++index) {
        qcAIAgent* agent = m_agents[index];
        if (!agent->IsFlagSet(qcAIAgent::F_Observer) || agent->Think(seconds) != qcAIAgent::RC_TakeOver)
            continue;
        while (m_agents.back() != agent)
            PopAgent();
        // Now on top, the agent is run by RunAgents() in this same tick; a flag left set would
        // have it think twice in later ones.
        agent->ClearFlag(qcAIAgent::F_Observer);
        return;
    }
}

// ---- Thinking ----

bool qcAIPilot::IsProxy() const
{
    const KiSim::eNetRole role = Ship()->NetRole();
    return role == KiSim::net_role_proxy || role == KiSim::net_role_client_copy;
}

void qcAIPilot::Think(float seconds)
{
    qcShip* ship = Ship();
    if (!ship || !ship->World() || ship->IsCapsuleJumping()) {
        // The yoke stays; an orientation planned for an earlier tick is not
        // to be taken again.
        m_target.ClearFlag(qcAITarget::F_AngularControl);
        return;
    }
    if (ship->IsAIDisabled()) {
        BringToRest();
        SetYoke();
        return;
    }
    if (!CurrentOrder()) {
        if (m_order_count == 0) {
            if (ThinkWithoutOrder())
                return;
        } else {
            NewOrder();
        }
    }
    // No hold on the target here: an agent may dock, fire or change its
    // target, and the steering's step holds it for itself.
    if (CurrentOrder()) {
        // BringToRest() leaves assisted mode on, so it is cleared before the agents choose how to
        // steer.
        m_target.ClearFlag(qcAITarget::F_AssistedMode);
        RunAgents(seconds);
    }
    if (!CurrentOrder())
        m_target.Reset();
    // A false result from the steering's step means its output is to be flown; true falls through
    // to rest. An avoidance keeps the step running even when no order is left.
    if ((CurrentOrder() || m_target.IsAvoiding()) && !m_target.Think(seconds)) {
        SetYoke();
        return;
    }
    BringToRest();
    SetYoke();
}

// Returns true when the yoke is settled for this tick, false when an avoidance still needs the
// steering step in Think().
bool qcAIPilot::ThinkWithoutOrder()
{
    // A network proxy takes over the ship's present yoke instead of braking, unless
    // RemoveCurrentOrder() has marked a cancellation.
    if (!m_command_cancelled && IsProxy()) {
        m_yoke = Ship()->Yoke();
        return true;
    }
    m_target.Reset();
    if (m_target.IsAvoiding())
        return false;
    BringToRest();
    SetYoke();
    return true;
}

void qcAIPilot::RunAgents(float seconds)
{
    // Observers come first, since a takeover changes which agent is on top. Below, any result but
    // RC_Running pops the top, RC_TakeOver included: that code has its special meaning only for
    // observers.
    UpdateObservers(seconds);
    qcAIAgent* top = TopAgent();
    if (!top || top->Think(seconds) == qcAIAgent::RC_Running)
        return;
    PopAgent();
    if (m_agents.empty()) {
        RemoveCurrentOrder();
        m_current = -1;
    }
}

// The steering's yoke of an earlier tick is no longer to be flown.
void qcAIPilot::BringToRest()
{
    if (m_target.IsFlagSet(qcAITarget::F_LDS))
        m_target.AbortLDS();
    m_yoke.Clear();
    m_target.ClearFlag(static_cast<qcAITarget::eFlags>(qcAITarget::F_LateralControl | qcAITarget::F_AngularControl));
    // With a zero lateral yoke, assisted mode asks for zero velocity and so brakes the ship; in
    // direct mode the same zero would be no force, and the ship would drift on.
    m_target.SetFlag(qcAITarget::F_AssistedMode);
}

void qcAIPilot::OnLDSDriveInhibition()
{
    if (!m_target.IsFlagSet(qcAITarget::F_LDSTrolley))
        m_target.AbortLDS();
}

// Assisted, the steering asks for velocities and the forward one is a
// throttle; otherwise every axis is a direct force.
void qcAIPilot::SetYoke()
{
    const KcGenericVector<float> lateral =
        m_target.IsFlagSet(qcAITarget::F_LateralControl) ? m_target.LateralYoke() : KcGenericVector<float>(0, 0, 0);
    m_yoke.m_turn = m_target.IsFlagSet(qcAITarget::F_AngularControl) ? m_target.AngularYoke() : qcEuler();
    m_yoke.m_lateral = lateral.x;
    m_yoke.m_vertical = lateral.y;
    // An engaged LDS drive counts as assisted whatever the flag says. A forward value of 0.6
    // becomes throttle 0.6, direct thrust 0 and mode 0 when assisted, otherwise throttle 0, thrust
    // 0.6 and mode 1.
    const bool assisted = m_target.IsFlagSet(qcAITarget::F_AssistedMode) || LDSEngaged();
    m_yoke.m_throttle = assisted ? lateral.z : 0.0f;
    m_yoke.m_direct_thrust = assisted ? 0.0f : lateral.z;
    m_yoke.m_direct_mode = assisted ? 0 : 1;
}

// ---- Reactions ----

void qcAIPilot::SetIgnoreFightFlee(float ignore_ratio, float flee_ratio)
{
    m_ignore_ratio = ignore_ratio;
    m_flee_ratio = flee_ratio;
}

void qcAIPilot::SetIgnoreFightFlee(const KcString& ignore, const KcString& fight, const KcString& flee)
{
    m_ignore_script = ignore;
    m_fight_script = fight;
    m_flee_script = flee;
}

// A script runs instead of the built-in reaction, and only once.
bool qcAIPilot::React(eReaction reaction, KcString& script, const qiSim* attacker, tReaction built_in)
{
    if (m_reactions & reaction)
        return false;
    // The bit is set even when there is neither a script nor a built-in reaction, so the same kind
    // is refused next time. The return value tells whether something was started.
    m_reactions |= reaction;
    if (!script.IsEmpty()) {
        StartScript(script, attacker);
        script = KcString();
        return true;
    }
    if (!built_in)
        return false;
    (this->*built_in)(attacker);
    return true;
}

void qcAIPilot::StartScript(const KcString& script, const qiSim* attacker) const
{
    // The script receives the own ship's id, 0 without a ship, then the attacker's. The attacker
    // must not be null; both callbacks return early on that.
    KcArgs args;
    args.Add(Ship() ? Ship()->ID() : 0u);
    args.Add(attacker->ID());
    KcScriptEngine::Instance().StartTask(script, args);
}

// The ship holds its pilot as non-const; the interface keeps these const.
bool qcAIPilot::OnAttack(const qiSim* attacker) const
{
    qcAIPilot& self = const_cast<qcAIPilot&>(*this);
    if (!attacker)
        return true;
    const qcShip* enemy = KObjectCast<qcShip>(attacker);
    if (!enemy || !enemy->Pilot() || !qiPlayerSeat::IsPlayerPilot(enemy->Pilot()) || !Ship())
        return false;
    const qcFaction* own = Ship()->Faction();
    const qcFaction* theirs = enemy->Faction();
    if (own && theirs && own->Feeling(theirs->ID()) > qcFactions::FeelingLevel(2))
        return false;
    const float threat = enemy->Threat();
    const float strength = Ship()->Threat();
    // With ratios of 0.5 and 2 and an own threat of 100, an attacker of 40 is ignored, one of 150
    // fought and one of 200 fled from. An own threat of almost zero counts as ignoring, since
    // otherwise even a harmless attacker would pass the flee test.
    if (threat < strength * m_ignore_ratio || std::fabs(strength) < 0.000001f)
        return self.React(R_Ignored, self.m_ignore_script, attacker, nullptr);
    if (threat >= strength * m_flee_ratio)
        return self.React(R_Fled, self.m_flee_script, attacker, &qcAIPilot::FleeReactively);
    return self.React(R_Fought, self.m_fight_script, attacker, &qcAIPilot::Fight);
}

bool qcAIPilot::OnDamage(const qiSim* attacker) const
{
    qcAIPilot& self = const_cast<qcAIPilot&>(*this);
    if (!attacker)
        return true;
    const qcShip* ship = Ship();
    // R_Fled is shared with OnAttack(), so a ship that has fled for either cause does not start
    // again. With a ratio of 0.25 and 800 maximum points, flight starts at 200 or fewer.
    if ((m_reactions & R_Fled) || !ship || ship->HitPoints() > m_wimpy_ratio * ship->MaxHitPoints())
        return false;
    const qcAIOrder* current = CurrentOrder();
    if (current && current->Agent() == qcAIOrder::A_Flee)
        return false;
    self.m_reactions |= R_Fled;
    if (m_wimpy_script.IsEmpty())
        self.Flee("DefaultWimpyFlee", attacker, true);
    else
        StartScript(m_wimpy_script, attacker);
    return true;
}

void qcAIPilot::Flee(const KcString& name, const qiSim* attacker, bool wimpy)
{
    qcAITarget::cData data = qcAIServices::DefaultFlee(attacker);
    if (wimpy)
        data.SetOrderFlags(data.OrderFlags() | 0x1);
    AddOrder(qcAIOrder(name, data, qcAIOrder::A_Flee, qcAIOrder::OF_Reactive));
}

void qcAIPilot::FleeReactively(const qiSim* attacker)
{
    Flee("DefaultReactiveFlee", attacker, false);
}

void qcAIPilot::Fight(const qiSim* attacker)
{
    AddOrder(qcAIOrder("DefaultReactiveAttack", qcAIServices::DefaultAttack(attacker), qcAIOrder::A_Attack,
                       qcAIOrder::OF_Reactive));
}

void qcAIPilot::SetSkillLevel(float skill)
{
    // Written so that a NaN, for which the comparison is false, becomes 0 as negative values do.
    SetSkill(skill > 0 ? std::min(skill, 1.0f) : 0.0f);
}

void qcAIPilot::SetShip(qcShip* ship)
{
    qiPilot::SetShip(ship);
    m_target.SetSim(ship);
}

qcAIPilot* qcAIPilot::Of(const KcObject* object)
{
    // The registry's class test is far cheaper than a dynamic_cast.
    const qcShip* ship = KObjectCast<qcShip>(object);
    return ship ? ship->GameAIPilot() : nullptr;
}

KcString qcAIPilot::ResolveName(const KcObject* object, bool short_form)
{
    if (!object)
        return "[Undefined]";
    const KcString localised = KcLocalisedText::Instance().Field(object->Name(), 0);
    if (const qiSim* sim = KObjectCast<qiSim>(object))
        return SimName(*sim, localised, short_form);
    if (const KcGroup* group = KObjectCast<KcGroup>(object))
        return GroupName(*group, short_form);
    KcString text;
    text.Format("(%s) \"%s\" [ID 0x%X] ", object->ClassName(), static_cast<const char*>(localised), object->ID());
    return text;
}

// ---- Developer text ----

namespace
{
const char* ScriptOrNone(const KcString& script)
{
    return script.IsEmpty() ? "N/A" : static_cast<const char*>(script);
}
}  // namespace

void qcAIPilot::DrawInfo(KcFont* font, KcPoint<float>& cursor, unsigned detail) const
{
    if (detail == 0) {
        qcAITarget::DisplayTitle(font, cursor, "Reactive");
        KcString line;
        line.Format("IG: %.1f \"%s\", FI: %.1f \"%s\", FL: \"%s\" | FL: %.1f%% \"%s\"",
                    static_cast<double>(m_ignore_ratio), ScriptOrNone(m_ignore_script),
                    static_cast<double>(m_flee_ratio), ScriptOrNone(m_fight_script), ScriptOrNone(m_flee_script),
                    static_cast<double>(m_wimpy_ratio), ScriptOrNone(m_wimpy_script));
        qcAITarget::DisplayText(font, cursor, line);
    }
    qcAITarget::DisplayTitle(font, cursor, "Orders");
    KcString orders("|");
    // Indexed by slot, so the letters must follow the order of eSlot.
    const char letters[S_Count] = {'R', 'M', 'A'};
    for (unsigned slot = 0; slot < S_Count; ++slot) {
        const char* mark = " : ";
        if (m_current == static_cast<int>(slot))
            mark = IsOrderComplete() ? "*: " : ">: ";
        orders.AppendFormat("%c%s%s|", letters[slot], mark,
                            m_orders[slot] ? static_cast<const char*>(m_orders[slot]->Name()) : "None");
    }
    qcAITarget::DisplayText(font, cursor, orders);
    if (CurrentOrder()) {
        for (std::size_t i = 0; i < m_agents.size(); ++i) {
            const qcAIAgent* agent = m_agents[i];
            // The observer flag is tested first, so an agent carrying it shows O even on top.
            const char kind = agent->IsFlagSet(qcAIAgent::F_Observer) ? 'O' : (agent == m_agents.back() ? '*' : '-');
            KcString title;
            title.Format("%c %d: %s", kind, static_cast<int>(i + 1), static_cast<const char*>(agent->Name()));
            qcAITarget::DisplayTitle(font, cursor, title);
            KcString state;
            state.Format("State %d", static_cast<int>(agent->State()));
            qcAITarget::DisplayText(font, cursor, state);
        }
    }
    cursor.y += 10;
    m_target.Debug(font, cursor, detail);
    qiPilot::DrawInfo(font, cursor, detail);
}
