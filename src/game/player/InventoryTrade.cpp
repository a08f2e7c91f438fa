// The inventory's side of trades: the open offers, picking the cheapest goods
// that satisfy one, performing it, and its wording and Rusk's advice for the
// trading screen.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/resources/HTMLParser.h"
#include "engine/resources/LocalisedText.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"

namespace
{
KcString Text(const char* key)
{
    return KcLocalisedText::Instance().Field(key, 0);
}

bool PersonalDelivery(const qcTrade& trade)
{
    // Only the presence of the property counts, whatever value it holds; a trade with no property
    // set at all is an ordinary one.
    const KcObject::PropertyValues* properties = trade.UserProperties();
    return properties && properties->Contains("personal_delivery");
}
}  // namespace

// Null is dropped here, so the loops over m_trades can use each entry without a check. A trade
// must be listed only once, because DeleteTrades deletes entry by entry.
void qcInventory::OfferTrade(qcTrade* trade)
{
    if (trade) {
        m_trades.AddTail(trade);
    }
}

// Unlinks the first entry holding the trade but does not delete the trade, so the caller's pointer
// stays good. Returning at once also avoids stepping on from a removed node. A trade that is not
// listed changes nothing.
void qcInventory::RemoveTrade(qcTrade* trade)
{
    for (auto node = m_trades.Head(); node; node = KcList<qcTrade*>::Next(node)) {
        if (KcList<qcTrade*>::Value(node) == trade) {
            m_trades.Remove(node);
            return;
        }
    }
}

// Counts from zero in the order the trades were offered: with three trades, n = 2 passes two
// entries and returns the third, and n = 3 runs off the end and gives null.
qcTrade* qcInventory::NthTrade(int n) const
{
    if (n < 0) {
        return nullptr;
    }
    for (qcTrade* trade : m_trades) {
        if (n-- == 0) {
            return trade;
        }
    }
    return nullptr;
}

void qcInventory::DeleteTrades()
{
    for (qcTrade* trade : m_trades) {
        delete trade;
    }
    // The list holds bare pointers, so it must be emptied once the trades are deleted.
    m_trades.RemoveAll();
}

// A dry run: the goods picked are thrown away and the inventory is not touched.
bool qcInventory::CanSatisfyTrade(qcTrade* trade) const
{
    KcList<sCargoItem> goods;
    return trade && SatisfyTrade(*trade, goods);
}

// Picks the goods that would be handed over without taking them out. The list is cleared first,
// but after a false return it may still hold the part FillGoods had gathered, so only a true
// result means the list is complete.
bool qcInventory::SatisfyTrade(const qcTrade& trade, KcList<sCargoItem>& goods) const
{
    goods.RemoveAll();
    // A negative want would hand goods to the player.
    if (PersonalDelivery(trade) || trade.NumWanted() < 0) {
        return false;
    }
    const int wanted = trade.CargoWanted();
    switch (trade.CargoClass()) {
    case qcTrade::CC_CargoType:
        if (!HasSufficient(wanted, trade.NumWanted())) {
            return false;
        }
        goods.AddTail(sCargoItem{m_cargo[wanted].m_p_cargo_type, trade.NumWanted()});
        return true;
    case qcTrade::CC_Category:
        // The count alone does not settle it: FillGoods passes over player systems and can still
        // come up short.
        return NumberOfCargoInCategory(wanted) >= trade.NumWanted() &&
               FillGoods(SubsetTypes(ST_Category, wanted), trade.NumWanted(), goods);
    case qcTrade::CC_SuperSet:
        return NumberOfCargoInSuperSet(wanted) >= trade.NumWanted() &&
               FillGoods(SubsetTypes(ST_SuperSet, wanted), trade.NumWanted(), goods);
    default: return false;
    }
}

// Cheapest first: the types in ascending value, equal values in the order
// given; player systems and types not owned are passed over.
bool qcInventory::FillGoods(const KcArray<int>& types, int wanted, KcList<sCargoItem>& goods) const
{
    std::vector<int> order(types.begin(), types.end());
    // A type that is not found sorts as worth 0, which brings it to the front, where the loop
    // below skips it.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const qcCargo* first = FindCargoType(a);
        const qcCargo* second = FindCargoType(b);
        return (first ? first->Value() : 0) < (second ? second->Value() : 0);
    });
    int taken = 0;
    for (const int type : order) {
        qcCargo* cargo = FindCargoType(type);
        if (!cargo || cargo->PlayerSystem() || m_cargo[type].m_quantity == 0) {
            continue;
        }
        // For example, with 5 wanted and 3 units held at value 10, 4 at 30 and 2 at 50, the loop
        // takes 3, then min(4, 2) = 2, and stops before the dearest. The cap on the take means the
        // total cannot pass the number wanted, so testing for equality is enough.
        const int units = std::min(m_cargo[type].m_quantity, wanted - taken);
        goods.AddTail(sCargoItem{cargo, units});
        taken += units;
        if (taken == wanted) {
            return true;
        }
    }
    return false;
}

// Each check comes before the first change, so a false return leaves both the inventory and the
// trade as they were. Personal deliveries are refused here too, through SatisfyTrade.
bool qcInventory::PerformCargoTrade(qcTrade* trade)
{
    KcList<sCargoItem> goods;
    if (!trade || !SatisfyTrade(*trade, goods)) {
        return false;
    }
    // What the trade offers must be there to receive, or the goods would go
    // for nothing.
    const int offered = trade->CargoTypeOffered();
    if (!IsItem(offered)) {
        return false;
    }
    // Summed in 64 bits, since two large int quantities could overflow before the range check
    // below.
    std::int64_t offered_units = m_cargo[offered].m_quantity + static_cast<std::int64_t>(trade->NumOffered());
    for (const sCargoItem& item : goods) {
        // The type offered may also be among the goods given, and those units leave first: holding
        // 10, giving 4 and receiving 5 ends at 11.
        if (item.m_p_cargo_type->Type() == offered) {
            offered_units -= item.m_quantity;
        }
    }
    if (offered_units < 0 || offered_units > INT_MAX) {
        return false;
    }
    // Removing before adding keeps the quantity within the range just checked; the other order
    // could pass INT_MAX on the way to a total that fits.
    for (const sCargoItem& item : goods) {
        Remove(item.m_p_cargo_type->Type(), item.m_quantity);
    }
    Add(offered, trade->NumOffered(), true);
    // A positive count is used up by one per trade, and the last use takes the trade off the list
    // without deleting it. A count that is not positive is left alone and the trade stays listed.
    if (trade->Offers() > 0) {
        trade->DecrementOffers();
        if (trade->Offers() == 0) {
            RemoveTrade(trade);
        }
    }
    return true;
}

// A category is an inclusive range of type numbers and a superset an inclusive range of
// categories. If a superset spans categories 2 and 3, which cover types 10 to 19 and 20 to 24,
// type 22 fails the first and matches the second. Other classes compare the type itself.
bool qcInventory::IsKindOfCargo(int cargo_class, int wanted, int type) const
{
    auto in_category = [this, type](int category) {
        return DoesCargoCategoryExist(category) && m_categories[category].m_first <= type &&
               type <= m_categories[category].m_last;
    };
    switch (cargo_class) {
    case qcTrade::CC_Category: return in_category(wanted);
    case qcTrade::CC_SuperSet:
        if (DoesCargoSuperSetExist(wanted)) {
            // Loaded bounds may reach past the table.
            const int last = std::min(m_supersets[wanted].m_last, static_cast<int>(m_categories.Count()) - 1);
            // An empty category table makes last -1, so the loop does not run.
            for (int category = std::max(m_supersets[wanted].m_first, 0); category <= last; ++category) {
                if (in_category(category)) {
                    return true;
                }
            }
        }
        return false;
    default: return type == wanted;
    }
}

// Whether the goods are wanted by more than one open trade.
bool qcInventory::TradeConflicts(const KcList<sCargoItem>& goods) const
{
    // The trade the goods were picked for counts as well when it is listed, so a conflict needs a
    // second match. Only the kind of cargo is compared, not whether the stock would cover both
    // trades.
    int counted = 0;
    for (const qcTrade* trade : m_trades) {
        for (const sCargoItem& item : goods) {
            if (IsKindOfCargo(trade->CargoClass(), trade->CargoWanted(), item.m_p_cargo_type->Type())) {
                if (++counted > 1) {
                    return true;
                }
                // One matching item is enough for a trade; going on would count the same trade
                // twice.
                break;
            }
        }
    }
    return false;
}

KcString qcInventory::WantedName(const qcTrade& trade) const
{
    switch (trade.CargoClass()) {
    case qcTrade::CC_CargoType: {
        const qcCargo* cargo = FindCargoType(trade.CargoWanted());
        return cargo ? cargo->Name() : KcString();
    }
    case qcTrade::CC_Category: return CargoCategoryNameKey(trade.CargoWanted());
    case qcTrade::CC_SuperSet: return CargoSuperSetNameKey(trade.CargoWanted());
    default: return KcString();
    }
}

KcString qcInventory::RuskTradeDescription(qcTrade* trade) const
{
    if (!trade) {
        return KcString();
    }
    const qcCargo* offered = FindCargoType(trade->CargoTypeOffered());
    const KcString faction =
        trade->Faction() ? KcLocalisedText::Instance().Field(trade->Faction()->Name(), 0) : KcString();
    KcString text;
    // The temporaries that Text and Name return live until the end of this statement, which keeps
    // their CString pointers good during the call.
    text.Format("%s%s\n%s%d x %s\n%s%d x %s\n\n", Text("trading_faction_lowercase").CString(), faction.CString(),
                Text("trading_offer_lowercase").CString(), trade->NumOffered(),
                offered ? offered->Name().CString() : "", Text("trading_want_lowercase").CString(), trade->NumWanted(),
                WantedName(*trade).CString());
    // SatisfyTrade refuses each personal delivery, so those trades also land in this branch and
    // get their own wording.
    if (!CanSatisfyTrade(trade)) {
        text.AppendFormat("%s.\n", Text(PersonalDelivery(*trade) ? "gm_text_rusk_you_deliver_this"
                                                                 : "tradingscreen_cant_satisfy_trade")
                                       .CString());
    }
    return KcHTMLParser::HTMLiseString(text);
}

KcString qcInventory::RuskTradeAdvice(qcTrade* trade) const
{
    if (!trade) {
        return KcString();
    }
    KcList<sCargoItem> goods;
    SatisfyTrade(*trade, goods);
    const bool conflicts = TradeConflicts(goods);
    KcString text;
    // A trade for a single cargo type leaves no choice of goods, so the goods are spelled out only
    // for the other classes.
    if (trade->CargoClass() != qcTrade::CC_CargoType) {
        text = Text("tradingscreen_our_offer");
        for (const sCargoItem& item : goods) {
            text.AppendFormat("%d x %s, ", item.m_quantity, item.m_p_cargo_type->Name().CString());
        }
        text = text.Left(text.Length() >= 2 ? text.Length() - 2 : 0);
        text += ".\n\n";
        if (conflicts) {
            text.AppendFormat("%s.\n", Text("tradingscreen_goods_needed_for_other_trades").CString());
        }
    } else {
        text.Format(
            "%s.\n",
            Text(conflicts ? "tradingscreen_goods_needed_for_other_trades" : "tradingscreen_looks_ok").CString());
    }
    return KcHTMLParser::HTMLiseString(text);
}
