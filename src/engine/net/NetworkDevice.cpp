#include "engine/net/NetworkDevice.h"

KM_DEFINE_ABSTRACT_CLASS(KiNetworkDevice, KcObject);

namespace
{
KiNetworkDevice* instance = nullptr;

// The registry's way to other machines' objects.
void SendThroughDevice(unsigned char machine, unsigned id, const KcPtr<KmBase>& message)
{
    if (instance) {
        instance->SendMessage(machine, id, message, false, 0);
    }
}

[[maybe_unused]] const bool remote_sender_installed = (KcRegistry::SetRemoteSender(SendThroughDevice), true);
}  // namespace

KiNetworkDevice* KiNetworkDevice::Instance()
{
    return instance;
}

KiNetworkDevice::KiNetworkDevice()
{
    instance = this;
}

KiNetworkDevice::~KiNetworkDevice()
{
    if (instance == this) {
        instance = nullptr;
    }
}
