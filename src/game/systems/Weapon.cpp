/*
 * Carries a weapon from the wish to fire to the shot itself. Each tick Simulate refreshes the
 * overheating flag and, unless the weapon is linked, tries to fire: it chooses a target, checks
 * the weapon and then the ship for reasons to refuse, aims, calls the derived class's Fire and
 * reports the shot to the game and the network. Requests from the network take the same path but
 * skip the choice of target and some refusals. The eFireResult that comes back drives the log,
 * where FR_Fired from a check means only that nothing stands in the way.
 */
#include "game/systems/Weapon.h"

#include <algorithm>

#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/render/AvatarLoader.h"
#include "engine/render/ModelNode.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "game/core/ContactList.h"
#include "game/core/LogEvents.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Turret.h"
#include "game/systems/WeaponLink.h"

KM_DEFINE_ABSTRACT_CLASS(qiWeapon, qiShipSystem);
KM_BEGIN_PROPERTIES(qiWeapon)
KM_RW_PROPERTY(qiWeapon, m_fire_translation, "fire_position_translation", KtVector),
    KM_RW_PROPERTY(qiWeapon, m_fire_rotation, "fire_position_rotation", KtVector),
    KM_END_PROPERTIES(qiWeapon, qiShipSystem);

namespace
{
constexpr int weapon_priority = 2;
// Contacts above this level are for navigation only.
constexpr unsigned highest_target_level = 1;

// Only sims are tested for being killed or hidden; another object, such as a subsim, is usable as
// long as it exists.
bool IsUnusable(const KcObject* object)
{
    const qiSim* sim = dynamic_cast<const qiSim*>(object);
    return !object || (sim && (sim->IsKilled() || sim->IsSimFlagSet(KiSim::sim_hidden)));
}

const KcGenericVector<float> straight_ahead(0, 0, 1);
}  // namespace

qiWeapon::qiWeapon()
{
    SetType(T_Offensive);
    SetPriority(weapon_priority);
}

// The fire rotation is copied in radians, as Load left it. Mode, target and link are not carried
// over by this list.
qiWeapon::qiWeapon(const qiWeapon& other)
    : qiShipSystem(other), m_fire_channel(other.m_fire_channel), m_fire_translation(other.m_fire_translation),
      m_fire_rotation(other.m_fire_rotation), m_use_fire_transformation(other.m_use_fire_transformation)
{}

bool qiWeapon::Load(const KcINIFile& ini)
{
    if (!qiShipSystem::Load(ini))
        return false;
    if (Avatar())
        Avatar()->AddChannel(fire_channel, 0);
    // The rotation is read in degrees and converted once, here. This must come before MakeVisible,
    // which already uses it as radians.
    m_fire_rotation = m_fire_rotation * KMathDegreesToRadians;
    if (Avatar()) {
        MakeVisible(ini.String("Avatar", "model_name", KcString()));
        // The avatar is fetched again because MakeVisible may have replaced it. Only direct
        // children are searched for a model; without one, and without a loaded model, shots leave
        // from the weapon's own origin.
        for (KiSceneNode* child = Avatar()->FirstChildNode(); child; child = child->NextSiblingNode()) {
            if (dynamic_cast<KcModelNode*>(child))
                m_use_fire_transformation = true;
        }
    }
    return true;
}

// Puts the loaded model in place of the avatar and hangs the old avatar on it at the muzzle. With
// an empty name or a failed load the old avatar stays as it was.
void qiWeapon::MakeVisible(const KcString& model)
{
    if (model.IsEmpty())
        return;
    KiSceneNode* loaded = KcAvatarLoader().Load(model, false, false, true);
    if (!loaded)
        return;
    KiSceneNode* old = Avatar();
    // The channel moves to the loaded node, since that becomes Avatar(), the node the firing code
    // writes to.
    if (old)
        old->RemoveChannel(fire_channel);
    loaded->AddChannel(fire_channel, 0);
    // The old node is detached before it gets a new parent, and it is still used afterwards, so it
    // has to outlive this call.
    DetachAvatar();
    if (old) {
        old->SetPosition(m_fire_translation);
        old->SetOrientation(EulerRotation(m_fire_rotation));
        old->SetScale(tVector(1, 1, 1));
        loaded->AddChild(old);
    }
    AttachAvatar(loaded);
    m_use_fire_transformation = true;
}

qiWeapon::tQuaternion qiWeapon::EulerRotation(const tVector& angles)
{
    tQuaternion q;
    q.FromEuler(angles.x, angles.y, angles.z);
    return q;
}

void qiWeapon::FindWorldMuzzle(tPosition& position, tQuaternion& orientation) const
{
    position = WorldPosition();
    orientation = WorldOrientation() * InternalOrientation();
    if (!m_use_fire_transformation)
        return;
    // The offset is turned by the mount's orientation, including a turret's angles, before the
    // fire rotation is added. The muzzle therefore swings with the mount, while the fire rotation
    // changes only the direction of the shot.
    tVector offset = m_fire_translation;
    offset *= KcGenericMatrix3x3<float>(orientation);
    position += tPosition(offset.x, offset.y, offset.z);
    orientation = orientation * EulerRotation(m_fire_rotation);
}

// Gives the target's position and its velocity relative to this weapon's ship, both in the
// muzzle's frame, where +z is straight ahead. A subsim has its own position but moves with the sim
// that carries it.
void qiWeapon::FindLocalTarget(const KcObject* object, tVector& position, tVector& velocity) const
{
    tPosition muzzle;
    tQuaternion orientation;
    FindWorldMuzzle(muzzle, orientation);
    const tVector own_velocity = Sim() ? Sim()->Velocity() : tVector(0, 0, 0);
    tPosition at;
    if (const qiSim* sim = dynamic_cast<const qiSim*>(object)) {
        at = sim->Position() - muzzle;
        velocity = sim->Velocity() - own_velocity;
    } else if (const KcSubsim* subsim = dynamic_cast<const KcSubsim*>(object)) {
        at = subsim->WorldPosition() - muzzle;
        velocity = (subsim->Sim() ? subsim->Sim()->Velocity() : tVector(0, 0, 0)) - own_velocity;
    } else {
        at = tPosition(0, 0, 1);
        velocity = -own_velocity;
    }
    // Precision is reduced only after the subtraction, so large world coordinates do not blur the
    // small offset between them.
    KMathChangePrecision(at, position);
    KcGenericMatrix3x3<float> to_muzzle(orientation);
    to_muzzle.Transpose();
    position *= to_muzzle;
    velocity *= to_muzzle;
}

// Several causes can hold at once and the first match is reported, so the order decides what the
// player is told: a weapon that is both underpowered and disrupted gives FR_NoPower. FR_Locked is
// what remains when no cause matches.
qiWeapon::eFireResult qiWeapon::IsReadyToFire() const
{
    if (IsWorking())
        return FR_Fired;
    const KcFlags& flags = Flags();
    if (flags.IsSet(F_Underpowered))
        return FR_NoPower;
    if (HitPoints() < 0)
        return FR_Damaged;
    if (flags.IsSet(F_Disrupted))
        return FR_Disrupted;
    if (flags.IsSet(F_Destroyed))
        return FR_Damaged;
    if (flags.IsSet(F_Off))
        return FR_SwitchedOff;
    if (flags.IsSet(F_Overheated))
        return FR_Overheated;
    return FR_Locked;
}

void qiWeapon::Simulate(float dt)
{
    qiShipSystem::Simulate(dt);
    qcShip* ship = Ship();
    // Set before the attempt to fire, so that IsReadyToFire sees this tick's heat. Without a ship
    // the flag is cleared.
    Flags().Set(F_Overheated, ship && ship->TotalHeat() >= qcShip::HeatDamageThreshold());
    if (IsLinked())
        return;
    // The channel goes back to 0 before each attempt and to 1 only on a shot, so it marks just the
    // ticks in which the weapon fired.
    SwitchOffFireChannel();
    const eFireResult result = AttemptToActivateWeapon(dt);
    LogFireResult(this, result);
    // Stored after logging, because LogFireResult reads the value of the previous tick to report a
    // lasting failure only once. A weapon that is not selected has not tried.
    SetTriedAndFailedToFire(result != FR_Fired && result != FR_NotSelected);
}

void qiWeapon::SwitchOffFireChannel()
{
    if (Avatar())
        Avatar()->SetChannelValue(fire_channel, 0);
}

unsigned qiWeapon::EnergyPercentage(float energy, float capacity)
{
    // 30 of 120 gives 25, and 2 of 3 gives 66, as the fraction is dropped. Negative energy counts
    // as 0, because converting a negative float to unsigned is undefined, and a capacity of 0
    // gives 0 instead of a division by zero.
    return capacity > 0 ? static_cast<unsigned>(std::max(energy, 0.0f) * 100.0f / capacity) : 0;
}

bool qiWeapon::IsOnPlayerPilotShip() const
{
    return Ship() && qiPlayerSeat::FlownShip() == Ship();
}

bool qiWeapon::IsKindOfClass(const char* class_name) const
{
    const KcClass* record = KcRegistry::Instance().FindClass(class_name);
    return record && IsKindOf(record);
}

// What a client-owned sim launches is client-owned too, and what a server sim launches is marked
// as networked. For other roles the launched sim is left unchanged.
void qiWeapon::ShareNetRole(const KiSim& own, KiSim& launched)
{
    if (own.NetRole() == KiSim::net_role_client_owned)
        launched.SetNetRole(KiSim::net_role_client_owned);
    else if (own.NetRole() == KiSim::net_role_server_sim)
        launched.SetSimFlag(KiSim::sim_networked);
}

qiWeapon::eFireResult qiWeapon::ChooseTarget(KcObject*& object)
{
    // A player's weapon fires only while the trigger is held and the weapon is selected; a linked
    // one compares the ID of its link. It ignores m_target and aims at the ship's contact.
    // Selection is tested before readiness, so a weapon that is not selected reports no failures.
    if (m_mode == M_Player) {
        const qiPlayerSeat* pilot = qiPlayerSeat::Current();
        if (!IsPlayer(true) || !pilot || !pilot->CurrentWeaponFire())
            return FR_NotSelected;
        const unsigned selected = m_p_link ? m_p_link->ID() : ID();
        if (pilot->SelectedWeapon() != selected)
            return FR_NotSelected;
    } else if (m_target != 0) {
        object = KcRegistry::Instance().FindInstance(m_target);
        if (!object) {
            // A target that no longer exists costs this tick. With m_target cleared, the next
            // attempt can fall back on the ship's contact.
            m_target = 0;
            return FR_NoTarget;
        }
    }
    const eFireResult ready = IsReadyToFire();
    if (ready != FR_Fired)
        return ready;
    if (!object)
        object = ContactTarget();
    return FR_Fired;
}

bool qiWeapon::RecordsLastFireTarget() const
{
    const qcTurret* turret = dynamic_cast<const qcTurret*>(this);
    return !IsKindOfClass("qcCounterMeasureMagazine") && !(turret && turret->TurretMode() == qcTurret::TM_PointDefence);
}

KcObject* qiWeapon::ContactTarget() const
{
    const qcShip* ship = Ship();
    if (!ship || m_fire_channel == FC_Autonomous || !ship->ContactList())
        return nullptr;
    const qiContactList* list = ship->ContactList();
    const qiPlayerContacts* player_list = dynamic_cast<const qiPlayerContacts*>(list);
    // A sub-target chosen by the player goes before the contact itself. If it is no longer
    // registered, the contact is used.
    if (player_list && player_list->SubTarget() != 0) {
        if (KcObject* sub_target = KcRegistry::Instance().FindInstance(player_list->SubTarget()))
            return sub_target;
    }
    const qcContact* contact = list->Target();
    // The level matters only for an automatic weapon on a ship without an AI pilot: there a
    // contact of level 2 is refused and one of level 1 accepted.
    if (!contact || !(ship->AIPilot() || m_mode != M_Automatic || contact->m_level <= highest_target_level))
        return nullptr;
    qiSim* sim = dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(contact->m_id));
    return sim && !sim->IsKilled() && !sim->IsSimFlagSet(KiSim::sim_hidden) ? sim : nullptr;
}

// The order matters: a network request passes the mode lock and the LDS check below it, but not
// the tests for a disabled AI or a docked ship.
qiWeapon::eFireResult qiWeapon::Refusal() const
{
    const qcShip* ship = Ship();
    if (ship && ship->IsAIDisabled())
        return FR_NoTarget;
    if (ship && ship->Parent())
        return FR_Docked;
    if (m_explicit_network_firing)
        return FR_Fired;
    if (m_mode == M_Locked)
        return FR_Locked;
    if (ship && ship->LDSDrive() && ship->LDSDrive()->IsEngaged() && !IsAllowedInLDS())
        return FR_InLDS;
    return FR_Fired;
}

// An automatic weapon holds its fire without a usable target or a firing solution. The others fire
// straight ahead instead, as does a network request, for which this never returns false.
bool qiWeapon::AimAt(KcObject*& object, tVector& direction)
{
    const bool automatic = m_mode == M_Automatic && !m_explicit_network_firing;
    if (IsUnusable(object)) {
        if (automatic)
            return false;
        m_target = 0;
        direction = straight_ahead;
        return true;
    }
    if (ComputeFiringSolution(object, direction))
        return true;
    direction = straight_ahead;
    return !automatic;
}

qiWeapon::eFireResult qiWeapon::AttemptToActivateWeapon(float /*dt*/)
{
    KcObject* object = nullptr;
    // The request brings its target in m_target, so the tests for trigger and selection are
    // skipped. A weapon that is not ready drops the request instead of keeping it for later.
    if (m_explicit_network_firing) {
        object = KcRegistry::Instance().FindInstance(m_target);
        const eFireResult ready = IsReadyToFire();
        if (ready != FR_Fired) {
            m_explicit_network_firing = false;
            return ready;
        }
    } else {
        const eFireResult chosen = ChooseTarget(object);
        if (chosen != FR_Fired)
            return chosen;
    }
    const eFireResult refused = Refusal();
    if (refused != FR_Fired) {
        // A refused request must not fire later on its own.
        m_explicit_network_firing = false;
        return refused;
    }
    tVector direction = straight_ahead;
    if (!AimAt(object, direction))
        return FR_NoTarget;
    const unsigned target = object ? object->ID() : 0;
    if (object && Ship() && RecordsLastFireTarget())
        Ship()->SetLastFireTarget(target);
    // The flag is cleared before Fire so that one request gives one shot; the copy tells
    // RecordShot not to send that shot back out.
    const bool from_network = m_explicit_network_firing;
    m_explicit_network_firing = false;
    Fire(direction, target);
    RecordShot(object, target, from_network);
    qcWorldCues::DirectorCue(qsDirectorCue::C_WeaponFired, dynamic_cast<const qiSim*>(Sim()),
                             dynamic_cast<const qiSim*>(object));
    if (Avatar())
        Avatar()->SetChannelValue(fire_channel, 1);
    return FR_Fired;
}

void qiWeapon::RecordShot(const KcObject* object, unsigned target, bool from_network)
{
    qcShip* ship = Ship();
    if (!ship)
        return;
    qcWorldCues::ShotFired(ship->ID(), IsKindOfClass("qcMagazine"));
    // Weapons on one link share a single message: the first to fire sends it and marks the link,
    // and the others then skip it.
    if (!from_network && KiNetworkDevice::Instance() && !(m_p_link && m_p_link->FireMessageSent())) {
        SendFireMessage(object, target);
        if (m_p_link)
            m_p_link->SetFireMessageSent(true);
    }
}

// Needs a ship and a network device, both checked by RecordShot. A subsim target is sent as the ID
// of the sim that carries it plus the subsim's name; any other target is sent with an empty name.
void qiWeapon::SendFireMessage(const KcObject* object, unsigned target) const
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    const KcSubsim* subsim = dynamic_cast<const KcSubsim*>(object);
    const KiSim* sub_target_sim = subsim ? subsim->Sim() : nullptr;
    const KcString sub_target = sub_target_sim ? subsim->Name() : KcString();
    if (device->IsClientSession()) {
        KcClient* client = KcClient::Instance();
        // A client reports only shots from the ship its own player flies.
        if (!client || !IsOnPlayerPilotShip())
            return;
        const unsigned id = sub_target_sim ? sub_target_sim->RemoteID() : target;
        client->AddFireMessage(Ship()->ID(), Name(), client->ResolveProxyID(id), sub_target);
        return;
    }
    const KcServerResolver* resolver = KcServerResolver::Instance();
    if (!device->IsServerSession() || !resolver || !resolver->Server())
        return;
    KcServer* server = resolver->Server();
    const unsigned own = sub_target_sim ? sub_target_sim->ID() : target;
    const unsigned proxy = server->ResolveProxyID(sub_target_sim ? sub_target_sim->RemoteID() : target);
    // If no proxy is found for the target, the server sends the local ID instead.
    server->AddFireMessage(Ship()->ID(), Name(), proxy != 0 ? proxy : own, sub_target);
}

void qiWeapon::LogFireResult(qiShipSystem* system, eFireResult result)
{
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    // Only the ship the player flies is reported, and only when the system did not already fail on
    // the last tick.
    if (!system || system->TriedAndFailedToFireLastTick() || !pilot || !system->Ship() ||
        qiPlayerSeat::FlownShip() != system->Ship())
        return;
    switch (result) {
    case FR_Overheated:
    case FR_NoPower:
    case FR_Disrupted: qcWorldCues::Log(qsLogEvent::E_WeaponShutdown); break;
    case FR_Damaged: qcWorldCues::Log(qsLogEvent::E_WeaponDamaged); break;
    case FR_Empty: qcWorldCues::Log(qsLogEvent::E_WeaponEmpty); break;
    case FR_Docked: qcWorldCues::Log(qsLogEvent::E_ControlOverrideDocked); break;
    case FR_InLDS: qcWorldCues::Log(qsLogEvent::E_CannotFireInLDS); break;
    // Results such as FR_NoTarget, FR_Locked and FR_SwitchedOff pass without a log entry.
    default: break;
    }
}
