// The sample universe's HUD content: the input schemes bind the HUD's
// eleven commands, and every label the menu can show has a text.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "HUDMenuTesting.h"
#include "engine/resources/INIFile.h"
#include "game/hud/HUDMenuPagers.h"

namespace
{
typedef qcHUD H;

const char* const commands[] = {"MenuUp",     "MenuDown",    "MenuLeft", "MenuRight", "MenuSelect", "MenuCancel",
                                "Objectives", "Engineering", "Starmap",  "Log",       "Statistics"};

TEST_F(HUDMenuTest, BothSchemesBindTheElevenCommands)
{
    for (const char* scheme : {"default.ini", "developer.ini"}) {
        const std::filesystem::path path = std::filesystem::path(TARN_UNIVERSE_CONTENT) / "configs" / scheme;
        ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(path.c_str()));
        for (const char* name : commands) {
            const KcInputMapper::sCommand* command =
                KcInputMapper::Instance().FindCommand((std::string("HUD.") + name).c_str());
            bool bound = false;
            for (unsigned i = 0; command && i < KcInputMapper::num_bindings; ++i) {
                bound = bound || command->m_bindings[i].m_device != 0;
            }
            EXPECT_TRUE(bound) << scheme << " " << name;
        }
    }
    KcInputMapper::Instance().ApplyScheme(KcINIFile());
}

// Every node of both trees, every page of the pagers and both labels of
// the toggles.
void Collect(qcHUDMenuNode* node, std::set<qcHUDMenuNode*>& seen, std::set<std::string>& keys)
{
    if (!node || !seen.insert(node).second) {
        return;
    }
    keys.insert(static_cast<const char*>(node->Key()));
    if (qcHUDMenuPager* pager = dynamic_cast<qcHUDMenuPager*>(node)) {
        pager->Enter();
        for (unsigned page = 0; page < 6; ++page) {
            Collect(pager->Neighbour(pager->ItemSlot()), seen, keys);
            Collect(pager->Neighbour(H::CMD_MenuUp), seen, keys);
            Collect(pager->Neighbour(H::CMD_MenuDown), seen, keys);
            pager->Input(H::CMD_MenuDown);
        }
    }
    for (unsigned slot = 0; slot < qcHUDSubMenu::slot_count; ++slot) {
        Collect(node->Neighbour(slot), seen, keys);
    }
}

TEST_F(HUDMenuTest, EveryMenuLabelHasAText)
{
    std::set<qcHUDMenuNode*> seen;
    std::set<std::string> keys = {"hud_menu_zoom_out", "hud_menu_cancel_link", "hud_menu_timeout",
                                  "hud_menu_autopilot_disengage", "hud_menu_cancel"};
    Collect(HUD().OwnShipRoot(), seen, keys);
    Collect(HUD().RemoteLinkRoot(), seen, keys);
    EXPECT_GE(keys.size(), 40u);
    for (const std::string& key : keys) {
        EXPECT_STRNE(KcLocalisedText::Instance().Field(key.c_str(), 0), key.c_str()) << key;
    }
}
}  // namespace
