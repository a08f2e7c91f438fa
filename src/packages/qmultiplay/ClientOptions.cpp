/*
 * Passes saving and loading on to the one shared options object, and looks up a default taunt by
 * number while a client exists.
 */
#include "packages/qmultiplay/ClientOptions.h"

#include "engine/net/Client.h"

namespace qmultiplay
{
void ClientOptionsSave(KcArgs&, KcScriptTask&)
{
    sMultiplayerOptions::Instance().Save();
}

void ClientOptionsLoad(KcArgs&, KcScriptTask&)
{
    sMultiplayerOptions::Instance().Load();
}

void ClientOptionsDefaultTaunt(KcArgs& args, KcScriptTask&)
{
    if (KcClient::Instance()) {
        QReturnString(args, KcClient::Taunt(static_cast<unsigned>(QArgInt(args, 0))));
    }
}
}  // namespace qmultiplay
