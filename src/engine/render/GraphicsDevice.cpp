#include "engine/render/GraphicsDevice.h"

#include "engine/utils/DeviceFactory.h"
#include "engine/utils/Registry.h"

KM_DEFINE_ABSTRACT_CLASS(KiGraphicsDevice, KcObject);

namespace
{
KiGraphicsDevice* instance = nullptr;
// The extension loaded to create the device, unloaded with it.
KcString& LoadedExtension()
{
    static KcString extension;
    return extension;
}
}  // namespace

KiGraphicsDevice* KiGraphicsDevice::Instance()
{
    return instance;
}

KiGraphicsDevice::~KiGraphicsDevice()
{
    if (instance == this) {
        instance = nullptr;
    }
}

bool KiGraphicsDevice::Create(const KcString& class_name)
{
    instance =
        static_cast<KiGraphicsDevice*>(KCreateDevice("KiGraphicsDevice", StaticClass(), class_name, LoadedExtension()));
    return instance != nullptr;
}

void KiGraphicsDevice::Destroy()
{
    KiGraphicsDevice* device = instance;
    instance = nullptr;
    KDestroyDevice(device, LoadedExtension());
}
