/*
 * Pairs the dock ports of two sims, reports which pairings are docked or still under way, and
 * breaks them again. Dock scores the pairs of ports that share a type bit, then reserves and docks
 * the best free one. The state lives in the ports: one that has a partner but is not docked is
 * still docking, and the queries read this afresh from m_dock_ports. The detach hooks at the end
 * tidy up before they pass the call on to KiSim.
 */
#include <algorithm>

#include "game/core/Sim.h"
#include "game/systems/DockPort.h"
#include "game/visuals/CapsuleEffect.h"

namespace
{
// Ports ranked by type bits first, then distance; anything at or above this
// never wins.
constexpr unsigned no_score = 10000000;
// One type bit outweighs the greatest distance: a one-bit port 500 away scores 1000500 and beats a
// two-bit port 10 away at 2000010. Ten bits reach no_score and cannot win.
constexpr unsigned bit_weight = 1000000;
constexpr unsigned max_distance = 999999;

unsigned Distance(const qcDockPort& a, const qcDockPort& b)
{
    KcGenericVector<float> offset;
    KPositionSubtract(a.WorldPosition(), b.WorldPosition(), offset);
    const float distance = offset.Length();
    // Far ports are capped so that distance never spills into the type bits of a score. The test
    // comes before the cast, which is undefined for a float too large for unsigned.
    return distance < static_cast<float>(max_distance) ? static_cast<unsigned>(distance) : max_distance;
}

// The partner's sim, when the port has a partner.
KiSim* PartnerSim(const qcDockPort& port)
{
    return port.ReservedPort() ? port.ReservedPort()->Sim() : nullptr;
}
}  // namespace

unsigned qiSim::CountBits(unsigned bits)
{
    unsigned count = 0;
    for (; bits != 0; bits >>= 1)
        count += bits & 1;
    return count;
}

unsigned qiSim::ScorePorts(const qcDockPort& a, const qcDockPort& b)
{
    return (CountBits(b.Type()) + CountBits(a.Type())) * bit_weight + Distance(a, b);
}

qcDockPort* qiSim::FindFreeDockPort(qcDockPort* port)
{
    if (!port)
        return nullptr;
    qcDockPort* best = nullptr;
    unsigned best_score = no_score;
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        qcDockPort* mine = m_dock_ports[i];
        if (!mine->IsAvailable() || (mine->Type() & port->Type()) == 0)
            continue;
        // Only this sim's port adds type bits, since the other port is the same for each
        // candidate.
        const unsigned score = CountBits(mine->Type()) * bit_weight + Distance(*mine, *port);
        if (score < best_score) {
            best_score = score;
            best = mine;
        }
    }
    return best;
}

bool qiSim::FindFreeDockPorts(const qiSim& other, qcDockPort** mine, qcDockPort** theirs, bool& compatible)
{
    compatible = false;
    unsigned best_score = no_score;
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        qcDockPort* a = m_dock_ports[i];
        for (unsigned j = 0; j < other.m_dock_ports.Count(); ++j) {
            qcDockPort* b = other.m_dock_ports[j];
            if ((a->Type() & b->Type()) == 0)
                continue;
            // Set before availability is asked, so a false return with compatible true means that
            // ports of a matching type exist but no such pair could be taken.
            compatible = true;
            if (!a->IsAvailable() || !b->IsAvailable())
                continue;
            const unsigned score = ScorePorts(*a, *b);
            if (score < best_score) {
                best_score = score;
                *mine = a;
                *theirs = b;
            }
        }
    }
    return best_score < no_score;
}

bool qiSim::Dock(qiSim* other)
{
    qcDockPort* mine = nullptr;
    qcDockPort* theirs = nullptr;
    bool compatible = false;
    // Nothing is reserved until a free pair is found, so a false return leaves the ports as they
    // were.
    if (!other || !FindFreeDockPorts(*other, &mine, &theirs, compatible))
        return false;
    mine->Reserve(theirs);
    mine->Dock();
    return true;
}

bool qiSim::FindDockport(const qcDockPort* port) const
{
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        if (m_dock_ports[i] == port)
            return true;
    }
    return false;
}

bool qiSim::DockedTo(const qcDockPort* port)
{
    return m_dock_ports.Count() != 0 && port && port->IsDocked() && port->ReservedPort() &&
           port->ReservedPort()->Sim() == this;
}

bool qiSim::IsDocked() const
{
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        if (m_dock_ports[i]->IsDocked())
            return true;
    }
    return false;
}

bool qiSim::IsDocking() const
{
    return IsDockingTo(nullptr);
}

// With no other sim, any pairing still under way.
bool qiSim::IsDockingTo(const qiSim* other) const
{
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        const qcDockPort& port = *m_dock_ports[i];
        KiSim* partner = PartnerSim(port);
        if (port.IsDocked() || !port.ReservedPort())
            continue;
        // Matches the partner itself or the root it hangs from, so a port on a child part counts
        // as docking to the whole.
        if (!other || partner == other || (partner && partner->Root() == other))
            return true;
    }
    return false;
}

bool qiSim::IsDockedTo(const qiSim* other, bool root)
{
    if (!other || World() != other->World())
        return false;
    KiSim* target = root ? const_cast<qiSim*>(other)->Root() : nullptr;
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        const qcDockPort& port = *m_dock_ports[i];
        KiSim* partner = PartnerSim(port);
        if (!port.IsDocked() || !partner)
            continue;
        if (partner == other || (root && partner->Root() == target))
            return true;
    }
    return false;
}

bool qiSim::Undock(qiSim* other, bool flag, bool force)
{
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        qcDockPort& port = *m_dock_ports[i];
        // At most one port is freed per call, the first that matches. A locked port is passed over
        // unless force is set, and then its lock is cleared before it is freed.
        if (!port.IsDocked() || PartnerSim(port) != other || (port.IsLocked() && !force))
            continue;
        port.SetLocked(false);
        port.Free(flag);
        return true;
    }
    return false;
}

// The side of lower docking priority leaves; keep holds a sim whose every
// partner ranks no higher.
void qiSim::Undock(bool flag, bool keep)
{
    // Remembers the first port that could be freed while the search goes on for a partner of
    // higher priority. With own priority 2 and partners of 1 and 3, the port to 3 is freed even
    // when it comes second.
    qcDockPort* first = nullptr;
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        qcDockPort& port = *m_dock_ports[i];
        if (!port.IsDocked() || port.IsLocked())
            continue;
        const qiSim* partner = dynamic_cast<const qiSim*>(PartnerSim(port));
        if (partner && partner->DockingPriority() > m_docking_priority) {
            port.Free(flag);
            return;
        }
        if (!first)
            first = &port;
    }
    if (first && !keep)
        first->Free(flag);
}

void qiSim::OnDock(qiSim* /*other*/) {}

void qiSim::OnFree(qiSim* /*other*/) {}

void qiSim::OnDetachChild(KiSim* child)
{
    for (unsigned i = 0; i < m_dock_ports.Count(); ++i) {
        qcDockPort& port = *m_dock_ports[i];
        // The loop does not stop at the first match, since several ports can hold the same child,
        // and it frees locked ones too.
        if (port.IsDocked() && PartnerSim(port) == child)
            port.Free(false);
    }
    KiSim::OnDetachChild(child);
}

// A child leaving a jumping sim takes its plain avatar back.
void qiSim::OnDetachFromParent(KiSim* parent)
{
    if (m_capsule_jumping) {
        qcCapsuleEffectNode::UnwrapAvatar(*this);
    }
    m_capsule_jumping = false;
    KiSim::OnDetachFromParent(parent);
}
