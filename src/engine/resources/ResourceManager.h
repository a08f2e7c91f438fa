#pragma once

// The resource manager, for now only what the memory layer asks of it: purging
// what nothing references when memory runs short.
class KcResourceManager
{
public:
    static KcResourceManager& Instance();

    void Purge();
    void PurgeUnreferencedResources();

private:
    KcResourceManager() = default;
};
