/*
 * Places sims around a player-flown ship, lets its sensor rebuild the player's contact list and
 * checks which sims appear, with what flags, signal, range, disposition and threat. Most checks go
 * through one path: Place adds a sim to the world, Refresh runs UpdateContacts and looks the sim
 * up by ID, and null means it was not sensed. Factions and the contact list are singletons that
 * the fixture creates and destroys around each test. Efficiency is refreshed by Simulate, so a
 * change of hit points needs a tick before the next update. The last tests cover the computer's
 * programs and the ship's brightness.
 */
#include <cfloat>
#include <memory>

#include "SystemsTesting.h"
#include "engine/utils/Registry.h"
#include "game/ScriptedPilot.h"
#include "game/core/AIContactList.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/CPU.h"
#include "game/systems/Sensor.h"
#include "game/universe/Factions.h"

namespace
{
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;

// The tests give these sensor types by number; 0 and 1 also occur below, as types that are not
// sensed.
const qiSim::eSensorType vessel = static_cast<qiSim::eSensorType>(2);
const qiSim::eSensorType station = static_cast<qiSim::eSensorType>(3);

// The player flies the ship, whose faction hates the raiders; its sensor
// reaches 20000 and identifies within 5000.
class SensorTest : public ShipSystemTest
{
protected:
    // The factions must exist before the feeling between them is set and before the ship joins
    // one. Feeling -1 runs from navy to raiders, which makes the sims placed below hostile by
    // default.
    void SetUp() override
    {
        ShipSystemTest::SetUp();
        qcFactions::Create();
        qcPlayerContactList::Create();
        m_navy = qcFactions::Instance()->CreateFaction("navy", 1);
        m_raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
        m_navy->SetFeeling(m_raiders->FactionID(), -1);
        m_ship->SetFaction(m_navy);
        m_ship->AttachPilot(qcPlayerPilot::Instance());
        m_sensor = Fit<qcSensor>("qcSensor", "range=20000\nidentification_range=5000\nsensed_brightness=0.1\n"
                                             "hit_points=10\n");
    }
    // Undoes SetUp in reverse order: the pilot leaves the ship while the player's contact list
    // still exists, and the base fixture goes last.
    void TearDown() override
    {
        m_ship->DetachPilot();
        qcPlayerContactList::Destroy();
        qcFactions::Destroy();
        ShipSystemTest::TearDown();
    }

    // The ship stands at the origin, so a position is also the offset from the sensor. The sim
    // belongs to the raiders unless a test changes that.
    qiSim* Place(const tPosition& position, qiSim::eSensorType type, float brightness, bool visible)
    {
        qiSim* sim = new qiSim();
        sim->SetSensorType(type);
        sim->SetBrightness(brightness);
        sim->SetSensorVisibility(visible);
        sim->SetFaction(m_raiders);
        m_world.PlaceSim(sim, position);
        return sim;
    }
    // Full hit points, 100 of 100, keep damage out of the threat figures; the threat itself comes
    // in through the property.
    qcShip* PlaceShip(const tPosition& position, float threat)
    {
        qcShip* ship = new qcShip();
        ship->SetProperty("threat", KcValue(threat));
        ship->SetMaxHitPoints(100);
        ship->SetHitPoints(100);
        ship->SetFaction(m_raiders);
        m_world.PlaceSim(ship, position);
        return ship;
    }
    // The sensor at that efficiency, as a tick leaves it.
    void SetEfficiency(float efficiency)
    {
        m_sensor->SetHitPoints(10 * efficiency);
        m_sensor->Simulate(0.1f);
        ASSERT_FLOAT_EQ(m_sensor->Efficiency(), efficiency);
    }
    static qcPlayerContactList& List() { return *qcPlayerContactList::Instance(); }
    // Returns null when the sim is not listed. The tests fetch the contact again after an update
    // instead of relying on an older pointer.
    const qcContact* Refresh(const qiSim* sim)
    {
        m_sensor->UpdateContacts();
        return List().Find(sim->ID());
    }

    qcFaction* m_navy = nullptr;
    qcFaction* m_raiders = nullptr;
    qcSensor* m_sensor = nullptr;
};

TEST_F(SensorTest, TheClassesRegisterWithTheirPrioritiesAndStartAsTheyShould)
{
    const struct
    {
        const char* m_class;
        int m_priority;
        bool m_switchable;
    } cases[] = {
        {"qcSensor", 2, false}, {"qcActiveSensor", 0, true}, {"qcSensorDisruptor", 1, true}, {"qcCPU", 1, false}};
    for (const auto& c : cases) {
        const KcClass* record = KcRegistry::Instance().FindClass(c.m_class);
        ASSERT_NE(record, nullptr) << c.m_class;
        EXPECT_EQ(record->BaseClass()->Name(), KcString("qiShipSystem")) << c.m_class;
        // CreateInstance hands over a new object, and the unique_ptr frees it at the end of the
        // pass.
        std::unique_ptr<qiShipSystem> system(dynamic_cast<qiShipSystem*>(record->CreateInstance()));
        ASSERT_NE(system, nullptr) << c.m_class;
        EXPECT_EQ(system->Priority(), c.m_priority) << c.m_class;
        EXPECT_EQ(system->IsSwitchable(), c.m_switchable) << c.m_class;
        EXPECT_EQ(system->IsOn(), !c.m_switchable) << c.m_class;
        // Turning the system on first gives the reset something to undo: switchable systems go
        // back to off, the others stay on.
        system->TurnOn();
        system->ResetOnOff();
        EXPECT_EQ(system->IsOn(), !c.m_switchable) << "a reset switches them off: " << c.m_class;
    }
    const KcClass* program = KcRegistry::Instance().FindClass("qcProgram");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->BaseClass()->Name(), KcString("KcSubsim"));
    qcCPU cpu;
    // The occlusion test below depends on this default of 0.
    EXPECT_FLOAT_EQ(cpu.Property("occlusion_monitoring_range_multiplier").Float(), 0);
    EXPECT_FLOAT_EQ(cpu.Property("military_tracking_accuracy_multiplier").Float(), 1);
    EXPECT_TRUE(cpu.IsProperty("memory_slots"));
    EXPECT_TRUE(cpu.IsProperty("stealth_brightness_modifier"));
}

// The range is an estimate, not the true length: (1000, 1000, 1000) gives 1593.75 where the length
// is about 1732. With y largest the values fit y + x/4 + 11z/32, so swapping x and z matters: 1000
// + 25 + 103.125 = 1128.125 against 1000 + 75 + 34.375 = 1109.375.
TEST_F(SensorTest, NavigationObjectsAreReportedAtTheEstimatedRange)
{
    const struct
    {
        tPosition m_offset;
        float m_range;
    } cases[] = {{{1000, 1000, 1000}, 1593.75f}, {{100, 1000, -300}, 1128.125f}, {{300, 1000, 100}, 1109.375f}};
    for (const auto& c : cases) {
        const qiSim* waypoint = Place(c.m_offset, qiSim::ST_Default, 0, true);
        const qcContact* contact = Refresh(waypoint);
        ASSERT_NE(contact, nullptr) << c.m_range;
        EXPECT_EQ(contact->m_range, c.m_range);
        EXPECT_EQ(contact->m_flags, 0x82u);
        EXPECT_EQ(contact->m_signal, FLT_MAX);
        EXPECT_EQ(contact->m_disposition, 2u);
        EXPECT_EQ(contact->m_relative_position, tVector(c.m_offset.x, c.m_offset.y, c.m_offset.z));
    }
    EXPECT_EQ(Refresh(Place(tPosition(10, 0, 0), qiSim::ST_Default, 0, false)), nullptr)
        << "a navigation object hidden from sensors";
}

// Both ships fall below the brightness threshold of 0.1: the signal is 0.55 x 0.1 = 0.055 at 9000
// and 0.45 x 0.1 = 0.045 at 11000. Distance decides between them, since the near one lies within
// 10000.
TEST_F(SensorTest, AFaintShipIsSensedOnlyWithinTenThousandOrWhenOverridden)
{
    qiSim* near = Place(tPosition(9000, 0, 0), vessel, 0.1f, true);
    qiSim* far = Place(tPosition(0, 11000, 0), vessel, 0.1f, true);
    const qcContact* contact = Refresh(near);
    ASSERT_NE(contact, nullptr);
    EXPECT_NEAR(contact->m_signal, (1 - 9000.0f / 20000) * 0.1f, 1e-3f) << "below the threshold";
    EXPECT_EQ(contact->m_flags, 0x14u) << "hostile, a vessel, identified as visible";
    EXPECT_EQ(contact->m_disposition, 0u);
    EXPECT_EQ(Refresh(far), nullptr);
    m_sensor->SetOverride(far, true);
    EXPECT_NE(Refresh(far), nullptr);
    m_sensor->SetOverride(far, false);
    EXPECT_EQ(Refresh(far), nullptr);
    // The override is already gone, so the negative brightness alone brings the ship back, with
    // the largest possible signal instead of a computed one.
    far->SetBrightness(-1);
    contact = Refresh(far);
    ASSERT_NE(contact, nullptr) << "negative brightness always shows";
    EXPECT_EQ(contact->m_signal, FLT_MAX);
    EXPECT_EQ(List().Count(), 2u);
}

// Far past every range the rules still show what never fades.
TEST_F(SensorTest, FarPastTheNominalRangeOnlyOverridesNegativeBrightnessAndNavigationShow)
{
    const qiSim::eSensorType navigation = qiSim::ST_Default;
    // At 90000, more than four times the range, the fifth and sixth rows show that neither
    // negative brightness nor an override helps a sim that is not visible.
    const struct
    {
        qiSim::eSensorType m_type;
        float m_brightness;
        bool m_visible;
        bool m_overridden;
        bool m_sensed;
    } cases[] = {{vessel, 1, true, false, false},    {vessel, 0, true, false, false},
                 {vessel, -1, true, false, true},    {vessel, 1, true, true, true},
                 {vessel, -1, false, false, false},  {station, -1, false, true, false},
                 {navigation, 0, true, false, true}, {navigation, 0, false, false, false}};
    for (const auto& c : cases) {
        qiSim* sim = Place(tPosition(0, 0, -90000), c.m_type, c.m_brightness, c.m_visible);
        m_sensor->SetOverride(sim, c.m_overridden);
        const qcContact* contact = Refresh(sim);
        EXPECT_EQ(contact != nullptr, c.m_sensed) << c.m_type << " " << c.m_brightness << " " << c.m_visible;
        if (contact) {
            EXPECT_EQ(contact->m_flags, 0x82u) << "a neutral marker beyond the effective range";
        }
        // Clearing the override and killing the sim keep this case from adding contacts to the
        // next one.
        m_sensor->SetOverride(sim, false);
        sim->SetKilled(true);
    }
}

// Half efficiency cuts the effective range to 10000 while the nominal one stays 20000. At 15000
// the signal is a fixed 1, not the falloff 1 - 15000/20000 = 0.25.
TEST_F(SensorTest, AVisibleShipBetweenEffectiveAndNominalRangeIsANeutralMarker)
{
    SetEfficiency(0.5f);
    qiSim* ship = Place(tPosition(15000, 0, 0), vessel, 1, true);
    const qcContact* contact = Refresh(ship);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->m_flags, 0x82u);
    EXPECT_EQ(contact->m_signal, 1);
    EXPECT_EQ(contact->m_disposition, 2u);
    EXPECT_EQ(Refresh(Place(tPosition(0, 15000, 0), station, 1, false)), nullptr)
        << "an unseen station beyond the effective range";
    ship->SetSensorVisibility(true);
    // Here the signal would be 1 - 25000/20000 = -0.25, so even a visible ship drops out.
    ship->SetPosition(tPosition(25000, 0, 0));
    EXPECT_EQ(Refresh(ship), nullptr) << "past the nominal range the signal is negative";
    // 8000 is inside the effective range but beyond the identification range of 5000; being
    // visible is what identifies the ship.
    ship->SetPosition(tPosition(8000, 0, 0));
    contact = Refresh(ship);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->m_flags, 0x14u) << "within range, visible ships are identified";
}

// At half efficiency a station within 10000 is listed even when unseen. Beyond that it must be
// visible and becomes a neutral marker. The hidden flag wins over both, even at a distance of 100.
TEST_F(SensorTest, StationsShowUnlessHiddenAndLagrangePointsOnlyNearEnough)
{
    const qiSim* unseen = Place(tPosition(3000, 0, 0), station, 1, false);
    const qiSim* visible_far = Place(tPosition(0, 0, 15000), station, 1, true);
    const qiSim* unseen_far = Place(tPosition(0, 15000, 0), station, 1, false);
    qiSim* hidden = Place(tPosition(100, 0, 0), station, 1, false);
    hidden->SetSimFlag(KiSim::sim_hidden);
    SetEfficiency(0.5f);
    m_sensor->UpdateContacts();
    ASSERT_NE(List().Find(unseen->ID()), nullptr);
    EXPECT_EQ(List().Find(unseen->ID())->m_flags, 0x14u);
    ASSERT_NE(List().Find(visible_far->ID()), nullptr);
    EXPECT_EQ(List().Find(visible_far->ID())->m_flags, 0x82u);
    EXPECT_EQ(List().Find(unseen_far->ID()), nullptr);
    EXPECT_EQ(List().Find(hidden->ID()), nullptr);

    // Lagrange points have their own limit of 100000, far outside the sensor's range, and the
    // limit is inclusive. On the diagonals, 70000 twice is about 98995 long and passes, while
    // 80000 twice is about 113137 and fails.
    const struct
    {
        tPosition m_offset;
        bool m_sensed;
    } points[] = {{{100000, 0, 0}, true},
                  {{100000.5, 0, 0}, false},
                  {{0, 0, -100001}, false},
                  {{70000, 70000, 0}, true},
                  {{80000, 80000, 0}, false}};
    for (const auto& p : points) {
        qiSim* point = Place(p.m_offset, qiSim::ST_Default, 0, false);
        point->SetType(qiSim::T_LagrangePoint);
        EXPECT_EQ(Refresh(point) != nullptr, p.m_sensed) << p.m_offset.x << "," << p.m_offset.y;
        point->SetKilled(true);
        EXPECT_EQ(Refresh(point), nullptr) << "killed";
    }
}

// These sims are close, bright and visible, so distance or brightness cannot be what excludes
// them. The two pods differ in being attached: the one carried by the ship is skipped, the loose
// one is listed.
TEST_F(SensorTest, KilledMissilesCarriedPodsAndTheShipItselfAreNeverSensed)
{
    qiSim* killed = Place(tPosition(10, 0, 0), vessel, 1, true);
    killed->SetKilled(true);
    const qiSim* missile = Place(tPosition(20, 0, 0), static_cast<qiSim::eSensorType>(1), 1, true);
    const qiSim* never = Place(tPosition(30, 0, 0), static_cast<qiSim::eSensorType>(0), 1, true);
    qiSim* pod = Place(tPosition(40, 0, 0), vessel, 1, true);
    pod->SetType(qiSim::T_CargoPod);
    qiSim* loose_pod = Place(tPosition(50, 0, 0), vessel, 1, true);
    loose_pod->SetType(qiSim::T_CargoPod);
    m_ship->AttachChild(pod, tVector(0, 0, 0), KcGenericUnitQuaternion<float>());
    m_ship->SetSensorVisibility(true);
    m_sensor->UpdateContacts();
    // The casts give the list one element type; mixed const and non-const pointers would not
    // deduce.
    for (const qiSim* sim : {static_cast<const qiSim*>(killed), missile, never, static_cast<const qiSim*>(pod),
                             static_cast<const qiSim*>(m_ship)})
        EXPECT_EQ(List().Find(sim->ID()), nullptr) << sim->ID();
    EXPECT_NE(List().Find(loose_pod->ID()), nullptr);
}

// Program bit 128 switches occlusion monitoring on, and its range multiplier defaults to 0, so
// even a station at 100 is out of effective range. Visible sims still show up to the nominal
// 100000, and beyond that an override is needed: of the two ships at 150000 one is listed.
TEST_F(SensorTest, OcclusionWithItsMultipliersAtZeroLeavesOnlyVisibleSimsAsMarkers)
{
    Fit<qcCPU>("qcCPU", "programs=128\n");
    m_sensor->SetProperty("range", KcValue(100000.0f));
    const qiSim* unseen_near = Place(tPosition(100, 0, 0), station, 1, false);
    const qiSim* visible_near = Place(tPosition(5000, 0, 0), vessel, 0, true);
    const qiSim* visible_far = Place(tPosition(50000, 0, 0), vessel, 1, true);
    qiSim* overridden = Place(tPosition(0, 150000, 0), vessel, 1, true);
    const qiSim* lost = Place(tPosition(0, 0, 150000), vessel, 1, true);
    m_sensor->SetOverride(overridden, true);
    m_sensor->UpdateContacts();
    EXPECT_EQ(List().Find(unseen_near->ID()), nullptr);
    EXPECT_EQ(List().Find(lost->ID()), nullptr);
    for (const qiSim* sim : {visible_near, visible_far, static_cast<const qiSim*>(overridden)}) {
        const qcContact* contact = List().Find(sim->ID());
        ASSERT_NE(contact, nullptr) << sim->ID();
        EXPECT_EQ(contact->m_flags, 0x82u);
        EXPECT_EQ(contact->m_signal, 1);
    }
}

// Setting an override twice adds one entry, hence three and not six. Removal fills the gap with
// the last entry, so the IDs go from 0, 1, 2 to 2, 1; callers cannot rely on the order. A null sim
// is ignored.
TEST_F(SensorTest, RemovingAnOverrideMovesTheLastIntoItsSlot)
{
    qiSim* sims[] = {Place(tPosition(1, 0, 0), vessel, 1, false), Place(tPosition(2, 0, 0), vessel, 1, false),
                     Place(tPosition(3, 0, 0), vessel, 1, false)};
    for (qiSim* sim : sims) {
        m_sensor->SetOverride(sim, true);
        m_sensor->SetOverride(sim, true);
    }
    ASSERT_EQ(m_sensor->Overrides().Count(), 3u);
    m_sensor->SetOverride(sims[0], false);
    ASSERT_EQ(m_sensor->Overrides().Count(), 2u);
    EXPECT_EQ(m_sensor->Overrides()[0], sims[2]->ID());
    EXPECT_EQ(m_sensor->Overrides()[1], sims[1]->ID());
    EXPECT_FALSE(m_sensor->IsOverridden(sims[0]));
    EXPECT_TRUE(m_sensor->IsOverridden(sims[1]));
    m_sensor->SetOverride(nullptr, true);
    EXPECT_EQ(m_sensor->Overrides().Count(), 2u);
}

// Forcing visibility sets both the visible state and the player's override, and releasing it
// withdraws the override. Without it the signal is 0.25 x 0.01 = 0.0025, far under the threshold.
TEST_F(SensorTest, ASimForcedVisibleIsOverriddenForThePlayer)
{
    qiSim* faint = Place(tPosition(0, 15000, 0), vessel, 0.01f, false);
    EXPECT_EQ(Refresh(faint), nullptr);
    faint->ForceFullSensorVisibility(true);
    EXPECT_TRUE(faint->VisibleToSensor());
    EXPECT_TRUE(m_sensor->IsOverridden(faint));
    EXPECT_NE(Refresh(faint), nullptr);
    faint->ForceFullSensorVisibility(false);
    EXPECT_FALSE(m_sensor->IsOverridden(faint));
    EXPECT_EQ(Refresh(faint), nullptr);
    faint->ForceFullSensorVisibility(true);
    // Overrides are kept as IDs, so the entry outlives the sim: the list still counts one, but the
    // update finds no sim for it and reports nothing.
    delete faint;
    m_sensor->UpdateContacts();
    EXPECT_EQ(List().Count(), 0u) << "a sim that went is not reported";
    EXPECT_EQ(m_sensor->Overrides().Count(), 1u);
}

// Distance between worlds has no meaning, which is why the 10 in its position is not used and the
// range becomes FLT_MAX. Without the override the sim is not listed, though it is bright and
// visible.
TEST_F(SensorTest, TheOverridesOfThePlayerInAnotherWorldAreReportedAtAnyRange)
{
    KcWorld elsewhere;
    qiSim* away = new qiSim();
    away->SetSensorType(vessel);
    away->SetBrightness(0.5f);
    away->SetSensorVisibility(true);
    elsewhere.PlaceSim(away, tPosition(10, 0, 0));
    EXPECT_EQ(Refresh(away), nullptr);
    m_sensor->SetOverride(away, true);
    const qcContact* contact = Refresh(away);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->m_range, FLT_MAX);
    EXPECT_EQ(contact->m_flags, 0x82u) << "as far as can be";
}

TEST_F(SensorTest, ASensorThatIsOffOrDestroyedEmptiesItsList)
{
    const qiSim* near = Place(tPosition(100, 0, 0), vessel, 1, true);
    ASSERT_NE(Refresh(near), nullptr);
    // The flag is set directly because this class is not switchable. The update must still run and
    // clear the list, or the contact from the previous refresh would remain.
    m_sensor->Flags().Set(qiShipSystem::F_Off);
    EXPECT_EQ(Refresh(near), nullptr);
    EXPECT_EQ(List().Count(), 0u);
    m_sensor->Flags().Clear(qiShipSystem::F_Off);
    ASSERT_NE(Refresh(near), nullptr);
    m_sensor->Flags().Set(qiShipSystem::F_Destroyed);
    EXPECT_EQ(Refresh(near), nullptr);
}

// Identification shows in bit 0x08: the unseen station at 6000 carries it (0x1c) until the range
// grows past it, then the flags drop to 0x14.
TEST_F(SensorTest, TheActiveSensorLengthensTheIdentificationRange)
{
    const qiSim* unseen = Place(tPosition(6000, 0, 0), station, 1, false);
    const qiSim* visible = Place(tPosition(0, 6000, 0), station, 1, true);
    m_sensor->UpdateContacts();
    EXPECT_EQ(List().Find(unseen->ID())->m_flags, 0x1cu);
    EXPECT_EQ(List().Find(visible->ID())->m_flags, 0x94u) << "a visible station is always identified";
    qcActiveSensor* active = Fit<qcActiveSensor>("qcActiveSensor", "id_range_increase=2000\nhit_points=10\n");
    ASSERT_EQ(m_sensor->ActiveSensor(), active);
    // Efficiency scales the gain, so 0.4 reaches 5800 and falls short of 6000, while full hit
    // points reach 7000. Each change needs a tick before the update.
    active->SetHitPoints(4);
    active->TurnOn();
    active->Simulate(0.1f);
    m_sensor->UpdateContacts();
    EXPECT_EQ(List().Find(unseen->ID())->m_flags, 0x1cu) << "5000 + 0.4 x 2000";
    active->SetHitPoints(10);
    active->Simulate(0.1f);
    m_sensor->UpdateContacts();
    EXPECT_EQ(List().Find(unseen->ID())->m_flags, 0x14u);
}

// The ratio is the other ship's threat over ours, divided by the decimal logarithm of the range:
// 20 / (10 x 3) at 1000. Within a metre that divisor is dropped, leaving 20 / 10 = 2. Sims that
// are not ships get 0.
TEST_F(SensorTest, ThreatRatiosWeighTheOtherShipByRangeAndWhetherItTargetsUs)
{
    m_ship->SetProperty("threat", KcValue(10.0f));
    m_ship->SetMaxHitPoints(100);
    m_ship->SetHitPoints(100);
    qcShip* hunter = PlaceShip(tPosition(1000, 0, 0), 20);
    qcShip* close = PlaceShip(tPosition(0, 1, 0), 20);
    const qiSim* rock = Place(tPosition(0, 0, 100), vessel, 1, true);
    const qiSim* waypoint = Place(tPosition(0, 0, 50), qiSim::ST_Default, 0, true);
    m_sensor->UpdateContacts();
    EXPECT_NEAR(List().Find(hunter->ID())->m_threat, 20.0f / (10 * 3), 1e-4f);
    EXPECT_NEAR(List().Find(close->ID())->m_threat, 2.0f, 1e-4f) << "no logarithm within a metre";
    EXPECT_EQ(List().Find(rock->ID())->m_threat, 0);
    EXPECT_EQ(List().Find(waypoint->ID())->m_threat, 0);

    // The hunter needs a pilot to have a contact list. Feeding it our ship by hand as a hostile
    // contact, after PreProcess, makes it pick a target without running a sensor of its own.
    hunter->AttachPilot(new qcScriptedPilot());
    qcContact us;
    us.m_id = m_ship->ID();
    us.m_range = 1000;
    us.m_flags = 0x14;
    hunter->ContactList()->PreProcess();
    hunter->ContactList()->Process(us);
    ASSERT_NE(hunter->ContactList()->Target(), nullptr);
    m_sensor->UpdateContacts();
    // Being targeted doubles the divisor, so the ratio halves from about 0.667 to 0.333.
    EXPECT_NEAR(List().Find(hunter->ID())->m_threat, 20.0f / (10 * 2 * 3), 1e-4f) << "it targets us";

    // With no hit points left the ratio takes the largest float instead of a quotient.
    m_ship->SetHitPoints(0);
    m_sensor->UpdateContacts();
    EXPECT_EQ(List().Find(hunter->ID())->m_threat, FLT_MAX) << "nothing to lose";
}

// The low flag bits follow the feeling: 0x04 for hated, 0x02 for neutral, 0x01 for liked, each
// next to 0x10. The disposition runs the other way, 0, 2 and 4.
TEST_F(SensorTest, FeelingsGiveTheContactsDisposition)
{
    qcFaction* allies = qcFactions::Instance()->CreateFaction("allies", 3);
    m_navy->SetFeeling(allies->FactionID(), 1);
    const struct
    {
        qcFaction* m_faction;
        unsigned m_flags, m_disposition;
    } cases[] = {{m_raiders, 0x14, 0}, {allies, 0x11, 4}, {&qcFactions::Instance()->NeutralFaction(), 0x12, 2}};
    for (const auto& c : cases) {
        qiSim* sim = Place(tPosition(100, 0, 0), vessel, 1, true);
        sim->SetFaction(c.m_faction);
        const qcContact* contact = Refresh(sim);
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->m_flags, c.m_flags);
        EXPECT_EQ(contact->m_disposition, c.m_disposition);
        sim->SetKilled(true);
    }
}

// ---- Computer ----

TEST_F(SensorTest, TheComputerSaysWhyAProgramIsMissing)
{
    // 132 is 128 + 4, occlusion monitoring and the pursuit autopilot, so zoom and stealth are
    // missing.
    qcCPU* cpu = Fit<qcCPU>("qcCPU", "programs=132\n");
    const struct
    {
        bool m_working;
        qcCPU::eProgram m_program;
        bool m_result, m_installed;
        // A value of -1 means that no event may be logged. A missing stealth program is silent, a
        // missing zoom program is not.
        int m_event;
    } cases[] = {{true, qcCPU::P_PursuitAutopilot, true, true, -1},
                 {true, qcCPU::P_OcclusionMonitoring, true, true, -1},
                 {true, qcCPU::P_Zoom, false, false, qcLog::E_NoZoomProgram},
                 {true, qcCPU::P_Stealth, false, false, -1},
                 {false, qcCPU::P_PursuitAutopilot, false, true, qcLog::E_CPUOffline},
                 {false, qcCPU::P_Stealth, false, false, qcLog::E_CPUOffline}};
    for (const auto& c : cases) {
        cpu->Flags().Set(qiShipSystem::F_Destroyed, !c.m_working);
        const unsigned before = Events().Count();
        EXPECT_EQ(cpu->HasProgram(c.m_program), c.m_result) << c.m_program;
        // The ship's own test looks at the installed programs alone and still says yes while the
        // computer is destroyed.
        EXPECT_EQ(m_ship->HasProgram(c.m_program), c.m_installed) << "the plain test";
        if (c.m_event < 0) {
            EXPECT_EQ(Events().Count(), before) << c.m_program;
            continue;
        }
        // The count is asserted first, because the next line indexes the entry that was just
        // added.
        ASSERT_EQ(Events().Count(), before + 1) << c.m_program;
        EXPECT_EQ(Events()[before].m_event, c.m_event);
    }
    cpu->Flags().Set(qiShipSystem::F_Destroyed, false);
    cpu->SetProperty("programs", KcValue(0));
    const unsigned before = Events().Count();
    EXPECT_FALSE(cpu->HasProgram(qcCPU::P_PursuitAutopilot));
    ASSERT_EQ(Events().Count(), before + 1);
    EXPECT_EQ(Events()[before].m_event, qcLog::E_NoPursuitProgram);
    // Asking without a log must still give an answer. The log is created again for whatever uses
    // it after this.
    qcLog::Destroy();
    EXPECT_FALSE(cpu->HasProgram(qcCPU::P_PursuitAutopilot)) << "no log, no crash";
    qcLog::Create();
}

// Brightness is worked out from the current systems when asked. From the minimum of 0.5, stealth
// takes 0.3 and leaves 0.2; with the computer down the full 0.5 returns without a tick.
TEST_F(SensorTest, SensorsAndStealthChangeTheShipsBrightness)
{
    m_ship->SetProperty("min_brightness", KcValue(0.5f));
    qcCPU* cpu = Fit<qcCPU>("qcCPU", "programs=1024\nstealth_brightness_modifier=0.3\n");
    qcActiveSensor* active = Fit<qcActiveSensor>("qcActiveSensor", "brightness_mod=0.4\nhit_points=10\n");
    qcSensorDisruptor* disruptor = Fit<qcSensorDisruptor>("qcSensorDisruptor", "brightness_mod=-0.1\n");
    EXPECT_FLOAT_EQ(m_ship->Brightness(), 0.2f) << "stealth, the others off";
    cpu->Flags().Set(qiShipSystem::F_Destroyed);
    EXPECT_FLOAT_EQ(m_ship->Brightness(), 0.5f) << "a computer that does not work hides nothing";
    // The brightness query must not use the computer's logging test, or it would report the
    // computer as offline.
    EXPECT_EQ(Events().Count(), 0u) << "and says nothing";
    active->TurnOn();
    // The active sensor adds 0.4 x 0.5 = 0.2, giving 0.7. The disruptor's -0.1 then counts as soon
    // as it is turned on.
    active->SetHitPoints(5);
    active->Simulate(0.1f);
    EXPECT_FLOAT_EQ(m_ship->Brightness(), 0.7f) << "half efficiency";
    disruptor->TurnOn();
    EXPECT_FLOAT_EQ(m_ship->Brightness(), 0.6f);
    m_ship->AddHeat(2500);
    EXPECT_FLOAT_EQ(m_ship->Brightness(), 1.0f) << "hot";
    m_ship->ResetHeat();
    cpu->Flags().Clear(qiShipSystem::F_Destroyed);
    // A modifier of 2 would take 0.6 down to -1.4; the result stops at 0.
    cpu->SetProperty("stealth_brightness_modifier", KcValue(2.0f));
    EXPECT_FLOAT_EQ(m_ship->Brightness(), 0.0f) << "stealthy";
}
}  // namespace
