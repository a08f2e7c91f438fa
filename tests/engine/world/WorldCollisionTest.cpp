/*
 * Drives the collision phase of the world with sphere sims whose answers a test can script, and
 * checks who is paired, who is notified and what is recorded. The fixture makes its world the
 * active one; Add places sims, and Detect culls them, builds the static and mobile lists and
 * checks the pairs. Responding to the recorded collisions is a separate step that comes after it.
 * The sims' call counts, the shared contact list and the gameplay statistics show what happened.
 * The last tests cover how a sim is moved off the ones it overlaps.
 */
#include "engine/world/World.h"
#include "support/StatisticTesting.h"

#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Statistic.h"
#include "engine/world/SphereCollider.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"
#include "support/WorldTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace
{

using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;
using tQuaternion = KcGenericUnitQuaternion<float>;

// One ProcessContact call as it arrived. The pointers serve only to compare identities and own
// nothing.
struct sContact
{
    const KiSim* m_p_caller;
    const KiSim* m_p_other;
    tPosition m_point;
    tVector m_normal;
};

// A sphere sim whose answers to the world's questions the test chooses.
class KcScriptedSim : public KcTestSim
{
public:
    explicit KcScriptedSim(float radius)
    {
        // Without this flag culling would move overlapping sims apart before their collision could
        // be checked, as the last test shows for a sim that has it cleared.
        SetSimFlag(sim_keep_position);
        AttachCollider(new KcSphereCollider(radius));
        SetRadius(radius);
    }

    // Refuses one chosen partner; the default null matches no sim, so nothing is refused.
    bool CanCollideWith(const KiSim& other) const override { return m_refused != &other; }

    bool IsCollidingWith(const KiSim& other, tPosition& point, tVector& normal) const override
    {
        // Without a scripted contact the base class decides, and m_colliding has no effect. With
        // one, point and normal are filled in even if the answer is no.
        if (!m_reported_contact) {
            return KcTestSim::IsCollidingWith(other, point, normal);
        }
        point = m_reported_contact->first;
        normal = m_reported_contact->second;
        return m_colliding;
    }

    void OnPotentialCollision(const KiSim& other, const tVector& offset) override
    {
        KcTestSim::OnPotentialCollision(other, offset);
        m_potential_offset = offset;
    }

    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override
    {
        KcTestSim::OnCollision(other, point, normal);
        m_collision_normal = normal;
        // Destruction comes last, after the call has been passed on and the normal kept, so a test
        // can still read both.
        if (m_destroy_on_collision) {
            Destroy();
        }
    }

    bool ProcessContact(KiSim& other, const tPosition& point, const tVector& normal) override
    {
        // The base class is not called here, so the count is kept by hand. The scripted answer
        // tells the world whether it wants another pass.
        ++m_calls.m_process_contact;
        s_contacts.push_back({this, &other, point, normal});
        return m_contact_answer;
    }

    const KiSim* m_refused = nullptr;
    std::optional<std::pair<tPosition, tVector>> m_reported_contact;
    bool m_colliding = true;
    bool m_destroy_on_collision = false;
    bool m_contact_answer = false;
    tVector m_potential_offset{KZero};
    tVector m_collision_normal{KZero};

    // Shared by the sims, so it keeps the order of calls across them. Being static it outlives
    // each test, and the fixture empties it on construction.
    static std::vector<sContact> s_contacts;
};

std::vector<sContact> KcScriptedSim::s_contacts;

class WorldCollisionTest : public ::testing::Test
{
protected:
    // Only the active world runs the collision phase within its tick.
    WorldCollisionTest()
    {
        m_world.SetAsActiveWorld();
        KcScriptedSim::s_contacts.clear();
    }

    KcScriptedSim* Add(const tPosition& position, float radius, bool mobile)
    {
        KcScriptedSim* sim = new KcScriptedSim(radius);
        m_world.PlaceSim(sim, position);
        // A velocity alone makes the sim count as mobile. Detect runs no simulation step, so the
        // sim stays where it was placed.
        if (mobile) {
            sim->SetVelocity(tVector(1, 0, 0));
        }
        return sim;
    }

    // One collision phase of an active tick, without the response.
    bool Detect()
    {
        // The order matters: the lists are built from the sims that culling selects, and the check
        // reads the lists. The result tells whether a collision was recorded.
        KcWorldTestAccess::CullSims(m_world);
        KcWorldTestAccess::BuildCollideeLists(m_world);
        return KcWorldTestAccess::CheckCollisions(m_world);
    }

    const KcArray<KcWorld::sCollision>& Collisions() const { return KcWorldTestAccess::Collisions(m_world); }

    KcWorld m_world;
};

TEST_F(WorldCollisionTest, RandomSpheresGiveExactlyTheBruteForcePairs)
{
    struct sSphere
    {
        KcScriptedSim* sim;
        bool mobile;
        unsigned mask;
    };
    KcRandom random(20261216);
    std::vector<sSphere> spheres;
    for (unsigned i = 0; i < 200; ++i) {
        const tPosition position(random.Float(0, 200), random.Float(0, 200), random.Float(0, 200));
        const bool mobile = random.Int(0, 3) != 0;
        KcScriptedSim* sim = Add(position, random.Float(2, 10), mobile);
        // A mask has at most one bit set, so two sims exclude each other only when both drew the
        // same bit; a mask of 0 excludes nobody.
        const unsigned mask = random.Int(0, 9) == 0 ? 1u << random.Int(0, 1) : 0u;
        sim->SetCollisionMask(static_cast<KiSim::eCollisionMask>(mask));
        spheres.push_back({sim, mobile, mask});
    }

    // Pairs are stored with the smaller id first, so the order in which the world names the two
    // sims does not matter. std::minmax returns references, and the set copies them within the
    // same expression; a result kept in an auto variable could dangle.
    std::set<std::pair<unsigned, unsigned>> expected;
    unsigned mobile_count = 0;
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        mobile_count += spheres[i].mobile;
        for (std::size_t j = i + 1; j < spheres.size(); ++j) {
            const sSphere& a = spheres[i];
            const sSphere& b = spheres[j];
            // Touching counts as overlap: centres exactly one reach apart are expected as a pair.
            // Two static sims are left out however close they are.
            const double reach = a.sim->Radius() + b.sim->Radius();
            if ((a.mobile || b.mobile) && (a.mask & b.mask) == 0 &&
                (a.sim->Position() - b.sim->Position()).LengthSquared() <= reach * reach) {
                expected.insert(std::minmax(a.sim->ID(), b.sim->ID()));
            }
        }
    }

    EXPECT_EQ(Detect(), !expected.empty());
    std::set<std::pair<unsigned, unsigned>> found;
    for (unsigned i = 0; i < Collisions().Count(); ++i) {
        const KcWorld::sCollision& c = Collisions()[i];
        // insert reports false for a pair already present, so this also fails when a pair is
        // recorded twice.
        EXPECT_TRUE(found.insert(std::minmax(c.m_p_first->ID(), c.m_p_second->ID())).second);
    }
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(found, expected);
    const int static_count = 200 - static_cast<int>(mobile_count);
    // The statistic follows a formula with an integer division and is no count of distinct pairs:
    // 150 mobile and 50 static sims give 7500 + 11250, while 150 sims form only 11175 pairs among
    // themselves.
    EXPECT_EQ(KGameplayStatistic("Collision pair checks"),
              static_cast<int>(mobile_count) * static_count + static_cast<int>(mobile_count * mobile_count / 2));
}

TEST_F(WorldCollisionTest, CollideeListsHoldCollidableInterestingSimsByMotion)
{
    // Velocity, spin or the always-mobile flag each put a sim in the mobile list, which makes
    // three; only this one is static. The ghost is kept out by its flag, and the bare sim is given
    // no collider.
    KcScriptedSim* resting = Add(tPosition(0, 0, 0), 1, false);
    KcScriptedSim* moving = Add(tPosition(100, 0, 0), 1, true);
    KcScriptedSim* turning = Add(tPosition(200, 0, 0), 1, false);
    turning->SetAngularVelocity(tVector(0, 0.5f, 0));
    KcScriptedSim* growing = Add(tPosition(300, 0, 0), 1, false);
    growing->SetSimFlag(KiSim::sim_always_mobile);
    KcScriptedSim* ghost = Add(tPosition(400, 0, 0), 1, true);
    ghost->SetSimFlag(KiSim::sim_no_collision);
    KcTestSim* bare = new KcTestSim;
    m_world.AddSim(bare);

    Detect();
    EXPECT_EQ(KcWorldTestAccess::StaticCollideeCount(m_world), 1u);
    EXPECT_EQ(KcWorldTestAccess::MobileCollideeCount(m_world), 3u);
    for (KcTestSim* sim : {static_cast<KcTestSim*>(resting), static_cast<KcTestSim*>(moving),
                           static_cast<KcTestSim*>(turning), static_cast<KcTestSim*>(growing)}) {
        EXPECT_EQ(sim->m_calls.m_become_collidee, 1u);
    }
    EXPECT_EQ(ghost->m_calls.m_become_collidee, 0u);
    EXPECT_EQ(bare->m_calls.m_become_collidee, 0u);
}

TEST_F(WorldCollisionTest, SharedMaskBitsAndSharedRootsAreNeverTested)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, true);
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, true);
    // 6 and 2 share the bit of value 2, so the pair is skipped. The later mask of 1 shares nothing
    // with 6 and lets it through, while parent and child stay excluded, which leaves one
    // collision.
    a->SetCollisionMask(static_cast<KiSim::eCollisionMask>(6));
    b->SetCollisionMask(static_cast<KiSim::eCollisionMask>(2));
    KcScriptedSim* parent = Add(tPosition(500, 0, 0), 5, true);
    KcScriptedSim* child = new KcScriptedSim(5);
    parent->AttachChild(child, tVector(1, 0, 0), tQuaternion(1, 0, 0, 0));
    child->SetSimFlag(KiSim::sim_always_mobile);

    EXPECT_FALSE(Detect());
    for (KcScriptedSim* sim : {a, b, parent, child}) {
        EXPECT_EQ(sim->m_calls.m_potential_collision, 0u);
        EXPECT_EQ(sim->m_calls.m_collision, 0u);
    }

    b->SetCollisionMask(static_cast<KiSim::eCollisionMask>(1));
    EXPECT_TRUE(Detect());
    EXPECT_EQ(Collisions().Count(), 1u);
}

TEST_F(WorldCollisionTest, OverlapWithoutAColliderHitGivesOnlyThePotentialCollision)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    // The centres are 5 apart against a reach of 10, so the spheres overlap. Only a is scripted to
    // say no; had b been asked, its real colliders would have met.
    KcScriptedSim* b = Add(tPosition(3, 4, 0), 5, true);
    a->m_reported_contact.emplace(tPosition(0, 0, 0), tVector(0, 0, 0));
    a->m_colliding = false;
    EXPECT_FALSE(Detect());
    EXPECT_EQ(KGameplayStatistic("Collider-collider checks"), 1);
    // Each sim hears the offset from itself to the other.
    EXPECT_EQ(b->m_potential_offset, tVector(-3, -4, 0));
    EXPECT_EQ(a->m_potential_offset, tVector(3, 4, 0));
    EXPECT_EQ(a->m_calls.m_collision + b->m_calls.m_collision, 0u);
}

TEST_F(WorldCollisionTest, ARefusalEitherWayPreventsTheColliderCheck)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, true);
    for (KcScriptedSim* refusing : {a, b}) {
        // The refusal is set on one side at a time. Both sims still hear of the potential
        // collision in each pass, which gives the count of 2 below.
        refusing->m_refused = refusing == a ? b : a;
        EXPECT_FALSE(Detect());
        EXPECT_EQ(KGameplayStatistic("Collider-collider checks"), 0);
        refusing->m_refused = nullptr;
    }
    EXPECT_EQ(a->m_calls.m_potential_collision, 2u);
    EXPECT_TRUE(Detect());
}

TEST_F(WorldCollisionTest, ThePotentialRangeWidensOnlyTheNotification)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    KcScriptedSim* b = Add(tPosition(30, 0, 0), 5, true);
    // The gap between the spheres is 30 - 10 = 20. A range of 25 covers it although it is less
    // than the distance between the centres, so it adds to the reach; 15 falls short, and the
    // count stays at 1.
    m_world.SetPotentialCollisionRange(25);
    EXPECT_FALSE(Detect());
    EXPECT_EQ(a->m_calls.m_potential_collision, 1u);
    EXPECT_EQ(b->m_calls.m_potential_collision, 1u);
    m_world.SetPotentialCollisionRange(15);
    EXPECT_FALSE(Detect());
    EXPECT_EQ(a->m_calls.m_potential_collision, 1u);
    EXPECT_EQ(KGameplayStatistic("Collider-collider checks"), 0);
}

TEST_F(WorldCollisionTest, CollisionsReachBothSimsWithOpposedNormals)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, true);
    // The static sim is the first of the pair and is the one asked. The normal it reports goes
    // unchanged to the second sim and into the record, and negated to the first.
    a->m_reported_contact.emplace(tPosition(0.5, 0, 0), tVector(0, 1, 0));
    EXPECT_TRUE(Detect());
    EXPECT_EQ(b->m_collision_normal, tVector(0, 1, 0));
    EXPECT_EQ(a->m_collision_normal, tVector(0, -1, 0));
    ASSERT_EQ(Collisions().Count(), 1u);
    const KcWorld::sCollision& c = Collisions()[0];
    EXPECT_EQ(c.m_p_first, a);
    EXPECT_EQ(c.m_p_second, b);
    EXPECT_EQ(c.m_point, tPosition(0.5, 0, 0));
    EXPECT_EQ(c.m_normal, tVector(0, 1, 0));
    EXPECT_TRUE(a->IsSimFlagSet(KiSim::sim_collided));
}

TEST_F(WorldCollisionTest, ACollisionOfTwoSimsThatBothDiedInItIsNotRecorded)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, true);
    a->m_destroy_on_collision = true;
    EXPECT_TRUE(Detect());
    b->m_destroy_on_collision = true;
    // In the first pass only a died, and the collision was recorded. Clearing the flag lets a take
    // part again, so that this time both die. Both passes still notify b, hence its count of 2.
    a->ClearSimFlag(KiSim::sim_destroyed);
    EXPECT_FALSE(Detect());
    EXPECT_EQ(Collisions().Count(), 0u);
    EXPECT_EQ(b->m_calls.m_collision, 2u);
}

TEST_F(WorldCollisionTest, WithoutMobileCollideesNothingIsTested)
{
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, false);
    // The spheres overlap, but two static sims are not even tested for the potential collision.
    EXPECT_FALSE(Detect());
    EXPECT_EQ(KGameplayStatistic("Collision pair checks"), 0);
    EXPECT_EQ(a->m_calls.m_potential_collision + b->m_calls.m_potential_collision, 0u);
}

TEST_F(WorldCollisionTest, TheSimWithTheSmallerIdProcessesTheContactWithTheNormalAsRecorded)
{
    // The mobile sim is made first, so the static first sim has the greater id.
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, true);
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    ASSERT_LT(b->ID(), a->ID());
    a->m_reported_contact.emplace(tPosition(0.5, 2, 0), tVector(-1, 0, 0));
    // This total is not assumed to start at zero, so the test compares the difference.
    const int total = KGameplayStatistic("Total collisions");
    ASSERT_TRUE(Detect());
    KcWorldTestAccess::RespondToCollisions(m_world);
    ASSERT_EQ(KcScriptedSim::s_contacts.size(), 1u);
    const sContact& contact = KcScriptedSim::s_contacts[0];
    EXPECT_EQ(contact.m_p_caller, b);
    EXPECT_EQ(contact.m_p_other, a);
    EXPECT_EQ(contact.m_point, tPosition(0.5, 2, 0));
    EXPECT_EQ(contact.m_normal, tVector(-1, 0, 0));
    EXPECT_EQ(KGameplayStatistic("Total collisions"), total + 1);
}

TEST_F(WorldCollisionTest, OnlyTheLastRecordDecidesWhetherAnotherPassRuns)
{
    // Three separate pairs, each of a static sim and a later mobile sim.
    std::vector<KcScriptedSim*> callers;
    for (unsigned i = 0; i < 3; ++i) {
        // Made first, the static sim has the smaller id of its pair and so processes the contact.
        // Pairs stand 100 apart with reaches of 10, so they cannot mix.
        callers.push_back(Add(tPosition(100.0 * i, 0, 0), 5, false));
        Add(tPosition(100.0 * i + 1, 0, 0), 5, true);
    }
    struct sCase
    {
        bool answers[3];
        unsigned passes;
    };
    // The answers stay the same in each pass, so a final yes repeats until the limit of three
    // passes, giving 9 contacts. With a final no the two earlier yeses are ignored and 3 contacts
    // remain.
    const sCase cases[] = {{{true, true, true}, 3}, {{true, true, false}, 1}, {{false, false, true}, 3}};
    for (const sCase& c : cases) {
        for (unsigned i = 0; i < 3; ++i) {
            callers[i]->m_contact_answer = c.answers[i];
        }
        KcScriptedSim::s_contacts.clear();
        ASSERT_TRUE(Detect());
        ASSERT_EQ(Collisions().Count(), 3u);
        KcWorldTestAccess::RespondToCollisions(m_world);
        EXPECT_EQ(KcScriptedSim::s_contacts.size(), 3 * c.passes);
    }
}

TEST_F(WorldCollisionTest, OnlyTheActiveWorldRunsTheCollisionPhaseOfItsTick)
{
    KcTestClock clock;
    KnTimeWin32::GameTimerStart();
    KnTimeWin32::Tick();
    KcScriptedSim* a = Add(tPosition(0, 0, 0), 5, false);
    // Massless sims lose their velocity when simulated; this one stays mobile.
    KcScriptedSim* b = Add(tPosition(1, 0, 0), 5, false);
    b->SetSimFlag(KiSim::sim_always_mobile);
    m_world.Start();
    {
        // While this world is the active one, m_world still ticks and its sims think, but no
        // collidee lists are built. The block ends its life before m_world is made active again.
        KcWorld other;
        other.SetAsActiveWorld();
        clock.Advance(100);
        KnTimeWin32::Tick();
        m_world.Tick();
    }
    EXPECT_GT(m_world.DeltaTime(), 0.0f);
    EXPECT_EQ(a->m_calls.m_think, 1u);
    EXPECT_EQ(a->m_calls.m_become_collidee, 0u);

    m_world.SetAsActiveWorld();
    clock.Advance(100);
    KnTimeWin32::Tick();
    m_world.Tick();
    EXPECT_EQ(a->m_calls.m_become_collidee, 1u);
    EXPECT_EQ(b->m_calls.m_become_collidee, 1u);
    EXPECT_EQ(KGameplayStatistic("Mobile collidees"), 1);
    EXPECT_EQ(KGameplayStatistic("Static collidees"), 1);
    ASSERT_EQ(KcScriptedSim::s_contacts.size(), 1u);
    EXPECT_EQ(KcScriptedSim::s_contacts[0].m_p_caller, a);
    KnTimeWin32::GameTimerStop();
}

// Repeats the direction draw of the safe-position search.
tVector ExpectedDirection(unsigned seed)
{
    // The three draws have to stay in the order x, y, z to match the search. A draw of 0 maps to
    // -1 and 32767 to 1, with z shifted up by 0.1. The generator is left advanced, so callers seed
    // it again before the real search.
    KSRand(seed);
    const float x = static_cast<float>(KRand()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
    const float y = static_cast<float>(KRand()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
    const float z = static_cast<float>(KRand()) * (1.0f / 32767.0f) * 2.0f - 1.0f + 0.1f;
    tVector direction(x, y, z);
    direction.Normalise();
    return direction;
}

TEST_F(WorldCollisionTest, ASafePositionIsOneAndAHalfReachesAwayInARandomDirection)
{
    Add(tPosition(0, 0, 0), 10, false);
    KcScriptedSim* small = Add(tPosition(1, 0, 0), 2, false);
    const tVector direction = ExpectedDirection(4242);
    KSRand(4242);
    m_world.MakeSimPositionSafe(*small);
    // A radius below 5 counts as 5: the reach is 10 + 5.
    tPosition expected;
    // The move is 22.5 from the sim's own position and not from the blocker's. Using the same
    // addition as a position update allows an exact comparison.
    KPositionAdd(tPosition(1, 0, 0), direction * (15.0f * 1.5f), expected);
    EXPECT_EQ(small->Position(), expected);
}

TEST_F(WorldCollisionTest, EachMoveStartsWhereTheLastEndedAndSixteenIsTheMost)
{
    const tVector direction = ExpectedDirection(77);
    const tVector step = direction * (15.0f * 1.5f);
    // A row of blockers, one on each spot a move reaches; neighbours are
    // farther apart than a reach, so each spot meets one blocker only.
    std::vector<tPosition> spots{tPosition(3, 0, 0)};
    // This makes 19 spots, so blockers remain beyond spots[16] and it is the limit on moves that
    // stops the search, not the end of the row. Each move repeats the same step, since the
    // direction is drawn once.
    for (unsigned i = 0; i < 18; ++i) {
        tPosition next;
        KPositionAdd(spots.back(), step, next);
        spots.push_back(next);
    }
    for (const tPosition& spot : spots) {
        Add(spot, 10, false);
    }
    KcScriptedSim* mover = Add(spots[0], 2, false);
    KSRand(77);
    m_world.MakeSimPositionSafe(*mover);
    EXPECT_EQ(mover->Position(), spots[16]);
}

TEST_F(WorldCollisionTest, SimsThatMayNotMoveStayInPlace)
{
    Add(tPosition(0, 0, 0), 10, false);
    KcScriptedSim* fixed = Add(tPosition(1, 0, 0), 2, false);
    // A mask alone is enough to hold a sim in place: the big sphere has none, so the two share no
    // bits.
    fixed->SetCollisionMask(static_cast<KiSim::eCollisionMask>(2));
    KcScriptedSim* ghost = Add(tPosition(1, 0, 0), 2, false);
    ghost->SetSimFlag(KiSim::sim_no_collision);
    for (KcScriptedSim* sim : {fixed, ghost}) {
        m_world.MakeSimPositionSafe(*sim);
        EXPECT_EQ(sim->Position(), tPosition(1, 0, 0));
    }
}

TEST_F(WorldCollisionTest, OnlySimsOfOtherTreesThatAcceptTheMeetingAreAvoided)
{
    KcScriptedSim* big = Add(tPosition(0, 0, 0), 10, false);
    KcScriptedSim* parent = Add(tPosition(1, 0, 0), 5, false);
    KcScriptedSim* child = new KcScriptedSim(5);
    parent->AttachChild(child, tVector(1, 0, 0), tQuaternion(1, 0, 0, 0));
    // With big refused from either side, the child is the only overlap left, and as part of the
    // same tree it does not push the parent away.
    for (KcScriptedSim* refusing : {parent, big}) {
        refusing->m_refused = refusing == big ? static_cast<KiSim*>(parent) : big;
        m_world.MakeSimPositionSafe(*parent);
        EXPECT_EQ(parent->Position(), tPosition(1, 0, 0));
        refusing->m_refused = nullptr;
    }
    m_world.MakeSimPositionSafe(*parent);
    // One move of 22.5 from (1, 0, 0) ends at least 21.5 from the origin in any direction, well
    // clear of the reach of 15.
    EXPECT_GT(parent->Position().LengthSquared(), 15.0 * 15.0);
}

TEST_F(WorldCollisionTest, ASimBecomingInterestingIsMovedOffOthersUnlessItKeepsItsPosition)
{
    Add(tPosition(0, 0, 0), 10, false);
    KcScriptedSim* keeper = Add(tPosition(1, 0, 0), 2, false);
    KcScriptedSim* mover = Add(tPosition(-1, 0, 0), 2, false);
    // Cleared only after placement, so the mover is still overlapping when culling first finds it
    // interesting.
    mover->ClearSimFlag(KiSim::sim_keep_position);
    KcWorldTestAccess::CullSims(m_world);
    EXPECT_EQ(keeper->Position(), tPosition(1, 0, 0));
    EXPECT_GT(mover->Position().LengthSquared(), 15.0 * 15.0);
}

}  // namespace
