#pragma once

#include "engine/utils/String.h"

class KcClass;
class KcObject;

// How every device interface (graphics, input, sound, CD audio) makes its one
// device by class name: a qualified "extension.Class" loads the extension
// first, and extension reports it so that the device's destruction can unload
// it. Null when no object of a class derived from base came back; then
// nothing was kept and no extension stays loaded.
KcObject* KCreateDevice(const char* interface_name, const KcClass* base, const KcString& class_name,
                        KcString& extension);
// Deletes the device and unloads its extension, if any.
void KDestroyDevice(KcObject* device, KcString& extension);
