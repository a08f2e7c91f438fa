// The sample universe's HUD content: the input schemes bind the HUD's
// eleven commands, the player's scheme flies without a keypad and binds no
// key to two flight commands, every label the menu can show has a text,
// and the atlases draw every sprite the table names.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HUDMenuTesting.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/DiskFile.h"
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
// Section name to its binding lines, as the scheme file has them.
std::map<std::string, std::vector<std::string>> SchemeSections(const std::filesystem::path& path)
{
    std::map<std::string, std::vector<std::string>> sections;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
            sections[section];
        } else if (!line.empty()) {
            sections[section].push_back(line);
        }
    }
    return sections;
}

TEST(HUDSchemeContentTest, ThePlayersSchemeFliesWithoutAKeypad)
{
    const std::filesystem::path universe(TARN_UNIVERSE_CONTENT);
    const auto player = SchemeSections(universe / "configs" / "default.ini");
    ASSERT_GT(player.size(), 50u);
    for (const auto& [name, lines] : player) {
        bool keypad = false, main = false;
        for (const std::string& line : lines) {
            const bool is_keypad = line.find("NumPad") != std::string::npos;
            keypad = keypad || is_keypad;
            main = main || (!is_keypad && line.rfind("Keyboard", 0) == 0);
        }
        EXPECT_TRUE(!keypad || main) << name << " is bound on the keypad alone";
    }
    EXPECT_TRUE(Has(player.at("qcPlayerPilot.Yaw"), "Mouse , MouseXAxis"));
    EXPECT_TRUE(Has(player.at("qcPlayerPilot.Pitch"), "Mouse , MouseYAxis"));
}

// In flight the flight screen's, the pilot's and the director's commands all
// hear the keyboard: a key bound to two of them would do both (pause and
// engage the approach, open the PDA and engage LDS).
TEST(HUDSchemeContentTest, NoKeyIsBoundToTwoOfTheFlightsCommands)
{
    const auto player = SchemeSections(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "configs" / "default.ini");
    std::map<std::string, std::string> taken;
    for (const auto& [name, lines] : player) {
        const std::string owner = name.substr(0, name.find('.'));
        if (owner != "SpaceFlight" && owner != "qcPlayerPilot" && owner != "qcDirector") {
            continue;
        }
        for (const std::string& line : lines) {
            if (line.rfind("Keyboard", 0) != 0) {
                continue;
            }
            const auto [at, fresh] = taken.emplace(line, name);
            EXPECT_TRUE(fresh) << line << " binds " << at->second << " and " << name;
        }
    }
    EXPECT_GT(taken.size(), 40u);
}

// Coverage of the atlas texel (x, y): the pictures are grey, so any channel.
unsigned Coverage(const KcBitmap& bitmap, unsigned x, unsigned y)
{
    return bitmap.Data()[(static_cast<std::size_t>(y) * bitmap.Width() + x) * 3];
}

TEST(HUDAtlasContentTest, EverySpriteCoversSomethingAndTheReticleLeavesItsCentreClear)
{
    const std::filesystem::path images = std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / "images" / "hud";
    KcBitmap atlases[3];
    for (const auto& [index, name] : {std::pair{0, "sprites.lbm"}, std::pair{2, "reticle.lbm"}}) {
        KcDiskFile file;
        ASSERT_TRUE(file.Open((images / name).c_str(), KiFile::mode_read)) << name;
        ASSERT_TRUE(atlases[index].Load(&file)) << name;
        ASSERT_EQ(atlases[index].Width(), 256u) << name;
    }
    unsigned shared_cells = 0;
    for (int i = 1; i < qiHUDElement::sprite_count; ++i) {
        const qiHUDElement::sSprite& s = qiHUDElement::Sprite(i);
        const KcBitmap& atlas = atlases[s.m_texture];
        const unsigned x0 = static_cast<unsigned>(s.m_left * 256), y0 = static_cast<unsigned>(s.m_top * 256);
        unsigned covered = 0, edge = 0;
        for (unsigned y = y0; y < y0 + static_cast<unsigned>(s.m_height) && y < 256; ++y) {
            for (unsigned x = x0; x < x0 + static_cast<unsigned>(s.m_width) && x < 256; ++x) {
                covered += Coverage(atlas, x, y) > 128 ? 1 : 0;
            }
        }
        // A numbered outline would light the whole rim of the cell.
        for (unsigned x = x0; x < x0 + static_cast<unsigned>(s.m_width) && x < 256; ++x) {
            edge += Coverage(atlas, x, y0) > 128 ? 1 : 0;
        }
        EXPECT_GT(covered, 0u) << "sprite " << i;
        shared_cells += edge == static_cast<unsigned>(s.m_width) ? 1 : 0;
    }
    EXPECT_EQ(shared_cells, 0u) << "cells lit along their whole top edge";
    // The reticle's middle, where the target is seen, is clear; its ring is not.
    const qiHUDElement::sSprite& reticle = qiHUDElement::Sprite(86);
    const unsigned cx = static_cast<unsigned>(reticle.m_left * 256 + reticle.m_hot_x);
    const unsigned cy = static_cast<unsigned>(reticle.m_top * 256 + reticle.m_hot_y);
    unsigned centre = 0, ring = 0;
    for (unsigned d = 0; d < 20; ++d) {
        centre += Coverage(atlases[2], cx - 10 + d, cy - 10 + d) + Coverage(atlases[2], cx - 10 + d, cy + 10 - d);
    }
    for (unsigned y = cy; y > cy - 84; --y) {
        ring = std::max(ring, Coverage(atlases[2], cx + 40, y) > 128 ? cy - y : 0u);
    }
    EXPECT_EQ(centre, 0u);
    EXPECT_GT(ring, 60u) << "the ring crosses above the centre";
}
}  // namespace
