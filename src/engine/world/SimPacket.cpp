// The network side of a sim: its create, update and collision packets, its
// mementos and the multiplayer messages that carry them.

#include <cmath>

#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SimNetwork.h"

namespace
{
typedef KiSim::tVector tVector;
typedef KiSim::tPosition tPosition;
typedef KiSim::tQuaternion tQuaternion;
typedef KiSim::tMatrix tMatrix;

// Change thresholds of the update packet: positions travel as doubles.
constexpr float float_threshold = 1e-6f;
constexpr double position_threshold = 1e-14;
// Every tenth update packet is complete, to repair lost ones.
constexpr unsigned complete_packet_interval = 10;
constexpr unsigned update_flag_bits = 4;

float GameSeconds()
{
    return float(KnTimeWin32::GameTime() * 0.001);
}

template<class T>
void Transfer(KcBitArchive& archive, KcGenericVector<T>& v)
{
    archive.Numbers(v.x, v.y, v.z);
}

void Transfer(KcBitArchive& archive, tQuaternion& q)
{
    archive.Numbers(q.w, q.x, q.y, q.z);
}

void Transfer(KcBitArchive& archive, tMatrix& m)
{
    archive << m.m00 << m.m01 << m.m02 << m.m10 << m.m11 << m.m12 << m.m20 << m.m21 << m.m22;
}

// Writes a copy, so that a const state can go out.
template<class T>
void Write(KcBitArchive& archive, const T& value)
{
    T copy = value;
    Transfer(archive, copy);
}

bool IsFinite(const tMatrix& m)
{
    return std::isfinite(m.m00) && std::isfinite(m.m01) && std::isfinite(m.m02) && std::isfinite(m.m10) &&
           std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m20) && std::isfinite(m.m21) &&
           std::isfinite(m.m22);
}

bool IsFinite(const tQuaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

template<class T>
bool Differs(const KcGenericVector<T>& a, const KcGenericVector<T>& b, T threshold)
{
    return std::fabs(a.x - b.x) >= threshold || std::fabs(a.y - b.y) >= threshold || std::fabs(a.z - b.z) >= threshold;
}

bool Differs(const tQuaternion& a, const tQuaternion& b, float threshold)
{
    return std::fabs(a.w - b.w) >= threshold || std::fabs(a.x - b.x) >= threshold ||
           std::fabs(a.y - b.y) >= threshold || std::fabs(a.z - b.z) >= threshold;
}

// One block of an update packet: a flag bit, then the value when it changed
// since it was last sent (or always in a complete packet).
template<class T, class Threshold>
void WriteBlock(KcBitArchive& archive, const T& value, T& sent, Threshold threshold, bool complete)
{
    const bool send = complete || Differs(value, sent, threshold);
    archive.StoreBit(send);
    if (!send)
        return;
    Write(archive, value);
    sent = value;
}

// A block's value when its flag bit is set; the flag otherwise.
template<class T>
bool ReadBlock(KcBitArchive& archive, T& value)
{
    if (!archive.LoadBit())
        return false;
    Transfer(archive, value);
    return true;
}

// The memento the sim's received packets feed, or null.
KiSimMemento* ReceivingMemento(const KiSim& sim)
{
    switch (sim.NetRole()) {
    case KiSim::net_role_proxy:
    case KiSim::net_role_server_sim:
        return KiSimNetwork::Instance().MementoFromSim(KiSimNetwork::side_client, sim.ID());
    case KiSim::net_role_client_copy:
        return KiSimNetwork::Instance().MementoFromSim(KiSimNetwork::side_server, sim.ID());
    default: return nullptr;
    }
}

// The other sim of a collision, from the sender's numbering to ours.
unsigned LocalCollisionID(unsigned remote_id)
{
    KiSimNetwork& network = KiSimNetwork::Instance();
    return network.ResolveProxyID(network.IsServerSession() ? KiSimNetwork::side_server : KiSimNetwork::side_client,
                                  remote_id);
}

// The machine that owns the sim's state: the one that made the original of
// a mirrored sim (the top byte of its id there), otherwise this machine,
// whose own messages carry player 0.
unsigned char OwnerPlayer(const KiSim& sim)
{
    const bool mirrored = sim.NetRole() == KiSim::net_role_proxy || sim.NetRole() == KiSim::net_role_client_copy ||
                          (sim.NetRole() == KiSim::net_role_server_sim && !KiSimNetwork::Instance().IsServerSession());
    return mirrored ? static_cast<unsigned char>(sim.RemoteID() >> 24) : 0;
}

// Only the owner may create, update or respawn a sim. Clients also report
// their collisions with the server's own sims, which the server takes from
// any of them.
bool IsFromOwner(const KiSim& sim, const KmBase& message)
{
    if (message.SenderPlayer() == OwnerPlayer(sim))
        return true;
    return message.ID() == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id &&
           sim.NetRole() == KiSim::net_role_server_sim && KiSimNetwork::Instance().IsServerSession();
}

}  // namespace

KiSimMemento* KiSim::CreateMemento() const
{
    return nullptr;
}

void KiSim::UpdateMemento(KiSimMemento& memento) const
{
    memento.m_position = m_position;
    memento.m_orientation = m_orientation;
    memento.m_velocity = m_velocity;
    memento.m_angular_velocity = m_angular_velocity;
    memento.m_momentum = m_momentum;
    memento.m_angular_momentum = m_angular_momentum;
    memento.m_mass = m_mass;
    memento.m_moment_of_inertia = m_moment_of_inertia;
    if (m_p_world)
        memento.SetTime(GameSeconds());
}

void KiSim::RecallMemento(const KiSimMemento& memento)
{
    // The orientation matrix follows at the next integration.
    ++s_motion_epoch;
    m_position = memento.m_position;
    m_orientation = memento.m_orientation;
    m_velocity = memento.m_velocity;
    m_angular_velocity = memento.m_angular_velocity;
    m_momentum = memento.m_momentum;
    m_angular_momentum = memento.m_angular_momentum;
    SetMass(memento.m_mass);
    SetMomentOfInertia(memento.m_moment_of_inertia);
}

void KiSim::WriteCreatePacket(KcBitArchive& archive)
{
    Write(archive, m_position);
    Write(archive, m_orientation);
    Write(archive, m_velocity);
    Write(archive, m_angular_velocity);
    KcString name = Name();
    archive << name;
}

void KiSim::ReadCreatePacket(KcBitArchive& archive)
{
    // Fields the packet does not hold keep their earlier values.
    tPosition position = m_position;
    tQuaternion orientation = m_orientation;
    tVector velocity = m_velocity;
    tVector angular_velocity = m_angular_velocity;
    Transfer(archive, position);
    Transfer(archive, orientation);
    Transfer(archive, velocity);
    Transfer(archive, angular_velocity);
    // A missing string reads as empty: the archive reports the short packet
    // and the name stays.
    const bool has_name = archive.BitsLeft() >= 32;
    KcString name;
    archive << name;
    if (!KFinite(position) || !IsFinite(orientation) || !KFinite(velocity) || !KFinite(angular_velocity))
        return;
    SetPosition(position);
    SetOrientation(orientation);
    SetVelocity(velocity);
    SetAngularVelocity(angular_velocity);
    if (has_name)
        SetName(name);
}

unsigned KiSim::WriteUpdatePacket(KcBitArchive& archive, KiSimMemento& sent, bool& complete) const
{
    // Writing a packet counts it, so the packet schedule lives in the sim
    // although its state goes out unchanged.
    KiSim& self = const_cast<KiSim&>(*this);
    const unsigned start = archive.BitCount();
    complete = self.IsCompletePacketNeeded(complete);
    WriteBlock(archive, m_velocity, sent.m_velocity, float_threshold, complete);
    WriteBlock(archive, m_angular_velocity, sent.m_angular_velocity, float_threshold, complete);
    WriteBlock(archive, m_position, sent.m_position, position_threshold, complete);
    WriteBlock(archive, m_orientation, sent.m_orientation, float_threshold, complete);
    if (m_p_world)
        sent.SetTime(GameSeconds());
    self.UpdatePacketCount();
    return archive.BitCount() - start - update_flag_bits;
}

void KiSim::ReadUpdatePacket(KcBitArchive& archive, float time)
{
    sUpdateMotion motion;
    if (ReadUpdateMotion(archive, time, motion))
        ApplyUpdateMotion(motion);
}

bool KiSim::ReadUpdateMotion(KcBitArchive& archive, float time, sUpdateMotion& motion) const
{
    motion.m_velocity = m_velocity;
    motion.m_angular_velocity = m_angular_velocity;
    motion.m_position = m_position;
    motion.m_orientation = m_orientation;
    motion.m_time = time;
    motion.m_has_velocity = ReadBlock(archive, motion.m_velocity);
    motion.m_has_angular_velocity = ReadBlock(archive, motion.m_angular_velocity);
    motion.m_has_position = ReadBlock(archive, motion.m_position);
    motion.m_has_orientation = ReadBlock(archive, motion.m_orientation);
    // A value that is no number would spread through the integration and
    // the prediction.
    return std::isfinite(time) && KFinite(motion.m_velocity) && KFinite(motion.m_angular_velocity) &&
           KFinite(motion.m_position) && IsFinite(motion.m_orientation);
}

void KiSim::ApplyUpdateMotion(const sUpdateMotion& motion)
{
    KiSimMemento* memento = ReceivingMemento(*this);
    if (motion.m_has_velocity)
        SetVelocity(motion.m_velocity);
    if (motion.m_has_angular_velocity) {
        SetAngularVelocity(motion.m_angular_velocity);
        if (memento)
            memento->AddRecentAngularVelocity(motion.m_angular_velocity);
    }
    // A proxy with a memento is pulled toward the received track by its
    // integration instead of jumping to it.
    if (motion.m_has_position && memento)
        memento->AddRecentPacketDetails(motion.m_position, motion.m_time);
    else if (motion.m_has_position)
        SetPosition(motion.m_position);
    else if (memento)
        memento->AddRecentPacketDetails(motion.m_time);
    if (!motion.m_has_orientation)
        return;
    if (memento && m_net_role != net_role_client_copy)
        memento->AddRecentOrientation(motion.m_orientation);
    else
        SetOrientation(motion.m_orientation);
}

void KiSim::WriteCollisionPacket(KcBitArchive& archive, KiSimMemento& memento)
{
    Write(archive, m_orientation);
    Write(archive, m_velocity);
    Write(archive, m_angular_velocity);
    Write(archive, m_moment_of_inertia);
    memento.m_moment_of_inertia = m_moment_of_inertia;
    unsigned other_id = memento.CollisionSimID();
    archive << other_id;
    Write(archive, memento.CollisionPoint());
    Write(archive, memento.CollisionNormal());
}

void KiSim::ReadCollisionPacket(KcBitArchive& archive)
{
    tQuaternion orientation = m_orientation;
    tVector velocity = m_velocity;
    tVector angular_velocity = m_angular_velocity;
    tMatrix inertia = m_moment_of_inertia;
    unsigned other_id = 0;
    tPosition point(KZero);
    tVector normal(KZero);
    Transfer(archive, orientation);
    Transfer(archive, velocity);
    Transfer(archive, angular_velocity);
    Transfer(archive, inertia);
    archive << other_id;
    Transfer(archive, point);
    Transfer(archive, normal);
    if (!IsFinite(orientation) || !KFinite(velocity) || !KFinite(angular_velocity) || !IsFinite(inertia) ||
        !KFinite(point) || !KFinite(normal))
        return;
    SetOrientation(orientation);
    SetVelocity(velocity);
    SetAngularVelocity(angular_velocity);
    SetMomentOfInertia(inertia);
    KiSim* other = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(LocalCollisionID(other_id)));
    // The normal was found for the sender's side of the collision.
    if (other)
        other->OnNetworkCollision(*this, point, -normal);
}

bool KiSim::IsCompletePacketNeeded(bool requested)
{
    return m_update_packet_count % complete_packet_interval == 0 || requested;
}

void KiSim::UpdatePacketCount()
{
    ++m_update_packet_count;
}

void KiSim::OnMessage(KcPtr<KmBase> message)
{
    if (!message)
        return;
    const unsigned id = message->ID();
    const bool state_message = id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id ||
                               id == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id ||
                               id == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id ||
                               id == KmMultiplayRespawnSim::m_KmMultiplayRespawnSim_id;
    if (!state_message) {
        KcObject::OnMessage(message);
        return;
    }
    if (!IsFromOwner(*this, *message))
        return;
    KcBitArchive archive(KcArchive::Load);
    if (id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id) {
        KLoadBits(archive, static_cast<const KmMultiplayCreateSim&>(*message).Data());
        ReadCreatePacket(archive);
        ReadUpdatePacket(archive, 0);
    } else if (id == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id) {
        const auto& update = static_cast<const KmMultiplayUpdateSim&>(*message);
        KLoadBits(archive, update.Data());
        ReadUpdatePacket(archive, update.TimeStamp());
    } else if (id == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id) {
        KLoadBits(archive, static_cast<const KmMultiplayCollisionSim&>(*message).Data());
        ReadCollisionPacket(archive);
    } else {
        const tPosition position = static_cast<const KmMultiplayRespawnSim&>(*message).Position();
        if (KFinite(position))
            SetPosition(position);
    }
}
