// The AI's contact list: the nearest identified hostile of each refresh; and
// the lists ships' sensors fill.
#include <gtest/gtest.h>

#include <memory>

#include "CoreTesting.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/DeveloperMode.h"
#include "game/ScriptedPilot.h"
#include "game/core/AIContactList.h"
#include "game/systems/Sensor.h"
#include "game/universe/Factions.h"
#include "game/universe/Geography.h"

namespace
{
using tPosition = KcGenericVector<double>;

// A fixed object of a star system.
using TestPlanet = qcGeography;

// The cases below vary one part of this value at a time: 0x11 is friendly and 0x12 neutral, while
// 0x84 keeps the 4 but is a navigation object, so the 4 alone does not make a target.
constexpr unsigned hostile_vessel = 0x14;

// The record carries the sim's ID and no pointer, so whether a sim is hidden, killed or geography
// has to be found through the ID, and the sim must be alive when the record is processed. The
// threat is a tenth of the range, 10 at range 100, which gives a second number to check when the
// record is copied.
qcContact ContactOf(const qiSim& sim, float range, unsigned flags)
{
    qcContact contact;
    contact.m_id = sim.ID();
    contact.m_range = range;
    contact.m_threat = range / 10;
    contact.m_flags = flags;
    contact.m_disposition = 0;
    return contact;
}

TEST(AIContactList, AFreshListHasNoTarget)
{
    qcAIContactList list;
    EXPECT_EQ(list.Target(), nullptr);
    EXPECT_EQ(list.Owner(), nullptr);
}

TEST(AIContactList, TheNearestHostileIsTheTargetWhicheverComesFirst)
{
    qiSim near;
    qiSim far;
    // Both orders are run so that neither "the first stays" nor "the last wins" can pass for "the
    // nearest wins".
    for (bool near_first : {true, false}) {
        qcAIContactList list;
        list.PreProcess();
        const qcContact first =
            near_first ? ContactOf(near, 100, hostile_vessel) : ContactOf(far, 1000, hostile_vessel);
        const qcContact second =
            near_first ? ContactOf(far, 1000, hostile_vessel) : ContactOf(near, 100, hostile_vessel);
        list.Process(first);
        list.Process(second);
        list.PostProcess();
        ASSERT_NE(list.Target(), nullptr) << near_first;
        EXPECT_EQ(list.Target()->m_id, near.ID()) << near_first;
        EXPECT_EQ(list.Target()->m_range, 100) << "the whole record is kept";
        EXPECT_EQ(list.Target()->m_threat, 10);
    }
}

// Each unfit contact is nearer than the fallback, 100 against 1000, so it would win if it were let
// through. It is then offered alone, which shows that it is refused outright and does not merely
// lose to another.
TEST(AIContactList, ContactsThatMayNotBeTargetsAreIgnored)
{
    qcShip owner;
    qiSim fallback;
    qiSim hidden;
    hidden.SetSimFlag(KiSim::sim_hidden);
    qiSim killed;
    killed.SetKilled(true);
    TestPlanet planet;
    qiSim plain;
    const struct
    {
        const char* m_what;
        qcContact m_contact;
    } cases[] = {{"beyond identification", ContactOf(plain, 100, hostile_vessel | qcSensor::CF_NotIdentified)},
                 {"hidden", ContactOf(hidden, 100, hostile_vessel)},
                 {"killed", ContactOf(killed, 100, hostile_vessel)},
                 {"geography", ContactOf(planet, 100, hostile_vessel)},
                 {"the owner", ContactOf(owner, 100, hostile_vessel)},
                 {"friendly", ContactOf(plain, 100, 0x11)},
                 {"neutral", ContactOf(plain, 100, 0x12)},
                 {"a navigation object", ContactOf(plain, 100, 0x84)}};
    // Hostile and near like a good target, but with an ID that belongs to none of the sims here,
    // so only the failed lookup can rule it out.
    qcContact unknown = ContactOf(plain, 100, hostile_vessel);
    unknown.m_id = 0xfffffff0;
    qcAIContactList list;
    // Without an owner set, the case of the owner's own ship would be an ordinary hostile at range
    // 100 and become the target.
    list.SetOwner(&owner);
    for (const auto& c : cases) {
        list.PreProcess();
        list.Process(ContactOf(fallback, 1000, hostile_vessel));
        list.Process(c.m_contact);
        list.Process(unknown);
        ASSERT_NE(list.Target(), nullptr) << c.m_what;
        EXPECT_EQ(list.Target()->m_id, fallback.ID()) << c.m_what;
        // A new refresh drops the fallback chosen above; without this call it would still be the
        // target in the last check.
        list.PreProcess();
        list.Process(c.m_contact);
        EXPECT_EQ(list.Target(), nullptr) << c.m_what;
    }
}

TEST(AIContactList, OfEqualScoresTheFirstStaysAndAnEmptyRefreshLeavesNone)
{
    qiSim first;
    qiSim second;
    qcAIContactList list;
    list.PreProcess();
    list.Process(ContactOf(first, 500, hostile_vessel));
    list.Process(ContactOf(second, 500, hostile_vessel));
    ASSERT_NE(list.Target(), nullptr);
    EXPECT_EQ(list.Target()->m_id, first.ID());
    // The second refresh sees the same sim as a neutral, so the target of the first has to be gone
    // and nothing takes its place.
    list.PreProcess();
    list.Process(ContactOf(second, 500, 0x12));
    list.PostProcess();
    EXPECT_EQ(list.Target(), nullptr);
    // No target is held at this point, so the contact has no rival and is refused for its range of
    // 50000 alone.
    list.Process(ContactOf(second, 50000, hostile_vessel));
    EXPECT_EQ(list.Target(), nullptr) << "too far to score";
}

// An AI ship's sensor fills its own list; the player's ship uses the player's.
class ShipContactsTest : public ::testing::Test
{
protected:
    // The factions and the player's list are made first because the ships placed here are given a
    // faction and may take that list. The feeling is set from navy to raiders only, since the
    // sensor under test sits on a navy ship. Raiders placed at 100 and 1000 fall well inside the
    // identification range of 5000.
    void SetUp() override
    {
        qcFactions::Create();
        qcPlayerContactList::Create();
        m_world->SetAsActiveWorld();
        m_navy = qcFactions::Instance()->CreateFaction("navy", 1);
        m_raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
        m_navy->SetFeeling(m_raiders->FactionID(), -1);
        m_ship = Place(tPosition(0, 0, 0), m_navy);
        m_sensor = new qcSensor();
        m_sensor->SetProperty("range", KcValue(20000.0f));
        m_sensor->SetProperty("identification_range", KcValue(5000.0f));
        m_ship->AddSubsim(m_sensor);
    }
    // The world goes first: it deletes its ships while the factions they point to and the player's
    // contact list still exist.
    void TearDown() override
    {
        m_world.reset();
        qcPlayerContactList::Destroy();
        qcFactions::Destroy();
    }

    // Sets the sensor visibility outright, so that a ship is left out of a list only for a reason
    // the test chose. The world owns the ship from here on.
    qcShip* Place(const tPosition& position, qcFaction* faction)
    {
        qcShip* ship = new qcShip();
        ship->SetFaction(faction);
        ship->SetSensorVisibility(true);
        m_world->PlaceSim(ship, position);
        return ship;
    }

    std::unique_ptr<KcWorld> m_world = std::make_unique<KcWorld>();
    qcFaction* m_navy = nullptr;
    qcFaction* m_raiders = nullptr;
    qcShip* m_ship = nullptr;
    qcSensor* m_sensor = nullptr;
};

TEST_F(ShipContactsTest, TheSensorOfAnAIShipKeepsItsNearestHostile)
{
    // A ship without a pilot has no list; which kind it gets is decided when a pilot is attached.
    EXPECT_EQ(m_ship->ContactList(), nullptr);
    EXPECT_EQ(m_ship->Sensor(), m_sensor);
    m_ship->AttachPilot(new qcScriptedPilot());
    const qcAIContactList* list = dynamic_cast<const qcAIContactList*>(m_ship->ContactList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Owner(), m_ship);
    // A friend at 50 is nearer than the raider at 100, so picking by distance alone would fail
    // here.
    Place(tPosition(0, 0, 50), m_navy);
    const qcShip* near = Place(tPosition(100, 0, 0), m_raiders);
    Place(tPosition(0, 1000, 0), m_raiders);
    m_sensor->UpdateContacts();
    ASSERT_NE(list->Target(), nullptr);
    EXPECT_EQ(list->Target()->m_id, near->ID());
    // The list pointer taken above dangles after this call and must not be used again.
    m_ship->DetachPilot();
    EXPECT_EQ(m_ship->ContactList(), nullptr) << "deleted with its pilot";

    m_ship->AttachPilot(qcPlayerPilot::Create());
    EXPECT_EQ(m_ship->ContactList(), qcPlayerContactList::Instance());
    EXPECT_EQ(qcPlayerContactList::Instance()->Owner(), m_ship);
    // Detached before the pilot is destroyed, so that the ship gives up the shared list and the
    // list forgets its owner while both still exist.
    m_ship->DetachPilot();
    EXPECT_EQ(m_ship->ContactList(), nullptr);
    EXPECT_EQ(qcPlayerContactList::Instance()->Owner(), nullptr);
    qcPlayerPilot::Destroy();
}

TEST_F(ShipContactsTest, TheDeveloperSeesEverySimUnlessHostingANetworkGame)
{
    // The mode is global to the process, so its value is kept and put back at the end for the
    // tests that follow.
    const bool developer = KcDeveloperMode::IsEnabled();
    KcDeveloperMode::Enable(true);
    qcPlayerPilot* pilot = qcPlayerPilot::Create();
    m_ship->AttachPilot(pilot);
    // Fails the usual conditions twice over: 90000 is far outside the sensor's range of 20000, and
    // its sensor visibility is off. The minimum brightness of 0.5 gives the signal checked below a
    // known factor.
    qcShip* unseen = Place(tPosition(90000, 0, 0), m_raiders);
    unseen->SetSensorVisibility(false);
    unseen->SetProperty("min_brightness", KcValue(0.5f));
    qcShip* killed = Place(tPosition(100, 0, 0), m_raiders);
    killed->SetKilled(true);
    const qcPlayerContactList& list = *qcPlayerContactList::Instance();
    m_sensor->UpdateContacts();
    EXPECT_EQ(list.Count(), 0u) << "the switch is off";

    // The developer's command, handled in the pilot's next tick.
    pilot->OnMessage(KcPtr<KmBase>(new KmInputButton(qcPlayerPilot::BC_DevShowAllContacts, 1)));
    pilot->Think(0);
    ASSERT_TRUE(pilot->ShowAllContacts());
    m_sensor->UpdateContacts();
    // The three are the unseen ship, the killed one and the sensor's own ship, which is not left
    // out in this mode.
    EXPECT_EQ(list.Count(), 3u);
    for (const qcShip* ship : {unseen, killed, m_ship})
        ASSERT_NE(list.Find(ship->ID()), nullptr) << ship->ID();
    EXPECT_EQ(list.Find(unseen->ID())->m_flags, 0x14u) << "identified at any range";
    // The signal falls in a straight line with range and is not held at zero: 1 - 90000 / 20000 is
    // -3.5, and half of that is -1.75.
    EXPECT_NEAR(list.Find(unseen->ID())->m_signal, (1 - 90000.0f / 20000) * 0.5f, 1e-4f) << "faint, but there";
    {
        // Lives for this block only, and its destructor puts the earlier session back. Developer
        // mode and the pilot's switch both stay on, so hosting alone empties the list.
        FakeNetworkSession server(true, false);
        m_sensor->UpdateContacts();
        EXPECT_EQ(list.Count(), 0u) << "hosting";
    }
    // With the session gone and the pilot's switch left as it was, the mode itself is what is
    // tested now.
    KcDeveloperMode::Enable(false);
    m_sensor->UpdateContacts();
    EXPECT_EQ(list.Count(), 0u);
    KcDeveloperMode::Enable(developer);
    m_ship->DetachPilot();
    qcPlayerPilot::Destroy();
}
}  // namespace
