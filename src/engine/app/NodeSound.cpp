/*
 * Connects scene nodes to the sound device by installing a maker that wraps each sound the device
 * creates.
 */
#include "engine/render/NodeSound.h"

#include "engine/app/DeviceSound.h"

// Scene nodes' sounds are the sound device's positional effects sounds.

namespace
{
class KcDeviceNodeSoundMaker final : public KiNodeSound::cMaker
{
public:
    KiNodeSound* Create(const KcString& request) override
    {
        KiSoundDevice* device = KiSoundDevice::Instance();
        KiSound* sound = device ? device->CreateSound(KiSound::K_3D, request, KiSound::C_Effects) : nullptr;
        return sound ? new KcDeviceSound(sound) : nullptr;
    }
};

KcDeviceNodeSoundMaker maker;
// Install runs during static initialisation; maker stands above because statics in one file are
// initialised in order.
[[maybe_unused]] const bool maker_installed = (KiNodeSound::Install(&maker), true);
}  // namespace
