// A ship's network side: its memento, and the create and update packets that
// carry its pilot, power-up weapons, yoke and orders between machines.

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/net/MultiplayTemplate.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/ContactList.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/SimMemento.h"
#include "game/systems/Gun.h"

namespace
{
// The autopilot modes a status gives; the last cancels the current order.
enum eStatusMode : unsigned
{
    // These numbers travel in packets as they stand, so a new mode must not renumber the old ones.
    // WriteAIStatus sends the player seat's AutopilotMode() unchanged, so that has to use the same
    // numbers. ApplyAIStatus adds no order for a number it does not know.
    mode_none,
    mode_formate,
    mode_approach,
    mode_dock,
    mode_match_velocity,
    mode_cancel = 7
};
// The behaviour bit of an attack that a bot answers with.
constexpr unsigned attack_order_flag = 0x80;
// A power-up entry: at least an empty template name and its mount bit.
constexpr unsigned power_up_entry_bits = 33;
// The flag bits of a role-1 packet that a packet with nothing new holds.
constexpr unsigned client_flag_bits = 8;

// Set as user properties on weapons that ReadPowerUps mounts, and looked up by WriteCreatePacket,
// which lists only weapons that carry the first key.
const char* const power_up_key = "mp_powerup";
const char* const power_up_mount_key = "mp_powerup_mountpoint";
const char* const mount_keys[2] = {"mp_is_mountpoint1", "mp_is_mountpoint2"};

typedef qcAITarget::cData tData;

KiSimNetwork::eSide Side()
{
    return KiSimNetwork::Instance().IsServerSession() ? KiSimNetwork::side_server : KiSimNetwork::side_client;
}

bool IsFlagSet(const KcObject& object, const char* key)
{
    return object.Property(key).Int(true) == 1;
}

// By the other machine's id when it knows the sim, else by name.
void WriteTargetReference(KcBitArchive& archive, unsigned target)
{
    // Target 0 is not looked up and goes out as an empty name, which ReadTargetReference turns
    // back into no target.
    const unsigned proxy = target ? KiSimNetwork::Instance().ResolveProxyID(Side(), target) : 0;
    archive.StoreBit(proxy == 0);
    if (proxy) {
        // The archive's << serves reading and writing alike, so it needs a variable it may change
        // rather than the const value.
        unsigned id = proxy;
        archive << id;
        return;
    }
    const KiSim* sim = dynamic_cast<const KiSim*>(KcRegistry::Instance().FindInstance(target));
    KcString name = sim ? sim->Name() : KcString();
    archive << name;
}

// Follows WriteTargetReference bit for bit: a clear first bit means an id, a set one a name. Null
// when the name is empty, no world is active or what was found is no qiSim, so callers must test
// the result.
qiSim* ReadTargetReference(KcBitArchive& archive)
{
    if (!archive.LoadBit()) {
        unsigned id = 0;
        archive << id;
        return dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id));
    }
    KcString name;
    archive << name;
    KcWorld* world = KcWorld::ActiveWorld();
    if (name.IsEmpty() || !world)
        return nullptr;
    return dynamic_cast<qiSim*>(world->FindFirstSimWithNameAndClass(name, 0));
}

unsigned OrderTarget(const qcAIOrder* order)
{
    return order ? order->Data().TargetSim() : 0;
}

// What a proxy's status says of the order: the player autopilot's modes.
unsigned StatusMode(const qcAIOrder* order)
{
    switch (order ? order->Agent() : qcAIOrder::A_None) {
    case qcAIOrder::A_Formate: return mode_formate;
    // Matching velocity has no agent of its own: it is an approach that never completes.
    // ApplyAIStatus sets the same flag when it builds that order, so the mode can be told apart
    // again here.
    case qcAIOrder::A_Approach:
        return (order->Data().Flags() & tData::F_NeverCompletePosition) ? mode_match_velocity : mode_approach;
    case qcAIOrder::A_Dock: return mode_dock;
    default: return mode_none;
    }
}

// A cancel wins over whatever order the pilot still has.
unsigned ProxyMode(const qcAIPilot& pilot)
{
    return pilot.AutoPilotCommandCancelled() ? mode_cancel : StatusMode(pilot.CurrentOrder());
}

// Bots send the order's agent itself, not an autopilot mode. They need no code for a cancel, as
// A_None already tells ReadAIBotStatus to drop the current order.
unsigned BotAgent(const qcAIPilot& pilot)
{
    const qcAIOrder* order = pilot.CurrentOrder();
    return order ? order->Agent() : qcAIOrder::A_None;
}

// A flag, and when an order started or was cancelled since the flags were
// last cleared, the code of the news and the order's target.
void WriteOrderStatus(KcBitArchive& archive, const qcAIPilot& pilot, unsigned (*code)(const qcAIPilot&))
{
    const bool news = pilot.AutoPilotCommandInitiated() || pilot.AutoPilotCommandCancelled();
    archive.StoreBit(news);
    if (!news)
        return;
    unsigned value = code(pilot);
    archive << value;
    WriteTargetReference(archive, OrderTarget(pilot.CurrentOrder()));
}

// False when the flag says there is no news.
bool ReadOrderStatus(KcBitArchive& archive, unsigned& code, qiSim*& target)
{
    // Without news the code and target stay as the caller set them. With news the code is whatever
    // number the sender wrote, so callers must check it before use.
    if (!archive.LoadBit())
        return false;
    archive << code;
    target = ReadTargetReference(archive);
    return true;
}

void RemoveCurrentOrder(qcAIPilot& pilot)
{
    if (pilot.CurrentOrder())
        pilot.RemoveCurrentOrder();
}

float Clamped(float value, float low, float high)
{
    return std::clamp(value, low, high);
}

// A ship's mementos are its own make: their exact type is cheaper to check
// than a cast through the hierarchy, once per packet and client.
qcShipMemento* ShipMemento(KiSimMemento& memento)
{
    return typeid(memento) == typeid(qcShipMemento) ? static_cast<qcShipMemento*>(&memento) : nullptr;
}

// Values that are no number drop the packet that holds them.
bool ReadFinite(KcBitArchive& archive, float& value)
{
    float read = 0;
    archive << read;
    if (!std::isfinite(read))
        return false;
    // Written only once the number has passed, so after a failure the caller's value still stands.
    value = read;
    return true;
}

// All three are read before the test, so the caller gets all of them or none.
bool ReadFinite(KcBitArchive& archive, float& first, float& second, float& third)
{
    float read[3] = {0, 0, 0};
    archive.Numbers(read[0], read[1], read[2]);
    if (!std::isfinite(read[0]) || !std::isfinite(read[1]) || !std::isfinite(read[2]))
        return false;
    first = read[0];
    second = read[1];
    third = read[2];
    return true;
}
}  // namespace

// ---- Memento ----

KiSimMemento* qcShip::CreateMemento() const
{
    // The new memento starts with the present yoke, the one later update packets are compared
    // with.
    return new qcShipMemento(*this, m_yoke);
}

void qcShip::UpdateMemento(KiSimMemento& memento) const
{
    // A memento of another kind only misses the yoke; the base class still gets it.
    if (qcShipMemento* ship = dynamic_cast<qcShipMemento*>(&memento))
        ship->m_yoke = m_yoke;
    qiThrusterSim::UpdateMemento(memento);
}

void qcShip::RecallMemento(const KiSimMemento& memento)
{
    if (const qcShipMemento* ship = dynamic_cast<const qcShipMemento*>(&memento))
        m_yoke = ship->m_yoke;
    qiThrusterSim::RecallMemento(memento);
}

// ---- Create packet ----

void qcShip::WriteCreatePacket(KcBitArchive& archive)
{
    // ReadCreatePacket takes these fields in the same order: the base class's part, the pilot bit,
    // the AI bit with its skill, then the power-ups. A change here needs the same change there.
    qiThrusterSim::WriteCreatePacket(archive);
    archive.StoreBit(m_p_pilot != nullptr);
    qiPilot* ai = AIPilot();
    archive.StoreBit(ai != nullptr);
    if (ai) {
        float skill = ai->Skill();
        archive << skill;
    }
    // Gathered first because the count has to stand before the entries.
    KcArray<KcSubsim*> power_ups;
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next()) {
        if (dynamic_cast<qiWeapon*>(it.Current()) && IsFlagSet(*it.Current(), power_up_key))
            power_ups.Add(it.Current());
    }
    unsigned count = power_ups.Count();
    archive << count;
    for (unsigned i = 0; i < count; ++i) {
        KcString name = power_ups[i]->TemplateName();
        archive << name;
        archive.StoreBit(IsFlagSet(*power_ups[i], power_up_mount_key));
    }
}

void qcShip::ReadCreatePacket(KcBitArchive& archive)
{
    qiThrusterSim::ReadCreatePacket(archive);
    // A ship someone already flies keeps its pilot.
    if (archive.LoadBit() && !m_p_pilot)
        AttachPilot(new qcAIPilot());
    if (archive.LoadBit()) {
        float skill = 0;
        // Read even when there is no AI pilot to take it, or the power-ups after it would be read
        // from the wrong bit.
        archive << skill;
        if (m_p_ai_pilot)
            m_p_ai_pilot->SetSkillLevel(skill);
    }
    ReadPowerUps(archive);
    LockDownWeapons();
}

// The server grants power-ups itself: what a client lists is read past.
void qcShip::ReadPowerUps(KcBitArchive& archive)
{
    unsigned count = 0;
    archive << count;
    KcSubsim* mounts[2] = {nullptr, nullptr};
    MarkPowerUpMounts(mounts[0], mounts[1]);
    const bool granted_here = KiSimNetwork::Instance().IsServerSession();
    // The count is the sender's word alone, so the loop also ends once the bits left could not
    // hold even the smallest entry.
    for (unsigned i = 0; i < count && archive.BitsLeft() >= power_up_entry_bits; ++i) {
        KcString name;
        archive << name;
        if (archive.HasFailed())
            return;
        const bool first_mount = archive.LoadBit();
        // Another machine names only plain templates.
        if (granted_here || !KIsPlainINITemplate(name))
            continue;
        KcSubsim* subsim = KcSubsim::Create(name);
        if (dynamic_cast<qiWeapon*>(subsim))
            AddSubsimAtSubsim(first_mount ? mounts[0] : mounts[1], subsim);
        // Not a weapon, or no gun to mount it on.
        if (!subsim || !IsSubsim(subsim)) {
            // The subsim never became part of the ship and still belongs to this method. It may
            // also be null here, which delete accepts.
            delete subsim;
            continue;
        }
        // Marks the weapon as a power-up, so this ship's own create packets list it with the same
        // mount bit.
        subsim->AddUserProperty(power_up_key, KcValue(1));
        subsim->AddUserProperty(power_up_mount_key, KcValue(first_mount ? 1 : 0));
    }
}

// The first two guns; a client sees them the other way round.
void qcShip::MarkPowerUpMounts(KcSubsim*& first, KcSubsim*& second)
{
    KcSubsim* guns[2] = {nullptr, nullptr};
    unsigned found = 0;
    for (tSubsimIterator it = Subsims(); !it.IsDone() && found < 2; it.Next()) {
        if (dynamic_cast<qiGun*>(it.Current()))
            guns[found++] = it.Current();
    }
    if (KiSimNetwork::Instance().IsClientSession())
        std::swap(guns[0], guns[1]);
    // A client with one gun holds it in the second place after the swap and null in the first, so
    // each place is tested by itself.
    for (unsigned i = 0; i < 2; ++i) {
        if (guns[i])
            guns[i]->AddUserProperty(mount_keys[i], KcValue(1));
    }
    first = guns[0];
    second = guns[1];
}

// ---- Update packet ----

unsigned qcShip::WriteUpdatePacket(KcBitArchive& archive, KiSimMemento& sent, bool& complete) const
{
    // Writing counts the packet and passes the pilots' news on once.
    qcShip& self = const_cast<qcShip&>(*this);
    const unsigned start = archive.BitCount();
    complete = self.IsCompletePacketNeeded(complete);
    const bool client = KiSimNetwork::Instance().IsClientSession();
    // Must agree with ReadUpdatePacket, which knows by its own session and role which of these
    // numbers to expect: a server reads no hit points, and a client reads a brightness only for a
    // proxy.
    if (!client) {
        float hit_points = HitPoints();
        archive << hit_points;
    }
    // Other machines work out the brightness of the server's own ships.
    if (client || NetRole() != net_role_server_sim) {
        float brightness = Brightness();
        archive << brightness;
    }
    qcShipMemento* memento = ShipMemento(sent);
    // Stands in when the memento is not a ship's, so that WriteYoke has something to update. The
    // yoke is then written whole, as nothing is known of what was sent before.
    qiPilot::sYoke unsent = m_yoke;
    qiPilot::sYoke& sent_yoke = memento ? memento->m_yoke : unsent;
    const bool yoke_complete = complete || !memento;
    if (NetRole() == net_role_client_owned && m_p_pilot) {
        // A client's own ship sends its motion before the yoke, the order ReadClientUpdate
        // expects. The other form below puts the motion last, where ReadUpdatePacket can leave it
        // unread.
        qiThrusterSim::WriteUpdatePacket(archive, sent, complete);
        WriteYoke(archive, sent_yoke, yoke_complete);
        WriteAIStatus(archive);
        // Has to stay last: the reader takes only its first bit and reads no further.
        bool self_killed = IsSelfKilled();
        archive << self_killed;
        return archive.BitCount() - start - client_flag_bits;
    }
    WriteYoke(archive, sent_yoke, yoke_complete);
    // May attach a new pilot to a ship that has none, even though this method is const.
    const qcAIPilot& pilot = EnsureAIPilot();
    WriteProxyAIStatus(archive, pilot);
    if (NetRole() == net_role_server_sim)
        WriteAIBotStatus(archive, pilot);
    return qiThrusterSim::WriteUpdatePacket(archive, sent, complete) + 1;
}

void qcShip::ReadUpdatePacket(KcBitArchive& archive, float time)
{
    // Where the packet brings no brightness, this present value is set again, only clamped.
    float brightness = qiSim::Brightness();
    if (KiSimNetwork::Instance().IsServerSession()) {
        if (!ReadFinite(archive, brightness))
            return;
    } else {
        float hit_points = HitPoints();
        if (!ReadFinite(archive, hit_points) || (NetRole() == net_role_proxy && !ReadFinite(archive, brightness)))
            return;
        // Set only after both numbers have been read, so a packet dropped for its brightness
        // leaves the hull alone.
        SetHitPoints(hit_points);
    }
    const bool player_ship = IsPlayerShip();
    if (NetRole() == net_role_client_copy && !player_ship) {
        ReadClientUpdate(archive, time, brightness);
        return;
    }
    SetBrightness(Clamped(brightness, 0, 1));
    // The ship flown on this machine takes only hit points and brightness from the packet; its
    // yoke and motion stay the player's own.
    if (player_ship)
        return;
    EnsureAIPilot();
    // Starts from the present yoke because fields that did not change are not sent. Being a copy,
    // it can be thrown away if the read fails halfway.
    qiPilot::sYoke yoke = m_yoke;
    if (!ReadYoke(archive, yoke))
        return;
    m_yoke = yoke;
    ReadAIStatus(archive);
    if (NetRole() == net_role_server_sim)
        ReadAIBotStatus(archive);
    // The motion is the last part of this form, so leaving it unread disturbs nothing before it.
    if (!ReadsPlayerShipPosition())
        qiThrusterSim::ReadUpdatePacket(archive, time);
}

void qcShip::ReadClientUpdate(KcBitArchive& archive, float time, float brightness)
{
    // Everything is read before anything is applied, so a packet with a bad number in its motion
    // or yoke leaves the ship untouched.
    sUpdateMotion motion;
    qiPilot::sYoke yoke = m_yoke;
    if (!ReadUpdateMotion(archive, time, motion) || !ReadYoke(archive, yoke))
        return;
    unsigned mode = 0;
    qiSim* target = nullptr;
    const bool status = ReadOrderStatus(archive, mode, target);
    // The sender's self-killed bool: its first bit is its value.
    const bool self_killed = archive.LoadBit();
    SetBrightness(Clamped(brightness, 0, 1));
    ApplyUpdateMotion(motion);
    m_yoke = yoke;
    EnsureAIPilot();
    if (status)
        ApplyAIStatus(mode, target);
    if (self_killed)
        Destroy();
}

// A ship docked on the player's moves with it, not with the packets.
bool qcShip::ReadsPlayerShipPosition() const
{
    qcShip* player_ship = qiPlayerSeat::FlownShip();
    return player_ship && Parent() == player_ship && const_cast<qcShip*>(this)->IsDockedTo(player_ship, false);
}

// ---- Yoke ----

void qcShip::WriteYoke(KcBitArchive& archive, qiPilot::sYoke& sent, bool complete) const
{
    // Each part has a flag bit, and its value follows only when it differs from the last one sent
    // or the packet is complete. If only the throttle changed, the yoke is a 1, the number and two
    // 0 bits. What is written also goes into sent, so the next packet is compared with it.
    const bool throttle = complete || m_yoke.m_throttle != sent.m_throttle;
    archive.StoreBit(throttle);
    if (throttle) {
        sent.m_throttle = m_yoke.m_throttle;
        archive << sent.m_throttle;
    }
    const bool mode = complete || m_yoke.m_direct_mode != sent.m_direct_mode;
    archive.StoreBit(mode);
    if (mode) {
        sent.m_direct_mode = m_yoke.m_direct_mode;
        // One bit carries the mode, so the reader sees only 0 or 1; any other non-zero mode
        // arrives as 1.
        archive.StoreBit(sent.m_direct_mode == 0);
    }
    // The three demands share one flag, so a change in one sends them all.
    const bool demands = complete || m_yoke.m_lateral != sent.m_lateral || m_yoke.m_vertical != sent.m_vertical ||
                         m_yoke.m_direct_thrust != sent.m_direct_thrust;
    archive.StoreBit(demands);
    if (demands) {
        sent.m_lateral = m_yoke.m_lateral;
        sent.m_vertical = m_yoke.m_vertical;
        sent.m_direct_thrust = m_yoke.m_direct_thrust;
        archive.Numbers(sent.m_lateral, sent.m_vertical, sent.m_direct_thrust);
    }
}

// Fields without their flag keep the value passed in. On false the yoke may be partly filled, so
// callers pass a copy and drop it.
bool qcShip::ReadYoke(KcBitArchive& archive, qiPilot::sYoke& yoke) const
{
    if (archive.LoadBit() && !ReadFinite(archive, yoke.m_throttle))
        return false;
    if (archive.LoadBit())
        yoke.m_direct_mode = archive.LoadBit() ? 0 : 1;
    if (archive.LoadBit() && !ReadFinite(archive, yoke.m_lateral, yoke.m_vertical, yoke.m_direct_thrust))
        return false;
    // Comes after the test for finite numbers, and brings a demand of 1.5 down to 1.
    yoke.m_throttle = Clamped(yoke.m_throttle, -1, 1);
    yoke.m_lateral = Clamped(yoke.m_lateral, -1, 1);
    yoke.m_vertical = Clamped(yoke.m_vertical, -1, 1);
    yoke.m_direct_thrust = Clamped(yoke.m_direct_thrust, -1, 1);
    return true;
}

// ---- Orders ----

qcAIPilot& qcShip::EnsureAIPilot() const
{
    if (!m_p_ai_pilot)
        const_cast<qcShip&>(*this).AttachPilot(new qcAIPilot());
    // Relies on AttachPilot having set m_p_ai_pilot for the new pilot.
    return *m_p_ai_pilot;
}

void qcShip::WriteAIStatus(KcBitArchive& archive) const
{
    qiPlayerSeat* player = qiPlayerSeat::Current();
    const qcContact* target = m_p_contact_list ? m_p_contact_list->Target() : nullptr;
    // Without a target the command is held back, not lost: the seat's flag is cleared only after
    // writing, so a later packet can still carry it.
    const bool news = player && player->AutoPilotCommandInitiated() && target;
    archive.StoreBit(news);
    if (!news)
        return;
    unsigned mode = player->AutopilotMode();
    if (m_yoke.m_autopilot_cancelled) {
        mode = mode_cancel;
        // Cleared as it is sent, so one cancel is not reported twice.
        const_cast<qcShip*>(this)->m_yoke.m_autopilot_cancelled = false;
    }
    archive << mode;
    WriteTargetReference(archive, target->m_id);
    player->ClearAutoPilotCommandInitiated();
}

void qcShip::WriteProxyAIStatus(KcBitArchive& archive, const qcAIPilot& pilot) const
{
    WriteOrderStatus(archive, pilot, ProxyMode);
}

void qcShip::ReadAIStatus(KcBitArchive& archive)
{
    unsigned mode = 0;
    qiSim* target = nullptr;
    if (ReadOrderStatus(archive, mode, target))
        ApplyAIStatus(mode, target);
}

void qcShip::ApplyAIStatus(unsigned mode, qiSim* target)
{
    // Also stays on when no order follows, as with a missing target or an unknown mode. Only a
    // cancel switches it off again.
    EnableAIThrusters(true);
    qcAIPilot& pilot = EnsureAIPilot();
    // Handled before the target is tested, since a cancel needs none.
    if (mode == mode_cancel) {
        RemoveCurrentOrder(pilot);
        EnableAIThrusters(false);
        return;
    }
    if (!target)
        return;
    switch (mode) {
    case mode_formate:
        pilot.AddOrder(
            qcAIOrder("AutopilotFormate", qcAIServices::DefaultFormate(this, target), qcAIOrder::A_Formate, 0));
        break;
    case mode_approach:
        pilot.AddOrder(
            qcAIOrder("AutopilotApproach", qcAIServices::DefaultApproach(this, target), qcAIOrder::A_Approach, 0));
        break;
    case mode_dock: {
        tData data;
        data.SetTargetSim(target->ID());
        pilot.AddOrder(qcAIOrder("AutopilotDock", data, qcAIOrder::A_Dock, 0));
        break;
    }
    case mode_match_velocity: {
        tData data;
        data.SetTargetSim(target->ID());
        data.SetFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_NeverCompletePosition));
        // The distance at this moment becomes the radius of an approach that never completes. If
        // the target is 800 away when the order arrives, the radius is 800.
        data.SetCompletionRadius(DistanceBetweenCentres(target));
        pilot.AddOrder(qcAIOrder("AutopilotMatchVelocity", data, qcAIOrder::A_Approach, 0));
        break;
    }
    default: break;
    }
}

void qcShip::WriteAIBotStatus(KcBitArchive& archive, const qcAIPilot& pilot) const
{
    WriteOrderStatus(archive, pilot, BotAgent);
}

void qcShip::ReadAIBotStatus(KcBitArchive& archive)
{
    unsigned agent = 0;
    qiSim* target = nullptr;
    if (!ReadOrderStatus(archive, agent, target))
        return;
    qcAIPilot& pilot = EnsureAIPilot();
    // A_None is news that the bot has no order any more, unlike a missing status, which leaves the
    // order alone.
    if (agent == qcAIOrder::A_None) {
        RemoveCurrentOrder(pilot);
        return;
    }
    // Agents other than these two, or a target this machine cannot find, leave the pilot's current
    // order as it is.
    if (!target || (agent != qcAIOrder::A_Flee && agent != qcAIOrder::A_Attack))
        return;
    if (agent == qcAIOrder::A_Flee)
        pilot.AddOrder(qcAIOrder("Flee", qcAIServices::DefaultFlee(target), qcAIOrder::A_Flee, 0));
    tData attack = qcAIServices::DefaultAttack(target);
    attack.SetOrderFlags(attack.OrderFlags() | attack_order_flag);
    pilot.AddOrder(qcAIOrder("Attack", attack, qcAIOrder::A_Attack, 0));
}
