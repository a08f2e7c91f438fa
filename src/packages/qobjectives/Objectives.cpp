// The package through which mission scripts add, remove and settle the
// player's objectives. Without the objectives every native does nothing.
#include "game/player/Objectives.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qObjectives";

namespace
{
void Add(KcArgs& args, KcScriptTask&)
{
    if (qcObjectives* p_objectives = qcObjectives::Instance()) {
        p_objectives->Add(QArgString(args, 0));
    }
}

void Remove(KcArgs& args, KcScriptTask&)
{
    if (qcObjectives* p_objectives = qcObjectives::Instance()) {
        p_objectives->Remove(QArgString(args, 0));
    }
}

// A state outside the three is ignored; with the key alone it is current.
void SetState(KcArgs& args, KcScriptTask&)
{
    qcObjectives* p_objectives = qcObjectives::Instance();
    // A negative state reads as a large one.
    const unsigned state = QArgInt(args, 1);
    if (p_objectives && state <= qcObjectives::S_Failed) {
        p_objectives->SetState(QArgString(args, 0), static_cast<qcObjectives::eState>(state));
    }
}

const qcNativeTable natives{{"Add", &Add}, {"Remove", &Remove}, {"SetState", &SetState}};
}  // namespace
