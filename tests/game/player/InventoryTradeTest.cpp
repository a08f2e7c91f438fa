// Trades: picking the cheapest goods, performing the exchange, the open
// offers, and the wording and advice for the trading screen.
#include <string>

#include "engine/resources/HTMLParser.h"
#include "game/player/InventoryTesting.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"
#include "support/ArchiveTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;

// Spice 0 (value 10), silk 1 (value 7), a laser 2 (a player system, value
// 1) and fuel 3 (value 3), ore 4: the category "goods" over 0..2, "metals"
// over 3..4, the superset "zeta" over the goods alone.
class InventoryTradeTest : public InventoryTest
{
protected:
    InventoryTradeTest()
    {
        // Made before any trade is offered, since Offer names the navy in each one.
        qcFactions::Create();
        m_navy = qcFactions::Instance()->CreateFaction("navy", 3);
        Define({.m_type = 0, .m_key = "spice", .m_value = 10});
        Define({.m_type = 1, .m_key = "silk", .m_value = 7});
        Define({.m_type = 2, .m_key = "laser", .m_value = 1, .m_player_system = true});
        Define({.m_type = 3, .m_key = "fuel", .m_value = 3});
        Define({.m_type = 4, .m_key = "ore", .m_value = 3});
        // The laser is inside the category on purpose: as the cheapest of the three it would go
        // first if player systems could be given away.
        m_inventory->AddCargoCategory(0, "goods", "", 0, 2);
        m_inventory->AddCargoCategory(1, "metals", "", 3, 4);
        m_inventory->AddCargoSuperSet(0, "zeta", "", 0, 0);
    }
    // Runs before the base destructor, so the inventory's remaining trades are destroyed after the
    // factions.
    ~InventoryTradeTest() override { qcFactions::Destroy(); }

    // A trade the inventory owns.
    qcTrade* Offer(int offered, int num_offered, int cargo_class, int wanted, int num_wanted, int offers = 0)
    {
        auto* trade = new qcTrade;
        trade->SetTrade(m_navy, offered, num_offered, cargo_class, wanted, num_wanted, offers);
        // From here the inventory owns the trade. A test deletes one only after it has been
        // unlinked, by running out of offers or by RemoveTrade.
        m_inventory->OfferTrade(trade);
        return trade;
    }
    // One number and a space per slot of the table, so the position in the text is the type
    // number.
    std::string Units() const
    {
        std::string units;
        for (int type = 0; type < m_inventory->NumberOfCargoTypes(); ++type) {
            units += std::to_string(m_inventory->NumberOfCargoType(type)) + " ";
        }
        return units;
    }

    qcFaction* m_navy = nullptr;
};

TEST_F(InventoryTradeTest, TheCheapestGoodsGoFirst)
{
    m_inventory->Add(0, 3, false);
    m_inventory->Add(1, 4, false);
    m_inventory->Add(2, 9, false);
    qcTrade* trade = Offer(4, 2, qcTrade::CC_Category, 0, 5);
    // Advice picks the goods as the exchange does: silk at 7 before spice at 10, until 5 units are
    // reached.
    EXPECT_EQ(m_inventory->RuskTradeAdvice(trade), KcHTMLParser::HTMLiseString("We give: 4 x Silk, 1 x Spice.\n\n"));
    ASSERT_TRUE(m_inventory->PerformCargoTrade(trade));
    EXPECT_EQ(Units(), "2 0 9 0 2 ") << "4 silk at 7, then 1 spice at 10; the laser stays";
    EXPECT_EQ(m_inventory->NumTrades(), 1) << "offered without limit";

    // By superset, in value order across its categories: silk is gone.
    qcTrade* superset = Offer(3, 1, qcTrade::CC_SuperSet, 0, 2);
    // Only the 2 spice are left to give, exactly the number wanted; one fuel comes in.
    ASSERT_TRUE(m_inventory->PerformCargoTrade(superset));
    EXPECT_EQ(Units(), "0 0 9 1 2 ");
    EXPECT_FALSE(m_inventory->CanSatisfyTrade(superset)) << "nine lasers count, but none is given";
    EXPECT_FALSE(m_inventory->PerformCargoTrade(superset));
    // A refused trade moves nothing in either direction.
    EXPECT_EQ(Units(), "0 0 9 1 2 ");
    EXPECT_FALSE(m_inventory->CanSatisfyTrade(nullptr));
    EXPECT_FALSE(m_inventory->PerformCargoTrade(nullptr));
}

TEST_F(InventoryTradeTest, ATypeTradeMayTakeAPlayerSystem)
{
    m_inventory->Add(2, 1, false);
    // Naming the laser's own type allows what a category or superset trade does not: the one laser
    // goes for 5 spice.
    qcTrade* trade = Offer(0, 5, qcTrade::CC_CargoType, 2, 1);
    ASSERT_TRUE(m_inventory->PerformCargoTrade(trade));
    EXPECT_EQ(Units(), "5 0 0 0 0 ");
    EXPECT_FALSE(m_inventory->PerformCargoTrade(trade));
    // Class 3 is none of the three kinds of goods. With 5 spice owned and 1 wanted, the refusal
    // comes from the class and not from a shortage.
    qcTrade* other_class = Offer(0, 1, 3, 0, 1);
    EXPECT_FALSE(m_inventory->CanSatisfyTrade(other_class));
}

TEST_F(InventoryTradeTest, OffersRunOutOrLast)
{
    m_inventory->Add(3, 10, false);
    qcTrade* once = Offer(0, 1, qcTrade::CC_CargoType, 3, 1, 1);
    qcTrade* always = Offer(0, 1, qcTrade::CC_CargoType, 3, 1, 0);
    EXPECT_EQ(always->Offers(), -1);
    ASSERT_TRUE(m_inventory->PerformCargoTrade(once));
    // The single offer is used up, so that trade leaves the list and the unlimited one moves up to
    // position 0.
    EXPECT_EQ(m_inventory->NumTrades(), 1);
    EXPECT_EQ(m_inventory->NthTrade(0), always);
    EXPECT_EQ(m_inventory->NthTrade(1), nullptr);
    EXPECT_EQ(once->Offers(), 0);
    delete once;  // unlinked, not deleted: it is ours again
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_inventory->PerformCargoTrade(always));
    }
    EXPECT_EQ(m_inventory->NthTrade(0), always);
    // One spice from the single offer and three from the unlimited one.
    EXPECT_EQ(m_inventory->NumberOfCargoType(0), 4);

    m_inventory->RemoveTrade(always);
    // Removing a trade that is no longer listed does nothing. RemoveTrade only unlinks, so the
    // test deletes the trade itself.
    m_inventory->RemoveTrade(always);
    EXPECT_EQ(m_inventory->NumTrades(), 0);
    delete always;
}

TEST_F(InventoryTradeTest, AnOfferOfNothingDefinedTakesNothing)
{
    m_inventory->Add(3, 2, false);
    // Type 40 has no definition, so nothing could be received; the fuel has to stay although there
    // is enough of it.
    qcTrade* trade = Offer(40, 1, qcTrade::CC_CargoType, 3, 1);
    EXPECT_FALSE(m_inventory->PerformCargoTrade(trade));
    // Taking -1 units would add one, so a negative number wanted is refused.
    qcTrade* negative = Offer(0, 1, qcTrade::CC_CargoType, 3, -1);
    EXPECT_FALSE(m_inventory->PerformCargoTrade(negative));
    EXPECT_EQ(Units(), "0 0 0 2 0 ");
}

TEST_F(InventoryTradeTest, PersonalDeliveryIsNeverSatisfied)
{
    m_inventory->Add(3, 5, false);
    qcTrade* trade = Offer(0, 1, qcTrade::CC_CargoType, 3, 1);
    // Five fuel would cover the one wanted, so this property alone stops the trade.
    trade->AddUserProperty("personal_delivery", KcValue(1));
    EXPECT_FALSE(m_inventory->CanSatisfyTrade(trade));
    EXPECT_FALSE(m_inventory->PerformCargoTrade(trade));
    // The expected text passes through the same HTML conversion as the description, so the wording
    // is compared and not the markup.
    EXPECT_EQ(
        m_inventory->RuskTradeDescription(trade),
        KcHTMLParser::HTMLiseString("faction: the Navy\noffer: 1 x Spice\nwant: 1 x Fuel\n\nDeliver in person.\n"));
}

TEST_F(InventoryTradeTest, DescriptionsNameTheGoodsAndAdviceWarnsOfOtherTrades)
{
    m_inventory->Add(3, 5, false);
    qcTrade* fuel = Offer(0, 2, qcTrade::CC_CargoType, 3, 1);
    EXPECT_EQ(m_inventory->RuskTradeDescription(fuel),
              KcHTMLParser::HTMLiseString("faction: the Navy\noffer: 2 x Spice\nwant: 1 x Fuel\n\n"));
    // A trade does not count itself among the others that want its goods.
    EXPECT_EQ(m_inventory->RuskTradeAdvice(fuel), KcHTMLParser::HTMLiseString("Fine.\n")) << "one open trade";
    EXPECT_EQ(m_inventory->RuskTradeDescription(nullptr), KcString());
    EXPECT_EQ(m_inventory->RuskTradeAdvice(nullptr), KcString());

    // A second trade wanting a category that holds the fuel.
    qcTrade* metals = Offer(1, 1, qcTrade::CC_Category, 1, 9);
    // Fuel is type 3, inside the bounds 3 to 4 of "metals", so the type wanted by one trade and
    // the category wanted by the other overlap.
    EXPECT_EQ(m_inventory->RuskTradeAdvice(fuel), KcHTMLParser::HTMLiseString("Wanted elsewhere.\n"));
    EXPECT_EQ(m_inventory->RuskTradeDescription(metals),
              KcHTMLParser::HTMLiseString("faction: the Navy\noffer: 1 x Silk\nwant: 9 x Metals\n\nNot enough.\n"));
    // Each item is followed by a comma and a space, and the last two characters are cut before the
    // full stop. With 5 of 9 metals nothing is listed, so the cut takes the colon and space of "We
    // give: " instead.
    EXPECT_EQ(m_inventory->RuskTradeAdvice(metals), KcHTMLParser::HTMLiseString("We give.\n\n"))
        << "no goods: the offer's text loses its last two characters";

    // A superset of one category matches goods of that category.
    m_inventory->RemoveTrade(metals);
    delete metals;
    m_inventory->Add(1, 1, false);
    qcTrade* silk = Offer(4, 1, qcTrade::CC_CargoType, 1, 1);
    // The other open trade wants fuel, which is not silk, so there is nothing to warn of.
    EXPECT_EQ(m_inventory->RuskTradeAdvice(silk), KcHTMLParser::HTMLiseString("Fine.\n"));
    Offer(4, 1, qcTrade::CC_SuperSet, 0, 1);
    EXPECT_EQ(m_inventory->RuskTradeAdvice(silk), KcHTMLParser::HTMLiseString("Wanted elsewhere.\n"));
    // With "metals" removed the list is fuel, silk, zeta, so position 2 is the superset trade just
    // offered.
    qcTrade* zeta = m_inventory->NthTrade(2);
    // Overlap is found in this direction too: the superset trade would use up the silk that the
    // silk trade wants.
    EXPECT_EQ(m_inventory->RuskTradeAdvice(zeta),
              KcHTMLParser::HTMLiseString("We give: 1 x Silk.\n\nWanted elsewhere.\n"));
    EXPECT_EQ(m_inventory->RuskTradeDescription(zeta),
              KcHTMLParser::HTMLiseString("faction: the Navy\noffer: 1 x Ore\nwant: 1 x Zeta\n\n"));
}

TEST_F(InventoryTradeTest, ATradeRecordKeepsItsFactionByAllegiance)
{
    qcTrade trade;
    EXPECT_EQ(trade.Offers(), -1);
    EXPECT_EQ(trade.Faction(), nullptr);
    trade.SetTrade(m_navy, 4, 2, qcTrade::CC_SuperSet, 1, 3, 5);
    const std::string bytes = Serialised(trade);
    KcTempFolder folder;
    folder.WriteBytes("trade", bytes);
    // Seven words: allegiance, number offered, type offered, class, number wanted, goods wanted,
    // offers. Each number comes before its type, the reverse of SetTrade's arguments.
    EXPECT_EQ(RunSupportScript("archive_reader.py", "'" + folder.Path("trade") + "' u32 i32 i32 i32 i32 i32 i32"),
              "3\n2\n4\n2\n3\n1\n5\nrest 0\n");
    qcTrade loaded;
    Deserialise(loaded, bytes);
    // Only allegiance 3 was saved; the load turns it back into a pointer through the factions
    // table, hence the very same object.
    EXPECT_EQ(loaded.Faction(), m_navy);
    EXPECT_EQ(Serialised(loaded), bytes);
    // With the navy gone from the factions table (as a load of a table
    // without it leaves it) the trade keeps its allegiance for the next.
    qcFactions::Instance()->Clean();
    EXPECT_NE(loaded.Faction(), nullptr);
    // Equal bytes mean that the allegiance is still written as 3 with the table emptied.
    EXPECT_EQ(Serialised(loaded), bytes);
    // Copied in this state, so the copy has to carry the kept allegiance over as well.
    qcTrade copy(loaded);
    EXPECT_EQ(Serialised(copy), bytes);
    copy.DecrementOffers();
    EXPECT_EQ(copy.Offers(), 4);
}
}  // namespace
