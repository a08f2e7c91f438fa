// Natives of the packages "qsystemhooks" and "qpoweruphooks". Scripts reach
// the script globals only through natives, so the sample universe's hooks
// count the systems entered and left, and the sessions, games, flights and
// base visits begun and ended, through these, in globals a saved game keeps,
// and the sample multiplayer package's power-up scripts count the power-ups
// applied and reset. The base's hooks also light the base and open its
// rooms, through the globals the player base screen is configured to read,
// and place the shady bar's base button.
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptGlobal.h"
#include "game/frontend/PlayerBaseScreen.h"

namespace
{
constexpr char systems_entered[] = "g_systems_entered";
constexpr char systems_left[] = "g_systems_left";
constexpr char sessions_entered[] = "g_sessions_entered";
constexpr char sessions_left[] = "g_sessions_left";
constexpr char games_entered[] = "g_games_entered";
constexpr char spaces_entered[] = "g_spaces_entered";
constexpr char spaces_set_up[] = "g_spaces_set_up";
constexpr char spaces_left[] = "g_spaces_left";
constexpr char bases_entered[] = "g_bases_entered";
constexpr char bases_left[] = "g_bases_left";
constexpr char powerups_applied[] = "g_powerups_applied";
constexpr char powerups_reset[] = "g_powerups_reset";

// A native that adds one to the global of that name; a fixed global of
// another type stays as it is.
template<const char* name>
void CountInGlobal(KcArgs& args, KcScriptTask&)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    if (!globals.Exists(name) || globals.Type(name) != KcScriptGlobal::global_int) {
        globals.Create(name, KtQuillValue::FromInt(0), KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
    }
    if (globals.Type(name) == KcScriptGlobal::global_int) {
        globals.Set(name, KtQuillValue::FromInt(globals.Access(name).m_int + 1));
    }
    args.SetReturnValue(0);
}

// A native that places the base's labelled button on the shady bar: its
// offset from the bar's left and its rise from the screen's foot, in the
// globals the bar reads.
void PlaceBaseButton(KcArgs& args, KcScriptTask&)
{
    const struct
    {
        const char* m_name;
        int m_value;
    } places[] = {{"GUI_backbutton_left", args.Arg(0).m_int}, {"GUI_backbutton_rise", args.Arg(1).m_int}};
    for (const auto& place : places) {
        KcScriptGlobal::Instance().Create(place.m_name, KtQuillValue::FromInt(place.m_value),
                                          KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
    }
    args.SetReturnValue(0);
}

// A native that sets the flag global the base screen names there; the base
// names none without its configuration.
template<KcString* name>
void SetBaseFlag(KcArgs& args, KcScriptTask&)
{
    if (!name->IsEmpty()) {
        KcScriptGlobal::Instance().Create(*name, KtQuillValue::FromBool(true), KcScriptGlobal::global_bool,
                                          KcScriptGlobal::access_writable);
    }
    args.SetReturnValue(0);
}

KcPackage& SystemHooks()
{
    static KcPackage package;
    package.SetName("qsystemhooks");
    return package;
}

KcPackage& PowerUpHooks()
{
    static KcPackage package;
    package.SetName("qpoweruphooks");
    return package;
}

const KcPackage::cNativeRegistrar entered(SystemHooks(), "EnteredSystem", &CountInGlobal<systems_entered>);
const KcPackage::cNativeRegistrar left(SystemHooks(), "LeftSystem", &CountInGlobal<systems_left>);
const KcPackage::cNativeRegistrar session_entered(SystemHooks(), "EnteredSession", &CountInGlobal<sessions_entered>);
const KcPackage::cNativeRegistrar session_left(SystemHooks(), "LeftSession", &CountInGlobal<sessions_left>);
const KcPackage::cNativeRegistrar game_entered(SystemHooks(), "EnteredGame", &CountInGlobal<games_entered>);
const KcPackage::cNativeRegistrar space_entered(SystemHooks(), "EnteredSpace", &CountInGlobal<spaces_entered>);
const KcPackage::cNativeRegistrar space_set_up(SystemHooks(), "SetUpSpace", &CountInGlobal<spaces_set_up>);
const KcPackage::cNativeRegistrar space_left(SystemHooks(), "LeftSpace", &CountInGlobal<spaces_left>);
const KcPackage::cNativeRegistrar base_entered(SystemHooks(), "EnteredBase", &CountInGlobal<bases_entered>);
const KcPackage::cNativeRegistrar base_left(SystemHooks(), "LeftBase", &CountInGlobal<bases_left>);
const KcPackage::cNativeRegistrar light_base(SystemHooks(), "LightBase",
                                             &SetBaseFlag<&qcSPPlayerBaseScreen::m_lights_global>);
const KcPackage::cNativeRegistrar open_dioramas(SystemHooks(), "OpenDioramas",
                                                &SetBaseFlag<&qcSPPlayerBaseScreen::m_dioramas_global>);
const KcPackage::cNativeRegistrar base_button(SystemHooks(), "PlaceBaseButton", &PlaceBaseButton);
const KcPackage::cNativeRegistrar applied(PowerUpHooks(), "Applied", &CountInGlobal<powerups_applied>);
const KcPackage::cNativeRegistrar reset(PowerUpHooks(), "Reset", &CountInGlobal<powerups_reset>);
}  // namespace
