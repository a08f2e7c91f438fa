#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptTask.h"

namespace
{
// The library's one package, built by the first native that registers.
KcPackage& Package()
{
    static KcPackage package;
    package.SetName("qtestnative");
    return package;
}

// The arguments as decimal digits, first argument first, so that a test sees
// their order.
void Digits(KcArgs& args, KcScriptTask&)
{
    int digits = 0;
    for (unsigned i = 0; i < args.Count(); ++i) {
        digits = digits * 10 + args.Arg(i).m_int;
    }
    args.SetReturnValue(digits);
}

void ArgCount(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(args.Count());
}

void CallerID(KcArgs& args, KcScriptTask& task)
{
    args.SetReturnValue(task.ID());
}

void NoResult(KcArgs&, KcScriptTask&) {}

void MakeString(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(static_cast<KiScriptObject*>(new KcScriptString("made")));
}

// Stops the task that called it in the middle of the call.
void HaltCaller(KcArgs& args, KcScriptTask& task)
{
    task.Halt();
    args.SetReturnValue(1);
}

// Suspends the task that called it, which still takes the result.
void SuspendCaller(KcArgs& args, KcScriptTask& task)
{
    task.Suspend();
    args.SetReturnValue(3);
}

const KcPackage::cNativeRegistrar digits(Package(), "Digits", &Digits);
const KcPackage::cNativeRegistrar arg_count(Package(), "ArgCount", &ArgCount);
const KcPackage::cNativeRegistrar caller_id(Package(), "CallerID", &CallerID);
const KcPackage::cNativeRegistrar no_result(Package(), "NoResult", &NoResult);
const KcPackage::cNativeRegistrar make_string(Package(), "MakeString", &MakeString);
const KcPackage::cNativeRegistrar halt_caller(Package(), "HaltCaller", &HaltCaller);
const KcPackage::cNativeRegistrar suspend_caller(Package(), "SuspendCaller", &SuspendCaller);
}
