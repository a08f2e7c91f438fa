#pragma once

#include "engine/utils/String.h"
#include "game/hud/HUDElement.h"

// The narrow way in for code outside the HUD: the HUD and multiplayer script
// packages, the client and the director. Each does nothing when what it
// drives (the HUD, an element, a node, the event log) is missing.

// The open panel's fixed key, else the active node's key, else empty.
const KcString QHUDMenuFocusName();
// A locked menu passes no input to its nodes and does not time out.
void QHUDLockMenu(bool locked);
// To the message line through the event log; needs no HUD.
void QHUDPrint(const KcString& text);
// To the first message element, whatever HUD owns it.
void QHUDSetPrompt(const KcString& key1, const KcString& key2, const bool& hold);
void QHUDFlashElement(const KcString& class_name);
// Only from an internal or the arcade camera, or with no director.
void QHUDGiveEditBoxControl(const KcString& prompt);
void QHUDChangeToScoreSheet();
// In the own-ship tree only.
void QHUDSetMenuNodeEnabled(const KcString& key, bool enabled);
// Needs no HUD.
void QHUDPlayAudioCue(qiHUDElement::eAudioCue cue);
