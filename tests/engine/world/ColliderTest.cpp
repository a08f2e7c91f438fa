/*
 * Pins down how colliders hold their shape, how they are created for a sim, how they measure
 * motion, and when collision results are worked out. A collider takes its sim's position as its
 * previous one when SetSim links them, and FastMoving compares the step made since with the
 * radius. Contacts are lazy: a callback stored in the results runs once, when Calculate is first
 * called. ColliderCreateTest writes the hull and template files that the resource manager then
 * loads.
 */
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/CollisionResults.h"
#include "engine/world/HullMesh.h"

#include "support/ColliderTesting.h"
#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace KnColliderTesting;
using KnMathsTesting::Near;

// Negative and undefined radii are stored as 0 by setter and constructor alike. NaN fails every
// ordered comparison, so a bare check for less than zero would let it through. The setter's case
// starts from 7, which would show up if bad input were merely ignored.
TEST(SphereColliderTest, RadiusIsNeverNegativeOrUndefined)
{
    const struct
    {
        float given;
        float stored;
    } cases[] = {{2.5f, 2.5f}, {0, 0}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        KcSphereCollider set(7.0f);
        set.SetRadius(c.given);
        const KcSphereCollider constructed(c.given);
        for (const KcSphereCollider* collider : {static_cast<const KcSphereCollider*>(&set), &constructed}) {
            EXPECT_EQ(collider->Radius(), c.stored) << c.given;
            EXPECT_EQ(collider->RadiusSquared(), c.stored * c.stored) << c.given;
        }
    }
}

// The constructor turns a length of 0 into 1, hence the half of 0.5, while a line built without a
// length keeps 0. The sign survives: -2 gives a half length and a radius of -1.
TEST(LineColliderTest, LengthIsTwiceTheHalfLength)
{
    const struct
    {
        float length;
        float half;
    } cases[] = {{0, 0.5f}, {4, 2}, {-2, -1}};
    for (const auto& c : cases) {
        const KcLineCollider line(c.length);
        EXPECT_EQ(line.HalfLength(), c.half) << c.length;
        EXPECT_EQ(line.Radius(), c.half) << c.length;
        EXPECT_EQ(line.Length(), c.half * 2) << c.length;
    }
    KcLineCollider line;
    EXPECT_EQ(line.Length(), 0);
    line.SetLength(6);
    EXPECT_EQ(line.HalfLength(), 3);
    // A line's radius is its half length, so SetRadius has no effect and the length stays 6.
    line.SetRadius(10);
    EXPECT_EQ(line.Length(), 6);
}

TEST(ColliderTest, ClonesCopyTheShapeButNotTheSim)
{
    tSim sim = SphereSim(tPosition(1, 2, 3), 4);
    std::unique_ptr<KiCollider> sphere(sim->Collider()->Clone());
    EXPECT_EQ(sphere->Sim(), nullptr);
    EXPECT_EQ(sphere->Radius(), 4);
    EXPECT_TRUE(sphere->IsKindOf(KcSphereCollider::StaticClass()));

    const KcLineCollider line(3);
    std::unique_ptr<KcLineCollider> copy(line.Clone());
    EXPECT_EQ(copy->Length(), 3);
}

class ColliderCreateTest : public ::testing::Test
{
protected:
    // Writes the text as a template file and loads it back. FindFile passes ownership of the file
    // to the caller, so it is deleted once loaded. The check is an EXPECT because ASSERT returns
    // without a value and cannot be used in a function that returns one.
    KcINIFile Template(const std::string& text)
    {
        const KcString url = m_hulls.Templates().WriteTemplate("sims/thing", text);
        KiFile* file = KcResourceManager::Instance().FindFile(url);
        KcINIFile ini;
        EXPECT_TRUE(ini.Load(file));
        delete file;
        return ini;
    }

    KcHullFolder m_hulls;
};

TEST_F(ColliderCreateTest, NoHullNameGivesASphereOfTheSimRadius)
{
    for (const char* text : {"[Class]\nname=KcTestSim\n", "[CollisionHull]\nname=\n"}) {
        tSim sim = Sim(3.5f);
        std::unique_ptr<KiCollider> collider(KiCollider::Create(sim.get(), Template(text), 1));
        ASSERT_NE(collider, nullptr) << text;
        EXPECT_EQ(collider->ClassID(), KcSphereCollider::StaticClassID()) << text;
        EXPECT_EQ(collider->Radius(), 3.5f) << text;
        EXPECT_EQ(collider->Sim(), sim.get()) << text;
    }
}

TEST_F(ColliderCreateTest, AHullNameLoadsThatHull)
{
    m_hulls.Write("create_cube", KnHullTesting::Cube());
    tSim sim = Sim(10);
    // Placed before Create, because linking the sim makes its current position the collider's
    // previous one.
    sim->Place(tPosition(5, 0, 0));
    std::unique_ptr<KiCollider> collider(
        KiCollider::Create(sim.get(), Template("[CollisionHull]\nname=collision_hull:/hulls/create_cube\n"), 2));
    ASSERT_NE(collider, nullptr);
    ASSERT_EQ(collider->ClassID(), KcHullCollider::StaticClassID());
    const auto* hull = static_cast<const KcHullCollider*>(collider.get());
    ASSERT_NE(hull->Mesh(), nullptr);
    EXPECT_EQ(hull->Mesh()->Mesh().TriangleCount(), 12u);
    EXPECT_FLOAT_EQ(hull->Radius(), std::sqrt(3.0f));
    EXPECT_EQ(hull->Scale(), 1);
    EXPECT_EQ(hull->Sim(), sim.get());
    EXPECT_EQ(hull->SphereCollider()->Sim(), sim.get());
    EXPECT_EQ(hull->PreviousPosition(), tPosition(5, 0, 0));
}

// A failed load still yields a hull collider, but with a null Mesh, so code that uses Mesh has to
// check it. The radius falls back to the sim's 2.5.
TEST_F(ColliderCreateTest, AHullThatDoesNotLoadLeavesTheSimRadius)
{
    tSim sim = Sim(2.5f);
    std::unique_ptr<KiCollider> collider(KiCollider::Create(sim.get(), "collision_hull:/hulls/absent", 1));
    ASSERT_NE(collider, nullptr);
    ASSERT_EQ(collider->ClassID(), KcHullCollider::StaticClassID());
    EXPECT_EQ(static_cast<const KcHullCollider*>(collider.get())->Mesh(), nullptr);
    EXPECT_EQ(collider->Radius(), 2.5f);
}

// Copies share one mesh by reference count: 1 for the original, 2 with the clone, 3 with the
// assigned collider, and back to 1 when both are gone. Each copy has a sphere collider of its own,
// and assignment keeps the target's sim instead of taking over the source's.
TEST_F(ColliderCreateTest, HullCollidersShareTheirHull)
{
    const KcString url = m_hulls.Write("shared_cube", KnHullTesting::Cube());
    tSim sim = HullSim(tPosition(KZero), identity, url);
    const auto& original = static_cast<const KcHullCollider&>(*sim->Collider());
    const KcHullMesh* mesh = original.Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->RefCount(), 1u);
    {
        std::unique_ptr<KcHullCollider> clone(original.Clone());
        EXPECT_EQ(clone->Mesh(), mesh);
        EXPECT_EQ(mesh->RefCount(), 2u);
        EXPECT_NE(clone->SphereCollider(), original.SphereCollider());
        EXPECT_EQ(clone->Sim(), nullptr);

        KcHullCollider assigned;
        tSim other = Sim(1);
        assigned.SetSim(other.get());
        assigned = original;
        EXPECT_EQ(mesh->RefCount(), 3u);
        EXPECT_EQ(assigned.Sim(), other.get());
        EXPECT_EQ(assigned.SphereCollider()->Sim(), other.get());
        EXPECT_FLOAT_EQ(assigned.Radius(), original.Radius());
        const KcHullCollider& alias = assigned;
        // alias names the same object, so this is a self-assignment; it must neither add nor lose
        // a reference.
        assigned = alias;
        EXPECT_EQ(mesh->RefCount(), 3u);
    }
    EXPECT_EQ(mesh->RefCount(), 1u);
}

// Each SetScale multiplies the radius by the new scale over the old: 1.732 * 2 / 1 = 3.464, then
// 3.464 * 0.5 / 2 = 0.866.
TEST_F(ColliderCreateTest, ScaleGrowsTheSphereByTheRatioOfScales)
{
    const KcString url = m_hulls.Write("scaled_cube", KnHullTesting::Cube());
    tSim sim = HullSim(tPosition(KZero), identity, url);
    auto& hull = static_cast<KcHullCollider&>(*sim->Collider());
    hull.SetScale(2);
    EXPECT_FLOAT_EQ(hull.Radius(), 2 * std::sqrt(3.0f));
    hull.SetScale(0.5f);
    EXPECT_FLOAT_EQ(hull.Radius(), 0.5f * std::sqrt(3.0f));
    EXPECT_EQ(hull.Scale(), 0.5f);
}

// The radius is 2 and the comparison strict, so a step of exactly 2 is not fast. Length counts,
// not single axes: (1.2, 1.2, 1.2) is 2.08 long and fast, (-1.1, 0, -1.1) is 1.56 and not. The
// step is written in both cases.
TEST(ColliderMotionTest, FastMovingExactlyWhenTheStepIsLongerThanTheRadius)
{
    const struct
    {
        tPosition to;
        bool fast;
    } cases[] = {{{1.5, 0, 0}, false},
                 {{2, 0, 0}, false},
                 {{0, 2.5, 0}, true},
                 {{1.2, 1.2, 1.2}, true},
                 {{-1.1, 0, -1.1}, false}};
    for (const auto& c : cases) {
        tSim sim = SphereSim(tPosition(100, 0, 0), 2);
        sim->Step(tPosition(100, 0, 0), tPosition(100, 0, 0) + c.to);
        tVector step;
        EXPECT_EQ(sim->Collider()->FastMoving(step), c.fast) << c.to.x << ", " << c.to.y << ", " << c.to.z;
        EXPECT_TRUE(Near(step, tVector(float(c.to.x), float(c.to.y), float(c.to.z)), 1e-5));
    }
}

TEST(ColliderMotionTest, TheStepStartsWhenTheSimIsSet)
{
    tSim sim = Sim(1);
    sim->Place(tPosition(50, 0, 0));
    KcSphereCollider collider(1.0f);
    collider.Update(0);
    collider.SetSim(sim.get());
    tVector step;
    EXPECT_FALSE(collider.FastMoving(step));
    EXPECT_EQ(step, tVector(KZero));
    EXPECT_EQ(collider.PreviousPosition(), tPosition(50, 0, 0));
    sim->m_position = tPosition(53, 0, 0);
    collider.Update(0);
    EXPECT_TRUE(collider.FastMoving(step));
    EXPECT_EQ(step, tVector(3, 0, 0));
    collider.SetSim(nullptr);
}

TEST(ColliderMotionTest, SetPositionCountsAsAStep)
{
    tSim sim = SphereSim(tPosition(KZero), 1);
    sim->SetPosition(tPosition(0, 0, -4));
    tVector step;
    EXPECT_TRUE(sim->Collider()->FastMoving(step));
    EXPECT_EQ(step, tVector(0, 0, -4));
}

// The root's step of 3 is used for the child. It is longer than the child's radius of 1 but not
// than the root's 10, so the same step is fast for one and not for the other. The child's own
// previous position stays untouched by Update while it is attached.
TEST(ColliderMotionTest, AChildUsesItsRootsStep)
{
    tSim root = SphereSim(tPosition(KZero), 10);
    tSim child = SphereSim(tPosition(KZero), 1);
    root->AttachChild(child.get(), tVector(0, 1, 0), identity);
    const tPosition before = child->Collider()->PreviousPosition();
    root->Step(tPosition(KZero), tPosition(3, 0, 0));
    child->Collider()->Update(0);
    EXPECT_EQ(child->Collider()->PreviousPosition(), before);
    tVector step;
    EXPECT_TRUE(child->Collider()->FastMoving(step));
    EXPECT_EQ(step, tVector(3, 0, 0));
    EXPECT_FALSE(root->Collider()->FastMoving(step));
    root->DetachChild(child.get());
}

// There is no collider on the root to take a step from, so the child falls back to its own step of
// 5.
TEST(ColliderMotionTest, AChildOfARootWithoutColliderUsesItsOwnStep)
{
    tSim root = Sim(10);
    tSim child = SphereSim(tPosition(KZero), 1);
    child->Step(tPosition(KZero), tPosition(0, 0, 5));
    root->AttachChild(child.get(), tVector(KZero), identity);
    tVector step;
    EXPECT_TRUE(child->Collider()->FastMoving(step));
    EXPECT_EQ(step, tVector(0, 0, 5));
    root->DetachChild(child.get());
}

void CountedContact(KcCollisionResults& results, void* data)
{
    ++*static_cast<int*>(data);
    results.SetNormal(tVector(0, 0, 1));
    results.SetPoint(tPosition(1, 2, 3));
}

TEST(CollisionResultsTest, CalculatesOnceOnDemand)
{
    int calls = 0;
    KcCollisionResults results;
    EXPECT_FALSE(results.IsValid());
    results.SetColliderData(&CountedContact, &calls);
    EXPECT_EQ(results.ColliderData(), &calls);
    results.Calculate();
    results.Calculate();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(results.IsValid());
    EXPECT_EQ(results.Point(), tPosition(1, 2, 3));
    results.Negate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(results.Normal(), tVector(0, 0, -1));

    KcCollisionResults copy;
    copy = results;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.Normal(), tVector(0, 0, -1));

    // Validity comes from calculating, not from setting a normal. Negate calculates first, so even
    // results without a callback are valid afterwards.
    KcCollisionResults plain;
    plain.SetNormal(KcGenericVector<double>(0.5, -2, 8));
    plain.Negate();
    EXPECT_TRUE(plain.IsValid());
    EXPECT_EQ(plain.Normal(), tVector(-0.5f, 2, -8));
}

// The normal is flipped when the first sim's id is not greater than the second's, equal ids
// included, so (0, 0, 1) becomes (0, 0, -1) in the first and third case. Ids grow in order of
// creation, which is why the sim made first is the smaller.
TEST(CollisionResultsTest, NormaliseTurnsTheNormalFromTheGreaterIdToTheSmaller)
{
    tSim smaller = Sim(1);
    tSim greater = Sim(1);
    ASSERT_LT(smaller->ID(), greater->ID());
    const struct
    {
        const KiSim* a;
        const KiSim* b;
        float z;
    } cases[] = {
        {smaller.get(), greater.get(), -1}, {greater.get(), smaller.get(), 1}, {smaller.get(), smaller.get(), -1}};
    for (const auto& c : cases) {
        KcCollisionResults results;
        results.SetNormal(tVector(0, 0, 1));
        results.Normalise(*c.a, *c.b);
        EXPECT_EQ(results.Normal().z, c.z);
        // Left alone, the results are not calculated either.
        EXPECT_EQ(results.IsValid(), c.z < 0);
    }
}

// The centres of a and b are 1.5 apart with radii adding to 2, so they hit, and the point is
// halfway at 0.75. On a miss the point keeps its old value, so callers must look at the return
// value first.
TEST(ColliderTest, CheckCollisionWritesTheContactOnlyOnAHit)
{
    tSim a = SphereSim(tPosition(0, 0, 0), 1);
    tSim b = SphereSim(tPosition(0, 1.5, 0), 1);
    tSim far = SphereSim(tPosition(0, 3, 0), 0.5f);
    tPosition point(9, 9, 9);
    tVector normal(9, 9, 9);
    EXPECT_FALSE(a->Collider()->CheckCollision(far->Collider(), point, normal));
    EXPECT_EQ(point, tPosition(9, 9, 9));
    EXPECT_FALSE(a->Collider()->CheckCollision(nullptr, point, normal));
    ASSERT_TRUE(a->Collider()->CheckCollision(b->Collider(), point, normal));
    EXPECT_TRUE(Near(point, tPosition(0, 0.75, 0), 1e-6));
    // From b, the later and so greater id, towards a.
    EXPECT_TRUE(Near(normal, tVector(0, -1, 0), 1e-6));
}

}  // namespace
