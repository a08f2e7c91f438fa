/*
 * Trades are made, offered and carried out through the natives of the "qTrade" script package,
 * against an inventory and a faction set up by the fixture. Making a trade only gives an id; it is
 * counted and listed after OfferTrade, while PerformTrade moves cargo in the inventory and uses up
 * an offer. The helpers pass ids to the natives and turn the results into plain ints and strings.
 * The last test has no inventory, so a trade can be made but not offered.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/SimTesting.h"

namespace
{
using C = cNativeCaller;
using I = qcInventory;

// Ore 0 and fuel 1 in the category "metals", under the superset "raw"; the
// player holds 10 ore. The navy trades.
class TradePackageTest : public ::testing::Test
{
protected:
    TradePackageTest()
    {
        // Pairs each key with its display name; the tests expect the names, such as "Raw goods"
        // for the key "raw".
        m_templates.Write("text/cargo_list.csv", "ore,Ore\nfuel,Fuel\nmetals,Metals\nraw,Raw goods\n");
        qcFactions::Create();
        m_navy = qcFactions::Instance()->CreateFaction("navy", 1);
        I::Create();
        int type = 0;
        for (const char* key : {"ore", "fuel"}) {
            // Only a non-fatal check works here, because the fatal assertions of the test library
            // cannot be used in a constructor.
            EXPECT_TRUE(
                I::Instance()->AddCargoType(*new qcCargo(type++, key, true, 5, false, 0, false, 0, "", "", false)));
        }
        I::Instance()->Add(0, 10, false);
        // The closing pair is an inclusive range: types 0 to 1 for the category, and category 0
        // alone for the superset below.
        I::Instance()->AddCargoCategory(0, "metals", "", 0, 1);
        I::Instance()->AddCargoSuperSet(0, "raw", "", 0, 0);
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    ~TradePackageTest() override
    {
        // Takes the singletons down in the reverse order of their creation, and the resources
        // last.
        I::Destroy();
        qcFactions::Destroy();
        KPurgeTestResources();
    }

    // Two fuel for so many of what the native's class wants.
    unsigned Create(const char* native, int offers, int number_wanted = 4, int wanted = 0, unsigned faction = 0)
    {
        // Faction 0 stands for the navy in this helper, so a caller that wants a trade without a
        // faction must pass the id of some other object.
        const unsigned trade = m_natives
                                   .Call(native, {C::Id(faction ? faction : m_navy->ID()), C::Int(2), C::Int(1),
                                                  C::Int(number_wanted), C::Int(wanted), C::Int(offers)})
                                   .m_unsigned;
        KcRegistry::Instance().FinishInstanceRegistration();
        return trade;
    }
    std::string Text(const char* native, unsigned trade)
    {
        const KcScriptString* text = m_natives.CallForString(native, {C::Id(trade)});
        // Keeps a null string apart from an empty one, which is what the natives give for a bad
        // handle.
        return text ? text->String().CString() : "(none)";
    }
    int Int(const char* native, unsigned trade) { return m_natives.Call(native, {C::Id(trade)}).m_int; }

    KcTemplateFolder m_templates;
    qcFaction* m_navy = nullptr;
    cNativeCaller m_natives{"qTrade"};
};

TEST_F(TradePackageTest, OffersZeroIsWithoutLimitAndOnlyOfferedTradesAreCounted)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    // Changes whenever a native is added to or removed from the package.
    EXPECT_EQ(m_natives.Package()->NativeCount(), 17u);
    const unsigned endless = Create("CreateTradeForCargoType", 0);
    const unsigned three = Create("CreateTradeForCargoType", 3);
    ASSERT_NE(endless, 0u);
    EXPECT_EQ(m_natives.Call("Cast", {C::Id(endless)}).m_unsigned, endless);
    // A limit of 0 is read back as -1, so a script can tell an endless trade from one that is used
    // up.
    EXPECT_EQ(Int("NumOffers", endless), -1);
    EXPECT_EQ(Int("NumOffers", three), 3);
    EXPECT_EQ(m_natives.Call("NumTrades").m_int, 0) << "made, not offered";
    m_natives.Call("OfferTrade", {C::Id(three)});
    m_natives.Call("OfferTrade", {C::Id(three)});
    EXPECT_EQ(m_natives.Call("NumTrades").m_int, 1) << "an open trade is not offered twice";
    // The index runs from 0 to NumTrades - 1; one past the end and a negative one both give 0.
    EXPECT_EQ(m_natives.Call("NthTrade", {C::Int(0)}).m_unsigned, three);
    EXPECT_EQ(m_natives.Call("NthTrade", {C::Int(1)}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("NthTrade", {C::Int(-1)}).m_unsigned, 0u);
    m_natives.Call("RemoveTrade", {C::Id(three)});
    EXPECT_EQ(m_natives.Call("NumTrades").m_int, 0);
    EXPECT_NE(KObjectCast<qcTrade>(three), nullptr) << "withdrawn, still the script's";
}

TEST_F(TradePackageTest, WhatIsWantedIsNamedByTheTradesClass)
{
    const struct
    {
        const char* m_native;
        int m_class;
        // The same number 0 means a type, a category or a superset, depending on the native.
        // Number 9 names no cargo type, yet the trade is still made and only its name is empty.
        int m_wanted;
        const char* m_name;
    } cases[] = {{"CreateTradeForCargoType", 0, 0, "Ore"},
                 {"CreateTradeForCargoType", 0, 9, ""},
                 {"CreateTradeForCargoCategory", 1, 0, "Metals"},
                 {"CreateTradeForCargoSuperSet", 2, 0, "Raw goods"}};
    for (const auto& c : cases) {
        const unsigned trade = Create(c.m_native, 1, 4, c.m_wanted);
        EXPECT_EQ(Int("MetatypeOfTrade", trade), c.m_class) << c.m_native;
        EXPECT_EQ(Text("Wanted", trade), c.m_name) << c.m_native << " " << c.m_wanted;
        EXPECT_EQ(Text("Offered", trade), "Fuel");
        EXPECT_EQ(m_natives.Call("Faction", {C::Id(trade)}).m_unsigned, m_navy->ID());
    }
    // A cargo type's id is a valid object but no faction.
    const unsigned stateless = Create("CreateTradeForCargoType", 1, 4, 0, I::Instance()->FindCargoType(0)->ID());
    EXPECT_EQ(m_natives.Call("Faction", {C::Id(stateless)}).m_unsigned, 0u) << "no faction";
    // Null, and a live object that is no trade.
    for (const unsigned bad : {0u, m_navy->ID()}) {
        EXPECT_EQ(Text("Wanted", bad), "");
        EXPECT_EQ(Text("Offered", bad), "");
        EXPECT_EQ(Text("RuskTradeDescription", bad), "");
        for (const char* native :
             {"Cast", "NumOffers", "MetatypeOfTrade", "Faction", "CanSatisfyTrade", "PerformTrade"}) {
            EXPECT_EQ(m_natives.Call(native, {C::Id(bad)}).m_unsigned, 0u) << native;
        }
    }
}

TEST_F(TradePackageTest, PerformingATradeTakesWhatIsWantedAndGivesWhatIsOffered)
{
    // Wants 4 out of category 0, which both ore and fuel can fill, for 2 fuel, and may be done
    // twice.
    const unsigned trade = Create("CreateTradeForCargoCategory", 2, 4);
    m_natives.Call("OfferTrade", {C::Id(trade)});
    EXPECT_EQ(Int("CanSatisfyTrade", trade), 1);
    EXPECT_FALSE(Text("RuskTradeDescription", trade).empty());
    EXPECT_EQ(Int("PerformTrade", trade), 1);
    // The 10 ore fall by 4 to 6, fuel rises from 0 to 2, and one of the two offers is left.
    EXPECT_EQ(I::Instance()->NumberOfCargoType(0), 6);
    EXPECT_EQ(I::Instance()->NumberOfCargoType(1), 2);
    EXPECT_EQ(Int("NumOffers", trade), 1);
    // The 2 fuel gained also belong to the wanted category, but 2 is less than 4. One offer
    // remains, so the refusal below is due to the goods and not to the limit.
    I::Instance()->Remove(0, 6);
    EXPECT_EQ(Int("CanSatisfyTrade", trade), 0);
    EXPECT_EQ(Int("PerformTrade", trade), 0);
    EXPECT_EQ(I::Instance()->NumberOfCargoType(1), 2);
}

TEST(TradePackageWithoutInventoryTest, TradesAreMadeButNotOffered)
{
    cNativeCaller natives("qTrade");
    ASSERT_EQ(I::Instance(), nullptr);
    const unsigned trade =
        natives.Call("CreateTradeForCargoType", {C::Id(0), C::Int(1), C::Int(0), C::Int(1), C::Int(0)}).m_unsigned;
    ASSERT_NE(trade, 0u);
    EXPECT_EQ(natives.Call("NumOffers", {C::Id(trade)}).m_int, -1) << "offers missing reads as 0";
    natives.Call("OfferTrade", {C::Id(trade)});
    // Offering needs an inventory; without one the call leaves nothing behind.
    EXPECT_EQ(natives.Call("NumTrades").m_unsigned, 0u);
    EXPECT_EQ(natives.Call("CanSatisfyTrade", {C::Id(trade)}).m_unsigned, 0u);
}
}  // namespace
