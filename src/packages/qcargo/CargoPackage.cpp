// The package with which scripts define the game's cargo types at the start
// of a game and read or change their properties. Cargo types are handles;
// the getters read 0 or an empty string for any other handle, and the
// setters change nothing then.
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qCargo";

namespace
{
using C = qcCargo;

template<auto member>
constexpr KcPackage::NativeFunction Member = &QObjectMemberOf<C, member>;

template<auto member>
constexpr KcPackage::NativeFunction Text = &QObjectTextOf<C, member>;

template<void (C::*set)(bool)>
void SetFlag(KcArgs& args, KcScriptTask&)
{
    if (C* p_cargo = QArgObject<C>(args, 0)) {
        (p_cargo->*set)(QArgBool(args, 1));
    }
}

template<void (C::*set)(int)>
void SetNumber(KcArgs& args, KcScriptTask&)
{
    if (C* p_cargo = QArgObject<C>(args, 0)) {
        (p_cargo->*set)(QArgInt(args, 1));
    }
}

// Makes the inventory when there is none. A type of a number the inventory
// already knows stays as it is; the last argument is the player-system flag
// of the cargo's constructor.
void Create(KcArgs& args, KcScriptTask&)
{
    qcInventory& inventory = *qcInventory::Create();
    if (inventory.FindCargoType(QArgInt(args, 0))) {
        return;
    }
    auto* p_cargo = new C(QArgInt(args, 0), QArgString(args, 1), QArgBool(args, 2), QArgInt(args, 3), QArgBool(args, 4),
                          QArgInt(args, 5), QArgBool(args, 6), QArgInt(args, 7), QArgString(args, 8),
                          QArgString(args, 9), QArgBool(args, 10));
    if (!inventory.AddCargoType(*p_cargo)) {
        delete p_cargo;
    }
}

void Find(KcArgs& args, KcScriptTask&)
{
    if (const qcInventory* p_inventory = qcInventory::Instance()) {
        QReturnObject(args, p_inventory->FindCargoType(QArgInt(args, 0)));
    }
}

const qcNativeTable natives{{"Cast", &QCastOf<C>},
                            {"Create", &Create},
                            {"Find", &Find},
                            {"PlayerKnowsAbout", Member<&C::PlayerKnowsAbout>},
                            {"Value", Member<&C::Value>},
                            {"CanManufacture", Member<&C::CanManufacture>},
                            {"ManufactureValue", Member<&C::ManufactureValue>},
                            {"CanRecycle", Member<&C::CanRecycle>},
                            {"RecycleValue", Member<&C::RecycleValue>},
                            {"PlayerSystem", Member<&C::PlayerSystem>},
                            {"Name", Text<&C::Name>},
                            {"ShipSystemTemplate", Text<&C::ShipSystemTemplate>},
                            {"EncyclopediaEntry", Text<&C::EncyclopediaEntry>},
                            {"SetPlayerKnowsAbout", &SetFlag<&C::SetPlayerKnowsAbout>},
                            {"SetValue", &SetNumber<&C::SetValue>},
                            {"SetCanManufacture", &SetFlag<&C::SetCanManufacture>},
                            {"SetManufactureValue", &SetNumber<&C::SetManufactureValue>},
                            {"SetCanRecycle", &SetFlag<&C::SetCanRecycle>},
                            {"SetRecycleValue", &SetNumber<&C::SetRecycleValue>},
                            {"MarkInsignificant", Member<&C::MarkInsignificant>},
                            {"Significant", Member<&C::Significant>}};
}  // namespace
