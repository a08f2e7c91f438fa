/*
 * Builds sub-menus that show a list one item at a time. Items are added in the constructors from
 * fixed tables, whose order is the page order. Entering a pager returns it to the first page, and
 * Refresh then puts the current item and the page arrows into the slots that the base class reads.
 * Refresh runs again after each input and not every frame, so the slots match the page by the time
 * the next command arrives.
 */
#include "game/hud/HUDMenuPagers.h"

#include "game/hud/HUD.h"
#include "game/hud/HUDElementBases.h"
#include "game/player/PlayerPilot.h"

namespace
{
constexpr int icon_previous = 32;
constexpr int icon_next = 33;

struct sAutopilotItem
{
    const char* m_key;
    int m_icon;
    qcPlayerPilot::eAutopilot m_mode;
};

const sAutopilotItem autopilot_items[] = {
    {"hud_menu_autopilot_approach", 21, qcPlayerPilot::AP_Approach},
    {"hud_menu_autopilot_formate", 22, qcPlayerPilot::AP_Formate},
    {"hud_menu_autopilot_pursuit", 23, qcPlayerPilot::AP_MatchVelocity},
    {"hud_menu_autopilot_dock", 24, qcPlayerPilot::AP_Dock},
};

struct sScriptItem
{
    const char* m_key;
    const char* m_function;
};

const sScriptItem wingmen_items[] = {
    {"hud_menu_wingmen_report", "qwingmen.ReportStatus"},
    {"hud_menu_wingmen_defend_player", "qwingmen.DefendPlayer"},
    {"hud_menu_wingmen_attack_target", "qwingmen.AttackTarget"},
    {"hud_menu_wingmen_defend_target", "qwingmen.DefendTarget"},
    {"hud_menu_wingmen_dock_to_target", "qwingmen.DockToTarget"},
};

const sScriptItem tfighter_items[] = {
    {"hud_menu_tfighters_attach_detach", "qwingmen.TFighterAttachDetach"},
    {"hud_menu_tfighters_attack_target", "qwingmen.TFighterAttackTarget"},
    {"hud_menu_tfighters_fire_at_will", "qwingmen.TFighterFireAtWill"},
    {"hud_menu_tfighters_cease_fire", "qwingmen.TFighterCeaseFire"},
};

}  // namespace

// The arrows are held here as well as in their slots, because Refresh empties a slot at either end
// of the list and would otherwise free the arrow with it.
qcHUDMenuPager::qcHUDMenuPager(const KcString& key, unsigned item_slot, unsigned back_slot)
    : qcHUDSubMenu(key), m_item_slot(item_slot), m_previous(new qcHUDMenuPage("hud_menu_prev", icon_previous)),
      m_next(new qcHUDMenuPage("hud_menu_next", icon_next))
{
    SetNeighbour(back_slot, new qcHUDMenuCancel());
}

void qcHUDMenuPager::AddItem(qcHUDMenuItem* item)
{
    // This hold keeps an item alive while another page occupies the item slot.
    m_items.Add(KcPtr<qcHUDMenuItem>(item));
}

void qcHUDMenuPager::Enter()
{
    m_page = 0;
    // The slots are filled before the HUD is given the menu, so it does not open with those of an
    // earlier visit.
    Refresh();
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->OpenMenu(this);
    }
}

void qcHUDMenuPager::Input(unsigned command)
{
    const unsigned pages = m_items.Count();
    // Up and down are handled here because the base class would enter the arrow, and entering a
    // leaf closes the menu.
    if (command == qcHUD::CMD_MenuUp || command == qcHUD::CMD_MenuDown) {
        const bool up = command == qcHUD::CMD_MenuUp;
        // Adding one to the page, instead of taking one from the count, keeps an empty list from
        // wrapping round. With 4 items, page 3 gives 4 < 4 and the move is refused with the
        // invalid cue.
        const bool moves = up ? m_page > 0 : m_page + 1 < pages;
        if (moves) {
            m_page = up ? m_page - 1 : m_page + 1;
        }
        qiHUDElement::PlayAudioCue(moves ? qiHUDElement::AC_ValidInput : qiHUDElement::AC_InvalidInput);
    } else {
        qcHUDSubMenu::Input(command);
    }
    // Needed after both branches: a page may have turned, or the chosen leaf may have engaged the
    // autopilot, which changes what the slots must hold.
    Refresh();
}

void qcHUDMenuPager::Refresh()
{
    const unsigned pages = m_items.Count();
    // With 4 items, page 0 shows item 0 and only the next arrow, page 1 shows both arrows, and
    // page 3 only the previous one. An empty list leaves all three slots empty.
    SetNeighbour(m_item_slot, m_page < pages ? m_items[m_page].Get() : nullptr);
    SetNeighbour(qcHUD::CMD_MenuUp, m_page > 0 ? m_previous.Get() : nullptr);
    SetNeighbour(qcHUD::CMD_MenuDown, m_page + 1 < pages ? m_next.Get() : nullptr);
}

void qcHUDMenuPager::ClearPageLinks()
{
    SetNeighbour(qcHUD::CMD_MenuUp, nullptr);
    SetNeighbour(qcHUD::CMD_MenuDown, nullptr);
}

qcHUDAutopilotMenu::qcHUDAutopilotMenu()
    : qcHUDMenuPager("hud_menu_autopilot", qcHUD::CMD_MenuLeft, qcHUD::CMD_MenuRight),
      m_disengage(new qcHUDMenuAutopilot("hud_menu_autopilot_disengage", 0, qcPlayerPilot::AP_Off))
{
    for (const sAutopilotItem& item : autopilot_items) {
        AddItem(new qcHUDMenuAutopilot(item.m_key, item.m_icon, item.m_mode));
    }
}

// An engaged autopilot can only be disengaged.
void qcHUDAutopilotMenu::Refresh()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (!pilot || !pilot->AutopilotEngaged()) {
        qcHUDMenuPager::Refresh();
        return;
    }
    // The disengage leaf takes the place of the current item, and the arrows go since there is
    // nothing to page through. The items stay in the list, ready for the first Refresh after the
    // autopilot is off.
    SetNeighbour(ItemSlot(), m_disengage.Get());
    ClearPageLinks();
}

// Items go to the right and the way back to the left, the mirror image of the other two pagers.
qcHUDWingmenMenu::qcHUDWingmenMenu() : qcHUDMenuPager("hud_menu_wingmen", qcHUD::CMD_MenuRight, qcHUD::CMD_MenuLeft)
{
    for (const sScriptItem& item : wingmen_items) {
        AddItem(new qcHUDMenuScriptCall(item.m_key, item.m_function));
    }
}

qcHUDTFightersMenu::qcHUDTFightersMenu()
    : qcHUDMenuPager("hud_menu_tfighters", qcHUD::CMD_MenuLeft, qcHUD::CMD_MenuRight)
{
    for (const sScriptItem& item : tfighter_items) {
        // Each leaf keeps the function's name and calls it only when entered, so building the menu
        // runs no script.
        AddItem(new qcHUDMenuScriptCall(item.m_key, item.m_function));
    }
}
