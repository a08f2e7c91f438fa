#pragma once

#include "engine/utils/String.h"

class KnDynamicLibraryWin32;

// A library loaded by name, owning its native module object while loaded.
class KcDynamicLibrary
{
public:
    KcDynamicLibrary();
    // A loaded library is loaded again by its module's file name, so the copy
    // and the original unload independently.
    KcDynamicLibrary(const KcDynamicLibrary& other);
    KcDynamicLibrary& operator=(const KcDynamicLibrary& other);
    virtual ~KcDynamicLibrary();

    // Unloads whatever was loaded first.
    virtual bool Load(const KcString& name);
    virtual void Unload();
    // Null when nothing is loaded or the function is missing.
    virtual void* GetFunctionAddress(const KcString& name);

    bool IsLoaded() const { return m_p_native != nullptr; }

private:
    void CopyFrom(const KcDynamicLibrary& other);

    KcString m_file_name;
    KnDynamicLibraryWin32* m_p_native;
};
