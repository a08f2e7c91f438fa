/*
 * Creates and destroys objects by class name, pairing each with the extension recorded in
 * m_extension. That field holds one extension, so a factory serves one object at a time.
 */
#include "engine/utils/PluginFactory.h"

#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"

KcObject* KcPluginFactory::Create(const KcString& class_name, const KcClass* base)
{
    m_extension.MakeEmpty();
    KcObject* object = KcRegistry::Instance().CreateInstance(class_name, &m_extension);
    if (object && object->IsKindOf(base)) {
        return object;
    }
    // Also reached with a null object, where the delete does nothing.
    delete object;
    UnloadExtension();
    return nullptr;
}

KcObject* KcPluginFactory::CreateDevice(const char* interface_name, const KcString& class_name, const KcClass* base)
{
    KTrace(5, "Creating device to implement \"%s\" with class \"%s\"...\n", interface_name, class_name.CString());
    KcObject* device = Create(class_name, base);
    KTrace(5, device ? "Device creation succeeded\n" : "Device creation failed\n");
    return device;
}

void KcPluginFactory::Destroy(KcObject* object)
{
    // The destructor may be the extension's own code, so it must run before the unload.
    delete object;
    UnloadExtension();
}

void KcPluginFactory::UnloadExtension()
{
    if (!m_extension.IsEmpty()) {
        KcRegistry::Instance().UnloadExtension(m_extension);
        m_extension.MakeEmpty();
    }
}
