// The HUD's two menu trees: one for flying the own ship, a smaller one for
// flying a ship by remote link. They share the log and objectives panels.
#include "game/hud/HUD.h"
#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDMenuPagers.h"

namespace
{
constexpr unsigned up = qcHUD::CMD_MenuUp;
constexpr unsigned down = qcHUD::CMD_MenuDown;
constexpr unsigned left = qcHUD::CMD_MenuLeft;
constexpr unsigned right = qcHUD::CMD_MenuRight;

unsigned Opposite(unsigned direction)
{
    return direction ^ 1u;
}

// The node of the first live panel of the class, made once and shared by
// the trees; null without such a panel, which leaves its direction empty.
qcHUDMenuPanel* PanelNode(const char* class_name)
{
    qiHUDElement* element = qiHUDElement::FirstInstance(class_name);
    if (!element || !element->IsKindOf(qiHUDMenuElement::StaticClass())) {
        return nullptr;
    }
    qiHUDMenuElement* panel = static_cast<qiHUDMenuElement*>(element);
    return panel->PanelNode() ? panel->PanelNode() : new qcHUDMenuPanel(*panel);
}

// A sub-menu entered in that direction from its parent, and linked back in
// the opposite one.
template<class T>
T* Branch(qcHUDSubMenu& parent, unsigned direction, T* child)
{
    parent.SetNeighbour(direction, child);
    child->SetBackLink(Opposite(direction), &parent);
    return child;
}

// Each tree has sub-menus, toggles, undock and autopilot of its own; the
// own-ship tree has its documents and comms as well.
qcHUDSubMenu* BuildTree(bool own_ship)
{
    qcHUDSubMenu* root = new qcHUDSubMenu("hud_menu_menu");
    qcHUDSubMenu* wep = Branch(*root, right, new qcHUDSubMenu("hud_menu_wep"));
    wep->SetNeighbour(up, new qcHUDMenuZoom());
    wep->SetNeighbour(down, new qcHUDMenuAimAssist());
    wep->SetNeighbour(right, new qcHUDMenuWeaponLinking());

    qcHUDSubMenu* nav = Branch(*root, left, new qcHUDSubMenu("hud_menu_nav"));
    nav->SetNeighbour(down, new qcHUDMenuCommand("hud_menu_undock"));
    Branch(*nav, left, new qcHUDAutopilotMenu());

    qcHUDSubMenu* cmd = Branch(*root, down, new qcHUDSubMenu("hud_menu_cmd"));
    cmd->SetNeighbour(right, new qcHUDMenuRemoteLink());
    if (!own_ship) {
        cmd->SetNeighbour(down, PanelNode("qcHUDObjectives"));
        cmd->SetNeighbour(left, PanelNode("qcHUDLog"));
        return root;
    }
    root->SetNeighbour(up, PanelNode("qcHUDEngineering"));
    nav->SetNeighbour(up, PanelNode("qcHUDStarmap"));

    qcHUDSubMenu* doc = Branch(*cmd, left, new qcHUDSubMenu("hud_menu_doc"));
    doc->SetNeighbour(up, PanelNode("qcHUDLog"));
    doc->SetNeighbour(down, PanelNode("qcHUDScore"));
    doc->SetNeighbour(left, PanelNode("qcHUDObjectives"));

    qcHUDSubMenu* comms = Branch(*cmd, down, new qcHUDSubMenu("hud_menu_comms"));
    comms->SetNeighbour(down, new qcHUDMenuScriptCall("hud_menu_call_rusk", "qruskscript.CallRusk"));
    Branch(*comms, left, new qcHUDTFightersMenu());
    Branch(*comms, right, new qcHUDWingmenMenu());
    return root;
}
}  // namespace

void qcHUD::BuildMenuTrees()
{
    m_own_root = BuildTree(true);
    m_remote_root = BuildTree(false);
}
