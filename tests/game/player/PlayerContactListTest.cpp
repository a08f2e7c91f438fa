/*
 * Exercises the player's contact list: how it orders what the sensor reports, and how it chooses,
 * keeps and drops a target, a sub target and a navigation target. A test places sims in a world,
 * turns them into contacts with Sensed, feeds these through Refresh, and then reads the list back
 * or gives it a player's command. The pilot and the list are created and destroyed through static
 * calls, so the fixture has to set both up and tear both down around each test. One separate test
 * pins the distance approximation that the contact ranges are built from.
 */
#include "game/player/PlayerContactList.h"

#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Station.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace
{
using tPosition = KcGenericVector<double>;
using Ids = std::vector<unsigned>;

// The player's ship at the origin looking along +z, with sims placed around
// it; each refresh hands the list the contacts given, as a sensor would.
class PlayerContactListTest : public ::testing::Test
{
protected:
    // The world is made active before the pilot, the list and the ship exist. The pilot is
    // attached last, once there is a ship to take it.
    PlayerContactListTest()
    {
        m_world.SetAsActiveWorld();
        m_pilot = qcPlayerPilot::Create();
        m_list = qcPlayerContactList::Create();
        m_owner = Place<qcShip>(tPosition(0, 0, 0));
        m_owner->AttachPilot(m_pilot);
    }
    // Members are destroyed only after this body has run, so m_world is still there while the ship
    // is used. The pilot leaves the ship before it is destroyed; otherwise the ship would be left
    // attached to a pilot that is gone.
    ~PlayerContactListTest() override
    {
        m_owner->DetachPilot();
        qcPlayerContactList::Destroy();
        qcPlayerPilot::Destroy();
    }

    // Creates a sim and puts it in the fixture's world, or in the given world when that is not
    // null. The pointer returned is for the test to use, not to delete.
    template<class T>
    T* Place(const tPosition& at, KcWorld* world = nullptr)
    {
        T* sim = new T();
        (world ? *world : m_world).PlaceSim(sim, at);
        return sim;
    }
    // A contact of the sim as the sensor reports it: disposition 0 hate, 2
    // neutral, 3 like.
    static qcContact Sensed(const qiSim& sim, unsigned disposition, unsigned extra_flags = 0)
    {
        qcContact contact;
        contact.m_id = sim.ID();
        // The world position serves as the relative one without any subtraction, which holds only
        // while the player's ship stays at the origin. A contact is also a snapshot: moving the
        // sim afterwards does not change it.
        const KiSim::tPosition d = sim.Position();
        contact.m_relative_position =
            KcGenericVector<float>(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
        // The approximate length, not the true one, so expected ranges have to be worked out with
        // the same function.
        contact.m_range = QApproximateDistance(contact.m_relative_position);
        contact.m_disposition = disposition;
        // Dispositions 0 and 1 both give the hostile flag, 2 the neutral one, and anything above 2
        // the friendly one, so 4 counts as a friend too.
        contact.m_flags = (disposition < 2    ? qcContact::CF_Hostile
                           : disposition == 2 ? qcContact::CF_Neutral
                                              : qcContact::CF_Friendly) |
                          qcContact::CF_Vessel | extra_flags;
        return contact;
    }
    // Runs one complete sensor pass, with PreProcess before the first contact and PostProcess
    // after the last. An empty vector would be a pass in which nothing was sensed.
    void Refresh(const std::vector<qcContact>& contacts)
    {
        m_list->PreProcess();
        for (const qcContact& contact : contacts)
            m_list->Process(contact);
        m_list->PostProcess();
    }
    // Returns the ids in the list's own order and sorts nothing itself, so comparing the result
    // checks the order as well as the contents.
    Ids Sorted() const
    {
        Ids ids;
        for (unsigned i = 0; i < m_list->Count(); ++i)
            ids.push_back(m_list->Contact(i)->m_id);
        return ids;
    }
    // Gives 0 when there is no target, which lets a test compare ids without checking for null
    // first.
    unsigned TargetId() const { return m_list->Target() ? m_list->Target()->m_id : 0; }

    KcWorld m_world;
    qcPlayerPilot* m_pilot = nullptr;
    qcPlayerContactList* m_list = nullptr;
    qcShip* m_owner = nullptr;
};

TEST(ApproximateDistance, LargestPlusShares)
{
    // The signs are dropped, and the shares do not go by size. (3, 4, 12) gives 12 + 1.375 + 0.75
    // = 14.125, where the 4 takes the larger share. (-12, 4, 3) gives 12 + 1.03125 + 1 = 14.03125,
    // where the 3 takes it. The true length of both is 13.
    struct sCase
    {
        KcGenericVector<float> m_v;
        float m_distance;
    } cases[] = {{{3, 4, 12}, 12 + 0.34375f * 4 + 0.25f * 3},
                 {{-12, 4, 3}, 12 + 0.34375f * 3 + 0.25f * 4},
                 {{0, 0, 0}, 0},
                 {{0, -5, 0}, 5}};
    for (const sCase& c : cases)
        EXPECT_FLOAT_EQ(QApproximateDistance(c.m_v), c.m_distance) << c.m_v.x << " " << c.m_v.y << " " << c.m_v.z;
}

TEST_F(PlayerContactListTest, ContactsSortByRangeAndTheNearestBecomesTheTarget)
{
    qcShip* far = Place<qcShip>(tPosition(0, 0, 300));
    qcShip* near = Place<qcShip>(tPosition(0, 0, 100));
    qcShip* middle = Place<qcShip>(tPosition(0, 200, 0));
    // Handed over as 300, 100, 200, so the order expected below can only come from the list's
    // sorting.
    Refresh({Sensed(*far, 2), Sensed(*near, 2), Sensed(*middle, 2)});
    EXPECT_EQ(Sorted(), (Ids{near->ID(), middle->ID(), far->ID()}));
    EXPECT_EQ(TargetId(), near->ID());
    EXPECT_EQ(m_list->TargetIndex(), 0);
    EXPECT_EQ(m_list->Find(far->ID()), m_list->Contact(2));
    EXPECT_TRUE(m_list->Contains(middle->ID()));
    EXPECT_EQ(m_list->Contact(3), nullptr);
    EXPECT_FALSE(m_list->PlayerChangedTarget()) << "chosen by the list, not the player";

    m_list->TargetSim(far->ID());
    qcShip* between = Place<qcShip>(tPosition(250, 0, 0));
    // The ranges are now 100, 200, 250 and 300. The newcomer at 250 pushes the selected ship from
    // index 2 to 3, so a target remembered by index would have changed ships.
    Refresh({Sensed(*far, 2), Sensed(*between, 2), Sensed(*near, 2), Sensed(*middle, 2)});
    EXPECT_EQ(TargetId(), far->ID()) << "kept by id";
    EXPECT_EQ(m_list->TargetIndex(), 3);

    qcShip* twin = Place<qcShip>(tPosition(0, 0, -100));
    // Each ship is reported twice, all at range 100. The count of 4 shows that contacts with the
    // same id are not merged.
    Refresh({Sensed(*near, 2), Sensed(*twin, 2), Sensed(*near, 2), Sensed(*twin, 2)});
    EXPECT_EQ(m_list->Count(), 4u) << "equal ranges sort in any order";
}

TEST_F(PlayerContactListTest, ALostTargetFallsBackToTheNearestOrTheEnemyNearestTheViewCentre)
{
    qcShip* friendly = Place<qcShip>(tPosition(0, 0, 50));
    qcShip* behind = Place<qcShip>(tPosition(0, 0, -200));
    qcShip* ahead = Place<qcShip>(tPosition(30, 0, 1000));
    qcShip* lost = Place<qcShip>(tPosition(0, 0, 100));
    // The friendly ship is both nearest and straight ahead, so it would win on either measure if
    // its disposition were ignored. The enemy ahead is five times as far away as the one behind,
    // but only 30 in 1000 off the view axis.
    const std::vector<qcContact> without = {Sensed(*friendly, 3), Sensed(*behind, 0), Sensed(*ahead, 0)};
    std::vector<qcContact> with = without;

    with.push_back(Sensed(*lost, 2));
    Refresh(with);
    m_list->TargetSim(lost->ID());
    Refresh(without);
    EXPECT_EQ(TargetId(), friendly->ID()) << "a lost neutral gives way to the nearest";

    // Only the lost ship's disposition changes, from neutral to hostile, so that alone decides
    // which fallback is used.
    with.back() = Sensed(*lost, 1);
    Refresh(with);
    m_list->TargetSim(lost->ID());
    Refresh(without);
    EXPECT_EQ(TargetId(), ahead->ID()) << "a lost enemy gives way to the enemy ahead, not the nearer one behind";
}

TEST_F(PlayerContactListTest, StepsStopAtTheEndsOfTheList)
{
    qcShip* a = Place<qcShip>(tPosition(0, 0, 100));
    qcShip* b = Place<qcShip>(tPosition(0, 0, 200));
    // Given with the farther ship first; after sorting, a is the first entry and b the last.
    const std::vector<qcContact> both = {Sensed(*b, 2), Sensed(*a, 2)};
    Refresh(both);
    m_list->TargetPreviousContact();
    EXPECT_EQ(TargetId(), a->ID()) << "on the first entry nothing";
    EXPECT_FALSE(m_list->PlayerChangedTarget());
    m_list->TargetNextContact();
    EXPECT_EQ(TargetId(), b->ID());
    EXPECT_TRUE(m_list->PlayerChangedTarget());
    m_list->TargetNextContact();
    EXPECT_EQ(TargetId(), b->ID()) << "on the last entry nothing";
    m_list->TargetPreviousContact();
    EXPECT_EQ(TargetId(), a->ID());

    // The flag outlives the first Update after a command and is cleared by the second, so code
    // that runs between the two can still see the change.
    m_list->Update(0);
    EXPECT_TRUE(m_list->PlayerChangedTarget());
    m_list->Update(0);
    EXPECT_FALSE(m_list->PlayerChangedTarget()) << "two refreshes after the command";
}

TEST_F(PlayerContactListTest, HostileCommandsSkipFriendsStationsAndTheDead)
{
    qcStation* station = Place<qcStation>(tPosition(0, 0, 50));
    qcShip* friendly = Place<qcShip>(tPosition(0, 0, 80));
    qcShip* dead = Place<qcShip>(tPosition(0, 0, 90));
    dead->SetKilled(true);
    qcShip* first = Place<qcShip>(tPosition(0, 0, 100));
    qcShip* second = Place<qcShip>(tPosition(0, 0, 200));
    // In list order: station 50, friendly 80, dead 90, first 100, second 200. The nearest hostile
    // is therefore found at the third entry, past a hostile station and a friend.
    Refresh({Sensed(*station, 0), Sensed(*friendly, 4), Sensed(*dead, 1), Sensed(*first, 0), Sensed(*second, 1)});
    m_list->TargetNearestHostile();
    EXPECT_EQ(TargetId(), dead->ID()) << "the nearest enemy not a station, killed or not";

    m_list->TargetNextHostile();
    EXPECT_EQ(TargetId(), first->ID()) << "a live enemy";
    m_list->TargetNextHostile();
    EXPECT_EQ(TargetId(), second->ID());
    // The second ship is the last entry, so the search starts again from the top, where the
    // hostile station is the first match.
    m_list->TargetNextHostile();
    EXPECT_EQ(TargetId(), station->ID()) << "wrapping round; a station counts here";
}

TEST_F(PlayerContactListTest, TheSameShipTwiceWithinFiveKilometresCyclesItsSubTarget)
{
    qcShip* ship = Place<qcShip>(tPosition(0, 0, 4000));
    qcShip* part = new qcShip();
    part->SetSensorVisibility(true);
    ship->AttachChild(part, KcGenericVector<float>(0, 0, 10), KcGenericUnitQuaternion<float>());
    // Much nearer than the other ship but at a right angle to the view, so the default choice and
    // the choice by view centre differ.
    qcShip* aside = Place<qcShip>(tPosition(100, 0, 0));
    const std::vector<qcContact> sensed = {Sensed(*ship, 0), Sensed(*aside, 3)};
    Refresh(sensed);
    ASSERT_EQ(TargetId(), aside->ID());
    m_list->TargetNearestCentre(true);
    EXPECT_EQ(TargetId(), ship->ID());
    EXPECT_EQ(m_list->SubTarget(), 0u);
    m_list->TargetNearestCentre(true);
    EXPECT_EQ(m_list->SubTarget(), part->ID());
    Refresh(sensed);
    EXPECT_EQ(m_list->SubTarget(), part->ID()) << "kept across refreshes";

    // 6000 is past the limit for cycling but inside the 8000 at which a refresh drops the sub
    // target, so the two rules stay apart. The contacts in sensed still carry the range taken at
    // 4000; only the ship's own position has changed.
    ship->SetPosition(tPosition(0, 0, 6000));
    Refresh(sensed);
    m_list->TargetNearestCentre(true);
    m_list->TargetNearestCentre(true);
    EXPECT_EQ(m_list->SubTarget(), part->ID()) << "beyond 5 km the press keeps the part";
}

TEST_F(PlayerContactListTest, ASubTargetBeyondEightKilometresIsCleared)
{
    // The limit itself is still kept: 8000 passes and 8001 does not, in whatever direction. The
    // last case has no axis over 8000, but its length is about 8043.
    struct sCase
    {
        tPosition m_at;
        bool m_kept;
    } cases[] = {{{0, 0, 8000}, true}, {{0, 0, 8001}, false}, {{0, -8001, 0}, false}, {{5000, 0, 6300}, false}};
    for (const sCase& c : cases) {
        qcShip* ship = Place<qcShip>(tPosition(0, 0, 1000));
        qcShip* part = new qcShip();
        part->SetSensorVisibility(true);
        ship->AttachChild(part, KcGenericVector<float>(0, 0, 10), KcGenericUnitQuaternion<float>());
        Refresh({Sensed(*ship, 0)});
        m_list->TargetSim(ship->ID());
        m_list->CycleSubTarget();
        ASSERT_EQ(m_list->SubTarget(), part->ID());
        ship->SetPosition(c.m_at);
        // Sensed is called again after the move, so here the contact's range matches the new
        // position.
        Refresh({Sensed(*ship, 0)});
        EXPECT_EQ(m_list->SubTarget(), c.m_kept ? part->ID() : 0u) << c.m_at.x << " " << c.m_at.y << " " << c.m_at.z;
    }
}

TEST_F(PlayerContactListTest, ExplicitHostilesFollowTheFactionsExceptFriends)
{
    qcShip* friendly = Place<qcShip>(tPosition(0, 0, 100));
    qcShip* neutral = Place<qcShip>(tPosition(0, 0, 200));
    qcShip* unknown = Place<qcShip>(tPosition(0, 0, 300));
    // The ids are marked before any contact with them has been processed; the marks take effect in
    // the refresh that follows.
    for (const qcShip* ship : {friendly, neutral, unknown})
        m_list->SetSimAsHostile(ship->ID());
    Refresh({Sensed(*friendly, 3), Sensed(*neutral, 2), Sensed(*unknown, 2, qcContact::CF_NotIdentified)});
    EXPECT_FALSE(m_list->IsExplicitHostile(friendly->ID())) << "a friend leaves the set";
    EXPECT_EQ(m_list->Find(friendly->ID())->m_flags, qcContact::CF_Friendly | qcContact::CF_Vessel);
    EXPECT_EQ(m_list->Find(friendly->ID())->m_disposition, 3u);
    EXPECT_TRUE(m_list->IsExplicitHostile(neutral->ID()));
    // The hostile flag is added beside the neutral one rather than replacing it, while the
    // disposition is overwritten with 0.
    EXPECT_EQ(m_list->Find(neutral->ID())->m_flags,
              qcContact::CF_Neutral | qcContact::CF_Hostile | qcContact::CF_Vessel);
    EXPECT_EQ(m_list->Find(neutral->ID())->m_disposition, 0u);
    EXPECT_EQ(m_list->Find(unknown->ID())->m_disposition, 2u) << "not identified: as sensed";
    m_list->RemoveSimAsHostile(neutral->ID());
    EXPECT_FALSE(m_list->IsExplicitHostile(neutral->ID()));
}

TEST_F(PlayerContactListTest, TheStationTheShipIsDockedAtComesFirst)
{
    qcShip* near = Place<qcShip>(tPosition(0, 0, 100));
    qcStation* station = Place<qcStation>(tPosition(0, 0, 5000));
    m_owner->SetPosition(tPosition(0, 0, 5000));
    station->AttachChild(m_owner, KcGenericVector<float>(0, 0, 0), KcGenericUnitQuaternion<float>());
    ASSERT_EQ(m_owner->Parent(), station);
    // Sensed reports the station at 5000, since it measures from the origin and not from the moved
    // ship. By that figure the ship at 100 would come first, so the zero range and the first place
    // are the list's own doing.
    Refresh({Sensed(*near, 2), Sensed(*station, 2)});
    ASSERT_EQ(m_list->Count(), 2u);
    EXPECT_EQ(m_list->Contact(0)->m_id, station->ID());
    EXPECT_EQ(m_list->Contact(0)->m_range, 0.0f);
    m_owner->DetachFromParent();
}

TEST_F(PlayerContactListTest, ANavigationTargetIsListedWhereTheSensorMissesIt)
{
    KcWorld elsewhere;
    // Its coordinates are small, but they belong to a world that is not the active one, so no
    // distance to the player may be worked out from them.
    qcLagrangePointWaypoint* far_point = Place<qcLagrangePointWaypoint>(tPosition(10, 20, 30), &elsewhere);
    qcLagrangePointWaypoint* point = Place<qcLagrangePointWaypoint>(tPosition(0, 300, 400));
    qcShip* ship = Place<qcShip>(tPosition(0, 0, 100));
    Refresh({Sensed(*ship, 2)});

    m_list->SetUserNavTarget(far_point->ID());
    EXPECT_EQ(m_list->UserNavTarget(), far_point->ID());
    EXPECT_EQ(TargetId(), far_point->ID()) << "selected at once";
    Refresh({Sensed(*ship, 2)});
    const qcContact* record = m_list->Find(far_point->ID());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_range, FLT_MAX) << "in another star system";
    EXPECT_EQ(record->m_relative_position.y, FLT_MAX);
    EXPECT_EQ(record->m_flags, 0x82u);
    EXPECT_EQ(m_list->Contact(1), record) << "sorted last";
    EXPECT_EQ(TargetId(), far_point->ID());
    EXPECT_EQ(m_list->NearestLagrangePoint(), record);

    m_list->SetUserNavTarget(point->ID());
    Refresh({Sensed(*ship, 2)});
    EXPECT_EQ(m_list->Find(far_point->ID()), nullptr) << "one navigation record";
    // Looked up afresh, because a refresh can replace or move the records and leave an earlier
    // pointer stale.
    record = m_list->Find(point->ID());
    ASSERT_NE(record, nullptr);
    // Largest axis 400 plus 0.34375 * 300 gives 503.125, where the true distance is 500.
    EXPECT_FLOAT_EQ(record->m_range, QApproximateDistance(KcGenericVector<float>(0, 300, 400)));
    EXPECT_EQ(m_list->NearestLagrangePoint(), record);

    // The contacts passed below still leave the point out; its being visible to sensors is enough
    // to end its time as navigation target.
    point->SetSensorVisibility(true);
    Refresh({Sensed(*ship, 2)});
    EXPECT_EQ(m_list->UserNavTarget(), 0u) << "a sensed object is no longer added";
    m_list->SetUserNavTarget(0xFFFFFF00u);
    EXPECT_EQ(m_list->UserNavTarget(), 0u);
}

TEST_F(PlayerContactListTest, ANavigationTargetAddedToAFullListKeepsTheOthersValid)
{
    std::vector<qcContact> contacts;
    // The records grow to 2, 5 and then 10: ten fill them, and the
    // navigation record moves them all.
    for (int i = 1; i <= 10; ++i)
        contacts.push_back(Sensed(*Place<qcShip>(tPosition(0, 0, 100.0 * i)), 2));
    qcLagrangePointWaypoint* point = Place<qcLagrangePointWaypoint>(tPosition(0, 0, 50));
    Refresh(contacts);
    // No refresh follows, so the record is added and selected by this call alone.
    m_list->SetUserNavTarget(point->ID());
    ASSERT_EQ(m_list->Count(), 11u);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(m_list->Contact(i)->m_id, contacts[i].m_id) << i;
    // At 50 the point is nearer than all the ships, yet it sits at the end, because the call
    // appends the record without sorting.
    EXPECT_EQ(m_list->Contact(10)->m_id, point->ID());
    EXPECT_EQ(TargetId(), point->ID());
}
}  // namespace
