/*
 * Drives the director through cues, commands and frames and checks which event, focus, camera and
 * mode result. The tests share a fixture with a player's ship and two other sims. Elapse() lets
 * game time pass, Press() sends a command, Blind() makes chosen cameras refuse to frame, and
 * Fresh() starts again where one test runs several cases. The cameras count their resets and
 * updates, which shows what the director asked of them. Quits, queued messages and listeners are
 * process-wide, so those tests compare with a count taken beforehand.
 */
#include "DirectorTesting.h"

#include <cmath>
#include <string>

#include "engine/app/InputMapper.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"

namespace
{
typedef qcDirector D;

// Used as an index into the sims array of the test below, so the order has to match the ship, m_a
// and m_b there.
enum eWho
{
    Player,
    A,
    B
};
}  // namespace

// ---- Cues ----

// A first shot, some time, then a second cue: is the second shot taken?
TEST_F(DirectorTest, CuesAreTakenByPriorityTimeAndFocus)
{
    // Each row gives the first cue, the time that passes and the second cue. Four seconds are
    // enough to get past the time test for the ordinary shots and none for the minimum cut time.
    // The capsule tunnel gets 12 because it holds for longer. The texts of the two rows for
    // C_SimKilled and C_LDSWarmUp put them at the same priority, so only the kill's exemption
    // tells them apart.
    const struct
    {
        const char* what;
        unsigned first;
        eWho first_focus;
        float seconds;
        unsigned second;
        eWho second_focus;
        bool taken;
    } cases[] = {
        {"equal priority is refused", D::C_ProjectileHit, A, 4, D::C_WeaponFired, A, false},
        {"a higher priority is taken past the time test", D::C_ProjectileHit, A, 4, D::C_MissileHit, B, true},
        {"a higher priority waits for the minimum cut time", D::C_ProjectileHit, A, 0, D::C_MissileHit, B, false},
        {"a kill skips the minimum cut time", D::C_ProjectileHit, A, 0, D::C_SimKilled, B, true},
        {"another event of the kill's priority does not", D::C_ProjectileHit, A, 0, D::C_LDSWarmUp, B, false},
        {"a hold gives way to a lower priority past the time test", D::C_CapsuleJumpBegins, Player, 4, D::C_WeaponFired,
         Player, true},
        {"a hold still waits for the minimum cut time", D::C_CapsuleJumpBegins, Player, 0, D::C_CapsuleArrival, Player,
         false},
        {"a focus-bound shot refuses other foci", D::C_CapsuleTunnel, Player, 12, D::C_CapsuleArrival, A, false},
        {"a focus-bound shot takes its own focus", D::C_CapsuleTunnel, Player, 12, D::C_CapsuleArrival, Player, true},
        {"an unused row is cued like any", D::C_ProjectileHit, A, 4, D::C_Unused5, B, true},
    };
    const qiSim* sims[] = {m_ship, m_a, m_b};
    for (const auto& c : cases) {
        // A new director for each row, so no event or cut time is left from the row before.
        Fresh();
        // In player mode most cues are turned away for other reasons, so priorities can be
        // compared only here.
        Director().ChangeMode(D::M_Automatic);
        Director().Cue(static_cast<D::eEvent>(c.first), *sims[c.first_focus], nullptr);
        // The row means nothing unless the first shot was taken.
        ASSERT_EQ(Director().Event(), c.first) << c.what;
        Elapse(c.seconds);
        Director().Cue(static_cast<D::eEvent>(c.second), *sims[c.second_focus], sims[Player]);
        EXPECT_EQ(Director().Event(), c.taken ? c.second : c.first) << c.what;
        // A refused cue must leave the focus alone as well as the event.
        EXPECT_EQ(Director().Focus(), sims[c.taken ? c.second_focus : c.first_focus]->ID()) << c.what;
        EXPECT_EQ(Director().Mode(), D::M_Automatic) << c.what;
    }
}

TEST_F(DirectorTest, APlayerCueAboutThePlayersShipCutsAwayAndReturns)
{
    Director().ChangeCamera(D::CAM_Arcade);
    ASSERT_EQ(Director().Camera(), D::CAM_Arcade);
    // These two are refused for different reasons: the first is about another sim, and the second
    // is about the player's ship but is no event that cuts away from the player.
    Director().Cue(D::C_Undock, *m_a, m_ship);
    Director().Cue(D::C_WeaponFired, *m_ship, m_a);
    EXPECT_EQ(Director().Mode(), D::M_Player) << "not about the player's ship, or no player byte";
    EXPECT_EQ(Director().Event(), D::C_None);

    Director().Cue(D::C_Undock, *m_ship, m_a);
    EXPECT_EQ(Director().Mode(), D::M_Automatic);
    EXPECT_TRUE(Director().IsCutaway());
    EXPECT_EQ(Director().Event(), D::C_Undock);
    EXPECT_EQ(Director().SecondaryFocus(), m_a->ID());
    // Either candidate may be drawn, so both are accepted.
    const unsigned shot = Director().Camera();
    EXPECT_TRUE(shot == D::CAM_TwoShot || shot == D::CAM_Drop) << shot;
    // Even the obituary has to wait for a cutaway to end.
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    EXPECT_EQ(Director().Event(), D::C_Undock) << "nothing replaces a running cutaway";

    // The longest cut is 3 x 1.5 = 4.5 s, so 4.6 s is past the end whatever was drawn.
    Elapse(4.6f);
    EXPECT_EQ(Director().Mode(), D::M_Player) << "the cut time is at most 1.5 x 3 s";
    EXPECT_EQ(Director().Camera(), D::CAM_Arcade) << "the player's camera again";
    EXPECT_FALSE(Director().IsCutaway());
    EXPECT_EQ(Director().Event(), D::C_None);
}

TEST_F(DirectorTest, WhenNoCandidateFramesTheShotEndsOnTheFallbackCamera)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Fresh();
        // Seeded after Fresh(), so draws made during the setup cannot shift the sequence. Several
        // seeds vary the choice among the blinded candidates.
        KSRand(seed);
        Blind({D::CAM_External, D::CAM_TwoShotInverse, D::CAM_TacticalInverse});
        // Starting from another camera makes arriving at the drop camera a real change, which the
        // last check needs.
        Director().ChangeCamera(D::CAM_Chase);
        Director().ChangeMode(D::M_Automatic);
        Director().Cue(D::C_ProjectileHit, *m_a, m_b);
        EXPECT_EQ(Director().Camera(), D::CAM_Drop) << seed;
        EXPECT_TRUE(Director().CameraChanged());
    }
}

TEST_F(DirectorTest, CutTimesLieWithinHalfAndOneAndAHalfTimesTheTable)
{
    float least = 10, most = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Fresh();
        KSRand(seed * 7919);
        Director().ChangeMode(D::M_Automatic);
        Director().Cue(D::C_SimKilled, *m_a, nullptr);
        // The kill's cut time in the table is 4 s, so a share of 0.5 to 1.5 means 2 to 6 s.
        const float share = Director().CutTimer() / 4.0f;
        EXPECT_GE(share, 0.5f);
        EXPECT_LE(share, 1.5f);
        least = std::min(least, share);
        most = std::max(most, share);
    }
    // Among the 40 seeds at least one cut must be shorter than 2.8 s and one longer than 5.2 s. A
    // constant time could not meet both.
    EXPECT_LT(least, 0.7f) << "drawn, not fixed";
    EXPECT_GT(most, 1.3f);
    Fresh();
    Director().ChangeMode(D::M_Automatic);
    // A holding shot still gets a positive timer, and the hold is reported separately.
    Director().Cue(D::C_CapsuleTunnel, *m_a, nullptr);
    EXPECT_TRUE(Director().IsHolding()) << "a negative cut time holds";
    EXPECT_GE(Director().CutTimer(), 3.5f);
}

TEST_F(DirectorTest, AutomaticModeWithNothingCuedWatchesThePlayersShip)
{
    Director().ChangeMode(D::M_Automatic);
    // The ambient shot is looked for after a frame has run, as no cue is given here.
    Elapse(0.1f);
    EXPECT_EQ(Director().Event(), D::C_Ambient);
    EXPECT_EQ(Director().Focus(), m_ship->ID());
    EXPECT_EQ(Director().Caption().Text(), KcLocalisedText::Instance().Field("cam_director_mode", 0));
    EXPECT_EQ(Director().Caption().DisplayTime(), 0.0f);
}

// ---- Commands and cameras ----

TEST_F(DirectorTest, CameraCommandsWalkTheirCycles)
{
    // Camera row, command number and the row expected next. Command 0 goes round 1, 2, 5 and back
    // to 1, and from outside that cycle, as from 3 or 20, it enters at 1. Command 1 swaps 8 and 9,
    // command 2 swaps 6 and 7, and command 3 leads to 11 even from 11. Command 4 steps to the next
    // row, from 19 back to 1, and from 20 to 1 as well.
    const struct
    {
        unsigned from;
        unsigned command;
        unsigned to;
    } cases[] = {
        {2, 4, 3}, {3, 0, 1}, {1, 0, 2},   {2, 0, 5},  {5, 0, 1}, {1, 1, 8},  {8, 1, 9},  {9, 1, 8},  {6, 2, 7},
        {7, 2, 6}, {1, 2, 6}, {11, 3, 11}, {19, 4, 1}, {8, 4, 9}, {20, 0, 1}, {20, 4, 1}, {13, 1, 8}, {10, 3, 11},
    };
    for (const auto& c : cases) {
        Fresh();
        Director().ChangeCamera(c.from);
        // Makes sure the start row was accepted, or the step would be measured from the wrong
        // camera.
        ASSERT_EQ(Director().Camera(), c.from);
        Press(c.command);
        EXPECT_EQ(Director().Camera(), c.to) << "command " << c.command << " in camera " << c.from;
    }
}

TEST_F(DirectorTest, ACameraCommandEndsAutomaticMode)
{
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_MissileHit, *m_a, m_b);
    Press(2);
    EXPECT_EQ(Director().Mode(), D::M_Player);
    EXPECT_EQ(Director().Camera(), D::CAM_External);
    // The external camera is current by now, so a command that got through would show as a change
    // to an internal one.
    Director().BeginCutscene();
    Press(0);
    EXPECT_EQ(Director().Camera(), D::CAM_External) << "not in a cut-scene";
}

TEST_F(DirectorTest, ChangeCameraRefusesTheHiddenRowsAndEverythingDuringTheObituary)
{
    // Three rows just past the selectable ones, then numbers far outside the table. The last is
    // what -1 becomes as unsigned.
    for (unsigned row : {22u, 23u, 24u, 1000u, 0xFFFFFFFFu}) {
        Director().ChangeCamera(row);
        EXPECT_EQ(Director().Camera(), D::CAM_Internal) << row;
    }
    Blind({D::CAM_Chase});
    Director().ChangeCamera(D::CAM_Chase);
    EXPECT_EQ(Director().Camera(), D::CAM_Internal) << "a camera that cannot frame";
    // Empties the row itself, a different case from the blinded camera above, which exists but
    // refuses.
    qcDirectorTestAccess::SetCamera(Director(), D::CAM_Arcade, nullptr);
    Director().ChangeCamera(D::CAM_Arcade);
    EXPECT_EQ(Director().Camera(), D::CAM_Internal) << "a row without a camera";

    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    // Whichever shot the obituary drew is kept for comparison, because the choice is not fixed.
    const unsigned shot = Director().Camera();
    for (unsigned row = 1; row < D::camera_count; ++row) {
        Director().ChangeCamera(row);
    }
    // The same commands end automatic mode, but here neither the camera nor the mode may change.
    for (unsigned command = 0; command <= 4; ++command) {
        Press(command);
    }
    EXPECT_EQ(Director().Camera(), shot);
    EXPECT_EQ(Director().Mode(), D::M_Obituary);
}

TEST_F(DirectorTest, TheFallbackCameraReEnteredStartsAfreshAndOthersAreKept)
{
    Director().ChangeCamera(D::CAM_Drop);
    Elapse(0.1f);
    // Counted after a frame, because the reset for a change of camera shows only once the next
    // frame has run.
    const unsigned resets = Camera(D::CAM_Drop).m_resets;
    Director().ChangeCamera(D::CAM_Drop);
    EXPECT_TRUE(Director().CameraChanged());
    Elapse(0.1f);
    EXPECT_EQ(Camera(D::CAM_Drop).m_resets, resets + 1);

    Director().ChangeCamera(D::CAM_Chase);
    Elapse(0.1f);
    const unsigned chase_resets = Camera(D::CAM_Chase).m_resets;
    // Choosing a camera that is already current is no change, unless it is the fallback camera
    // above.
    Director().ChangeCamera(D::CAM_Chase);
    EXPECT_FALSE(Director().CameraChanged());
    Elapse(0.1f);
    EXPECT_EQ(Camera(D::CAM_Chase).m_resets, chase_resets);
}

TEST_F(DirectorTest, EveryCameraUpdatesEachFrameAndOnlyTheCurrentOneTakesInput)
{
    Director().ChangeCamera(D::CAM_External);
    Elapse(0.1f);
    for (unsigned row = 1; row < D::camera_count; ++row) {
        // Elapse(0.1f) runs a single frame here, so one update means that each camera got its
        // turn, current or not.
        EXPECT_EQ(Camera(row).m_updates, 1u) << row;
        EXPECT_EQ(Camera(row).m_had_input, row == D::CAM_External) << row;
    }
    Director().ChangeMode(D::M_Automatic);
    Elapse(0.1f);
    // Even the current camera gets no input now, as the player is not steering.
    EXPECT_FALSE(Camera(Director().Camera()).m_had_input) << "no input in automatic mode";
}

TEST_F(DirectorTest, InputIsSmoothedTowardsItsValueAndClearedEachFrame)
{
    Director().OnMessage(KcPtr<KmBase>(new KmInputAxis(6, 1.0f)));
    const float first = Director().Input().m_pan;
    // The input moves by 2.7 x 0.1 = 0.27 of the remaining way. The second message below gives
    // 0.27 + 0.73 x 0.27, about 0.467.
    EXPECT_NEAR(first, 2.7f * 0.1f, 1e-5f) << "a share of the way by the input acceleration";
    Director().OnMessage(KcPtr<KmBase>(new KmInputAxis(6, 1.0f)));
    EXPECT_NEAR(Director().Input().m_pan, first + (1 - first) * 0.27f, 1e-5f);
    Director().OnMessage(KcPtr<KmBase>(new KmInputAxis(7, std::nanf(""))));
    EXPECT_EQ(Director().Input().m_tilt, 0.0f) << "a value that is not a number is ignored";
    // Command 14 is held down while the mouse pan, number 11, arrives.
    Press(14);
    Director().OnMessage(KcPtr<KmBase>(new KmInputPosition(11, 100)));
    EXPECT_GT(Director().Input().m_roll, 0.0f) << "the roll modifier turns pan into roll";
    Press(14, KcInputMapper::event_released);
    // The frame clears what the messages built up, so an axis has to report again in each frame to
    // keep its effect.
    Elapse(0.1f);
    EXPECT_EQ(Director().Input().m_pan, 0.0f);
    EXPECT_EQ(Director().Input().m_roll, 0.0f);
}

// ---- Obituary ----

TEST_F(DirectorTest, TheObituaryWithholdsOthersMessagesAndSkipsToThePDAOnce)
{
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    ASSERT_EQ(Director().Mode(), D::M_Obituary);
    EXPECT_TRUE(Director().IsListening());
    EXPECT_TRUE(Director().IsHolding());

    const unsigned queued = qcPlayerPilot::Instance()->QueuedMessageCount();
    // Sent through the registry and not to the pilot directly, because the director's listener
    // sits in that path.
    KcRegistry::Instance().DispatchMessage(qcPlayerPilot::Instance()->ID(),
                                           KcPtr<KmBase>(new KmInputButton(qcPlayerPilot::BC_ToggleLDS, 1)));
    EXPECT_EQ(qcPlayerPilot::Instance()->QueuedMessageCount(), queued) << "withheld from the pilot";

    // Includes the obituary itself, which must not restart.
    for (unsigned event = 0; event < D::event_count; ++event) {
        Director().Cue(static_cast<D::eEvent>(event), *m_ship, nullptr);
    }
    EXPECT_EQ(Director().Event(), D::C_Obituary) << "every cue refused";
    EXPECT_TRUE(Director().IsListening()) << "and the listener stays";

    // The count covers the whole process, so only the difference from here on means anything.
    const unsigned quits = qcSpaceFlightScreenOverlay::QuitCount();
    KcRegistry::Instance().DispatchMessage(Director().ID(), KcPtr<KmBase>(new KmInputButton(17, 1)));
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits) << "not within 500 ms";
    Elapse(0.6f);
    // Two requests, for the press and for another event, must add up to a single quit. A quit that
    // the frames bring about by themselves falls under the same limit.
    KcRegistry::Instance().DispatchMessage(Director().ID(), KcPtr<KmBase>(new KmInputButton(17, 1)));
    KcRegistry::Instance().DispatchMessage(Director().ID(), KcPtr<KmBase>(new KmInputButton(17, 2)));
    Elapse(0.2f);
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits + 1) << "once, whoever asks";
    EXPECT_FALSE(Director().IsListening());
    // The same message as before now reaches the pilot's queue, so the listener no longer stands
    // in the way.
    KcRegistry::Instance().DispatchMessage(qcPlayerPilot::Instance()->ID(),
                                           KcPtr<KmBase>(new KmInputButton(qcPlayerPilot::BC_ToggleLDS, 1)));
    EXPECT_EQ(qcPlayerPilot::Instance()->QueuedMessageCount(), queued + 1) << "messages flow again";
}

TEST_F(DirectorTest, WithoutAHUDTheObituaryLeavesFlightOnItsSecondFrame)
{
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    const unsigned quits = qcSpaceFlightScreenOverlay::QuitCount();
    // One frame, which must not leave flight yet. The quit is expected only from the frames after
    // it.
    Elapse(0.1f);
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits) << "the score sheet opens first";
    Elapse(0.3f);
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits + 1);
}

// The engine's listeners nest and only the newest is removed: a listener the
// director leaves behind must let everything through once it is gone.
TEST_F(DirectorTest, AListenerLeftBehindPassesEveryMessage)
{
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    const auto on_top = [](KcPtr<KmBase>, KcObject*, void*) { return true; };
    KcRegistry::Instance().MessageListenerAdd(on_top, nullptr);
    // The director goes while another listener lies above its own, so it cannot take its own off.
    // Removing the upper one then leaves the old listener on top with no director behind it.
    qcDirector::Destroy();
    // Removal names the listener by its function, so the same lambda has to be passed as when it
    // was added.
    KcRegistry::Instance().MessageListenerRemove(on_top);
    const unsigned queued = qcPlayerPilot::Instance()->QueuedMessageCount();
    KcRegistry::Instance().DispatchMessage(qcPlayerPilot::Instance()->ID(),
                                           KcPtr<KmBase>(new KmInputButton(qcPlayerPilot::BC_ToggleLDS, 1)));
    EXPECT_EQ(qcPlayerPilot::Instance()->QueuedMessageCount(), queued + 1);
    // Empties the queue so that the next message is counted alone. The second comparison with
    // queued + 1 therefore counts on the queue being empty at the start of the test.
    qcPlayerPilot::Instance()->PurgeMessageQueue();
    // The old listener is still installed and now finds a director again, one in no obituary, so
    // it must still let messages through.
    Fresh();
    KcRegistry::Instance().DispatchMessage(qcPlayerPilot::Instance()->ID(),
                                           KcPtr<KmBase>(new KmInputButton(qcPlayerPilot::BC_ToggleLDS, 1)));
    EXPECT_EQ(qcPlayerPilot::Instance()->QueuedMessageCount(), queued + 1) << "a new director that does not listen";
    qcPlayerPilot::Instance()->PurgeMessageQueue();
}

// ---- Foci ----

TEST_F(DirectorTest, ALostFocusCoastsForThreeSecondsThenEmpties)
{
    m_a->SetVelocity(tVector(10, 0, 0));
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_SimKilled, *m_a, nullptr);
    // This frame copies the velocity into the focus record, which is all that is left to coast on
    // once the sim is gone.
    Elapse(0.1f);
    const unsigned id = m_a->ID();
    m_world.World().RemoveSim(m_a);
    delete m_a;
    // The fixture must not touch the sim again.
    m_a = nullptr;
    Elapse(0.1f);
    // A reference, so the later checks read the record as the frames change it.
    const D::sFocus& focus = Director().FocusRecord(D::F_Primary);
    EXPECT_TRUE(focus.m_lost);
    EXPECT_EQ(focus.m_sim, id);
    const double x = focus.m_position.x;
    Elapse(2.8f);
    EXPECT_EQ(focus.m_sim, id);
    // 2.8 s at 10 units per second. With the first 0.1 s that makes 2.9 s, still within the three
    // seconds, and the next 0.3 s goes past them.
    EXPECT_NEAR(focus.m_position.x - x, 28.0, 1e-3) << "on at its last velocity";
    Elapse(0.3f);
    EXPECT_EQ(focus.m_sim, 0u);
    // An emptied record is no longer lost. It has id 0 and nothing to wait for.
    EXPECT_FALSE(focus.m_lost);
}

TEST_F(DirectorTest, FocusRecordsCopyTheSimWithARadiusOfAtLeastTwenty)
{
    m_ship->SetRadius(5);
    // The record is filled during a frame, so each change to the sim needs one before it shows.
    Elapse(0.1f);
    const D::sFocus& focus = Director().FocusRecord(D::F_Primary);
    EXPECT_EQ(focus.m_sim, m_ship->ID());
    EXPECT_EQ(focus.m_radius, 20.0f);
    m_ship->SetRadius(50);
    m_ship->SetPosition(tPosition(3, 4, 5));
    Elapse(0.1f);
    EXPECT_EQ(focus.m_radius, 50.0f);
    EXPECT_EQ(focus.m_position, tPosition(3, 4, 5));
}

// ---- Dressing ----

TEST_F(DirectorTest, FadesRunAtTheirRateAndTinyTimesJump)
{
    EXPECT_EQ(Director().FadeAmount(), 1.0f) << "a flight opens on black";
    EXPECT_EQ(Director().FadeRate(), -1.0f);
    // An amount of 1 covers the screen and the rate is the change per second, so fading in over 2
    // s starts at 1 with -0.5. Times smaller than about a millionth in either direction jump
    // straight to the end with no rate. A time of -2 is not tiny: -1 / -2 gives a rate of 0.5. No
    // frame runs in between, so these are the values the call itself sets.
    const struct
    {
        bool out;
        float time;
        float amount;
        float rate;
    } cases[] = {
        {false, 2, 1, -0.5f}, {true, 2, 0, 0.5f},   {false, 9e-7f, 0, 0},
        {true, 9e-7f, 1, 0},  {true, -9e-7f, 1, 0}, {false, -2, 1, 0.5f},
    };
    for (const auto& c : cases) {
        if (c.out) {
            Director().FadeOut(c.time, KcColour(1.0f, 0.0f, 0.0f));
        } else {
            Director().FadeIn(c.time, KcColour(1.0f, 0.0f, 0.0f));
        }
        EXPECT_EQ(Director().FadeAmount(), c.amount) << c.out << " " << c.time;
        EXPECT_EQ(Director().FadeRate(), c.rate) << c.out << " " << c.time;
    }
}

TEST_F(DirectorTest, TheFieldOfViewOverrideBlendsAndACameraChangeEndsIt)
{
    // A marker value. Without an override the call returns false and must leave the caller's own
    // field of view untouched.
    float fov = 7;
    EXPECT_FALSE(Director().FieldOfView(fov));
    EXPECT_EQ(fov, 7.0f);
    Director().SetFieldOfView(0.5f, 1.5f, 1.0f);
    ASSERT_TRUE(Director().FieldOfView(fov));
    EXPECT_EQ(fov, 0.5f);
    Elapse(0.5f);
    Director().FieldOfView(fov);
    // Half of the one second has passed: 0.5 + 0.5 x (1.5 - 0.5) = 1.
    EXPECT_NEAR(fov, 1.0f, 1e-5f);
    Elapse(1.0f);
    Director().FieldOfView(fov);
    EXPECT_EQ(fov, 1.5f) << "held at its end";
    // With no time to blend over, the second value applies at once and the first is not seen.
    Director().SetFieldOfView(0.2f, 0.4f, 0);
    Director().FieldOfView(fov);
    EXPECT_EQ(fov, 0.4f) << "no time: at once";
    Director().ChangeCamera(D::CAM_Chase);
    EXPECT_FALSE(Director().FieldOfView(fov));
}

TEST_F(DirectorTest, ACutSceneHoldsThePlayersInputAndReturnsToTheSavedMode)
{
    Director().ChangeMode(D::M_Automatic);
    // Remembers automatic mode for the return and clears the black that a flight opens with.
    Director().BeginCutscene();
    EXPECT_TRUE(Director().IsCutsceneInProgress());
    EXPECT_TRUE(qcPlayerPilot::Instance()->IsInputDisabled());
    EXPECT_EQ(Director().FadeAmount(), 0.0f);
    Director().Cue(D::C_SimKilled, *m_a, nullptr);
    EXPECT_EQ(Director().Event(), D::C_None) << "no cue in a cut-scene";
    // A second begin must not disable the input again or overwrite the saved mode, since a single
    // end has to undo both.
    Director().BeginCutscene();
    Director().EndCutscene();
    EXPECT_FALSE(qcPlayerPilot::Instance()->IsInputDisabled()) << "one disable, one enable";
    EXPECT_EQ(Director().Mode(), D::M_Automatic);
    // An end without a cut-scene running changes nothing.
    Director().EndCutscene();
    EXPECT_EQ(Director().Mode(), D::M_Automatic);
}
