// Natives of the package "qsystemhooks". Scripts reach the script globals only
// through natives, so the sample universe's "System" hooks count the systems
// entered and left through these, in globals a saved game keeps.
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptGlobal.h"

namespace
{
void CountInGlobal(const KcString& name)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    if (!globals.Exists(name) || globals.Type(name) != KcScriptGlobal::global_int) {
        globals.Create(name, KtQuillValue::FromInt(0), KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
    }
    globals.Set(name, KtQuillValue::FromInt(globals.Access(name).m_int + 1));
}

void EnteredSystem(KcArgs& args, KcScriptTask&)
{
    CountInGlobal("g_systems_entered");
    args.SetReturnValue(0);
}

void LeftSystem(KcArgs& args, KcScriptTask&)
{
    CountInGlobal("g_systems_left");
    args.SetReturnValue(0);
}

KcPackage& Package()
{
    static KcPackage package;
    package.SetName("qsystemhooks");
    return package;
}

const KcPackage::cNativeRegistrar entered(Package(), "EnteredSystem", &EnteredSystem);
const KcPackage::cNativeRegistrar left(Package(), "LeftSystem", &LeftSystem);
}  // namespace
