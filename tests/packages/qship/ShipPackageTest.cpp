/*
 * Ships in a test world are handed by id to the natives of the "qShip" script package, and the
 * effect is read back from the C++ objects. Registration of new instances is completed before
 * their ids are used, by AddShip for ships and by the tests themselves for other sims. The cases
 * cover creation from templates, pilots and their skill, brightness, healing, power, inertia and
 * weapons. The last test passes ids that name no ship and expects zero or empty results.
 */
#include <gtest/gtest.h>

#include "engine/utils/Debug.h"
#include "game/ScriptedPilot.h"
#include "game/ai/AIPilot.h"
#include "game/core/CoreTesting.h"
#include "game/systems/DockPort.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

class ShipPackageTest : public TemplateSimTest
{
protected:
    // Completes registration itself, so the caller can pass the ship's id to a native at once. A
    // sim added to m_world directly needs its own FinishInstanceRegistration.
    qcShip* AddShip(const tPosition& position = tPosition(0, 0, 0))
    {
        qcShip* ship = m_world.Add(new qcShip(), position);
        KcRegistry::Instance().FinishInstanceRegistration();
        return ship;
    }
    KtQuillValue Id(const KcObject* object) { return C::Id(object->ID()); }

    GameSession m_session;
    GameWorld m_world;
    cNativeCaller m_natives{"qShip"};
};

TEST_F(ShipPackageTest, ATemplateOfNoShipMakesNothingAndLeavesNoSim)
{
    const KcString plain = m_templates.WriteTemplate("sims/plain", SimTemplate("qiSim", ""));
    const KcString ship = m_templates.WriteTemplate("sims/ship", SimTemplate("qcShip", ""));
    KcRegistry::Instance().FinishInstanceRegistration();
    // Counted after registration is complete, and again after the refused Create. A result of 0
    // alone would not show a sim that was built from the template and then left behind.
    const unsigned sims = qiSim::StaticClass()->InstanceCount();
    EXPECT_EQ(m_natives.Call("Create", {m_natives.Text(plain.CString()), m_natives.Text("x")}).m_unsigned, 0u);
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_EQ(qiSim::StaticClass()->InstanceCount(), sims);
    const unsigned made = m_natives.Call("Create", {m_natives.Text(ship.CString()), m_natives.Text("Ferry")}).m_id;
    KcRegistry::Instance().FinishInstanceRegistration();
    // The created ship is in no world that would own it, so the test holds it and deletes it at
    // the end.
    std::unique_ptr<qcShip> p_made(KObjectCast<qcShip>(made));
    ASSERT_NE(p_made, nullptr);
    EXPECT_EQ(p_made->Name(), "Ferry");
    EXPECT_EQ(p_made->World(), nullptr);
}

TEST_F(ShipPackageTest, SkillIsClampedAndOnlyAnAIPilotHasOne)
{
    qcShip* ship = AddShip();
    m_natives.Call("InstallAIPilot", {Id(ship)});
    ASSERT_NE(ship->GameAIPilot(), nullptr) << "a missing reaction script is an empty one";
    const struct
    {
        float m_given;
        // The stored skill stays between 0 and 1: 1.5 becomes 1, -0.2 becomes 0, and 0.4 passes
        // unchanged.
        float m_stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
    for (const auto& c : cases) {
        m_natives.Call("SetPilotSkillLevel", {Id(ship), C::Float(c.m_given)});
        EXPECT_EQ(m_natives.Call("PilotSkillLevel", {Id(ship)}).m_float, c.m_stored) << c.m_given;
    }
    qcShip* player = AddShip();
    m_natives.Call("InstallPlayerPilot", {Id(player)});
    EXPECT_EQ(player->Pilot(), qcPlayerPilot::Instance());
    // A player pilot has no skill to set, so the 0.1 is dropped and the next read gives 0.
    m_natives.Call("SetPilotSkillLevel", {Id(player), C::Float(0.1f)});
    EXPECT_EQ(m_natives.Call("PilotSkillLevel", {Id(player)}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("FindPlayerShip").m_id, player->ID());
}

TEST_F(ShipPackageTest, AShipFlownByAnotherKindOfPilotKeepsItAndTakesNoReactions)
{
    qcShip* ship = AddShip();
    auto* pilot = new qcScriptedPilot;
    bool deleted = false;
    pilot->m_p_deleted = &deleted;
    ship->AttachPilot(pilot);
    m_natives.Call("InstallAIPilot", {Id(ship), C::Float(0.5f), C::Float(0.5f), C::Float(0.2f)});
    // A foreign pilot is kept, not replaced: the pointer is the same, the pilot was not deleted,
    // and there is still no AI pilot to hold the skill or the reaction values.
    EXPECT_EQ(ship->Pilot(), pilot);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(ship->GameAIPilot(), nullptr);
    EXPECT_EQ(m_natives.Call("PilotSkillLevel", {Id(ship)}).m_unsigned, 0u);
}

TEST_F(ShipPackageTest, BrightnessFadesWithTheViewersDistance)
{
    qcShip* ship = AddShip();
    ship->SetProperty(KcString("min_brightness"), KcValue(0.5f));
    qiSim* viewer = m_world.Add(MakeTarget(), tPosition(0, 0, 50));
    // The stranger stands at the same coordinates in another world. The last case therefore
    // differs from the first only in the viewer's world, and its fraction drops from 1 to 0.
    KcWorld elsewhere;
    qiSim* stranger = MakeTarget();
    elsewhere.PlaceSim(stranger, tPosition(0, 0, 50));
    KcRegistry::Instance().FinishInstanceRegistration();
    const float full = ship->Brightness();
    // The expected results are fractions of this value; at zero they would all be zero and tell
    // nothing apart.
    ASSERT_GT(full, 0.0f);
    const struct
    {
        KtQuillValue m_viewer;
        float m_range;
        int m_squared;
        // The viewer is 50 away. Range 0 means no fading. With range 100 the linear fraction is 1
        // - 50/100 = 0.5 and the squared one 1 - 0.25 = 0.75. At range 50 it reaches 0, and at
        // range 20 it stays at 0 instead of turning negative.
        float m_fraction;
    } cases[] = {{Id(viewer), 0, 0, 1},  {Id(viewer), 100, 1, 0.75f}, {Id(viewer), 100, 0, 0.5f},
                 {Id(viewer), 50, 0, 0}, {Id(viewer), 20, 0, 0},      {Id(stranger), 0, 0, 0}};
    for (const auto& c : cases) {
        const float result =
            m_natives.Call("BrightnessOf", {Id(ship), c.m_viewer, C::Float(c.m_range), C::Int(c.m_squared)}).m_float;
        EXPECT_FLOAT_EQ(result, full * c.m_fraction) << c.m_range << " " << c.m_squared;
    }
}

TEST_F(ShipPackageTest, HealingRestoresTheShipAndClearsItsSystemsDamageBits)
{
    qcShip* ship = AddShip();
    auto* port = new qcDockPort();
    ship->AddSubsim(port);
    port->Flags().Set(0xFFF);
    ship->SetMaxHitPoints(300);
    ship->SetHitPoints(10);
    ship->SetKilled(true);
    ship->AddHeat(40);
    m_natives.Call("Heal", {Id(ship)});
    EXPECT_EQ(ship->HitPoints(), 300.0f);
    EXPECT_FALSE(ship->IsKilled());
    EXPECT_EQ(ship->InternalHeat(), 0.0f);
    // Healing clears just the bits of 0x21D, which are 0, 2, 3, 4 and 9. Of the twelve bits set
    // above, 0xDE2 remains, so flags that do not record damage survive.
    EXPECT_EQ(port->Flags().Bits(), 0xFFFu & ~0x21Du);
    EXPECT_EQ(port->HitPoints(), port->MaxHitPoints());
}

TEST_F(ShipPackageTest, ResettingThePlayerSplitsThePowerInThirds)
{
    // The split is static and belongs to the class, so no ship is needed. It starts uneven to make
    // the change to thirds visible.
    qiShipSystem::SetTRIPosition(1, 0, 0);
    m_natives.Call("ResetPlayer");
    for (auto type : {qiShipSystem::T_Propulsion, qiShipSystem::T_Offensive, qiShipSystem::T_Defensive}) {
        EXPECT_FLOAT_EQ(qiShipSystem::TRIPosition(type), 1.0f / 3) << type;
    }
}

TEST_F(ShipPackageTest, TheInertiaIsASolidBoxOfTheShipsMassAndSize)
{
    qcShip* ship = AddShip();
    ship->SetMass(12);
    const struct
    {
        const char* m_key;
        // With mass 12 the factor m/12 of a solid box is 1, so each diagonal entry is the sum of
        // two squared sides: 25 + 400 = 425 about x, 100 + 400 = 500 about y, 100 + 25 = 125 about
        // z.
        float m_value;
    } properties[] = {{"width", 10},     {"height", 5},       {"length", 20},
                      {"yaw_accel", 90}, {"pitch_accel", 45}, {"roll_accel", 180}};
    for (const auto& p : properties) {
        ship->SetProperty(KcString(p.m_key), KcValue(p.m_value));
    }
    m_natives.Call("RecalculateMOIFromMass", {Id(ship)});
    const KiSim::tMatrix& inertia = ship->MomentOfInertia();
    EXPECT_FLOAT_EQ(inertia.m00, 425);
    EXPECT_FLOAT_EQ(inertia.m11, 500);
    EXPECT_FLOAT_EQ(inertia.m22, 125);
    EXPECT_FLOAT_EQ(inertia.m01, 0);
    // Torque is inertia times angular acceleration. Pitch turns about x, yaw about y and roll
    // about z, and the accelerations are given in degrees, hence the factor of pi/180.
    EXPECT_NEAR(ship->MaxTorque().x, 45 * 425 * 0.017453292f, 1e-3f);
    EXPECT_NEAR(ship->MaxTorque().y, 90 * 500 * 0.017453292f, 1e-3f);
    EXPECT_NEAR(ship->MaxTorque().z, 180 * 125 * 0.017453292f, 1e-3f);
}

TEST_F(ShipPackageTest, AnAttackOrderKeepsTheWeaponsAsTheyAre)
{
    qcShip* ship = AddShip();
    qiSim* target = m_world.Add(MakeTarget(), tPosition(0, 0, 500));
    KcRegistry::Instance().FinishInstanceRegistration();
    m_natives.Call("InstallAIPilot", {Id(ship)});
    // Shows that the native succeeds for this pilot while it has no order, so the zeros below come
    // from the attack order.
    EXPECT_TRUE(m_natives.Call("WeaponTargetsFromContactList", {Id(ship)}).Bool());
    qcAITarget::cData data;
    data.SetTargetSim(target->ID());
    ship->GameAIPilot()->AddOrder(qcAIOrder("Attack", data, qcAIOrder::A_Attack, 0));
    for (const char* native : {"WeaponTargetsFromContactList", "LockDownWeapons", "WeaponsUseExplicitTarget"}) {
        const KtQuillValue result = m_natives.Call(native, {Id(ship), Id(target)});
        EXPECT_EQ(result.m_unsigned, 0u) << native;
    }
}

TEST_F(ShipPackageTest, ABadHandleGetsTheDocumentedDefault)
{
    qiSim* plain = m_world.Add(MakeTarget());
    KcRegistry::Instance().FinishInstanceRegistration();
    // The three bad ids are null, a sim that is no ship, and a number that belongs to no object.
    for (unsigned bad : {0u, plain->ID(), 0x7654321u}) {
        // Called for its side effect: reading the last error clears it, so the next read can only
        // show what InstallPlayerPilot raised.
        KDebugLastError();
        m_natives.Call("InstallPlayerPilot", {C::Id(bad)});
        EXPECT_EQ(KDebugLastError(), 0x1920001u) << bad;
        for (const char* native : {"Cast", "IsTrueShip", "CurrentTarget", "Attacked", "IsInLDS", "IsDisrupted",
                                   "BrightnessOf", "WeaponTargetsFromContactList", "HasHyperSpaceTracker"}) {
            EXPECT_EQ(m_natives.Call(native, {C::Id(bad), C::Id(plain->ID())}).m_unsigned, 0u) << native;
        }
        const KcScriptString* p_name = m_natives.CallForString("RandomName", {C::Id(bad)});
        ASSERT_NE(p_name, nullptr);
        // The string default is an empty string object, not a null one, so a script can use it
        // without a check.
        EXPECT_TRUE(p_name->String().IsEmpty());
    }
}
}  // namespace
