/*
 * Checks the qCargo natives, which create cargo types in the player's inventory and read or change
 * their fields. The first Create call brings the inventory into being, and later calls find types
 * by number and then work on the returned handle. The inventory is shared through a static
 * instance, so the fixture destroys it after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/SimTesting.h"

namespace
{
using C = cNativeCaller;
using I = qcInventory;

class CargoPackageTest : public ::testing::Test
{
protected:
    CargoPackageTest() { m_templates.Write("text/cargo_list.csv", "ore,Ore\nfuel,Fuel\n"); }
    ~CargoPackageTest() override
    {
        // Runs before the members are destroyed. Without it the next test would start with an
        // inventory, and the check that none exists before the first Create would fail.
        I::Destroy();
        KPurgeTestResources();
    }

    // Type, name key, knows, value, manufacture, its value, recycle, its
    // value, template, encyclopaedia entry, player system.
    void Create(int type, const char* key, int value, bool flags)
    {
        // The three values are consecutive and the recycle flag is the opposite of the others, so
        // swapped arguments show up. Value 10 with flags set gives 10, 11 and 12, and a type that
        // can't be recycled.
        m_natives.Call("Create",
                       {C::Int(type), m_natives.Text(key), C::Int(flags), C::Int(value), C::Int(flags),
                        C::Int(value + 1), C::Int(!flags), C::Int(value + 2),
                        m_natives.Text(flags ? "ini:/t/drive" : ""), m_natives.Text("ency_ore"), C::Int(flags)});
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    unsigned Find(int type) { return m_natives.Call("Find", {C::Int(type)}).m_unsigned; }
    int Int(const char* native, unsigned cargo) { return m_natives.Call(native, {C::Id(cargo)}).m_int; }
    std::string Text(const char* native, unsigned cargo)
    {
        const KcScriptString* text = m_natives.CallForString(native, {C::Id(cargo)});
        // Keeps a null result apart from an empty string.
        return text ? text->String().CString() : "(none)";
    }

    KcTemplateFolder m_templates;
    cNativeCaller m_natives{"qCargo"};
};

TEST_F(CargoPackageTest, CreateMakesTheInventoryAndAKnownIdChangesNothing)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 21u);
    ASSERT_EQ(I::Instance(), nullptr);
    EXPECT_EQ(Find(3), 0u) << "no inventory";
    Create(3, "ore", 10, true);
    ASSERT_NE(I::Instance(), nullptr);
    const unsigned ore = Find(3);
    ASSERT_NE(ore, 0u);
    EXPECT_EQ(m_natives.Call("Cast", {C::Id(ore)}).m_unsigned, ore);
    // The same number with other contents: the handle and the fields checked below must still be
    // those of ore.
    Create(3, "fuel", 50, false);
    EXPECT_EQ(Find(3), ore);
    // The count runs up to the highest number used, holes included: type 3 alone makes 4, for 0 to
    // 3.
    EXPECT_EQ(I::Instance()->NumberOfCargoTypes(), 4);
    const struct
    {
        const char* m_native;
        int m_value;
    } fields[] = {{"PlayerKnowsAbout", 1}, {"Value", 10},        {"CanManufacture", 1}, {"ManufactureValue", 11},
                  {"CanRecycle", 0},       {"RecycleValue", 12}, {"PlayerSystem", 1},   {"Significant", 1}};
    for (const auto& field : fields) {
        EXPECT_EQ(Int(field.m_native, ore), field.m_value) << field.m_native;
    }
    EXPECT_EQ(Text("Name", ore), "Ore");
    EXPECT_EQ(Text("ShipSystemTemplate", ore), "ini:/t/drive");
    EXPECT_EQ(Text("EncyclopediaEntry", ore), "ency_ore");
    EXPECT_EQ(Find(2), 0u) << "a hole";
}

TEST_F(CargoPackageTest, SettersChangeTheTypeAndBadHandlesReadAsNothing)
{
    Create(0, "fuel", 1, false);
    const unsigned fuel = Find(0);
    // Each new value differs from what Create stored, which was 0, 1, 0, 2, 1 and 3 in this order,
    // so a setter that does nothing is noticed.
    const struct
    {
        const char* m_setter;
        const char* m_getter;
        int m_value;
    } cases[] = {{"SetPlayerKnowsAbout", "PlayerKnowsAbout", 1},
                 {"SetValue", "Value", 70},
                 {"SetCanManufacture", "CanManufacture", 1},
                 {"SetManufactureValue", "ManufactureValue", 8},
                 {"SetCanRecycle", "CanRecycle", 0},
                 {"SetRecycleValue", "RecycleValue", -4}};
    for (const auto& c : cases) {
        m_natives.Call(c.m_setter, {C::Id(fuel), C::Int(c.m_value)});
        EXPECT_EQ(Int(c.m_getter, fuel), c.m_value) << c.m_setter;
        // Setting through a null handle must be harmless, and reading through one gives 0.
        m_natives.Call(c.m_setter, {C::Id(0), C::Int(c.m_value + 1)});
        EXPECT_EQ(Int(c.m_getter, 0), 0) << c.m_getter;
    }
    m_natives.Call("MarkInsignificant", {C::Id(fuel)});
    EXPECT_EQ(Int("Significant", fuel), 0);
    // A null handle, and the handle of a live object that is a string and not a cargo type.
    for (const unsigned bad : {0u, m_natives.Text("fuel").m_unsigned}) {
        for (const char* text : {"Name", "ShipSystemTemplate", "EncyclopediaEntry"}) {
            EXPECT_EQ(Text(text, bad), "") << text;
        }
        EXPECT_EQ(m_natives.Call("Cast", {C::Id(bad)}).m_unsigned, 0u);
    }
}
}  // namespace
