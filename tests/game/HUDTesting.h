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
};
