// Cargo pods: carried, on a spewer, and cycled as sub-targets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoreTesting.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Registry.h"
#include "game/ScriptedPilot.h"
#include "game/core/CargoPod.h"
#include "support/QuillAssembler.h"
#include "support/SteppingClock.h"

namespace
{
typedef KcGenericVector<float> tVector;

// The IDs passed to the script function, in call order; emptied before each test.
std::vector<unsigned> g_toggled;

// The native end of the script package written in SetUp: the pod calls the script, the script
// calls this.
void RecordToggle(KcArgs& args, KcScriptTask&)
{
    g_toggled.push_back(args.Arg(0).m_unsigned);
}

class CargoPodTest : public TemplateSimTest
{
protected:
    void SetUp() override
    {
        TemplateSimTest::SetUp();
        // The package and the flag are static because the registry outlasts a single test: the
        // native is registered once, and later tests find it there.
        static KcPackage natives;
        static bool registered = false;
        if (!registered) {
            natives.SetName("podtagtest");
            natives.RegisterNative("Record", &RecordToggle);
            KcRegistry::Instance().FinishInstanceRegistration();
            registered = true;
        }
        g_toggled.clear();
        // Packages are named in lower case, whatever case their callers use.
        m_templates.Write("packages/qruskscript.pkg",
                          AssembleQuillFile("package qruskscript\nexport PodTagToggle\nLoad 0\n"
                                            "call podtagtest.Record 1\nPop\nReturn\n"));
    }
    void TearDown() override
    {
        // Tasks are halted before the states are destroyed, and both before the base fixture
        // clears the sim cache.
        KcScriptEngine::Instance().HaltAllTasks();
        KcScriptEngine::Instance().DestroyAllStates();
        TemplateSimTest::TearDown();
    }

    KcSteppingClock m_clock{1000, 1000};
};

TEST_F(CargoPodTest, CyclingSubTargetsTogglesTheTagOnceAndYieldsNone)
{
    qcCargoPod pod;
    qiSim* child = new qiSim();
    // A visible child is something a cycle could pick, so a result of 0 shows that the pod offers
    // no sub-target even when it has one.
    child->SetSensorVisibility(true);
    pod.AttachChild(child, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    // Read and written by the call: any position, here 3, comes back as -1 along with the ID 0 for
    // none.
    int index = 3;
    EXPECT_EQ(pod.CycleSubTarget(index), 0u);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(g_toggled.size(), 1u);
    EXPECT_EQ(g_toggled[0], pod.ID());
    // Neither sim is in a world, so the test takes the child off and deletes it before the pod
    // goes out of scope.
    pod.DetachChild(child);
    delete child;
}

TEST_F(CargoPodTest, APodIsAShipOfItsOwnTypeSensedBySignal)
{
    std::unique_ptr<qcCargoPod> pod =
        Load<qcCargoPod>("qcCargoPod", "width=2\nheight=2\nlength=4\nacceleration=(0,0,0)\ncargo=412\n");
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->Type(), qiSim::T_CargoPod);
    EXPECT_EQ(static_cast<unsigned>(pod->SensorType()), 2u);
    EXPECT_EQ(pod->CargoType(), 412u);
    // Set before cloning, so that the copy shows which state is carried over: the cargo type is,
    // the place on the spewer is not.
    pod->SetOnSpewer(true);
    EXPECT_FALSE(pod->CanCollide()) << "riding a spewer";
    std::unique_ptr<qcCargoPod> copy(dynamic_cast<qcCargoPod*>(pod->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CargoType(), 412u);
    EXPECT_FALSE(copy->OnSpewer()) << "a copy starts off the spewer";
    EXPECT_TRUE(copy->CanCollide()) << "off the spewer, as any sim with a collider";
    copy->SetCargoType(7);
    EXPECT_EQ(copy->CargoType(), 7u);
}

// An infection eats the pod away only while it flies by itself.
TEST_F(CargoPodTest, ACarriedPodIsNotSimulated)
{
    GameWorld world;
    qiSim* tug = world.Add(new qiSim());
    qcCargoPod* pod = world.Add(new qcCargoPod(), KcGenericVector<double>(0, 0, 20));
    pod->SetMaxHitPoints(100);
    pod->SetHitPoints(100);
    // Ten hit points a second: one second alone takes 100 to 90, one second as a child takes
    // nothing, and the next one alone takes 90 to 80.
    pod->SetAlienInfectionDamage(10);
    pod->Simulate(1);
    EXPECT_FLOAT_EQ(pod->HitPoints(), 90) << "free";
    tug->AttachChild(pod, tVector(0, 0, 30), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    pod->Simulate(1);
    EXPECT_FLOAT_EQ(pod->HitPoints(), 90) << "carried";
    tug->DetachChild(pod);
    pod->Simulate(1);
    EXPECT_FLOAT_EQ(pod->HitPoints(), 80) << "let go";
}

TEST_F(CargoPodTest, ItsAvatarShowsWhetherAPilotMovesIt)
{
    m_templates.Write("avatars/pod.ini", "[Class]\nname=KcSceneNode\n");
    GameWorld world;
    // The world takes the pod over from the smart pointer; keeping both would delete it twice.
    qcCargoPod* pod = world.Add(Load<qcCargoPod>("qcCargoPod", "[Avatar]\nname=ini:/avatars/pod\n").release());
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->Avatar(), nullptr);
    const KcMapKey<KcString> moving{KcString("moving")};
    EXPECT_EQ(pod->Avatar()->ChannelValue(moving), 0.0f) << "added with the avatar";
    pod->AttachPilot(new qcScriptedPilot);
    // The channel is brought up to date in Simulate, so a step is needed after each change of
    // pilot before it is read.
    pod->Simulate(0.1f);
    EXPECT_EQ(pod->Avatar()->ChannelValue(moving), 1.0f);
    pod->DetachPilot();
    pod->Simulate(0.1f);
    EXPECT_EQ(pod->Avatar()->ChannelValue(moving), 0.0f);
}
}  // namespace
