/*
 * Checks how a turret platform docked on a host picks its mode and target and how it turns. Dock
 * builds the pair, one of the weapon configuration calls sets the mode, and Tick runs Think and
 * then Simulate, after which the tests read CurrentHeading, in degrees from the docking pose and
 * positive to the right. A platform must be docked before it is given a target, because a free one
 * ends in M_None. The host's type matters too: on some ships the platform ignores its target and
 * turns to the host's forward.
 */
#include <cmath>
#include <memory>

#include "SystemsTesting.h"
#include "engine/utils/Maths.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/DockPort.h"
#include "game/systems/Sensor.h"
#include "game/systems/TurretShip.h"

namespace
{
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;
using tQuaternion = KcGenericUnitQuaternion<float>;

constexpr float angle_tolerance = 0.01f;

tQuaternion TurnAboutY(float degrees)
{
    tQuaternion q;
    q.FromAxisAngle(tVector(0, 1, 0), degrees * KMathPi / 180);
    return q;
}

// The third row of the orientation matrix is the sim's own z axis, its forward, in world space.
tVector Forward(const KiSim& sim)
{
    const KcGenericMatrix3x3<float>& axes = sim.OrientationMatrix();
    return tVector(axes.m20, axes.m21, axes.m22);
}

void ExpectSameRotation(const tQuaternion& a, const tQuaternion& b)
{
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and
    // its size alone is compared.
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, 1e-5f);
}

// Names one sim as its target whatever the sensor saw, and counts the
// sensor's refreshes.
class qcFixedContactList : public qiContactList
{
public:
    explicit qcFixedContactList(unsigned id) { m_contact.m_id = id; }

    const qcContact* Target() const override { return &m_contact; }
    // Counted here because PreProcess opens a refresh; a Process call per contact would count
    // contacts instead.
    void PreProcess() override { ++m_refreshes; }
    void Process(const qcContact& /*contact*/) override {}
    void PostProcess() override {}

    unsigned m_refreshes = 0;

private:
    qcContact m_contact;
};

// The fixture's ship hosts a platform docked on its back through a pair of
// ports; the platform's own port is turned so that it sits facing as the
// angle says, about the host's vertical axis.
class TurretShipTest : public ShipSystemTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it makes the ship changed here. A corvette lets the
        // platform follow targets, and the priority makes the ship the carrying side.
        ShipSystemTest::SetUp();
        m_ship->SetType(qiSim::T_Corvette);
        m_ship->SetDockingPriority(1);
    }

    // Facing is in degrees to the right of the host's forward, and rate in degrees a second. Each
    // call adds a new port to the host and a new platform to the world.
    qcTurretShip* Dock(float facing = 0, float rate = 90)
    {
        qcTurretShip* platform = new qcTurretShip();
        platform->SetProperty("max_heading_velocity", KcValue(rate));
        m_world.PlaceSim(platform, tPosition(0, 10, 0));
        qcDockPort* host_port = AddPort(*m_ship, tQuaternion(1, 0, 0, 0));
        qcDockPort* own_port = AddPort(*platform, OwnPortFor(facing));
        host_port->Reserve(own_port);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
        // has to return the platform. A failed docking is reported and the test runs on.
        EXPECT_TRUE(host_port->Dock());
        return platform;
    }
    static qcDockPort* AddPort(qiSim& sim, const tQuaternion& orientation)
    {
        qcDockPort* port = new qcDockPort();
        port->SetType(1);
        port->SetOrientation(orientation);
        sim.AddSubsim(port);
        return port;
    }
    // Ports meet face to face: the platform faces the host's way when its
    // port faces back.
    static tQuaternion OwnPortFor(float facing) { return TurnAboutY(180 - facing); }
    qiSim* Place(const tPosition& position)
    {
        qiSim* sim = new qiSim();
        m_world.PlaceSim(sim, position);
        return sim;
    }
    // Steps the platform alone, not the world, so hosts and targets stay where they were put even
    // when they have a velocity.
    static void Tick(qcTurretShip& platform, float dt, unsigned ticks = 1)
    {
        for (unsigned i = 0; i < ticks; ++i) {
            platform.Think(dt);
            platform.Simulate(dt);
        }
    }
};

TEST_F(TurretShipTest, TheClassIsAShipWithATurnRateAndAClassWideRefreshTime)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qcTurretShip");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BaseClass()->Name(), KcString("qcShip"));
    qcTurretShip platform;
    EXPECT_FLOAT_EQ(platform.Property("max_heading_velocity").Float(), 0);
    EXPECT_FLOAT_EQ(platform.Property("sensor_update_time").Float(), 1);
    EXPECT_TRUE(platform.IsProperty("threat")) << "the ship's properties come with it";
    // A new platform is set to follow its sensor but stays inactive until it docks.
    EXPECT_EQ(platform.Mode(), qcTurretShip::M_Sensor);
    EXPECT_FALSE(platform.IsActive());
}

TEST_F(TurretShipTest, ACopyTakesTheRateAndTheModeAndStartsInactive)
{
    qcTurretShip* platform = Dock(0, 45);
    qiSim* target = Place(tPosition(0, 10, 500));
    platform->ConfigureWeaponsForAI(target);
    std::unique_ptr<qcTurretShip> copy(dynamic_cast<qcTurretShip*>(platform->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->MaxHeadingVelocity(), 45);
    // The mode is copied but the target is not: the copy is in explicit mode with target 0, and
    // inactive because it is docked nowhere.
    EXPECT_EQ(copy->Mode(), qcTurretShip::M_Explicit);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_EQ(copy->TargetID(), 0u);
}

TEST_F(TurretShipTest, ATemplateWithATurnRateThatIsNotFiniteFailsToLoad)
{
    // 90 is the control that shows the template itself is sound. The other two parse as numbers
    // but are not finite, and Create must return null for them.
    for (const char* rate : {"90", "nan", "inf"}) {
        KiSim::DestroyCache();
        const KcString url = WriteSimTemplate("qcTurretShip", std::string("max_heading_velocity=") + rate + "\n");
        std::unique_ptr<KiSim> sim(KiSim::Create(url));
        EXPECT_EQ(sim != nullptr, std::string(rate) == "90") << rate;
    }
}

TEST_F(TurretShipTest, DockingActivatesItInItsDockingPoseAndFreeingStopsIt)
{
    qcTurretShip* platform = Dock(90);
    ASSERT_EQ(platform->Parent(), m_ship);
    EXPECT_TRUE(platform->IsActive());
    // Heading 0 means the docking pose, here 90 degrees from the host's forward, and not the
    // host's forward itself.
    ExpectSameRotation(platform->BaseOrientation(), platform->ChildOrientation());
    // Gives the platform a mode and a target, so that there is something for the freeing to clear.
    platform->ConfigureWeaponsForAI(m_ship);
    m_ship->DockPorts().Current()->Free(true);
    EXPECT_EQ(platform->Parent(), nullptr);
    EXPECT_FALSE(platform->IsActive());
    EXPECT_EQ(platform->Mode(), qcTurretShip::M_None);
    EXPECT_EQ(platform->TargetID(), 0u);
    const tQuaternion pose = platform->ChildOrientation();
    Tick(*platform, 1);
    EXPECT_EQ(platform->ChildOrientation(), pose) << "a free platform does not turn";
    EXPECT_EQ(platform->CurrentHeading(), 0);
}

TEST_F(TurretShipTest, DockingAgainStartsFromTheNewDockingPose)
{
    qcTurretShip* platform = Dock();
    // The target is 90 degrees to the right; half a second at the default 90 degrees a second gets
    // halfway, to 45.
    platform->ConfigureWeaponsForAI(Place(tPosition(2000, 10, 0)));
    Tick(*platform, 0.5f);
    ASSERT_NEAR(platform->CurrentHeading(), 45, angle_tolerance);
    qcDockPort* host_port = m_ship->DockPorts().Current();
    // The partner is read before Free, which ends the pairing, and is then used to reserve the
    // same port again.
    qcDockPort* own_port = host_port->ReservedPort();
    host_port->Free(true);
    host_port->Reserve(own_port);
    ASSERT_TRUE(host_port->Dock());
    // The 45 degrees turned before are forgotten: the new docking pose is the new zero.
    EXPECT_EQ(platform->CurrentHeading(), 0);
    // Locked down, the platform rests at heading 0. It is already there, so a step must not move
    // it.
    platform->LockDownWeapons();
    const tQuaternion pose = platform->ChildOrientation();
    Tick(*platform, 0.1f);
    ExpectSameRotation(platform->ChildOrientation(), pose);
}

TEST_F(TurretShipTest, TheWeaponConfigurationChoosesTheModeWhileDocked)
{
    qiSim* target = Place(tPosition(0, 0, 800));
    const struct
    {
        bool m_docked;
        bool m_lock_down;
        bool m_target;
        qcTurretShip::eMode m_mode;
        // Lock-down holds whether docked or not, while a target given to a free platform is
        // dropped along with the mode. Only the explicit mode keeps a target's number.
        unsigned m_target_id;
    } cases[] = {{true, false, true, qcTurretShip::M_Explicit, target->ID()},
                 {true, false, false, qcTurretShip::M_Sensor, 0},
                 {true, true, false, qcTurretShip::M_LockedDown, 0},
                 {false, false, true, qcTurretShip::M_None, 0},
                 {false, true, false, qcTurretShip::M_LockedDown, 0}};
    for (const auto& c : cases) {
        qcTurretShip* platform = c.m_docked ? Dock() : new qcTurretShip();
        if (!c.m_docked)
            m_world.PlaceSim(platform, tPosition(0, 0, -100));
        if (c.m_lock_down)
            platform->LockDownWeapons();
        else if (c.m_target)
            platform->ConfigureWeaponsForAI(target);
        else
            platform->ConfigureWeaponsForPlayer();
        EXPECT_EQ(platform->Mode(), c.m_mode) << c.m_docked << c.m_lock_down << c.m_target;
        EXPECT_EQ(platform->TargetID(), c.m_target_id) << c.m_docked << c.m_lock_down << c.m_target;
    }
}

TEST_F(TurretShipTest, AtNinetyDegreesASecondItTurnsNinetyDegreesASecondToATargetBehind)
{
    qcTurretShip* platform = Dock();
    const qiSim* target = Place(tPosition(0, 10, -2000));
    platform->ConfigureWeaponsForAI(const_cast<qiSim*>(target));
    // Ten steps of 0.1 s at 90 degrees a second make 90 degrees. The next ten reach 180, and the
    // last ten must stay there.
    Tick(*platform, 0.1f, 10);
    // A target straight behind is equally far either way round, so the sign of the heading is left
    // open.
    EXPECT_NEAR(std::fabs(platform->CurrentHeading()), 90, angle_tolerance);
    // The turn is applied on top of the docking pose, about the platform's own vertical axis.
    ExpectSameRotation(platform->ChildOrientation(),
                       platform->BaseOrientation() * TurnAboutY(platform->CurrentHeading()));
    Tick(*platform, 0.1f, 10);
    EXPECT_NEAR(std::fabs(platform->CurrentHeading()), 180, angle_tolerance);
    Tick(*platform, 0.1f, 10);
    EXPECT_NEAR(std::fabs(platform->CurrentHeading()), 180, angle_tolerance) << "it holds once it faces the target";
    EXPECT_NEAR(Forward(*platform).z, -1, 1e-4f);
}

TEST_F(TurretShipTest, ItLeadsAMovingTarget)
{
    // At 1000 degrees a second one step of 0.1 s allows 100 degrees, so the platform reaches its
    // aim at once and the heading shows the aim point itself, about 26.6 degrees.
    qcTurretShip* platform = Dock(0, 1000);
    qiSim* target = Place(tPosition(0, 10, 6000));
    target->SetVelocity(tVector(3000, 0, 0));
    platform->ConfigureWeaponsForAI(target);
    Tick(*platform, 0.1f);
    // A second's flight at the aiming speed: the aim point is 3000 m aside.
    EXPECT_NEAR(platform->CurrentHeading(), std::atan2(3000.0f, 6000.0f) * 180 / KMathPi, angle_tolerance);
}

TEST_F(TurretShipTest, ANegativeRateOrATargetWhoseMotionIsNotANumberTurnsNothing)
{
    const struct
    {
        float m_rate;
        float m_target_speed;
    } cases[] = {{-45, 0}, {90, NAN}};
    for (const auto& c : cases) {
        qcTurretShip* platform = Dock(0, c.m_rate);
        qiSim* target = Place(tPosition(2000, 10, 0));
        target->SetVelocity(tVector(0, 0, c.m_target_speed));
        platform->ConfigureWeaponsForAI(target);
        Tick(*platform, 0.5f);
        // Compared exactly: NaN equals nothing, so a heading spoiled by the target's speed would
        // fail here as well.
        EXPECT_EQ(platform->CurrentHeading(), 0) << c.m_rate << " " << c.m_target_speed;
        m_ship->DockPorts().Current()->Free(true);
    }
}

TEST_F(TurretShipTest, FollowingItsSensorItTurnsToTheTargetOnlyOnRefreshTicks)
{
    qcTurretShip* platform = Dock(0, 1000);
    const qiSim* target = Place(tPosition(2000, 10, 0));
    qcSensor* sensor = new qcSensor();
    platform->AddSubsim(sensor);
    // The platform finds its sensor here; one merely added as a subsim is not yet what Sensor() is
    // checked for below.
    platform->SetupSystems();
    ASSERT_EQ(platform->Sensor(), sensor);
    qcFixedContactList list(target->ID());
    platform->SetContactList(&list);
    platform->ConfigureWeaponsForPlayer();
    ASSERT_EQ(platform->Mode(), qcTurretShip::M_Sensor);
    // Refreshes once the timer passes a second: the 6th and 11th ticks of a
    // quarter second.
    for (unsigned tick = 1; tick <= 11; ++tick) {
        Tick(*platform, 0.25f);
        const bool refresh = tick == 6 || tick == 11;
        // At 1000 degrees a second a tick allows 250 degrees, so each turn is finished within its
        // tick. Between refreshes there is no target and the platform swings all the way back to
        // 0.
        EXPECT_NEAR(platform->CurrentHeading(), refresh ? 90 : 0, angle_tolerance) << tick;
    }
    EXPECT_EQ(list.m_refreshes, 2u);
    // The list lives on the stack of the test, so the platform must let go of it before it goes
    // out of scope.
    platform->SetContactList(nullptr);
}

TEST_F(TurretShipTest, WithoutASensorItStaysAtRestInSensorMode)
{
    qcTurretShip* platform = Dock(0, 1000);
    qcFixedContactList list(Place(tPosition(2000, 10, 0))->ID());
    platform->SetContactList(&list);
    platform->ConfigureWeaponsForPlayer();
    // Twelve ticks of a quarter second would cover the refreshes of the 6th and the 11th, had
    // there been a sensor; the list must not be refreshed even once.
    Tick(*platform, 0.25f, 12);
    EXPECT_NEAR(platform->CurrentHeading(), 0, angle_tolerance);
    EXPECT_EQ(list.m_refreshes, 0u);
    platform->SetContactList(nullptr);
}

// Docked facing the host's right, with a target behind the host: the target
// lies on the platform's right (+90), the host's forward on its left (-90).
TEST_F(TurretShipTest, OnlyACorvetteOrWardenHostLetsItFollowATarget)
{
    const struct
    {
        qiSim::eType m_host;
        // One second at 45 degrees a second stops halfway to either side, so the sign alone tells
        // whether the platform went for the target (+) or for the host's forward (-).
        float m_heading;
    } cases[] = {{qiSim::T_Corvette, 45}, {qiSim::T_Warden, 45},   {qiSim::T_Freighter, -45},
                 {qiSim::T_Fighter, -45}, {qiSim::T_Station, -45}, {qiSim::T_Cruiser, -45}};
    for (const auto& c : cases) {
        m_ship->SetType(c.m_host);
        qcTurretShip* platform = Dock(90, 45);
        platform->ConfigureWeaponsForAI(Place(tPosition(0, 10, -3000)));
        Tick(*platform, 1);
        EXPECT_NEAR(platform->CurrentHeading(), c.m_heading, angle_tolerance) << qiSim::TypeName(c.m_host);
        m_ship->DockPorts().Current()->Free(true);
    }
}

TEST_F(TurretShipTest, OnAHostThatIsNoShipItFollowsItsTarget)
{
    // A plain qiSim, set 500 below the fixture's ship to keep the two apart. Dock() would use that
    // ship, so the pair is built by hand here.
    qiSim* host = Place(tPosition(0, -500, 0));
    host->SetDockingPriority(1);
    qcTurretShip* platform = new qcTurretShip();
    platform->SetProperty("max_heading_velocity", KcValue(45.0f));
    m_world.PlaceSim(platform, tPosition(0, -490, 0));
    qcDockPort* host_port = AddPort(*host, tQuaternion(1, 0, 0, 0));
    host_port->Reserve(AddPort(*platform, OwnPortFor(90)));
    ASSERT_TRUE(host_port->Dock());
    platform->ConfigureWeaponsForAI(Place(tPosition(0, -490, -3000)));
    Tick(*platform, 1);
    // Same layout as on the corvette, and the same answer: a host that is no ship does not hold
    // the platform to its forward.
    EXPECT_NEAR(platform->CurrentHeading(), 45, angle_tolerance);
}
}  // namespace
