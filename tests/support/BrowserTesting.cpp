/*
 * Two native script functions each append a line of text to one shared list, which a test reads
 * through KBrowserCalls. KUseBrowserTestPackage makes them known to scripts and empties the list,
 * so a test calls it before the script runs.
 */
#include "support/BrowserTesting.h"

#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/Registry.h"

namespace
{
std::string StringArgument(const KcArgs& args, unsigned index)
{
    // A handle that finds no string is recorded as "(none)", so the line keeps its four fields.
    const KcScriptString* string = KcScriptString::Find(args(index).m_handle);
    return string ? string->String().CString() : "(none)";
}

void RecordUpdate(KcArgs& args, KcScriptTask&)
{
    KBrowserCalls().push_back("Update " + StringArgument(args, 0) + " " + StringArgument(args, 1) + " " +
                              StringArgument(args, 2) + " " + std::to_string(args(3).m_int));
}

void RecordCompleted(KcArgs& args, KcScriptTask&)
{
    KBrowserCalls().push_back("Completed " + std::to_string(args.Count()));
}
}  // namespace

std::vector<std::string>& KBrowserCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void KUseBrowserTestPackage()
{
    static KcPackage package;
    static bool registered = false;
    // The package is static, so its natives are registered once per process.
    if (!registered) {
        package.SetName("browsertest");
        package.RegisterNative("Update", &RecordUpdate);
        package.RegisterNative("Completed", &RecordCompleted);
        KcRegistry::Instance().FinishInstanceRegistration();
        registered = true;
    }
    KBrowserCalls().clear();
}
