// Drives a joined client with arbitrary bytes: wire messages as a network
// device reads them, the device's own messages, ticks and the client's own
// calls, in the order the input gives. Whatever arrives, the client must
// neither crash nor leave its states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/net/Client.h"
#include "engine/net/NetworkMessages.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/TempFolder.h"

namespace
{
// A game client of protocol 17 whose world loads in two nested ticks.
class FuzzClient : public KcClient
{
public:
    FuzzClient() { SetInstance(this); }
    unsigned ProtocolVersion() const override { return 17; }
    KcWorld* CreateWorld(const KcString&, const KcString&) override
    {
        Tick();
        Tick();
        return new KcWorld();
    }
};

// The package "dogfight" is installed, so a server may name it.
void InstallPackage()
{
    static KcTempFolder folder;
    static bool installed = false;
    if (installed)
        return;
    folder.Write("multiplayer/packages/dogfight.ini", "[Default]\r\nPackageName=dogfight\r\nMap=arena\r\n");
    KcResourceManager::Instance().AddSearchPath(folder.Path().string().c_str());
    installed = true;
}

class cInput
{
public:
    cInput(const uint8_t* data, size_t size) : m_p_data(data), m_left(size) {}
    bool Empty() const { return m_left == 0; }
    uint8_t Byte()
    {
        if (m_left == 0)
            return 0;
        --m_left;
        return *m_p_data++;
    }
    std::vector<unsigned char> Bytes(unsigned count)
    {
        const size_t taken = count < m_left ? count : m_left;
        std::vector<unsigned char> bytes(m_p_data, m_p_data + taken);
        m_p_data += taken;
        m_left -= taken;
        return bytes;
    }

private:
    const uint8_t* m_p_data;
    size_t m_left;
};

// The control ids from 0xF0065 and the game ids from 0xF00C8, with the gaps
// between them that no message has.
unsigned MessageID(uint8_t pick)
{
    return pick < 0x80 ? 0xF0065 + pick % 9 : 0xF00C8 + pick % 14;
}

KcPtr<KmBase> DeviceMessage(cInput& input)
{
    switch (input.Byte() % 3) {
    case 0: return new KmNetworkClientJoin(0, input.Byte());
    case 1: return new KmNetworkClientLeave(0, input.Byte());
    default: return new KmNetworkSessionLost(0);
    }
}

void ClientCall(cInput& input, KcClient& client)
{
    switch (input.Byte() % 4) {
    case 0: client.AddUserMessage(input.Byte(), input.Byte(), "data"); break;
    case 1: client.ResendControlMessage(); break;
    case 2:
        client.Terminate();
        client.InitialiseMultiPlayer(0);
        break;
    default: client.Stop(); break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    InstallPackage();
    KcCaptureNetworkDevice device;
    {
        FuzzClient client;
        if (!client.InitialiseMultiPlayer(0))
            std::abort();
        client.Start();
        cInput input(data, size);
        while (!input.Empty()) {
            switch (input.Byte() % 4) {
            case 0: {
                const unsigned char player = input.Byte() % 4;
                const unsigned id = MessageID(input.Byte());
                device.InjectWire(player, id, input.Bytes(input.Byte()));
                break;
            }
            case 1: device.InjectDeviceMessage(DeviceMessage(input)); break;
            case 2: client.Tick(); break;
            default: ClientCall(input, client); break;
            }
            if (client.State() > KcClient::state_rejected)
                std::abort();
        }
        client.Tick();
        client.Terminate();
    }
    KcRegistry::Instance().SetUniqueMachineID(0);
    return 0;
}
