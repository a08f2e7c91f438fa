// The package through which mission scripts print to the head-up display,
// flash and enable its parts, set prompts and targets and play its cues.
// What it drives does nothing without a HUD.
#include "game/hud/HUDInterface.h"
#include "game/player/PlayerContactList.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qHUD";

namespace
{
void CurrentMenuNode(KcArgs& args, KcScriptTask&)
{
    QReturnString(args, QHUDMenuFocusName());
}

void LockMenu(KcArgs& args, KcScriptTask&)
{
    QHUDLockMenu(QArgBool(args, 0));
}

void FlashElement(KcArgs& args, KcScriptTask&)
{
    QHUDFlashElement(QArgString(args, 0));
}

void Print(KcArgs& args, KcScriptTask&)
{
    QHUDPrint(QArgString(args, 0));
}

void SetPrompt(KcArgs& args, KcScriptTask&)
{
    QHUDSetPrompt(QArgString(args, 0), QArgString(args, 1), true);
}

// The contact filter is gone: it is set to nothing and reads as none.
void SetContactFilter(KcArgs&, KcScriptTask&) {}

void ContactFilter(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(0);
}

void SetTarget(KcArgs& args, KcScriptTask&)
{
    if (qcPlayerContactList* p_contacts = qcPlayerContactList::Instance()) {
        p_contacts->TargetSim(QArgID(args, 0));
    }
}

// A negative cue reads as a large one; no cue at all is the first.
void PlayAudioCue(KcArgs& args, KcScriptTask&)
{
    const unsigned cue = QArgInt(args, 0);
    if (cue < qiHUDElement::AC_Count) {
        QHUDPlayAudioCue(static_cast<qiHUDElement::eAudioCue>(cue));
    }
}

void SetMenuNodeEnabled(KcArgs& args, KcScriptTask&)
{
    QHUDSetMenuNodeEnabled(QArgString(args, 0), QArgBool(args, 1));
}

const qcNativeTable natives{{"CurrentMenuNode", &CurrentMenuNode},
                            {"LockMenu", &LockMenu},
                            {"FlashElement", &FlashElement},
                            {"Print", &Print},
                            {"SetPrompt", &SetPrompt},
                            {"SetContactFilter", &SetContactFilter},
                            {"ContactFilter", &ContactFilter},
                            {"SetTarget", &SetTarget},
                            {"ShowScore", &QNativeOf<&QHUDChangeToScoreSheet>},
                            {"PlayAudioCue", &PlayAudioCue},
                            {"SetMenuNodeEnabled", &SetMenuNodeEnabled}};
}  // namespace
