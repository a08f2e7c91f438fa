/*
 * Checks the script natives that add, remove and set the state of objectives by calling them
 * directly and reading the result from the shared objectives object. The fixture creates that
 * object before each test and destroys it afterwards, so no objective carries over. The last test
 * stands outside the fixture, as it needs the object to be absent.
 */
#include <gtest/gtest.h>

#include "game/player/Objectives.h"
#include "support/PackageTesting.h"

namespace
{
class ObjectivesPackageTest : public ::testing::Test
{
protected:
    void SetUp() override { qcObjectives::Create(); }
    void TearDown() override { qcObjectives::Destroy(); }

    // Walks the objectives by index until GetObjective returns false. A missing key is reported as
    // a failure, but a state is still returned, because a function with a result cannot use
    // ASSERT.
    static qcObjectives::eState State(const char* key)
    {
        KcString found;
        qcObjectives::eState state = qcObjectives::S_Current;
        for (unsigned i = 0; qcObjectives::Instance()->GetObjective(i, found, state); ++i) {
            if (found == key) {
                return state;
            }
        }
        ADD_FAILURE() << "no objective " << key;
        return state;
    }

    cNativeCaller m_natives{"qObjectives"};
};

TEST_F(ObjectivesPackageTest, ObjectivesComeAndGoByKey)
{
    m_natives.Call("Add", {m_natives.Text("obj_a")});
    m_natives.Call("Add", {m_natives.Text("obj_b")});
    m_natives.Call("Remove", {m_natives.Text("obj_a")});
    EXPECT_FALSE(qcObjectives::Instance()->Contains(KcString("obj_a")));
    EXPECT_TRUE(qcObjectives::Instance()->Contains(KcString("obj_b")));
    // A missing key reads as the empty one.
    EXPECT_EQ(m_natives.Call("Add").m_unsigned, 0u);
    // The call answers 0 and yet adds an objective, so the result does not tell whether one was
    // added.
    EXPECT_TRUE(qcObjectives::Instance()->Contains(KcString()));
}

TEST_F(ObjectivesPackageTest, AStateOutsideTheThreeIsIgnoredAndTheKeyAloneMakesItCurrent)
{
    m_natives.Call("Add", {m_natives.Text("obj_a")});
    // 2 is the failed state. Starting from it, and not from the current one, shows that 3 and -1
    // are ignored rather than read as the default.
    m_natives.Call("SetState", {m_natives.Text("obj_a"), cNativeCaller::Int(2)});
    EXPECT_EQ(State("obj_a"), qcObjectives::S_Failed);
    for (int ignored : {3, -1}) {
        m_natives.Call("SetState", {m_natives.Text("obj_a"), cNativeCaller::Int(ignored)});
        EXPECT_EQ(State("obj_a"), qcObjectives::S_Failed) << ignored;
    }
    m_natives.Call("SetState", {m_natives.Text("obj_a")});
    EXPECT_EQ(State("obj_a"), qcObjectives::S_Current);
}

TEST(ObjectivesPackageWithoutObjectivesTest, NativesDoNothing)
{
    cNativeCaller natives("qObjectives");
    // Fails if an earlier test left its objectives behind; the last line checks that the natives
    // did not create any.
    ASSERT_EQ(qcObjectives::Instance(), nullptr);
    EXPECT_EQ(natives.Call("Add", {natives.Text("obj_a")}).m_unsigned, 0u);
    EXPECT_EQ(natives.Call("SetState", {natives.Text("obj_a"), cNativeCaller::Int(1)}).m_unsigned, 0u);
    EXPECT_EQ(qcObjectives::Instance(), nullptr);
}
}  // namespace
