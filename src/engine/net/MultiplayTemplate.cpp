/*
 * Refuses template names that cannot be normalised and checks the rest in their normalised form.
 */
#include "engine/net/MultiplayTemplate.h"

#include "engine/resources/ResourceManager.h"

bool KIsPlainINITemplate(const KcString& url)
{
    KcString normalised;
    if (!KcResourceManager::NormaliseRequest(url, normalised))
        return false;
    // Parameters would follow a second ':'.
    const int colon = normalised.Find(':');
    // The first and last ':' must be the same one: "ini:/a/b" passes, "ini:/a/b:x" does not.
    return normalised.Find("ini:") == 0 && normalised.ReverseFind(':') == colon && !normalised.Contains("..") &&
           !normalised.Contains('*') && !normalised.Contains('?');
}
