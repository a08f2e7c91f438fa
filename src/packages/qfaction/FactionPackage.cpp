// The package of factions: made and found by name, listed, named, their
// allegiances, the feelings between them, and feeling levels and bands.
#include "game/universe/Factions.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qFaction";

namespace
{
// A native on the faction its first argument names; a bad handle writes
// nothing.
template<void (*operation)(KcArgs& args, qcFaction& faction)>
void WithFaction(KcArgs& args, KcScriptTask&)
{
    if (qcFaction* p_faction = QArgObject<qcFaction>(args, 0)) {
        operation(args, *p_faction);
    }
}

void Cast(KcArgs& args, qcFaction& faction)
{
    QReturnObject(args, &faction);
}

// An allegiance beyond the table would be refused when the saved game is
// read back, so it is the neutral allegiance instead.
QeAllegiance AllegianceOf(int value)
{
    return value >= 0 && value < qcFactions::allegiance_count ? value : 0;
}

// The faction of the name as it is, made first when there is none.
void Create(KcArgs& args, KcScriptTask&)
{
    const KcString name = QArgString(args, 0);
    qcFaction* p_faction = qcFactions::FindFaction(name);
    qcFactions* p_factions = qcFactions::Instance();
    if (!p_faction && p_factions) {
        p_faction = p_factions->CreateFaction(name, AllegianceOf(QArgInt(args, 2)));
    }
    QReturnObject(args, p_faction);
}

void Name(KcArgs& args, KcScriptTask&)
{
    const qcFaction* p_faction = QArgObject<qcFaction>(args, 0);
    QReturnString(args, p_faction ? p_faction->Name() : KcString());
}

void Find(KcArgs& args, KcScriptTask&)
{
    if (const qcFaction* p_faction = qcFactions::FindFaction(QArgString(args, 0))) {
        QReturnObject(args, p_faction);
    }
}

// Allegiances without a faction are left out.
void All(KcArgs& args, KcScriptTask&)
{
    KcList<unsigned> ids;
    if (qcFactions* p_factions = qcFactions::Instance()) {
        for (const qcFaction* p_faction : p_factions->Factions()) {
            if (p_faction) {
                ids.AddTail(p_faction->ID());
            }
        }
    }
    QReturnList(args, ids);
}

void Feeling(KcArgs& args, KcScriptTask&)
{
    const qcFaction* p_faction = QArgObject<qcFaction>(args, 0);
    args.SetReturnValue(KtQuillValue::FromFloat(p_faction ? p_faction->Feeling(QArgID(args, 1)) : 0.0f));
}

void FeelingType(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(KtQuillValue::FromInt(qcFactions::FeelingType(QArgFloat(args, 0))));
}

void FeelingLevel(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(KtQuillValue::FromFloat(qcFactions::FeelingLevel(QArgInt(args, 0))));
}

void SetFeeling(KcArgs& args, qcFaction& faction)
{
    faction.SetFeeling(QArgID(args, 1), QArgFloat(args, 2));
}

void IncrementFeeling(KcArgs& args, qcFaction& faction)
{
    const unsigned other = QArgID(args, 1);
    faction.SetFeeling(other, faction.Feeling(other) + QArgFloat(args, 2));
}

void Allegiance(KcArgs& args, KcScriptTask&)
{
    const qcFaction* p_faction = QArgObject<qcFaction>(args, 0);
    args.SetReturnValue(KtQuillValue::FromInt(p_faction ? p_faction->Allegiance() : 0));
}

const qcNativeTable natives{{"Cast", &WithFaction<&Cast>},
                            {"Create", &Create},
                            {"Name", &Name},
                            {"Find", &Find},
                            {"All", &All},
                            {"Feeling", &Feeling},
                            {"FeelingType", &FeelingType},
                            {"FeelingLevel", &FeelingLevel},
                            {"SetFeeling", &WithFaction<&SetFeeling>},
                            {"IncrementFeeling", &WithFaction<&IncrementFeeling>},
                            {"Allegiance", &Allegiance}};
}  // namespace
