#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/DynamicLibrary.h"

class KcClass;

// A library loaded by name together with the classes its loading
// registered. Reference counted by the registry, which unloads it when the
// last reference goes while none of its classes has instances.
class KcExtension
{
public:
    KcExtension();
    KcExtension(const KcExtension&) = delete;
    KcExtension& operator=(const KcExtension&) = delete;
    // Unloads the library, whose static objects then unregister its classes.
    ~KcExtension();

    KcDynamicLibrary& Library() { return *m_p_library; }

    unsigned ReferenceCount() const { return m_reference_count; }
    void AddReference() { ++m_reference_count; }
    // Never below 0.
    void ReleaseReference();

    // In registration order until a class leaves.
    void AddClass(KcClass* c) { m_classes.Add(c); }
    void RemoveClass(KcClass* c) { m_classes.Remove(c); }
    KcCompactArrayIterator<KcClass*> Classes() { return KcCompactArrayIterator<KcClass*>(m_classes); }

private:
    unsigned m_reference_count;
    KcDynamicLibrary* m_p_library;
    KcCompactArray<KcClass*> m_classes;
};
