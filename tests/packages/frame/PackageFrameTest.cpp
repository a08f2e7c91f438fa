/*
 * Tests the path from a script to a native: loading a package library, linking a script package
 * against it, and passing values through KcArgs cells. The package tests load libraries by name,
 * or assemble small scripts into a temporary folder and run or link them. The cell tests need no
 * script; they fill KcArgs by hand and check what the QArg readers and QReturn writers make of
 * good, missing, stale and mistyped cells. Loaded packages are reference counted, so a test that
 * holds one also releases it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptEngine.h"
#include "game/core/CoreTesting.h"
#include "game/core/Sim.h"
#include "game/player/Objectives.h"
#include "packages/frame/NativeCells.h"
#include "support/PackageTesting.h"
#include "support/QuillAssembler.h"
#include "support/TempFolder.h"
#include "support/TraceCapture.h"

namespace
{
// The package libraries and the natives each registers.
struct sLibrary
{
    const char* m_script_name;
    const char* m_package_name;
    unsigned m_natives;
};
// The counts are exact, so adding or removing a native in one of these libraries means changing
// its number here.
const sLibrary libraries[] = {
    {"qDirector", "qdirector", 23}, {"qGame", "qgame", 27}, {"qHUD", "qhud", 11},  {"qObjectives", "qobjectives", 3},
    {"qScore", "qscore", 12},       {"qSim", "qsim", 46},   {"qShip", "qship", 42}};

TEST(PackageFrameTest, APackageLoadsFromItsLibraryOnceUnderItsLowerCaseName)
{
    for (const sLibrary& library : libraries) {
        KcPackage* p_package = KcPackage::Load(KcString(library.m_script_name));
        ASSERT_NE(p_package, nullptr) << library.m_script_name;
        EXPECT_EQ(p_package->Name(), library.m_package_name);
        EXPECT_EQ(p_package->NativeCount(), library.m_natives) << library.m_script_name;
        // The count is compared with its value after the first load rather than with a fixed
        // number, so the test still holds if something else has the package loaded.
        const unsigned held = p_package->RefCount();
        // The first load used the mixed-case script name and this one the lower-case package name;
        // both must reach the same object, with one more reference.
        EXPECT_EQ(KcPackage::Load(KcString(library.m_package_name)), p_package);
        EXPECT_EQ(p_package->RefCount(), held + 1);
        EXPECT_EQ(p_package->NativeCount(), library.m_natives) << "registered once";
        // One release for each of the two loads above, which leaves the count where it was before
        // this pass.
        p_package->DecRefNoDelete();
        p_package->DecRefNoDelete();
    }
}

// Scripts assembled from text, in packages/ of a fresh search folder.
class PackageScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { KcResourceManager::Instance().AddSearchPath(m_folder.Path().c_str()); }
    void TearDown() override { KcResourceManager::Instance().OnPropertiesChanged(); }

    // Assembles the source and stores it as packages/name.pkg under the search folder, where a
    // later load by that name finds it. Call it before the load or the function call that needs
    // the package.
    void Write(const std::string& name, const std::string& source)
    {
        m_folder.WriteBytes("packages/" + name + ".pkg", AssembleQuillFile(source));
    }

    KcTempFolder m_folder;
};

TEST_F(PackageScriptTest, AScriptCallsANativeWithAStringItMade)
{
    // The objectives must exist before the script runs, since the native adds to this instance and
    // the check below reads it.
    qcObjectives::Create();
    // LoadString 0 refers to the first string declared in the package, and the 1 after the
    // native's name is the number of arguments passed. The native therefore receives one cell, a
    // handle to "obj_reach_gate".
    Write("mission", "package mission\nstring \"obj_reach_gate\"\nexport main\n"
                     " LoadString 0\n call qObjectives.Add 1\n Return\n");
    KcArgs args;
    EXPECT_TRUE(KcScriptEngine::Instance().CallFunction(KcString("mission.main"), args));
    EXPECT_TRUE(qcObjectives::Instance()->Contains(KcString("obj_reach_gate")));
    qcObjectives::Destroy();
}

// The sample act links against the packages it calls.
TEST(PackageContentTest, TheSampleActLinks)
{
    KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
    KcPackage* p_act = KcPackage::Load(KcString("qSampleAct"));
    ASSERT_NE(p_act, nullptr);
    std::uint32_t main = 0;
    // Starts as true, the opposite of the expected answer, so the check below passes only if the
    // lookup really wrote false. The later lookups set it again for the same reason.
    bool native = true;
    EXPECT_TRUE(p_act->LookupFunction(KcString("Main"), main, native));
    EXPECT_FALSE(native);
    std::uint32_t base_main = 0;
    native = true;
    EXPECT_TRUE(p_act->LookupFunction(KcString("BaseMain"), base_main, native));
    EXPECT_FALSE(native);
    // Those of Main's set-up: the game's movies, factions, cargo, inventory,
    // loadout, trade, ships, map entities, sims, objectives, director,
    // e-mail, AI orders and habitats; the base's are among them.
    EXPECT_EQ(p_act->DependencyCount(), 14u);
    for (const char* movies : {"Prelude", "BaseEntryMovie"}) {
        std::uint32_t function = 0;
        native = true;
        EXPECT_TRUE(p_act->LookupFunction(KcString(movies), function, native)) << movies;
        EXPECT_FALSE(native) << movies;
    }
    p_act->DecRef();
    KcResourceManager::Instance().OnPropertiesChanged();
}

// Linking happens within Load: an import that its package does not export makes the whole load
// return null, before anything in the script is called.
TEST_F(PackageScriptTest, ANativeThePackageLacksFailsTheLink)
{
    Write("stray", "package stray\nexport main\n call qObjectives.Missing 0\n Return\n");
    // The capture has to be in place before Load, because the linker's message is written during
    // that call.
    KcTraceCapture trace;
    EXPECT_EQ(KcPackage::Load(KcString("stray")), nullptr);
    EXPECT_TRUE(trace.Contains("LINKER: The package \"qObjectives\" does not export the function \"Missing\"\n"))
        << trace.Text().CString();
}

TEST(NativeCellsTest, ArgumentsNotPassedReadAsZeroAndABoolByItsLowByte)
{
    KcArgs args;
    // 256 is 0x100, whose low byte is 0, so it reads as false although the cell is not zero; 257
    // is 0x101, whose low byte is 1, so it reads as true.
    args.Add(256u);
    args.Add(257u);
    EXPECT_FALSE(QArgBool(args, 0));
    EXPECT_TRUE(QArgBool(args, 1));
    // Only cells 0 and 1 were added, so index 2 stands for an argument the script did not pass.
    // Each reader must give its own empty value: 0, 0.0, false, a null object or an empty string.
    EXPECT_EQ(QArgInt(args, 2), 0);
    EXPECT_EQ(QArgFloat(args, 2), 0.0f);
    EXPECT_FALSE(QArgBool(args, 2));
    EXPECT_EQ(QArgID(args, 2), 0u);
    EXPECT_EQ(QArgObject<qiSim>(args, 2), nullptr);
    EXPECT_TRUE(QArgString(args, 2).IsEmpty());
    QReturnBool(args, true);
    EXPECT_EQ(args.ReturnValue().m_unsigned, 1u);
}

TEST(NativeCellsTest, AHandleResolvesOnlyToALiveObjectOfTheClassOrADerivedOne)
{
    std::unique_ptr<qiSim> sim(MakeTarget());
    auto ship = std::make_unique<qcTestShip>();
    auto unrelated = std::make_unique<qcObjectives>();
    // The id is taken while the sim lives and used after the inner scope has deleted it, which
    // gives a handle that was once valid.
    unsigned destroyed = 0;
    {
        std::unique_ptr<qiSim> gone(MakeTarget());
        destroyed = gone->ID();
    }
    KcRegistry::Instance().FinishInstanceRegistration();
    // A null m_expected means that the cell must not resolve. The last two rows show that both a
    // plain qiSim and an object of a derived class are accepted when a qiSim is asked for.
    const struct
    {
        const char* m_what;
        unsigned m_id;
        const KcObject* m_expected;
    } cases[] = {{"none", 0, nullptr},
                 {"destroyed", destroyed, nullptr},
                 {"unrelated", unrelated->ID(), nullptr},
                 {"the class", sim->ID(), sim.get()},
                 {"derived", ship->ID(), ship.get()}};
    for (const auto& c : cases) {
        KcArgs args;
        args.Add(c.m_id);
        EXPECT_EQ(QArgObject<qiSim>(args, 0), c.m_expected) << c.m_what;
    }
}

TEST(NativeCellsTest, StringListAndSetCellsReadOnlyLiveObjectsOfTheirType)
{
    auto text = std::make_unique<KcScriptString>(KcString("words"));
    KcList<unsigned> ids;
    ids.AddTail(7);
    auto list = std::make_unique<KcScriptList>(ids);
    unsigned dead = 0;
    {
        KcScriptString gone(KcString("gone"));
        // The string dies at the end of this scope, so its handle is stale by the time it is put
        // in a cell.
        dead = gone.Handle();
    }
    KcArgs args;
    // The order fixes the indexes used below: 0 is the string, 1 the list, 2 the dead handle and 3
    // a number that no object here was given.
    for (unsigned cell : {text->Handle(), list->Handle(), dead, 0x7FFFFFFFu}) {
        args.Add(cell);
    }
    EXPECT_EQ(QArgString(args, 0), "words");
    EXPECT_TRUE(QArgString(args, 1).IsEmpty()) << "a list is no string";
    EXPECT_EQ(QArgList(args, 1).Count(), 1u);
    // The same cell that reads as a list of one id reads as an empty set, so a wrong type gives an
    // empty result rather than a converted one.
    EXPECT_EQ(QArgSet(args, 1).Count(), 0u);
    EXPECT_TRUE(QArgString(args, 2).IsEmpty()) << "dead";
    EXPECT_TRUE(QArgString(args, 3).IsEmpty()) << "forged";
}

TEST(NativeCellsTest, ResultObjectsAreNewCopiesTheScriptEngineTakes)
{
    KcArgs args;
    QReturnString(args, KcString("made"));
    // QReturnString leaves only a handle in the return cell. The object behind it belongs to
    // whoever takes the result, here the unique_ptr, which frees it at the end of the test.
    std::unique_ptr<KiScriptObject> made(KiScriptObject::Find(args.ReturnValue().m_handle));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<KcScriptString*>(made.get())->String(), "made");
    KcSet<unsigned> ids;
    ids.Add(3);
    QReturnSet(args, ids);
    // The second return overwrites the handle in the same cell, so the string had to be picked up
    // before this. Asking for type_set also checks the kind of object before the cast below.
    std::unique_ptr<KiScriptObject> set(KiScriptObject::Find(args.ReturnValue().m_handle, KiScriptObject::type_set));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(static_cast<KcScriptSet*>(set.get())->Set().Contains(3));
}
}  // namespace
