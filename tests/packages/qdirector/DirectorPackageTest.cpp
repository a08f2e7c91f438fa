/*
 * Checks the qDirector natives by calling them and reading the state of the one director object,
 * or asking other natives for it. Covered are cut scenes, field of view and fades, a camera dolly
 * that rides on a sim, and the obituary view. A last test runs without a game session, when there
 * is no director and the natives have to answer with zero.
 */
#include <gtest/gtest.h>

#include "game/core/CoreTesting.h"
#include "game/core/Dolly.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;

class DirectorPackageTest : public ::testing::Test
{
protected:
    // Needs the session below: with only a world, as in the last test, there is no instance to
    // dereference.
    static qcDirector& Director() { return *qcDirector::Instance(); }

    GameSession m_session;
    GameWorld m_world;
    cNativeCaller m_natives{"qDirector"};
};

TEST_F(DirectorPackageTest, BusyOnlyWhileACutSceneRuns)
{
    m_natives.Call("Begin");
    EXPECT_TRUE(m_natives.Call("IsBusy").Bool());
    m_natives.Call("End");
    EXPECT_FALSE(m_natives.Call("IsBusy").Bool());
}

TEST_F(DirectorPackageTest, AnglesGoInRadiansAndAFadeWithoutColourIsBlack)
{
    // Scripts give degrees and the director keeps radians: 90 becomes pi / 2, about 1.5707963.
    m_natives.Call("SetFieldOfView", {C::Float(90)});
    float angle = 0;
    ASSERT_TRUE(Director().FieldOfView(angle));
    EXPECT_NEAR(angle, 1.5707963f, 1e-6f) << "both ends, no blend";
    m_natives.Call("SetInterpolateFieldOfView", {C::Float(90), C::Float(45), C::Float(2)});
    // No time has passed since the call, so the two-second blend from 90 to 45 is still at its
    // start.
    ASSERT_TRUE(Director().FieldOfView(angle));
    EXPECT_NEAR(angle, 1.5707963f, 1e-6f) << "starts at the first";
    // Leaves a colour that isn't black, so the zeros after FadeOut show that it was reset.
    m_natives.Call("FadeIn", {C::Float(1), C::Float(1), C::Float(0.5f), C::Float(0.25f)});
    EXPECT_EQ(Director().FadeColour().g, 0.5f);
    m_natives.Call("FadeOut", {C::Float(2)});
    // The rate is the inverse of the duration: 1 / 2 s = 0.5.
    EXPECT_FLOAT_EQ(Director().FadeRate(), 0.5f);
    EXPECT_EQ(Director().FadeColour().r, 0.0f);
    EXPECT_EQ(Director().FadeColour().g, 0.0f);
    EXPECT_EQ(Director().FadeColour().b, 0.0f);
}

TEST_F(DirectorPackageTest, ADollyRidesOnItsSimAtItsCentreSeenByTheDollyCamera)
{
    qiSim* sim = m_world.Add(MakeTarget(), KcGenericVector<double>(100, 50, -20));
    const unsigned dolly = m_natives.Call("CreateDolly").m_id;
    // The dolly has to be registered before its ID can be resolved to an object.
    KcRegistry::Instance().FinishInstanceRegistration();
    qcDolly* p_dolly = KObjectCast<qcDolly>(dolly);
    ASSERT_NE(p_dolly, nullptr);
    EXPECT_EQ(p_dolly->World(), &m_world.World());
    // The dolly camera frames only with a primary focus.
    m_natives.Call("SetFocus", {C::Id(sim->ID())});
    EXPECT_EQ(m_natives.Call("Focus").m_id, sim->ID());
    m_natives.Call("AttachDollyToSim", {C::Id(dolly), C::Id(sim->ID())});
    EXPECT_EQ(p_dolly->Parent(), sim);
    // Attached with no offset, so the dolly's world position is exactly the sim's.
    EXPECT_EQ(p_dolly->ChildPosition(), KcGenericVector<float>(0, 0, 0));
    EXPECT_EQ(p_dolly->Position(), sim->Position());
    EXPECT_EQ(m_natives.Call("Camera").m_unsigned, 19u);
    EXPECT_EQ(m_natives.Call("SecondaryFocus").m_id, dolly);

    // Each row moves to a mode other than the one before, so a call without effect is noticed. The
    // value 256 is nonzero as an integer but its low byte is 0, and it must count as off.
    const struct
    {
        const char* m_native;
        KtQuillValue m_second;
        qcDolly::eViewOrientation m_mode;
    } orientations[] = {{"UseDollyOrientation", C::Int(1), qcDolly::VO_Dolly},
                        {"UseDollyOrientation", C::Int(256), qcDolly::VO_Default},
                        {"UseSimOrientation", C::Id(sim->ID()), qcDolly::VO_Sim},
                        {"DollyLookForward", C::Int(0), qcDolly::VO_Forward}};
    for (const auto& o : orientations) {
        m_natives.Call(o.m_native, {C::Id(dolly), o.m_second});
        EXPECT_EQ(p_dolly->UseOrientation(), o.m_mode) << o.m_native;
        // The sim's ID stands where the dolly's should be; the real dolly must keep its mode.
        m_natives.Call(o.m_native, {C::Id(sim->ID()), C::Int(1)});
        EXPECT_EQ(p_dolly->UseOrientation(), o.m_mode) << "a sim that is no dolly changes nothing";
    }
}

TEST_F(DirectorPackageTest, TheObituaryViewHoldsAfterAnObituary)
{
    qcShip* player = m_world.Add(new qcShip());
    player->AttachPilot(qcPlayerPilot::Instance());
    EXPECT_FALSE(m_natives.Call("IsObituaryView").Bool());
    m_natives.Call("Obituary", {m_natives.Text("You died")});
    EXPECT_TRUE(m_natives.Call("IsObituaryView").Bool());
}

TEST(DirectorPackageWithoutDirectorTest, NativesGiveNothingAndMakeNoDolly)
{
    GameWorld world;
    cNativeCaller natives("qDirector");
    ASSERT_EQ(qcDirector::Instance(), nullptr);
    // With no director to act on, the call just has to return.
    natives.Call("Begin");
    for (const char* native : {"IsBusy", "Focus", "SecondaryFocus", "Camera", "CreateDolly", "IsObituaryView"}) {
        EXPECT_EQ(natives.Call(native).m_unsigned, 0u) << native;
    }
    // CreateDolly must not leave an unused dolly in the world besides returning 0.
    EXPECT_EQ(world.All<qcDolly>().Count(), 0u);
}
}  // namespace
