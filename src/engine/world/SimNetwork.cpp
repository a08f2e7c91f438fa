/*
 * Keeps the process-wide pointer to the current network and answers with a fallback that reports
 * no session while none is installed, so callers need no null check.
 */
#include "engine/world/SimNetwork.h"

namespace
{
// What a process without networking answers.
class KcNoSimNetwork final : public KiSimNetwork
{
public:
    bool IsServerSession() const override { return false; }
    bool IsClientSession() const override { return false; }
    KiSimMemento* MementoFromSim(eSide, unsigned) const override { return nullptr; }
    unsigned ResolveProxyID(eSide, unsigned) const override { return 0; }
    bool OnSimDestruction(eSide, KiSim&) override { return false; }
    void OnCollision(eSide, KiSim&, KiSim&, const KcGenericVector<double>&, const KcGenericVector<float>&) override {}
    void RemoveFromProxyTable(KiSim&) override {}
};

KcNoSimNetwork no_network;
KiSimNetwork* installed = nullptr;
}  // namespace

KiSimNetwork& KiSimNetwork::Instance()
{
    return installed ? *installed : no_network;
}

// Only the pointer changes hands: nothing is deleted, and the caller can install the returned
// network again later.
KiSimNetwork* KiSimNetwork::Install(KiSimNetwork* network)
{
    KiSimNetwork* const previous = installed;
    installed = network;
    return previous;
}
