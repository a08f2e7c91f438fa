// Capsule jumps: registration, the states a jump runs through for other
// sims and for the player's ship, and the ride through capsule space of the
// sample cluster, into lumen and into hobbs_world.
#include "game/universe/CapsuleSpace.h"
#include "engine/render/ClipPlaneNode.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/Subsim.h"
#include "game/core/CoreTesting.h"
#include "game/core/SaveGame.h"
#include "game/hud/HUD.h"
#include "game/systems/CPU.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Station.h"
#include "game/visuals/CapsuleEffect.h"
#include "support/GraphicsTesting.h"
#include "support/SampleClusterTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;
using tQuaternion = KiSim::tQuaternion;

// A quarter turn about y: forward (z) becomes x, x becomes -z.
const tQuaternion quarter_turn(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);

// Fixture for jumps without a cluster: m_here is the system the tests put the player in and
// m_there a world elsewhere, so a test chooses the kind of jump by the world it puts each end in.
// Time passes only through Tick, which advances the clock and works the jumps but does not carry
// sims along by their velocity.
class CapsuleSpaceTest : public ::testing::Test
{
protected:
    CapsuleSpaceTest()
    {
        // The members are built before this body runs and go after the destructor's body, so the
        // HUD and the capsule space live within the session, clock and worlds. The destructor
        // takes the two down in reverse order.
        qcHUD::Create();
        m_p_space = qcCapsuleSpace::Create();
    }
    ~CapsuleSpaceTest() override
    {
        // The ship belongs to a world that is destroyed only after this body, so the pilot lets go
        // of it while it still exists.
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcCapsuleSpace::Destroy();
        qcHUD::Destroy();
        // What the HUD loaded leaves the resource cache with it.
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    // A plain sim of the radius in the world.
    qiSim& Sim(KcWorld& world, float radius = 10, const tPosition& position = tPosition(0, 0, 0))
    {
        // The world takes the sim over; the caller gets a reference that is good for as long as
        // the world keeps it.
        auto* sim = new qcGeography;
        sim->SetRadius(radius);
        sim->SetPosition(position);
        world.AddSim(sim);
        return *sim;
    }
    // Declared ahead of the other members, so it is in place before they are built and outlives
    // them.
    CueRecord m_cues;

    qcShip& Player(KcWorld& world)
    {
        // The ship joins the world first and becomes the pilot's second. PlayerJumpTest does it
        // the other way round, because there the adding has to make the system active.
        auto* ship = new qcShip;
        world.AddSim(ship);
        qcPlayerPilot::Instance()->SetShip(ship);
        return *ship;
    }
    // Ticks until the sim's jump is over, at most a minute of game time.
    void RunOut(const qiSim& sim)
    {
        // The bound keeps a jump that never ends from hanging the run. It is reported by an
        // EXPECT, so the calling test goes on with its remaining checks.
        for (unsigned i = 0; i < 600 && m_p_space->IsJumping(&sim); ++i) {
            Tick();
        }
        EXPECT_FALSE(m_p_space->IsJumping(&sim));
    }
    void Tick()
    {
        // The clock moves first, so that each round of jumps sees one fresh step of game time.
        m_clock.Advance();
        m_p_space->PerformJumps();
    }
    static unsigned CountCues(unsigned event)
    {
        // Counts over the whole record, not since the last call. Tests that repeat an action take
        // the count before it and compare the difference.
        unsigned count = 0;
        for (const CueRecord::sCue& cue : CueRecord::Entries()) {
            count += cue.m_event == event ? 1 : 0;
        }
        return count;
    }
    static unsigned CountEvents(qcLog::eEvent event)
    {
        unsigned count = 0;
        for (const qcLog::sEntry& entry : GameSession::Events()) {
            count += entry.m_event == event ? 1 : 0;
        }
        return count;
    }
    const qcCapsuleSpace::sJump& OnlyJump() const
    {
        // The result refers into the jump list itself. A test that needs the values after the jump
        // has changed or ended must copy them.
        EXPECT_EQ(m_p_space->Jumps().Count(), 1u);
        return m_p_space->Jumps()[0];
    }

    GameSession m_session;
    GameClock m_clock;
    GameWorld m_here;
    KcWorld m_there;
    qcCapsuleSpace* m_p_space = nullptr;
};

TEST_F(CapsuleSpaceTest, ASecondRegistrationChangesOnlyTheDestination)
{
    qiSim& sim = Sim(m_here.World());
    qiSim& first = Sim(m_here.World());
    qiSim& second = Sim(m_there);
    // With the sim and destination given, the next two numbers are factors for the sideways offset
    // along x and y, followed by the exit speed and whether the tunnel is left out.
    m_p_space->RegisterJump(sim, first, 1, 0, 300, true);
    // A copy on purpose: the second registration works on the same entry, and a reference would
    // compare the changed jump with itself.
    const qcCapsuleSpace::sJump registered = OnlyJump();
    m_p_space->RegisterJump(sim, second, 0, 1, 700, false);
    const qcCapsuleSpace::sJump& changed = OnlyJump();
    EXPECT_EQ(changed.m_destination, second.ID());
    EXPECT_EQ(changed.m_sim, sim.ID());
    EXPECT_EQ(changed.m_exit_speed, 300.0f);
    EXPECT_TRUE(changed.m_no_tunnel);
    EXPECT_EQ(changed.m_lateral_offset, registered.m_lateral_offset);
    // State 0 is a jump that is registered but not yet begun; no tick has run here.
    EXPECT_EQ(changed.m_state, 0u);
    EXPECT_TRUE(m_p_space->IsJumping(&sim));
    EXPECT_FALSE(m_p_space->IsJumping(&first));
    EXPECT_FALSE(m_p_space->IsJumping(nullptr));
}

TEST_F(CapsuleSpaceTest, OffsetsReachUpTo375MetresAcrossTheDestination)
{
    qiSim& destination = Sim(m_there);
    float longest = 0;
    for (unsigned i = 0; i < 200; ++i) {
        // A new sim each time, because registering the same one again would only change its entry.
        // No tick runs either, so entry i is the jump registered in round i.
        m_p_space->RegisterJump(Sim(m_here.World()), destination, true, 0);
        const KcGenericVector<float>& offset = m_p_space->Jumps()[i].m_lateral_offset;
        EXPECT_EQ(offset.z, 0.0f);
        // The small allowance is for rounding when the length is computed from float components.
        EXPECT_LE(offset.Length(), qcCapsuleSpace::max_offset + 1e-3f);
        longest = std::max(longest, offset.Length());
    }
    // Were the lengths spread evenly up to 375, one in five would lie above 300, and 200 draws
    // would practically never miss them all.
    EXPECT_GT(longest, 300.0f) << "the lengths spread over the range";

    qiSim& plain = Sim(m_here.World());
    // Without factors the jump gets no offset. This is entry 200, after the 200 of the loop, and
    // the next registration is entry 201; its factors 0 and 1 leave only y to vary.
    m_p_space->RegisterJump(plain, destination);
    EXPECT_EQ(m_p_space->Jumps()[200].m_lateral_offset, KcGenericVector<float>(0, 0, 0));
    m_p_space->RegisterJump(Sim(m_here.World()), destination, 0, 1, 0, false);
    const KcGenericVector<float>& along_y = m_p_space->Jumps()[201].m_lateral_offset;
    EXPECT_EQ(along_y.x, 0.0f);
    EXPECT_GE(along_y.y, 0.0f);
    EXPECT_LE(along_y.y, qcCapsuleSpace::max_offset);
}

TEST_F(CapsuleSpaceTest, ASlowShipIsSpedUpToFiftyInItsDirectionOfMotion)
{
    struct sCase
    {
        tVector m_velocity;
        // A ship at 20 is raised to 50 the way it moves. The second moves at exactly 50, the root
        // of 900 plus 1600, and the third at 80, so both stay as they are. The last, at 0.5, is
        // too slow to give a direction and goes along its front, which the quarter turn points
        // along x.
        tVector m_expected;
    } const cases[] = {
        {tVector(20, 0, 0), tVector(50, 0, 0)},
        {tVector(0, -30, 40), tVector(0, -30, 40)},
        {tVector(0, 0, 80), tVector(0, 0, 80)},
        {tVector(0, 0.5f, 0), tVector(50, 0, 0)},
    };
    qiSim& destination = Sim(m_there);
    for (const sCase& c : cases) {
        auto* ship = new qcShip;
        ship->SetOrientation(quarter_turn);
        ship->SetVelocity(c.m_velocity);
        ship->SetAngularVelocity(tVector(1, 2, 3));
        m_here.World().AddSim(ship);
        // Speed, drift and spin are all settled by the registration itself, before any tick.
        m_p_space->RegisterJump(*ship, destination);
        EXPECT_NEAR(ship->Velocity().x, c.m_expected.x, 1e-3f);
        EXPECT_NEAR(ship->Velocity().y, c.m_expected.y, 1e-3f);
        EXPECT_NEAR(ship->Velocity().z, c.m_expected.z, 1e-3f);
        EXPECT_TRUE(ship->IsDrifting());
        EXPECT_EQ(ship->AngularVelocity(), tVector(0, 0, 0));
    }
}

TEST_F(CapsuleSpaceTest, ASimArrivesAtASpeedByItsSizeUnlessOneIsGiven)
{
    struct sCase
    {
        float m_radius;
        float m_exit_speed;
        // Without a given speed the radius decides: 2 and 10 get the floor of 100, 500 and 800 the
        // ceiling of 1000, and 100 lies between with 400. The last case has radius 10 too, but its
        // given 250 wins.
        float m_expected;
    } const cases[] = {{10, 0, 100}, {500, 0, 1000}, {2, 0, 100}, {100, 0, 400}, {800, 0, 1000}, {10, 250, 250}};
    // Jumps are not begun while there is no player's ship, so without one RunOut would use up its
    // ticks.
    Player(m_here.World());
    qiSim& destination = Sim(m_here.World(), 500, tPosition(1000, 2000, 3000));
    // Turning the destination shows that the arrival follows its axes. The set-back runs along x,
    // so radius 10 arrives at x 990 and radius 500 at x 500.
    destination.SetOrientation(quarter_turn);
    for (const sCase& c : cases) {
        qiSim& sim = Sim(m_here.World(), c.m_radius);
        // Only the y factor is used: a turn about y leaves y alone, so the offset can be added to
        // 2000 as it stands.
        m_p_space->RegisterJump(sim, destination, 0, 1, c.m_exit_speed, false);
        // Copied before the jump runs out, since its entry is gone afterwards.
        const KcGenericVector<float> offset = OnlyJump().m_lateral_offset;
        RunOut(sim);
        EXPECT_NEAR(sim.Velocity().x, c.m_expected, 1e-2f) << c.m_radius << " along the destination's front";
        EXPECT_NEAR(sim.Velocity().z, 0, 1e-2f);
        EXPECT_NEAR(sim.Position().x, 1000 - c.m_radius, 1e-2) << "set back by its radius";
        EXPECT_NEAR(sim.Position().y, 2000 + offset.y, 1e-2);
        EXPECT_EQ(sim.Orientation(), quarter_turn);
        EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_keep_position));
    }
}

TEST_F(CapsuleSpaceTest, WhereTheJumpRunsDecidesItsEventAndEffect)
{
    struct sCase
    {
        bool m_from_here;
        bool m_to_here;
        qcLog::eEvent m_event;
        unsigned m_state;
        bool m_moved_at_once;
    } const cases[] = {
        {true, true, qcLog::E_VesselJumpedIn, 4, false},
        {true, false, qcLog::E_VesselJumpedOut, 2, false},
        {false, true, qcLog::E_VesselJumpedIn, 3, true},
    };
    Player(m_here.World());
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_from_here << c.m_to_here);
        qiSim& sim = Sim(c.m_from_here ? m_here.World() : m_there);
        qiSim& destination = Sim(c.m_to_here ? m_here.World() : m_there, 10, tPosition(5000, 0, 0));
        // Counted anew in each case, because two of the cases log the same event.
        const unsigned events = CountEvents(c.m_event);
        const unsigned arrivals = CountCues(qcDirector::C_CapsuleArrival);
        m_p_space->RegisterJump(sim, destination);
        Tick();
        EXPECT_EQ(CountEvents(c.m_event), events + 1);
        EXPECT_EQ(OnlyJump().m_state, c.m_state);
        EXPECT_TRUE(sim.IsCapsuleJumping());
        EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_no_collision));
        // The sim starts at z 0 and arrives its radius of 10 behind an unturned destination, so z
        // alone tells whether it has been moved.
        EXPECT_EQ(sim.Position().z == -10, c.m_moved_at_once) << "set back along the destination's front";
        RunOut(sim);
        EXPECT_EQ(sim.World(), destination.World());
        EXPECT_EQ(sim.Position(), tPosition(5000, 0, -10));
        // One arrival cue for each jump, the outgoing one included.
        EXPECT_EQ(CountCues(qcDirector::C_CapsuleArrival), arrivals + 1);
        EXPECT_FALSE(sim.IsCapsuleJumping());
        EXPECT_FALSE(sim.IsSimFlagSet(KiSim::sim_no_collision));
    }
    EXPECT_EQ(CountCues(qcDirector::C_CapsuleJumpBegins), 0u) << "for the player's jump only";
}

TEST_F(CapsuleSpaceTest, JumpsFarFromThePlayerWaitAndVanishedSimsAreDropped)
{
    qiSim& sim = Sim(m_there);
    qiSim& destination = Sim(m_there);
    m_p_space->RegisterJump(sim, destination);
    // A waiting jump is neither dropped nor logged: it stays in state 0, first for want of a
    // player's ship, then because both of its ends are in the other world.
    Tick();
    EXPECT_EQ(OnlyJump().m_state, 0u) << "no player's ship";
    Player(m_here.World());
    Tick();
    EXPECT_EQ(OnlyJump().m_state, 0u) << "neither end in the player's system";
    EXPECT_EQ(GameSession::Events().Count(), 0u);

    auto* ship = new qcShip;
    m_there.AddSim(ship);
    m_p_space->RegisterJump(*ship, destination);
    EXPECT_TRUE(ship->IsDrifting());
    // Taken out of its world before it is deleted, so that the world does not delete it again.
    // Both registered jumps lead to this destination, so both must go at the next tick.
    m_there.RemoveSim(&destination);
    delete &destination;
    Tick();
    EXPECT_EQ(m_p_space->Jumps().Count(), 0u);
    EXPECT_FALSE(ship->IsDrifting()) << "a dropped jump ends the drift";
}

TEST_F(CapsuleSpaceTest, AJumpKeepsANoCollisionFlagItFound)
{
    Player(m_here.World());
    qiSim& sim = Sim(m_here.World());
    sim.SetSimFlag(KiSim::sim_no_collision);
    m_p_space->RegisterJump(sim, Sim(m_here.World()));
    // The jump notes at registration whether its sim collides. It switches collisions off for the
    // ride either way, but clears the flag at the end only for a sim that collided before.
    EXPECT_FALSE(OnlyJump().m_collides);
    RunOut(sim);
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_no_collision));
}

TEST_F(CapsuleSpaceTest, TheHyperspaceTrackerFollowsTheTargetedSim)
{
    KcTemplateFolder templates;
    const KcString cpu_url =
        templates.WriteTemplate("sims/cpu", KcTemplateFolder::ClassSection("qcCPU") + "[Properties]\nprograms=2048\n");
    qcShip& player = Player(m_here.World());
    auto* cpu = dynamic_cast<qcCPU*>(KcSubsim::Create(cpu_url));
    ASSERT_NE(cpu, nullptr);
    player.AddSubsim(cpu);
    // The player's ship takes up the added CPU as its own when its systems are set up; the check
    // after it stops the test if it did not, as the rest reads the tracker through it.
    player.SetupSystems();
    ASSERT_EQ(player.CPU(), cpu);

    qcShip& other = *m_here.Add(new qcShip);
    qcShip& target = *m_here.Add(new qcShip);
    qiSim& destination = Sim(m_there);
    destination.SetName("far_gate");
    qcContact contact;
    contact.m_id = target.ID();
    // The contact goes through one whole pass of the list before it is made the target.
    qcPlayerContactList::Instance()->PreProcess();
    qcPlayerContactList::Instance()->Process(contact);
    qcPlayerContactList::Instance()->PostProcess();
    qcPlayerContactList::Instance()->TargetSim(target.ID());

    // Jumping alone is not enough: a sim that is not targeted is neither tracked nor kept from
    // being culled.
    m_p_space->RegisterJump(other, destination);
    EXPECT_EQ(cpu->TrackedContact(), 0u) << "not the target";
    EXPECT_FALSE(other.IsSimFlagSet(KiSim::sim_non_cullable));
    m_p_space->RegisterJump(target, destination);
    EXPECT_EQ(cpu->TrackedContact(), target.ID());
    EXPECT_EQ(cpu->TrackedDestination(), destination.ID());
    EXPECT_TRUE(target.IsSimFlagSet(KiSim::sim_non_cullable));
    // An ASSERT, because the next line reads the first entry of the log.
    ASSERT_EQ(CountEvents(qcLog::E_HyperSpaceTracker), 1u);
    EXPECT_EQ(GameSession::Events()[0].m_text, KcLocalisedText::String("far_gate")) << "the name's text";
}

// The player's ship in the sample cluster, from kestrel's gate to lumen's.
class PlayerJumpTest : public CapsuleSpaceTest
{
protected:
    PlayerJumpTest()
    {
        // The prototype cache, the station settings and the saved geography are shared by all
        // tests in the process. They are cleared here and again in the destructor, so that no test
        // sees what another loaded.
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        m_p_cluster = qcCluster::Create();
        EXPECT_TRUE(m_p_cluster->Load("fellmarch"));
        m_p_kestrel = m_p_cluster->FindSystem("/kestrel");
        m_p_lumen = m_p_cluster->FindSystem("/lumen");
        m_p_gate = Gate(*m_p_lumen, "lumen_kestrel_gate");
        m_p_ship = new qcShip;
        m_p_ship->SetVelocity(tVector(0, 0, 80));
        // The pilot has the ship before it joins kestrel, which is what makes adding it turn
        // kestrel into the active system. Its speed of 80 is above 50, so registering a jump
        // leaves it alone.
        qcPlayerPilot::Instance()->SetShip(m_p_ship);
        m_p_kestrel->AddSim(m_p_ship);
    }
    ~PlayerJumpTest() override
    {
        // This runs before the base class takes down the capsule space and HUD. The pilot lets go
        // first, because destroying the cluster destroys its systems and the ship with them.
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcCluster::Destroy();
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        KPurgeTestResources();
    }

    qcLagrangePointWaypoint* Gate(qcSolarSystem& system, const char* name)
    {
        return KFindLagrangePoint(*m_p_cluster, system, name);
    }
    // Ticks until the jump reaches the state, at most a minute of game time.
    void RunTo(unsigned state)
    {
        // Needs exactly one registered jump throughout. The ASSERT after the loop ends only this
        // helper, not the test that called it.
        for (unsigned i = 0; i < 600 && OnlyJump().m_state != state; ++i) {
            Tick();
        }
        ASSERT_EQ(OnlyJump().m_state, state);
    }

    KcTemplateFolder m_templates;
    qcCluster* m_p_cluster = nullptr;
    qcSolarSystem* m_p_kestrel = nullptr;
    qcSolarSystem* m_p_lumen = nullptr;
    qcLagrangePointWaypoint* m_p_gate = nullptr;
    qcShip* m_p_ship = nullptr;
};

TEST_F(PlayerJumpTest, ThePlayerRidesTheTunnelAndArrivesWithTheDestinationActiveAndVisited)
{
    ASSERT_EQ(m_p_cluster->ActiveSystem(), m_p_kestrel);
    auto* rider = new qcShip;
    // The rider gets a turn and a velocity of its own so that the checks in the tunnel can see
    // both reset.
    m_p_ship->AttachChild(rider, tVector(0, 0, 10), quarter_turn);
    m_p_kestrel->AddSim(rider);
    rider->SetVelocity(tVector(5, 5, 5));
    qiPilot::sYoke yoke;
    // Throttle, weapon fire and a camera mode are set beforehand, so that the jump has something
    // to let go of and, at its end, to put back.
    yoke.m_throttle = 1;
    qcPlayerPilot::Instance()->SetYoke(yoke);
    qcPlayerPilot::Instance()->SetWeaponFire(true);
    qcDirector::Instance()->ChangeMode(2, false);

    m_p_space->RegisterJump(*m_p_ship, *m_p_gate);
    Tick();
    EXPECT_EQ(OnlyJump().m_state, 1u);
    EXPECT_EQ(CountCues(qcDirector::C_CapsuleJumpBegins), 1u);
    EXPECT_TRUE(qcHUD::Instance()->IsMenuLocked());
    EXPECT_EQ(qcPlayerPilot::Instance()->Yoke().m_throttle, 0.0f) << "the controls are let go";
    EXPECT_FALSE(qcPlayerPilot::Instance()->CurrentWeaponFire());
    EXPECT_EQ(CountEvents(qcLog::E_VesselJumpedIn) + CountEvents(qcLog::E_VesselJumpedOut), 0u);

    RunTo(5);
    qcCapsuleSpaceSystem* tunnel = m_p_cluster->CapsuleSpaceSystem();
    EXPECT_EQ(m_p_ship->World(), tunnel);
    EXPECT_EQ(m_p_cluster->ActiveSystem(), tunnel);
    EXPECT_EQ(tunnel->NonPlayerWorld(), m_p_kestrel);
    EXPECT_EQ(m_p_ship->Velocity(), tVector(0, 0, qcCapsuleSpace::tunnel_speed));
    EXPECT_TRUE(m_p_ship->IsDrifting());
    // The ride is set to at least eight seconds; the one step less allows for a tick already taken
    // off.
    EXPECT_GE(OnlyJump().m_timer, 8.0f - GameClock::Step());
    EXPECT_EQ(rider->World(), tunnel) << "what the ship carries rides along";
    EXPECT_EQ(rider->Velocity(), tVector(0, 0, 0));
    EXPECT_EQ(rider->Orientation(), tQuaternion(1, 0, 0, 0));
    EXPECT_EQ(qcSaveGame::Instance().SystemsVisited().Count(), 1u) << "the tunnel is no system the player has been in";

    // Other sims sent into capsule space land in the system left behind.
    auto* stray = new qcGeography;
    tunnel->AddSim(stray);
    EXPECT_EQ(stray->World(), m_p_kestrel);

    // Counted after reaching state 5, since the ticks so far may have sent tunnel cues of their
    // own.
    const unsigned tunnel_cues = CountCues(qcDirector::C_CapsuleTunnel);
    Tick();
    Tick();
    EXPECT_EQ(CountCues(qcDirector::C_CapsuleTunnel), tunnel_cues + 2) << "every tick of the ride";
    EXPECT_EQ(OnlyJump().m_state, 5u);

    const unsigned arrivals = CountCues(qcDirector::C_CapsuleArrival);
    m_p_space->Skip();
    Tick();
    EXPECT_EQ(OnlyJump().m_state, 6u) << "skipped, the ride ends at the next tick";
    EXPECT_EQ(m_p_ship->World(), m_p_lumen);
    EXPECT_EQ(m_p_cluster->ActiveSystem(), m_p_lumen);
    EXPECT_TRUE(qcSaveGame::Instance().SystemsVisited().Contains(m_p_lumen->Name()));
    EXPECT_TRUE(qcSaveGame::Instance().SystemsVisited().Contains(m_p_kestrel->Name()));
    EXPECT_EQ(qcSaveGame::Instance().SystemsVisited().Count(), 2u);
    EXPECT_EQ(m_p_space->EffectState(), qcCapsuleSpace::ES_Left);
    EXPECT_EQ(CountCues(qcDirector::C_CapsuleArrival), arrivals + 2) << "the arrival and leaving the tunnel";
    // No exit speed was given, so the ship's size decides, and it is small enough to get the least
    // speed.
    EXPECT_NEAR(m_p_ship->Velocity().Length(), qcCapsuleSpace::min_exit_speed, 1e-2f);
    EXPECT_LE((m_p_ship->Position() - m_p_gate->Position()).Length(), qcCapsuleSpace::max_offset + 1);
    EXPECT_TRUE(m_p_ship->IsDrifting());
    EXPECT_EQ(rider->World(), m_p_lumen);

    RunOut(*m_p_ship);
    EXPECT_FALSE(qcHUD::Instance()->IsMenuLocked());
    EXPECT_EQ(qcDirector::Instance()->Mode(), 0u);
    EXPECT_FALSE(m_p_ship->IsDrifting());
    EXPECT_FALSE(m_p_ship->IsCapsuleJumping());
    EXPECT_FALSE(m_p_ship->IsSimFlagSet(KiSim::sim_no_collision));
    // A system going quiet deletes the ship but only lets go of its rider.
    delete rider;
}

TEST_F(PlayerJumpTest, WithoutTheTunnelThePlayerArrivesStraightAfterTheEffect)
{
    qcDirector::Instance()->ChangeMode(1, false);
    m_p_space->RegisterJump(*m_p_ship, *m_p_gate, 0, 0, 0, true);
    // With the tunnel left out, state 5 lasts a single tick: the next one already puts the ship
    // into lumen, where the ride would otherwise take seconds.
    RunTo(5);
    Tick();
    EXPECT_EQ(m_p_ship->World(), m_p_lumen);
    RunOut(*m_p_ship);
    EXPECT_EQ(qcDirector::Instance()->Mode(), 1u) << "a cut-scene keeps its mode";
}

// The system chartpress packs joins the cluster through kestrel's second
// gate, whose partner is the system's own gate back.
TEST_F(PlayerJumpTest, KestrelsHobbsGateTakesThePlayerIntoHobbsWorld)
{
    qcSolarSystem* hobbs = m_p_cluster->FindSystem("/hobbs_world");
    ASSERT_NE(hobbs, nullptr);
    qcLagrangePointWaypoint* gate = Gate(*m_p_kestrel, "kestrel_hobbs_gate");
    qcLagrangePointWaypoint* exit = Gate(*hobbs, "hobbs_kestrel_gate");
    ASSERT_TRUE(gate && exit);
    ASSERT_GT(gate->Destinations().Count(), 0u);
    EXPECT_EQ(gate->Destinations()[0], exit) << "the interstellar partner first";
    ASSERT_GT(exit->Destinations().Count(), 0u);
    EXPECT_EQ(exit->Destinations()[0], gate);
    EXPECT_TRUE(gate->IsInterstellar());

    qcDirector::Instance()->ChangeMode(1, false);
    // The jump goes to the gate's first destination rather than to exit by name, so it relies on
    // the partner having been put first.
    m_p_space->RegisterJump(*m_p_ship, *gate->Destinations()[0], 0, 0, 0, true);
    RunTo(5);
    Tick();
    EXPECT_EQ(m_p_ship->World(), hobbs);
    EXPECT_EQ(m_p_cluster->ActiveSystem(), hobbs);
    EXPECT_TRUE(qcSaveGame::Instance().SystemsVisited().Contains(hobbs->Name()));
    EXPECT_LE((m_p_ship->Position() - exit->Position()).Length(), qcCapsuleSpace::max_offset + 1);
    RunOut(*m_p_ship);
    EXPECT_EQ(m_p_ship->World(), hobbs);
}

TEST_F(PlayerJumpTest, EffectCallsCountOnlyForThePlayersShip)
{
    // Both calls act for the jump being worked on at that moment; between ticks there is none, and
    // they answer false.
    EXPECT_FALSE(m_p_space->OnEffectEnter()) << "no jump being worked on";
    EXPECT_FALSE(m_p_space->OnEffectExit());
    auto* other = new qcGeography;
    m_p_kestrel->AddSim(other);
    // Both ends lie in the player's system, so the jump runs at once, but for a sim that is not
    // the player's. It passes through the tunnel state without entering the tunnel, and the effect
    // state never changes.
    m_p_space->RegisterJump(*other, *Gate(*m_p_kestrel, "kestrel_lumen_gate"));
    RunOut(*other);
    EXPECT_EQ(m_p_space->EffectState(), qcCapsuleSpace::ES_None);
    EXPECT_EQ(CountCues(qcDirector::C_CapsuleArrival), 1u) << "the arrival alone";
    EXPECT_EQ(CountCues(qcDirector::C_CapsuleTunnel), 1u) << "its one tick in the tunnel state";
    EXPECT_EQ(other->World(), m_p_kestrel);
}
}  // namespace

namespace
{
// The player's ship wears the capsule effect: the jump waits for its disc,
// which takes the ship into transit once it has passed one length, and the
// plain avatar comes back when the jump is done.
TEST_F(CapsuleSpaceTest, ThePlayersJumpWaitsForItsDiscAndGivesTheAvatarBack)
{
    qcShip& ship = Player(m_here.World());
    ship.SetRadius(10);
    // The length is what the disc must sweep, so the moves of 30 and 20 below are chosen to end
    // short of 40 and then beyond it.
    ship.SetLength(40);
    auto* avatar = new KcSceneNode();
    ship.AttachAvatar(avatar);
    qiSim& destination = Sim(m_here.World(), 10, tPosition(5000, 0, 0));
    qcShip& passenger = *m_here.Add(new qcShip);
    qcShip& leaver = *m_here.Add(new qcShip);
    auto* passenger_avatar = new KcSceneNode();
    auto* leaver_avatar = new KcSceneNode();
    passenger.AttachAvatar(passenger_avatar);
    leaver.AttachAvatar(leaver_avatar);
    ship.AttachChild(&passenger, tVector(0, 0, 10), tQuaternion(1, 0, 0, 0));
    ship.AttachChild(&leaver, tVector(0, 0, -10), tQuaternion(1, 0, 0, 0));
    m_p_space->RegisterJump(ship, destination, 0, 0, 0, true);
    // State 4 is where the disc sweeps over the ship. The loop is bounded so that a jump that
    // stalls earlier fails at the check after it.
    for (unsigned i = 0; i < 100 && OnlyJump().m_state != 4; ++i) {
        Tick();
    }
    ASSERT_EQ(OnlyJump().m_state, 4u);
    // A child is wrapped with the ship, and takes its plain avatar back
    // when it leaves mid-jump.
    for (qcShip* rider : {&passenger, &leaver}) {
        auto* wrapper = dynamic_cast<qcCapsuleEffectNode*>(rider->Avatar());
        ASSERT_NE(wrapper, nullptr);
        // The wrapper names the jumping ship as its owner, not the child that wears it.
        EXPECT_EQ(wrapper->OwnerSim(), ship.ID());
    }
    ship.DetachChild(&leaver);
    EXPECT_EQ(leaver.Avatar(), leaver_avatar);
    EXPECT_FALSE(leaver.IsCapsuleJumping());
    qcCapsuleEntryBlankAvatar* disc = qcCapsuleEffectNode::EntryBlank(ship.Avatar());
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->State(), qcCapsuleEntryBlankAvatar::S_Entry);
    // Tick does not move sims, so the ship is pushed along z, its front, by hand. After 30 of its
    // 40 the disc is still at work; the next 20 make 50 and take it through.
    ship.SetPosition(ship.Position() + tPosition(0, 0, 30));
    Tick();
    EXPECT_EQ(OnlyJump().m_state, 4u) << "the disc is still sweeping";
    EXPECT_EQ(m_p_space->EffectState(), qcCapsuleSpace::ES_None);
    ship.SetPosition(ship.Position() + tPosition(0, 0, 20));
    Tick();
    EXPECT_EQ(m_p_space->EffectState(), qcCapsuleSpace::ES_Entered) << "past one length the ship enters";
    EXPECT_EQ(disc->State(), qcCapsuleEntryBlankAvatar::S_Transit);
    EXPECT_EQ(OnlyJump().m_state, 5u);
    EXPECT_FALSE(static_cast<qcCapsuleEffectNode*>(ship.Avatar())->ClipPlane()->Enabled());
    // The tunnel is left out, so one tick in transit is enough and the disc begins again for the
    // way out.
    Tick();
    EXPECT_EQ(OnlyJump().m_state, 6u);
    EXPECT_EQ(disc->State(), qcCapsuleEntryBlankAvatar::S_Exit) << "out through the disc again";
    EXPECT_TRUE(static_cast<qcCapsuleEffectNode*>(ship.Avatar())->ClipPlane()->Enabled());
    // Once more further than one length, so that the disc can finish and the jump can end.
    ship.SetPosition(ship.Position() + tPosition(0, 0, 50));
    RunOut(ship);
    EXPECT_EQ(ship.Avatar(), avatar);
    // The same avatars return without a parent, so nothing of the wrapper is left above them.
    EXPECT_EQ(avatar->ParentNode(), nullptr);
    EXPECT_EQ(passenger.Avatar(), passenger_avatar);
    EXPECT_EQ(passenger_avatar->ParentNode(), nullptr);
}
}  // namespace
