/*
 * Creates an object by class name through the registry and checks its kind, pairing it with the
 * extension that was loaded for it.
 */
#include "engine/utils/DeviceFactory.h"

#include "engine/utils/Debug.h"
#include "engine/utils/Object.h"
#include "engine/utils/Registry.h"

namespace
{
void UnloadExtension(KcString& extension)
{
    if (!extension.IsEmpty()) {
        KcRegistry::Instance().UnloadExtension(extension);
        extension.MakeEmpty();
    }
}
}  // namespace

KcObject* KCreateDevice(const char* interface_name, const KcClass* base, const KcString& class_name,
                        KcString& extension)
{
    KTrace(5, "Creating device to implement \"%s\" with class \"%s\"...\n", interface_name, class_name.CString());
    extension.MakeEmpty();
    KcObject* object = KcRegistry::Instance().CreateInstance(class_name, &extension);
    if (object && object->IsKindOf(base)) {
        KTrace(5, "Device creation succeeded\n");
        return object;
    }
    KTrace(5, "Device creation failed\n");
    // Reached with null or with an object of the wrong kind; deleting null does nothing.
    delete object;
    UnloadExtension(extension);
    return nullptr;
}

void KDestroyDevice(KcObject* device, KcString& extension)
{
    // The object goes first, because its destructor may be code inside the extension.
    delete device;
    UnloadExtension(extension);
}
