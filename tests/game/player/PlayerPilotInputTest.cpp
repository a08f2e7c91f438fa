// The player's commands as the input mapper delivers them: their
// registrations, the stick and throttle, free flight, the fire trigger and
// the button actions, all handled in the pilot's next tick.
#include "PilotTesting.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/app/InputMapper.h"
#include "engine/resources/INIFile.h"
#include "game/HUDTesting.h"
#include "game/systems/Cannon.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/Region.h"

namespace
{
struct sRegistration
{
    // Unique only within its kind: Yaw and ToggleLDS are both 2, and the mask tells the axis from
    // the button.
    unsigned m_number;
    // Commands that act as long as a button is held (FreeHold, Undock, CurrentWeaponFire) carry 3
    // where the toggles carry 1, because they need the release as well as the press.
    unsigned m_mask;
};

// The commands, their numbers and event masks (axis numbers and button
// numbers are spaces of their own).
const std::map<std::string, sRegistration> expected_commands = {
    {"Yaw", {2, 16}},
    {"Pitch", {1, 16}},
    {"Roll", {0, 16}},
    {"Throttle", {3, 16}},
    {"ThrottleDelta", {4, 16}},
    {"LateralX", {5, 16}},
    {"LateralY", {6, 16}},
    {"LateralZ", {7, 16}},
    {"FreeHold", {0, 3}},
    {"FreeToggle", {1, 1}},
    {"ToggleLDS", {2, 1}},
    {"Undock", {3, 3}},
    {"CurrentWeaponFire", {4, 3}},
    {"ToggleAimAssist", {25, 1}},
    {"ToggleZoom", {26, 1}},
    {"ToggleWeaponLinkingMode", {27, 1}},
    {"CycleContactDown", {6, 257}},
    {"CycleContactUp", {5, 257}},
    {"TargetNearestEnemy", {7, 1}},
    {"TargetNearestShipToDirection", {8, 1}},
    {"TargetLastAggressor", {10, 1}},
    {"CycleEnemy", {9, 1}},
    {"NextContactFilter", {11, 1}},
    {"PreviousContactFilter", {12, 1}},
    {"SubTarget", {15, 1}},
    {"RemotePilot", {16, 1}},
    {"PowerToOffensive", {17, 1}},
    {"PowerToDefensive", {18, 1}},
    {"PowerToDrive", {19, 1}},
    {"BalancePower", {20, 1}},
    {"Skip", {21, 1}},
    {"NextWeapon", {22, 1}},
    {"NextPrimaryWeapon", {23, 1}},
    {"NextSecondaryWeapon", {24, 1}},
    {"AutopilotApproach", {29, 1}},
    {"AutopilotFormate", {28, 1}},
    {"AutopilotOff", {30, 1}},
    {"AutopilotDock", {31, 1}},
    {"AutopilotMatchVelocity", {32, 1}},
    {"DevAutopilotOrbitingTest", {33, 1}},
    {"DevShowAllContacts", {34, 1}},
    {"DevShowPlayerContact", {35, 1}},
    {"DevIndestructable", {36, 1}},
    {"DevKillCurrentTarget", {37, 1}},
    {"DevJumpToCurrentTarget", {38, 1}},
    {"DevDamageSelf", {39, 1}},
    {"DevStopGameClock", {40, 1}},
    {"DevFreezeAI", {41, 1}},
};

// The pilot's registration of a command of the loaded scheme, or null.
const KcInputMapper::sRecipient* RegistrationOf(unsigned pilot, const std::string& command)
{
    // Null if the loaded scheme does not know the command, so a scheme has to be loaded first.
    const KcInputMapper::sCommand* found = KcInputMapper::Instance().FindCommand(command.c_str());
    if (!found)
        return nullptr;
    // An entry marked as removed can still be in the list and does not count as a registration.
    // The pointer returned leads into the mapper's own list, so it should be used before
    // registrations or the scheme change.
    for (const KcInputMapper::sRecipient& recipient : found->m_recipients)
        if (recipient.m_id == pilot && !recipient.m_removed)
            return &recipient;
    return nullptr;
}

std::filesystem::path Scheme(const char* name)
{
    return std::filesystem::path(TARN_UNIVERSE_CONTENT) / "configs" / name;
}

class PlayerPilotCommandsTest : public ::testing::Test
{
protected:
    ~PlayerPilotCommandsTest() override
    {
        // The pilot and the mapper outlive a test, so both are put back: first the pilot goes,
        // then an empty scheme replaces the loaded one. Destroy has to accept that there is no
        // pilot, as one test destroys it itself and another never creates it.
        qcPlayerPilot::Destroy();
        KcInputMapper::Instance().ApplyScheme(KcINIFile());
    }
};

// The developer scheme names every command: the pilot is registered for
// each with its number and mask, and for no other of the scheme's.
TEST_F(PlayerPilotCommandsTest, TheFortyEightCommandsRegisterWithTheirNumbersAndMasks)
{
    ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(Scheme("developer.ini").c_str()));
    // Only the ID is kept, as it is looked up again after the pilot has been destroyed.
    const unsigned pilot = qcPlayerPilot::Create()->ID();
    // A name entered twice in the map would be dropped without a word; the count shows it.
    ASSERT_EQ(expected_commands.size(), 48u);
    for (const auto& [name, registration] : expected_commands) {
        const KcInputMapper::sRecipient* found = RegistrationOf(pilot, "qcPlayerPilot." + name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->m_number, registration.m_number) << name;
        EXPECT_EQ(found->m_mask, registration.m_mask) << name;
    }
    unsigned registered = 0;
    // The other direction: the loop above finds missing commands, while this count over the
    // pilot's own table finds any registered beyond the expected 48.
    for (const qcPlayerPilot::sCommand& command : qcPlayerPilot::m_commands) {
        registered += RegistrationOf(pilot, command.m_name) != nullptr;
        // Button numbers 13 and 14 must stay unused; the expected list goes from 12 to 15 as well.
        // The axis numbers are left out of the check.
        const bool button = command.m_mask != KcInputMapper::event_axis;
        EXPECT_FALSE(button && (command.m_number == 13 || command.m_number == 14)) << command.m_name;
    }
    EXPECT_EQ(registered, 48u);
    qcPlayerPilot::Destroy();
    for (const auto& entry : expected_commands)
        EXPECT_EQ(RegistrationOf(pilot, "qcPlayerPilot." + entry.first), nullptr) << "unregistered when destroyed";
}

// The default scheme binds the player's commands but no developer's; the
// developer scheme binds them all.
TEST_F(PlayerPilotCommandsTest, OnlyTheDeveloperSchemeBindsTheDeveloperCommands)
{
    for (const char* scheme : {"default.ini", "developer.ini"}) {
        ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(Scheme(scheme).c_str()));
        for (const auto& entry : expected_commands) {
            // No pilot is needed here, as the bindings belong to the scheme. A command the scheme
            // does not know is null and counts as unbound, which is right only for a developer
            // command in the default scheme.
            const KcInputMapper::sCommand* command =
                KcInputMapper::Instance().FindCommand(("qcPlayerPilot." + entry.first).c_str());
            bool bound = false;
            for (unsigned i = 0; command && i < KcInputMapper::num_bindings; ++i)
                bound = bound || command->m_bindings[i].m_device != 0;
            // A search from the end that may start only at position 0 matches nothing but a
            // prefix.
            const bool developer = entry.first.rfind("Dev", 0) == 0;
            EXPECT_EQ(bound, !developer || std::string(scheme) == "developer.ini") << scheme << " " << entry.first;
        }
    }
}

class PlayerPilotInputTest : public PilotTest
{};

TEST_F(PlayerPilotInputTest, ZoomScalesYawAndPitchButNotRoll)
{
    // The zoom command needs this program in the ship's CPU.
    FitCPU(qcCPU::P_Zoom);
    Press(qcPlayerPilot::BC_ToggleZoom);
    // To 10 at 20 a second, and no further.
    float expected = 1.0f;
    // From 1 to 10 at 20 a second takes 0.45 s. The limit of 20 ticks ends the loop even if the
    // clock step were too small to get there, and the check of 10 below would then fail.
    for (int tick = 0; tick < 20 && expected < 10.0f; ++tick) {
        Tick();
        expected = std::min(10.0f, expected + 20.0f * GameClock::Step());
        EXPECT_NEAR(Pilot().ZoomFactor(), expected, 1e-4f) << "tick " << tick;
    }
    // One tick more than needed shows that the factor stays at its maximum.
    Tick();
    ASSERT_FLOAT_EQ(Pilot().ZoomFactor(), 10.0f);
    EXPECT_TRUE(Pilot().IsZoomed());
    Move(qcPlayerPilot::AC_Yaw, 1.0f);
    Move(qcPlayerPilot::AC_Pitch, -0.5f);
    Move(qcPlayerPilot::AC_Roll, 1.0f);
    Tick();
    // Yaw and pitch are divided by the zoom factor, 1.0 / 10 = 0.1 and -0.5 / 10 = -0.05, while
    // roll passes through whole.
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_turn.Yaw(), 0.1f);
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_turn.Pitch(), -0.05f);
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_turn[2], 1.0f);
    Press(qcPlayerPilot::BC_ToggleZoom);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().ZoomFactor(), 1.0f) << "off at once";
    // Exactly one event for each press; the ticks in which the factor climbs add none.
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_ZoomEnabled, qcLog::E_ZoomDisabled}));
}

TEST_F(PlayerPilotInputTest, SwappedRollAndYaw)
{
    // A static setting that all tests share, so it is put back right after the tick and before the
    // checks.
    qcPlayerPilot::m_toggle_roll_yaw = true;
    Move(qcPlayerPilot::AC_Yaw, 0.5f);
    Move(qcPlayerPilot::AC_Roll, -0.25f);
    Tick();
    qcPlayerPilot::m_toggle_roll_yaw = false;
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_turn[2], 0.5f);
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_turn.Yaw(), -0.25f);
}

TEST_F(PlayerPilotInputTest, TheThrottleAxisCountsOnlyOnceItMoves)
{
    // Taken at once, 0.5 would give a throttle of 0.75, as the axis from -1 to 1 maps to 0 to 1.
    Move(qcPlayerPilot::AC_Throttle, 0.5f);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 0.0f) << "the first reading only records the axis";
    Move(qcPlayerPilot::AC_Throttle, 1.0f);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 1.0f);
    Pilot().ResetThrottle();
    // The reset makes the next reading count as the first again: -1 would mean no throttle, but it
    // is only recorded and the 1.0 stays.
    Move(qcPlayerPilot::AC_Throttle, -1.0f);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 1.0f) << "unchanged after the reset";
    // The axis has now moved from the recorded -1, so its middle position counts as (0 + 1) / 2 =
    // 0.5.
    Move(qcPlayerPilot::AC_Throttle, 0.0f);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 0.5f);
}

TEST_F(PlayerPilotInputTest, TheThrottleRateStopsAtFullAndAtNone)
{
    // A third of full throttle a second.
    Move(qcPlayerPilot::AC_ThrottleDelta, 1.0f);
    Tick();
    EXPECT_NEAR(Pilot().Yoke().m_throttle, GameClock::Step() / 3, 1e-6f);
    // Full throttle takes three seconds, and so does the way back. Forty ticks cover that only
    // with a step of at least 0.075 s; a shorter GameClock step would need more of them.
    for (int i = 0; i < 40; ++i) {
        Move(qcPlayerPilot::AC_ThrottleDelta, 1.0f);
        Tick();
    }
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 1.0f);
    for (int i = 0; i < 40; ++i) {
        Move(qcPlayerPilot::AC_ThrottleDelta, -1.0f);
        Tick();
    }
    // Exactly 0: the ticks left over after reaching it must not drive the throttle negative.
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_throttle, 0.0f);
}

TEST_F(PlayerPilotInputTest, LateralAxesSetTheirComponents)
{
    // Three different values, so that two axes crossed over would show.
    Move(qcPlayerPilot::AC_LateralX, 0.25f);
    Move(qcPlayerPilot::AC_LateralY, -0.5f);
    Move(qcPlayerPilot::AC_LateralZ, 0.75f);
    Tick();
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_lateral, 0.25f);
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_vertical, -0.5f);
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_direct_thrust, 0.75f);
}

TEST_F(PlayerPilotInputTest, FreeHoldOverridesFreeToggle)
{
    Press(qcPlayerPilot::BC_FreeToggle);
    Tick();
    EXPECT_EQ(Pilot().Yoke().m_direct_mode, 1u);
    Press(qcPlayerPilot::BC_FreeToggle);
    Tick();
    EXPECT_EQ(Pilot().Yoke().m_direct_mode, 0u);
    // The names run the other way from the mode: switching direct mode on disengages flight
    // assist, and switching it off engages it.
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_FlightAssistDisengaged, qcLog::E_FlightAssistEngaged}));

    Press(qcPlayerPilot::BC_FreeHold);
    Tick();
    EXPECT_EQ(Pilot().Yoke().m_direct_mode, 1u);
    // The press is discarded and not saved up: after the release the mode is 0, where a stored
    // toggle would have left it at 1.
    Press(qcPlayerPilot::BC_FreeToggle);
    Tick();
    EXPECT_EQ(Pilot().Yoke().m_direct_mode, 1u) << "the toggle does nothing while held";
    Release(qcPlayerPilot::BC_FreeHold);
    Tick();
    EXPECT_EQ(Pilot().Yoke().m_direct_mode, 0u);
    // Only the hold and its release are logged; the ignored toggle between them leaves no event.
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_FlightAssistDisengaged, qcLog::E_FlightAssistEngaged}));
}

// The trigger is not taken while a comms response or the HUD menu waits,
// nor in the tick after either went.
TEST_F(PlayerPilotInputTest, FireWaitsForCommsAndTheMenu)
{
    // Runs one obstacle through its whole course: open, close, the tick after, then free. A new
    // press goes in before each tick, because a refused one is lost and would not fire later. The
    // trigger is released at the end, so the next run starts with it up.
    const auto fire_after = [this](const std::function<void()>& open, const std::function<void()>& close) {
        open();
        Press(qcPlayerPilot::BC_CurrentWeaponFire);
        Tick();
        EXPECT_FALSE(Pilot().CurrentWeaponFire()) << "while it waits";
        close();
        Press(qcPlayerPilot::BC_CurrentWeaponFire);
        Tick();
        EXPECT_FALSE(Pilot().CurrentWeaponFire()) << "the tick after";
        Press(qcPlayerPilot::BC_CurrentWeaponFire);
        Tick();
        EXPECT_TRUE(Pilot().CurrentWeaponFire()) << "then taken";
        Release(qcPlayerPilot::BC_CurrentWeaponFire);
        Tick();
        EXPECT_FALSE(Pilot().CurrentWeaponFire());
    };
    // Declared outside the two functions because one creates it and the other destroys it; as long
    // as it exists, the comms wait for a response.
    std::unique_ptr<RespondingComms> comms;
    fire_after(
        [&] {
            comms = std::make_unique<RespondingComms>();
            EXPECT_TRUE(qcComms::Instance()->IsResponding());
        },
        [&] { comms.reset(); });
    fire_after(
        [] {
            qcHUDTestAccess::SetRoots(*qcHUD::Instance(), new qcHUDSubMenu("root"), nullptr);
            qcHUD::Instance()->OpenRootMenu();
            EXPECT_TRUE(qcHUD::Instance()->IsMenuOpen());
        },
        [] { qcHUD::Instance()->CloseMenu(); });
}

TEST_F(PlayerPilotInputTest, UndockIsHeldWithTheButton)
{
    Press(qcPlayerPilot::BC_Undock);
    Tick();
    EXPECT_TRUE(Pilot().Yoke().m_undock);
    Release(qcPlayerPilot::BC_Undock);
    Tick();
    EXPECT_FALSE(Pilot().Yoke().m_undock);
}

// Through the command: an inhibited ship refuses with 17, a docked one
// with 11.
TEST_F(PlayerPilotInputTest, TheLDSCommandIsRefusedInhibitedOrDocked)
{
    const qcLDSIRegion region;
    // The same region object must be passed again to leave, otherwise the ship would remain
    // inhibited for the steps below.
    m_ship->EnterLDSInhibitRegion(region);
    // Drops whatever entering the region logged, so the check below sees the command's events
    // alone.
    Events();
    Press(qcPlayerPilot::BC_ToggleLDS);
    Tick();
    EXPECT_FALSE(Pilot().LDSEngaged());
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_LDSInhibited}));
    m_ship->LeaveLDSInhibitRegion(region);
    Events();

    qiSim* station = m_world.Add(MakeTarget(), KcGenericVector<double>(0, 0, 100));
    // Being the child of another sim is what makes the ship count as docked.
    station->AttachChild(m_ship, KiSim::tVector(0, 0, 0), KiSim::tQuaternion(1, 0, 0, 0));
    Press(qcPlayerPilot::BC_ToggleLDS);
    Tick();
    EXPECT_FALSE(Pilot().LDSEngaged());
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_ControlOverrideDocked}));
    station->DetachChild(m_ship);

    // With both obstacles gone the same command succeeds and logs nothing, which shows that the
    // refusals came from the ship's state.
    Press(qcPlayerPilot::BC_ToggleLDS);
    Tick();
    EXPECT_TRUE(Pilot().LDSEngaged());
    EXPECT_TRUE(Events().empty());
}

TEST_F(PlayerPilotInputTest, PowerCommandsSetTheBalanceAndSayWhere)
{
    const struct
    {
        unsigned m_command;
        float m_propulsion, m_offensive, m_defensive;
        unsigned m_event;
    } cases[] = {
        {qcPlayerPilot::BC_PowerToOffensive, 0, 1, 0, 67},
        {qcPlayerPilot::BC_PowerToDefensive, 0, 0, 1, 68},
        {qcPlayerPilot::BC_PowerToDrive, 1, 0, 0, 69},
        {qcPlayerPilot::BC_BalancePower, 1.0f / 3, 1.0f / 3, 1.0f / 3, 70},
    };
    for (const auto& c : cases) {
        // A start that matches none of the expected results, so a command that did nothing would
        // fail in every row.
        qiShipSystem::SetTRIPosition(0.5f, 0.25f, 0.25f);
        Press(c.m_command);
        Tick();
        EXPECT_FLOAT_EQ(qiShipSystem::TRIPosition(qiShipSystem::T_Propulsion), c.m_propulsion) << c.m_command;
        EXPECT_FLOAT_EQ(qiShipSystem::TRIPosition(qiShipSystem::T_Offensive), c.m_offensive) << c.m_command;
        EXPECT_FLOAT_EQ(qiShipSystem::TRIPosition(qiShipSystem::T_Defensive), c.m_defensive) << c.m_command;
        EXPECT_EQ(Events(), std::vector<unsigned>({c.m_event}));
    }
    // The balance is static and shared by all tests, so it goes back to even thirds.
    qiShipSystem::SetTRIPosition(1.0f / 3, 1.0f / 3, 1.0f / 3);
}

TEST_F(PlayerPilotInputTest, TogglesAndTheSkipLastTheirTick)
{
    // Six presses wait in the queue together, and a single tick handles them all.
    Press(qcPlayerPilot::BC_Skip);
    Press(qcPlayerPilot::BC_DevFreezeAI);
    Press(qcPlayerPilot::BC_DevShowAllContacts);
    Press(qcPlayerPilot::BC_DevIndestructable);
    Press(qcPlayerPilot::BC_NextContactFilter);
    Press(qcPlayerPilot::BC_PreviousContactFilter);
    Tick();
    EXPECT_TRUE(Pilot().IsSkipping());
    EXPECT_TRUE(Pilot().AIFrozen());
    EXPECT_TRUE(Pilot().ShowAllContacts());
    EXPECT_TRUE(m_ship->IsIndestructible());
    EXPECT_TRUE(Events().empty()) << "the contact filters do nothing";
    // A second tick without input tells the two kinds apart: the skip has lapsed, while the frozen
    // AI stays until it is toggled again.
    Tick();
    EXPECT_FALSE(Pilot().IsSkipping());
    EXPECT_TRUE(Pilot().AIFrozen());
}

TEST_F(PlayerPilotInputTest, SelfDamageIsHalfTheHitPointsButAtLeastTen)
{
    // The damage is the larger of half the hit points and 10. From 100 it takes 50; from 16 half
    // would be 8, so it takes 10 and leaves 6.
    Press(qcPlayerPilot::BC_DevDamageSelf);
    Tick();
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 50.0f);
    m_ship->SetHitPoints(16);
    Press(qcPlayerPilot::BC_DevDamageSelf);
    Tick();
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 6.0f);
}

TEST_F(PlayerPilotInputTest, TheClockCommandStopsAndStartsGameTime)
{
    ASSERT_TRUE(KnTimeWin32::IsGameTimerRunning());
    Press(qcPlayerPilot::BC_DevStopGameClock);
    Tick();
    EXPECT_FALSE(KnTimeWin32::IsGameTimerRunning());
    // The command has to work while game time stands still, or the clock could not be started
    // again from the controls. It also leaves the timer running for the tests that follow.
    Press(qcPlayerPilot::BC_DevStopGameClock);
    Tick();
    EXPECT_TRUE(KnTimeWin32::IsGameTimerRunning());
}

TEST_F(PlayerPilotInputTest, DisabledInputIsNeitherQueuedNorHandled)
{
    // Disabling is counted, so two calls need two releases; one caller cannot switch on input that
    // another still holds off.
    Pilot().DisableInput(true);
    Pilot().DisableInput(true);
    Move(qcPlayerPilot::AC_Yaw, 1.0f);
    // Checked before any tick: the message is refused on arrival, so nothing old is waiting when
    // input comes back.
    EXPECT_EQ(Pilot().QueuedMessageCount(), 0u);
    Pilot().DisableInput(false);
    EXPECT_TRUE(Pilot().IsInputDisabled()) << "counted";
    Pilot().DisableInput(false);
    Move(qcPlayerPilot::AC_Yaw, 1.0f);
    EXPECT_EQ(Pilot().QueuedMessageCount(), 1u);
    Tick();
    EXPECT_EQ(Pilot().QueuedMessageCount(), 0u);
    EXPECT_FLOAT_EQ(Pilot().Yoke().m_turn.Yaw(), 1.0f);
}
}  // namespace

namespace
{
// The weapon and targeting commands reach the pilot's weapon selection and
// the contact list.
TEST_F(PlayerPilotInputTest, WeaponCommandsChangeWhatTheShipFires)
{
    qcCannon* first = new qcCannon();
    qcCannon* second = new qcCannon();
    m_ship->AddSubsim(first);
    m_ship->AddSubsim(second);
    m_ship->SetupSystems();
    // The list of weapons is a cached one and has to be rebuilt after cannons are fitted.
    Pilot().RecacheWeapons();
    ASSERT_EQ(Pilot().Weapons().Count(), 2u);
    EXPECT_EQ(Pilot().SelectedWeapon(), second->ID()) << "the last primary entry";
    // From the second of two entries the next one wraps round to the first.
    Press(qcPlayerPilot::BC_NextWeapon);
    Tick();
    EXPECT_EQ(Pilot().SelectedWeapon(), first->ID());
    // From the remembered primary entry (the second) to the next primary.
    Press(qcPlayerPilot::BC_NextPrimaryWeapon);
    Tick();
    // The first again, although it was already selected: NextWeapon left the remembered primary
    // entry on the second, and the step goes on from there.
    EXPECT_EQ(Pilot().SelectedWeapon(), first->ID());
    Press(qcPlayerPilot::BC_NextPrimaryWeapon);
    Tick();
    EXPECT_EQ(Pilot().SelectedWeapon(), second->ID());
    Press(qcPlayerPilot::BC_NextSecondaryWeapon);
    Tick();
    EXPECT_EQ(Pilot().SelectedWeapon(), second->ID()) << "no secondary entry";
    // Clears what the selections may have logged, so that the link command's event stands alone.
    Events();
    // Without the linking hardware the command only reports the refusal; once it is fitted, the
    // same press changes the fire mode.
    Press(qcPlayerPilot::BC_ToggleWeaponLinkingMode);
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_NoWeaponLink}));
    m_ship->SetWeaponLinkingHardware(true);
    Press(qcPlayerPilot::BC_ToggleWeaponLinkingMode);
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_SalvoFireMode}));
}

TEST_F(PlayerPilotInputTest, TargetingCommandsMoveTheContactListsTarget)
{
    qiSim* near = m_world.Add(MakeTarget(), KcGenericVector<double>(0, 0, 100));
    qiSim* far = m_world.Add(MakeTarget(), KcGenericVector<double>(0, 0, 200));
    qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    contacts->PreProcess();
    // The far one goes in first, so the near one does not become the target merely by being first
    // in the list.
    for (const qiSim* sim : {far, near}) {
        qcContact contact;
        contact.m_id = sim->ID();
        contact.m_range = static_cast<float>(sim->Position().z);
        contacts->Process(contact);
    }
    contacts->PostProcess();
    ASSERT_EQ(contacts->Target()->m_id, near->ID());
    // A repeat from a held button steps through the contacts just as a press does. Down goes from
    // the nearer contact to the farther, and up comes back.
    Press(qcPlayerPilot::BC_CycleContactDown, KcInputMapper::event_pressed | KcInputMapper::event_repeat);
    Tick();
    EXPECT_EQ(contacts->Target()->m_id, far->ID());
    Press(qcPlayerPilot::BC_CycleContactUp);
    Tick();
    EXPECT_EQ(contacts->Target()->m_id, near->ID());
    // The list records that the player, and not its own choice, set the target.
    EXPECT_TRUE(contacts->PlayerChangedTarget());
}
}  // namespace
