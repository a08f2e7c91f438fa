#include "engine/utils/NewHandler.h"

#include "engine/resources/ResourceManager.h"

// What the out-of-memory handler gives back after its reserve: the resources
// nobody holds.

namespace
{
void PurgeResources()
{
    KcResourceManager::Instance().Purge();
}

[[maybe_unused]] const bool purge_installed = (KcNewHandler::SetPurge(PurgeResources), true);
}  // namespace
