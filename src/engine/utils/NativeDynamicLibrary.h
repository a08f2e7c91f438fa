#pragma once

#include "engine/utils/String.h"

// The platform's module loader: one module handle, null while nothing is
// loaded. A library is named without path or suffix, as extensions name it:
// "Name" is the file "libname.so" in the folder that holds the engine library
// (or in the one extra folder that SetSearchFolder adds). Only letters,
// digits and underscores make a name, so a name taken from data can never
// reach another path.
class KnDynamicLibraryWin32
{
public:
    KnDynamicLibraryWin32();
    // Loads the other's module again by its file name, so that both copies
    // hold their own reference; records 0x10065 when that fails.
    KnDynamicLibraryWin32(const KnDynamicLibraryWin32& other);
    KnDynamicLibraryWin32& operator=(const KnDynamicLibraryWin32&) = delete;
    // Frees a loaded module without recording anything.
    virtual ~KnDynamicLibraryWin32();

    // 0x10065 when the name is not a library name or no module loads.
    virtual bool Load(const KcString& name);
    // 0x10002 when nothing is loaded.
    virtual void Unload();
    // Null with 0x10002 (nothing loaded), 0x10001 (empty name) or 0x10066
    // (no such function).
    virtual void* GetFunctionAddress(const KcString& name);

    bool IsLoaded() const { return m_p_handle != nullptr; }

    // Letters, digits and underscores, at least one.
    static bool IsLibraryName(const KcString& name);

    // Adds one folder searched after the engine library's own; an empty
    // folder removes it. Meant for tests that build libraries elsewhere.
    // The folder of the engine library, where the programs and libraries
    // loaded by name live.
    static KcString EngineFolder();
    static void SetSearchFolder(const KcString& folder);

private:
    bool Open(const char* path);

    void* m_p_handle;
};
