/*
 * Lets test sims make mementos that count their steps, keeps the last collision the network
 * reported, and builds a minimal update packet.
 */
#include "support/NetTesting.h"

KM_DEFINE_CLASS(KcNetTestSim, KcTestSim);

void KcTestSimMemento::Simulate(float dt)
{
    ++m_simulate_calls;
    KiSimMemento::Simulate(dt);
}

KiSimMemento* KcNetTestSim::CreateMemento() const
{
    return new KcTestSimMemento(*this);
}

void KcNetTestSim::OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    KcTestSim::OnNetworkCollision(other, point, normal);
    m_network_point = point;
    m_network_normal = normal;
}

KcBitArchive KPositionPacket(double x)
{
    KcBitArchive archive(KcArchive::Store);
    archive.StoreBit(false);
    archive.StoreBit(false);
    // The one set bit announces the position that follows; the unset bits stand for parts left
    // out.
    archive.StoreBit(true);
    double zero = 0;
    archive << x << zero << zero;
    archive.StoreBit(false);
    return archive;
}
