// Ships: their class, their systems, their pilots and how they fly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "CoreTesting.h"
#include "engine/app/ForceFeedback.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Registry.h"
#include "game/ScriptedPilot.h"
#include "game/core/CountedFeedback.h"
#include "game/player/PlayerLDA.h"
#include "game/systems/Autorepair.h"
#include "game/systems/CPU.h"
#include "game/systems/Cannon.h"
#include "game/systems/Capacitor.h"
#include "game/systems/Crew.h"
#include "game/systems/DockPort.h"
#include "game/systems/Drive.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/Reactor.h"
#include "game/systems/Sensor.h"
#include "game/systems/Thrusters.h"

namespace
{
// Vectors here are compared axis by axis: x is lateral and pitch, y is vertical and yaw, z is
// forward and roll.
typedef KcGenericVector<float> tVector;

// A ship of 1 tonne whose thrust limits are its accelerations, (10, 20, 40).
const char* const test_ship = "width=10\nheight=5\nlength=20\nacceleration=(10,20,40)\nspeed=(100,100,400)\n"
                              "pitch_accel=90\nyaw_accel=45\nroll_accel=180\n"
                              "pitch_rate=90\nyaw_rate=180\nroll_rate=360\nhit_points=100\n";
// The one step length handed to Think, Fly and Simulate when a test drives a ship by hand. The
// flight by ticks uses the world's own DeltaTime instead.
constexpr float dt = 0.1f;

TEST(ShipClass, IsAThrusterSimWithTwelvePropertiesSevenOfThemClassWide)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qcShip");
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsAbstract());
    EXPECT_EQ(record->BaseClass()->Name(), KcString("qiThrusterSim"));
    ASSERT_EQ(record->PropertyCount(), 12u);
    // Properties 0 to 4 belong to each ship and 5 to 11 to the class, so a new per-ship property
    // must be registered ahead of the class-wide ones or the split at 5 moves.
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(record->IsPropertyStatic(i), i >= 5) << i;
    // The table is indexed by sim type and shared by all ships, so a change made through one
    // ship's class-wide property would show here too.
    EXPECT_TRUE(qcShip::m_should_avoid[qiSim::T_LagrangePoint]);
    EXPECT_TRUE(qcShip::m_should_avoid[qiSim::T_Asteroid]);
    EXPECT_TRUE(qcShip::m_should_avoid[qiSim::T_Alien]);
    EXPECT_FALSE(qcShip::m_should_avoid[qiSim::T_Waypoint]);
    EXPECT_FALSE(qcShip::m_should_avoid[qiSim::T_Dolly]);
    EXPECT_FALSE(qcShip::m_should_avoid[qiSim::T_PowerUp]);
}

// The sample universe's templates in a folder of their own.
class ShipTemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copying the content lets a test write templates of its own next to the samples, as the
        // derived ship's test does, without touching the source folder.
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // Dropping the cache makes the next Create read from this folder rather than reuse what an
        // earlier test loaded. It also matters for the rumble tests, which start by expecting that
        // no effect is alive.
        KiSim::DestroyCache();
    }
    void TearDown() override { KiSim::DestroyCache(); }

    // The result is null both when nothing is created and when the sim is not a qcShip, so callers
    // check it before use. They also take ownership, with a unique_ptr or by adding the ship to a
    // world.
    static qcShip* Make(const char* url) { return dynamic_cast<qcShip*>(KiSim::Create(url)); }

    GameSession m_session;
    KcTemplateFolder m_templates;
};

TEST_F(ShipTemplatesTest, TheFighterLoadsWithAutorepairFirstItsReactorNextAndTheRestByPriority)
{
    std::unique_ptr<qcShip> fighter(Make("ini:/sims/ships/player_fighter"));
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter->Type(), qiSim::T_Fighter);
    EXPECT_FLOAT_EQ(fighter->MinimumBrightness(), 0.2f) << "the lower of the two brightnesses";
    EXPECT_FLOAT_EQ(fighter->Threat(), 10.0f);
    EXPECT_EQ(fighter->CargoSpace(), 4);
    const KiSim::tSubsimArray& subsims = fighter->SubsimArray();
    ASSERT_EQ(subsims.Count(), 16u);
    ASSERT_NE(fighter->Autorepair(), nullptr);
    EXPECT_EQ(subsims[0], fighter->Autorepair());
    EXPECT_EQ(subsims[1], fighter->Reactor());
    for (unsigned i = 0; i < subsims.Count(); ++i) {
        // This check on each entry is also what makes the static_cast of the previous entry below
        // valid.
        const qiShipSystem* system = dynamic_cast<const qiShipSystem*>(subsims[i]);
        ASSERT_NE(system, nullptr) << i;
        EXPECT_EQ(system->Ship(), fighter.get()) << "connected: " << i;
        // Entries 0 and 1 hold their places whatever their priority. Entry 2 is the first one
        // placed by priority, so the first pair that can be compared is 3 against 2.
        if (i > 2) {
            EXPECT_LE(system->Priority(), static_cast<const qiShipSystem*>(subsims[i - 1])->Priority()) << i;
        }
    }
    ASSERT_NE(fighter->Thrusters(), nullptr);
    ASSERT_NE(fighter->Drive(), nullptr);
    ASSERT_NE(fighter->CPU(), nullptr);
    ASSERT_NE(fighter->LDSDrive(), nullptr);
    EXPECT_EQ(fighter->LDSDrive()->MaximumSpeed(), 20000.0f);
    ASSERT_NE(fighter->CapsuleDrive(), nullptr);
    EXPECT_TRUE(fighter->HasProgram(qcCPU::P_EngineManagement));
    ASSERT_NE(fighter->Sensor(), nullptr);
    ASSERT_NE(fighter->ActiveSensor(), nullptr);
    EXPECT_EQ(fighter->Sensor()->ActiveSensor(), fighter->ActiveSensor());
    EXPECT_FALSE(fighter->ActiveSensor()->IsOn()) << "until the pilot switches it on";
    // The ship has no accessor used for the deflector, so the list is searched, and the loop stops
    // at the first match.
    const qcPlayerLDA* lda = nullptr;
    for (unsigned i = 0; i < subsims.Count() && !lda; ++i)
        lda = dynamic_cast<const qcPlayerLDA*>(subsims[i]);
    ASSERT_NE(lda, nullptr) << "the deflector field";
    EXPECT_GT(lda->Capacity(), 0);
    EXPECT_GT(lda->Property("shield_energy_cost").Float(), 0);
    ASSERT_EQ(fighter->DockPortCount(), 1u) << "the hatch";
    EXPECT_EQ(fighter->DockPorts().Current()->Position(), KcGenericVector<float>(0, 0, 7.5f)) << "on the nose";

    // A slot copied as a bare pointer would still point into the original ship. The checks compare
    // the copy's slots with the copy's own list, and its reactor's ship with the copy itself, to
    // show that the links were made anew.
    std::unique_ptr<qcShip> copy(static_cast<qcShip*>(fighter->Clone()));
    ASSERT_EQ(copy->SubsimArray().Count(), 16u);
    EXPECT_EQ(copy->SubsimArray()[0], copy->Autorepair()) << "a copy finds its own systems";
    EXPECT_EQ(copy->SubsimArray()[1], copy->Reactor());
    EXPECT_EQ(copy->Reactor()->Ship(), copy.get());
    EXPECT_EQ(copy->Sensor()->ActiveSensor(), copy->ActiveSensor()) << "linked to its own active sensor";
    EXPECT_FLOAT_EQ(copy->Threat(), 10.0f);
}

TEST_F(ShipTemplatesTest, TheHitLDSAndMissileRumblesAreForceFeedbackEffects)
{
    for (const char* url : {"ini:\\forcefeedback\\hit", "ini:\\forcefeedback\\lds", "ini:\\forcefeedback\\missile"}) {
        std::unique_ptr<KcForceFeedback> effect(KcForceFeedback::Create(url));
        ASSERT_NE(effect, nullptr) << url;
        EXPECT_FALSE(effect->m_url.IsEmpty()) << url;
    }
}

// The hit rumble is shared by the sims alive, copies too: made with the
// first, freed with the last, and made again for the next.
TEST_F(ShipTemplatesTest, TheHitRumbleLivesWhileAnySimDoes)
{
    // The using-declaration makes the inherited HitEffect callable from the test. The struct is
    // never instantiated, so it adds no live sim that would keep the effect.
    struct cSim : qiSim
    {
        using qiSim::HitEffect;
    };
    ASSERT_EQ(cSim::HitEffect(), nullptr);
    std::unique_ptr<qiSim> first = std::make_unique<qiSim>();
    KcForceFeedback* const effect = cSim::HitEffect();
    ASSERT_NE(effect, nullptr);
    // The clone has to count as a holder of its own. With the original gone the number alive drops
    // from 2 to 1, and the same effect must remain; only the second reset brings it to 0.
    std::unique_ptr<KcObject> copy(first->Clone());
    first.reset();
    EXPECT_EQ(cSim::HitEffect(), effect);
    copy.reset();
    EXPECT_EQ(cSim::HitEffect(), nullptr);
    // A named object rather than a temporary, because the effect has to have a holder until the
    // checks below are done.
    const qiSim next;
    ASSERT_NE(cSim::HitEffect(), nullptr);
    EXPECT_FALSE(cSim::HitEffect()->m_url.IsEmpty());
}

// The shot rumble likewise lives while any cannon does, the ones in the
// subsim cache's templates too.
TEST_F(ShipTemplatesTest, TheCannonRumbleLivesWhileAnyCannonDoes)
{
    // As with the sim, this only opens up access to the inherited Feedback and is never
    // instantiated.
    struct cCannon : qcCannon
    {
        using qcCannon::Feedback;
    };
    ASSERT_EQ(cCannon::Feedback(), nullptr);
    std::unique_ptr<qcCannon> first = std::make_unique<qcCannon>();
    KcForceFeedback* const effect = cCannon::Feedback();
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->m_url.IsEmpty());
    std::unique_ptr<KcObject> copy(first->Clone());
    first.reset();
    EXPECT_EQ(cCannon::Feedback(), effect);
    copy.reset();
    EXPECT_EQ(cCannon::Feedback(), nullptr);
    const qcCannon next;
    EXPECT_NE(cCannon::Feedback(), nullptr);
}

// The rumbles of the cannon, the LDS drive, the magazine and the beam
// projector are each held by the systems of their class alive: made with the
// first, freed with the last (a release too many is harmless), made again
// for the next; a template that makes no effect leaves none.
TEST_F(ShipTemplatesTest, ACountedRumbleLivesWhileAnyOfItsHoldersDoes)
{
    for (const char* url : {"ini:\\forcefeedback\\cannon", "ini:\\forcefeedback\\lds", "ini:\\forcefeedback\\missile",
                            "ini:/forcefeedback/beam"}) {
        // Constructing the holder only notes the template. The effect is made by the first
        // Acquire, so a holder at rest has none.
        qcCountedFeedback rumble(url);
        EXPECT_EQ(rumble.Effect(), nullptr) << url;
        rumble.Acquire();
        KcForceFeedback* const effect = rumble.Effect();
        ASSERT_NE(effect, nullptr) << url;
        EXPECT_FALSE(effect->m_url.IsEmpty()) << url;
        // The count goes 1, 2, 1 here, so the effect must be the very same object afterwards. The
        // next Release takes it to 0 and frees it.
        rumble.Acquire();
        rumble.Release();
        EXPECT_EQ(rumble.Effect(), effect) << url;
        rumble.Release();
        EXPECT_EQ(rumble.Effect(), nullptr) << url;
        // This is the release too many. The Acquire that follows must still make an effect, which
        // shows that the count stopped at 0 and did not go below it or wrap round.
        rumble.Release();
        EXPECT_EQ(rumble.Effect(), nullptr) << url;
        rumble.Acquire();
        EXPECT_NE(rumble.Effect(), nullptr) << url;
        rumble.Release();
    }
    // Acquire has to cope with a template that yields nothing, and the matching Release with
    // having no effect to free.
    qcCountedFeedback missing("ini:/forcefeedback/none");
    missing.Acquire();
    EXPECT_EQ(missing.Effect(), nullptr);
    missing.Release();
}

TEST_F(ShipTemplatesTest, TheFighterCarriesALauncherAndFullMagazinesOfSeekersAndFlares)
{
    std::unique_ptr<qcShip> fighter(Make("ini:/sims/ships/player_fighter"));
    ASSERT_NE(fighter, nullptr);
    unsigned launchers = 0;
    const qcMissileMagazine* seekers = nullptr;
    const qcCounterMeasureMagazine* flares = nullptr;
    for (KiSim::tSubsimIterator it = fighter->Subsims(); !it.IsDone(); it.Next()) {
        launchers += dynamic_cast<const qcMissileLauncher*>(it.Current()) ? 1 : 0;
        if (const qcMissileMagazine* magazine = dynamic_cast<const qcMissileMagazine*>(it.Current()))
            seekers = magazine;
        if (const qcCounterMeasureMagazine* magazine = dynamic_cast<const qcCounterMeasureMagazine*>(it.Current()))
            flares = magazine;
    }
    EXPECT_EQ(launchers, 1u);
    // The casts give both pointers one common type, which a braced list in a range-for needs. A
    // null stays null through them and is caught by the first check in the loop, which ends the
    // test before the pointers are used further down.
    for (const qcMagazine* magazine :
         {static_cast<const qcMagazine*>(seekers), static_cast<const qcMagazine*>(flares)}) {
        ASSERT_NE(magazine, nullptr);
        EXPECT_GT(magazine->MaxAmmoCount(), 0u) << magazine->Name();
        // The current count is signed and the maximum unsigned, hence the cast for the comparison.
        EXPECT_EQ(magazine->AmmoCount(), static_cast<int>(magazine->MaxAmmoCount())) << magazine->Name();
        EXPECT_GT(magazine->RefireDelay(), 0) << magazine->Name();
        EXPECT_FALSE(magazine->IsAllowedInLDS()) << magazine->Name();
    }
    EXPECT_EQ(seekers->ProjectileTemplate(), KcString("ini:/sims/munitions/seeker"));
    EXPECT_EQ(flares->ProjectileTemplate(), KcString("ini:/sims/munitions/flare"));
}

// Priorities exist only on ship systems, so the list can be put in order only when each entry is
// one. With a null or a plain subsim among them the parts stay in the order they were added, yet
// the slots are still filled and the systems connected.
TEST(ShipSystems, ANullOrForeignSubsimKeepsTheOrderButTheSystemsAreFound)
{
    for (const bool null_entry : {true, false}) {
        qcShip ship;
        qcLDSDrive* lds = new qcLDSDrive();
        ship.AddSubsim(lds);
        KcSubsim* foreign = null_entry ? nullptr : new KcSubsim();
        // The entry goes straight into the array, past AddSubsim, so that no set-up runs for it.
        // It is the reactor's AddSubsim below that first has to deal with it.
        ship.SubsimArray().Add(foreign);
        qcReactor* reactor = new qcReactor();
        ship.AddSubsim(reactor);
        ASSERT_EQ(ship.SubsimArray().Count(), 3u);
        EXPECT_EQ(ship.SubsimArray()[0], lds);
        EXPECT_EQ(ship.SubsimArray()[1], foreign);
        EXPECT_EQ(ship.SubsimArray()[2], reactor);
        EXPECT_EQ(ship.Reactor(), reactor);
        EXPECT_EQ(reactor->Ship(), &ship);
        // Taken out of the array before it is deleted, so the set-up for the next part never meets
        // a dangling pointer. The removal itself, again past the ship, reorders nothing; the
        // thrusters' AddSubsim does.
        ship.SubsimArray().RemoveAt(1);
        delete foreign;
        ship.AddSubsim(new qcThrusters());
        ASSERT_EQ(ship.SubsimArray().Count(), 3u);
        EXPECT_EQ(ship.SubsimArray()[0], reactor) << "once all are systems, the reactor leads";
        EXPECT_EQ(ship.SubsimArray()[1], ship.Thrusters());
        EXPECT_EQ(ship.SubsimArray()[2], lds);
    }
}

// A capsule drive is a capacitor, but a plain capacitor is no capsule drive.
TEST(ShipSystems, TheFirstCapsuleDriveIsKeptAndAPlainCapacitorIsNot)
{
    qcShip ship;
    ship.AddSubsim(new qcCapacitor());
    EXPECT_EQ(ship.CapsuleDrive(), nullptr);
    qcCapsuleDrive* first = new qcCapsuleDrive();
    ship.AddSubsim(first);
    // The second drive joins the list but must not replace the one already in the slot.
    ship.AddSubsim(new qcCapsuleDrive());
    EXPECT_EQ(ship.CapsuleDrive(), first);
    std::unique_ptr<qcShip> copy(static_cast<qcShip*>(ship.Clone()));
    ASSERT_NE(copy->CapsuleDrive(), nullptr);
    EXPECT_NE(copy->CapsuleDrive(), first) << "a copy keeps its own";
}

TEST_F(ShipTemplatesTest, AnAIPilotGivesAShipWithoutThrustersAStandInBehindItsCentre)
{
    std::unique_ptr<qcShip> drone(Make("ini:/sims/ships/drone"));
    ASSERT_NE(drone, nullptr);
    ASSERT_EQ(drone->Thrusters(), nullptr);
    // Read before the pilot is attached, because an AI pilot makes the ship report other limits.
    // The value is needed again at the end to show that detaching restores them.
    const tVector own_thrust = drone->MaxThrust();
    bool deleted = false;
    qcScriptedPilot* pilot = new qcScriptedPilot();
    // The pilot reports its own deletion through this flag. After DetachPilot the pilot pointer
    // dangles, so the flag is the only way left to check it.
    pilot->m_p_deleted = &deleted;
    drone->AttachPilot(pilot);
    EXPECT_EQ(pilot->Ship(), drone.get());
    EXPECT_EQ(drone->AIPilot(), pilot);
    KiSim::tSubsimIterator it = drone->Subsim(KcString("system_thrusters"));
    ASSERT_FALSE(it.IsDone());
    const qiShipSystem* stand_in = dynamic_cast<const qiShipSystem*>(it.Current());
    ASSERT_NE(stand_in, nullptr);
    EXPECT_EQ(stand_in->Ship(), drone.get());
    // That is 22.5 behind the centre along the ship's z axis.
    EXPECT_EQ(stand_in->Position(), tVector(0, 0, -0.45f * 50));
    EXPECT_FLOAT_EQ(stand_in->MaxHitPoints(), 30.0f);
    EXPECT_FLOAT_EQ(stand_in->HitPoints(), 30.0f);
    EXPECT_FLOAT_EQ(stand_in->Property("repair_rate").Float(), 0.3f);
    EXPECT_EQ(drone->Thrusters(), nullptr) << "it only stands in as a target";
    EXPECT_EQ(drone->SubsimArray()[0], drone->Autorepair());
    EXPECT_EQ(drone->SubsimArray()[1], drone->Reactor());
    // The drone's own limits differ between the axes, as the networked copy below shows, so equal
    // x and z mean that the AI's limits have replaced them.
    EXPECT_EQ(drone->MaxThrust().x, drone->MaxThrust().z) << "the AI's even thrust";
    EXPECT_GT(drone->MaxThrust().z, own_thrust.z);

    drone->DetachPilot();
    EXPECT_TRUE(deleted) << "the ship owns its AI pilot";
    EXPECT_EQ(drone->Pilot(), nullptr);
    EXPECT_EQ(drone->MaxThrust(), own_thrust);
}

TEST_F(ShipTemplatesTest, NoStandInForThePlayerACopyInTheNetworkOrADerivedShip)
{
    std::unique_ptr<qcShip> flown(Make("ini:/sims/ships/drone"));
    ASSERT_NE(flown, nullptr);
    // The player's pilot is a single shared object. It is lent to the ship, does not count as an
    // AI pilot, and brings the contact list and the always-interesting flag with it; detaching has
    // to undo both.
    flown->AttachPilot(qcPlayerPilot::Instance());
    EXPECT_EQ(flown->AIPilot(), nullptr);
    EXPECT_TRUE(flown->IsSimFlagSet(KiSim::sim_always_interesting));
    EXPECT_EQ(qcPlayerContactList::Instance()->Owner(), flown.get());
    flown->DetachPilot();
    EXPECT_FALSE(flown->IsSimFlagSet(KiSim::sim_always_interesting));
    EXPECT_EQ(qcPlayerContactList::Instance()->Owner(), nullptr);
    EXPECT_NE(qcPlayerPilot::Instance(), nullptr) << "the player's pilot is not the ship's to delete";

    std::unique_ptr<qcShip> copy(Make("ini:/sims/ships/drone"));
    copy->SetNetRole(KiSim::net_role_client_copy);
    copy->AttachPilot(new qcScriptedPilot());
    EXPECT_NE(copy->MaxThrust().x, copy->MaxThrust().z) << "no AI thrust in a copy";

    m_templates.WriteTemplate("sims/derived", SimTemplate("qcTestShip", test_ship));
    std::unique_ptr<qcShip> derived(Make("ini:/sims/derived"));
    ASSERT_NE(derived, nullptr);
    derived->AttachPilot(new qcScriptedPilot());
    for (const qcShip* ship : {flown.get(), copy.get(), derived.get()})
        EXPECT_TRUE(const_cast<qcShip*>(ship)->Subsim(KcString("system_thrusters")).IsDone());
}

// ---- Plain state ----

TEST(ShipState, BrightnessFollowsTheReactorAndTheHeatUnlessItCameOverTheNetwork)
{
    // Worked through for a local ship: 0.4 without a reactor; 0.4 * 0.5 = 0.2 with the reactor at
    // half output; plus 0.2 from heat gives 0.4; far more heat is capped at 1. The 0.9 set by hand
    // plays no part until the role says that the value came from elsewhere.
    qcShip ship;
    ship.SetProperty("min_brightness", KcValue(0.4f));
    ship.SetBrightness(0.9f);
    EXPECT_FLOAT_EQ(ship.Brightness(), 0.4f) << "the thrusters add nothing";
    KcTemplateFolder templates;
    // With no ramp-up time a single Simulate brings the output to what the reactor's health
    // allows, so 5 of 10 hit points give exactly half.
    const KcString url = templates.WriteTemplate(
        "subsims/reactor", SimTemplate("qcReactor", "output_power=10\nramp_up_time=0\nhit_points=10\n"));
    qcReactor* reactor = dynamic_cast<qcReactor*>(KcSubsim::Create(url));
    ASSERT_NE(reactor, nullptr);
    ship.AddSubsim(reactor);
    EXPECT_FLOAT_EQ(ship.Brightness(), 0.4f) << "a reactor that never ran counts as full";
    reactor->SetHitPoints(5);
    reactor->Simulate(dt);
    ASSERT_FLOAT_EQ(reactor->Output(), 0.5f * reactor->NominalOutput());
    EXPECT_FLOAT_EQ(ship.Brightness(), 0.2f);
    ship.AddHeat(250);
    EXPECT_FLOAT_EQ(ship.Brightness(), 0.4f) << "half the damage threshold adds 0.2";
    ship.AddExternalHeat(5000);
    EXPECT_EQ(ship.Brightness(), 1.0f);
    // In both roles the value set at the start is returned as it is, in spite of the hot, damaged
    // ship.
    for (const KiSim::eNetRole role : {KiSim::net_role_proxy, KiSim::net_role_client_copy}) {
        ship.SetNetRole(role);
        EXPECT_FLOAT_EQ(ship.Brightness(), 0.9f) << role;
    }
}

TEST(ShipState, LinkingNeedsItsHardwareAndFiringIsRemembered)
{
    qcShip ship;
    const qcShip::eLinkingMode linked = static_cast<qcShip::eLinkingMode>(1);
    // Without the hardware the request is dropped, not stored: the mode is still unlinked and has
    // to be asked for again once the hardware is there.
    ship.SetWeaponLinkMode(linked);
    EXPECT_EQ(ship.WeaponLinkingMode(), qcShip::LM_Unlinked);
    ship.SetWeaponLinkingHardware(true);
    ship.SetWeaponLinkMode(linked);
    EXPECT_EQ(ship.WeaponLinkingMode(), linked);
    EXPECT_FALSE(ship.HasFired(false));
    ship.SetLastFireTarget(42);
    // Passing true reads the value and clears it, passing false only reads. The shot and its
    // target are cleared separately, so the target is still 42 after the shot has been taken, and
    // reads 0 once it has been taken itself.
    EXPECT_TRUE(ship.HasFired(true));
    EXPECT_FALSE(ship.HasFired(false));
    EXPECT_EQ(ship.LastFireTarget(true), 42u);
    EXPECT_EQ(ship.LastFireTarget(false), 0u);
}

// ---- Think ----

struct sQuantiseCase
{
    KiSim::eNetRole role;
    float demand;
    float expected;
};

// Each demand is scaled by 127 and cut towards zero, not rounded: 0.999 * 127 = 126.87 becomes
// 126, and 0.5 * 127 = 63.5 becomes 63. Cutting the same way on both sides keeps left and right
// symmetrical, and a full demand of 1 survives unchanged. Ships in the local role skip the step.
TEST(ShipThink, TheOwnedCopyOfAClientSendsTurnDemandsIn127thSteps)
{
    const sQuantiseCase cases[] = {
        {KiSim::net_role_client_owned, 0.999f, 126.0f / 127},
        {KiSim::net_role_client_owned, -0.999f, -126.0f / 127},
        {KiSim::net_role_client_owned, 1.0f, 1.0f},
        {KiSim::net_role_client_owned, 0.5f, 63.0f / 127},
        {KiSim::net_role_local, 0.999f, 0.999f},
    };
    for (const sQuantiseCase& c : cases) {
        qcShip ship;
        ship.SetNetRole(c.role);
        qcScriptedPilot* pilot = new qcScriptedPilot();
        // The angles go in as yaw, pitch, roll. The pitch has the opposite sign, so each case
        // tests both directions and would show two axes being swapped.
        pilot->m_yoke.m_turn = qcEuler(c.demand, -c.demand, c.demand);
        pilot->m_yoke.m_throttle = 0.999f;
        pilot->m_yoke.m_undock = true;
        ship.AttachPilot(pilot);
        ship.Think(dt);
        // Think asks the pilot exactly once and then takes over its demands as the ship's own
        // yoke.
        EXPECT_EQ(pilot->m_thoughts, 1u);
        EXPECT_NEAR(ship.Yoke().m_turn.Yaw(), c.expected, 1e-6f) << c.demand;
        EXPECT_NEAR(ship.Yoke().m_turn.Pitch(), -c.expected, 1e-6f) << c.demand;
        EXPECT_NEAR(ship.Yoke().m_turn.Roll(), c.expected, 1e-6f) << c.demand;
        EXPECT_EQ(ship.Yoke().m_throttle, 0.999f) << "only the turn";
        EXPECT_TRUE(ship.Yoke().m_undock);
    }
}

TEST(ShipThink, DriftingOrPilotlessShipsClearTheirDemandsButProxiesKeepWhatCame)
{
    // No pilot is attached, so whatever the yoke holds was put there from outside. A local ship
    // drops it at the first Think; the two remote roles keep it, as it stands for what arrived
    // over the network, until the ship drifts.
    for (const KiSim::eNetRole role : {KiSim::net_role_local, KiSim::net_role_proxy, KiSim::net_role_client_copy}) {
        qcShip ship;
        ship.SetNetRole(role);
        ship.Yoke().m_throttle = 0.5f;
        ship.Yoke().m_direct_mode = 1;
        ship.Yoke().m_third_flag = true;
        ship.Think(dt);
        const float kept = role == KiSim::net_role_local ? 0.0f : 0.5f;
        EXPECT_EQ(ship.Yoke().m_throttle, kept) << role;
        ship.EnableDrift(true);
        ship.Think(dt);
        EXPECT_EQ(ship.Yoke().m_throttle, 0.0f) << role;
        EXPECT_EQ(ship.Yoke().m_direct_mode, 0u) << role;
        EXPECT_TRUE(ship.Yoke().m_third_flag) << "the flags stay";
    }
}

// ---- Thrust ----

class ShipFlightTest : public TemplateSimTest
{
protected:
    void TearDown() override
    {
        // The balance is static and so shared by all systems. Putting it back to even thirds keeps
        // the test that shifts it from changing the thrust in those that run later.
        TemplateSimTest::TearDown();
        qiShipSystem::SetTRIPosition(1.0f / 3, 1.0f / 3, 1.0f / 3);
    }

    qcTestShip* Ship()
    {
        // Load hands over a unique_ptr; the release passes the ship on to the world, which keeps
        // it from then on. A failed load returns null without troubling the world, and the tests
        // assert on that.
        qcTestShip* ship = Load<qcTestShip>("qcTestShip", test_ship).release();
        return ship ? m_world.Add(ship) : nullptr;
    }

    GameSession m_session;
    GameWorld m_world;
};

enum ePilotKind
{
    PK_Player,
    PK_AI
};

// One yoke and speed, and the force they should give. With direct mode 0 the direct thrust only
// bounds what the throttle asks for: a positive value is a floor, a negative one a ceiling. With a
// non-zero mode it is the forward force itself.
struct sThrustCase
{
    const char* name;
    ePilotKind pilot;
    float throttle;
    float lateral;
    float vertical;
    float direct_thrust;
    unsigned direct_mode;
    float forward_speed;
    // As shares of the thrust limit the pilot flies with.
    tVector expected;
};

TEST_F(ShipFlightTest, TheYokeBecomesForceWithinTheLimitsAndTheHandRules)
{
    // By hand, reverse and downward thrust reach only half the limit, while left, up and direct
    // thrust reach all of it; an AI gets full reverse. At a speed of 400 with the throttle at 0 an
    // AI brakes with -1, but a direct thrust of 1 lifts that to +1. At full throttle a direct
    // thrust of -0.5 pulls the force down to -0.5.
    const sThrustCase cases[] = {
        {"hand throttle 0.5", PK_Player, 0.5f, 0, 0, 0, 0, 0, tVector(0, 0, 0.6f)},
        {"hand reverse", PK_Player, -1, 0, 0, 0, 0, 0, tVector(0, 0, -0.5f)},
        {"hand down, left", PK_Player, 0, -1, -1, 0, 0, 0, tVector(-1, -0.5f, 0)},
        {"hand up", PK_Player, 0, 0, 1, 0, 0, 0, tVector(0, 1, 0)},
        {"hand braking direct", PK_Player, 0, 0, 0, 1, 1, 0, tVector(0, 0, 1)},
        {"AI throttle 0.5", PK_AI, 0.5f, 0, 0, 0, 0, 0, tVector(0, 0, 1)},
        {"AI reverse", PK_AI, -1, 0, 0, 0, 0, 0, tVector(0, 0, -1)},
        {"floor over braking", PK_AI, 0, 0, 0, 1, 0, 400, tVector(0, 0, 1)},
        {"braking without floor", PK_AI, 0, 0, 0, 0, 0, 400, tVector(0, 0, -1)},
        {"direct mode", PK_AI, 1, 0, 0, 0.25f, 1, 400, tVector(0, 0, 0.25f)},
        {"backward ceiling", PK_AI, 1, 0, 0, -0.5f, 0, 0, tVector(0, 0, -0.5f)},
    };
    for (const sThrustCase& c : cases) {
        qcTestShip* ship = Ship();
        ASSERT_NE(ship, nullptr);
        qiPilot::sYoke yoke;
        yoke.m_throttle = c.throttle;
        yoke.m_lateral = c.lateral;
        yoke.m_vertical = c.vertical;
        yoke.m_direct_thrust = c.direct_thrust;
        yoke.m_direct_mode = c.direct_mode;
        if (c.pilot == PK_Player) {
            // The player's pilot outlives each case and keeps its yoke, so a complete new one is
            // set before it is attached.
            qcPlayerPilot::Instance()->SetYoke(yoke);
            ship->AttachPilot(qcPlayerPilot::Instance());
        } else {
            qcScriptedPilot* pilot = new qcScriptedPilot();
            pilot->m_yoke = yoke;
            ship->AttachPilot(pilot);
        }
        ship->SetVelocity(tVector(0, 0, c.forward_speed));
        // Think has to come first: it moves the pilot's demands into the ship's yoke, and Fly
        // turns that yoke into force.
        ship->Think(dt);
        ship->Fly(dt);
        // Read only now, after the pilot was attached, because an AI pilot flies with other limits
        // than the template's.
        const tVector limit = ship->MaxThrust();
        const tVector& force = ship->AppliedForce();
        EXPECT_NEAR(force.x, c.expected.x * limit.x, 1e-4f) << c.name;
        EXPECT_NEAR(force.y, c.expected.y * limit.y, 1e-4f) << c.name;
        EXPECT_NEAR(force.z, c.expected.z * limit.z, 1e-4f) << c.name;
        // The ships stay in the world after their case, so the shared player's pilot has to leave
        // this one before it is attached to the next.
        ship->DetachPilot();
    }
}

TEST_F(ShipFlightTest, TheHandLimitsFollowThePropulsionBalance)
{
    qcTestShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    ship->AddSubsim(new qcDrive());
    ship->AddSubsim(new qcThrusters());
    // The whole balance goes to the share that drive and thrusters both draw on, which raises each
    // of them to a weight of 1.5. Forward force then tops out at 1.5 * 40 = 60, and yaw torque
    // rises by the same factor.
    qiShipSystem::SetTRIPosition(1, 0, 0);
    qiPilot::sYoke yoke;
    yoke.m_direct_mode = 1;
    yoke.m_direct_thrust = 1;
    yoke.m_turn = qcEuler(1, 0, 0);
    qcPlayerPilot::Instance()->SetYoke(yoke);
    ship->AttachPilot(qcPlayerPilot::Instance());
    ship->Think(dt);
    ship->Fly(dt);
    EXPECT_NEAR(ship->AppliedForce().z, 1.5f * 40, 1e-3f) << "the drive's weight at full propulsion";
    EXPECT_NEAR(ship->AppliedTorque().y, 1.5f * ship->MaxTorque().y, 1e-3f) << "the thrusters' weight";
}

TEST_F(ShipFlightTest, WarmingUpForLDSTheShipTurnsButIsNotPushed)
{
    qcTestShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    qcLDSDrive* drive = new qcLDSDrive();
    ship->AddSubsim(drive);
    qcScriptedPilot* pilot = new qcScriptedPilot();
    pilot->m_yoke.m_turn = qcEuler(1, 0, 0);
    pilot->m_yoke.m_throttle = 1;
    ship->AttachPilot(pilot);
    // One Think is enough for all three states below: the demands stay in the ship's yoke, and
    // each Fly reads them anew under the state just set.
    ship->Think(dt);
    for (const qcLDSDrive::eState state : {qcLDSDrive::S_WarmingUp, qcLDSDrive::S_Running}) {
        drive->SetState(state);
        ship->Fly(dt);
        EXPECT_EQ(ship->AppliedForce(), tVector(0, 0, 0)) << state;
        EXPECT_GT(ship->AppliedTorque().y, 0.0f) << state;
    }
    drive->SetState(qcLDSDrive::S_Off);
    ship->Fly(dt);
    EXPECT_GT(ship->AppliedForce().z, 0.0f);
}

// The health of the two systems and what is left of a full burn. When a drive is fitted it alone
// decides the forces; without one the thrusters do. Torque depends on the thrusters only and is
// complete when none are fitted.
struct sEfficiencyCase
{
    // Below 0 for a system that is not fitted.
    float thrusters;
    float drive;
    // Shares left of pitch, yaw and roll torque, and of lateral, vertical
    // and forward force.
    tVector torque;
    tVector force;
};

float Channel(const KiSceneNode& avatar, const char* name)
{
    return avatar.ChannelValue(KcMapKey<KcString>(KcString(name)));
}

qiShipSystem* FitAtHealth(qcShip& ship, qiShipSystem* system, float health)
{
    // The maximum comes first so that the hit points set next are a true share of it. The one
    // Simulate at the end makes the system work out its efficiency from that health before any
    // thrust is applied.
    system->SetProperty("max_hit_points", KcValue(100.0f));
    system->SetHitPoints(100 * health);
    ship.AddSubsim(system);
    system->Simulate(dt);
    return system;
}

TEST_F(ShipFlightTest, FailingThrustersLoseRollThenYawThenPitchAndTheDriveForwardThenLateral)
{
    // The shares fit three bands, each 0.1875 of health wide: 0.625 to 0.8125 for roll and
    // forward, 0.4375 to 0.625 for yaw and lateral, 0.25 to 0.4375 for pitch and vertical. A drive
    // at 0.71875 gives (0.71875 - 0.625) / 0.1875 = 0.5 of the forward force, and thrusters at 0.5
    // give (0.5 - 0.4375) / 0.1875 = 1/3 of yaw. In the fourth case the thrusters alone would
    // leave vertical force, but the drive at 0.25 rules and leaves none.
    const sEfficiencyCase cases[] = {
        {0.5f, -1, tVector(1, 1.0f / 3, 0), tVector(1.0f / 3, 1, 0)},
        {0.5f, 1, tVector(1, 1.0f / 3, 0), tVector(1, 1, 1)},
        {-1, 0.71875f, tVector(1, 1, 1), tVector(1, 1, 0.5f)},
        {0.34375f, 0.25f, tVector(0.5f, 0, 0), tVector(0, 0, 0)},
        {0.4375f, -1, tVector(1, 0, 0), tVector(0, 1, 0)},
        {0.15625f, -1, tVector(0, 0, 0), tVector(0, 0, 0)},
        {1, 0.8125f, tVector(1, 1, 1), tVector(1, 1, 1)},
        {-1, 0.3125f, tVector(1, 1, 1), tVector(0, 1.0f / 3, 0)},
    };
    for (const sEfficiencyCase& c : cases) {
        qcTestShip* ship = Ship();
        ASSERT_NE(ship, nullptr);
        if (c.thrusters >= 0)
            FitAtHealth(*ship, new qcThrusters(), c.thrusters);
        if (c.drive >= 0)
            FitAtHealth(*ship, new qcDrive(), c.drive);
        // The first vector is the force and the second the torque. Burns of 1 on each axis let the
        // applied values be read directly as the shares left.
        ship->ApplyThrusterBurns(tVector(1, 1, 1), tVector(1, 1, 1));
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_NEAR(ship->AppliedTorque()[i], c.torque[i], 1e-5f) << c.thrusters << " " << c.drive << " " << i;
            EXPECT_NEAR(ship->AppliedForce()[i], c.force[i], 1e-5f) << c.thrusters << " " << c.drive << " " << i;
        }
    }
}

TEST_F(ShipFlightTest, TheAvatarShowsTheBurnsInEightChannels)
{
    m_templates.Write("avatars/hull.ini", "[Class]\nname=KcSceneNode\n");
    qcTestShip* ship = m_world.Add(
        Load<qcTestShip>("qcTestShip", std::string(test_ship) + "[Avatar]\nname=ini:/avatars/hull\n").release());
    ASSERT_NE(ship, nullptr);
    KiSceneNode* avatar = ship->Avatar();
    ASSERT_NE(avatar, nullptr);
    ship->ApplyThrusterBurns(tVector(0, 0, 0), tVector(0, 0, 0));
    EXPECT_EQ(Channel(*avatar, "burn"), 0.0f) << "added with the avatar";
    ship->Yoke().m_direct_thrust = 0.5f;
    ship->SetVelocity(tVector(30, -40, 60));
    const tVector torque_limit = ship->MaxTorque();
    ship->ApplyThrusterBurns(tVector(5, -5, 40),
                             tVector(0.1f * torque_limit.x, 0.2f * torque_limit.y, -0.3f * torque_limit.z));
    // Forces are shares of (10, 20, 40): 5/10, -5/20, 40/40. The torques come as yaw, pitch, roll,
    // so y stands before x. The burn is 1 for a direct thrust of 0.5, so it is on or off here. The
    // last is an estimate of the speed from the sizes of the components in falling order, 60 +
    // 13.75 + 7.5 = 81.25, times 4 over the top speed of 400, which gives 0.8125; the channel is
    // therefore full from a quarter of the top speed.
    const float expected[8] = {0.5f, -0.25f, 1, 0.2f, 0.1f, -0.3f, 1, (60 + 0.34375f * 40 + 0.25f * 30) * 4 / 400};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NEAR(Channel(*avatar, qcShip::channel_names[i]), expected[i], 1e-5f) << qcShip::channel_names[i];

    ship->SetVelocity(tVector(0, 0, 4000));
    ship->Yoke().m_direct_thrust = 0;
    ship->ApplyThrusterBurns(tVector(0, 0, 0), tVector(0, 0, 0));
    EXPECT_EQ(Channel(*avatar, "v"), 1.0f) << "no more than the top";
    EXPECT_EQ(Channel(*avatar, "burn"), 0.0f);
    // The velocity is still 4000 here, so it is the drift alone that empties the channel. It is
    // switched off again to keep it out of the checks that follow.
    ship->EnableDrift(true);
    ship->ApplyThrusterBurns(tVector(0, 0, 0), tVector(0, 0, 0));
    EXPECT_EQ(Channel(*avatar, "v"), 0.0f) << "drifting";
    ship->EnableDrift(false);

    ship->AttachPilot(new qcScriptedPilot());
    ship->Yoke().m_direct_thrust = 1;
    ship->ApplyThrusterBurns(tVector(0, 0, 0), tVector(0, 0, 0));
    EXPECT_EQ(Channel(*avatar, "burn"), 0.0f) << "not written under an AI pilot";

    qiSim* carrier = m_world.Add(new qiSim());
    // Once the ship is a child of another sim its burns must not show, even though forces and
    // torques are still asked for.
    carrier->AttachChild(ship, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    ship->ApplyThrusterBurns(tVector(5, 5, 5), tVector(1, 1, 1));
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(Channel(*avatar, qcShip::channel_names[i]), 0.0f) << "carried: " << i;
}

TEST_F(ShipFlightTest, InASessionNoAxisOutrunsTheForwardSpeedAndShipsAreNeverCulled)
{
    qcTestShip* ship = nullptr;
    {
        // The session lasts only for this block. The flag is set when the ship is made inside it
        // and must still be there after it has ended, while the ship made at the end, outside a
        // session, must not have it.
        FakeNetworkSession client(false, true);
        ship = Ship();
    }
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->IsSimFlagSet(KiSim::sim_non_cullable));
    // A drifting ship applies no thrust of its own, so any change in velocity after Simulate comes
    // from the limit.
    ship->EnableDrift(true);
    ship->SetVelocity(tVector(500, -600, 300));
    ship->Simulate(dt);
    EXPECT_EQ(ship->Velocity(), tVector(500, -600, 300)) << "not outside a session";
    {
        FakeNetworkSession client(false, true);
        ship->Simulate(dt);
    }
    // Each axis is cut to 400 by itself and keeps its sign: 500 becomes 400, -600 becomes -400,
    // and 300 stays. The template's sideways limit of 100 is not used, nor is the length of the
    // vector.
    EXPECT_EQ(ship->Velocity(), tVector(400, -400, 300));
    EXPECT_FALSE(Ship()->IsSimFlagSet(KiSim::sim_non_cullable));
}

// ---- A whole flight ----

TEST_F(ShipTemplatesTest, TheFighterFlownBy600TicksReachesItsSpeedAndTurnRates)
{
    GameClock clock;
    GameWorld world;
    world.World().Start();
    qcShip* fighter = world.Add(Make("ini:/sims/ships/player_fighter"));
    ASSERT_NE(fighter, nullptr);
    // The ship owns the pilot from the next line on. The pointer is kept only to change the
    // demands between phases, which each tick's Think picks up.
    qcScriptedPilot* pilot = new qcScriptedPilot();
    fighter->AttachPilot(pilot);
    pilot->m_yoke.m_throttle = 1;
    const float top = fighter->BaseSpeed().z;
    const tVector rates = fighter->MaxAngularSpeed();
    const float ramp = fighter->Reactor()->Property("ramp_up_time").Float();
    ASSERT_GT(ramp, 0);
    // Straight ahead, then a turn about each axis; only rolling keeps the
    // heading, so the speed is checked straight and rolling.
    struct sPhase
    {
        // The axis is the index of the body axis that the turn spins about, with yaw on 1, pitch
        // on 0 and roll on 2, or -1 for straight flight.
        unsigned ticks;
        qcEuler turn;
        int axis;
    };
    const sPhase phases[] = {{150, qcEuler(0, 0, 0), -1},
                             {150, qcEuler(1, 0, 0), 1},
                             {150, qcEuler(0, 1, 0), 0},
                             {150, qcEuler(0, 0, 1), 2}};
    unsigned tick = 0;
    float time = 0;
    for (const sPhase& phase : phases) {
        pilot->m_yoke.m_turn = phase.turn;
        for (unsigned i = 0; i < phase.ticks; ++i) {
            clock.Advance();
            world.World().Tick();
            ++tick;
            // Summed after the tick, so that the time and the reactor's level describe the same
            // moment. While the reactor ramps up its level must be the share of the ramp gone by,
            // and it stays at 1 afterwards.
            time += world.World().DeltaTime();
            if (time <= ramp) {
                ASSERT_NEAR(fighter->Reactor()->OutputLevel(), time / ramp, 1e-3f) << tick;
            }
        }
        // The rate limits hold for the ship's own axes, so the spin is turned out of the world's
        // frame first. Only its size is compared, as the sign depends on the turning convention.
        const tVector spin = fighter->ToBodyFrame(fighter->AngularVelocity());
        if (phase.axis >= 0) {
            EXPECT_NEAR(std::fabs(spin[phase.axis]), rates[phase.axis], 0.01f * rates[phase.axis]) << tick;
        }
        if (phase.axis < 0 || phase.axis == 2) {
            // Forward speed and total speed are both checked: when both equal the top speed,
            // hardly any sideways motion can be left over from the earlier turns.
            EXPECT_NEAR(fighter->ToBodyFrame(fighter->Velocity()).z, top, 0.01f * top) << tick;
            EXPECT_NEAR(fighter->Velocity().Length(), top, 0.01f * top) << tick;
        }
    }
    EXPECT_EQ(fighter->Reactor()->OutputLevel(), 1.0f);
    EXPECT_EQ(pilot->m_thoughts, 600u);
}
}  // namespace

namespace
{
// A step of fitting or removing one part; a remove names the part's label.
struct sPartStep
{
    char m_kind;
    int m_priority;
    const char* m_label;
};

KcSubsim* MakePart(char kind)
{
    switch (kind) {
    case 'c': return new qcCrew();
    case 's': return new qcSensor();
    case 'a': return new qcActiveSensor();
    case 'r': return new qcAutorepair();
    case 'R': return new qcReactor();
    case 't': return new qcThrusters();
    case 'L': return new qcLDSDrive();
    // The kind 'f' ends up here on purpose: a plain subsim is no ship system, so while it is
    // fitted the list cannot be put in order.
    default: return new KcSubsim();
    }
}

// The subsims in order, then the systems each slot holds and those the
// sensors extend their range by.
std::string SystemsOf(qcShip& ship, const std::map<const KcObject*, std::string>& labels)
{
    // An empty slot prints as "-". An object that was never labelled makes at() throw, and a slot
    // still holding a removed part would print that part's old label, so neither passes unnoticed.
    const auto label = [&](const KcObject* object) { return object ? labels.at(object) : std::string("-"); };
    std::string text;
    for (const KcSubsim* subsim : ship.SubsimArray())
        text += label(subsim) + " ";
    // The six slots always come in this order: sensor, active sensor, autorepair, reactor,
    // thrusters, LDS drive.
    text += "| " + label(ship.Sensor()) + " " + label(ship.ActiveSensor()) + " " + label(ship.Autorepair()) + " " +
            label(ship.Reactor()) + " " + label(ship.Thrusters()) + " " + label(ship.LDSDrive()) + " |";
    for (const KcSubsim* subsim : ship.SubsimArray()) {
        if (const qcSensor* sensor = dynamic_cast<const qcSensor*>(subsim))
            text += " " + label(sensor->ActiveSensor());
    }
    return text;
}
}  // namespace

// Each part fitted or removed once set up every system again and searched
// the list (4,000 parts took 1.9 s); it follows the one part now, to the
// same order and systems as a set-up of the whole list gives. The slots take
// the first candidate before the systems are ordered, so a second sensor of
// a higher priority fills the slot only at the next change.
TEST(ShipSystems, PartsFittedAndRemovedOneAtATimeAreSetUpAsTheWholeListWouldBe)
{
    // Equal priorities keep the order of fitting, as c1 and c4 show. While f1 is fitted c4 waits
    // at the very end in spite of its priority of 5; removing f1 lets it move up behind c1.
    const sPartStep steps[] = {
        {'c', 5, "c1"}, {'s', 1, "s1"}, {'c', 9, "c2"}, {'s', 7, "s2"}, {'c', 7, "c3"}, {'a', 3, "a1"},
        {'r', 0, "r1"}, {'R', 2, "R1"}, {'t', 4, "t1"}, {'t', 8, "t2"}, {'L', 6, "L1"}, {'f', 0, "f1"},
        {'c', 5, "c4"}, {'-', 0, "f1"}, {'-', 0, "s1"}, {'-', 0, "c2"}, {'-', 0, "r1"}, {'-', 0, "t2"},
        {'L', 1, "L2"}, {'-', 0, "L1"}, {'-', 0, "s2"}, {'c', 9, "c5"}, {'-', 0, "a1"}, {'-', 0, "R1"},
    };
    // One line for each step, taken after it. The LDS slot differs from the sensor and thruster
    // slots: L2 takes it over from L1 at once, although it stands last in the list with the lowest
    // priority. The thruster slot passes to t2 only one step after it is fitted, and goes back to
    // t1 when t2 leaves.
    const char* const expected[] = {
        "c1 | - - - - - - |",
        "c1 s1 | s1 - - - - - | -",
        "c2 c1 s1 | s1 - - - - - | -",
        "c2 s2 c1 s1 | s1 - - - - - | - -",
        "c2 s2 c3 c1 s1 | s2 - - - - - | - -",
        "c2 s2 c3 c1 a1 s1 | s2 a1 - - - - | a1 a1",
        "r1 c2 s2 c3 c1 a1 s1 | s2 a1 r1 - - - | a1 a1",
        "r1 R1 c2 s2 c3 c1 a1 s1 | s2 a1 r1 R1 - - | a1 a1",
        "r1 R1 c2 s2 c3 c1 t1 a1 s1 | s2 a1 r1 R1 t1 - | a1 a1",
        "r1 R1 c2 t2 s2 c3 c1 t1 a1 s1 | s2 a1 r1 R1 t1 - | a1 a1",
        "r1 R1 c2 t2 s2 c3 L1 c1 t1 a1 s1 | s2 a1 r1 R1 t2 L1 | a1 a1",
        "r1 R1 c2 t2 s2 c3 L1 c1 t1 a1 s1 f1 | s2 a1 r1 R1 t2 L1 | a1 a1",
        "r1 R1 c2 t2 s2 c3 L1 c1 t1 a1 s1 f1 c4 | s2 a1 r1 R1 t2 L1 | a1 a1",
        "r1 R1 c2 t2 s2 c3 L1 c1 c4 t1 a1 s1 | s2 a1 r1 R1 t2 L1 | a1 a1",
        "r1 R1 c2 t2 s2 c3 L1 c1 c4 t1 a1 | s2 a1 r1 R1 t2 L1 | a1",
        "r1 R1 t2 s2 c3 L1 c1 c4 t1 a1 | s2 a1 r1 R1 t2 L1 | a1",
        "R1 t2 s2 c3 L1 c1 c4 t1 a1 | s2 a1 - R1 t2 L1 | a1",
        "R1 s2 c3 L1 c1 c4 t1 a1 | s2 a1 - R1 t1 L1 | a1",
        "R1 s2 c3 L1 c1 c4 t1 a1 L2 | s2 a1 - R1 t1 L2 | a1",
        "R1 s2 c3 c1 c4 t1 a1 L2 | s2 a1 - R1 t1 L2 | a1",
        "R1 c3 c1 c4 t1 a1 L2 | - a1 - R1 t1 L2 |",
        "R1 c5 c3 c1 c4 t1 a1 L2 | - a1 - R1 t1 L2 |",
        "R1 c5 c3 c1 c4 t1 L2 | - - - R1 t1 L2 |",
        "c5 c3 c1 c4 t1 L2 | - - - - t1 L2 |",
    };
    // Both arrays are walked with one index, so a step added without its line would read past the
    // end.
    static_assert(std::size(expected) == std::size(steps));
    qcShip ship;
    std::map<const KcObject*, std::string> labels;
    std::map<std::string, KcSubsim*> parts;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const sPartStep& step = steps[i];
        if (step.m_kind == '-') {
            KcSubsim* part = parts.at(step.m_label);
            // Removing a part gives it back to the caller, who then deletes it. The ship has to
            // have let go of it in all slots and sensor links before that.
            ship.RemoveSubsim(part);
            delete part;
        } else {
            KcSubsim* part = MakePart(step.m_kind);
            // Set before the part is fitted, because AddSubsim uses the priority to find its
            // place.
            part->SetProperty("priority", KcValue(step.m_priority));
            labels[part] = step.m_label;
            parts[step.m_label] = part;
            ship.AddSubsim(part);
        }
        EXPECT_EQ(SystemsOf(ship, labels), expected[i]) << i;
    }
}

namespace
{
// A crew that counts the times a ship connects it.
class cCountedCrew : public qcCrew
{
public:
    // Only a reference is kept, so the counter has to outlive the crew; the test declares it
    // before the ship for that reason.
    explicit cCountedCrew(unsigned& connections) : m_connections(connections) {}
    void Connect(qcShip* ship) override
    {
        ++m_connections;
        // The base class still does the real connecting, so the ship sees an ordinary crew.
        qcCrew::Connect(ship);
    }

private:
    unsigned& m_connections;
};
}  // namespace

// Counting the calls tests the cost without a clock: setting up the whole list for each new part
// would give about 400 * 401 / 2 = 80,200 connections instead of 400.
TEST(ShipSystems, BuildingAndStrippingAShipConnectsEachPartOnce)
{
    const unsigned parts = 400;
    unsigned connections = 0;
    qcShip ship;
    std::vector<KcSubsim*> fitted;
    for (unsigned i = 0; i < parts; ++i) {
        fitted.push_back(new cCountedCrew(connections));
        // The priorities run from 0 to 6 over and over, so new parts land in the middle of the
        // list and many of them are equal.
        fitted.back()->SetProperty("priority", KcValue(static_cast<int>(i % 7)));
        ship.AddSubsim(fitted.back());
    }
    EXPECT_EQ(connections, parts);
    ASSERT_EQ(ship.SubsimArray().Count(), parts);
    for (unsigned i = 1; i < parts; ++i) {
        EXPECT_GE(static_cast<const qiShipSystem*>(ship.SubsimArray()[i - 1])->Priority(),
                  static_cast<const qiShipSystem*>(ship.SubsimArray()[i])->Priority())
            << i;
    }
    // The parts leave in the order they were fitted, which is not the order of the list, so
    // removals strike all over it. The separate vector is needed for this, as the ship's own array
    // is sorted and shrinks.
    for (KcSubsim* part : fitted) {
        ship.RemoveSubsim(part);
        delete part;
    }
    EXPECT_EQ(connections, parts) << "none connected again as the others went";
    EXPECT_EQ(ship.SubsimArray().Count(), 0u);
}
