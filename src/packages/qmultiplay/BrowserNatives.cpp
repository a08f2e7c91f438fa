/*
 * Each native here asks for the current KcServerBrowser afresh and acts on it, so no browser
 * pointer is held between script calls. A script creates the browser, hands over its two function
 * names, starts a refresh, then polls for completion and reads entries by index. Single fields
 * come through ReturnField, which copies the whole entry and hands back one member of it.
 */
#include "packages/qmultiplay/BrowserNatives.h"

#include "engine/net/ServerBrowser.h"
#include "packages/frame/NativeCells.h"
#include "packages/qmultiplay/BrowserPage.h"
#include "packages/qmultiplay/Sessions.h"

namespace qmultiplay
{
namespace
{
sBrowserEntry ArgEntry(const KcArgs& args, const KcServerBrowser& browser)
{
    return BrowserEntryAt(browser, QArgInt(args, 0));
}

// A native that gives one field of the entry the first argument names.
template<auto field>
void ReturnField(KcArgs& args)
{
    // Without a browser the return value stays unset, which differs from the empty text or 0 that
    // a negative index gives.
    const KcServerBrowser* browser = KcServerBrowser::Instance();
    if (!browser) {
        return;
    }
    // The entry is a temporary, so the field is copied out of it here and not bound by reference.
    const auto value = ArgEntry(args, *browser).*field;
    // The const matters: value is declared const, so comparing with plain KcString would never
    // match and texts would fall into the integer cast.
    if constexpr (std::is_same_v<decltype(value), const KcString>) {
        QReturnString(args, value);
    } else {
        args.SetReturnValue(KtQuillValue::FromInt(static_cast<int>(value)));
    }
}

// The reset comes before the update, so that entries of an earlier refresh, perhaps of the other
// mode, are cleared before the new one starts.
void Begin(KcServerBrowser& browser, KcServerBrowser::eNetworkMode mode)
{
    browser.ResetServerList();
    browser.UpdateServerList(mode, true);
}
}  // namespace

// Argument 0 names the update function and argument 1 the completed one. The names go straight
// into the browser, so a call made before ServerBrowserCreate leaves no trace.
void ServerBrowserSetQuillFunctions(KcArgs& args, KcScriptTask&)
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        browser->SetUpdateFunction(QArgString(args, 0));
        browser->SetCompletedFunction(QArgString(args, 1));
    }
}

// A second call keeps the existing browser, along with its list and the functions set on it.
void ServerBrowserCreate(KcArgs&, KcScriptTask&)
{
    if (!KcServerBrowser::Instance()) {
        KcServerBrowser::Create();
    }
}

void ServerBrowserDestroy(KcArgs&, KcScriptTask&)
{
    KcServerBrowser::Destroy();
}

void ServerBrowserBeginInternet(KcArgs&, KcScriptTask&)
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        Begin(*browser, KcServerBrowser::NM_Internet);
    }
}

void ServerBrowserBeginLAN(KcArgs&, KcScriptTask&)
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        Begin(*browser, KcServerBrowser::NM_LAN);
    }
}

void ServerBrowserUpdateComplete(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        QReturnBool(args, browser->IsServerListComplete());
    }
}

void ServerBrowserCount(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        args.SetReturnValue(KtQuillValue::FromInt(static_cast<int>(browser->ServerListCount())));
    }
}

void ServerBrowserAddress(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_address>(args);
}

void ServerBrowserPort(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_port>(args);
}

void ServerBrowserSessionName(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_name>(args);
}

// An index without an entry still gives a page, with its labels in place. With 5 entries, -1
// becomes 5, one past the last index of 4.
void ServerBrowserDisplayItem(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        const int index = QArgInt(args, 0);
        // A negative index names no entry, as one past the end does.
        QReturnString(
            args, ServerBrowserPage(*browser, index < 0 ? browser->ServerListCount() : static_cast<unsigned>(index)));
    }
}

void ServerBrowserPlayers(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_players>(args);
}

void ServerBrowserMaxPlayers(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_max_players>(args);
}

void ServerBrowserPing(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_ping>(args);
}

void ServerBrowserGameType(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_game_type>(args);
}

void ServerBrowserMapName(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sBrowserEntry::m_map>(args);
}

// The entry's address and name together are looked up among the network sessions; the result is -1
// for an entry without an address.
void ServerBrowserSessionIndex(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        const sBrowserEntry entry = ArgEntry(args, *browser);
        // An index that names no entry has no address to connect to.
        const int found = entry.m_address.IsEmpty() ? -1 : SessionIndexFromName(entry.m_address, entry.m_name, false);
        args.SetReturnValue(KtQuillValue::FromInt(found));
    }
}
}  // namespace qmultiplay
