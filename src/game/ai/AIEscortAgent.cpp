/*
 * Decides whom an escort flies with and when it breaks off to fight, by stacking other agents on
 * the pilot and watching them. Joining installs the order's description, notes the escortee by id
 * and pushes a formation agent. While that flies, Think runs as an observer and looks for hostile
 * aggressors. RC_TakeOver has the pilot pop the agents above, after which Think runs again in the
 * same tick, so the next state must be set before that return.
 */
#include "game/ai/AIEscortAgent.h"

#include <cmath>

#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/ai/AIAttackAgent.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AISimpleAgents.h"
#include "game/core/Ship.h"
#include "game/systems/LDSDrive.h"
#include "game/universe/Factions.h"

namespace
{
typedef qcAITarget::cData tData;

constexpr float free_attack_poll_time = 5.0f;

// Id 0 and a killed sim both come back as null, so callers need one test for a sim that is unset,
// gone or dead.
qiSim* LiveSim(unsigned id)
{
    qiSim* sim = id ? KObjectCast<qiSim>(id) : nullptr;
    return sim && !sim->IsKilled() ? sim : nullptr;
}
}  // namespace

const KcString qcAIEscortAgent::m_name("Escort");

// The order's completion velocity carries the leash length, so the copy for the formation has it
// zeroed once the leash is read. Without a ship m_can_attack stays false.
qcAIEscortAgent::qcAIEscortAgent(const qcAIOrder& order, qcAIPilot* pilot)
    : m_formate(order.Data()), m_leash(order.Data().CompletionVelocity())
{
    SetPilot(pilot);
    m_leash_squared = m_leash * m_leash;
    m_formate.SetCompletionVelocity(0);
    if (qcShip* ship = pilot ? pilot->Ship() : nullptr) {
        unsigned missiles = 0;
        unsigned weapons = 0;
        ship->CountWeapons(missiles, weapons);
        m_can_attack = missiles + weapons > 0;
    }
    // An unarmed escort must not have the formation poll for targets, as Formate() would turn such
    // a find into an attack.
    if (!m_can_attack)
        m_formate.ClearFlag(static_cast<tData::eFlagsExt>(tData::FX_GenericTarget | tData::FX_PollingTimer));
    IgnoreSpeedLimit();
}

bool qcAIEscortAgent::IsComplete() const
{
    return Steering().IsComplete(false);
}

qiSim* qcAIEscortAgent::Escortee() const
{
    return LiveSim(m_escortee);
}

// ---- Whom to fight ----

qiSim* qcAIEscortAgent::IsHostileLastAggressor(qiSim& sim)
{
    const qcFaction* own = sim.Faction();
    qiSim* aggressor = own ? LiveSim(sim.LastAggressor(false)) : nullptr;
    const qcFaction* theirs = aggressor ? aggressor->Faction() : nullptr;
    if (!theirs || qcFactions::FeelingType(own->Feeling(theirs->FactionID())) >= qcFactions::FT_Like)
        return nullptr;
    return aggressor;
}

qiSim* qcAIEscortAgent::FirstHostileAggressor(unsigned group_id) const
{
    const KcGroup* group = KObjectCast<KcGroup>(group_id);
    if (!group)
        return nullptr;
    for (KiSim* member : group->Sims())
        if (qiSim* sim = KObjectCast<qiSim>(member))
            if (qiSim* aggressor = IsHostileLastAggressor(*sim))
                return aggressor;
    return nullptr;
}

qiSim* qcAIEscortAgent::GroupAttacker() const
{
    if (!m_can_attack)
        return nullptr;
    // The escorted ships come first, the escort's own group last. When the escorted group no
    // longer exists the answer is null at once, without asking the own group.
    if (m_group_escort && m_formate.TargetGroup()) {
        if (!KObjectCast<KcGroup>(m_formate.TargetGroup()))
            return nullptr;
        if (qiSim* aggressor = FirstHostileAggressor(m_formate.TargetGroup()))
            return aggressor;
    } else if (qiSim* target = Steering().TargetSim()) {
        if (qiSim* aggressor = IsHostileLastAggressor(*target))
            return aggressor;
    }
    qcShip* ship = Pilot()->Ship();
    if (!ship->Group())
        return IsHostileLastAggressor(*ship);
    return FirstHostileAggressor(ship->Group()->ID());
}

bool qcAIEscortAgent::ShouldReturn(const qiSim& escortee, const qiSim& other) const
{
    KcGenericVector<float> offset;
    KPositionSubtract(other.Position(), escortee.Position(), offset);
    // The axis tests settle far offsets cheaply, but the length still has to be checked: with a
    // leash of 1000, an offset of (800, 800, 0) passes on each axis, yet its 1280000 exceeds
    // 1000000.
    if (std::fabs(offset.x) > m_leash || std::fabs(offset.y) > m_leash || std::fabs(offset.z) > m_leash ||
        offset.LengthSquared() > m_leash_squared)
        return true;
    const qiThrusterSim* flying = KObjectCast<qiThrusterSim>(&escortee);
    return flying && flying->LDSDrive() && flying->LDSDrive()->IsEngaged();
}

// ---- Stacking ----

void qcAIEscortAgent::CreateFormateData()
{
    qcAITarget& steering = Steering();
    steering.SetData(m_formate);
    steering.ValidateTargetSim(false);
    tData& data = steering.Data();
    m_group_escort = data.IsFlagSet(tData::F_TargetGroup);
    if (m_group_escort)
        data.ClearFlag(tData::F_TargetGroup);
    m_escortee = data.TargetSim();
}

void qcAIEscortAgent::Push(qcAIAgent* agent, eState next)
{
    Pilot()->PushAgent(agent);
    SetState(next);
    // The flag has the pilot go on calling Think while another agent lies on top. The pilot clears
    // it on a takeover, so each push sets it again.
    SetFlag(F_Observer);
}

void qcAIEscortAgent::ExplicitAttack(const qiSim& attacker)
{
    tData data;
    data.SetTargetSim(attacker.ID());
    Push(new qcAIAttackAgent(data, Pilot()), S_Attacking);
}

void qcAIEscortAgent::FreeAttack(eState next)
{
    tData data;
    data.SetOrderFlags(qcAIAttackAgent::OF_Persistent);
    data.SetFlag(tData::F_Sim);
    data.SetFlag(static_cast<tData::eFlagsExt>(tData::FX_GenericTarget | tData::FX_PollingTimer));
    data.SetPollTime(free_attack_poll_time);
    Push(new qcAIAttackAgent(data, Pilot()), next);
}

// ---- Thinking ----

qcAIAgent::eAgentReturnCode qcAIEscortAgent::Think(float /*seconds*/)
{
    if (!Pilot() || !Pilot()->Ship() || IsRouting())
        return RC_Running;
    if (Steering().IsFlagSet(qcAITarget::F_RequestAbortion))
        return RC_Finished;
    switch (State()) {
    case S_Join:
        CreateFormateData();
        if (Escortee()) {
            // A copy: installing a description clears the one installed.
            const tData formation = Steering().Data();
            Push(new qcAIFormateAgent(formation, Pilot()), S_Formating);
        } else {
            SetState(S_AttackAnyone);
        }
        return RC_Running;
    case S_Formating: return Formate();
    case S_AttackSwitchedTarget: FreeAttack(S_Attacking); return RC_Running;
    case S_Attacking: return WatchAttack();
    case S_AttackAnyone: FreeAttack(S_FreeAttack); return RC_Running;
    case S_FreeAttack: return RC_Running;
    default: Cleanup(); return RC_Finished;
    }
}

qcAIAgent::eAgentReturnCode qcAIEscortAgent::Formate()
{
    const qiSim* escortee = Escortee();
    if (!escortee) {
        // A group escort joins again to take another member; a single escortee has no successor,
        // so the escort turns to free attack.
        SetState(m_group_escort ? S_Join : S_AttackAnyone);
        return RC_TakeOver;
    }
    qcAITarget& steering = Steering();
    const unsigned target = steering.Data().TargetSim();
    if (target == m_escortee) {
        const qiSim* attacker = GroupAttacker();
        if (attacker && !ShouldReturn(*escortee, *attacker))
            ExplicitAttack(*attacker);
        return RC_Running;
    }
    // The formation's own polling found someone else.
    const qiSim* other = LiveSim(target);
    if (other && !ShouldReturn(*escortee, *other)) {
        // The takeover removes the formation agent before the free attack is pushed, whereas
        // ExplicitAttack() above leaves it beneath the attack.
        SetState(S_AttackSwitchedTarget);
        return RC_TakeOver;
    }
    // Dead or out of reach: pointing the formation back at the escortee drops the polled target.
    steering.Data().SetTargetSim(m_escortee);
    return RC_Running;
}

qcAIAgent::eAgentReturnCode qcAIEscortAgent::WatchAttack()
{
    qcAITarget& steering = Steering();
    const qiSim* target = steering.ValidateTargetSim(false) ? steering.TargetSim() : nullptr;
    const qiSim* escortee = Escortee();
    // With the escortee gone, the escort of a single sim fights on while its target lasts, but a
    // group escort rejoins to find another member.
    if (target && (escortee ? !ShouldReturn(*escortee, *target) : !m_group_escort))
        return RC_Running;
    SetState(S_Join);
    return RC_TakeOver;
}
