/*
 * Runs small assembled Quill programs through the script task and checks the stack, the call
 * depth, the instruction count and the live objects they leave behind. The fixture assembles a
 * body into a package file, loads it, starts its main function in a task and lets Execute run
 * until the program yields, halts or uses up its slice. EndTimeslice is what makes results
 * visible, because the stack survives it while halting empties the stack. Later parts cover calls,
 * marks, slice timing and malformed code, and the last test compares paired execution with single
 * steps.
 */
#include "engine/script/ScriptTask.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Registry.h"
#include "support/QuillAssembler.h"
#include "support/SteppingClock.h"
#include "support/TempFolder.h"

namespace
{
unsigned FloatBits(float value)
{
    // Copying the bytes keeps the exact bit pattern and avoids reading a float through an unsigned
    // pointer, which the aliasing rules forbid.
    unsigned bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Packages stay live once loaded, so every test package gets a fresh name.
class ScriptTaskTest : public ::testing::Test
{
protected:
    // The folder is shared by all tests of the suite and has to exist on the search path before
    // the first package is loaded.
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        m_p_folder->MakeFolder("packages");
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }

    // The body follows "export main"; null when the package does not load.
    KcPackage* LoadBody(const std::string& body, const std::string& header = "")
    {
        const std::string name = "interp" + std::to_string(m_next_name++);
        const std::string file = AssembleQuillFile("package " + name + "\n" + header + "export main\n" + body);
        m_p_folder->WriteBytes("packages/" + name + ".pkg", file);
        // Tasks hold their own references; the package stays live without this one.
        KcPackage* p_package = KcPackage::Load(name.c_str());
        if (p_package) {
            p_package->DecRefNoDelete();
        }
        return p_package;
    }

    // Starts main of a new package in m_task; false when it does not load.
    bool StartBody(const std::string& body, const KcArgs& args = KcArgs(), const std::string& header = "")
    {
        // A test may start several bodies one after another in the same task. Halting the earlier
        // one frees its marked objects and gives back its package, so counts read after StartBody
        // start from a settled state.
        if (!m_task.IsHalted()) {
            m_task.Halt();
        }
        KcPackage* p_package = LoadBody(body, header);
        std::uint32_t offset = 0;
        bool native = false;
        // The order matters: LookupFunction fills in the offset that Start then reads, and a
        // package that failed to load stops the chain before it is used.
        return p_package && p_package->LookupFunction("main", offset, native) && m_task.Start(p_package, offset, args);
    }

    // Runs main until its EndTimeslice and gives the top cell.
    KtQuillValue Result(const std::string& body)
    {
        // The added EndTimeslice stops the task with its stack intact; running on into Halt would
        // empty it. EXPECT is used because ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(StartBody(body + "EndTimeslice\nHalt\n")) << body;
        // A slice of 0 sets no deadline, so the body runs to its EndTimeslice however long it is.
        m_task.Execute(0.0f, 0);
        EXPECT_TRUE(m_task.IsRunning()) << body;
        return m_task.StackCell(m_task.StackDepth() - 1);
    }

    // Two-operand instruction with t on top and u under it.
    KtQuillValue Binary(const std::string& op, unsigned t, unsigned u)
    {
        // u is pushed first and ends up below t, so SubtractI with t = 7 and u = 3 computes 7 - 3
        // = 4.
        return Result("LoadImmediate32U " + Hex(u) + "\nLoadImmediate32U " + Hex(t) + "\n" + op + "\n");
    }

    static KcTempFolder* m_p_folder;
    // Static because a new fixture object is made for each test; a plain member would start at 0
    // again and repeat package names.
    static unsigned m_next_name;
    KcScriptTask m_task;
};

KcTempFolder* ScriptTaskTest::m_p_folder = nullptr;
unsigned ScriptTaskTest::m_next_name = 0;

struct sIntegerCase
{
    const char* op;
    int t;
    int u;
    int expected;
};

TEST_F(ScriptTaskTest, IntegerInstructionsTakeTheTopCellAsLeftOperand)
{
    // Read a row as t op u. Division drops the fraction and the remainder takes the sign of the
    // left operand: -7 / 2 is -3 with remainder -1. Sums and products keep their low 32 bits, so
    // 0x10001 times 0x10000, which is 0x100010000, leaves 0x10000.
    const sIntegerCase cases[] = {
        {"SubtractI", 7, 3, 4},
        {"DivideI", 7, 2, 3},
        {"DivideI", -7, 2, -3},
        {"ModulusI", -7, 2, -1},
        {"ModulusI", 7, -2, 1},
        // No quotient in 32 bits: defined as 0.
        {"DivideI", 5, 0, 0},
        {"ModulusI", 5, 0, 0},
        {"DivideI", INT_MIN, -1, 0},
        {"ModulusI", INT_MIN, -1, 0},
        {"AddI", INT_MAX, 1, INT_MIN},
        {"MultiplyI", 0x10001, 0x10000, 0x10000},
        {"GreaterI", 2, 1, 1},
        {"GreaterI", -1, 1, 0},
        {"LessI", 2, 1, 0},
        {"GreaterEqualI", 1, 1, 1},
        {"LessEqualI", -1, 0, 1},
        {"Equal", 5, 5, 1},
        {"NotEqual", 5, 5, 0},
        {"LogicalAnd", 2, 0, 0},
        {"LogicalAnd", 2, 3, 1},
        {"LogicalOr", 0, 5, 1},
        {"BitwiseAnd", 0x0C, 0x0A, 0x08},
        {"BitwiseOr", 0x0C, 0x0A, 0x0E},
        {"BitwiseXor", 0x0C, 0x0A, 0x06},
    };
    for (const sIntegerCase& c : cases) {
        // Negative operands pass through unsigned unchanged in their bits: -7 travels as
        // 0xFFFFFFF9 and is read back as -7.
        EXPECT_EQ(Binary(c.op, c.t, c.u).m_int, c.expected) << c.op << " " << c.t << " " << c.u;
    }
}

struct sFloatCase
{
    const char* op;
    float t;
    float u;
    unsigned expected_bits;
};

TEST_F(ScriptTaskTest, FloatInstructionsAndTheirComparisonBits)
{
    const float nan = __builtin_nanf("");
    // Float comparisons push a float 1.0 or 0.0, not the integers 1 and 0 that the integer
    // comparisons give.
    const unsigned one = FloatBits(1.0f);
    const unsigned zero = FloatBits(0.0f);
    // ModulusF keeps the sign of the left operand like its integer counterpart: -7.5 is -3 times 2
    // plus -1.5.
    const sFloatCase cases[] = {
        {"SubtractF", 7.5f, 2.0f, FloatBits(5.5f)},
        {"DivideF", 1.0f, 4.0f, FloatBits(0.25f)},
        {"AddF", 1.5f, 2.25f, FloatBits(3.75f)},
        {"MultiplyF", 1.5f, -2.0f, FloatBits(-3.0f)},
        {"ModulusF", -7.5f, 2.0f, FloatBits(-1.5f)},
        {"GreaterF", 2.0f, 1.0f, one},
        {"GreaterF", 1.0f, 2.0f, zero},
        {"LessF", 1.0f, 2.0f, one},
        {"GreaterEqualF", 1.0f, 1.0f, one},
        {"LessEqualF", 2.0f, 1.0f, zero},
        // Unordered pairs count as less.
        {"GreaterF", nan, 1.0f, zero},
        {"GreaterEqualF", 1.0f, nan, zero},
        {"LessF", nan, 1.0f, one},
        {"LessEqualF", 1.0f, nan, one},
    };
    for (const sFloatCase& c : cases) {
        // Comparing bits makes the match exact; the values are chosen so that each result can be
        // held in a float without rounding.
        EXPECT_EQ(Binary(c.op, FloatBits(c.t), FloatBits(c.u)).m_unsigned, c.expected_bits)
            << c.op << " " << c.t << " " << c.u;
    }
}

TEST_F(ScriptTaskTest, FloatTruthIsNotTheIntegerOne)
{
    // GreaterF finds 2.0 > 1.0 and pushes 0x3F800000. LoadOne pushes the integer 1, and Equal
    // compares the two cells as integers, so the answer is 0.
    const KtQuillValue cell = Result("LoadImmediate32U 1.0\nLoadImmediate32U 2.0\nGreaterF\nLoadOne\nEqual\n");
    EXPECT_EQ(cell.m_int, 0);
}

struct sUnaryCase
{
    const char* op;
    unsigned t;
    unsigned expected;
};

TEST_F(ScriptTaskTest, OneOperandInstructions)
{
    // Negating 0x80000000 gives the same value back, because its positive counterpart does not fit
    // in 32 bits. FloatToInt cuts towards zero, so -2.7 becomes -2. ToBoolean looks at the whole
    // cell: 0x100 counts as true although its lowest byte is 0.
    const sUnaryCase cases[] = {
        {"NegateI", 5, static_cast<unsigned>(-5)},
        {"NegateI", 0x80000000u, 0x80000000u},
        {"NegateF", FloatBits(2.5f), FloatBits(-2.5f)},
        {"LogicalNot", 0, 1},
        {"LogicalNot", 7, 0},
        {"BitwiseNot", 0x0F0F0F0Fu, 0xF0F0F0F0u},
        {"IntToFloat", static_cast<unsigned>(-3), FloatBits(-3.0f)},
        {"FloatToInt", FloatBits(-2.7f), static_cast<unsigned>(-2)},
        // Out of range: what the processor's conversion gives.
        {"FloatToInt", FloatBits(__builtin_nanf("")), 0x80000000u},
        {"FloatToInt", FloatBits(3.0e9f), 0x80000000u},
        {"ToBoolean", 0x100, 1},
        {"ToBoolean", 0, 0},
    };
    for (const sUnaryCase& c : cases) {
        EXPECT_EQ(Result("LoadImmediate32U " + Hex(c.t) + "\n" + c.op + "\n").m_unsigned, c.expected) << c.op;
    }
}

TEST_F(ScriptTaskTest, ImmediatesAreLittleEndianAndExtendedByTheirSign)
{
    // The signed forms fill the upper bits with the sign: the byte 0xFD becomes 0xFFFFFFFD, which
    // is -3. The unsigned forms fill them with zeros, otherwise 255 and 65535 below would both
    // come out as -1.
    EXPECT_EQ(Result("LoadImmediate8I -3\n").m_int, -3);
    EXPECT_EQ(Result("LoadImmediate16I -300\n").m_int, -300);
    EXPECT_EQ(Result("LoadImmediate8U 255\n").m_int, 255);
    EXPECT_EQ(Result("LoadImmediate16U 65535\n").m_int, 65535);
    EXPECT_EQ(Result("LoadImmediate32I -70000\n").m_int, -70000);
}

TEST_F(ScriptTaskTest, StackInstructions)
{
    // PopN 0 and Reserve 0 leave the stack as it was.
    Result("LoadOne\nPopN 0\nReserve 0\n");
    // Two cells: the sentinel at index 0 and the 1 that was pushed.
    EXPECT_EQ(m_task.StackDepth(), 2u);
    // Locals count from the cell above the sentinel. 9 is local 0 and Reserve adds locals 1 and 2.
    // Store copies the top cell into local 2 but leaves it on the stack, hence the Pop. Load 2
    // then pushes another 9 onto local 2, and AddI folds the two into 18, leaving sentinel, 9, 0
    // and 18.
    EXPECT_EQ(Result("LoadImmediate8I 9\nReserve 2\nLoad 0\nStore 2\nPop\nLoad 2\nAddI\n").m_int, 18);
    EXPECT_EQ(m_task.StackDepth(), 4u);
    // Local 1 held 6 until Store replaced it with the 4 taken from local 0.
    EXPECT_EQ(Result("LoadImmediate8I 4\nLoadImmediate8I 6\nLoad 0\nStore 1\nPop\nLoad 1\n").m_int, 4);
    EXPECT_EQ(m_task.StackCell(0).m_unsigned, KcScriptTask::stack_sentinel);
}

// The first stack holds a few dozen cells: pushing hundreds grows it on the
// way, and every push still lands its value in order.
TEST_F(ScriptTaskTest, EveryPushGrowsAFullStack)
{
    // Copy and Load 0 need a cell to read, so their rows push a 9 first; the other instructions
    // start from an empty frame.
    const struct
    {
        const char* first;
        const char* push;
        unsigned expected;
    } cases[] = {
        {"LoadImmediate8I 9\n", "Copy\n", 9},
        {"", "LoadZero\n", 0},
        {"", "LoadOne\n", 1},
        {"", "LoadImmediate8I -2\n", 0xFFFFFFFEu},
        {"", "LoadImmediate16I -300\n", 0xFFFFFED4u},
        {"", "LoadImmediate32I 70000\n", 70000},
        {"", "LoadImmediate8U 200\n", 200},
        {"", "LoadImmediate16U 60000\n", 60000},
        {"", "LoadImmediate32U 0x12345678\n", 0x12345678},
        {"LoadImmediate8I 9\n", "Load 0\n", 9},
    };
    const unsigned pushes = 300;
    for (const auto& c : cases) {
        std::string body = c.first;
        for (unsigned i = 0; i < pushes; ++i) {
            body += c.push;
        }
        ASSERT_TRUE(StartBody(body + "EndTimeslice\nHalt\n")) << c.push;
        const unsigned first = *c.first ? 1 : 0;
        // The one extra instruction is the EndTimeslice: 302 in all for the rows with a first
        // push, 301 for the others.
        EXPECT_EQ(m_task.Execute(0.0f, 0), first + pushes + 1) << c.push;
        ASSERT_EQ(m_task.StackDepth(), 1 + first + pushes) << c.push;
        // Starts above the sentinel and the first push, so that only the repeated pushes are
        // checked.
        for (unsigned i = 1 + first; i < m_task.StackDepth(); ++i) {
            ASSERT_EQ(m_task.StackCell(i).m_unsigned, c.expected) << c.push << " cell " << i;
        }
    }
}

// The last instruction of the code runs; the task then halts at the one
// missing after it, which counts as run. One that fails halts it at once.
TEST_F(ScriptTaskTest, TheLastInstructionRunsBeforeTheEndOfTheCodeHaltsTheTask)
{
    // LoadOne alone counts 2: itself and the missing instruction after it. LoadOne with Load 1
    // also counts 2, because the frame has only local 0 and the failing Load ends the task before
    // the end of the code is reached. A lone Pop fails on the empty frame and counts 1.
    const struct
    {
        const char* body;
        unsigned instructions;
    } cases[] = {
        {"LoadOne\n", 2},
        {"LoadOne\nLoadImmediate32U 7\n", 3},
        {"LoadOne\nCopy\n", 3},
        {"LoadOne\nLoad 0\n", 3},
        {"LoadOne\nStore 0\n", 3},
        {"LoadOne\nPopN 1\n", 3},
        {"LoadOne\nNegateI\n", 3},
        {"LoadOne\nLoadOne\nAddI\n", 4},
        {"NoOp\n", 2},
        {"byte 200\n", 2},
        {"LoadOne\nLoad 1\n", 2},
        {"Pop\n", 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartBody(c.body)) << c.body;
        EXPECT_EQ(m_task.Execute(0.0f, 0), c.instructions) << c.body;
        EXPECT_TRUE(m_task.IsHalted()) << c.body;
    }
}

TEST_F(ScriptTaskTest, AJumpThatEndsTheCodeGoesBackIntoIt)
{
    for (const char* jump : {"Goto back\n", "LoadOne\nGoTrue back\n", "LoadZero\nGoFalse back\n"}) {
        // The opening Goto skips to the label last, which puts the jump under test in the final
        // bytes of the code. Its target lies earlier, and the 4 pushed there shows that the jump
        // was taken.
        ASSERT_TRUE(StartBody("Goto last\nback:\nLoadImmediate8I 4\nEndTimeslice\nHalt\nlast:\n" + std::string(jump)));
        m_task.Execute(0.0f, 0);
        ASSERT_TRUE(m_task.IsRunning()) << jump;
        EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 4) << jump;
    }
}

TEST_F(ScriptTaskTest, ArgumentsAreTheFirstLocals)
{
    KcArgs args;
    args.AddInt(7);
    args.AddInt(3);
    // The first argument, 7, is local 0 and the second, 3, is local 1. Load 0 comes last and so
    // puts 7 on top, giving 7 - 3 = 4.
    ASSERT_TRUE(StartBody("Load 1\nLoad 0\nSubtractI\nEndTimeslice\nHalt\n", args));
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 4);
}

TEST_F(ScriptTaskTest, BranchesTakeTheirConditionFromTheTop)
{
    // A float 1.0 is a cell with some bits set, which is enough for GoTrue, so float comparison
    // results can steer a branch directly.
    const std::string body = "GoTrue yes\nLoadImmediate8I 10\nEndTimeslice\nyes:\nLoadImmediate8I 20\nEndTimeslice\n";
    EXPECT_EQ(Result("LoadImmediate32U 1.0\n" + body).m_int, 20);
    EXPECT_EQ(Result("LoadZero\n" + body).m_int, 10);
    EXPECT_EQ(Result("LoadZero\nGoFalse no\nLoadImmediate8I 1\nEndTimeslice\nno:\nLoadImmediate8I 2\n").m_int, 2);
}

TEST_F(ScriptTaskTest, ReturnPutsTheResultWhereTheArgumentsWere)
{
    // The stack holds the sentinel, 5, 3 and 7 at the call. The two arguments become locals 0 and
    // 1 of subtract, which computes 7 - 3. Return drops its frame with the arguments and pushes 4,
    // leaving the sentinel, 5 and 4.
    const std::string body = "LoadImmediate8I 5\nLoadImmediate8I 3\nLoadImmediate8I 7\n"
                             "InternalCall 0 subtract 2\nEndTimeslice\nHalt\n"
                             "subtract:\nLoad 0\nLoad 1\nSubtractI\nReturn\n";
    ASSERT_TRUE(StartBody(body));
    m_task.Execute(0.0f, 0);
    ASSERT_TRUE(m_task.IsRunning());
    EXPECT_EQ(m_task.CallDepth(), 0u);
    EXPECT_EQ(m_task.StackDepth(), 3u);
    EXPECT_EQ(m_task.StackCell(1).m_int, 5);
    EXPECT_EQ(m_task.StackCell(2).m_int, 4);
}

TEST_F(ScriptTaskTest, ReturnAtDepthZeroAndHaltAnywhereEndTheTask)
{
    ASSERT_TRUE(StartBody("LoadOne\nReturn\nLoadOne\nEndTimeslice\n"));
    // LoadOne and Return are the 2 instructions; nothing after the Return runs. The sentinel goes
    // as well, so the depth is 0 and not 1.
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    EXPECT_TRUE(m_task.IsHalted());
    EXPECT_EQ(m_task.StackDepth(), 0u);

    ASSERT_TRUE(StartBody("InternalCall 0 inner 0\nEndTimeslice\ninner:\nHalt\n"));
    // Halt ends the whole task from inside a call, so the EndTimeslice after the call is not
    // reached.
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    EXPECT_TRUE(m_task.IsHalted());
    EXPECT_EQ(m_task.Package(), nullptr);
}

TEST_F(ScriptTaskTest, CompiledCallsRunInTheirOwnPackageAndComeBack)
{
    // The EndTimeslice at the start of subtract stops the task in the middle of the call, which
    // lets the test look at it while the callee's package is current.
    KcPackage* p_callee = LoadBody("Halt\nexport subtract\nEndTimeslice\nLoad 0\nLoad 1\nSubtractI\nReturn\n");
    ASSERT_NE(p_callee, nullptr);
    ASSERT_TRUE(StartBody("LoadImmediate8I 5\nLoadImmediate8I 3\nLoadImmediate8I 7\ncall " +
                          std::string(p_callee->Name()) + ".subtract 2\nEndTimeslice\nHalt\n"));
    KcPackage* p_caller = m_task.Package();
    ASSERT_NE(p_caller, p_callee);
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(m_task.Package(), p_callee);
    // The initial package stays the one the task was started with while the current one follows
    // the calls.
    EXPECT_EQ(m_task.InitialPackage(), p_caller);
    EXPECT_EQ(m_task.CallDepth(), 1u);
    m_task.Execute(0.0f, 0);
    ASSERT_TRUE(m_task.IsRunning());
    EXPECT_EQ(m_task.Package(), p_caller);
    EXPECT_EQ(m_task.CallDepth(), 0u);
    ASSERT_EQ(m_task.StackDepth(), 3u);
    EXPECT_EQ(m_task.StackCell(1).m_int, 5);
    EXPECT_EQ(m_task.StackCell(2).m_int, 4);
}

TEST_F(ScriptTaskTest, StartInstructionsLeaveOneResultCell)
{
    // The worker yields and loops for ever, so it is still alive when the test looks it up.
    KcPackage* p_other = LoadBody("Halt\nexport worker\nEndTimeslice\nGoto worker\n");
    ASSERT_NE(p_other, nullptr);
    const std::string other = p_other->Name().CString();
    ASSERT_TRUE(StartBody("LoadImmediate8I 4\nInternalStart 0 child 1\nstart " + other +
                          ".worker 0\nLoadImmediate8I 1\nLoadImmediate8I 2\nstart qtestnative.Digits 2\n"
                          "EndTimeslice\nstart qtestnative.HaltCaller 0\nLoadOne\nEndTimeslice\n"
                          "export child\nEndTimeslice\nGoto child\n"));
    const std::string own = m_task.Package()->Name().CString();
    m_task.Execute(0.0f, 0);
    // The sentinel and one cell for each of the three starts. The arguments 4, 1 and 2 have been
    // taken off the stack.
    ASSERT_EQ(m_task.StackDepth(), 4u);
    // A started bytecode task leaves its registry ID in the cell. The cast turns an ID that
    // belongs to something other than a task into null.
    const auto task = [](KtQuillValue cell) {
        return dynamic_cast<KcScriptTask*>(KcRegistry::Instance().FindInstance(cell.m_unsigned));
    };
    const KcScriptTask* p_child = task(m_task.StackCell(1));
    const KcScriptTask* p_worker = task(m_task.StackCell(2));
    ASSERT_NE(p_child, nullptr);
    ASSERT_NE(p_worker, nullptr);
    EXPECT_EQ(std::string(p_child->Name()), own + ".child");
    EXPECT_EQ(std::string(p_worker->Name()), other + ".worker");
    EXPECT_EQ(p_child->ParentID(), m_task.ID());
    EXPECT_EQ(p_worker->ParentID(), m_task.ID());
    // Cell 0 of the child is its own sentinel, so its first argument is in cell 1.
    EXPECT_EQ(p_child->StackCell(1).m_int, 4);
    // A started native gives 0, not its return value.
    EXPECT_EQ(m_task.StackCell(3).m_int, 0);
    // And it did run: this one halts its caller.
    m_task.Execute(0.0f, 0);
    EXPECT_TRUE(m_task.IsHalted());
    // The child and the worker never end by themselves and would otherwise live on into later
    // tests.
    KcScriptEngine::Instance().HaltAllTasks();
}

TEST_F(ScriptTaskTest, HaltingGivesBackThePackageReference)
{
    KcPackage* p_package = LoadBody("Halt\n");
    ASSERT_NE(p_package, nullptr);
    const unsigned count = p_package->RefCount();
    // Main is the first code in the package, so offset 0 is its start and the task is named after
    // it.
    ASSERT_TRUE(m_task.Start(p_package, 0, KcArgs()));
    EXPECT_EQ(p_package->RefCount(), count + 1);
    EXPECT_EQ(m_task.Name(), KcString(p_package->Name() + ".main"));
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(p_package->RefCount(), count);
}

TEST_F(ScriptTaskTest, BytesPastTheLastOpcodeAreSkippedAlone)
{
    // Each of the three bytes is passed over by itself. If one of them took the bytes after it as
    // operands, the LoadImmediate8I would be swallowed and 6 would not appear.
    EXPECT_EQ(Result("byte 70 200 255\nLoadImmediate8I 6\n").m_int, 6);
}

TEST_F(ScriptTaskTest, EndTimesliceResumesAfterItself)
{
    ASSERT_TRUE(StartBody("LoadOne\nEndTimeslice\nLoadImmediate8I 2\nEndTimeslice\nHalt\n"));
    // EndTimeslice counts as an instruction, so each turn is one push and one yield.
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 2);
}

TEST_F(ScriptTaskTest, TimedJumpWaitsInApplicationSeconds)
{
    // The operands are the target, the local holding a start time, and the seconds to wait. The
    // jump is taken while the wait lasts; once it is over, the local gets the current time and the
    // code runs on.
    const std::string body = "Reserve 1\nwait:\nTimedJump later 0 0.5\nLoadImmediate8I 1\nEndTimeslice\n"
                             "Goto wait\nlater:\nLoadImmediate8I 2\nEndTimeslice\nGoto wait\n";
    ASSERT_TRUE(StartBody(body));
    // Local 0 is still 0 and 2.0 is more than half a second past it, so there is no jump and 2.0
    // is stored. At 2.25 only 0.25 seconds have passed and the jump is taken; at 2.75 it is 0.75,
    // so the code runs on and stores 2.75.
    m_task.Execute(2.0f, 0);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 1);
    EXPECT_EQ(m_task.StackCell(1).m_float, 2.0f);
    m_task.Execute(2.25f, 0);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 2);
    m_task.Execute(2.75f, 0);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 1);
    EXPECT_EQ(m_task.StackCell(1).m_float, 2.75f);
}

TEST_F(ScriptTaskTest, SleepingTaskWakesOncePastItsTime)
{
    ASSERT_TRUE(StartBody("loop:\nEndTimeslice\nGoto loop\n"));
    m_task.Sleep(1.0f);
    // Reaching the wake time is not enough: at exactly 1.0 nothing runs, and at 1.5 the task runs
    // its one EndTimeslice.
    EXPECT_EQ(m_task.Execute(1.0f, 0), 0u);
    EXPECT_EQ(m_task.Execute(1.5f, 0), 1u);
    EXPECT_FALSE(m_task.IsSleeping());
    EXPECT_FALSE(m_task.IsSuspended());
}

TEST_F(ScriptTaskTest, SliceClockIsReadOnlyInItsWindows)
{
    // Every reading is a millisecond later, so the slice ends at the reading
    // that shows its deadline: the tenth.
    KcSteppingClock clock(0, 1000000);
    // The loop has no yield of its own, so the number of instructions run depends on the clock
    // alone.
    ASSERT_TRUE(StartBody("loop:\nGoto loop\n"));
    EXPECT_EQ(m_task.Execute(0.0f, 10), 10u);
    // Instructions 1 to 63 give 63 readings; the 37 more come after 128 to 164.
    EXPECT_EQ(m_task.Execute(0.0f, 100), 164u);
}

// An instruction only the general path runs keeps the windows of the clock.
TEST_F(ScriptTaskTest, SliceClockWindowsHoldAcrossBothPaths)
{
    KcSteppingClock clock(0, 1000000);
    // LeaveAtomic outside an atomic section changes nothing for the slice. The counts match those
    // of the plain loop above.
    ASSERT_TRUE(StartBody("loop:\nLeaveAtomic\nGoto loop\n"));
    EXPECT_EQ(m_task.Execute(0.0f, 10), 10u);
    EXPECT_EQ(m_task.Execute(0.0f, 100), 164u);
}

TEST_F(ScriptTaskTest, SliceClockWindowsHoldAcrossNativeCalls)
{
    KcSteppingClock clock(0, 1000000);
    // Even a native without a result leaves a cell behind; without the Pop the stack would grow on
    // every round.
    ASSERT_TRUE(StartBody("loop:\ncall qtestnative.NoResult 0\nPop\nGoto loop\n"));
    EXPECT_EQ(m_task.Execute(0.0f, 10), 10u);
    EXPECT_EQ(m_task.Execute(0.0f, 100), 164u);
}

TEST_F(ScriptTaskTest, AtomicSectionIgnoresTheDeadline)
{
    KcSteppingClock clock(0, 1000000);
    // The countdown runs four instructions per round, so 300 rounds make 1200, with two more to
    // set it up. The endless loop behind LeaveAtomic gives the deadline something to stop.
    const std::string body = "EnterAtomic\nLoadImmediate16I 300\n"
                             "count:\nLoadImmediate8I -1\nAddI\nCopy\nGoTrue count\n"
                             "LeaveAtomic\nloop:\nGoto loop\n";
    ASSERT_TRUE(StartBody(body));
    // The first reading would already end a slice of 1.
    EXPECT_GT(m_task.Execute(0.0f, 1), 1200u);
    EXPECT_TRUE(m_task.IsRunning());
}

TEST_F(ScriptTaskTest, GoNotDeveloperFollowsDeveloperMode)
{
    const std::string body = "GoNotDeveloper plain\nLoadImmediate8I 1\nEndTimeslice\nplain:\nLoadImmediate8I 2\n";
    // Developer mode is shared by the whole process, so the old setting is put back at the end.
    const bool was = KcDeveloperMode::IsEnabled();
    KcDeveloperMode::Enable(true);
    EXPECT_EQ(Result(body).m_int, 1);
    KcDeveloperMode::Enable(false);
    EXPECT_EQ(Result(body).m_int, 2);
    KcDeveloperMode::Enable(was);
}

TEST_F(ScriptTaskTest, ObjectInstructions)
{
    const std::string header = "string \"hello\"\n";
    // This package has no string table, and LoadString with an index outside it gives an empty
    // string object instead of halting the task.
    const KtQuillValue text = Result("LoadString 0\nMarkObject\n");
    const KcScriptString* p_text = KcScriptString::Find(text.m_handle);
    ASSERT_NE(p_text, nullptr);
    EXPECT_STREQ(p_text->String(), "");

    ASSERT_TRUE(StartBody("LoadString 0\nMarkObject\nCopy\nCloneObject\nMarkObject\nEqualObjects\nEndTimeslice\n"
                          "DeleteMarkedObjects\nEndTimeslice\n",
                          KcArgs(), header));
    // Has to be read after StartBody, which halts the previous body and so deletes the string it
    // had marked. Read earlier, the count would be one too high.
    const unsigned live = KiScriptObject::LiveCount();
    m_task.Execute(0.0f, 0);
    // The clone has a handle of its own, so a result of 1 means that EqualObjects compared the
    // contents.
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 1);
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 2);
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(KiScriptObject::LiveCount(), live);
}

TEST_F(ScriptTaskTest, MarkedObjectsAreDeletedOnceAndOnHalt)
{
    const unsigned live = KiScriptObject::LiveCount();
    // The list is marked twice but deleted once. Type 9 does not exist, so NewObject gives handle
    // 0, and marking that is accepted without adding anything. This leaves two live objects, the
    // list and the set.
    ASSERT_TRUE(StartBody("NewObject 2\nMarkObject\nMarkObject\nNewObject 3\nMarkObject\nNewObject 9\nMarkObject\n"
                          "EndTimeslice\nDeleteMarkedObjects\nHalt\n"));
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 2);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_handle, 0u);
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(KiScriptObject::LiveCount(), live);

    // No DeleteMarkedObjects here: halting alone has to free the object.
    ASSERT_TRUE(StartBody("NewObject 1\nMarkObject\nHalt\n"));
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(KiScriptObject::LiveCount(), live);
}

// Marks of one object past the bound on marks: each after the first adds
// nothing, and the object goes once.
TEST_F(ScriptTaskTest, MarkingAnObjectAgainAddsNothing)
{
    const unsigned live = KiScriptObject::LiveCount();
    // Local 0 is the object and local 1 the counter. The loop marks the object one time more than
    // the bound allows, so a task that counted repeated marks would halt before its EndTimeslice.
    ASSERT_TRUE(StartBody("NewObject 1\nLoadImmediate32U " + std::to_string(KcScriptTask::max_marks + 1) +
                          "\nloop:\nLoad 0\nMarkObject\nPop\nLoadImmediate8I -1\nAddI\nCopy\nGoTrue loop\n"
                          "EndTimeslice\nDeleteMarkedObjects\nEndTimeslice\nHalt\n"));
    m_task.Execute(0.0f, 0);
    ASSERT_TRUE(m_task.IsRunning());
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 1);
    m_task.Execute(0.0f, 0);
    EXPECT_TRUE(m_task.IsRunning());
    EXPECT_EQ(KiScriptObject::LiveCount(), live);
}

// A frame's marks go with it when it returns; the frame below keeps its own,
// and deletes only those.
TEST_F(ScriptTaskTest, MarksBelongToTheirFrame)
{
    // Call the objects A, B and C, in cells 1, 2 and 3. The outer frame marks A, passes A and B to
    // inner, which marks both, then marks A again and C after the return. The only mark on B
    // belonged to inner and went with that frame, so DeleteMarkedObjects removes A and C and
    // leaves B.
    ASSERT_TRUE(StartBody("NewObject 1\nMarkObject\nNewObject 1\nLoad 0\nLoad 1\nInternalCall 0 inner 2\nPop\n"
                          "Load 0\nMarkObject\nPop\nNewObject 1\nMarkObject\nEndTimeslice\nDeleteMarkedObjects\n"
                          "EndTimeslice\nHalt\ninner:\nLoad 1\nMarkObject\nLoad 0\nMarkObject\nLoadZero\nReturn\n"));
    m_task.Execute(0.0f, 0);
    const unsigned first = m_task.StackCell(1).m_handle;
    const unsigned second = m_task.StackCell(2).m_handle;
    const unsigned third = m_task.StackCell(3).m_handle;
    ASSERT_NE(KiScriptObject::Find(first), nullptr);
    ASSERT_NE(KiScriptObject::Find(second), nullptr);
    ASSERT_NE(KiScriptObject::Find(third), nullptr);
    m_task.Execute(0.0f, 0);
    EXPECT_EQ(KiScriptObject::Find(first), nullptr);
    EXPECT_EQ(KiScriptObject::Find(third), nullptr);
    KiScriptObject* forgotten = KiScriptObject::Find(second);
    EXPECT_NE(forgotten, nullptr);
    // No mark holds this object any more, so not even halting the task would free it.
    delete forgotten;
}

// The task's marks over all its frames are bounded, stale marks too: here
// each object is deleted by a call that marked it again, after its first
// mark. Three hundred objects made and deleted first give the loop as many
// slots to go round, so that no handle comes back.
TEST_F(ScriptTaskTest, TheMarksOfATaskAreBounded)
{
    const unsigned live = KiScriptObject::LiveCount();
    // Spawn counts its argument down from 300, then deletes what it marked. The main loop marks an
    // object, and drop marks it again in its own frame and deletes it, which leaves the outer mark
    // stale. After max_marks - 1 rounds there is room for exactly one more mark.
    ASSERT_TRUE(StartBody("LoadImmediate16I 300\nInternalCall 0 spawn 1\nPop\nLoadImmediate32U " +
                          std::to_string(KcScriptTask::max_marks - 1) +
                          "\nloop:\nNewObject 1\nMarkObject\nInternalCall 0 drop 1\nPop\n"
                          "LoadImmediate8I -1\nLoad 0\nAddI\nStore 0\nGoTrue loop\nEndTimeslice\n"
                          "NewObject 1\nMarkObject\nNewObject 1\nEndTimeslice\nMarkObject\nEndTimeslice\n"
                          "spawn:\nNewObject 1\nMarkObject\nPop\nLoadImmediate8I -1\nLoad 0\nAddI\nStore 0\n"
                          "GoTrue spawn\nDeleteMarkedObjects\nLoadZero\nReturn\n"
                          "drop:\nLoad 0\nMarkObject\nDeleteMarkedObjects\nReturn\n"));
    m_task.Execute(0.0f, 0);
    ASSERT_TRUE(m_task.IsRunning());
    EXPECT_EQ(KiScriptObject::LiveCount(), live);
    // The last mark the bound allows, and an object for one more.
    m_task.Execute(0.0f, 0);
    ASSERT_TRUE(m_task.IsRunning());
    // Read before the next turn, because that turn halts the task and empties the stack.
    const unsigned refused = m_task.StackCell(m_task.StackDepth() - 1).m_handle;
    m_task.Execute(0.0f, 0);
    EXPECT_TRUE(m_task.IsHalted());
    // Halting deleted the marked object; the refused one was never marked.
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 1);
    // The refused object has no mark, so the test has to delete it.
    delete KiScriptObject::Find(refused);
}

TEST_F(ScriptTaskTest, StoreObjectCopiesContentIntoTheLocal)
{
    ASSERT_TRUE(StartBody("NewObject 1\nMarkObject\nLoadString 0\nMarkObject\nStoreObject 0\nEndTimeslice\n"
                          "DeleteMarkedObjects\nHalt\n",
                          KcArgs(), "string \"copied\"\n"));
    m_task.Execute(0.0f, 0);
    // The handle in local 0 is still that of the object made by NewObject; only its text was
    // replaced.
    const KcScriptString* p_target = KcScriptString::Find(m_task.StackCell(1).m_handle);
    ASSERT_NE(p_target, nullptr);
    EXPECT_STREQ(p_target->String(), "copied");
    m_task.Execute(0.0f, 0);
}

TEST_F(ScriptTaskTest, NativeCallsReachThePluginPackage)
{
    const std::string body = "LoadImmediate8I 9\nLoadOne\nLoadImmediate8I 2\nLoadImmediate8I 3\n"
                             "call qtestnative.Digits 3\nEndTimeslice\n"
                             "call qtestnative.ArgCount 0\ncall qtestnative.NoResult 0\n"
                             "call qtestnative.CallerID 0\nEndTimeslice\nHalt\n";
    ASSERT_TRUE(StartBody(body));
    m_task.Execute(0.0f, 0);
    // The sentinel, the untouched 9 and the result. The arguments 1, 2 and 3 reached the native in
    // the order they were pushed, which gives 123.
    ASSERT_EQ(m_task.StackDepth(), 3u);
    EXPECT_EQ(m_task.StackCell(1).m_int, 9);
    EXPECT_EQ(m_task.StackCell(2).m_int, 123);
    m_task.Execute(0.0f, 0);
    ASSERT_EQ(m_task.StackDepth(), 6u);
    // ArgCount returned a real 0, while NoResult set nothing and still got a cell holding 0.
    EXPECT_EQ(m_task.StackCell(3).m_int, 0);
    EXPECT_EQ(m_task.StackCell(4).m_int, 0);
    EXPECT_EQ(m_task.StackCell(5).m_unsigned, m_task.ID());
}

TEST_F(ScriptTaskTest, NativeReturnsObjectsAndMayHaltItsCaller)
{
    ASSERT_TRUE(StartBody("call qtestnative.MakeString 0\nMarkObject\nEndTimeslice\nDeleteMarkedObjects\n"
                          "call qtestnative.HaltCaller 0\nLoadOne\nEndTimeslice\n"));
    m_task.Execute(0.0f, 0);
    // The script marked the returned object itself, so it stays alive over the yield and goes with
    // the next DeleteMarkedObjects.
    const KcScriptString* p_made = KcScriptString::Find(m_task.StackCell(m_task.StackDepth() - 1).m_handle);
    ASSERT_NE(p_made, nullptr);
    EXPECT_STREQ(p_made->String(), "made");
    // DeleteMarkedObjects and the call are the 2 instructions. The LoadOne after the call does not
    // run.
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    EXPECT_TRUE(m_task.IsHalted());
}

TEST_F(ScriptTaskTest, NativeThatSuspendsItsCallerEndsTheTurnAfterTheCall)
{
    ASSERT_TRUE(StartBody("LoadOne\ncall qtestnative.SuspendCaller 0\nLoadImmediate8I 2\nEndTimeslice\nHalt\n"));
    // The turn ends only once the call is complete: the native's result, 3, is already in cell 2.
    // After Resume the task goes on behind the call, so the native does not run a second time.
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    EXPECT_TRUE(m_task.IsSuspended());
    ASSERT_EQ(m_task.StackDepth(), 3u);
    EXPECT_EQ(m_task.StackCell(2).m_int, 3);
    m_task.Resume();
    EXPECT_EQ(m_task.Execute(0.0f, 0), 2u);
    ASSERT_EQ(m_task.StackDepth(), 4u);
    EXPECT_EQ(m_task.StackCell(3).m_int, 2);
}

TEST_F(ScriptTaskTest, NativeCallIntoAnUnloadedPackageHaltsTheTask)
{
    // Made by hand instead of loaded from a file, so that the test can delete it between two
    // turns.
    auto* p_natives = new KcPackage;
    p_natives->SetName(KcString("tasknatives"));
    p_natives->RegisterNative("answer", [](KcArgs& args, KcScriptTask&) { args.SetReturnValue(42); });
    ASSERT_TRUE(StartBody("LoadOne\nloop:\ncall tasknatives.answer 0\nEndTimeslice\nGoto loop\n"));
    EXPECT_EQ(m_task.Execute(0.0f, 0), 3u);
    EXPECT_EQ(m_task.StackCell(m_task.StackDepth() - 1).m_int, 42);
    delete p_natives;
    // The task goes round the loop to the same call, whose package no longer exists, and halts
    // there.
    m_task.Execute(0.0f, 0);
    EXPECT_TRUE(m_task.IsHalted());
}

TEST_F(ScriptTaskTest, CallRunsCompiledAndNativeFunctions)
{
    KcPackage* p_package = LoadBody("Halt\nexport helper\nLoadOne\nReturn\n");
    ASSERT_NE(p_package, nullptr);
    KcScriptTask task;
    KcArgs args;
    // A marker value: helper returns 1, but the 77 stays, because Call passes on no result from a
    // compiled function. The native call below does replace it, with 42.
    args.SetReturnValue(77);
    EXPECT_TRUE(task.Call(p_package->Name() + ".helper", args));
    EXPECT_TRUE(task.IsHalted());
    EXPECT_EQ(args.ReturnValue().m_int, 77);
    EXPECT_STREQ(task.Name(), "atomic");

    args.AddInt(4);
    args.AddInt(2);
    EXPECT_TRUE(task.Call("qtestnative.Digits", args));
    EXPECT_EQ(args.ReturnValue().m_int, 42);

    // Reading the last error also clears it, so this drops whatever an earlier step may have left.
    KDebugLastError();
    EXPECT_FALSE(task.Call("qtestnative.Missing", args));
    EXPECT_EQ(KDebugLastError(), static_cast<unsigned>(error_script_function_not_exported));
    EXPECT_FALSE(task.Call("nosuchpackage.main", args));
    EXPECT_EQ(KDebugLastError(), static_cast<unsigned>(error_script_package_failed));
    // A native has no bytecode to run as a task of its own, so Start refuses it, and does so
    // without recording an error.
    EXPECT_FALSE(task.Start("qtestnative.Digits", args));
    EXPECT_EQ(KDebugLastError(), 0u);
}

// Bytecode is outside input: whatever it does, the task stops cleanly.
TEST_F(ScriptTaskTest, MalformedCodeHaltsTheTask)
{
    // The rows cover missing operands, locals outside the frame, huge reserves, calls with too few
    // arguments, endless recursion, made-up handles, objects of the wrong type and instructions
    // whose bytes are cut short or point nowhere. Recursion has to hit a bound on the task, since
    // a slice of 0 would never end it.
    const struct
    {
        const char* body;
        // Code the package reader may already refuse to load.
        bool may_be_refused;
    } cases[] = {
        {"Pop\n", false},
        {"LoadOne\nAddI\n", false},
        {"PopN 3\n", false},
        {"LoadOne\nLoad 1\n", false},
        {"Store 0\n", false},
        {"LoadOne\nStore 4\n", false},
        {"Reserve 0xFFFFFFFF\n", false},
        {"Reserve 0x01000000\n", false},
        {"LoadOne\n", false},
        {"InternalCall 0 inner 1\ninner:\nReturn\n", false},
        {"InternalCall 0 inner 0\ninner:\nReturn\n", false},
        {"loop:\nInternalCall 0 loop 0\n", false},
        {"LoadImmediate32U 12345\nMarkObject\n", false},
        {"LoadImmediate32U 0x10001\nCloneObject\n", false},
        {"LoadImmediate32U 7\nLoadImmediate32U 9\nEqualObjects\n", false},
        {"NewObject 1\nLoadImmediate32U 99\nStoreObject 0\n", false},
        {"NewObject 2\nNewObject 1\nStoreObject 0\n", false},
        {"LoadImmediate32U 1\nTimedJump 0 3 1.0\n", false},
        {"byte 8 1 2\n", true},
        {"byte 22 9 0 0 0 0 0 0 0 0 0 0 0\n", true},
        {"byte 24 9 0 0 0 0 0 0 0 0 0 0 0\n", true},
    };
    for (const auto& c : cases) {
        KcScriptTask task;
        KcPackage* p_package = LoadBody(c.body);
        if (!p_package) {
            // Only rows flagged for it may fail to load; for the others a refusal is a test
            // failure.
            EXPECT_TRUE(c.may_be_refused) << c.body;
            continue;
        }
        std::uint32_t offset = 0;
        bool native = false;
        ASSERT_TRUE(p_package->LookupFunction("main", offset, native));
        ASSERT_TRUE(task.Start(p_package, offset, KcArgs())) << c.body;
        // The limit of four turns makes a task that keeps yielding fail the check below instead of
        // hanging the test.
        for (int turn = 0; turn < 4 && !task.IsHalted(); ++turn) {
            task.Execute(0.0f, 0);
        }
        EXPECT_TRUE(task.IsHalted()) << c.body;
        EXPECT_EQ(task.StackDepth(), 0u) << c.body;
    }
}

TEST_F(ScriptTaskTest, ReserveMakesZeroCellsAboveTheSentinel)
{
    ASSERT_TRUE(StartBody("Reserve 100\nEndTimeslice\nHalt\n"));
    m_task.Execute(0.0f, 0);
    // 100 reserved cells and the sentinel.
    EXPECT_EQ(m_task.StackDepth(), 101u);
    EXPECT_EQ(m_task.StackCell(100).m_int, 0);
    EXPECT_EQ(m_task.StackCell(0).m_unsigned, KcScriptTask::stack_sentinel);
}
}

namespace
{
struct sTaskState
{
    bool halted;
    std::vector<unsigned> cells;
    // Two states are equal when the halted flags and all cells match, in number and in order.
    bool operator==(const sTaskState&) const = default;
};

// Reads the whole stack including the sentinel. A halted task has an empty stack, so its state is
// the flag alone.
sTaskState StateOf(const KcScriptTask& task)
{
    sTaskState state{task.IsHalted(), {}};
    for (unsigned i = 0; i < task.StackDepth(); ++i) {
        state.cells.push_back(task.StackCell(i).m_unsigned);
    }
    return state;
}
}

// A Load and an instruction after it that runs in sequence may run in one
// turn of the fast loop; whatever the code, wherever the task enters it and
// wherever the instruction budget ends, the task must end up as it does one
// instruction at a time.
TEST_F(ScriptTaskTest, ALoadAndTheInstructionAfterItRunAsTheyDoOneByOne)
{
    const char* const bodies[] = {
        // Load before binary, unary and stack instructions of both kinds.
        "Reserve 2\nLoadImmediate8I 5\nStore 1\nPop\nLoadImmediate8I 3\nLoad 1\nModulusI\nLoad 0\nAddI\nStore 0\n"
        "Load 1\nNegateI\nLoad 1\nLoad 0\nCopy\nLoad 1\nPop\nLoad 0\nPopN 2\nLoad 1\nIntToFloat\nLoad 0\nAddF\n"
        "Load 1\nLoadImmediate16I -2\nLoad 1\nGreaterI\nGoFalse end\nLoad 1\nLoadZero\nDivideI\nend:\nLoad 0\n"
        "EndTimeslice\nLoad 2\nLogicalNot\nHalt\n",
        // A loop whose Loads pair with what follows them, entered anywhere.
        "Reserve 1\nLoadImmediate8I 6\nStore 0\nPop\nloop:\nLoadZero\nLoad 0\nGreaterI\nGoFalse done\n"
        "LoadImmediate8I 7\nLoad 0\nModulusI\nLoad 1\nAddI\nStore 1\nPop\nLoadOne\nLoad 0\nSubtractI\nStore 0\nPop\n"
        "Goto loop\ndone:\nLoad 1\nReturn\n",
        // The second of a pair is refused: too few operands, or its operand
        // bytes past the end of the code.
        "Load 0\nAddI\n",
        "LoadOne\nLoad 0\nPopN 9\n",
        "LoadOne\nLoad 0\nLoadImmediate32U 7",
        // A Load out of the frame, a Load before a byte past the last opcode.
        "Load 3\nAddI\n",
        "LoadOne\nLoad 0\nbyte 200\nLoad 0\nbyte 0\n",
        // The last instruction of the code, after which no opcode follows: a
        // pair's second, a Store's Pop, a jump taken again and again, a
        // return.
        "Reserve 1\nLoadOne\nLoad 0\nAddI\n",
        "Reserve 1\nLoadOne\nStore 0\nPop\n",
        "top:\nLoadOne\nPop\nGoto top\n",
        "LoadOne\nInternalCall 0 inner 1\nInternalCall 0 inner 1\nHalt\ninner:\nLoad 0\nReturn\n",
    };
    // Some bodies loop for ever, so the steps compared from each start are limited to this many.
    const unsigned most_instructions = 48;
    for (const char* body : bodies) {
        KcPackage* p_package = LoadBody(body);
        ASSERT_TRUE(p_package) << body;
        // Starts at every byte and not just at instruction starts, so operand bytes get run as
        // opcodes too and lead to sequences that the assembler text does not show.
        for (unsigned offset = 0; offset < p_package->BytecodeSize(); ++offset) {
            // One at a time, the state after each instruction.
            KcScriptTask stepped;
            ASSERT_TRUE(stepped.Start(p_package, offset, KcArgs()));
            std::vector<sTaskState> states;
            while (states.size() < most_instructions && !stepped.IsHalted()) {
                // The third argument limits the number of instructions. A limit of 1 leaves no
                // room for a second instruction in the same turn, which makes these states the
                // reference.
                ASSERT_EQ(stepped.Execute(0.0f, 0, 1), 1u) << body << " from " << offset;
                states.push_back(StateOf(stepped));
            }
            // Repeats the run with a fresh task for each budget n, so that the budget also ends
            // between the two halves of a pair.
            for (unsigned n = 1; n <= states.size(); ++n) {
                KcScriptTask task;
                ASSERT_TRUE(task.Start(p_package, offset, KcArgs()));
                unsigned done = 0;
                // A yield can end a turn before the budget is used: with n = 5 and an EndTimeslice
                // as the second instruction, the first call returns 2 and the next gets the
                // remaining 3. A turn that runs nothing ends the loop, so a task that halted too
                // early fails the count below.
                for (unsigned ran = 1; done < n && ran != 0;) {
                    ran = task.Execute(0.0f, 0, n - done);
                    done += ran;
                }
                EXPECT_EQ(done, n) << body << " from " << offset;
                // states[0] is the state after one instruction, so n instructions compare with
                // index n - 1.
                EXPECT_TRUE(StateOf(task) == states[n - 1]) << body << " from " << offset << " for " << n;
            }
        }
    }
}
