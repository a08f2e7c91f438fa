// The package with which scripts make the trades factions offer the player,
// offer and withdraw them through the inventory, read them and carry them
// out. Trades are handles.
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qTrade";

namespace
{
using I = qcInventory;

// The trades this package made. One the inventory does not hold (never
// offered, withdrawn, or done with its last offer) is nobody else's, so
// those still alive go when the library unloads.
class cMadeTrades
{
public:
    cMadeTrades() = default;
    cMadeTrades(const cMadeTrades&) = delete;
    cMadeTrades& operator=(const cMadeTrades&) = delete;
    ~cMadeTrades()
    {
        for (const unsigned id : m_ids) {
            qcTrade* p_trade = KObjectCast<qcTrade>(id);
            if (p_trade && !IsOpen(*p_trade)) {
                delete p_trade;
            }
        }
    }

    // Trades gone with an inventory are forgotten as new ones come.
    void Add(const qcTrade& trade)
    {
        for (auto node = m_ids.Head(); node;) {
            auto next = KcList<unsigned>::Next(node);
            if (!KObjectCast<qcTrade>(KcList<unsigned>::Value(node))) {
                m_ids.Remove(node);
            }
            node = next;
        }
        m_ids.AddTail(trade.ID());
    }

    static bool IsOpen(const qcTrade& trade)
    {
        const I* p_inventory = I::Instance();
        for (int n = 0; p_inventory && n < p_inventory->NumTrades(); ++n) {
            if (p_inventory->NthTrade(n) == &trade) {
                return true;
            }
        }
        return false;
    }

private:
    KcList<unsigned> m_ids;
};

cMadeTrades made_trades;

template<void (*operation)(KcArgs& args, I& inventory)>
constexpr KcPackage::NativeFunction WithInventory = &QWithInstance<I, operation>;

// A trade member of no arguments on the trade the handle names.
template<auto member>
constexpr KcPackage::NativeFunction Member = &QObjectMemberOf<qcTrade, member>;

// An inventory operation on the trade the handle names, which is null for
// any other handle.
template<auto operation>
void OnTrade(KcArgs& args, I& inventory)
{
    qcTrade* p_trade = QArgObject<qcTrade>(args, 0);
    QReturnResult(args, [&] { return (inventory.*operation)(p_trade); });
}

// A new trade, not offered yet: so many of one cargo type for so many of
// what the class says. A handle that names no faction gives none.
template<qcTrade::eCargoClass cargo_class>
void CreateTrade(KcArgs& args, KcScriptTask&)
{
    auto* p_trade = new qcTrade;
    p_trade->SetTrade(QArgObject<qcFaction>(args, 0), QArgInt(args, 2), QArgInt(args, 1), cargo_class, QArgInt(args, 4),
                      QArgInt(args, 3), QArgInt(args, 5));
    made_trades.Add(*p_trade);
    QReturnObject(args, p_trade);
}

// An open trade is not offered twice: the inventory would end it twice.
void OfferTrade(KcArgs& args, I& inventory)
{
    qcTrade* p_trade = QArgObject<qcTrade>(args, 0);
    if (p_trade && !cMadeTrades::IsOpen(*p_trade)) {
        inventory.OfferTrade(p_trade);
    }
}

void NthTrade(KcArgs& args, I& inventory)
{
    QReturnObject(args, inventory.NthTrade(QArgInt(args, 0)));
}

void Faction(KcArgs& args, KcScriptTask&)
{
    if (const qcTrade* p_trade = QArgObject<qcTrade>(args, 0)) {
        QReturnObject(args, p_trade->Faction());
    }
}

// The name of the inventory's cargo type; empty for none.
KcString CargoName(int type)
{
    const I* p_inventory = I::Instance();
    const qcCargo* p_cargo = p_inventory ? p_inventory->FindCargoType(type) : nullptr;
    return p_cargo ? p_cargo->Name() : KcString();
}

void Offered(KcArgs& args, KcScriptTask&)
{
    const qcTrade* p_trade = QArgObject<qcTrade>(args, 0);
    QReturnString(args, p_trade ? CargoName(p_trade->CargoTypeOffered()) : KcString());
}

// What is wanted by its class: a cargo type's name, or a category's or
// superset's name key; nothing for another class.
void Wanted(KcArgs& args, KcScriptTask&)
{
    const qcTrade* p_trade = QArgObject<qcTrade>(args, 0);
    const I* p_inventory = I::Instance();
    if (!p_trade) {
        QReturnString(args, KcString());
        return;
    }
    const int wanted = p_trade->CargoWanted();
    switch (p_trade->CargoClass()) {
    case qcTrade::CC_CargoType: QReturnString(args, CargoName(wanted)); break;
    case qcTrade::CC_Category:
        if (p_inventory) {
            QReturnString(args, p_inventory->CargoCategoryNameKey(wanted));
        }
        break;
    case qcTrade::CC_SuperSet:
        if (p_inventory) {
            QReturnString(args, p_inventory->CargoSuperSetNameKey(wanted));
        }
        break;
    default: break;
    }
}

using T = qcTrade;
const qcNativeTable natives{{"Cast", &QCastOf<T>},
                            {"CreateTradeForCargoType", &CreateTrade<T::CC_CargoType>},
                            {"CreateTradeForCargoCategory", &CreateTrade<T::CC_Category>},
                            {"CreateTradeForCargoSuperSet", &CreateTrade<T::CC_SuperSet>},
                            {"NumOffers", Member<&T::Offers>},
                            {"OfferTrade", WithInventory<&OfferTrade>},
                            {"RemoveTrade", WithInventory<&OnTrade<&I::RemoveTrade>>},
                            {"NumTrades", &QInstanceMemberOf<I, &I::NumTrades>},
                            {"NthTrade", WithInventory<&NthTrade>},
                            {"Faction", &Faction},
                            {"Offered", &Offered},
                            {"Wanted", &Wanted},
                            {"MetatypeOfTrade", Member<&T::CargoClass>},
                            {"CanSatisfyTrade", WithInventory<&OnTrade<&I::CanSatisfyTrade>>},
                            {"PerformTrade", WithInventory<&OnTrade<&I::PerformCargoTrade>>},
                            {"RuskTradeDescription", WithInventory<&OnTrade<&I::RuskTradeDescription>>},
                            {"RuskTradeAdvice", WithInventory<&OnTrade<&I::RuskTradeAdvice>>}};
}  // namespace
