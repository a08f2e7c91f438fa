/*
 * Loads shared libraries by bare name and hands out the addresses of their functions. Load checks
 * the name, builds a path in the engine library's folder, then in the extra folder, and leaves the
 * handle that Open got for GetFunctionAddress and Unload. The extra folder is one setting shared
 * by all objects, so it must be set before the Load that relies on it.
 */
#include "engine/utils/NativeDynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include "engine/utils/Debug.h"

namespace
{
KcString& ExtraSearchFolder()
{
    static KcString folder;
    return folder;
}

KcString LibraryPath(const KcString& folder, const KcString& name)
{
    // Only the name is lowered, the folder keeps its case: "/opt/App" and "Net_2" give
    // "/opt/App/libnet_2.so".
    KcString file(name);
    file.MakeLowerCase();
    return folder + "/lib" + file + ".so";
}
}  // namespace

// Found through one of the engine's own functions.
KcString KnDynamicLibraryWin32::EngineFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname) {
        return ".";
    }
    const KcString path(info.dli_fname);
    const int slash = path.ReverseFind('/');
    // A module directly in the root gives an empty folder, from which LibraryPath still forms
    // "/libname.so".
    return slash < 0 ? KcString(".") : path.Left(static_cast<unsigned>(slash));
}

KnDynamicLibraryWin32::KnDynamicLibraryWin32() : m_p_handle(nullptr) {}

KnDynamicLibraryWin32::KnDynamicLibraryWin32(const KnDynamicLibraryWin32& other) : m_p_handle(nullptr)
{
    link_map* module = nullptr;
    if (!other.m_p_handle || dlinfo(other.m_p_handle, RTLD_DI_LINKMAP, &module) != 0 || !module) {
        return;
    }
    // Opening the same file again raises the loader's count, so each object's dlclose gives back
    // only its own reference.
    if (!Open(module->l_name)) {
        KDebugSignalError(error_library_not_loaded);
    }
}

KnDynamicLibraryWin32::~KnDynamicLibraryWin32()
{
    if (m_p_handle) {
        dlclose(m_p_handle);
    }
}

bool KnDynamicLibraryWin32::Load(const KcString& name)
{
    // The old module goes before the name is checked, so a failed Load leaves nothing loaded.
    if (m_p_handle) {
        Unload();
    }
    if (IsLibraryName(name)) {
        if (Open(LibraryPath(EngineFolder(), name))) {
            return true;
        }
        const KcString& extra = ExtraSearchFolder();
        if (!extra.IsEmpty() && Open(LibraryPath(extra, name))) {
            return true;
        }
    }
    KDebugSignalError(error_library_not_loaded);
    return false;
}

void KnDynamicLibraryWin32::Unload()
{
    if (!m_p_handle) {
        KDebugSignalError(error_no_library_loaded);
        return;
    }
    dlclose(m_p_handle);
    // Without this the destructor would close the handle a second time.
    m_p_handle = nullptr;
}

bool KnDynamicLibraryWin32::IsLibraryName(const KcString& name)
{
    if (name.IsEmpty()) {
        return false;
    }
    for (unsigned i = 0; i < name.Length(); ++i) {
        const char c = name.GetAt(i);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

void* KnDynamicLibraryWin32::GetFunctionAddress(const KcString& name)
{
    if (!m_p_handle) {
        KDebugSignalError(error_no_library_loaded);
        return nullptr;
    }
    if (name.IsEmpty()) {
        KDebugSignalError(error_empty_function_name);
        return nullptr;
    }
    void* address = dlsym(m_p_handle, name);
    if (!address) {
        KDebugSignalError(error_function_not_found);
    }
    return address;
}

void KnDynamicLibraryWin32::SetSearchFolder(const KcString& folder)
{
    ExtraSearchFolder() = folder;
}

bool KnDynamicLibraryWin32::Open(const char* path)
{
    // RTLD_NOW makes an unresolved function fail here rather than at its first call. The handle is
    // overwritten, so callers must come with none held.
    m_p_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return m_p_handle != nullptr;
}
