// The weapon base: who may fire, at what, the refusals in their order and
// what follows a shot.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "SystemsTesting.h"
#include "engine/utils/Registry.h"
#include "game/CueRecord.h"
#include "game/hud/Director.h"
#include "game/player/PlayerContactList.h"
#include "game/player/ScoreTable.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Weapon.h"
#include "game/systems/WeaponLink.h"

namespace
{
// Drives a test weapon on a ship through its firing attempts and checks the result, the recorded
// shot and the traces left in the log, score table and cue record. A table of rows covers the
// refusals: Arrange turns a row into ship, pilot, contact and target state, one attempt follows,
// and the outcome is compared with the row. Separate fixture tests cover the muzzle, the
// bookkeeping after a shot and the logging of repeated failures. Arrange must finish before the
// attempt, since the attempt uses up a network request.
typedef KcGenericVector<float> tVector;

// An AI ship's list: one contact at most.
class cOneContact : public qiContactList
{
public:
    // An id of 0 stands for an empty list, so the default contact gives no target.
    const qcContact* Target() const override { return m_contact.m_id ? &m_contact : nullptr; }
    void PreProcess() override {}
    void Process(const qcContact&) override {}
    void PostProcess() override {}

    qcContact m_contact;
};

// What a row of the table sets up.
enum eTargetKind : unsigned
{
    // Each kind decides who knows the target: the weapon itself, the AI ship's contact list or the
    // player's contact list. Arrange creates the sim for every kind but this one.
    TK_None,
    TK_Explicit,
    // The weapon keeps the id of a sim that has been removed from the world and deleted.
    TK_Vanished,
    TK_Killed,
    TK_Hidden,
    TK_Contact,
    // Held as the target of the player's contact list, with contact level 2.
    TK_NavigationContact,
    // The list's target is another sim, and this one is selected as its sub-target, so the id in
    // the shot tells which of the two won.
    TK_SubTarget,
    TK_KilledSubTarget
};

// Single bits, so that a row can combine several causes of refusal and show which is reported
// first.
enum eCondition : unsigned
{
    C_PlayerShip = 0x1,
    C_Trigger = 0x2,
    // The pilot has selected an id other than this weapon's.
    C_OtherSelected = 0x4,
    C_Network = 0x8,
    C_Docked = 0x10,
    C_LDS = 0x20,
    C_LDSi = 0x40,
    C_AIDisabled = 0x80,
    // The test weapon is told to find no firing solution. An automatic weapon then refuses with
    // FR_NoTarget, while a player's weapon or a network request still fires straight ahead.
    C_NoSolution = 0x100,
    C_Autonomous = 0x200
};

// What the attempt must leave in the weapon's list of shots: nothing, or one shot with the
// direction given here.
enum eShotTarget : unsigned
{
    ST_NoShot,
    // Straight ahead, carrying the id of the target, if any.
    ST_Ahead,
    // Along qcTestWeapon::slant, which differs from straight ahead and so shows that the solution
    // was used.
    ST_Solution
};

// One attempt: the state to arrange, then the result and shot to expect. The name also becomes the
// test's name, so two rows must still differ once their punctuation has been replaced by
// underscores.
struct sAttempt
{
    const char* m_name;
    qiWeapon::eMode m_mode;
    unsigned m_conditions;
    // Set directly on the weapon's flags, apart from the ship conditions above.
    unsigned m_system_flags;
    eTargetKind m_target;
    qiWeapon::eFireResult m_result;
    eShotTarget m_shot;
};

// A player's weapon needs both, besides being the selected one; rows that leave either out expect
// FR_NotSelected.
constexpr unsigned player_fire = C_PlayerShip | C_Trigger;
// Arrange also lowers the hit points to -1 for this flag, so that the flag and the hit points
// agree.
constexpr unsigned below_zero = qiShipSystem::F_BelowZero;

// Rows named "before" set two or more causes and expect the earlier one. For example, an
// underpowered weapon with hit points below zero on a docked ship must answer FR_NoPower, not
// FR_Damaged or FR_Docked. Read in sequence, these rows fix the order of the checks, so a change
// in that order shows up as a wrong result in the row for that pair.
const sAttempt attempts[] = {
    {"player weapon on an AI ship", qiWeapon::M_Player, C_Trigger, 0, TK_None, qiWeapon::FR_NotSelected, ST_NoShot},
    {"trigger not held", qiWeapon::M_Player, C_PlayerShip, 0, TK_None, qiWeapon::FR_NotSelected, ST_NoShot},
    {"another weapon selected", qiWeapon::M_Player, player_fire | C_OtherSelected, 0, TK_None, qiWeapon::FR_NotSelected,
     ST_NoShot},
    {"selection before readiness", qiWeapon::M_Player, C_PlayerShip, qiShipSystem::F_Underpowered, TK_None,
     qiWeapon::FR_NotSelected, ST_NoShot},
    {"player shot without a target", qiWeapon::M_Player, player_fire, 0, TK_None, qiWeapon::FR_Fired, ST_Ahead},
    {"underpowered before damaged", qiWeapon::M_Automatic, C_Docked, qiShipSystem::F_Underpowered | below_zero,
     TK_Explicit, qiWeapon::FR_NoPower, ST_NoShot},
    {"hit points below zero before disrupted", qiWeapon::M_Automatic, 0, below_zero | qiShipSystem::F_Disrupted,
     TK_Explicit, qiWeapon::FR_Damaged, ST_NoShot},
    {"disrupted before destroyed", qiWeapon::M_Automatic, 0, qiShipSystem::F_Disrupted | qiShipSystem::F_Destroyed,
     TK_Explicit, qiWeapon::FR_Disrupted, ST_NoShot},
    {"destroyed before switched off", qiWeapon::M_Automatic, 0, qiShipSystem::F_Destroyed | qiShipSystem::F_Off,
     TK_Explicit, qiWeapon::FR_Damaged, ST_NoShot},
    {"switched off before overheated", qiWeapon::M_Automatic, 0, qiShipSystem::F_Off | qiShipSystem::F_Overheated,
     TK_Explicit, qiWeapon::FR_SwitchedOff, ST_NoShot},
    {"overheated", qiWeapon::M_Automatic, 0, qiShipSystem::F_Overheated, TK_Explicit, qiWeapon::FR_Overheated,
     ST_NoShot},
    {"readiness before docking", qiWeapon::M_Automatic, C_Docked, qiShipSystem::F_Off, TK_Explicit,
     qiWeapon::FR_SwitchedOff, ST_NoShot},
    {"AI disabled before docked", qiWeapon::M_Automatic, C_AIDisabled | C_Docked, 0, TK_Explicit, qiWeapon::FR_NoTarget,
     ST_NoShot},
    {"docked before locked", qiWeapon::M_Locked, C_Docked | C_LDS, 0, TK_Explicit, qiWeapon::FR_Docked, ST_NoShot},
    {"locked before LDS", qiWeapon::M_Locked, C_LDS, 0, TK_Explicit, qiWeapon::FR_Locked, ST_NoShot},
    {"LDS", qiWeapon::M_Automatic, C_LDS, 0, TK_Explicit, qiWeapon::FR_InLDS, ST_NoShot},
    {"LDS with LDSi", qiWeapon::M_Automatic, C_LDS | C_LDSi, 0, TK_Explicit, qiWeapon::FR_Fired, ST_Solution},
    {"network shot docked", qiWeapon::M_Automatic, C_Network | C_Docked, 0, TK_Explicit, qiWeapon::FR_Docked,
     ST_NoShot},
    {"network shot in LDS", qiWeapon::M_Automatic, C_Network | C_LDS, 0, TK_Explicit, qiWeapon::FR_Fired, ST_Solution},
    {"network shot of a locked weapon", qiWeapon::M_Locked, C_Network, 0, TK_Explicit, qiWeapon::FR_Fired, ST_Solution},
    {"network shot not ready", qiWeapon::M_Automatic, C_Network, qiShipSystem::F_Off, TK_Explicit,
     qiWeapon::FR_SwitchedOff, ST_NoShot},
    {"network shot at a killed target", qiWeapon::M_Automatic, C_Network, 0, TK_Killed, qiWeapon::FR_Fired, ST_Ahead},
    {"network shot without solution", qiWeapon::M_Automatic, C_Network | C_NoSolution, 0, TK_Explicit,
     qiWeapon::FR_Fired, ST_Ahead},
    {"automatic without a target", qiWeapon::M_Automatic, 0, 0, TK_None, qiWeapon::FR_NoTarget, ST_NoShot},
    {"automatic at a vanished target", qiWeapon::M_Automatic, 0, 0, TK_Vanished, qiWeapon::FR_NoTarget, ST_NoShot},
    {"automatic at a killed target", qiWeapon::M_Automatic, 0, 0, TK_Killed, qiWeapon::FR_NoTarget, ST_NoShot},
    {"automatic at a hidden target", qiWeapon::M_Automatic, 0, 0, TK_Hidden, qiWeapon::FR_NoTarget, ST_NoShot},
    {"automatic without solution", qiWeapon::M_Automatic, C_NoSolution, 0, TK_Explicit, qiWeapon::FR_NoTarget,
     ST_NoShot},
    {"automatic at its target", qiWeapon::M_Automatic, 0, 0, TK_Explicit, qiWeapon::FR_Fired, ST_Solution},
    {"automatic at the contact", qiWeapon::M_Automatic, 0, 0, TK_Contact, qiWeapon::FR_Fired, ST_Solution},
    {"autonomous never takes the contact", qiWeapon::M_Automatic, C_Autonomous, 0, TK_Contact, qiWeapon::FR_NoTarget,
     ST_NoShot},
    {"automatic on the player's ship skips navigation contacts", qiWeapon::M_Automatic, C_PlayerShip, 0,
     TK_NavigationContact, qiWeapon::FR_NoTarget, ST_NoShot},
    {"player weapon takes a navigation contact", qiWeapon::M_Player, player_fire, 0, TK_NavigationContact,
     qiWeapon::FR_Fired, ST_Solution},
    {"player's sub-target before the target", qiWeapon::M_Player, player_fire, 0, TK_SubTarget, qiWeapon::FR_Fired,
     ST_Solution},
    {"player at a killed sub-target", qiWeapon::M_Player, player_fire, 0, TK_KilledSubTarget, qiWeapon::FR_Fired,
     ST_Ahead},
    {"player without solution", qiWeapon::M_Player, player_fire | C_NoSolution, 0, TK_SubTarget, qiWeapon::FR_Fired,
     ST_Ahead},
};

class WeaponTest : public ShipSystemTest
{
protected:
    // The base fixture goes first, as the ship and the world used here come from it.
    void SetUp() override
    {
        ShipSystemTest::SetUp();
        qcPlayerContactList::Create();
        m_weapon = Fit<qcTestWeapon>("qcTestWeapon", "");
        ASSERT_NE(m_weapon, nullptr);
    }
    // The ship drops its pilot and contact list before the list and the base fixture go, so it is
    // never left pointing at either. Detaching is done for every test, including those that
    // attached no pilot.
    void TearDown() override
    {
        m_ship->DetachPilot();
        m_ship->SetContactList(nullptr);
        qcPlayerContactList::Destroy();
        ShipSystemTest::TearDown();
    }

    // The sim lies on the z axis, where positive values are ahead of the ship and negative ones
    // behind it.
    qiSim* PlaceSim(double z)
    {
        qiSim* sim = new qiSim();
        m_world.PlaceSim(sim, KcGenericVector<double>(0, 0, z));
        return sim;
    }

    // Sets the row up and answers the id the shot should carry.
    unsigned Arrange(const sAttempt& row);

    qcTestWeapon* m_weapon = nullptr;
    // Kept in the fixture because the ship holds only a pointer to it, which TearDown clears.
    cOneContact m_ai_contacts;
};

// No sim gives 0, the id expected in a shot without a target.
unsigned qcTargetId(qiSim* sim)
{
    return sim ? sim->ID() : 0;
}

// The order matters in places: the target sim must exist before its id is handed to the weapon or
// a list, and the network request comes last, just ahead of the attempt that will spend it.
unsigned WeaponTest::Arrange(const sAttempt& row)
{
    const unsigned c = row.m_conditions;
    qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    // The player's ship gets the pilot and the player's contact list; an AI ship gets no pilot and
    // the one-contact list. Rows that put their target in the player's list need C_PlayerShip for
    // the ship to see it.
    if (c & C_PlayerShip) {
        m_ship->AttachPilot(pilot);
        m_ship->SetContactList(qcPlayerContactList::Instance());
    } else {
        m_ship->SetContactList(&m_ai_contacts);
    }
    pilot->SetWeaponFire((c & C_Trigger) != 0);
    // Adding 1000 gives an id that cannot equal the weapon's own.
    pilot->SelectWeapon((c & C_OtherSelected) ? m_weapon->ID() + 1000 : m_weapon->ID());
    m_weapon->SetMode(row.m_mode);
    m_weapon->SetFireChannel((c & C_Autonomous) ? qiWeapon::FC_Autonomous : qiWeapon::FC_Primary);
    m_weapon->Flags().Set(row.m_system_flags);
    if (row.m_system_flags & qiShipSystem::F_BelowZero)
        m_weapon->SetHitPoints(-1);
    // The test weapon's switch for whether it finds a firing solution.
    m_weapon->m_solution = (c & C_NoSolution) == 0;
    m_weapon->SetLDSi((c & C_LDSi) != 0);
    m_ship->SetAIDisabled((c & C_AIDisabled) != 0);
    // Being in LDS takes a fitted drive in its running state, so a row without this bit has no
    // drive fitted here.
    if (c & C_LDS) {
        qcLDSDrive* drive = Fit<qcLDSDrive>("qcLDSDrive", "");
        drive->SetState(qcLDSDrive::S_Running);
    }
    // Docked here means being the child of another sim. The parent is placed 500 behind, away from
    // the targets ahead.
    if (c & C_Docked)
        PlaceSim(-500)->AttachChild(m_ship, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));

    qiSim* target = row.m_target == TK_None ? nullptr : PlaceSim(300);
    // Present in every row but used only by the sub-target rows, as the contact whose sub-target
    // is the real target.
    qiSim* decoy = PlaceSim(600);
    // The sim is marked before the weapon or a list learns its id, so the attempt meets it already
    // killed or hidden.
    switch (row.m_target) {
    case TK_Killed:
    case TK_KilledSubTarget: target->SetKilled(true); break;
    case TK_Hidden: target->SetSimFlag(KiSim::sim_hidden); break;
    default: break;
    }
    qcPlayerContactList* list = qcPlayerContactList::Instance();
    qcContact contact;
    contact.m_id = target ? target->ID() : 0;
    switch (row.m_target) {
    case TK_Explicit:
    case TK_Hidden:
    case TK_Killed: m_weapon->SetTarget(target->ID()); break;
    // The id is handed over while the sim still exists; then the sim leaves the world before it is
    // deleted. The row returns 0 at once because the pointer may no longer be read.
    case TK_Vanished:
        m_weapon->SetTarget(target->ID());
        m_world.RemoveSim(target);
        delete target;
        return 0;
    // Only the AI ship's list gets this contact; the player's list stays empty.
    case TK_Contact: m_ai_contacts.m_contact = contact; break;
    case TK_NavigationContact:
        // Level 2 marks the contact as one for navigation. An automatic weapon must pass it over,
        // while a player's weapon may fire at it.
        contact.m_level = 2;
        // The contact is entered between PreProcess and PostProcess, and only then can it be
        // chosen as the target by its id.
        list->PreProcess();
        list->Process(contact);
        list->PostProcess();
        list->TargetSim(contact.m_id);
        break;
    case TK_SubTarget:
    case TK_KilledSubTarget:
        // The decoy becomes the list's target and the row's sim its sub-target. A shot carrying
        // the returned id therefore proves that the sub-target came first.
        contact.m_id = decoy->ID();
        list->PreProcess();
        list->Process(contact);
        list->PostProcess();
        list->TargetSim(decoy->ID());
        list->SelectSubTarget(target->ID());
        break;
    default: break;
    }
    // Set last, since any attempt clears it again.
    if (c & C_Network)
        m_weapon->SetExplicitNetworkFiring();
    return qcTargetId(target);
}

class WeaponAttemptTest : public WeaponTest, public ::testing::WithParamInterface<sAttempt>
{};

// Each row makes one attempt on a fresh fixture, so no earlier shot or failure can affect its
// result.
TEST_P(WeaponAttemptTest, MeetsItsRefusalsInOrder)
{
    const sAttempt& row = GetParam();
    const unsigned target = Arrange(row);
    EXPECT_EQ(m_weapon->AttemptToActivateWeapon(0.02f), row.m_result);
    EXPECT_FALSE(m_weapon->ExplicitNetworkFiring()) << "a network request is spent by any attempt";
    // A refusal must leave no shot at all, so there is no direction or target to compare.
    if (row.m_shot == ST_NoShot) {
        EXPECT_EQ(m_weapon->m_shots.Count(), 0u);
        return;
    }
    ASSERT_EQ(m_weapon->m_shots.Count(), 1u);
    const qcTestWeapon::sShot& shot = m_weapon->m_shots[0];
    // Checked for shots straight ahead as well: without a solution, the shot still carries the
    // target's id. With no target, both sides are 0.
    EXPECT_EQ(shot.m_target, target);
    // The two kinds of shot are told apart by direction alone.
    const tVector expected = row.m_shot == ST_Solution ? qcTestWeapon::slant : tVector(0, 0, 1);
    EXPECT_FLOAT_EQ(shot.m_direction.x, expected.x);
    EXPECT_FLOAT_EQ(shot.m_direction.z, expected.z);
}

// Test names may hold only letters, digits and underscores, so every other character is replaced:
// "player's sub-target before the target" becomes "player_s_sub_target_before_the_target". The
// cast keeps isalnum within its valid range, since a negative char would be undefined behaviour.
std::string RowName(const ::testing::TestParamInfo<sAttempt>& info)
{
    std::string name;
    for (const char* p = info.param.m_name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, WeaponAttemptTest, ::testing::ValuesIn(attempts), RowName);
}  // namespace

namespace
{
// Checks the registered base classes and a new weapon's defaults, then how copying differs from
// assigning. The original is given values other than the defaults first, so a value that was
// carried over can be told from one that was reset.
TEST(WeaponClasses, AreRegisteredAsOffensiveSystems)
{
    const KcClass* weapon = KcRegistry::Instance().FindClass("qiWeapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(weapon->IsAbstract());
    EXPECT_EQ(weapon->BaseClass()->Name(), KcString("qiShipSystem"));
    const KcClass* link = KcRegistry::Instance().FindClass("qcWeaponLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->BaseClass()->Name(), KcString("qiShipSystem"));
    // The instance belongs to the caller, so the unique_ptr deletes it. If the cast failed, the
    // pointer would be null and the next assertion would stop the test.
    std::unique_ptr<qcWeaponLink> empty(dynamic_cast<qcWeaponLink*>(link->CreateInstance()));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Flags().IsSet(qiShipSystem::F_NoSubTarget));
    EXPECT_TRUE(empty->Flags().IsClear(qiShipSystem::F_DestroyBelowZero));
    EXPECT_EQ(empty->FirstWeapon(), nullptr);

    qcTestWeapon original;
    EXPECT_EQ(original.Type(), qiShipSystem::T_Offensive);
    EXPECT_EQ(original.Priority(), 2);
    EXPECT_EQ(original.Mode(), qiWeapon::M_Player);
    EXPECT_EQ(original.FireChannel(), qiWeapon::FC_Primary);
    original.SetMode(qiWeapon::M_Automatic);
    original.SetFireChannel(qiWeapon::FC_Secondary);
    original.SetTarget(77);
    original.SetFirePositionTranslation(tVector(1, 2, 3));
    original.SetExplicitNetworkFiring();
    qcWeaponLink owner;
    original.SetLink(&owner);
    // A copy keeps the weapon's setup, here the fire channel and muzzle offset, but not its
    // running state: the mode returns to M_Player, and the link and network request are gone.
    const qcTestWeapon copy(original);
    EXPECT_EQ(copy.Mode(), qiWeapon::M_Player);
    EXPECT_EQ(copy.FireChannel(), qiWeapon::FC_Secondary);
    EXPECT_EQ(copy.FirePositionTranslation().y, 2);
    EXPECT_FALSE(copy.IsLinked());
    EXPECT_FALSE(copy.ExplicitNetworkFiring());
    qcTestWeapon assigned;
    // Unlike the copy constructor, assignment carries over the link and the network request as
    // well.
    assigned = original;
    EXPECT_EQ(assigned.Link(), &owner);
    EXPECT_TRUE(assigned.ExplicitNetworkFiring());
    // The link was declared after the original, so it is destroyed first. Clearing both pointers
    // means that no weapon still refers to it by then.
    original.SetLink(nullptr);
    assigned.SetLink(nullptr);
}

// The property is written in degrees and read back in radians: 90 becomes 1.5707963 and -45
// becomes -0.7853982. The translation is taken as it stands.
TEST_F(WeaponTest, LoadsTheMuzzleRotationInRadians)
{
    qcTestWeapon* weapon =
        Fit<qcTestWeapon>("qcTestWeapon", "fire_position_translation=(0,1,2)\nfire_position_rotation=(90,0,-45)\n");
    ASSERT_NE(weapon, nullptr);
    EXPECT_FLOAT_EQ(weapon->FirePositionRotation().x, 1.5707963f);
    EXPECT_FLOAT_EQ(weapon->FirePositionRotation().z, -0.78539819f);
    EXPECT_FLOAT_EQ(weapon->FirePositionTranslation().z, 2);
    EXPECT_FALSE(weapon->UseFirePositionTransformation()) << "no model to place the muzzle in";
}

// The same muzzle is looked at with the transformation off and on, first as a place in the world
// and then as the frame in which a target is seen.
TEST_F(WeaponTest, TheMuzzleTurnsWithItsTransformation)
{
    m_weapon->SetPosition(tVector(1, 0, 0));
    m_weapon->SetFirePositionTranslation(tVector(0, 0, 2));
    // A quarter turn about the vertical axis: forward becomes +x.
    m_weapon->SetFirePositionRotation(tVector(1.5707964f, 0, 0));
    KcGenericVector<double> position;
    KcGenericUnitQuaternion<float> orientation;
    m_weapon->FindWorldMuzzle(position, orientation);
    EXPECT_DOUBLE_EQ(position.z, 0) << "untransformed, the muzzle is the subsim";
    m_weapon->SetUseFirePositionTransformation(true);
    // The subsim's position (1, 0, 0) plus the offset (0, 0, 2) gives (1, 0, 2). The muzzle's own
    // rotation does not turn that offset.
    m_weapon->FindWorldMuzzle(position, orientation);
    EXPECT_NEAR(position.x, 1, 1e-6);
    EXPECT_NEAR(position.z, 2, 1e-6);
    // A target 10 m beyond the muzzle along the ship's axis lies 10 m to the
    // muzzle's left and 1 m behind it.
    qiSim* ahead = PlaceSim(12);
    tVector local;
    tVector velocity;
    // From the muzzle at (1, 0, 2) to the target at (0, 0, 12) is (-1, 0, 10). With forward along
    // +x and right along -z, this becomes x = -10 and z = -1 in the muzzle's frame.
    m_weapon->FindLocalTarget(ahead, local, velocity);
    EXPECT_NEAR(local.x, -10, 1e-5);
    EXPECT_NEAR(local.z, -1, 1e-5);
    // The world direction (0, 0, 1), seen from the turned muzzle, has x = -1.
    m_weapon->FindLocalTarget(nullptr, local, velocity);
    EXPECT_NEAR(local.x, -1, 1e-5) << "without a target, one metre along the world's z axis";
}

// Follows one shot into the ship's last fire target, the score table and the cue record, then a
// second one with score logging turned off.
TEST_F(WeaponTest, AShotIsRecordedCountedAndCued)
{
    // The score table and the director are created before the shot so that they are there to
    // receive it.
    qcScoreTable::Create();
    qcDirector::Create();
    CueRecord cues;
    qiSim* target = PlaceSim(200);
    m_weapon->SetMode(qiWeapon::M_Automatic);
    m_weapon->SetTarget(target->ID());
    EXPECT_EQ(m_weapon->AttemptToActivateWeapon(0.02f), qiWeapon::FR_Fired);
    EXPECT_EQ(m_ship->LastFireTarget(false), target->ID());
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(m_ship->ID()).m_shots_fired, 1u);
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(m_ship->ID()).m_missiles_fired, 0u);
    ASSERT_EQ(CueRecord::Entries().Count(), 1u);
    EXPECT_EQ(CueRecord::Entries()[0].m_event, 4u);
    EXPECT_EQ(CueRecord::Entries()[0].m_sim, m_ship->ID());
    EXPECT_EQ(CueRecord::Entries()[0].m_other, target->ID());
    // The weapon fires again with the same result, but the count stays at 1: the switch affects
    // the record, not the firing.
    qcScoreTable::Instance()->DisableLogging();
    EXPECT_EQ(m_weapon->AttemptToActivateWeapon(0.02f), qiWeapon::FR_Fired);
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(m_ship->ID()).m_shots_fired, 1u);
    qcDirector::Destroy();
    qcScoreTable::Destroy();
}

// Calls LogFireResult directly, without a firing attempt, so each result can be checked on its
// own.
TEST_F(WeaponTest, EachFailureLogsItsEvent)
{
    m_ship->AttachPilot(qcPlayerPilot::Instance());
    const struct
    {
        qiWeapon::eFireResult m_result;
        // -1 stands for a result that must log nothing.
        int m_event;
    } cases[] = {{qiWeapon::FR_Overheated, 60}, {qiWeapon::FR_NoPower, 60},  {qiWeapon::FR_Disrupted, 60},
                 {qiWeapon::FR_Damaged, 30},    {qiWeapon::FR_Empty, 31},    {qiWeapon::FR_Docked, 11},
                 {qiWeapon::FR_InLDS, 32},      {qiWeapon::FR_NoTarget, -1}, {qiWeapon::FR_NotReady, -1}};
    for (const auto& c : cases) {
        // The count before the call is also the index of the entry that the call adds.
        const unsigned before = Events().Count();
        qiWeapon::LogFireResult(m_weapon, c.m_result);
        ASSERT_EQ(Events().Count(), before + (c.m_event >= 0 ? 1u : 0u)) << c.m_result;
        if (c.m_event >= 0) {
            EXPECT_EQ(static_cast<int>(Events()[before].m_event), c.m_event) << c.m_result;
        }
    }
    m_ship->DetachPilot();
    qiWeapon::LogFireResult(m_weapon, qiWeapon::FR_Docked);
    qiWeapon::LogFireResult(nullptr, qiWeapon::FR_Docked);
    // Seven of the nine cases log an event. The two calls just before this, one for a ship without
    // the pilot and one without a weapon, add none.
    EXPECT_EQ(Events().Count(), 7u) << "only for the player's ship";
}

// The trigger stays held throughout, so every tick is an attempt and only docking decides whether
// it succeeds.
TEST_F(WeaponTest, ARunOfFailuresIsLoggedOnce)
{
    m_ship->AttachPilot(qcPlayerPilot::Instance());
    qcPlayerPilot::Instance()->SetWeaponFire(true);
    qcPlayerPilot::Instance()->SelectWeapon(m_weapon->ID());
    qiSim* station = PlaceSim(-500);
    // Counts this one event and ignores other entries; each comparison adds 0 or 1.
    const auto docked_events = [this] {
        unsigned count = 0;
        for (const qcLog::sEntry& entry : Events())
            count += entry.m_event == qcLog::E_ControlOverrideDocked;
        return count;
    };
    station->AttachChild(m_ship, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    // Five refused ticks in a row, of which only the first may log.
    for (int i = 0; i < 5; ++i)
        m_weapon->Simulate(0.02f);
    EXPECT_EQ(docked_events(), 1u);
    EXPECT_TRUE(m_weapon->TriedAndFailedToFireLastTick());
    // Once undocked, the next tick fires and clears the mark of the failed attempt.
    m_ship->DetachFromParent();
    m_weapon->Simulate(0.02f);
    ASSERT_EQ(m_weapon->m_shots.Count(), 1u);
    EXPECT_FALSE(m_weapon->TriedAndFailedToFireLastTick());
    station->AttachChild(m_ship, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    // Two more refused ticks add one event, which brings the total to 2 rather than 3.
    m_weapon->Simulate(0.02f);
    m_weapon->Simulate(0.02f);
    EXPECT_EQ(docked_events(), 2u) << "a shot in between re-arms the log";
    m_ship->DetachFromParent();
}

// The ship is docked and has no pilot, though the trigger is held and the weapon selected. The
// attempt ends at the selection check, ahead of the docking check, and that refusal neither counts
// as a failed attempt nor reaches the log.
TEST_F(WeaponTest, APlayerWeaponOnAnAIShipNeverFiresNorLogs)
{
    PlaceSim(-500)->AttachChild(m_ship, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    qcPlayerPilot::Instance()->SetWeaponFire(true);
    qcPlayerPilot::Instance()->SelectWeapon(m_weapon->ID());
    for (int i = 0; i < 5; ++i) {
        m_weapon->Simulate(0.02f);
        EXPECT_FALSE(m_weapon->TriedAndFailedToFireLastTick());
    }
    EXPECT_EQ(m_weapon->m_shots.Count(), 0u);
    EXPECT_EQ(Events().Count(), 0u);
    m_ship->DetachFromParent();
}
}  // namespace
