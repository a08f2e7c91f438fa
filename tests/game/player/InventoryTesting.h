#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

// An inventory over text tables of its own: each cargo, category and superset
// key's text is the key with a capital first letter ("ore" shows "Ore"),
// unless the table gives another.
class InventoryTest : public ::testing::Test
{
protected:
    // A cargo type to define; the fields left out make plain goods of value 1.
    struct sType
    {
        int m_type;
        const char* m_key;
        int m_value = 1;
        bool m_can_manufacture = false;
        int m_manufacture_value = 0;
        bool m_can_recycle = false;
        int m_recycle_value = 0;
        bool m_player_system = false;
        const char* m_template = "";
    };

    // The rows' fonts stay cached until purged.
    static void TearDownTestSuite() { KPurgeTestResources(); }

    InventoryTest()
    {
        KcDeveloperMode::Enable(false);
        // The inventory's tables are read afresh from this test's folder.
        for (const char* table : {"cargo_list", "cargo_list_addendum", "cargo_list_addendum_2", "player_systems",
                                  "player_systems_addendum"}) {
            KcLocalisedText::Instance().Remove(KcString(("csv:/text/" + std::string(table)).c_str()));
        }
        m_folder.Write("text/cargo_list.csv", CargoTexts());
        m_inventory = qcInventory::Create();
    }
    ~InventoryTest() override
    {
        qcInventory::Destroy();
        KcDeveloperMode::Enable(m_developer_mode);
    }

    // Lines "key,text" of the cargo table, and the trading screen's texts.
    static std::string CargoTexts()
    {
        return "ore,Ore\nfuel,Fuel\nspice,Spice\nsilk,Silk\nlaser,Laser\nprobe,Probe\nmetals,Metals\n"
               "goods,Goods\nzinc,zinc\napple,Apple\nmango,mango\nbeta_goods,beta goods\nalpha_goods,Alpha goods\n"
               "zeta,Zeta\nalpha,alpha\nbeta,Beta\nnavy,the Navy\nraw_ore,ore\nmetal_goods,METALS\n"
               "trading_faction_lowercase,\"faction: \"\ntrading_offer_lowercase,\"offer: \"\n"
               "trading_want_lowercase,\"want: \"\ngm_text_rusk_you_deliver_this,Deliver in person\n"
               "tradingscreen_cant_satisfy_trade,Not enough\ntradingscreen_our_offer,\"We give: \"\n"
               "tradingscreen_goods_needed_for_other_trades,Wanted elsewhere\ntradingscreen_looks_ok,Fine\n";
    }

    qcCargo& Define(const sType& t, qcInventory& inventory)
    {
        auto* cargo = new qcCargo(t.m_type, t.m_key, true, t.m_value, t.m_can_manufacture, t.m_manufacture_value,
                                  t.m_can_recycle, t.m_recycle_value, t.m_template, "", t.m_player_system);
        EXPECT_TRUE(inventory.AddCargoType(*cargo)) << t.m_type;
        return *cargo;
    }
    qcCargo& Define(const sType& t) { return Define(t, *m_inventory); }
    // Plain goods numbered from 0, one per key.
    void DefineGoods(std::initializer_list<const char*> keys)
    {
        int type = 0;
        for (const char* key : keys) {
            Define({.m_type = type++, .m_key = key});
        }
    }

    bool m_developer_mode = KcDeveloperMode::IsEnabled();
    KcTemplateFolder m_folder;
    qcInventory* m_inventory = nullptr;
};
