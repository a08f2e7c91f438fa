// The package with which story and player-base scripts change and query the
// player's cargo: adding and removing it, blueprints, recycling and
// manufacture, categories and supersets, the base screens' list boxes and
// the player ships owned. Without the inventory the natives do nothing,
// except the two that count cargo types, which make it.
#include "engine/gui/ListBox.h"
#include "engine/script/ScriptObject.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qInventory";

namespace
{
using I = qcInventory;

template<void (*operation)(KcArgs& args, I& inventory)>
constexpr KcPackage::NativeFunction WithInventory = &QWithInstance<I, operation>;

// An inventory member of one int.
template<auto member>
void OfInt(KcArgs& args, I& inventory)
{
    QReturnResult(args, [&] { return (inventory.*member)(QArgInt(args, 0)); });
}

// One of two ints.
template<auto member>
void OfInts(KcArgs& args, I& inventory)
{
    QReturnResult(args, [&] { return (inventory.*member)(QArgInt(args, 0), QArgInt(args, 1)); });
}

// One of a string.
template<auto member>
void OfString(KcArgs& args, I& inventory)
{
    QReturnValue(args, (inventory.*member)(QArgString(args, 0)));
}

// A native that makes the inventory when there is none yet.
template<void (*operation)(KcArgs& args, I& inventory)>
void MakingInventory(KcArgs& args, KcScriptTask&)
{
    operation(args, *I::Create());
}

template<bool mark_new>
void Add(KcArgs& args, I& inventory)
{
    inventory.Add(QArgInt(args, 0), QArgInt(args, 1), mark_new);
}

// The arguments go to the inventory in their order: the index, the name
// key, the text kept as the encyclopaedia index, then the two bounds.
template<void (I::*add)(int, const KcString&, const KcString&, int, int)>
void CreateSubset(KcArgs& args, I& inventory)
{
    (inventory.*add)(QArgInt(args, 0), QArgString(args, 1), QArgString(args, 2), QArgInt(args, 3), QArgInt(args, 4));
}

// Weapons' templates live under "sims/weapons", written with either slash.
void IsPieceOfAmmo(KcArgs& args, I& inventory)
{
    if (const qcCargo* p_cargo = inventory.FindCargoType(QArgInt(args, 0))) {
        const KcString& path = p_cargo->ShipSystemTemplate();
        QReturnBool(args, path.Contains("sims/weapons") || path.Contains("sims\\weapons"));
    }
}

void NumTypesInInventory(KcArgs& args, I& inventory)
{
    args.SetReturnValue(inventory.NumTypesPlayerOwns(I::ST_Inventory, -1));
}

// The first argument is not read.
void QuantityOfNthTypeInInventory(KcArgs& args, I& inventory)
{
    args.SetReturnValue(inventory.QuantityOfNthTypePlayerOwns(I::ST_Inventory, -1, QArgInt(args, 1)));
}

template<I::eSubsetTypes kind>
void NumTypesIn(KcArgs& args, I& inventory)
{
    args.SetReturnValue(inventory.NumTypesPlayerOwns(kind, QArgInt(args, 0)));
}

template<I::eSubsetTypes kind>
void QuantityOfNthTypeIn(KcArgs& args, I& inventory)
{
    args.SetReturnValue(inventory.QuantityOfNthTypePlayerOwns(kind, QArgInt(args, 0), QArgInt(args, 1)));
}

// Fills the list box and appends a cargo handle per row (0 for a header)
// to the script's own list in the argument; without a list there the rows
// are not kept.
template<class Fill>
void FillListBox(KcArgs& args, unsigned rows_argument, Fill fill)
{
    KcListBox* p_box = QArgObject<KcListBox>(args, 0);
    if (!p_box) {
        return;
    }
    KcScriptList* p_rows = KcScriptList::Find(args.Arg(rows_argument).m_handle);
    KcList<unsigned> unkept;
    fill(*p_box, p_rows ? p_rows->List() : unkept);
}

void FillRecyclingListBox(KcArgs& args, I& inventory)
{
    FillListBox(args, 1, [&](KcListBox& box, KcList<unsigned>& rows) { inventory.FillRecyclingListBox(&box, rows); });
}

void FillInventoryListBox(KcArgs& args, I& inventory)
{
    const bool new_only = QArgBool(args, 1);
    FillListBox(args, 2,
                [&](KcListBox& box, KcList<unsigned>& rows) { inventory.FillInventoryListBox(&box, new_only, rows); });
}

void FillAddCargoListBox(KcArgs& args, I& inventory)
{
    FillListBox(args, 1, [&](KcListBox& box, KcList<unsigned>& rows) { inventory.FillAddCargoListBox(&box, rows); });
}

// The superset holding the type's category; -1 when none does.
void SuperSetContaining(KcArgs& args, I& inventory)
{
    const int category = inventory.CategoryContaining(QArgInt(args, 0));
    args.SetReturnValue(category < 0 ? -1 : inventory.SuperSetContaining(category));
}

const qcNativeTable natives{
    {"Add", WithInventory<&Add<true>>},
    {"AddWithoutMarkingNew", WithInventory<&Add<false>>},
    {"Remove", WithInventory<&OfInts<&I::Remove>>},
    {"CancelNewCargoFlags", &QInstanceMemberOf<I, &I::CancelNewCargoFlags>},
    {"GotBlueprints", WithInventory<&OfInt<&I::GotBlueprints>>},
    {"SetBlueprintsForCargo", WithInventory<&OfInts<&I::SetBlueprintsForCargo>>},
    {"ResetWindows", &QInstanceMemberOf<I, &I::ResetWindows>},
    {"Recycle", WithInventory<&OfInts<&I::Recycle>>},
    {"CargoTypeFromName", WithInventory<&OfString<&I::CargoTypeFromName>>},
    {"CargoCategoryFromName", WithInventory<&OfString<&I::CargoCategoryFromName>>},
    {"CargoSupertypeFromName", WithInventory<&OfString<&I::CargoSupertypeFromName>>},
    {"CargoTypeFromCategoryIndex", WithInventory<&OfInt<&I::CargoTypeFromCategoryIndex>>},
    {"CargoTypeFromSupertypeIndex", WithInventory<&OfInt<&I::CargoTypeFromSupertypeIndex>>},
    {"Manufacture", WithInventory<&OfInts<&I::Manufacture>>},
    {"TotalWorth", &QInstanceMemberOf<I, &I::TotalWorth>},
    {"ManufactureUnits", &QInstanceMemberOf<I, &I::ManufactureUnits>},
    {"CreateCargoCategory", WithInventory<&CreateSubset<&I::AddCargoCategory>>},
    {"CreateCargoSuperSet", WithInventory<&CreateSubset<&I::AddCargoSuperSet>>},
    {"NumberOfCargoTypes", &MakingInventory<&QMemberOf<I, &I::NumberOfCargoTypes>>},
    {"NumberOfCargoType", &MakingInventory<&OfInt<&I::NumberOfCargoType>>},
    {"NumberOfCargoInCategory", WithInventory<&OfInt<&I::NumberOfCargoInCategory>>},
    {"NumberOfRecyclableCargoInCategory", WithInventory<&OfInt<&I::NumberOfRecyclableCargoInCategory>>},
    {"NumberOfCargoInSuperSet", WithInventory<&OfInt<&I::NumberOfCargoInSuperSet>>},
    {"NumberOfRecyclableCargoInSuperSet", WithInventory<&OfInt<&I::NumberOfRecyclableCargoInSuperSet>>},
    {"IsPieceOfAmmo", WithInventory<&IsPieceOfAmmo>},
    {"NumTypesInInventory", WithInventory<&NumTypesInInventory>},
    {"QuantityOfNthTypeInInventory", WithInventory<&QuantityOfNthTypeInInventory>},
    {"NumTypesInSuperSet", WithInventory<&NumTypesIn<I::ST_SuperSet>>},
    {"QuantityOfNthTypeInSuperSet", WithInventory<&QuantityOfNthTypeIn<I::ST_SuperSet>>},
    {"NumTypesInCategory", WithInventory<&NumTypesIn<I::ST_Category>>},
    {"QuantityOfNthTypeInCategory", WithInventory<&QuantityOfNthTypeIn<I::ST_Category>>},
    {"FillRecyclingListBox", WithInventory<&FillRecyclingListBox>},
    {"FillInventoryListBox", WithInventory<&FillInventoryListBox>},
    {"FillAddCargoListBox", WithInventory<&FillAddCargoListBox>},
    {"CategoryContaining", WithInventory<&OfInt<&I::CategoryContaining>>},
    {"SuperSetContaining", WithInventory<&SuperSetContaining>},
    {"GotCommandSection", &QInstanceMemberOf<I, &I::GotCommandSection>},
    {"GotTug", &QInstanceMemberOf<I, &I::GotTug>},
    {"GotFastAttackShip", &QInstanceMemberOf<I, &I::GotFastAttackShip>},
    {"GotHeavyCorvette", &QInstanceMemberOf<I, &I::GotHeavyCorvette>},
    {"GotSeaWren", &QInstanceMemberOf<I, &I::GotSeaWren>},
    {"AddCommandSection", &QInstanceMemberOf<I, &I::AddCommandSection>},
    {"AddTug", &QInstanceMemberOf<I, &I::AddTug>},
    {"AddFastAttackShip", &QInstanceMemberOf<I, &I::AddFastAttackShip>},
    {"AddHeavyCorvette", &QInstanceMemberOf<I, &I::AddHeavyCorvette>},
    {"AddSeaWren", &QInstanceMemberOf<I, &I::AddSeaWren>},
    {"RemoveCommandSection", &QInstanceMemberOf<I, &I::RemoveCommandSection>},
    {"RemoveTug", &QInstanceMemberOf<I, &I::RemoveTug>},
    {"RemoveFastAttackShip", &QInstanceMemberOf<I, &I::RemoveFastAttackShip>},
    {"RemoveHeavyCorvette", &QInstanceMemberOf<I, &I::RemoveHeavyCorvette>},
    {"RemoveSeaWren", &QInstanceMemberOf<I, &I::RemoveSeaWren>}};
}  // namespace
