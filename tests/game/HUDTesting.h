#pragma once

#include "game/hud/HUD.h"
#include "game/hud/HUDMenu.h"

// Lets tests give the HUD menu roots of their own, as the menu trees will.
class qcHUDTestAccess
{
public:
    static void SetRoots(qcHUD& hud, qcHUDMenuNode* own, qcHUDMenuNode* remote)
    {
        hud.m_own_root = own;
        hud.m_remote_root = remote;
    }
    // A panel node for the element above a root of its own, entered: the
    // panel opens as from the menu. SetRoots with nulls drops the root.
    static KcPtr<qcHUDMenuPanel> OpenPanel(qcHUD& hud, qiHUDMenuElement& element)
    {
        KcPtr<qcHUDMenuPanel> node(new qcHUDMenuPanel(element));
        KcPtr<qcHUDSubMenu> root(new qcHUDSubMenu("hud_menu_nav"));
        root->SetNeighbour(0, node.Get());
        SetRoots(hud, root.Get(), nullptr);
        node->Enter();
        return node;
    }
};
