// The player's deflector field: its store, the vessel it tracks from the
// contact list and the shots it deflects, with the seeded generator.
#include "PilotTesting.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "game/player/PlayerLDA.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Far enough that a contact scores nothing.
constexpr float beyond_scoring_range = 22400;
// This and the constant above bracket the limit of about 22 km from both sides, without fixing its
// exact value.
constexpr float within_scoring_range = 22100;

class PlayerLDATest : public PilotTest
{
protected:
    // Deflection draws from the shared generator, so each test seeds it anew; the counts then
    // don't depend on which tests ran before.
    PlayerLDATest() { KSRand(7); }

    // Made from a template of the class, fitted and connected; a cone of
    // 120 degrees ahead and one of 40 round the tracked vessel unless told.
    qcPlayerLDA* Fit(const std::string& properties)
    {
        // The counter gives each template its own name, so a second Fit in one test cannot meet
        // the properties of the first.
        const KcString url =
            m_templates.WriteTemplate("subsims/lda" + std::to_string(m_next++),
                                      KcTemplateFolder::ClassSection("qcPlayerLDA") +
                                          "[Properties]\ncoverage=120\nfield_coverage=40\n" + properties);
        // The result is null if the template yields no object of this class; the ship then gets
        // nothing.
        qcPlayerLDA* lda = dynamic_cast<qcPlayerLDA*>(KcSubsim::Create(url));
        if (lda) {
            // Every Fit adds one more system to the same ship and the earlier ones stay fitted.
            // The tests step and shoot at only the one they hold.
            m_ship->AddSubsim(lda);
            lda->Connect(m_ship);
        }
        return lda;
    }
    // One tick with the power the LDA asks for on hand.
    void Simulate(qcPlayerLDA& lda, float seconds)
    {
        // The power must be on hand before the step, because the store fills from it during
        // Simulate.
        m_ship->AddPower(lda.Power());
        lda.Simulate(seconds);
    }
    // Vessels (or other objects) as the sensor hands them over, at their
    // places relative to the ship.
    static void Sense(const std::vector<std::pair<const qiSim*, unsigned>>& sensed)
    {
        qcPlayerContactList* contacts = qcPlayerContactList::Instance();
        // Contacts go in between PreProcess and PostProcess, and the whole list must be ready
        // before the Simulate that is to choose from it.
        contacts->PreProcess();
        for (const auto& [sim, flags] : sensed) {
            qcContact contact;
            contact.m_id = sim->ID();
            // The world position is taken as the offset from the ship, which holds only while the
            // ship stands at the origin. ShotFrom makes the same assumption.
            const tPosition d = sim->Position();
            contact.m_relative_position =
                tVector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
            contact.m_range = QApproximateDistance(contact.m_relative_position);
            contact.m_flags = flags;
            contacts->Process(contact);
        }
        contacts->PostProcess();
    }
    qiSim* PlaceAt(const tPosition& position) { return m_world.Add(MakeTarget(qiSim::T_Fighter), position); }
    // A shot that comes from the object's side, travelling at the ship.
    static bool ShotFrom(qcPlayerLDA& lda, const tPosition& from)
    {
        // The direction of travel is the place negated: a shot from (0, 0, 1000) travels along (0,
        // 0, -1). The place must not be the origin, which would leave no direction to normalise.
        tVector travel(static_cast<float>(-from.x), static_cast<float>(-from.y), static_cast<float>(-from.z));
        travel.Normalise();
        return lda.Defend(tPosition(0, 0, 0), tVector(0, 0, 0), travel);
    }
    // Of a thousand shots from there.
    static unsigned DeflectedOf1000(qcPlayerLDA& lda, const tPosition& from)
    {
        unsigned deflected = 0;
        // No Simulate runs between the shots, so the store is not refilled and the tracked vessel
        // is not chosen again while they are counted.
        for (int i = 0; i < 1000; ++i)
            deflected += ShotFrom(lda, from) ? 1 : 0;
        return deflected;
    }
    // Past the default update time: the choice is made again.
    void Reselect(qcPlayerLDA& lda)
    {
        // Eleven steps of 0.1 s make 1.1 s, past the default of 1 s even if the float sum comes
        // out slightly short. A longer update_time needs more steps.
        for (int i = 0; i < 11; ++i)
            Simulate(lda, 0.1f);
    }
    // Ahead of the ship, sensed as a vessel and tracked.
    qiSim* TrackAhead(qcPlayerLDA& lda, double range = 1000)
    {
        // A newly fitted system chooses in its first tick, so one step is enough. That step also
        // puts a tenth of a second's power into the store, which several tests count on.
        qiSim* vessel = PlaceAt(tPosition(0, 0, range));
        Sense({{vessel, qcContact::CF_Vessel | qcContact::CF_Hostile}});
        Simulate(lda, 0.1f);
        return vessel;
    }

    KcTemplateFolder m_templates;
    unsigned m_next = 0;
};

TEST_F(PlayerLDATest, IsRegisteredWithItsPropertiesAndACopyStartsEmpty)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qcPlayerLDA");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BaseClass()->Name(), KcString("qiLDA"));
    std::unique_ptr<qcPlayerLDA> made(dynamic_cast<qcPlayerLDA*>(record->CreateInstance()));
    ASSERT_NE(made, nullptr);
    // These are the values a system has when its template leaves the property out.
    const std::pair<const char*, float> defaults[] = {
        {"update_time", 1}, {"reliability", 1}, {"capacity", 0}, {"shield_energy_cost", 0}};
    for (const auto& [name, value] : defaults) {
        ASSERT_TRUE(made->IsProperty(name)) << name;
        EXPECT_FLOAT_EQ(made->Property(name).Float(), value) << name;
    }

    // Update time, reliability, capacity and cost all differ from their defaults, so a copy that
    // merely started afresh would fail the comparison below.
    qcPlayerLDA* lda = Fit("capacity=50\nshield_energy_cost=5\nreliability=0.5\nupdate_time=2\npower=100\n");
    ASSERT_NE(lda, nullptr);
    // Tracking for one tick gives the original a target and some energy, 100 x 0.1 s = 10. Without
    // them the zeros expected of the copy would prove nothing.
    TrackAhead(*lda);
    ASSERT_GT(lda->Energy(), 0);
    ASSERT_NE(lda->TrackedTarget(), 0u);
    std::unique_ptr<qcPlayerLDA> copy(static_cast<qcPlayerLDA*>(lda->Clone()));
    for (const char* name : {"update_time", "reliability", "capacity", "shield_energy_cost", "coverage"})
        EXPECT_EQ(copy->Property(name).Float(), lda->Property(name).Float()) << name;
    // Properties are copied, but the state of the running system is not.
    EXPECT_EQ(copy->Energy(), 0);
    EXPECT_EQ(copy->TrackedTarget(), 0u);
}

// ---- The store ----

TEST_F(PlayerLDATest, TheStoreFillsFromPowerUpToItsCapacityAndUsageFollows)
{
    const struct
    {
        const char* m_properties;
        float m_after_1s;
        float m_after_10s;
    } cases[] = {{"capacity=0\npower=10\n", 0, 0},
                 {"capacity=-5\npower=10\n", 0, 0},
                 {"capacity=30\npower=10\n", 10, 30},
                 {"capacity=30\npower=0\n", 0, 0}};
    for (const auto& c : cases) {
        qcPlayerLDA* lda = Fit(c.m_properties);
        // Ten steps of 0.1 s at a power of 10 store 10. After ninety more the sum would be 100,
        // but a capacity of 30 stops it there.
        for (int i = 0; i < 10; ++i)
            Simulate(*lda, 0.1f);
        EXPECT_NEAR(lda->Energy(), c.m_after_1s, 1e-4f) << c.m_properties;
        // Filling takes 0.75 and a full store nothing. With a capacity of 0 or -5 the energy of 0
        // is not below it, so such a system counts as full from the start.
        EXPECT_FLOAT_EQ(lda->Usage(), lda->Energy() < lda->Capacity() ? 0.75f : 0) << c.m_properties;
        for (int i = 0; i < 90; ++i)
            Simulate(*lda, 0.1f);
        EXPECT_NEAR(lda->Energy(), c.m_after_10s, 1e-4f) << c.m_properties;
        EXPECT_FLOAT_EQ(lda->Usage(), lda->Energy() < lda->Capacity() ? 0.75f : 0)
            << c.m_properties << ": tracking nothing";
    }
    // With no store to fill, what remains is the share for tracking alone.
    qcPlayerLDA* tracking = Fit("capacity=0\n");
    TrackAhead(*tracking);
    EXPECT_FLOAT_EQ(tracking->Usage(), 0.25f);
}

TEST_F(PlayerLDATest, EachDeflectionPaysItsCostAndAnEmptyStoreDeflectsNothing)
{
    // A power of 600 for the one tick of 0.1 s in TrackAhead fills the store to exactly 60, enough
    // for 60 / 15 = 4 deflections.
    qcPlayerLDA* lda = Fit("capacity=60\nshield_energy_cost=15\nreliability=1\npower=600\n");
    const qiSim* vessel = TrackAhead(*lda);
    ASSERT_FLOAT_EQ(lda->Energy(), 60);
    unsigned deflected = 0;
    // Twenty shots leave room for the few that get through at p = 0.98, so the store and not
    // chance sets the count of four.
    for (int i = 0; i < 20; ++i)
        deflected += ShotFrom(*lda, vessel->Position()) ? 1 : 0;
    EXPECT_EQ(deflected, 4u);
    EXPECT_FLOAT_EQ(lda->Energy(), 0);

    qcPlayerLDA* free = Fit("capacity=0\nreliability=1\n");
    // This puts another vessel at the same place as the first, so the first one's position still
    // gives the right direction for the shots.
    TrackAhead(*free);
    EXPECT_GT(DeflectedOf1000(*free, vessel->Position()), 900u) << "a cost of 0 needs no store";
    EXPECT_FLOAT_EQ(free->Energy(), 0);
}

// ---- The tracked vessel ----

TEST_F(PlayerLDATest, TheNearestVesselAheadWithinAbout22KilometresIsTracked)
{
    const unsigned vessel = qcContact::CF_Vessel | qcContact::CF_Hostile;
    // Each row pairs two vessels so that one rule decides. Where the first is expected, the second
    // is nearer but is ruled out by its flags or its angle; in the last row the first is the
    // nearer one but has no direction. 45 degrees lies inside the cone, while (0, 1000, 500) is
    // 63.4 degrees off and lies outside.
    const struct
    {
        const char* m_name;
        tPosition m_first;
        unsigned m_first_flags;
        tPosition m_second;
        unsigned m_second_flags;
        // 0 none, 1 the first, 2 the second.
        int m_tracked;
    } cases[] = {
        {"the nearer of two", tPosition(0, 0, 3000), vessel, tPosition(0, 100, 800), vessel, 2},
        {"geography is no vessel", tPosition(0, 0, 3000), vessel, tPosition(0, 0, 800), qcContact::CF_Navigation, 1},
        {"a neutral vessel counts", tPosition(0, 0, 3000), qcContact::CF_Vessel | qcContact::CF_Neutral,
         tPosition(0, 0, -800), vessel, 1},
        {"behind is outside the cone", tPosition(0, 0, -800), vessel, tPosition(-800, 0, 100), vessel, 0},
        {"45 degrees off is in, 63 out", tPosition(0, 1000, 1000), vessel, tPosition(0, 1000, 500), vessel, 1},
        {"within scoring range", tPosition(0, 0, within_scoring_range), vessel, tPosition(0, 0, -5), vessel, 1},
        {"beyond scoring range", tPosition(0, 0, beyond_scoring_range), vessel, tPosition(0, 0, 5e5), vessel, 0},
        {"at the ship's centre is not ahead", tPosition(0, 0, 0), vessel, tPosition(0, 0, 50), vessel, 2},
    };
    for (const auto& c : cases) {
        // A new system for each row makes its choice in the first tick, with no earlier choice to
        // wait out.
        qcPlayerLDA* lda = Fit("coverage=100\n");
        qiSim* first = PlaceAt(c.m_first);
        qiSim* second = PlaceAt(c.m_second);
        Sense({{first, c.m_first_flags}, {second, c.m_second_flags}});
        Simulate(*lda, 0.1f);
        const unsigned expected = c.m_tracked == 0 ? 0 : (c.m_tracked == 1 ? first : second)->ID();
        EXPECT_EQ(lda->TrackedTarget(), expected) << c.m_name;
    }
}

TEST_F(PlayerLDATest, TheOwnShipIsNeverTracked)
{
    qcPlayerLDA* lda = Fit("");
    // Filled in by hand because Sense would use the ship's own position, and a contact at the
    // centre is refused anyway as not ahead. Placed 10 ahead and flagged as a vessel, only its ID
    // can rule it out.
    qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    contacts->PreProcess();
    qcContact own;
    own.m_id = m_ship->ID();
    own.m_relative_position = tVector(0, 0, 10);
    own.m_range = 10;
    own.m_flags = qcContact::CF_Vessel;
    contacts->Process(own);
    contacts->PostProcess();
    Simulate(*lda, 0.1f);
    EXPECT_EQ(lda->TrackedTarget(), 0u);
}

// The choice stands for the update time, then is made again; a system that
// does not work keeps its old choice.
TEST_F(PlayerLDATest, TheChoiceIsMadeAgainEveryUpdateTime)
{
    // 0.45 is no multiple of the 0.1 s step, so rounding cannot decide the tick. Four steps after
    // the first choice make 0.4 s and keep it; the fifth makes 0.5 s and renews it.
    qcPlayerLDA* lda = Fit("update_time=0.45\n");
    const qiSim* first = TrackAhead(*lda);
    EXPECT_EQ(lda->TrackedTarget(), first->ID());
    const qiSim* nearer = PlaceAt(tPosition(0, 0, 200));
    Sense({{first, qcContact::CF_Vessel}, {nearer, qcContact::CF_Vessel}});
    for (int i = 0; i < 4; ++i) {
        Simulate(*lda, 0.1f);
        EXPECT_EQ(lda->TrackedTarget(), first->ID()) << i;
    }
    Simulate(*lda, 0.1f);
    EXPECT_EQ(lda->TrackedTarget(), nearer->ID());

    // Switched off before the list is emptied: the ten ticks are 1 s, more than two update times,
    // in which a working system would have chosen again and found nothing.
    SwitchOff(lda);
    Sense({});
    for (int i = 0; i < 10; ++i)
        Simulate(*lda, 0.1f);
    EXPECT_EQ(lda->TrackedTarget(), nearer->ID());
}

// ---- Deflection ----

// p = min(reliability x efficiency, 0.98); the system's type has TRI weight 1.
TEST_F(PlayerLDATest, AboutPOfAThousandShotsAreDeflected)
{
    // The tolerances are about four standard deviations of the count, sqrt(1000 x p x (1 - p)).
    // For p = 0.5 that is 15.8, giving 64; for 0.98 it is 4.4, giving 18. With p = 0 no shot may
    // be deflected at all.
    const struct
    {
        const char* m_properties;
        float m_p;
        unsigned m_tolerance;
    } cases[] = {{"reliability=0.5\n", 0.5f, 64},
                 {"reliability=0.25\n", 0.25f, 56},
                 {"reliability=1\n", 0.98f, 18},
                 {"reliability=4\n", 0.98f, 18},
                 {"reliability=0\n", 0, 0}};
    for (const auto& c : cases) {
        // Capacity and cost keep their defaults of 0, so no shot fails for want of energy and only
        // p is measured.
        qcPlayerLDA* lda = Fit(c.m_properties);
        const qiSim* vessel = TrackAhead(*lda);
        const unsigned deflected = DeflectedOf1000(*lda, vessel->Position());
        EXPECT_NEAR(deflected, 1000 * c.m_p, c.m_tolerance) << c.m_properties;
        // At the limit of 0.98 about 20 of the thousand shots get through; a count of 1000 would
        // mean that the limit is not applied.
        if (c.m_p > 0.9f) {
            EXPECT_LT(deflected, 1000u) << c.m_properties << ": never all";
        }
    }
    qcPlayerLDA* damaged = Fit("reliability=1\nhit_points=10\n");
    const qiSim* vessel = TrackAhead(*damaged);
    // Five of ten hit points give an efficiency of 0.5, so p = min(1 x 0.5, 0.98) = 0.5 and the
    // tolerance of 64 from the table applies again.
    damaged->SetHitPoints(5);
    Simulate(*damaged, 0.1f);
    ASSERT_FLOAT_EQ(damaged->Efficiency(), 0.5f);
    EXPECT_NEAR(DeflectedOf1000(*damaged, vessel->Position()), 500, 64) << "half as efficient";
}

TEST_F(PlayerLDATest, OnlyShotsFromAheadAndFromTheTrackedVesselsSideAreDeflected)
{
    qcPlayerLDA* lda = Fit("reliability=1\n");
    const qiSim* vessel = TrackAhead(*lda, 1000);
    // The field cone of 40 degrees reaches 20 to each side of the vessel's direction. (0, 250,
    // 1000) is 14 degrees off and inside; (0, 1000, 1000) is 45 degrees off, within the 60 of the
    // cone ahead, so only the field cone refuses it.
    const struct
    {
        const char* m_name;
        tPosition m_from;
        bool m_deflected;
    } cases[] = {
        {"from the vessel", tPosition(0, 0, 1000), true},
        {"from behind", tPosition(0, 0, -1000), false},
        {"beside the vessel, inside the field cone", tPosition(0, 250, 1000), true},
        {"ahead, outside the field cone", tPosition(0, 1000, 1000), false},
        {"from the side", tPosition(1000, 0, 0), false},
    };
    for (const auto& c : cases) {
        unsigned deflected = 0;
        // About 19.6 of 20 are expected where deflection is possible, so more than 15 is a wide
        // margin. Where it is not, a single deflection is a failure.
        for (int i = 0; i < 20; ++i)
            deflected += ShotFrom(*lda, c.m_from) ? 1 : 0;
        if (c.m_deflected)
            EXPECT_GT(deflected, 15u) << c.m_name;
        else
            EXPECT_EQ(deflected, 0u) << c.m_name;
    }
    EXPECT_EQ(lda->TrackedTarget(), vessel->ID());

    // Turned a quarter to the right, the cones turn with the system.
    lda->SetOrientation(KcGenericUnitQuaternion<float>(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0));
    // The quarter turn about y takes the system's forward axis from +z to +x, where this vessel
    // stands.
    qiSim* beside = PlaceAt(tPosition(1000, 0, 0));
    Sense({{beside, qcContact::CF_Vessel}});
    // The choice of the vessel now out of the cone stands until the update time has passed.
    Reselect(*lda);
    ASSERT_EQ(lda->TrackedTarget(), beside->ID());
    EXPECT_GT(DeflectedOf1000(*lda, beside->Position()), 900u);
    // The old direction is now 90 degrees off the turned axis, outside both cones.
    EXPECT_EQ(DeflectedOf1000(*lda, vessel->Position()), 0u);
}

TEST_F(PlayerLDATest, ADestroyedVesselStopsDeflectionUntilTheNextChoice)
{
    // A vessel can be lost in two ways: killed but still in the world, or taken out of it and
    // deleted.
    for (bool deleted : {false, true}) {
        qcPlayerLDA* lda = Fit("reliability=1\n");
        qiSim* vessel = TrackAhead(*lda);
        // A copy, because the vessel no longer exists in the second pass when the shots are fired.
        const tPosition from = vessel->Position();
        ASSERT_GT(DeflectedOf1000(*lda, from), 900u);
        if (deleted) {
            // Taken out of the world before the delete, or the world would keep a pointer to a
            // dead object.
            m_world.World().RemoveSim(vessel);
            delete vessel;
        } else {
            vessel->SetKilled(true);
        }
        // No Simulate has run since the loss, so the old choice still stands and Defend itself has
        // to notice that its vessel is gone.
        EXPECT_EQ(DeflectedOf1000(*lda, from), 0u) << deleted;
        // Ten units aside at a range of 1000 is about half a degree, so shots from the old place
        // fall well inside the field cone round the new vessel.
        qiSim* next = PlaceAt(from + tPosition(0, 10, 0));
        Sense({{next, qcContact::CF_Vessel}});
        Reselect(*lda);
        ASSERT_EQ(lda->TrackedTarget(), next->ID()) << deleted;
        EXPECT_GT(DeflectedOf1000(*lda, from), 900u) << deleted;
    }
}

// ---- Developer text ----

class PlayerLDADisplayTest : public PlayerLDATest
{
protected:
    PlayerLDADisplayTest() : m_font(KMakeTestFont()) {}

    struct sDrawn
    {
        std::string m_text;
        KcRect<float> m_bounds;
    };
    std::vector<sDrawn> Display(qcPlayerLDA& lda)
    {
        // Forgetting what was drawn before makes the indices of the result count from this display
        // alone.
        m_device->Forget();
        KcPoint<float> point(100, 50);
        lda.DebugDisplay(m_font.get(), point);
        std::vector<sDrawn> drawn;
        for (const KcRecordingGraphicsDevice::sPrimitive& primitive : m_device->Primitives())
            drawn.push_back({KDecodeText(primitive), KBoundsOf(primitive)});
        return drawn;
    }

    KcRecordingDeviceScope m_device;
    std::unique_ptr<KcFont> m_font;
};

// The base's name and four bars come first (nine primitives), the store's
// bar starts at 470.
TEST_F(PlayerLDADisplayTest, TheStoreBarAndTheTrackedVesselFollowTheBaseLines)
{
    qcPlayerLDA* lda = Fit("capacity=40\npower=10\n");
    lda->SetName("field");
    for (int i = 0; i < 10; ++i)
        Simulate(*lda, 0.1f);
    std::vector<sDrawn> drawn = Display(*lda);
    // Nine primitives of the base, then the label, the bar and the text. A fatal check, because
    // the lines below index up to 11.
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[9].m_text, "C");
    EXPECT_FLOAT_EQ(drawn[9].m_bounds.left, 470);
    EXPECT_FLOAT_EQ(drawn[10].m_bounds.left, 480 - 0.5f);
    // Ten ticks of 0.1 s at a power of 10 store 10, so the bar is 10 x 18 / 40 = 4.5 wide; the
    // bounds reach half a unit further on each side, from 479.5 to 485.
    EXPECT_FLOAT_EQ(drawn[10].m_bounds.right, 480 + 10 * 18.0f / 40 + 0.5f) << "energy x 18 / capacity";
    EXPECT_EQ(drawn[11].m_text, "Nothing");
    EXPECT_FLOAT_EQ(drawn[11].m_bounds.left, 500);

    qiSim* vessel = PlaceAt(tPosition(0, 0, 1000));
    vessel->SetName("Raider");
    Sense({{vessel, qcContact::CF_Vessel}});
    // The earlier choice of nothing has to run out before the vessel can appear in the text.
    Reselect(*lda);
    drawn = Display(*lda);
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[11].m_text, "Tracking: Raider (qiSim)");
    m_world.World().RemoveSim(vessel);
    delete vessel;
    // No tick since the removal: the system still holds the ID of its target, and the display
    // finds no object for it.
    drawn = Display(*lda);
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[11].m_text, "Target destroyed");
}

TEST_F(PlayerLDADisplayTest, NoStoreBarIsDrawnWithoutCapacity)
{
    // Energy x 18 / capacity gives no usable width here, so the bar is left out for a negative
    // capacity as for 0. The label stays, which makes 11 primitives and moves the text to index
    // 10.
    for (const char* capacity : {"capacity=0\n", "capacity=-10\n"}) {
        qcPlayerLDA* lda = Fit(capacity);
        lda->SetName("field");
        Simulate(*lda, 0.1f);
        const std::vector<sDrawn> drawn = Display(*lda);
        ASSERT_EQ(drawn.size(), 11u) << capacity;
        EXPECT_EQ(drawn[9].m_text, "C") << capacity;
        EXPECT_EQ(drawn[10].m_text, "Nothing") << capacity;
        EXPECT_FLOAT_EQ(drawn[10].m_bounds.left, 500) << capacity << ": where it stands with a bar";
    }
}
}  // namespace
