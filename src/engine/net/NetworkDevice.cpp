/*
 * Keeps the process's current network device: Create loads one through the plug-in factory, and
 * the base constructor and destructor set and clear the shared instance pointer that the static
 * methods and the registry's sender read.
 */
#include "engine/net/NetworkDevice.h"

#include "engine/utils/PluginFactory.h"

KM_DEFINE_ABSTRACT_CLASS(KiNetworkDevice, KcObject);

namespace
{
KiNetworkDevice* instance = nullptr;

KcPluginFactory& Factory()
{
    static KcPluginFactory factory;
    return factory;
}

// The registry's way to other machines' objects.
void SendThroughDevice(unsigned char machine, unsigned id, const KcPtr<KmBase>& message)
{
    if (instance) {
        instance->SendMessage(machine, id, message, false, 0);
    }
}

// Installed for its side effect during static initialisation; while no device exists,
// SendThroughDevice drops the message.
[[maybe_unused]] const bool remote_sender_installed = (KcRegistry::SetRemoteSender(SendThroughDevice), true);
}  // namespace

KiNetworkDevice* KiNetworkDevice::Instance()
{
    return instance;
}

bool KiNetworkDevice::Create(const KcString& class_name)
{
    return Factory().CreateDevice("KiNetworkDevice", class_name, StaticClass()) != nullptr;
}

void KiNetworkDevice::Destroy()
{
    Factory().Destroy(instance);
    instance = nullptr;
}

bool KiNetworkDevice::IsNotServerSession()
{
    return !instance || !instance->IsServerSession();
}

KcList<KcString> KiNetworkDevice::Protocols()
{
    return instance ? instance->m_protocols : KcList<KcString>();
}

KiNetworkDevice::KiNetworkDevice()
{
    instance = this;
}

KiNetworkDevice::~KiNetworkDevice()
{
    // A newer device may have taken over the pointer, which must then survive this destructor.
    if (instance == this) {
        instance = nullptr;
    }
}
