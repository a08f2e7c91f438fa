/*
 * Keeps the game's identifying values in one place: version text, save format number, server-list
 * key and network id.
 */
#include "game/core/GameVersion.h"

#include "engine/net/ServerBrowser.h"

void QVersionString(KcString& version)
{
    version = "orrery2 0.1";
}

unsigned QSaveGameVersion()
{
    // Separate from the version text, so either can change alone.
    return 1;
}

KcString QServerListKey()
{
    return KcServerBrowser::m_query_key;
}

const KcGUID& QApplicationGUID()
{
    // {5A1C3E02-7B44-4D19-9E6A-3F08C2D71B55}
    static const KcGUID guid(0x5A1C3E02, 0x7B44, 0x4D19, {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55});
    return guid;
}
