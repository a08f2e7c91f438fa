#pragma once

#include <string>

#include "HUDPanelStandIns.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "game/hud/HUDEngineering.h"
#include "game/hud/HUDLog.h"
#include "game/hud/HUDMenu.h"
#include "game/hud/HUDObjectives.h"
#include "game/hud/HUDScore.h"
#include "game/hud/HUDStarmap.h"

// A flight's HUD with every panel, the menu reticle and the message line,
// driven by the HUD's input commands as the input mapper sends them.
class HUDMenuTest : public HUDTest
{
protected:
    typedef qcHUD H;

    // The menu's cues; none means neither played, mixed both or one twice.
    enum eCue
    {
        none = -1,
        valid = 0,
        invalid = 1,
        mixed = 2
    };

    HUDMenuTest()
    {
        RemakeHUD({"qcHUDMenuReticle", "qcHUDMessage", "qcHUDLog", "qcHUDObjectives", "qcHUDScore", "qcHUDStarmap",
                   "qcHUDEngineering"});
        Cues();
    }

    static void Send(unsigned command, unsigned events)
    {
        HUD().OnMessage(KcPtr<KmBase>(new KmInputButton(command, events)));
    }
    // A menu key goes down and up; a panel key only sends its press.
    static void Key(unsigned command)
    {
        Send(command, KcInputMapper::event_pressed);
        if (command <= H::CMD_MenuCancel) {
            Send(command, KcInputMapper::event_released);
        }
    }
    // The active node's key, empty while the menu is closed.
    static std::string Active()
    {
        const qcHUDMenuNode* node = HUD().IsMenuOpen() ? HUD().ActiveNode() : nullptr;
        return node ? static_cast<const char*>(node->Key()) : "";
    }
    // The key of the active node's neighbour that way, empty for none.
    static std::string Child(unsigned direction)
    {
        const qcHUDMenuNode* node = HUD().ActiveNode();
        const qcHUDMenuNode* child = node ? node->Neighbour(direction) : nullptr;
        return child ? static_cast<const char*>(child->Key()) : "";
    }
    // The cue the menu played since the last call.
    static eCue Cues()
    {
        const unsigned ok = Plays(K::AC_ValidInput), refused = Plays(K::AC_InvalidInput);
        return ok + refused == 0 ? none : ok == 1 && refused == 0 ? valid : refused == 1 && ok == 0 ? invalid : mixed;
    }
    template<class T>
    static T& Panel()
    {
        return *static_cast<T*>(qiHUDElement::FirstInstance(T::StaticClass()->Name()));
    }
};
