/*
 * Checks the qInventory natives on an inventory of seven cargo types whose quantities all differ,
 * so that a wrong type shows up as a wrong number. The fixture registers the types in the shared
 * qcInventory instance and then adds units, categories and a superset through the natives. The
 * tests cover counting, recycling and manufacture, ammunition, ship ownership and the filling of
 * list boxes. The last test runs without the fixture and looks at which natives create the
 * inventory when there is none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/gui/WindowManager.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/SimTesting.h"

namespace
{
using C = cNativeCaller;
using I = qcInventory;

// Copies the engine's list into a vector, so that whole lists can be compared and printed by the
// test library.
std::vector<unsigned> Values(const KcList<unsigned>& list)
{
    std::vector<unsigned> values;
    for (const unsigned value : list) {
        values.push_back(value);
    }
    return values;
}

// Types 0 to 6, type k holding k + 1 units, the even ones recyclable; types
// 0 to 3 in the category "goods", 4 to 6 in "metals", both in one superset.
// Types 5 and 6 are weapons' rounds, by either slash.
class InventoryPackageTest : public ::testing::Test
{
protected:
    InventoryPackageTest()
    {
        m_templates.Write("text/cargo_list.csv", "goods,Goods\nmetals,Metals\ntrade,Trade\n");
        I::Create();
        // Indexed by type. Type 3 has a template too, but outside the weapons folder, so it must
        // not pass for ammunition.
        const char* const templates[] = {"",
                                         "",
                                         "",
                                         "ini:/subsims/systems/player/drive",
                                         "",
                                         "ini:/sims/weapons/bullet",
                                         "ini:\\sims\\weapons\\shell"};
        for (int type = 0; type < 7; ++type) {
            // The same figures apply to every type, which keeps the sums below simple: a unit is
            // worth 2 and recycles into 3 manufacture units.
            auto* cargo = new qcCargo(type, "goods", true, 2, true, 1, type % 2 == 0, 3, templates[type], "", false);
            EXPECT_TRUE(I::Instance()->AddCargoType(*cargo));
            m_natives.Call("Add", {C::Int(type), C::Int(type + 1)});
        }
        m_natives.Call("CreateCargoCategory",
                       {C::Int(0), m_natives.Text("goods"), m_natives.Text(""), C::Int(0), C::Int(3)});
        // The range is given backwards, 6 to 4, and must still cover three types with 4 as the
        // first of them.
        m_natives.Call("CreateCargoCategory",
                       {C::Int(1), m_natives.Text("metals"), m_natives.Text(""), C::Int(6), C::Int(4)});
        m_natives.Call("CreateCargoSuperSet",
                       {C::Int(0), m_natives.Text("trade"), m_natives.Text(""), C::Int(0), C::Int(1)});
    }
    ~InventoryPackageTest() override
    {
        I::Destroy();
        KPurgeTestResources();
    }

    int Int(const char* native, std::initializer_list<KtQuillValue> args = {})
    {
        return m_natives.Call(native, args).m_int;
    }

    KcTemplateFolder m_templates;
    cNativeCaller m_natives{"qInventory"};
};

TEST_F(InventoryPackageTest, TheNthOwnedTypeIsTheSecondArgumentOfTheInventoryQuery)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 51u);
    EXPECT_EQ(Int("NumTypesInInventory"), 7);
    // The 5 lands in the first argument, which does not select the type. The missing second
    // argument reads as 0, so the answer is the single unit of type 0.
    EXPECT_EQ(Int("QuantityOfNthTypeInInventory", {C::Int(5)}), 1) << "the 0th";
    // With 5 in second place the query reaches type 5, which holds 6 units. An index of 9, past
    // the seven owned types, gives 0.
    EXPECT_EQ(Int("QuantityOfNthTypeInInventory", {C::Int(0), C::Int(5)}), 6) << "the fifth";
    EXPECT_EQ(Int("QuantityOfNthTypeInInventory", {C::Int(3), C::Int(9)}), 0);
    EXPECT_EQ(Int("NumTypesInCategory", {C::Int(1)}), 3);
    // Entry 0 of the metals is type 4, which holds 5 units.
    EXPECT_EQ(Int("QuantityOfNthTypeInCategory", {C::Int(1), C::Int(0)}), 5);
    EXPECT_EQ(Int("NumTypesInSuperSet", {C::Int(0)}), 7);
    EXPECT_EQ(Int("NumberOfCargoInCategory", {C::Int(0)}), 1 + 2 + 3 + 4);
    // Of types 0 to 3 only the even ones are recyclable: type 0 with 1 unit and type 2 with 3.
    EXPECT_EQ(Int("NumberOfRecyclableCargoInCategory", {C::Int(0)}), 1 + 3);
    EXPECT_EQ(Int("NumberOfCargoInSuperSet", {C::Int(0)}), 28);
    EXPECT_EQ(Int("CategoryContaining", {C::Int(5)}), 1);
    EXPECT_EQ(Int("SuperSetContaining", {C::Int(5)}), 0) << "by the type's category";
    // Type 9 is unknown. The answer is -1, since 0 is a valid superset.
    EXPECT_EQ(Int("SuperSetContaining", {C::Int(9)}), -1);
    EXPECT_EQ(Int("TotalWorth"), 2 * 28);
    // Recycles the whole stock of type 4: 5 units at 3 each give the 15 manufacture units read
    // next.
    EXPECT_EQ(m_natives.Call("Recycle", {C::Int(4), C::Int(5)}).m_unsigned, 1u);
    EXPECT_EQ(Int("ManufactureUnits"), 15);
    // Type 1 began with 2 units, so making 15 more gives 17.
    EXPECT_EQ(m_natives.Call("Manufacture", {C::Int(1), C::Int(15)}).m_unsigned, 1u);
    EXPECT_EQ(Int("NumberOfCargoType", {C::Int(1)}), 17);
    // Asking for one more than is held is refused outright and takes nothing, as the removal of
    // the full 17 right after it shows.
    EXPECT_EQ(m_natives.Call("Remove", {C::Int(1), C::Int(18)}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("Remove", {C::Int(1), C::Int(17)}).m_unsigned, 1u);
    EXPECT_EQ(m_natives.Call("Add", {C::Int(99), C::Int(1)}).m_unsigned, 0u) << "no result for an unknown type";
}

TEST_F(InventoryPackageTest, AmmunitionIsATemplateUnderWeaponsByEitherSlash)
{
    const struct
    {
        // Besides the two rounds the cases cover a template elsewhere, an empty template, and
        // numbers above and below the known types.
        int m_type;
        unsigned m_ammo;
    } cases[] = {{5, 1}, {6, 1}, {3, 0}, {0, 0}, {99, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_natives.Call("IsPieceOfAmmo", {C::Int(c.m_type)}).m_unsigned, c.m_ammo) << c.m_type;
    }
}

TEST_F(InventoryPackageTest, EachShipBitIsSetAndClearedAlone)
{
    const char* const ships[] = {"CommandSection", "Tug", "FastAttackShip", "HeavyCorvette", "SeaWren"};
    // Builds the native's name from a prefix and the ship, "GotTug" for example, and returns one
    // flag per ship in the order of the array.
    auto owned = [&] {
        std::vector<unsigned> bits;
        for (const char* ship : ships) {
            bits.push_back(m_natives.Call(("Got" + std::string(ship)).c_str()).m_unsigned);
        }
        return bits;
    };
    const std::vector<unsigned> none = {0, 0, 0, 0, 0};
    // A new inventory already owns the command section, so it is removed first to start from
    // nothing owned.
    m_natives.Call("RemoveCommandSection");
    ASSERT_EQ(owned(), none);
    for (unsigned k = 0; k < 5; ++k) {
        m_natives.Call(("Add" + std::string(ships[k])).c_str());
        // Adding twice and removing once must end with the ship gone: ownership is a flag, neither
        // a count nor a toggle.
        m_natives.Call(("Add" + std::string(ships[k])).c_str());
        std::vector<unsigned> one = none;
        one[k] = 1;
        EXPECT_EQ(owned(), one) << ships[k];
        m_natives.Call(("Remove" + std::string(ships[k])).c_str());
        EXPECT_EQ(owned(), none) << ships[k];
    }
    // The loop never holds two ships at once, so this pair checks that removing one leaves the
    // other in place.
    m_natives.Call("AddSeaWren");
    m_natives.Call("AddTug");
    m_natives.Call("RemoveSeaWren");
    EXPECT_TRUE(I::Instance()->GotTug());
    EXPECT_FALSE(I::Instance()->GotSeaWren());
}

// The rows list is the script's own object, filled in place after what it
// held; a header row stands as 0.
TEST_F(InventoryPackageTest, TheListBoxFillsWriteIntoTheScriptsOwnList)
{
    KcWindowManager manager(nullptr, "", KcColour(1.0f, 1.0f, 1.0f));
    auto* box = new KcListBox(&manager);
    box->Set(nullptr, {0, 0, 560, 400}, KcListBox::SELECT_SINGLE, {});
    KcRegistry::Instance().FinishInstanceRegistration();
    // m_flag matters only to FillInventoryListBox, where true leaves no cargo rows. The recycling
    // fill lists just the even, recyclable types.
    const struct
    {
        const char* m_native;
        bool m_flag;
        std::vector<int> m_types;
    } cases[] = {{"FillInventoryListBox", false, {0, 1, 2, 3, 4, 5, 6}},
                 {"FillInventoryListBox", true, {}},
                 {"FillRecyclingListBox", false, {0, 2, 4, 6}},
                 {"FillAddCargoListBox", false, {0, 1, 2, 3, 4, 5, 6}}};
    for (const auto& c : cases) {
        // The 7 is put in beforehand as a marker, to show that a fill appends to the list and does
        // not replace its content.
        const KtQuillValue rows = m_natives.List({7});
        const bool inventory = std::string(c.m_native) == "FillInventoryListBox";
        // FillInventoryListBox takes a flag between the box and the list while the other two do
        // not, so the list's position depends on the native.
        auto fill = [&](unsigned box_id) {
            if (inventory) {
                m_natives.Call(c.m_native, {C::Id(box_id), C::Int(c.m_flag), rows});
            } else {
                m_natives.Call(c.m_native, {C::Id(box_id), rows});
            }
        };
        fill(0);
        const KcScriptList* list = KcScriptList::Find(rows.m_handle);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Values(list->List()), std::vector<unsigned>{7}) << "no list box, no rows";
        fill(box->ID());
        std::vector<unsigned> cargo;
        for (const unsigned id : Values(list->List())) {
            // The marker and the zeros of header rows do not cast to cargo and drop out here,
            // which leaves the types that got a row.
            if (const qcCargo* type = KObjectCast<qcCargo>(id)) {
                cargo.push_back(static_cast<unsigned>(type->Type()));
            }
        }
        std::vector<unsigned> expected(c.m_types.begin(), c.m_types.end());
        // Sorted because this check is about which types appear and not about the order of their
        // rows.
        std::sort(cargo.begin(), cargo.end());
        EXPECT_EQ(cargo, expected) << c.m_native << " " << c.m_flag;
        // The list gains one entry per row, headers included, on top of the marker. Every case
        // starts with a new list, so rows left in the box from the case before would break the
        // equality.
        EXPECT_EQ(list->List().Count(), 1 + box->NumEntries()) << c.m_native;
        EXPECT_EQ(Values(list->List()).front(), 7u) << "what the list held stays first";
        m_natives.Call("ResetWindows");
    }
    m_natives.Call("FillInventoryListBox", {C::Id(box->ID())});
    // Ten rows for seven cargo types leave three for headers, in line with two categories and one
    // superset.
    EXPECT_EQ(box->NumEntries(), 10u) << "without a list the rows are kept nowhere";
    m_natives.Call("ResetWindows");
    delete box;
}

TEST(InventoryPackageWithoutInventoryTest, CountingCargoTypesMakesTheInventory)
{
    cNativeCaller natives("qInventory");
    // Needs the instance to be gone, which the fixture's destructor sees to after each of its
    // tests.
    ASSERT_EQ(I::Instance(), nullptr);
    // These queries answer 0 and must not create an inventory as a side effect; AddTug below must
    // not create one either.
    for (const char* native : {"TotalWorth", "GotCommandSection", "NumTypesInInventory"}) {
        EXPECT_EQ(natives.Call(native).m_unsigned, 0u) << native;
    }
    natives.Call("AddTug");
    EXPECT_EQ(I::Instance(), nullptr);
    // This query does create the inventory. It has no cargo types yet, but it owns the command
    // section, which read as 0 before.
    EXPECT_EQ(natives.Call("NumberOfCargoTypes").m_int, 0);
    ASSERT_NE(I::Instance(), nullptr);
    EXPECT_EQ(natives.Call("GotCommandSection").m_unsigned, 1u);
    I::Destroy();
    // Counting a single type creates the inventory as well, even though the type is unknown and
    // the count is 0.
    EXPECT_EQ(natives.Call("NumberOfCargoType", {C::Int(2)}).m_int, 0);
    EXPECT_NE(I::Instance(), nullptr);
    // Removes the instance made by the query above, so that nothing shared is left behind for
    // later tests.
    I::Destroy();
    KPurgeTestResources();
}
}  // namespace
