/*
 * Builds a small player economy in the global faction, inventory, e-mail and loadout stores, adds
 * four windows, and offers their ids as input for script natives. The constructor fills the stores
 * in turn and collects ids in one vector; Handle and MakeLists both draw from it, so neither works
 * before the constructor has run. The destructor detaches the windows from the stores, deletes
 * them, then takes the stores down in the reverse of their creation order.
 */
#include "FuzzEconomy.h"

#include "engine/gui/ListBox.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/script/ScriptObject.h"
#include "engine/world/Sim.h"
#include "game/core/Cargo.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"
#include "support/GraphicsTesting.h"

cFuzzEconomy::cFuzzEconomy()
{
    qcFactions::Create();
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    m_handles.push_back(navy->ID());
    qcInventory& inventory = *qcInventory::Create();
    // Types 1 and 2 name their templates with forward and with back slashes, so both spellings are
    // in the inventory.
    const char* const templates[] = {"", "ini:/sims/weapons/bullet", "ini:\\sims\\weapons\\shell", ""};
    for (int type = 0; type < 4; ++type) {
        auto* cargo = new qcCargo(type, "ore", true, 3, true, 1, true, 2, templates[type], "", type == 3);
        inventory.AddCargoType(*cargo);
        inventory.Add(type, 5, true);
        m_handles.push_back(cargo->ID());
    }
    inventory.AddCargoCategory(0, "metals", "", 0, 3);
    inventory.AddCargoSuperSet(0, "raw", "", 0, 0);
    for (int cargo_class = 0; cargo_class < 3; ++cargo_class) {
        auto* trade = new qcTrade;
        trade->SetTrade(navy, 1, 2, cargo_class, 0, 1, cargo_class);
        inventory.OfferTrade(trade);
        m_handles.push_back(trade->ID());
    }
    qcEmailStore& store = *qcEmailStore::Create();
    for (const char* body : {"body_a", "body_b", "body_c"}) {
        qcEmail email("from", "about", body, false);
        store.Add(email);
    }
    // One mail has to be read before the shunt, or the archive would have no entry for
    // NthInArchive(0) below.
    store.NthInInbox(0)->SetRead();
    store.ShuntReadEmailToArchive();
    for (unsigned n = 0; n < store.InboxSize(); ++n) {
        m_handles.push_back(store.NthInInbox(n)->ID());
    }
    m_handles.push_back(store.NthInArchive(0)->ID());
    qcLoadout::Create();
    for (int i = 0; i < 2; ++i) {
        auto* box = new KcListBox(&m_manager);
        box->Set(nullptr, {0, 0, 560, 400}, KcListBox::SELECT_SINGLE, {});
        m_windows.push_back(box->ID());
    }
    auto* splitter = new KcSplitterWindow(&m_manager, 2, KcSplitterWindow::SS_Horizontal);
    splitter->Set(nullptr, {0, 0, 220, 200}, 20);
    m_windows.push_back(splitter->ID());
    auto* text = new KcTextWindow(&m_manager);
    text->Set(nullptr, {240, 0, 400, 200}, "");
    m_windows.push_back(text->ID());
    // Window ids join the general pool, while m_windows keeps its own copy so that the destructor
    // knows which ids to delete as windows.
    m_handles.insert(m_handles.end(), m_windows.begin(), m_windows.end());
}

// The boxes give the rows back before they go; the rows' fonts leave the
// cache, and avatar loading, which the customisation screen turns off, is
// back on.
cFuzzEconomy::~cFuzzEconomy()
{
    qcInventory::Instance()->ResetWindows();
    qcEmailStore::Instance()->ResetWindows();
    // Windows are looked up by id only now, so no pointer is kept across the calls made in
    // between.
    for (const unsigned id : m_windows) {
        delete KcWindow::FindWindow(id);
    }
    qcLoadout::Destroy();
    qcEmailStore::Destroy();
    qcInventory::Destroy();
    // The trades were set up with the navy faction, so the factions outlast the inventory.
    qcFactions::Destroy();
    KPurgeTestResources();
    KiSim::SetAvatarLoading(true);
}

unsigned cFuzzEconomy::Handle(KcRandom& random) const
{
    // The constructor always stores some handles, so the upper bound is never below 0.
    return m_handles[static_cast<unsigned>(random.Int(0, static_cast<int>(m_handles.size()) - 1))];
}

std::vector<KiScriptObject*> cFuzzEconomy::MakeLists() const
{
    std::vector<KiScriptObject*> lists;
    for (const unsigned size : {0u, 1u, 40u, 600u}) {
        KcList<unsigned> ids;
        for (unsigned i = 0; i < size; ++i) {
            // Each third entry is a real handle and the rest are their own index: the list of 40
            // holds 14 handles, at 0, 3 and so on to 39. The modulo wraps round the pool when a
            // list is longer than it.
            ids.AddTail(i % 3 == 0 ? m_handles[i % m_handles.size()] : i);
        }
        lists.push_back(new KcScriptList(ids));
    }
    return lists;
}
