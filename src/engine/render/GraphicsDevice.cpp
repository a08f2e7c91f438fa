#include "engine/render/GraphicsDevice.h"

#include "engine/utils/Debug.h"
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
    KTrace(5, "Creating device to implement \"%s\" with class \"%s\"...\n", "KiGraphicsDevice", class_name.CString());
    KcString& extension = LoadedExtension();
    extension.MakeEmpty();
    KcObject* object = KcRegistry::Instance().CreateInstance(class_name, &extension);
    if (object && object->IsKindOf(StaticClass())) {
        instance = static_cast<KiGraphicsDevice*>(object);
        KTrace(5, "Device creation succeeded\n");
        return true;
    }
    instance = nullptr;
    KTrace(5, "Device creation failed\n");
    delete object;
    if (!extension.IsEmpty()) {
        KcRegistry::Instance().UnloadExtension(extension);
        extension.MakeEmpty();
    }
    return false;
}

void KiGraphicsDevice::Destroy()
{
    delete instance;
    instance = nullptr;
    KcString& extension = LoadedExtension();
    if (!extension.IsEmpty()) {
        KcRegistry::Instance().UnloadExtension(extension);
        extension.MakeEmpty();
    }
}
