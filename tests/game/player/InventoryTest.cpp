// The inventory's table of cargo types and units, its categories, supersets
// and alphabetised hierarchy.
#include <string>
#include <vector>

#include "game/player/InventoryTesting.h"

namespace
{
// Drives the inventory's counts and lookups through small tables of types: units, recycling and
// manufacture, blueprints, names and templates, categories, supersets and the sorted hierarchy.
// Definitions have to come in order, because a category is accepted only when every type in its
// bounds exists and a superset only when its categories do. Units are added afterwards and read
// back by type, category or superset. The hierarchy keeps the form it had when first asked for, so
// definitions meant to appear in it come before that call.
TEST_F(InventoryTest, UnitsChangeOnlyWithinTheirBounds)
{
    Define({.m_type = 1, .m_key = "ore", .m_value = 5, .m_can_recycle = true, .m_recycle_value = 3});
    Define({.m_type = 2, .m_key = "laser", .m_can_recycle = true, .m_recycle_value = 7, .m_player_system = true});
    Define({.m_type = 3, .m_key = "probe", .m_can_manufacture = true, .m_manufacture_value = 4});
    qcInventory& inventory = *m_inventory;
    ASSERT_TRUE(inventory.Add(1, 4, false));
    ASSERT_TRUE(inventory.Add(2, 1, false));

    // A refused removal takes nothing, not even the 4 units that are there.
    EXPECT_FALSE(inventory.Remove(1, 5)) << "one more than owned";
    EXPECT_EQ(inventory.NumberOfCargoType(1), 4);
    EXPECT_TRUE(inventory.Remove(1, 4)) << "exactly what is owned";
    EXPECT_EQ(inventory.NumberOfCargoType(1), 0);
    EXPECT_TRUE(inventory.Remove(1, 0));

    EXPECT_TRUE(inventory.Add(40, 0, true)) << "nothing added to a type nobody defined";
    EXPECT_FALSE(inventory.Add(40, 1, true));
    EXPECT_EQ(inventory.NumberOfCargoType(40), 0);
    // The refused type 40 did not grow the table: with 3 as the highest number it has 4 slots, the
    // undefined type 0 included.
    EXPECT_EQ(inventory.NumberOfCargoTypes(), 4) << "the table holds the highest number";
    ASSERT_TRUE(inventory.Add(1, 4, false));
    // A negative amount takes units away: 4 - 3 leaves 1, and 2 fewer would make -1, so the next
    // call is refused.
    EXPECT_TRUE(inventory.Add(1, -3, false));
    EXPECT_FALSE(inventory.Add(1, -2, false)) << "units never go below zero";
    EXPECT_EQ(inventory.NumberOfCargoType(1), 1);
    // 1 + 0x7FFFFFFF needs a 32nd bit, which a saved units word uses for the new mark.
    EXPECT_FALSE(inventory.Add(1, 0x7FFFFFFF, false)) << "units stay within 31 bits";
    // One ore at 5 and one laser at 1 make 6; a player system counts towards the worth.
    EXPECT_EQ(inventory.TotalWorth(), 5 * 1 + 1 * 1);

    // A fitted system is recycled, though it is not offered as recyclable.
    EXPECT_FALSE(inventory.RecyclableCargo(2));
    EXPECT_TRUE(inventory.RecyclableCargo(1));
    EXPECT_TRUE(inventory.Recycle(2, 1));
    EXPECT_EQ(inventory.ManufactureUnits(), 7);
    EXPECT_FALSE(inventory.Recycle(1, 2)) << "only one left";
    // Whether the type can be recycled matters even for 0 units, unlike Remove, which accepts 0.
    EXPECT_FALSE(inventory.Recycle(3, 0)) << "probes cannot be recycled";
    EXPECT_TRUE(inventory.Recycle(1, 1));
    // The laser gave 7 and the last ore 3.
    EXPECT_EQ(inventory.ManufactureUnits(), 10);

    EXPECT_FALSE(inventory.Manufacture(3, 3)) << "costs 12 of 10";
    EXPECT_FALSE(inventory.Manufacture(1, 1)) << "ore cannot be made";
    // Two more ore at 3 each raise 10 to 16, the exact price of 4 probes at 4.
    ASSERT_TRUE(inventory.Add(1, 2, false));
    ASSERT_TRUE(inventory.Recycle(1, 2));
    ASSERT_EQ(inventory.ManufactureUnits(), 16);
    EXPECT_TRUE(inventory.Manufacture(3, 4)) << "costs exactly what is held";
    EXPECT_EQ(inventory.ManufactureUnits(), 0);
    EXPECT_EQ(inventory.NumberOfCargoType(3), 4);
}

TEST_F(InventoryTest, BlueprintsNeedOneUnitOfTheirType)
{
    Define({.m_type = 0, .m_key = "laser", .m_player_system = true});
    Define({.m_type = 1, .m_key = "probe"});
    EXPECT_FALSE(m_inventory->GotBlueprints(0));
    // Ties the laser's blueprints to type 1, the probe. The link alone is not enough while no
    // probe is owned.
    m_inventory->SetBlueprintsForCargo(0, 1);
    EXPECT_FALSE(m_inventory->GotBlueprints(0));
    m_inventory->Add(1, 1, false);
    EXPECT_TRUE(m_inventory->GotBlueprints(0));
    // Type 7 is undefined, yet the link is replaced, so the probe still owned no longer counts.
    m_inventory->SetBlueprintsForCargo(0, 7);
    EXPECT_FALSE(m_inventory->GotBlueprints(0)) << "replaced by a type nobody owns";
}

TEST_F(InventoryTest, TypesAreFoundByNameAndTemplate)
{
    // Types 2 and 5 share both name and template, so the two searches show which end each prefers.
    // The numbers between are left as holes.
    Define({.m_type = 2, .m_key = "ore", .m_template = "ini:/subsims/ore"});
    Define({.m_type = 5, .m_key = "ore", .m_template = "ini:/subsims/ore"});
    Define({.m_type = 7, .m_key = "fuel"});
    qcInventory& inventory = *m_inventory;
    EXPECT_EQ(inventory.FindCargoType(7)->Name(), KcString("Fuel"));
    EXPECT_EQ(inventory.FindCargoType(3), nullptr) << "a hole";
    EXPECT_EQ(inventory.FindCargoType(-1), nullptr);
    EXPECT_EQ(inventory.FindCargoType(8), nullptr);
    EXPECT_EQ(inventory.CargoTypeFromName("Ore"), 5) << "the highest of that name";
    EXPECT_EQ(inventory.CargoTypeFromName("Gold"), 0) << "none: the same as type 0";
    EXPECT_EQ(inventory.CargoTypeFromShipSystemTemplate("ini:/subsims/ore"), 2) << "the lowest";
    EXPECT_EQ(inventory.CargoTypeFromShipSystemTemplate(""), -1);
    EXPECT_EQ(inventory.CargoTypeFromShipSystemTemplate("ini:/subsims/fuel"), -1);

    // Define hands its cargo over and does not delete it, but a refused cargo stays with the
    // caller, hence the delete below. The two refused after it can live on the stack for the same
    // reason.
    auto* taken = new qcCargo(7, "spice", true, 1, false, 0, false, 0, "", "", false);
    EXPECT_FALSE(inventory.AddCargoType(*taken)) << "the number is defined";
    EXPECT_EQ(inventory.FindCargoType(7)->Name(), KcString("Fuel"));
    delete taken;
    qcCargo beyond(qcInventory::largest_cargo_type + 1, "spice", true, 1, false, 0, false, 0, "", "", false);
    EXPECT_FALSE(inventory.AddCargoType(beyond));
    qcCargo made_by_name;
    EXPECT_FALSE(inventory.AddCargoType(made_by_name)) << "no number yet";
    // Still 8 slots for a highest type of 7: none of the refused cargoes changed the table.
    EXPECT_EQ(inventory.NumberOfCargoTypes(), 8);
}

TEST_F(InventoryTest, CategoriesCoverTheirOrderedBoundsWhenEveryTypeExists)
{
    // Type 11 is left out so that bounds reaching across it can be refused.
    for (int type = 0; type <= 12; ++type) {
        if (type != 11) {
            Define({.m_type = type, .m_key = "ore", .m_can_recycle = true, .m_recycle_value = 1});
        }
    }
    qcInventory& inventory = *m_inventory;
    // The bounds are given high first and are put in order: the category covers 3 to 9, both ends
    // included.
    inventory.AddCargoCategory(5, "metals", "encyclopaedia_metals", 9, 3);
    EXPECT_EQ(inventory.CategoryContaining(3), 5);
    EXPECT_EQ(inventory.CategoryContaining(9), 5);
    EXPECT_EQ(inventory.CategoryContaining(10), -1);
    EXPECT_EQ(inventory.CargoCategoryNameKey(5), KcString("Metals"));
    EXPECT_EQ(inventory.CargoCategoryEncyclopaediaIndex(5), KcString("encyclopaedia_metals"));
    EXPECT_EQ(inventory.CargoCategoryFromName("Metals"), 5);
    EXPECT_EQ(inventory.CargoCategoryFromName("Gold"), 0);
    inventory.AddCargoCategory(6, "goods", "", 10, 12);
    EXPECT_FALSE(inventory.DoesCargoCategoryExist(6)) << "type 11 is missing";
    inventory.AddCargoCategory(7, "goods", "", 12, 8);
    EXPECT_FALSE(inventory.DoesCargoCategoryExist(7)) << "reversed, and type 11 is missing";

    // Holes below the category exist, with bounds -1 and nothing in them.
    EXPECT_TRUE(inventory.DoesCargoCategoryExist(0));
    EXPECT_EQ(inventory.CargoCategoryNameKey(0), KcString());
    EXPECT_EQ(inventory.CargoCategoryNameKey(6), KcString());
    // The hole's bounds are -1, not 0, so units of type 0 are not counted in category 0.
    inventory.Add(0, 3, false);
    EXPECT_EQ(inventory.NumberOfCargoInCategory(0), 0);
    inventory.Add(4, 2, false);
    inventory.Add(9, 5, false);
    // 2 units of type 4 and 5 of type 9.
    EXPECT_EQ(inventory.NumberOfCargoInCategory(5), 7);
    EXPECT_EQ(inventory.NumberOfRecyclableCargoInCategory(5), 7);
    EXPECT_EQ(inventory.NumberOfCargoInCategory(6), 0) << "outside the table";

    // A category index and the range its drawn types have to fall in; -1 to -1 means that no type
    // may come back.
    struct sDraw
    {
        int m_index;
        int m_lowest;
        int m_highest;
    };
    for (const sDraw& draw : {sDraw{5, 3, 9}, sDraw{0, -1, -1}, sDraw{6, -1, -1}, sDraw{-1, -1, -1}}) {
        // The type drawn may differ from call to call, so many draws are checked against the range
        // and none against a fixed type.
        for (int i = 0; i < 50; ++i) {
            const int type = inventory.CargoTypeFromCategoryIndex(draw.m_index);
            EXPECT_GE(type, draw.m_lowest) << draw.m_index;
            EXPECT_LE(type, draw.m_highest) << draw.m_index;
        }
    }

    // The whole inventory counts every owned type; other kinds type 0 alone.
    EXPECT_EQ(inventory.NumTypesPlayerOwns(qcInventory::ST_Inventory, -1), 3);
    // Positions count owned types only, in number order: 0, 4 and 9 are owned, so position 1 is
    // type 4 with 2 units and position 3 is past the end.
    EXPECT_EQ(inventory.QuantityOfNthTypePlayerOwns(qcInventory::ST_Inventory, -1, 1), 2);
    EXPECT_EQ(inventory.QuantityOfNthTypePlayerOwns(qcInventory::ST_Inventory, -1, 3), 0);
    EXPECT_EQ(inventory.NumTypesPlayerOwns(qcInventory::ST_Category, 5), 2);
    // Within category 5 the owned types are 4 and 9, so position 1 is now type 9.
    EXPECT_EQ(inventory.QuantityOfNthTypePlayerOwns(qcInventory::ST_Category, 5, 1), 5);
    EXPECT_EQ(inventory.NumTypesPlayerOwns(7, 5), 1);
    EXPECT_EQ(inventory.QuantityOfNthTypePlayerOwns(0, 5, 0), 3);
    inventory.Remove(0, 3);
    EXPECT_EQ(inventory.NumTypesPlayerOwns(7, 5), 0);
}

TEST_F(InventoryTest, SupersetsSpanExistingCategories)
{
    for (int type = 0; type <= 5; ++type) {
        Define({.m_type = type, .m_key = "ore"});
    }
    qcInventory& inventory = *m_inventory;
    inventory.AddCargoCategory(0, "metals", "", 0, 2);
    // Shares type 2 with category 0, so that counting units and listing types can be told apart.
    inventory.AddCargoCategory(1, "goods", "", 2, 4);
    inventory.AddCargoCategory(2, "fuel", "", 5, 5);
    // Category bounds are put in order as well: 1 and 0 cover categories 0 and 1.
    inventory.AddCargoSuperSet(0, "zeta", "encyclopaedia_zeta", 1, 0);
    inventory.AddCargoSuperSet(1, "alpha", "", 2, 3);
    EXPECT_FALSE(inventory.DoesCargoSuperSetExist(1)) << "category 3 does not exist";
    EXPECT_EQ(inventory.CargoSuperSetNameKey(0), KcString("Zeta"));
    EXPECT_EQ(inventory.CargoSuperSetEncyclopaediaIndex(0), KcString("encyclopaedia_zeta"));
    EXPECT_EQ(inventory.CargoSupertypeFromName("Zeta"), 0);
    EXPECT_EQ(inventory.SuperSetContaining(1), 0);
    EXPECT_EQ(inventory.SuperSetContaining(2), -1);
    // Units are the type number plus one: 1, 3, 5 and 6 for types 0, 2, 4 and 5.
    for (const int type : {0, 2, 4, 5}) {
        inventory.Add(type, type + 1, false);
    }
    // Category 0 holds 1 + 3 and category 1 holds 3 + 5, in all 12. Type 5 belongs to category 2,
    // outside the superset.
    EXPECT_EQ(inventory.NumberOfCargoInSuperSet(0), 1 + 3 + 3 + 5) << "type 2 counts in both categories";
    // Its types, each once, in category order: 0 1 2 3 4.
    EXPECT_EQ(inventory.NumTypesPlayerOwns(qcInventory::ST_SuperSet, 0), 3);
    // The owned types are 0, 2 and 4, with type 2 listed once, so position 2 is type 4 with 5
    // units.
    EXPECT_EQ(inventory.QuantityOfNthTypePlayerOwns(qcInventory::ST_SuperSet, 0, 2), 5);
    for (int i = 0; i < 50; ++i) {
        const int type = inventory.CargoTypeFromSupertypeIndex(0);
        EXPECT_GE(type, 0);
        EXPECT_LE(type, 4);
    }
    EXPECT_EQ(inventory.CargoTypeFromSupertypeIndex(1), -1);
}

// The hierarchy as "name(index)" lines, children indented.
std::string Hierarchy(const KcList<qcInventory::sAlphabetisedEntry*>& entries, const std::string& indent = "")
{
    std::string text;
    for (const qcInventory::sAlphabetisedEntry* entry : entries) {
        text += indent + entry->m_name.CString() + "(" + std::to_string(entry->m_index) + ")\n";
        // One more space per level: categories stand one in from their superset and types two in.
        // Entries without children end the recursion.
        text += Hierarchy(entry->m_children, indent + " ");
    }
    return text;
}

TEST_F(InventoryTest, TheHierarchyOrdersSupersetsByCaseAndTheRestRegardless)
{
    DefineGoods({"zinc", "mango", "apple", "ore"});
    qcInventory& inventory = *m_inventory;
    inventory.AddCargoCategory(0, "beta_goods", "", 0, 2);
    // Index 2 leaves category 1 a hole inside the superset over 0 to 2; the hole gets no entry in
    // the hierarchy.
    inventory.AddCargoCategory(2, "alpha_goods", "", 3, 3);
    inventory.AddCargoSuperSet(0, "zeta", "", 0, 2);
    inventory.AddCargoSuperSet(1, "alpha", "", 2, 2);
    inventory.AddCargoSuperSet(2, "beta", "", 2, 2);
    // Adding superset 0 a second time lists it twice, which is why the expected text has two equal
    // "Zeta" blocks.
    inventory.AddCargoSuperSet(0, "zeta", "", 0, 2);
    const std::string alpha = " Alpha goods(2)\n  Ore(3)\n";
    const std::string both = alpha + " beta goods(0)\n  Apple(2)\n  mango(1)\n  zinc(0)\n";
    // Supersets compare by character code, where capitals precede small letters: Beta, Zeta,
    // alpha. Categories and types ignore case, so "beta goods" follows "Alpha goods" and "mango"
    // stands between "Apple" and "zinc".
    EXPECT_EQ(Hierarchy(inventory.AlphabetisedCargo()),
              "Beta(2)\n" + alpha + "Zeta(0)\n" + both + "Zeta(0)\n" + both + "alpha(1)\n" + alpha);

    // Later changes leave the hierarchy as it was built.
    Define({.m_type = 4, .m_key = "fuel"});
    // Adds category 2 again under another name and over the new type 4; neither change shows in
    // the hierarchy already built.
    inventory.AddCargoCategory(2, "metals", "", 3, 4);
    EXPECT_EQ(Hierarchy(inventory.AlphabetisedCargo()),
              "Beta(2)\n" + alpha + "Zeta(0)\n" + both + "Zeta(0)\n" + both + "alpha(1)\n" + alpha);
}

// Names equal but for case are neither less nor greater: they keep the order
// they were made in, types by number and categories by index.
TEST_F(InventoryTest, NamesEqualButForCaseKeepTheirOrder)
{
    // The texts of types 0 to 3 are "Ore", "ore", "Ore", "ore", so a sort that told case apart
    // would group 0 with 2 and 1 with 3.
    DefineGoods({"ore", "raw_ore", "ore", "raw_ore", "apple"});
    qcInventory& inventory = *m_inventory;
    inventory.AddCargoCategory(0, "metals", "", 0, 3);
    inventory.AddCargoCategory(1, "metal_goods", "", 4, 4);
    inventory.AddCargoCategory(2, "metals", "", 1, 1);
    inventory.AddCargoSuperSet(0, "zeta", "", 0, 2);
    // Types stay at 0, 1, 2, 3 and categories at 0, 1, 2, so the sort has to be stable. Type 1
    // lies in two categories and appears under both.
    EXPECT_EQ(Hierarchy(inventory.AlphabetisedCargo()), "Zeta(0)\n"
                                                        " Metals(0)\n  Ore(0)\n  ore(1)\n  Ore(2)\n  ore(3)\n"
                                                        " METALS(1)\n  Apple(4)\n"
                                                        " Metals(2)\n  ore(1)\n");
}
}  // namespace
