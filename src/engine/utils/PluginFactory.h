#pragma once

#include "engine/utils/Object.h"

// The life of a singleton made by class name, such as a device or the
// application: the object may come from a plug-in's class, and the plug-in
// stays loaded exactly as long as the object.
class KcPluginFactory
{
public:
    KcPluginFactory() = default;
    KcPluginFactory(const KcPluginFactory&) = delete;
    KcPluginFactory& operator=(const KcPluginFactory&) = delete;

    // Makes an object of the named class (a qualified "extension.Class" loads
    // the extension first) and keeps it only when it is a kind of base;
    // otherwise deletes it, unloads its extension and returns null.
    KcObject* Create(const KcString& class_name, const KcClass* base);
    // Deletes the object and unloads its extension.
    void Destroy(KcObject* object);

    // Create and Destroy for a device interface, with the device traces;
    // interface_name names the interface in them.
    KcObject* CreateDevice(const char* interface_name, const KcString& class_name, const KcClass* base);

private:
    void UnloadExtension();

    KcString m_extension;
};

// The factory of an interface's one instance: each interface has its own, as
// each keeps the extension of its instance loaded until it is destroyed.
template<class T>
KcPluginFactory& KPluginFactoryFor()
{
    static KcPluginFactory factory;
    return factory;
}
