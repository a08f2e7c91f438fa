// The test tree's table of the sample act's cargo on the sample universe's texts: the cargo
// types with fixed roles, three categories, two supersets and a trade by
// each faction, kept through a saved game.
#include <filesystem>
#include <string>

#include "engine/resources/HTMLParser.h"
#include "engine/resources/INIFile.h"
#include "game/player/InventoryTesting.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"
#include "support/ArchiveTesting.h"
#include "support/CargoTable.h"

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;

class CargoTableTest : public InventoryTest
{
protected:
    CargoTableTest()
    {
        const std::filesystem::path resource = std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource";
        for (const char* file : {"text/cargo_list.csv", "text/cargo_list_addendum.csv", "text/faction_names.csv"}) {
            std::filesystem::copy_file(resource / file, m_folder.Folder().Path(file),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        KcLocalisedText::Instance().Remove("csv:/text/faction_names");
        qcFactions::Create();
        qcFactions::Instance()->CreateFaction("navy", 1);
        qcFactions::Instance()->CreateFaction("raiders", 2);
        NewSession();
    }
    ~CargoTableTest() override { qcFactions::Destroy(); }

    void NewSession()
    {
        qcInventory::Destroy();
        m_inventory = qcInventory::Create();
        ASSERT_TRUE(MakeTableCargo());
    }
};

TEST_F(CargoTableTest, TheTableGivesTheFixedRoleTypesCategoriesAndTradesOfBothFactions)
{
    qcInventory& inventory = *m_inventory;
    EXPECT_EQ(inventory.FindCargoType(474)->Name(), KcString("Turret fighter"));
    EXPECT_EQ(inventory.FindCargoType(475)->Name(), KcString("Remote fighter"));
    EXPECT_EQ(inventory.FindCargoType(555)->Name(), KcString("Weapon-linking hardware"));
    EXPECT_TRUE(inventory.FindCargoType(555)->PlayerSystem());
    EXPECT_EQ(inventory.FindCargoType(234)->Name(), KcString("Dock-on auto turret"));
    EXPECT_TRUE(inventory.CanSatisfyTrade(inventory.NthTrade(1)));
    EXPECT_EQ(inventory.CategoryContaining(475), 1);
    EXPECT_EQ(inventory.SuperSetContaining(2), 1);
    ASSERT_EQ(inventory.AlphabetisedCargo().Count(), 2u);
    EXPECT_EQ(inventory.AlphabetisedCargo().Head()->m_value->m_name, KcString("Ship equipment"));
    ASSERT_EQ(inventory.NumTrades(), 2);
    EXPECT_EQ(inventory.NthTrade(0)->Faction()->Allegiance(), 1);
    EXPECT_EQ(inventory.NthTrade(1)->Faction()->Allegiance(), 2);

    // Every key the table names has its text.
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        if (const qcCargo* cargo = inventory.FindCargoType(type)) {
            EXPECT_EQ(std::string(cargo->Name().CString()).find("cargo_"), std::string::npos) << type;
        }
    }
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(std::string(inventory.CargoCategoryNameKey(index).CString()).find("cargo_"), std::string::npos);
    }
    // The raiders want medicine, which the navy's category trade wants too.
    EXPECT_EQ(inventory.RuskTradeAdvice(inventory.NthTrade(1)),
              KcHTMLParser::HTMLiseString("Other trades want these goods too.\n"));

    // The navy's trade takes the cheapest goods: all the water, then ore.
    ASSERT_TRUE(inventory.PerformCargoTrade(inventory.NthTrade(0)));
    EXPECT_EQ(inventory.NumberOfCargoType(11), 0);
    EXPECT_EQ(inventory.NumberOfCargoType(10), 22);
    EXPECT_EQ(inventory.NumberOfCargoType(555), 1);

    // A new session of the same table loads what this one saved.
    const std::string bytes = Serialised(inventory);
    NewSession();
    Deserialise(*m_inventory, bytes);
    EXPECT_EQ(Serialised(*m_inventory), bytes);
    EXPECT_EQ(m_inventory->NumberOfCargoType(10), 22);
}

TEST_F(CargoTableTest, AnEntryTheInventoryRefusesStopsTheTable)
{
    KcINIFile table;
    ASSERT_TRUE(LoadCargoTable(table));
    table.SetValue("Categories", "last", 0, 13);
    qcInventory::Destroy();
    m_inventory = qcInventory::Create();
    EXPECT_FALSE(MakeCargoFromTable(table)) << "type 13 does not exist";
    EXPECT_FALSE(m_inventory->DoesCargoSuperSetExist(0));
    EXPECT_EQ(m_inventory->NumTrades(), 0);
}
}  // namespace
