#include "game/core/GameVersion.h"

#include "engine/net/ServerBrowser.h"

void QVersionString(KcString& version)
{
    version = "orrery2 0.1";
}

unsigned QSaveGameVersion()
{
    return 1;
}

KcString QServerListKey()
{
    return KcServerBrowser::m_query_key;
}
