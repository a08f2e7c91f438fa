/*
 * Passes requests from code outside the HUD on to the object that handles them. The edit box and
 * audio cue calls go straight to static functions. The others look their target up on every call
 * and keep no pointer to it, so they may run before that object exists or after it has gone. The
 * one query names what the player is looking at, trying the open panel before the active menu
 * node.
 */
#include "game/hud/HUDInterface.h"

#include "engine/utils/Registry.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDEditBoxElement.h"
#include "game/hud/HUDMessage.h"
#include "game/player/Log.h"

namespace
{
struct sPanelKey
{
    const char* m_class;
    const char* m_key;
};

// Tested in this order; a class derived from one takes its key.
const sPanelKey panel_keys[] = {
    {"qcHUDStarmap", "hud_menu_map"},           {"qcHUDEngineering", "hud_menu_eng"},   {"qcHUDLog", "hud_menu_log"},
    {"qcHUDObjectives", "hud_menu_objectives"}, {"qcHUDScore", "hud_menu_score_table"},
};

const char* PanelKey(const KcObject& panel)
{
    const KcRegistry& registry = KcRegistry::Instance();
    for (const sPanelKey& entry : panel_keys) {
        // The class is looked up by name, and a name the registry does not know just skips its
        // entry.
        const KcClass* c = registry.FindClass(entry.m_class);
        if (c && panel.IsKindOf(c)) {
            return entry.m_key;
        }
    }
    return nullptr;
}
}  // namespace

const KcString QHUDMenuFocusName()
{
    const qcHUD* hud = qcHUD::Instance();
    if (!hud) {
        return KcString();
    }
    // A panel is named by its class, not its node, because its hints may rename the node. A panel
    // missing from the table falls through to the active node's key.
    if (const qiHUDMenuElement* panel = hud->OpenPanel()) {
        if (const char* key = PanelKey(*panel)) {
            return key;
        }
    }
    const qcHUDMenuNode* node = hud->ActiveNode();
    return node ? node->Key() : KcString();
}

void QHUDLockMenu(bool locked)
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->SetMenuLocked(locked);
    }
}

void QHUDPrint(const KcString& text)
{
    if (qcLog* log = qcLog::Instance()) {
        log->LogEvent(qcLog::E_ScriptEvent, text);
    }
}

void QHUDSetPrompt(const KcString& key1, const KcString& key2, const bool& hold)
{
    qiHUDElement* element = qiHUDElement::FirstInstance(qcHUDMessage::StaticClass()->Name());
    if (element) {
        // The cast relies on the lookup having used qcHUDMessage's own class name.
        static_cast<qcHUDMessage*>(element)->SetPrompt(key1, key2, hold);
    }
}

void QHUDFlashElement(const KcString& class_name)
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->FlashElement(class_name);
    }
}

void QHUDGiveEditBoxControl(const KcString& prompt)
{
    qcHUDEditBoxElement::GiveControl(prompt);
}

void QHUDChangeToScoreSheet()
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->ChangeToScoreSheet();
    }
}

void QHUDSetMenuNodeEnabled(const KcString& key, bool enabled)
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->SetMenuNodeEnabled(key, enabled);
    }
}

void QHUDPlayAudioCue(qiHUDElement::eAudioCue cue)
{
    qiHUDElement::PlayAudioCue(cue, 1, 1);
}
