// The package through which the player-base scripts fit the player's ship:
// the ship and its preset, the customisation screen, stripping and
// rearming ships, the cargo kept with the loadout and the turret fighters.
// Without the loadout every native does nothing.
#include "engine/gui/Window.h"
#include "game/core/Ship.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// Passes script calls on to the one qcLoadout instance, turning ints into its enums and handles
// into ships or windows on the way. QWithInstance and QInstanceMemberOf fetch that instance, so
// the functions here receive it as a reference. Calls for the customisation screen take one step
// more and reach it through the loadout. The chosen ship, preset and cargo are kept by the loadout
// and not here.
extern const char q_package_name[] = "qLoadout";

namespace
{
// The name keys of the presets, by their number.
const char* const loadout_names[] = {"loadoutmenu_standard", "loadoutmenu_assault", "loadoutmenu_stealth",
                                     "loadoutmenu_ecm", "loadoutmenu_custom"};

// Turns a function that takes the loadout by reference into a native for the table, so the
// function itself need not ask whether a loadout exists.
template<void (*operation)(KcArgs& args, qcLoadout& loadout)>
constexpr KcPackage::NativeFunction WithLoadout = &QWithInstance<qcLoadout, operation>;

// The same on the customisation screen.
template<auto member>
void OnScreen(KcArgs& args, qcLoadout& loadout)
{
    // The loadout serves only to reach its screen; QMemberOf then calls the member on that screen
    // with the script's args.
    QMemberOf<qcLoadoutCustomiseScreen, member>(args, loadout.CustomiseScreen());
}

// Shared by SetShip, ShipName and ShipTypeName, so that the three read the same number as the same
// ship.
qcLoadout::eShip ShipArg(const KcArgs& args)
{
    return static_cast<qcLoadout::eShip>(QArgInt(args, 0));
}

// The range is tested before the array is indexed, and a number outside it gives the empty name.
// Subtracting L_Standard puts that preset at index 0, so the names must follow the enum's order
// from there to L_Custom, and a preset added to one must be added to the other.
void LoadoutName(KcArgs& args, qcLoadout&)
{
    const int loadout = QArgInt(args, 0);
    const bool named = loadout >= qcLoadout::L_Standard && loadout <= qcLoadout::L_Custom;
    QReturnString(args, named ? KcString(loadout_names[loadout - qcLoadout::L_Standard]) : KcString());
}

void CalculateLoadout(KcArgs& args, qcLoadout& loadout)
{
    loadout.CalculateLoadout(static_cast<qcLoadout::eLoadout>(QArgInt(args, 0)));
}

void LoadoutDescription(KcArgs& args, qcLoadout& loadout)
{
    QReturnString(args, loadout.LoadoutDescription());
}

// Numbers from L_None to L_Custom come back unchanged and others become L_None. The loadout is not
// used, but the native is still bound through WithLoadout and so gives no answer without one.
void LoadoutFromInt(KcArgs& args, qcLoadout&)
{
    const int n = QArgInt(args, 0);
    // The range starts at L_None, not at L_Standard as in LoadoutName: having no preset is a valid
    // value here, though it has no name.
    args.SetReturnValue(n >= qcLoadout::L_None && n <= qcLoadout::L_Custom ? n : qcLoadout::L_None);
}

void RegisterAmmoType(KcArgs& args, qcLoadout& loadout)
{
    loadout.RegisterAmmoType(QArgString(args, 0));
}

void SetShip(KcArgs& args, qcLoadout& loadout)
{
    loadout.SetShip(ShipArg(args));
}

void ShipName(KcArgs& args, qcLoadout& loadout)
{
    QReturnString(args, loadout.ShipName(ShipArg(args)));
}

void ShipTypeName(KcArgs& args, qcLoadout& loadout)
{
    QReturnString(args, loadout.ShipTypeName(ShipArg(args)));
}

void StripShip(KcArgs& args, qcLoadout& loadout)
{
    loadout.StripShip(QArgObject<qcShip>(args, 0));
}

// Null in the place of each handle that names no ship.
void StripTurretFighters(KcArgs& args, qcLoadout& loadout)
{
    qcLoadout::tShips ships;
    // The list keeps its order and length: three handles of which the second is bad become ship,
    // null, ship.
    for (const unsigned id : QArgList(args, 0)) {
        ships.AddTail(KObjectCast<qcShip>(id));
    }
    loadout.StripTurretFighters(ships);
}

// The loadout's result is handed to the script as an int. With a handle that names no ship nothing
// is rearmed and no return value is written.
void RearmFromRusk(KcArgs& args, qcLoadout& loadout)
{
    if (qcShip* p_ship = QArgObject<qcShip>(args, 0)) {
        args.SetReturnValue(static_cast<int>(loadout.RearmFromRusk(p_ship)));
    }
}

// Works as RearmFromRusk does, with the float in argument 1 passed along to the loadout.
void RearmFromThirdParty(KcArgs& args, qcLoadout& loadout)
{
    if (qcShip* p_ship = QArgObject<qcShip>(args, 0)) {
        args.SetReturnValue(static_cast<int>(loadout.RearmFromThirdParty(p_ship, QArgFloat(args, 1))));
    }
}

void SetCargo(KcArgs& args, qcLoadout& loadout)
{
    loadout.SetCargo(QArgInt(args, 0));
}

// The first window is the splitter the screen lays out its levels in; the
// screen passes by either window that is not of its kind.
void StartCustomisedLoadout(KcArgs& args, qcLoadout& loadout)
{
    loadout.CustomiseScreen().StartCustomisedLoadout(QArgObject<KcWindow>(args, 0), QArgObject<KcWindow>(args, 1));
}

void SetManifestWindow(KcArgs& args, qcLoadout& loadout)
{
    // The window is passed as an ID and not looked up here, unlike the two windows of
    // StartCustomisedLoadout, which are resolved to pointers first.
    loadout.CustomiseScreen().SetManifestWindow(QArgID(args, 0));
}

using L = qcLoadout;
using S = qcLoadoutCustomiseScreen;
// There are three kinds of entry. Members that can be called as they stand are bound directly with
// QInstanceMemberOf, those whose arguments or results need converting go through a function above,
// and those of the customisation screen go through OnScreen inside WithLoadout. A new native
// should take the first kind where its types allow, so that no extra function is needed.
const qcNativeTable natives{
    {"LoadoutActive", &QInstanceMemberOf<L, &L::LoadoutActive>},
    {"GoodToGo", &QInstanceMemberOf<L, &L::GoodToGo>},
    {"CurrentLoadout", &QInstanceMemberOf<L, &L::CurrentLoadout>},
    {"LoadoutName", WithLoadout<&LoadoutName>},
    {"CalculateLoadout", WithLoadout<&CalculateLoadout>},
    {"LoadoutDescription", WithLoadout<&LoadoutDescription>},
    {"LoadoutFromInt", WithLoadout<&LoadoutFromInt>},
    {"UnusedInternalCargoSlots", &QInstanceMemberOf<L, &L::UnusedInternalCargoSlots>},
    {"RemoteFighterMounted", &QInstanceMemberOf<L, &L::RemoteFighterMounted>},
    {"RemoveRemoteFighter", &QInstanceMemberOf<L, &L::RemoveRemoteFighter>},
    {"RegisterAmmoType", WithLoadout<&RegisterAmmoType>},
    {"RemoveTurretFighters", &QInstanceMemberOf<L, &L::RemoveTurretFighters>},
    {"Ship", &QInstanceMemberOf<L, &L::Ship>},
    {"SetShip", WithLoadout<&SetShip>},
    {"ShipName", WithLoadout<&ShipName>},
    {"ShipTypeName", WithLoadout<&ShipTypeName>},
    {"StripShip", WithLoadout<&StripShip>},
    {"StripTurretFighters", WithLoadout<&StripTurretFighters>},
    {"RearmFromRusk", WithLoadout<&RearmFromRusk>},
    {"RearmFromThirdParty", WithLoadout<&RearmFromThirdParty>},
    {"SetCargo", WithLoadout<&SetCargo>},
    {"Cargo", &QInstanceMemberOf<L, &L::Cargo>},
    {"StartCustomisedLoadout", WithLoadout<&StartCustomisedLoadout>},
    {"EndCustomisedLoadout", WithLoadout<&OnScreen<&S::EndCustomisedLoadout>>},
    {"UpdateCustomisedLoadoutTextBox", WithLoadout<&OnScreen<&S::UpdateCustomisedLoadoutTextBox>>},
    {"OnCustomiseScreenSelect", WithLoadout<&OnScreen<&S::OnCustomiseScreenSelect>>},
    {"OnCustomiseScreenBack", WithLoadout<&OnScreen<&S::OnCustomiseScreenBack>>},
    {"CustomisedLoadoutMode", WithLoadout<&OnScreen<&S::CustomisedLoadoutMode>>},
    {"CargoSpaceWarning", &QInstanceMemberOf<L, &L::CargoSpaceWarning>},
    {"SetManifestWindow", WithLoadout<&SetManifestWindow>}};
}  // namespace
