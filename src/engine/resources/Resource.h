#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/ReferenceTracker.h"

class KiFile;

// The base of everything the resource manager loads. Its holders keep a
// plain count that never deletes it: the manager caches it by request and
// frees it only in a purge, once nothing counts it any more. Its name is the
// normalised request it was loaded under.
class KiResource : public KcPtrObject, public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiResource);

    // file is null when nothing was found, and may have failed to open.
    // False makes the manager fall back to Default.
    virtual bool Load(KiFile* file) = 0;
    // The built-in content of a resource that could not be loaded.
    virtual void Default() = 0;

protected:
    KiResource() = default;
    KiResource(const KiResource& other) = default;
    KiResource& operator=(const KiResource& other) = default;
};
