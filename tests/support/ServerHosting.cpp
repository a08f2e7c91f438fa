#include "support/ServerHosting.h"

#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "support/CaptureNetworkDevice.h"

void KHostOnLoopback(KcCaptureNetworkDevice& device)
{
    KcList<KcString> protocols;
    protocols.AddTail("UDP");
    device.SetProtocols(protocols);
    KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
    KcServer::StaticClass()->LoadConfiguration();
    KcServer::SetQueryPort(0);
}
