/*
 * Implements the HUD's directional menu as a tree of nodes. The active sub-menu turns a command
 * into a neighbour and enters it: a sub-menu or panel makes itself the open menu, while a leaf
 * acts and then closes the menu. Links down the tree are counted and links back are plain
 * pointers, so parent and child do not keep each other alive. Leaves hold little state of their
 * own and ask the pilot, ship or HUD when they run, doing nothing if there is no pilot to ask.
 */
#include "game/hud/HUDMenu.h"

#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDElementBases.h"
#include "game/player/PlayerPilot.h"

namespace
{
void CloseMenu()
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->OpenMenu(nullptr);
    }
}

}  // namespace

qcHUDMenuNode* qcHUDMenuNode::Neighbour(unsigned slot) const
{
    // The cast fails for leaves, which are not sub-menus, and that gives their null result.
    const qcHUDSubMenu* menu = dynamic_cast<const qcHUDSubMenu*>(this);
    return menu ? menu->Slot(slot) : nullptr;
}

// ---- Sub-menus ----

qcHUDMenuNode* qcHUDSubMenu::Find(const KcString& key, const qcHUDMenuNode* from)
{
    if (key == m_key) {
        return this;
    }
    // Searches depth first and skips the node it came from, as a child's back link would otherwise
    // send the search up again without end. Only that one node is skipped, so apart from back
    // links the nodes must form a tree.
    for (qcHUDMenuNode* neighbour : m_p_neighbours) {
        if (neighbour && neighbour != from) {
            if (qcHUDMenuNode* found = neighbour->Find(key, this)) {
                return found;
            }
        }
    }
    return nullptr;
}

void qcHUDSubMenu::Enter()
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->OpenMenu(this);
    }
}

void qcHUDSubMenu::Input(unsigned command)
{
    // Select and cancel both close the menu here, before the slot lookup, so nodes in slots 4 and
    // 5 are not entered by input.
    if (command == qcHUD::CMD_MenuSelect || command == qcHUD::CMD_MenuCancel) {
        CloseMenu();
        qiHUDElement::PlayAudioCue(qiHUDElement::AC_ValidInput);
        return;
    }
    // The command number is also the slot number: 2, left, reads slot 2. A number past the last
    // slot gives null and so ends in the invalid cue.
    qcHUDMenuNode* neighbour = Slot(command);
    if (neighbour && neighbour->IsEnabled()) {
        neighbour->Enter();
        qiHUDElement::PlayAudioCue(qiHUDElement::AC_ValidInput);
        return;
    }
    qiHUDElement::PlayAudioCue(qiHUDElement::AC_InvalidInput);
}

void qcHUDSubMenu::SetNeighbour(unsigned slot, qcHUDMenuNode* node)
{
    if (slot < slot_count) {
        // The counted pointer keeps the node alive and the plain one is what lookups read, so both
        // must change together. Replacing a node drops this menu's hold on the old one, and
        // passing null empties the slot.
        m_owned[slot] = KcPtr<qcHUDMenuNode>(node);
        m_p_neighbours[slot] = node;
    }
}

void qcHUDSubMenu::SetBackLink(unsigned slot, qcHUDMenuNode* node)
{
    if (slot < slot_count) {
        m_p_neighbours[slot] = node;
        // Clearing the owner releases what the slot held before, such as a pager's cancel leaf.
        // The new node must be kept alive by someone else.
        m_owned[slot] = nullptr;
    }
}

// ---- Panel nodes ----

// A panel has one node: a new one takes it from the old, which then forgets it.
qcHUDMenuPanel::qcHUDMenuPanel(qiHUDMenuElement& element) : qcHUDSubMenu(element.Name()), m_p_element(&element)
{
    if (qcHUDMenuPanel* previous = element.PanelNode()) {
        // Without this the old node would go on opening the panel and sending it input.
        previous->ForgetElement();
    }
    element.SetPanelNode(this);
}

qcHUDMenuPanel::~qcHUDMenuPanel()
{
    // The link is cleared only while it still points here, so a node that has since taken the
    // panel over keeps it.
    if (m_p_element && m_p_element->PanelNode() == this) {
        m_p_element->SetPanelNode(nullptr);
    }
}

void qcHUDMenuPanel::Enter()
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->OpenMenu(this);
    }
    if (m_p_element) {
        m_p_element->Open();
    }
}

void qcHUDMenuPanel::Leave()
{
    if (m_p_element) {
        m_p_element->Close();
    }
}

void qcHUDMenuPanel::Input(unsigned command)
{
    // The panel gets every command, including directions, select and cancel. The sub-menu's own
    // handling is bypassed, so leaving the panel is up to the element.
    if (m_p_element) {
        m_p_element->Input(command);
    }
}

// ---- Leaves ----

qcHUDMenuNode* qcHUDMenuItem::Find(const KcString& key, const qcHUDMenuNode*)
{
    return key == m_key ? this : nullptr;
}

void qcHUDMenuItem::Enter()
{
    // The action runs before the menu closes, and the menu closes whether or not the action had
    // any effect.
    Execute();
    CloseMenu();
}

qcHUDMenuCommand::qcHUDMenuCommand(const KcString& key) : qcHUDMenuItem(key, 0, qiHUDElement::hud_colour) {}

void qcHUDMenuCommand::Execute()
{
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->RequestUndock();
    }
}

qcHUDMenuScriptCall::qcHUDMenuScriptCall(const KcString& key, const KcString& function)
    : qcHUDMenuItem(key, 0, qiHUDElement::hud_colour), m_function(function)
{}

// A function that does not exist is the script engine's to report.
void qcHUDMenuScriptCall::Execute()
{
    KcArgs args;
    KcScriptEngine::Instance().CallFunction(m_function, args);
}

qcHUDMenuAutopilot::qcHUDMenuAutopilot(const KcString& key, int icon, unsigned mode)
    : qcHUDMenuItem(key, icon, qiHUDElement::amber), m_mode(mode)
{}

void qcHUDMenuAutopilot::Execute()
{
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        // The mode is stored as a plain number so that the header needs no pilot type. The cast
        // relies on the constructor having been given an eAutopilot value.
        pilot->SetAutopilot(static_cast<qcPlayerPilot::eAutopilot>(m_mode));
    }
}

qcHUDMenuPage::qcHUDMenuPage(const KcString& key, int icon) : qcHUDMenuItem(key, icon, qiHUDElement::hud_colour) {}

qcHUDMenuCancel::qcHUDMenuCancel() : qcHUDMenuItem("hud_menu_cancel", 31, KcColour(1.0f, 0.0f, 0.0f)) {}

void qcHUDMenuCancel::Execute()
{
    CloseMenu();
}

// ---- Toggles ----

qcHUDMenuToggle::qcHUDMenuToggle(const KcString& on_key, const KcString& off_key)
    : qcHUDMenuItem(off_key, 0, qiHUDElement::hud_colour), m_on_key(on_key), m_off_key(off_key)
{}

void qcHUDMenuToggle::Execute()
{
    Set(!Get());
    // The state is read back instead of assumed, so a change that did not take effect leaves the
    // old label in place.
    Refresh();
}

void qcHUDMenuToggle::Refresh()
{
    const bool on = Get();
    // The key changes with the state, so Find matches only the current one: while zoomed, the zoom
    // node answers to "hud_menu_zoom_out" and not to "hud_menu_zoom_in".
    m_key = on ? m_on_key : m_off_key;
    m_icon = on ? m_on_icon : m_off_icon;
}

qcHUDMenuAimAssist::qcHUDMenuAimAssist() : qcHUDMenuToggle("hud_menu_toggle_aim_assist", "hud_menu_toggle_aim_assist")
{}

void qcHUDMenuAimAssist::Set(bool on)
{
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->EnableAimAssist(on);
    }
}

bool qcHUDMenuAimAssist::Get() const
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    return pilot && pilot->AimAssist();
}

qcHUDMenuZoom::qcHUDMenuZoom() : qcHUDMenuToggle("hud_menu_zoom_out", "hud_menu_zoom_in") {}

void qcHUDMenuZoom::Set(bool on)
{
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->EnableZoom(on);
    }
}

bool qcHUDMenuZoom::Get() const
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    return pilot && pilot->IsZoomed();
}

qcHUDMenuWeaponLinking::qcHUDMenuWeaponLinking() : qcHUDMenuToggle("toggle_fire_mode", "toggle_fire_mode") {}

// Linking has more than two modes: any press steps to the next.
void qcHUDMenuWeaponLinking::Set(bool)
{
    if (const qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->ToggleWeaponLinking();
    }
}

bool qcHUDMenuWeaponLinking::Get() const
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    // Modes beyond the first all count as on. This does not affect the label, as both keys are the
    // same.
    return ship && ship->WeaponLinkingMode() != 0;
}

qcHUDMenuRemoteLink::qcHUDMenuRemoteLink() : qcHUDMenuToggle("hud_menu_cancel_link", "hud_menu_remote_link") {}

void qcHUDMenuRemoteLink::Set(bool on)
{
    qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (!pilot) {
        return;
    }
    if (!on) {
        pilot->SeverRemoteLink();
        return;
    }
    const qcHUD* hud = qcHUD::Instance();
    // With no HUD the pilot is handed a null target.
    pilot->RemoteLink(hud ? hud->Target().m_info.m_p_ship : nullptr);
}

bool qcHUDMenuRemoteLink::Get() const
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    return pilot && pilot->IsRemotePiloting();
}
