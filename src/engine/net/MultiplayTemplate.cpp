#include "engine/net/MultiplayTemplate.h"

#include "engine/resources/ResourceManager.h"

bool KIsPlainINITemplate(const KcString& url, const KcString& folder)
{
    KcString normalised;
    if (!KcResourceManager::NormaliseRequest(url, normalised))
        return false;
    // Parameters would follow a second ':'.
    const int colon = normalised.Find(':');
    return normalised.Find(folder) == 0 && normalised.ReverseFind(':') == colon && !normalised.Contains("..") &&
           !normalised.Contains('*') && !normalised.Contains('?');
}
