/*
 * Wraps a native module object that exists only while a library is loaded, so the pointer itself
 * is the loaded state. Loading, copying and assigning each build a new native object and keep it
 * only on success.
 */
#include "engine/utils/DynamicLibrary.h"

#include "engine/utils/NativeDynamicLibrary.h"

KcDynamicLibrary::KcDynamicLibrary() : m_p_native(nullptr) {}

KcDynamicLibrary::KcDynamicLibrary(const KcDynamicLibrary& other) : m_p_native(nullptr)
{
    CopyFrom(other);
}

KcDynamicLibrary& KcDynamicLibrary::operator=(const KcDynamicLibrary& other)
{
    // Unloading first on self-assignment would destroy the source of the copy.
    if (this != &other) {
        Unload();
        CopyFrom(other);
    }
    return *this;
}

KcDynamicLibrary::~KcDynamicLibrary()
{
    Unload();
}

bool KcDynamicLibrary::Load(const KcString& name)
{
    Unload();
    KnDynamicLibraryWin32* native = new KnDynamicLibraryWin32;
    if (!native->Load(name)) {
        delete native;
        return false;
    }
    m_p_native = native;
    m_file_name = name;
    return true;
}

void KcDynamicLibrary::Unload()
{
    if (!m_p_native) {
        return;
    }
    m_p_native->Unload();
    delete m_p_native;
    m_p_native = nullptr;
    m_file_name.MakeEmpty();
}

void* KcDynamicLibrary::GetFunctionAddress(const KcString& name)
{
    return m_p_native ? m_p_native->GetFunctionAddress(name) : nullptr;
}

void KcDynamicLibrary::CopyFrom(const KcDynamicLibrary& other)
{
    // Callers arrive with m_p_native null, so nothing is overwritten; an unloaded source or a
    // failed reload leaves it so.
    if (!other.m_p_native) {
        return;
    }
    KnDynamicLibraryWin32* native = new KnDynamicLibraryWin32(*other.m_p_native);
    if (!native->IsLoaded()) {
        delete native;
        return;
    }
    m_p_native = native;
    m_file_name = other.m_file_name;
}
