#include "engine/resources/ResourceManager.h"

#include "engine/utils/Pool.h"
#include "engine/utils/String.h"

KcResourceManager& KcResourceManager::Instance()
{
    static KcResourceManager manager;
    return manager;
}

void KcResourceManager::Purge()
{
    PurgeUnreferencedResources();
}

// Idle string chunks go back to the global pool first, so that its own purge
// returns them to the heap as well.
void KcResourceManager::PurgeUnreferencedResources()
{
    KcString::Purge();
    KcAllocatorGlobalPool::Instance().Purge();
}
