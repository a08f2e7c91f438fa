/*
 * Checks which script functions QRunScriptHooks runs for a section and key of scripts.ini, and in
 * what order. Two native functions write to a shared static call log, which the tests compare
 * after each run and clear between runs. A test writes its scripts.ini before it runs a hook, or
 * leaves it out to show that nothing happens.
 */
#include "game/frontend/ScriptHooks.h"

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/Registry.h"
#include "support/CallLog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> tLog;

void First(KcArgs& args, KcScriptTask&)
{
    // The count shows that hooks are called without arguments: the log reads "first 0".
    KcCallLog::Add("first " + std::to_string(args.Count()));
}

void Second(KcArgs&, KcScriptTask&)
{
    KcCallLog::Add("second");
}

// The hooks' functions are natives of a package of the test's own, found by
// name in "ini:/scripts" of a folder searched for resources.
class ScriptHooksTest : public ::testing::Test
{
protected:
    ScriptHooksTest()
    {
        m_hooks.SetName("hooktest");
        m_hooks.RegisterNative("First", &First);
        m_hooks.RegisterNative("Second", &Second);
        KcRegistry::Instance().FinishInstanceRegistration();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        KcCallLog::Clear();
    }
    ~ScriptHooksTest() override { KcCallLog::Clear(); }

    KcTempFolder m_folder;
    KcPackage m_hooks;
};

TEST_F(ScriptHooksTest, NumberedFunctionsRunInOrderUpToTheFirstEmptyOne)
{
    // Numbers 0 to 3 are tried in turn. Missing names no registered function and logs nothing, yet
    // does not stop number 3. Number 4 is absent, so First at 5 is not reached.
    m_folder.Write("scripts.ini", "[System]\r\n"
                                  "enter[0] = hooktest.Second\r\n"
                                  "enter[1] = hooktest.First\r\n"
                                  "enter[2] = hooktest.Missing\r\n"
                                  "enter[3] = hooktest.Second\r\n"
                                  "enter[5] = hooktest.First\r\n"
                                  "exit = hooktest.First\r\n");
    QRunScriptHooks("System", "enter");
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"second", "first 0", "second"}));
    KcCallLog::Clear();
    // A key without a number runs its one function.
    QRunScriptHooks("System", "exit");
    EXPECT_EQ(KcCallLog::Calls(), tLog{"first 0"});
    KcCallLog::Clear();
    QRunScriptHooks("Space", "enter");
    EXPECT_TRUE(KcCallLog::Calls().empty());
}

TEST_F(ScriptHooksTest, WithoutTheFileNothingRuns)
{
    QRunScriptHooks("System", "enter");
    EXPECT_TRUE(KcCallLog::Calls().empty());
}
}  // namespace
