#include "engine/net/NetworkDevice.h"

KM_DEFINE_ABSTRACT_CLASS(KiNetworkDevice, KcObject);

namespace
{
KiNetworkDevice* instance = nullptr;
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
