#pragma once

#include <type_traits>

#include "packages/frame/NativeCells.h"
#include "packages/qmultiplay/MultiplayerOptions.h"
#include "packages/qmultiplay/ServerControl.h"

// The natives of the player's multiplayer options and their file.
namespace qmultiplay
{
tNative ClientOptionsSave, ClientOptionsLoad, ClientOptionsDefaultTaunt;

// Natives that read or set one option, as the scripts give it.
template<auto field>
void OptionOf(KcArgs& args, KcScriptTask&)
{
    const auto& option = sMultiplayerOptions::Instance().*field;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(option)>, float>) {
        args.SetReturnValue(option);
    } else {
        QReturnValue(args, option);
    }
}
template<auto field>
void SetOptionOf(KcArgs& args, KcScriptTask&)
{
    auto& option = sMultiplayerOptions::Instance().*field;
    using tOption = std::remove_reference_t<decltype(option)>;
    if constexpr (std::is_same_v<tOption, KcString>) {
        option = QArgString(args, 0);
    } else if constexpr (std::is_same_v<tOption, bool>) {
        option = QArgBool(args, 0);
    } else if constexpr (std::is_same_v<tOption, float>) {
        option = QArgFloat(args, 0);
    } else {
        option = static_cast<tOption>(QArgInt(args, 0));
    }
}
}  // namespace qmultiplay
