// Reads arbitrary bytes as sim packets and multiplayer messages: the first
// byte picks the reader, the rest is the packet. Whatever arrives, the sim's
// state must stay finite and the memento's prediction a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/net/Client.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"

namespace
{
class FuzzMemento : public KiSimMemento
{
public:
    using KiSimMemento::KiSimMemento;
    void Simulate(float dt) override { KiSimMemento::Simulate(dt); }
};

class FuzzSim : public KiSim
{
public:
    KiSimMemento* CreateMemento() const override { return new FuzzMemento(*this); }
};

enum eReader : unsigned
{
    read_create,
    read_update,
    read_proxy_update,
    read_collision,
    read_message,
    reader_count
};

const unsigned message_ids[] = {0xF00C8, 0xF00CA, 0xF00CB, 0xF00CF};

bool IsFinite(const KiSim& sim)
{
    const KiSim::tQuaternion& q = sim.Orientation();
    return KFinite(sim.Position()) && KFinite(sim.Velocity()) && KFinite(sim.AngularVelocity()) && std::isfinite(q.w) &&
           std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A message of the id picked by the first byte, read from the rest as a
// network device would, then handed to the sim.
void ReadMessage(KiSim& sim, const uint8_t* data, unsigned size)
{
    if (size == 0)
        return;
    KcPtr<KmBase> message(KcMessageRegistry::Instance().CreateMessage(message_ids[data[0] % 4]));
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(data + 1, (size - 1) * 8);
    message->Serialise(archive);
    // As if it came from the machine that owns the sim.
    message->SetSenderPlayer(0);
    sim.SendMessage(message);
}

void Read(eReader reader, const uint8_t* data, unsigned size)
{
    FuzzSim sim;
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(data, size * 8);
    switch (reader) {
    case read_create: sim.ReadCreatePacket(archive); break;
    case read_update: sim.ReadUpdatePacket(archive, 1); break;
    case read_proxy_update: {
        KcClient* client = KcClient::Create();
        sim.SetNetRole(KiSim::net_role_server_sim);
        client->AddProxy(sim, 1);
        // Three packets from the same bytes, so that the prediction runs.
        for (float time : {1.0f, 2.0f, 3.0f}) {
            archive.Reset();
            sim.ReadUpdatePacket(archive, time);
        }
        KiSimMemento* memento = client->MementoFromSim(sim.ID());
        if (!memento || !KFinite(memento->PredictedVelocity()) || std::isnan(memento->AngleOfEmbrace()))
            std::abort();
        KcClient::Destroy();
        break;
    }
    case read_collision: sim.ReadCollisionPacket(archive); break;
    default: ReadMessage(sim, data, size); break;
    }
    if (!IsFinite(sim))
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    Read(eReader(data[0] % reader_count), data + 1, static_cast<unsigned>(size - 1));
    return 0;
}
