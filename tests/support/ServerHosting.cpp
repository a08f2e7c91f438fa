/*
 * Brings a server on the capture device to the point where a player flies a sim, without a real
 * client. KHostOnLoopback prepares the protocols and query settings; KEnterFlying then plays the
 * client's side by injecting a join and a create message and letting the device deliver them.
 */
#include "support/ServerHosting.h"

#include <memory>

#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "support/CaptureNetworkDevice.h"

void KHostOnLoopback(KcCaptureNetworkDevice& device)
{
    KcList<KcString> protocols;
    protocols.AddTail("UDP");
    device.SetProtocols(protocols);
    KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
    // The class reads the address set just above, so the order matters; the port is set afterwards
    // so that loading cannot replace it.
    KcServer::StaticClass()->LoadConfiguration();
    KcServer::SetQueryPort(0);
}

KiSim* KEnterFlying(KcCaptureNetworkDevice& device, KcServer& server, unsigned char player, const char* template_url)
{
    device.DeliverDeviceMessage(KcPtr<KmBase>(new KmNetworkClientJoin(0, player)));
    KcServer::Client* client = server.FindClient(player);
    const std::unique_ptr<KiSim> original(KiSim::Create(template_url));
    if (!client || !original)
        return nullptr;
    client->m_state = KcServer::client_in_game;
    const std::unique_ptr<KiSimMemento> memento(original->CreateMemento());
    KcBitArchive packet(KcArchive::Store);
    original->WriteCreatePacket(packet);
    bool complete = true;
    original->WriteUpdatePacket(packet, *memento, complete);
    // The player number fills the top byte and the sim's own number the rest: player 2 gets
    // 0x02000001.
    const unsigned own_id = (unsigned(player) << 24) | 1;
    KmMultiplayCreateSim create(own_id, 0.5f, template_url, false, packet);
    device.Inject(player, create);
    device.Update();
    // The server knows the sim by another ID, so the client's ID is resolved first; the cast gives
    // null when no sim is found.
    return dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(server.ResolveProxyID(own_id)));
}
