#include "engine/script/ScriptEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptState.h"
#include "engine/script/ScriptTask.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "support/ArchiveTesting.h"
#include "support/QuillAssembler.h"
#include "support/SteppingClock.h"
#include "support/TempFolder.h"

namespace
{
// Every reading of the clock costs a microsecond, so that a tick with nothing
// to run still ends; each call of the native "Work" costs a millisecond.
KcSteppingClock* g_p_clock = nullptr;
std::vector<unsigned> g_work_calls;

void Work(KcArgs& args, KcScriptTask& task)
{
    g_work_calls.push_back(task.ID());
    g_p_clock->AdvanceNanoseconds(1000000);
    args.SetReturnValue(1);
}

void HaltAll(KcArgs& args, KcScriptTask&)
{
    KcScriptEngine::Instance().HaltAllTasks();
    g_p_clock->AdvanceNanoseconds(1000000);
    args.SetReturnValue(2);
}

void Answer(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(args.Arg(0).m_int + 40);
}

// Makes a synchronous call of g_inner and records whether it ran.
std::string g_inner;
int g_inner_ran = -1;

void Nested(KcArgs&, KcScriptTask&)
{
    KcArgs args;
    g_inner_ran = KcScriptEngine::Instance().CallFunction(g_inner.c_str(), args) ? 1 : 0;
}

// The natives live in the test program itself: a live package is found by
// name before any library is looked for.
KcPackage& Natives()
{
    static KcPackage package;
    static bool registered = false;
    if (!registered) {
        package.SetName("enginetest");
        package.RegisterNative("Work", &Work);
        package.RegisterNative("HaltAll", &HaltAll);
        package.RegisterNative("Answer", &Answer);
        package.RegisterNative("Nested", &Nested);
        KcRegistry::Instance().FinishInstanceRegistration();
        registered = true;
    }
    return package;
}

const char* const busy_loop = "export main\n"
                              "loop:\n"
                              "call enginetest.Work 0\n"
                              "Pop\n"
                              "Goto loop\n";

// The lengths of the runs of one task in the record, with the task.
std::vector<std::pair<unsigned, unsigned>> Turns(const std::vector<unsigned>& calls)
{
    std::vector<std::pair<unsigned, unsigned>> turns;
    for (unsigned id : calls) {
        if (turns.empty() || turns.back().first != id) {
            turns.emplace_back(id, 0);
        }
        ++turns.back().second;
    }
    return turns;
}

std::vector<unsigned> TurnLengths(const std::vector<std::pair<unsigned, unsigned>>& turns)
{
    std::vector<unsigned> lengths;
    for (const auto& turn : turns) {
        lengths.push_back(turn.second);
    }
    return lengths;
}

// Three turns, one for each task, in the order of the task list from any
// starting point.
bool AreThreeTasks(const std::vector<std::pair<unsigned, unsigned>>& turns, unsigned a, unsigned b, unsigned c)
{
    if (turns.size() != 3) {
        return false;
    }
    const std::vector<unsigned> order{turns[0].first, turns[1].first, turns[2].first};
    return order == std::vector<unsigned>{a, b, c} || order == std::vector<unsigned>{b, c, a} ||
           order == std::vector<unsigned>{c, a, b};
}

KcStatistic* Scripting()
{
    KcStatisticComposite* user = KcStatisticRegistry::Instance().UserStatistics();
    for (unsigned i = 0; i < user->ChildrenCount(); ++i) {
        if (std::string(user->NthChild(i)->Name()) == "Scripting") {
            return user->NthChild(i);
        }
    }
    return nullptr;
}

// Packages stay live once loaded, so every package gets a fresh name.
class ScriptEngineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        m_p_folder->MakeFolder("packages");
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        Natives();
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }

    void SetUp() override
    {
        g_p_clock = &m_clock;
        g_work_calls.clear();
        KDebugLastError();
    }

    void TearDown() override
    {
        Engine().HaltAllTasks();
        Engine().DestroyAllStates();
        KcScriptEngine::m_overall_timeslice = 5;
        KcScriptEngine::m_task_timeslice = 2;
        KcScriptEngine::m_max_tasks = 16384;
        KcScriptEngine::m_call_instructions = 500000000;
        g_p_clock = nullptr;
    }

    static KcScriptEngine& Engine() { return KcScriptEngine::Instance(); }

    // Writes a package file of a fresh name and gives the name.
    static std::string WritePackage(const std::string& body)
    {
        const std::string name = "engine" + std::to_string(m_next_name++);
        m_p_folder->WriteBytes("packages/" + name + ".pkg", AssembleQuillFile("package " + name + "\n" + body));
        return name;
    }

    static unsigned Start(const std::string& function)
    {
        KcArgs args;
        return Engine().StartTask(function.c_str(), args);
    }

    static KcScriptTask* Task(unsigned id)
    {
        return dynamic_cast<KcScriptTask*>(KcRegistry::Instance().FindInstance(id));
    }

    // A task at main of the package, started by the starter.
    static unsigned StartChild(const std::string& package_name, KcScriptTask* starter)
    {
        KcPackage* package = KcPackage::Load(package_name.c_str());
        std::uint32_t offset = 0;
        bool native = false;
        EXPECT_TRUE(package && package->LookupFunction("main", offset, native));
        KcArgs args;
        const unsigned id = Engine().StartTask(package, offset, args, starter);
        // The task holds its own reference.
        package->DecRefNoDelete();
        return id;
    }

    KcSteppingClock m_clock{1000, 1000};
    static KcTempFolder* m_p_folder;
    static unsigned m_next_name;
};

KcTempFolder* ScriptEngineTest::m_p_folder = nullptr;
unsigned ScriptEngineTest::m_next_name = 0;
}  // namespace

TEST_F(ScriptEngineTest, TimeslicesAreTakenFromTheConfiguration)
{
    EXPECT_EQ(Engine().DynamicClass()->Property("overall_timeslice").Int(), 5);
    EXPECT_EQ(Engine().DynamicClass()->Property("task_timeslice").Int(), 2);
}

// Each Work call spends a millisecond, so a turn's Work calls count its
// milliseconds.
TEST_F(ScriptEngineTest, ABusyTaskGetsTheWholeBudget)
{
    Start(WritePackage(busy_loop) + ".main");
    Engine().Tick();
    EXPECT_EQ(g_work_calls.size(), 5u);
}

TEST_F(ScriptEngineTest, ATickSharesItsBudgetInTaskSlices)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned a = Start(name + ".main");
    const unsigned b = Start(name + ".main");
    const unsigned c = Start(name + ".main");
    ASSERT_TRUE(a && b && c);
    Engine().Tick();
    // Slices of 2 and 2 and the 1 left of the budget, each to the next task.
    const auto turns = Turns(g_work_calls);
    EXPECT_EQ(TurnLengths(turns), (std::vector<unsigned>{2, 2, 1}));
    EXPECT_TRUE(AreThreeTasks(turns, a, b, c));

    // The next tick goes on with the task after the last, the first again.
    g_work_calls.clear();
    KcScriptEngine::m_overall_timeslice = 7;
    Engine().Tick();
    const auto next = Turns(g_work_calls);
    EXPECT_EQ(TurnLengths(next), (std::vector<unsigned>{2, 2, 2, 1}));
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0].first, turns[0].first);
    EXPECT_EQ(next[3].first, turns[0].first);
}

// In a fresh process: a package that imports from a plug-in, held by the
// program and run by tasks, is still live when the process ends, while the
// engine, the plug-in's package and the live package set go in the order
// they came. Under the address sanitizer any use after free or leak on the
// way out fails the exit.
TEST_F(ScriptEngineTest, TheProcessEndsCleanlyWithPackagesLoadedAndTasksRunning)
{
    const std::string name = WritePackage("export main\n"
                                          "loop:\nLoadOne\nLoadImmediate8I 2\ncall qtestnative.Digits 2\nPop\n"
                                          "EndTimeslice\nGoto loop\n");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool engine_first : {true, false}) {
        EXPECT_EXIT(
            {
                if (engine_first) {
                    Engine();
                }
                KcPackage* held = KcPackage::Load(name.c_str());
                const bool started = Start(name + ".main") != 0 && Start(name + ".main") != 0;
                Engine().Tick();
                delete m_p_folder;
                std::exit(held && started ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (engine_first ? "engine made before the plug-in loaded" : "engine made after the plug-in loaded");
    }
}

TEST_F(ScriptEngineTest, AHaltedTaskGoesInItsTurnAndTheTaskMovedIntoItsPlaceWaits)
{
    const std::string busy = WritePackage(busy_loop);
    const unsigned x = Start(busy + ".main");
    // With one task every turn is its own: the cursor rests on index 0.
    Engine().Tick();
    const unsigned halter = Start(WritePackage("export main\nHalt\n") + ".main");
    const unsigned y = Start(busy + ".main");
    ASSERT_TRUE(x && halter && y);
    g_work_calls.clear();
    Engine().Tick();
    EXPECT_EQ(Task(halter), nullptr);
    EXPECT_EQ(Engine().TaskCount(), 2u);
    // The halter's turn came first; y, moved into its place, waits for the
    // next pass over the list.
    const auto turns = Turns(g_work_calls);
    EXPECT_EQ(turns, (std::vector<std::pair<unsigned, unsigned>>{{x, 2}, {y, 2}, {x, 1}}));
}

TEST_F(ScriptEngineTest, DeveloperModeCountsTasksAndInstructions)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned id = Start(name + ".main");
    Start(name + ".main");
    Engine().SuspendTask(id);
    const bool was = KcDeveloperMode::IsEnabled();
    KcDeveloperMode::Enable(true);
    Engine().Tick();
    KcDeveloperMode::Enable(was);
    KcStatistic* scripting = Scripting();
    ASSERT_NE(scripting, nullptr);
    ASSERT_EQ(scripting->ChildrenCount(), 4u);
    EXPECT_EQ(scripting->NthChild(0)->Value(), 2);
    EXPECT_EQ(scripting->NthChild(1)->Value(), 1);
    // Each Work call costs a millisecond and comes with two more instructions.
    const int work = static_cast<int>(g_work_calls.size());
    EXPECT_GE(scripting->NthChild(2)->Value(), 3 * work - 2);
    EXPECT_LE(scripting->NthChild(2)->Value(), 3 * work);
    EXPECT_EQ(scripting->NthChild(3)->Value(), scripting->NthChild(2)->Value() * 1000 / 5);
}

// An atomic section runs on past the budget, so one tick can run more
// instructions than a second's worth fits into 32 bits.
TEST_F(ScriptEngineTest, InstructionsPerSecondOfALongTick)
{
    // 4 instructions a pass, and 4 more around the loop.
    Start(WritePackage("export main\nEnterAtomic\nLoadImmediate32I 1500000\n"
                       "count:\nLoadImmediate8I -1\nAddI\nCopy\nGoTrue count\nLeaveAtomic\nHalt\n") +
          ".main");
    const bool was = KcDeveloperMode::IsEnabled();
    KcDeveloperMode::Enable(true);
    Engine().Tick();
    KcDeveloperMode::Enable(was);
    EXPECT_EQ(Engine().TaskCount(), 0u);
    KcStatistic* scripting = Scripting();
    ASSERT_NE(scripting, nullptr);
    ASSERT_EQ(scripting->ChildrenCount(), 4u);
    EXPECT_EQ(scripting->NthChild(2)->Value(), 6000004);
    EXPECT_EQ(scripting->NthChild(3)->Value(), 6000004 * 200);
}

TEST_F(ScriptEngineTest, APausedEngineDoesNotTick)
{
    Start(WritePackage(busy_loop) + ".main");
    Engine().Pause();
    Engine().Tick();
    EXPECT_TRUE(g_work_calls.empty());
    Engine().Resume();
    Engine().Tick();
    EXPECT_FALSE(g_work_calls.empty());
}

TEST_F(ScriptEngineTest, ATickThatNothingCanRunStillEnds)
{
    const unsigned id = Start(WritePackage(busy_loop) + ".main");
    Engine().SuspendTask(id);
    Engine().Tick();
    EXPECT_TRUE(g_work_calls.empty());
    EXPECT_EQ(Engine().TaskCount(), 1u);
}

// As under a clock that moves only between frames: a tick whose tasks all
// sleep ends although its budget never runs out.
TEST_F(ScriptEngineTest, ATickOfSleepersEndsOnAClockThatStandsStill)
{
    const unsigned id = Start(WritePackage(busy_loop) + ".main");
    Engine().SleepTask(id, 1.0f);
    static std::uint64_t frozen = 0;
    frozen = KnTimeWin32::SystemMilliseconds() * std::uint64_t{1000000};
    KnTimeWin32::SetCounterSource([] { return frozen; });
    Engine().Tick();
    EXPECT_TRUE(g_work_calls.empty());
    EXPECT_TRUE(Task(id)->IsSleeping());
    KnTimeWin32::SetCounterSource(nullptr);
}

TEST_F(ScriptEngineTest, TheBudgetAndTheSlicesHoldAcrossTheMillisecondWrap)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned a = Start(name + ".main");
    const unsigned b = Start(name + ".main");
    const unsigned c = Start(name + ".main");
    // Two milliseconds before the 32-bit millisecond clock wraps.
    const std::uint64_t wrap = (std::uint64_t{1} << 32) * 1000000;
    m_clock.AdvanceNanoseconds(wrap - 2000000 - std::uint64_t{KnTimeWin32::SystemMilliseconds()} * 1000000);
    ASSERT_EQ(KnTimeWin32::SystemMilliseconds(), 0xFFFFFFFEu);
    Engine().Tick();
    const auto turns = Turns(g_work_calls);
    EXPECT_EQ(TurnLengths(turns), (std::vector<unsigned>{2, 2, 1}));
    EXPECT_TRUE(AreThreeTasks(turns, a, b, c));
}

TEST_F(ScriptEngineTest, SuspendResumeAndSleepKeepTheRunningCount)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned a = Start(name + ".main");
    const unsigned b = Start(name + ".main");
    EXPECT_EQ(Engine().RunningTaskCount(), 2u);
    Engine().SuspendTask(a);
    Engine().SuspendTask(a);
    EXPECT_EQ(Engine().RunningTaskCount(), 0u);
    EXPECT_EQ(Task(a)->SuspendCount(), 2u);
    Engine().ResumeTask(a);
    EXPECT_EQ(Engine().RunningTaskCount(), 0u);
    Engine().ResumeTask(a);
    EXPECT_EQ(Engine().RunningTaskCount(), 1u);
    EXPECT_TRUE(Task(a)->IsRunning());
    Engine().SuspendTask(0xFFFFFF);
    EXPECT_EQ(Engine().RunningTaskCount(), 1u);

    Engine().SuspendAllTasks();
    EXPECT_EQ(Engine().RunningTaskCount(), 0u);
    Engine().ResumeAllTasks();
    EXPECT_EQ(Engine().RunningTaskCount(), 2u);

    // A sleeper wakes on the first tick after the application time passes
    // its resume time; a negative duration counts as none.
    Engine().SleepTask(b, -1.0f);
    EXPECT_TRUE(Task(b)->IsSleeping());
    EXPECT_EQ(Task(b)->ResumeTime(), 0.0f);
    Engine().SuspendTask(a);
    Engine().Tick();
    EXPECT_TRUE(g_work_calls.empty());
    KnTimeWin32::AppTimerStart();
    KnTimeWin32::Tick();
    KnTimeWin32::Tick();
    ASSERT_GT(KnTimeWin32::AppTime(), 0u);
    Engine().Tick();
    EXPECT_FALSE(Task(b)->IsSleeping());
    EXPECT_FALSE(g_work_calls.empty());
    EXPECT_EQ(g_work_calls.front(), b);
    KnTimeWin32::AppTimerStop();
}

TEST_F(ScriptEngineTest, DestroyingATaskTakesItsFamilyButNotADetachedChild)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned other = Start(name + ".main");
    const unsigned root = Start(name + ".main");
    const unsigned child = StartChild(name, Task(root));
    const unsigned grandchild = StartChild(name, Task(child));
    const unsigned detached = StartChild(name, Task(root));
    const unsigned second_child = StartChild(name, Task(root));
    ASSERT_TRUE(other && root && child && grandchild && detached && second_child);
    EXPECT_EQ(Task(grandchild)->ParentID(), child);
    Engine().DetachTask(detached);
    EXPECT_EQ(Task(detached)->ParentID(), 0u);

    Engine().HaltTask(root);
    // A tick gives three turns, so the halted root has its turn within three.
    for (int tick = 0; tick < 3 && Task(root); ++tick) {
        Engine().Tick();
    }
    EXPECT_EQ(Engine().TaskCount(), 2u);
    for (unsigned gone : {root, child, grandchild, second_child}) {
        EXPECT_EQ(Task(gone), nullptr);
    }
    ASSERT_NE(Task(other), nullptr);
    ASSERT_NE(Task(detached), nullptr);
    EXPECT_FALSE(Task(other)->IsHalted());
    EXPECT_FALSE(Task(detached)->IsHalted());
}

// Each task of the chain starts the next, one generation a turn, and then
// waits. Destroying the family walks it without recursion: a chain this long
// overflowed the stack.
TEST_F(ScriptEngineTest, ALongChainOfTasksGoesWithItsRootButNotADetachedMember)
{
    const int chain = 150000;
    const int detached = 1000;
    KcScriptEngine::m_max_tasks = chain + 1;
    const std::string name = WritePackage("export main\nLoad 0\nGoFalse idle\nLoadOne\nLoad 0\nSubtractI\n"
                                          "InternalStart 0 main 1\nPop\nidle:\nEndTimeslice\nGoto idle\n");
    KcArgs args;
    args.AddInt(chain);
    const unsigned root = Engine().StartTask((name + ".main").c_str(), args);
    ASSERT_NE(root, 0u);
    // A turn cut short by the end of a tick leaves the next generation to the
    // next pass over the chain: long ticks keep the passes few.
    KcScriptEngine::m_overall_timeslice = 1000;
    for (int tick = 0; tick < 100 && Engine().TaskCount() <= unsigned(chain); ++tick) {
        Engine().Tick();
    }
    ASSERT_EQ(Engine().TaskCount(), unsigned(chain + 1));

    // Each task's argument is the number of generations after it.
    KcArray<KcString> lines;
    Engine().RunningTasks(lines);
    unsigned member = 0;
    for (unsigned i = 0; i < lines.Count() && member == 0; ++i) {
        const unsigned id = unsigned(std::stoul(std::string(lines[i])));
        member = Task(id)->StackCell(1).m_int == detached ? id : 0;
    }
    ASSERT_NE(member, 0u);
    Engine().DetachTask(member);

    Engine().HaltTask(root);
    for (int tick = 0; tick < 100 && Task(root); ++tick) {
        Engine().Tick();
    }
    EXPECT_EQ(Task(root), nullptr);
    EXPECT_EQ(Engine().TaskCount(), unsigned(detached + 1));
    EXPECT_EQ(Engine().RunningTaskCount(), unsigned(detached + 1));
    ASSERT_NE(Task(member), nullptr);
    EXPECT_TRUE(Task(member)->IsRunning());
}

TEST_F(ScriptEngineTest, TheTaskLimitAndTheCallBudgetAreTakenFromTheConfiguration)
{
    const struct
    {
        const char* m_name;
        int m_default;
        int& m_value;
    } settings[] = {{"max_tasks", 16384, KcScriptEngine::m_max_tasks},
                    {"call_instructions", 500000000, KcScriptEngine::m_call_instructions}};
    for (const auto& setting : settings) {
        EXPECT_EQ(Engine().DynamicClass()->Property(setting.m_name).Int(), setting.m_default);
        KcConfig::Instance().SetValue("KcScriptEngine", setting.m_name, 12);
        Engine().DynamicClass()->LoadConfiguration();
        KcConfig::Instance().Remove("KcScriptEngine", setting.m_name);
        EXPECT_EQ(setting.m_value, 12) << setting.m_name;
    }
}

// A function runs within a budget of as many instructions as it runs, not
// one fewer; a budget that ends between a Store and the Pop after it, which
// the fast loop runs together, stops before the Pop.
TEST_F(ScriptEngineTest, ACallMayRunExactlyItsBudget)
{
    const std::pair<const char*, int> functions[] = {{"LoadOne\nPop\nLoadZero\nReturn\n", 4},
                                                     {"LoadOne\nLoadZero\nStore 0\nPop\nReturn\n", 5}};
    for (const auto& [body, instructions] : functions) {
        const std::string name = WritePackage(std::string("export main\n") + body) + ".main";
        const std::pair<int, bool> cases[] = {{instructions, true},      {1000, true}, {instructions - 1, false},
                                              {instructions - 2, false}, {0, false},   {-5, false}};
        for (const auto& [budget, runs] : cases) {
            KcScriptEngine::m_call_instructions = budget;
            KcArgs args;
            KDebugLastError();
            EXPECT_EQ(Engine().CallFunction(name.c_str(), args), runs) << body << budget;
            EXPECT_EQ(KDebugLastError() == error_script_call_over_budget, !runs) << body << budget;
        }
    }
}

// Trace lines of level 3 go to a log in the test's folder while it lives.
class TraceLogTest : public ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        s_log = m_p_folder->Path("trace.log");
        m_previous_provider = KDebugSetSettingsProvider(Settings);
        KDebugResetTrace();
    }

    void TearDown() override
    {
        KDebugSetSettingsProvider(m_previous_provider);
        KDebugResetTrace();
        ScriptEngineTest::TearDown();
    }

    static KcDebugSettings Settings()
    {
        KcDebugSettings settings;
        settings.trace_to_log = true;
        settings.log_file = s_log.c_str();
        settings.trace_level = 3;
        return settings;
    }

    // The lines that hold the text.
    static unsigned Lines(const std::string& text)
    {
        std::ifstream log(s_log);
        unsigned count = 0;
        for (std::string line; std::getline(log, line);) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    KDebugSettingsProvider m_previous_provider = nullptr;
    static std::string s_log;
};

std::string TraceLogTest::s_log;

// A task that starts itself in a loop fills the engine up to the limit; every
// start past it gives 0, and a run of refusals traces one line.
TEST_F(TraceLogTest, StartsPastTheLimitFailWithOneTraceLine)
{
    KcScriptEngine::m_max_tasks = 40;
    const std::string bomb = WritePackage("export main\nloop:\nInternalStart 0 main 0\nPop\nGoto loop\n");
    const std::string busy = WritePackage(busy_loop);
    ASSERT_NE(Start(bomb + ".main"), 0u);
    Engine().Tick();
    Engine().Tick();
    EXPECT_EQ(Engine().TaskCount(), 40u);
    EXPECT_EQ(Start(busy + ".main"), 0u);
    EXPECT_EQ(StartChild(busy, nullptr), 0u);
    EXPECT_EQ(Engine().TaskCount(), 40u);
    EXPECT_EQ(Engine().RunningTaskCount(), 40u);
    EXPECT_EQ(Lines("max_tasks"), 1u);

    // Below the limit again, a start succeeds, and the next refusal traces.
    Engine().HaltAllTasks();
    ASSERT_NE(Start(bomb + ".main"), 0u);
    Engine().Tick();
    EXPECT_EQ(Engine().TaskCount(), 40u);
    EXPECT_EQ(Lines("max_tasks"), 2u);
}

// A hook that never returns, whether it loops in the fast loop, through the
// general path, ending its slices or calling natives, is halted past its
// budget with the error and a line naming it; the next call runs.
TEST_F(TraceLogTest, ACallThatNeverReturnsIsHaltedPastItsBudget)
{
    KcScriptEngine::m_call_instructions = 5000;
    const char* const endless[] = {"loop:\nGoto loop\n", "loop:\nEnterAtomic\nLeaveAtomic\nGoto loop\n",
                                   "loop:\nEndTimeslice\nGoto loop\n",
                                   "loop:\nLoadZero\ncall enginetest.Answer 1\nPop\nGoto loop\n"};
    const std::string finite = WritePackage("export main\nLoadOne\nReturn\n") + ".main";
    for (const char* body : endless) {
        const std::string name = WritePackage(std::string("export main\n") + body) + ".main";
        KcArgs args;
        args.AddInt(3);
        KDebugLastError();
        EXPECT_FALSE(Engine().CallFunction(name.c_str(), args)) << body;
        EXPECT_EQ(KDebugLastError(), unsigned(error_script_call_over_budget)) << body;
        EXPECT_EQ(Lines("Script call " + name + " halted after 5000 instructions"), 1u) << body;
        EXPECT_EQ(args.Arg(0).m_int, 3) << body;
        EXPECT_TRUE(Engine().CallFunction(finite.c_str(), args)) << body;
        EXPECT_NE(KDebugLastError(), unsigned(error_script_call_over_budget)) << body;
    }
    EXPECT_EQ(Lines("call_instructions"), 4u);
}

TEST_F(ScriptEngineTest, TheAtomicTaskStartsNoChildren)
{
    const std::string name = WritePackage(busy_loop);
    KcScriptTask outsider(0);
    const unsigned id = StartChild(name, &outsider);
    EXPECT_EQ(Task(id)->ParentID(), outsider.ID());
    EXPECT_EQ(Task(StartChild(name, nullptr))->ParentID(), 0u);
}

TEST_F(ScriptEngineTest, HaltingAllTasksFromANativeInsideATick)
{
    const std::string busy = WritePackage(busy_loop);
    const std::string halter = WritePackage("export main\nloop:\ncall enginetest.HaltAll 0\nPop\nGoto loop\n");
    Start(busy + ".main");
    Start(halter + ".main");
    Start(busy + ".main");
    Engine().Tick();
    EXPECT_EQ(Engine().TaskCount(), 0u);
    EXPECT_EQ(Engine().RunningTaskCount(), 0u);
}

TEST_F(ScriptEngineTest, FunctionsAreCalledAgainAfterTheEngineWasDestroyed)
{
    KcArgs args;
    args.AddInt(2);
    Engine().Destroy();
    EXPECT_TRUE(Engine().CallFunction("enginetest.Answer", args));
    EXPECT_EQ(args.ReturnValue().m_int, 42);
}

TEST_F(ScriptEngineTest, NativeFunctionsAreCalledButNotStarted)
{
    KcArgs args;
    args.AddInt(2);
    EXPECT_EQ(Engine().StartTask("enginetest.Answer", args), 0u);
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_EQ(Engine().TaskCount(), 0u);
    EXPECT_TRUE(Engine().CallFunction("enginetest.Answer", args));
    EXPECT_EQ(args.ReturnValue().m_int, 42);

    EXPECT_FALSE(Engine().CallFunction("enginetest.Missing", args));
    EXPECT_EQ(KDebugLastError(), unsigned(error_script_function_not_exported));
    EXPECT_EQ(Engine().StartTask("nosuchpackage.main", args), 0u);
    EXPECT_EQ(KDebugLastError(), unsigned(error_script_package_failed));
    EXPECT_EQ(Engine().TaskCount(), 0u);
    EXPECT_EQ(Engine().RunningTaskCount(), 0u);
}

TEST_F(ScriptEngineTest, ASynchronousCallInsideACompiledOneDoesNothing)
{
    const std::string name = WritePackage("export outer\ncall enginetest.Nested 0\nReturn\n"
                                          "export inner\nLoadOne\nReturn\n");
    g_inner = name + ".inner";
    KcArgs args;
    g_inner_ran = -1;
    EXPECT_TRUE(Engine().CallFunction((name + ".outer").c_str(), args));
    EXPECT_EQ(g_inner_ran, 0);
    // A native called synchronously leaves the atomic task free.
    g_inner_ran = -1;
    EXPECT_TRUE(Engine().CallFunction("enginetest.Nested", args));
    EXPECT_EQ(g_inner_ran, 1);
}

TEST_F(ScriptEngineTest, RunningTasksListsIdsAndNames)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned id = Start(name + ".main");
    KcArray<KcString> lines;
    Engine().RunningTasks(lines);
    ASSERT_EQ(lines.Count(), 1u);
    KcString expected;
    expected.Format("%5i : %s", static_cast<int>(id), (name + ".main").c_str());
    EXPECT_EQ(std::string(lines[0]), std::string(expected));
}

TEST_F(ScriptEngineTest, StatesDescribeNamedTasks)
{
    const std::string name = WritePackage(busy_loop);
    const unsigned id = Start(name + ".main");
    KcScriptState* state = Engine().CreateState(id, 3);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->InitialFunction()), name + ".main");
    EXPECT_EQ(state->Progress(), 3);
    EXPECT_EQ(Engine().CreateState(id, 4), nullptr);
    EXPECT_EQ(Engine().FindState(id), state);
    EXPECT_EQ(Engine().FindTaskForState(state), Task(id));

    EXPECT_EQ(Engine().CreateState(0xFFFFFF, 0), nullptr);
    EXPECT_EQ(Engine().CreateState(state->ID(), 0), nullptr);
    KcScriptTask unnamed(0);
    KDebugLastError();
    EXPECT_EQ(Engine().CreateState(unnamed.ID(), 0), nullptr);
    EXPECT_EQ(KDebugLastError(), unsigned(error_script_state_unnamed_task));

    state->Lock();
    state->SetProgress(9);
    EXPECT_EQ(state->Progress(), 3);
    state->Unlock();
    state->SetProgress(9);
    EXPECT_EQ(state->Progress(), 9);

    Engine().HaltTask(id);
    EXPECT_EQ(Engine().FindState(id), nullptr);
    EXPECT_EQ(Engine().States().Count(), 1u);
    Engine().DestroyAllStates();
    EXPECT_EQ(Engine().States().Count(), 0u);
}

TEST_F(ScriptEngineTest, StatesSaveUnlockedAndComeBackReversed)
{
    const std::string name = WritePackage(busy_loop);
    const char* names[] = {"first", "locked", "third"};
    for (const char* state_name : names) {
        KcScriptState* state = Engine().CreateState(Start(name + ".main"), 1);
        ASSERT_NE(state, nullptr);
        state->SetName(state_name);
        state->AddUserProperty("chapter", KcValue(7));
    }
    KcScriptState* locked = nullptr;
    for (auto* node = Engine().States().Head(); node; node = node->m_p_next) {
        if (node->m_value->Name() == "locked") {
            locked = node->m_value;
        }
    }
    ASSERT_NE(locked, nullptr);
    locked->Lock();
    const std::string bytes = archive_testing::FileBytes([](KcArchive& archive) { Engine().Serialise(archive); });
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\2", 4));

    Engine().HaltAllTasks();
    Engine().DestroyAllStates();
    archive_testing::ReadFile file(bytes);
    KcFileArchive archive(&file.File(), KcArchive::Load);
    Engine().Serialise(archive);
    std::vector<std::string> loaded;
    for (auto* node = Engine().States().Head(); node; node = node->m_p_next) {
        loaded.push_back(std::string(node->m_value->Name()));
        EXPECT_EQ(node->m_value->InitialFunction(), KcString((name + ".main").c_str()));
        EXPECT_EQ(node->m_value->UserProperties()->Count(), 1u);
        EXPECT_EQ(node->m_value->Property("chapter").Int(), 7);
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"third", "first"}));
    EXPECT_EQ(Engine().TaskCount(), 0u);

    Engine().RestoreAllStates();
    Engine().RestoreAllStates();
    EXPECT_EQ(Engine().TaskCount(), 2u);
    for (auto* node = Engine().States().Head(); node; node = node->m_p_next) {
        const KcScriptTask* task = Engine().FindTaskForState(node->m_value);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->Name(), node->m_value->InitialFunction());
    }
}

TEST_F(ScriptEngineTest, RestoringAStateLoadsItsPackageByACheckedName)
{
    // Not loaded before: restoring the state reads the package file.
    const std::string name = WritePackage(busy_loop);
    m_p_folder->WriteBytes("escaped.pkg", AssembleQuillFile("package escaped\n" + std::string(busy_loop)));
    const std::string bytes = archive_testing::FileBytes([&](KcArchive& archive) {
        unsigned count = 3;
        archive << count;
        for (std::string function : {name + ".main", std::string("../escaped.main"), std::string("packages/x.main")}) {
            KcScriptState state;
            state.SetInitialFunction(function.c_str());
            state.Serialise(archive);
        }
    });
    EXPECT_EQ(KcPackage::StaticClass()->FindInstance(name.c_str(), false), nullptr);
    archive_testing::ReadFile file(bytes);
    KcFileArchive archive(&file.File(), KcArchive::Load);
    Engine().Serialise(archive);
    Engine().RestoreAllStates();
    EXPECT_EQ(Engine().TaskCount(), 1u);
    EXPECT_NE(KcPackage::StaticClass()->FindInstance(name.c_str(), false), nullptr);
    for (auto* node = Engine().States().Head(); node; node = node->m_p_next) {
        const bool good = node->m_value->InitialFunction() == KcString((name + ".main").c_str());
        EXPECT_EQ(Engine().FindTaskForState(node->m_value) != nullptr, good);
    }
}

TEST_F(ScriptEngineTest, PushingAMappedStateChangesNothing)
{
    const unsigned id = Start(WritePackage(busy_loop) + ".main");
    KcScriptState* state = Engine().CreateState(id, 0);
    Engine().PushState(state);
    Engine().RestoreState(state);
    EXPECT_EQ(Engine().States().Count(), 1u);
    EXPECT_EQ(Engine().TaskCount(), 1u);
    Engine().DestroyState(id);
    EXPECT_EQ(Engine().States().Count(), 0u);
    EXPECT_EQ(Engine().FindState(id), nullptr);
}
