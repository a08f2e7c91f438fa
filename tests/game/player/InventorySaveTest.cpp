// The inventory's chunk of a saved game, read back by an independent reader.
#include <string>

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
using archive_testing::Word;

// Saves an inventory to bytes, checks their layout, loads them into a second inventory and
// compares the two by saving again. The fixture adds a factions table with one created faction,
// which trades name, and decodes saved bytes through a Python script, so the layout is not judged
// by the code that wrote it. The factions table is a singleton that every inventory here shares,
// and an inventory's chunk begins with it, so loading an inventory also loads the factions.
// Damaged chunks are loaded over a known state, which has to come out unchanged.
class InventorySaveTest : public InventoryTest
{
protected:
    InventorySaveTest()
    {
        // The table has to exist before a faction can be made in it, and the navy before a trade
        // names it. Allegiance 3 is the number the tests later look it up by.
        qcFactions::Create();
        m_navy = qcFactions::Instance()->CreateFaction("navy", 3);
    }
    // This body runs before the base destructor, so the inventory and its remaining trades are
    // destroyed after the factions they name.
    ~InventorySaveTest() override { qcFactions::Destroy(); }

    // Ore 0, fuel 2 and a laser 3 (type 1 a hole), a category over ore and a
    // superset over it.
    void DefineTypes(qcInventory& inventory)
    {
        Define({.m_type = 0, .m_key = "ore"}, inventory);
        // The only recyclable type here: one recycled unit is worth 5 manufacture units.
        Define({.m_type = 2, .m_key = "fuel", .m_can_recycle = true, .m_recycle_value = 5}, inventory);
        Define({.m_type = 3, .m_key = "laser", .m_player_system = true}, inventory);
    }

    // The script takes a path, so the bytes go through a file. The folder is a local so that it
    // lasts until the script has run.
    static std::string Decoded(const std::string& bytes)
    {
        KcTempFolder folder;
        folder.WriteBytes("chunk", bytes);
        return RunSupportScript("inventory_chunk.py", "'" + folder.Path("chunk") + "'");
    }
    // The decoded chunk after the faction records.
    static std::string DecodedInventory(const std::string& bytes)
    {
        const std::string decoded = Decoded(bytes);
        const std::size_t types = decoded.find("types ");
        // Without a "types " line the whole text is returned, so a failed comparison shows what
        // the script did print.
        return types == std::string::npos ? decoded : decoded.substr(types);
    }

    // Belongs to the factions table. Loading an inventory reloads that table, so after a load the
    // navy is looked up again by allegiance instead of through this pointer.
    qcFaction* m_navy = nullptr;
};

TEST_F(InventorySaveTest, TheChunkHoldsFactionsThenEveryFieldInOrder)
{
    qcInventory& inventory = *m_inventory;
    DefineTypes(inventory);
    // Index 1 leaves category 0 a hole, which is saved too, with bounds -1 -1.
    inventory.AddCargoCategory(1, "metals", "encyclopaedia_metals", 0, 0);
    inventory.AddCargoSuperSet(0, "zeta", "", 1, 1);
    inventory.Add(0, 6, true);
    inventory.Add(2, 2, false);
    // Takes fuel from 2 units to 1 and manufacture units from 0 to 5, both visible in the decoded
    // text.
    ASSERT_TRUE(inventory.Recycle(2, 1));
    inventory.AddTug();
    auto* category_trade = new qcTrade;
    // The arguments run: faction, type offered, how many, class wanted, number wanted of that
    // class, how many, offers. Offers of 0 means no limit and is stored as -1.
    category_trade->SetTrade(m_navy, 2, 2, qcTrade::CC_Category, 1, 4, 0);
    inventory.OfferTrade(category_trade);
    auto* type_trade = new qcTrade;
    // A trade without a faction is saved with allegiance 0.
    type_trade->SetTrade(nullptr, 0, 1, qcTrade::CC_CargoType, 2, 1, 2);
    inventory.OfferTrade(type_trade);

    const std::string bytes = Serialised(inventory);
    const std::string factions = Serialised(*qcFactions::Instance());
    ASSERT_EQ(bytes.substr(0, factions.size()), factions) << "the factions table first";
    // Three words follow the factions: 3 defined types, then type 0, then its units. The top bit
    // of the units word marks the type as new and the low 31 bits hold the count, so 6 new units
    // give 0x80000006.
    EXPECT_EQ(bytes.substr(factions.size(), 12), Word(3) + Word(0) + Word(0x80000006)) << "6 units, new";
    const std::string decoded = Decoded(bytes);
    std::size_t records = 0;
    // The first record may open the text, so only later searches ask for a line break before the
    // word.
    for (std::size_t at = decoded.find("faction "); at != std::string::npos; at = decoded.find("\nfaction ", at + 1)) {
        ++records;
    }
    EXPECT_EQ(records, 53u);
    EXPECT_NE(decoded.find("\nfaction 3 navy "), std::string::npos) << decoded;
    EXPECT_EQ(DecodedInventory(bytes), "types 3\n"
                                       "type 0 units 6 new 1\n"
                                       "type 2 units 1 new 0\n"
                                       "type 3 units 0 new 0\n"
                                       "categories 2\n"
                                       "category '' '' -1 -1\n"
                                       "category 'Metals' 'encyclopaedia_metals' 0 0\n"
                                       "supersets 1\n"
                                       "superset 'Zeta' '' 1 1\n"
                                       "manufacture 5\n"
                                       "trades 2\n"
                                       "trade faction 3 offered 2 of 2 class 1 wanted 4 of 1 offers -1\n"
                                       "trade faction 0 offered 1 of 0 class 0 wanted 1 of 2 offers 2\n"
                                       "ships 3\n"
                                       "rest 0\n");

    // Another inventory of the same types loads it whole: its own trades go,
    // its hierarchy stays.
    qcInventory loaded;
    // The chunk holds type numbers and units but no definitions, so the loading inventory needs
    // the same types beforehand.
    DefineTypes(loaded);
    loaded.AddCargoCategory(0, "goods", "", 2, 3);
    loaded.AddCargoSuperSet(0, "alpha", "", 0, 0);
    loaded.OfferTrade(new qcTrade);
    // Asked for before the load, while "Alpha" is the superset; the same name afterwards shows
    // that the load did not rebuild the hierarchy, though the superset is by then "Zeta".
    const KcString hierarchy = loaded.AlphabetisedCargo().Head()->m_value->m_name;
    Deserialise(loaded, bytes);
    EXPECT_EQ(Serialised(loaded), bytes);
    ASSERT_EQ(loaded.NumTrades(), 2);
    // The factions table was loaded too: the trade has the loaded navy.
    ASSERT_NE(loaded.NthTrade(0)->Faction(), nullptr);
    EXPECT_EQ(loaded.NthTrade(0)->Faction(), qcFactions::Instance()->FindFactionByAllegiance(3));
    EXPECT_EQ(loaded.NthTrade(0)->Faction()->Name(), KcString("navy"));
    EXPECT_EQ(loaded.NumberOfCargoType(0), 6);
    EXPECT_EQ(loaded.CargoCategoryNameKey(1), KcString("Metals"));
    // The first inventory's trades name no faction that the load deleted.
    const qcFaction* old_navy = category_trade->Faction();
    EXPECT_TRUE(!old_navy || old_navy == qcFactions::Instance()->FindFactionByAllegiance(3));
    // Describing the trade uses its faction, so a pointer to a deleted one would be followed here.
    EXPECT_NE(inventory.RuskTradeDescription(category_trade), KcString());
    ASSERT_EQ(loaded.AlphabetisedCargo().Count(), 1u);
    EXPECT_EQ(loaded.AlphabetisedCargo().Head()->m_value->m_name, hierarchy);
}

TEST_F(InventorySaveTest, ADamagedChunkChangesNothing)
{
    qcInventory& inventory = *m_inventory;
    DefineTypes(inventory);
    inventory.AddCargoCategory(0, "metals", "", 0, 0);
    inventory.Add(2, 4, false);
    auto* trade = new qcTrade;
    trade->SetTrade(m_navy, 2, 2, qcTrade::CC_CargoType, 0, 1, 3);
    inventory.OfferTrade(trade);
    const std::string bytes = Serialised(inventory);
    const std::string factions = Serialised(*qcFactions::Instance());

    qcInventory loaded;
    DefineTypes(loaded);
    // The target differs from the chunk in units and ships; were they equal, an unchanged result
    // would prove nothing.
    loaded.Add(0, 9, true);
    loaded.AddSeaWren();
    const std::string before = Serialised(loaded);
    ASSERT_NE(before, bytes);
    // Each cut leaves the factions whole and shortens only the inventory's part, from none of it
    // to all but the last byte.
    for (std::size_t cut = factions.size(); cut < bytes.size(); ++cut) {
        Deserialise(loaded, bytes.substr(0, cut));
        ASSERT_EQ(Serialised(loaded), before) << "cut at " << cut;
    }
    // Counts far beyond what follows.
    const std::string empty_tables = Word(0) + Word(0) + Word(0) + Word(0) + Word(0);
    // The three chunks overstate the types, the categories and the trades in turn. Manufacture
    // units are the fourth word, between supersets and trades, which is why the last chunk has
    // four zeros first.
    for (const std::string& chunk : {Word(0x10000000) + empty_tables, Word(0) + Word(0xFFFFFFF0) + empty_tables,
                                     Word(0) + Word(0) + Word(0) + Word(0) + Word(0xFFFFFFF0)}) {
        Deserialise(loaded, factions + chunk);
        EXPECT_EQ(Serialised(loaded), before);
    }

    // Stored types beyond the table, or negative, are passed over; a hole
    // keeps its units and stays undefined.
    Deserialise(loaded, factions + Word(4) + Word(0xFFFFFFFF) + Word(3) + Word(1) + Word(7) + Word(4000) + Word(5) +
                            Word(2) + Word(0x80000001) + empty_tables);
    // Of the four records, types -1 and 4000 are dropped, type 1's 7 units are not written back
    // because it is undefined, and type 2 gets 1 unit, new. Type 0 is absent from the chunk: its 9
    // units go to 0 but its new mark stays.
    EXPECT_EQ(DecodedInventory(Serialised(loaded)), "types 3\n"
                                                    "type 0 units 0 new 1\n"
                                                    "type 2 units 1 new 1\n"
                                                    "type 3 units 0 new 0\n"
                                                    "categories 0\n"
                                                    "supersets 0\n"
                                                    "manufacture 0\n"
                                                    "trades 0\n"
                                                    "ships 0\n"
                                                    "rest 0\n");
}
}  // namespace
