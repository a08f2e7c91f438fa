// Asteroid belts and field spheres: the geography that holds the game's
// fields on while the camera or the player is inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/world/World.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/FieldSphere.h"
#include "game/universe/SimField.h"
#include "support/SimTesting.h"

namespace
{
typedef KcGenericVector<double> tPosition;

// The game's two fields, without templates, and an active world.
class FieldHolderTest : public ::testing::Test
{
protected:
    // Both fields must exist before a holder thinks or a count is read, since the two counters
    // below go straight through Instance().
    void SetUp() override
    {
        qcAsteroidField::Create();
        qcDebrisField::Create();
        // Holders react only in the active world, so without this call no Visit would switch
        // anything on.
        m_world.SetAsActiveWorld();
    }
    void TearDown() override
    {
        // TearDown runs before m_world is destroyed, so holders still in the world outlive the
        // fields. One test has already destroyed both fields by now, so Destroy is also called
        // here with no instance left.
        qcAsteroidField::Destroy();
        qcDebrisField::Destroy();
    }

    // The count is unsigned: one release too many would show as a huge number rather than as -1.
    static unsigned Asteroids() { return qcAsteroidField::Instance()->ActivationCount(); }
    static unsigned Debris() { return qcDebrisField::Instance()->ActivationCount(); }
    // Both foci at the point, then a frame of thinking.
    void Visit(KiSim& holder, const tPosition& point)
    {
        // A belt looks at the graphics focus and a sphere at the player focus, so setting both
        // lets one helper serve either kind. Only the holder passed in thinks; other holders keep
        // the mark from their own last Think, which the tests with two holders depend on.
        m_world.SetPlayerFocus(point);
        m_world.SetGraphicsFocus(point);
        holder.Think(0.1f);
    }
    // A ring of mid radius 5000 and half-thickness 500 about (1000, 0, 0).
    qcAsteroidBelt* AddBelt(const KcGenericUnitQuaternion<float>& orientation = KcGenericUnitQuaternion<float>())
    {
        // A belt's ring is placed by its own centre and orientation, while the sphere below takes
        // its place from PlaceSim.
        auto* belt = new qcAsteroidBelt;
        belt->SetRadius(5000);
        belt->SetWidth(500);
        belt->SetCentre(tPosition(1000, 0, 0));
        belt->SetOrientation(orientation);
        m_world.AddSim(belt);
        return belt;
    }
    // The world holds the sphere and the caller gets a plain pointer to it. A test that deletes a
    // holder itself takes it out of the world first.
    qcFieldSphere* AddSphere(const tPosition& position, float radius, bool asteroids, bool debris)
    {
        auto* sphere = new qcFieldSphere;
        sphere->SetRadius(radius);
        sphere->SetContents(asteroids, debris);
        m_world.PlaceSim(sphere, position);
        return sphere;
    }

    KcWorld m_world;
};

TEST_F(FieldHolderTest, TheCameraIsInsideABeltWithinItsWidthOfTheRing)
{
    // Distances are from the ring line, not from the centre. (1000, 500, 5000) is exactly 500
    // above the ring and counts as inside, while -501 does not. (5499, 0, 0) lies 4499 from the
    // centre, 501 short of the ring, so it is in the hole. (4536, 0, 3536) is offset by 3536 on
    // two axes, about 5000.7 in all, and so sits almost on the ring.
    struct sCase
    {
        tPosition point;
        bool inside;
    } cases[] = {
        {tPosition(6000, 0, 0), true},        {tPosition(1000, 0, -5400), true}, {tPosition(1000, 500, 5000), true},
        {tPosition(1000, -501, 5000), false}, {tPosition(5499, 0, 0), false},    {tPosition(1000, 0, 5501), false},
        {tPosition(1000, 0, 0), false},       {tPosition(4536, 0, 3536), true},
    };
    // One belt serves all the cases, so the first three inside points in a row must still count as
    // one hold, and each step outside must bring the count back to 0.
    qcAsteroidBelt* belt = AddBelt();
    for (const sCase& c : cases) {
        Visit(*belt, c.point);
        EXPECT_EQ(belt->IsActive(), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_EQ(Asteroids(), c.inside ? 1u : 0u);
        EXPECT_EQ(Debris(), 0u);
    }
}

// Turned a quarter about x, the ring's axis lies along z and its plane
// holds x and y.
TEST_F(FieldHolderTest, ATurnedBeltTurnsItsRing)
{
    // A quarter turn uses the half angle of 45 degrees, whose cosine and sine are both sqrt(0.5),
    // about 0.7071.
    const float half = std::sqrt(0.5f);
    qcAsteroidBelt* belt = AddBelt(KcGenericUnitQuaternion<float>(half, half, 0, 0));
    // This point is 5000 from the centre along y, which is on the turned ring but far above an
    // unturned one.
    Visit(*belt, tPosition(1000, 5000, 0));
    EXPECT_TRUE(belt->IsActive());
    // Now 5000 along the ring's axis; the same point would be inside an unturned belt.
    Visit(*belt, tPosition(1000, 0, 5000));
    EXPECT_FALSE(belt->IsActive());
    // On the ring in x and 300 off its plane, within the half-thickness of 500; the 600 tried next
    // is beyond it.
    Visit(*belt, tPosition(6000, 0, 300));
    EXPECT_TRUE(belt->IsActive());
    Visit(*belt, tPosition(6000, 0, 600));
    EXPECT_FALSE(belt->IsActive());
}

TEST_F(FieldHolderTest, ABeltFollowsTheCameraAndASphereThePlayer)
{
    qcAsteroidBelt* belt = AddBelt();
    // The sphere's centre lies on the belt's ring, so one point is inside both holders and only
    // the choice of focus can tell them apart.
    qcFieldSphere* sphere = AddSphere(tPosition(6000, 0, 0), 1000, false, true);
    m_world.SetPlayerFocus(tPosition(6000, 0, 0));
    m_world.SetGraphicsFocus(tPosition(0, 0, 90000));
    belt->Think(0.1f);
    sphere->Think(0.1f);
    EXPECT_FALSE(belt->IsActive());
    EXPECT_TRUE(sphere->IsActive());
    // Swapping the foci must hand over both ways: the belt takes the asteroid field and the sphere
    // gives the debris field back.
    m_world.SetPlayerFocus(tPosition(0, 0, 90000));
    m_world.SetGraphicsFocus(tPosition(6000, 0, 0));
    belt->Think(0.1f);
    sphere->Think(0.1f);
    EXPECT_TRUE(belt->IsActive());
    EXPECT_FALSE(sphere->IsActive());
    EXPECT_EQ(Asteroids(), 1u);
    EXPECT_EQ(Debris(), 0u);
}

TEST_F(FieldHolderTest, TwoNebulaeHoldTheAsteroidFieldTwice)
{
    qcFieldSphere* first = AddSphere(tPosition(0, 0, 0), 1000, true, false);
    qcFieldSphere* second = AddSphere(tPosition(1500, 0, 0), 1000, true, false);
    // The spheres overlap between x 500 and 1000, so 750 is inside both and each adds its own
    // hold.
    Visit(*first, tPosition(750, 0, 0));
    Visit(*second, tPosition(750, 0, 0));
    EXPECT_EQ(Asteroids(), 2u);
    // 2200 is outside the first sphere but only 700 from the second, whose hold must survive the
    // first one's release.
    Visit(*first, tPosition(2200, 0, 0));
    EXPECT_EQ(Asteroids(), 1u);
    EXPECT_FALSE(first->IsActive());
    // Thinking again while still inside must not add a second hold.
    Visit(*second, tPosition(2200, 0, 0));
    EXPECT_EQ(Asteroids(), 1u);
    // 2600 is 1100 from the second centre, so the last hold goes.
    Visit(*second, tPosition(2600, 0, 0));
    EXPECT_EQ(Asteroids(), 0u);
    EXPECT_EQ(Debris(), 0u);
}

TEST_F(FieldHolderTest, ASphereReachesItsRadiusAlongEveryAxisAndInAll)
{
    // The reach is the true distance, with the radius itself included. 707 on two axes is about
    // 999.8 and inside, 708 is about 1001.3 and outside; 577 on three axes is about 999.4 and
    // inside.
    struct sCase
    {
        tPosition offset;
        bool inside;
    } cases[] = {
        {tPosition(1000, 0, 0), true},  {tPosition(0, -1000, 0), true},  {tPosition(0, 0, 1000.01), false},
        {tPosition(707, 707, 0), true}, {tPosition(708, 708, 0), false}, {tPosition(577, -577, 577), true},
        {tPosition(0, 0, 0), true},     {tPosition(-1001, 0, 0), false},
    };
    // A centre away from the origin, different on each axis, shows that the distance is taken from
    // the sphere and not from the world's origin.
    const tPosition centre(-300, 40, 9000);
    qcFieldSphere* sphere = AddSphere(centre, 1000, true, true);
    for (const sCase& c : cases) {
        Visit(*sphere, centre + c.offset);
        EXPECT_EQ(sphere->IsActive(), c.inside) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_EQ(Asteroids(), c.inside ? 1u : 0u);
        EXPECT_EQ(Debris(), c.inside ? 1u : 0u);
    }
}

// A system change resets the fields but not the holders' marks; leaving
// afterwards must not wrap the count round.
TEST_F(FieldHolderTest, AHolderLeavingAfterAResetLeavesTheFieldOff)
{
    qcFieldSphere* sphere = AddSphere(tPosition(0, 0, 0), 1000, true, false);
    Visit(*sphere, tPosition(0, 0, 0));
    // The field forgets its holds here while the sphere still believes it has one, as the next
    // check shows.
    qcAsteroidField::Instance()->Reset();
    EXPECT_TRUE(sphere->IsActive());
    Visit(*sphere, tPosition(5000, 0, 0));
    EXPECT_EQ(Asteroids(), 0u);
    // Coming back in takes a fresh hold, so the stale mark was cleared by the exit even though
    // there was nothing left to release.
    Visit(*sphere, tPosition(0, 0, 0));
    EXPECT_EQ(Asteroids(), 1u);
}

TEST_F(FieldHolderTest, HoldersThinkOnlyInTheActiveWorld)
{
    // SetUp made m_world the active one, so this second world is not, even though its player focus
    // is put at the origin for the sphere.
    KcWorld other;
    auto* sphere = new qcFieldSphere;
    sphere->SetRadius(1000);
    sphere->SetContents(true, true);
    other.AddSim(sphere);
    other.SetPlayerFocus(tPosition(0, 0, 0));
    sphere->Think(0.1f);
    EXPECT_FALSE(sphere->IsActive());
    EXPECT_EQ(Asteroids(), 0u);
}

TEST_F(FieldHolderTest, AnActiveHolderLetsGoWhenDeleted)
{
    qcAsteroidBelt* belt = AddBelt();
    qcFieldSphere* sphere = AddSphere(tPosition(6000, 0, 0), 1000, true, true);
    Visit(*belt, tPosition(6000, 0, 0));
    Visit(*sphere, tPosition(6000, 0, 0));
    EXPECT_EQ(Asteroids(), 2u);
    // The belt leaves the world before it is deleted, so the world has let go of it first. After
    // both steps exactly one of the two asteroid holds is gone.
    m_world.RemoveSim(belt);
    delete belt;
    EXPECT_EQ(Asteroids(), 1u);
    m_world.RemoveSim(sphere);
    delete sphere;
    EXPECT_EQ(Asteroids(), 0u);
    EXPECT_EQ(Debris(), 0u);
}

TEST_F(FieldHolderTest, WithoutTheFieldsHoldersStillKeepTheirMarks)
{
    // With the fields gone the counters cannot be read, so only the sphere's own mark is checked.
    qcAsteroidField::Destroy();
    qcDebrisField::Destroy();
    qcFieldSphere* sphere = AddSphere(tPosition(0, 0, 0), 1000, true, true);
    Visit(*sphere, tPosition(0, 0, 0));
    EXPECT_TRUE(sphere->IsActive());
}

TEST(AsteroidBeltRecords, ABeltAboutABodyClearsItsSurfaceByItsWidth)
{
    using Entity = qcSolarSystem::sEntity;
    // The expected radius is the distance from the body, but at least the body's radius plus the
    // belt's width. At 40000 the distance stands; at 10000 it is raised to 20000 + 2500 = 22500;
    // with no distance and no body radius the width alone gives 2500.
    struct sCase
    {
        tPosition position;
        float body_radius;
        float radius;
    } cases[] = {
        {tPosition(100, 40000, 0), 20000, 40000},
        {tPosition(100, 10000, 0), 20000, 22500},
        {tPosition(100, 0, 0), 0, 2500},
    };
    KcWorld world;
    auto* body = new qiSim;
    body->SetRadius(20000);
    world.PlaceSim(body, tPosition(100, 0, 0));
    for (const sCase& c : cases) {
        Entity record{};
        const float width = 2500;
        // A ring radius unlike any expected result shows which source was used: it is ignored when
        // a body is given and taken when there is none.
        const float ring = 7;
        // The record is raw bytes, so values are copied in at their offsets rather than written
        // through a cast pointer.
        std::memcpy(record.m_bytes + Entity::O_BeltWidth, &width, sizeof(width));
        std::memcpy(record.m_bytes + Entity::O_BeltRadius, &ring, sizeof(ring));
        const double position[3] = {c.position.x, c.position.y, c.position.z};
        std::memcpy(record.m_bytes + Entity::O_Position, position, sizeof(position));
        body->SetRadius(c.body_radius);
        qcAsteroidBelt belt;
        belt.Load(record, body);
        EXPECT_EQ(belt.Width(), 2500.0f);
        EXPECT_EQ(belt.Radius(), c.radius) << c.position.y;
        EXPECT_EQ(belt.Centre(), tPosition(100, 0, 0));
        // Without a body the centre is the origin; the record's position is not used for it.
        qcAsteroidBelt alone;
        alone.Load(record, nullptr);
        EXPECT_EQ(alone.Radius(), 7.0f);
        EXPECT_EQ(alone.Centre(), tPosition(0, 0, 0));
    }
}

// Copies of a cached template keep what the template gives and start off.
TEST(FieldHolderTemplates, CopiesKeepTheirTemplatesSettingsAndStartInactive)
{
    KcTemplateFolder templates;
    const KcString belt_url = templates.WriteTemplate("sims/belt", KcTemplateFolder::ClassSection("qcAsteroidBelt") +
                                                                       "[Properties]\nwidth=300\n");
    const KcString sphere_url = templates.WriteTemplate("sims/sphere", KcTemplateFolder::ClassSection("qcFieldSphere") +
                                                                           "[Properties]\ncontains_debris=1\n");
    // Starting from a new cache means the templates just written are the ones read.
    KiSim::DestroyCache();
    KiSim::CreateCache();
    std::unique_ptr<KiSim> belt_sim(KiSim::Create(belt_url));
    std::unique_ptr<KiSim> sphere_sim(KiSim::Create(sphere_url));
    const auto* belt = dynamic_cast<const qcAsteroidBelt*>(belt_sim.get());
    const auto* sphere = dynamic_cast<const qcFieldSphere*>(sphere_sim.get());
    // The casts give null if the template made another class, and the checks below would then go
    // through a null pointer.
    ASSERT_NE(belt, nullptr);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(belt->Width(), 300.0f);
    EXPECT_FALSE(belt->IsActive());
    EXPECT_TRUE(belt->VisibleToSensor());
    EXPECT_EQ(belt->Brightness(), -1.0f);
    EXPECT_EQ(belt->Type(), qiSim::T_Nebula);
    EXPECT_TRUE(sphere->ContainsDebris());
    EXPECT_FALSE(sphere->ContainsAsteroids());
    EXPECT_FALSE(sphere->IsActive());
    EXPECT_FALSE(sphere->VisibleToSensor());
    EXPECT_EQ(sphere->Type(), qiSim::T_Nebula);
    EXPECT_TRUE(sphere->IsSimFlagSet(KiSim::sim_networked | KiSim::sim_non_cullable));
    // The copies are still alive here and are deleted only at the end of the scope, so they must
    // not depend on the cache.
    KiSim::DestroyCache();
}
}  // namespace
