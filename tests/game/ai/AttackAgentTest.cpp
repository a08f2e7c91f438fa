// The attack agent: how it sizes up its target and picks a manoeuvre, what
// it does when the target dies, and whom it marks in the player's list.
#include <string>
#include <vector>

#include "AITesting.h"
#include "engine/world/ObjectTemplate.h"
#include "game/ai/AIAttackAgent.h"
#include "game/ai/AIServices.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/Magazine.h"
#include "game/systems/Weapon.h"
#include "support/SimTesting.h"

// A weapon of the range given that never fires.
class qcRangedTestWeapon : public qiWeapon
{
    // Pairs with KM_DEFINE_CLASS below, which names qiWeapon as the base; the two must stay in
    // step if the class is renamed or given another parent.
    KM_DECLARE_CLASS(qcRangedTestWeapon);

public:
    explicit qcRangedTestWeapon(float range = 1000) : m_range(range) {}
    KcObject* Clone() const override { return new qcRangedTestWeapon(*this); }
    float Range() const override { return m_range; }
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override
    {
        is_percentage = false;
        value = 0;
    }
    void Fire(const KcGenericVector<float>& /*direction*/, const unsigned& /*target*/) override {}
    // Reports no solution for every target, so the agent can measure the weapon's range but gets
    // no aim from it.
    bool ComputeFiringSolution(const KcObject* /*target*/, KcGenericVector<float>& /*direction*/) const override
    {
        return false;
    }

private:
    float m_range;
};

KM_DEFINE_CLASS(qcRangedTestWeapon, qiWeapon);

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<double> tPosition;
typedef qcAIAttackAgent tAgent;

// Adds to the base world a player contact list, a navy hostile to the raiders, and helpers that
// build ships of a chosen speed, threat and armament. Those three are what the choice of manoeuvre
// is tested against.
class AttackAgentTest : public AIWorldTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it supplies the factions used below.
        AIWorldTest::SetUp();
        qcPlayerContactList::Create();
        m_navy->SetFeeling(m_raiders->FactionID(), -1);
    }
    void TearDown() override
    {
        // The world goes before the contact list, so the list still exists while the ships and
        // pilots are being torn down.
        AIWorldTest::TearDown();
        qcPlayerContactList::Destroy();
    }

    // A ship whose flight-model rating grows with the top speed given.
    qcShip* Rated(float speed, const tPosition& position, qcFaction* faction, float threat)
    {
        // The running number gives each ship a template of its own, so two ships in one test can
        // differ in speed. Only the z component, the forward one, is set.
        const KcString url = m_templates.WriteTemplate("sims/rated" + std::to_string(m_next++),
                                                       KcTemplateFolder::ClassSection("qcShip") +
                                                           "[Properties]\nspeed=(0,0," + std::to_string(speed) + ")\n");
        return Place(dynamic_cast<qcShip*>(KiSim::Create(url)), position, faction, threat);
    }
    // Zero missiles means no magazine at all, not an empty one. Otherwise a single full magazine
    // is fitted, and then one gun for each range in the list.
    static void Arm(qcShip& ship, unsigned missiles, const std::vector<float>& ranges)
    {
        if (missiles) {
            qcMissileMagazine* magazine = new qcMissileMagazine();
            magazine->SetProperty("max_ammo_count", KcValue(static_cast<int>(missiles)));
            magazine->SetProperty("ammo_count", KcValue(static_cast<int>(missiles)));
            ship.AddSubsim(magazine);
        }
        for (float range : ranges)
            ship.AddSubsim(new qcRangedTestWeapon(range));
    }
    // Starts from the attack the services would order by themselves, so a test states only the
    // order flags that matter to it.
    static tData AttackOn(const qiSim& target, unsigned flags)
    {
        tData data = qcAIServices::DefaultAttack(&target);
        data.SetOrderFlags(flags);
        return data;
    }
    // The agent's tick as the pilot runs it, with the steering's step after.
    static qcAIAgent::eAgentReturnCode Step(qcAIAgent& agent, qcAIPilot& pilot, float seconds = 0.1f)
    {
        // The agent decides first and the steering then acts on that decision within the same
        // tick. The returned code is the agent's, taken before the steering moves on.
        const qcAIAgent::eAgentReturnCode code = agent.Think(seconds);
        pilot.Target().Think(seconds);
        return code;
    }

    KcTemplateFolder m_templates;
    unsigned m_next = 0;
};

// One row of the manoeuvre table: both ships' speed and threat, the attacker's type, its order
// flags and its arms, then the mode expected. m_current counts only in rows with m_vary set.
struct sModeCase
{
    const char* m_name;
    float m_own_speed, m_target_speed;
    float m_own_threat, m_target_threat;
    qiSim::eType m_type;
    unsigned m_flags;
    unsigned m_missiles, m_guns;
    // Flown before a re-choice after a minute, when set.
    bool m_vary;
    tAgent::eAttackMode m_current;
    tAgent::eAttackMode m_expected;
};

// Forced flags are looked at before type and standing, in the order 0x10 gun platform, 0x8 strafe,
// 0x4 tail bite, 0x20 facing attack, 0x40 missile boat. So 0x6c, which holds all but 0x10, gives
// strafe, and 0x64, which also lacks 0x8, gives tail bite.
TEST_F(AttackAgentTest, TheManoeuvreFollowsTheForcedFlagsTheShipTypeAndTheStanding)
{
    using M = tAgent;
    const qiSim::eType fighter = qiSim::T_Fighter;
    // Speed 1000 rates ten times speed 100 and 1.3 times speed 760.
    const std::vector<sModeCase> cases = {
        {"all forced: gun platform first", 500, 500, 1, 1, fighter, 0x7c, 0, 1, false, M::AM_Strafe, M::AM_GunPlatform},
        {"strafe before tail bite", 500, 500, 1, 1, fighter, 0x6c, 0, 1, false, M::AM_Strafe, M::AM_Strafe},
        {"tail bite before facing", 500, 500, 1, 1, fighter, 0x64, 0, 1, false, M::AM_Strafe, M::AM_TailBite},
        {"facing before missile boat", 500, 500, 1, 1, fighter, 0x60, 12, 1, false, M::AM_Strafe, M::AM_FacingAttack},
        {"missile boat forced", 500, 500, 1, 1, fighter, 0x40, 0, 1, false, M::AM_Strafe, M::AM_MissileBoat},
        {"destroyer", 1000, 100, 1, 1, qiSim::T_Destroyer, 0, 12, 0, false, M::AM_Strafe, M::AM_GunPlatform},
        {"cruiser", 1000, 100, 1, 1, qiSim::T_Cruiser, 0, 0, 1, false, M::AM_Strafe, M::AM_GunPlatform},
        {"carrier", 1000, 100, 1, 1, qiSim::T_Carrier, 0, 0, 1, false, M::AM_Strafe, M::AM_GunPlatform},
        {"a forced mode beats the carrier", 1000, 100, 1, 1, qiSim::T_Carrier, 0x8, 0, 1, false, M::AM_Strafe,
         M::AM_Strafe},
        {"freighter is no gun platform", 1000, 100, 1, 1, qiSim::T_Freighter, 0, 0, 1, false, M::AM_Strafe,
         M::AM_TailBite},
        {"12 missiles, one gun", 500, 500, 1, 1, fighter, 0, 12, 1, false, M::AM_Strafe, M::AM_MissileBoat},
        {"12 missiles, two guns", 500, 500, 1, 1, fighter, 0, 12, 2, false, M::AM_Strafe, M::AM_FacingAttack},
        {"far nimbler: tail bite", 1000, 100, 1, 1, fighter, 0, 0, 1, false, M::AM_Strafe, M::AM_TailBite},
        {"far nimbler but outgunned: strafe", 1000, 100, 1, 2, fighter, 0, 0, 1, false, M::AM_Strafe, M::AM_Strafe},
        {"a little nimbler: strafe", 1000, 760, 1, 1, fighter, 0, 0, 1, false, M::AM_Strafe, M::AM_Strafe},
        {"more than twice the threat: strafe", 500, 500, 1, 2.5f, fighter, 0, 0, 1, false, M::AM_Strafe, M::AM_Strafe},
        {"outflown: gun platform", 500, 1000, 1, 1, fighter, 0, 0, 1, false, M::AM_Strafe, M::AM_GunPlatform},
        {"four times the threat: gun platform", 500, 500, 4, 1, fighter, 0, 0, 1, false, M::AM_Strafe,
         M::AM_GunPlatform},
        {"evenly matched: facing attack", 500, 500, 1, 1, fighter, 0, 0, 1, false, M::AM_Strafe, M::AM_FacingAttack},
        {"varied from facing: gun platform", 500, 500, 1, 1, fighter, 0, 0, 1, true, M::AM_FacingAttack,
         M::AM_GunPlatform},
        {"varied from tail bite: strafe", 1000, 100, 1, 1, fighter, 0, 0, 1, true, M::AM_TailBite, M::AM_Strafe},
        {"varied from strafe: facing", 500, 500, 1, 2.5f, fighter, 0, 0, 1, true, M::AM_Strafe, M::AM_FacingAttack},
        {"varied from missile boat", 500, 500, 1, 1, fighter, 0, 12, 1, true, M::AM_MissileBoat, M::AM_FacingAttack},
        {"a gun platform again", 500, 1000, 1, 1, fighter, 0, 0, 1, true, M::AM_GunPlatform, M::AM_GunPlatform},
        {"varied, still forced", 500, 500, 1, 1, fighter, 0x8, 0, 1, true, M::AM_Strafe, M::AM_Strafe},
    };
    // Indexed by attack mode, so the entries must keep the order of eAttackMode. Tail bite and gun
    // platform begin with a closing state, the others directly in their manoeuvre.
    const unsigned first_state[] = {tAgent::S_Strafe, tAgent::S_TailBiteClosing, tAgent::S_GunPlatformClosing,
                                    tAgent::S_FacingAttack, tAgent::S_MissileBoat};
    for (const sModeCase& row : cases) {
        SCOPED_TRACE(row.m_name);
        qcShip* ship = Rated(row.m_own_speed, tPosition(0, 0, 0), m_navy, row.m_own_threat);
        qcShip* target = Rated(row.m_target_speed, tPosition(0, 0, 2000), m_raiders, row.m_target_threat);
        ship->SetType(row.m_type);
        // The parentheses matter: they make m_guns copies of a 1000 m gun, where braces would ask
        // for a list of two numbers.
        Arm(*ship, row.m_missiles, std::vector<float>(row.m_guns, 1000.0f));
        qcAIPilot* pilot = Fly(ship);
        tAgent agent(AttackOn(*target, row.m_flags), pilot);
        // The first tick makes the choice, so the rows without m_vary are checked straight after
        // it.
        EXPECT_EQ(agent.Think(0.1f), qcAIAgent::RC_Running);
        if (row.m_vary) {
            // Mode and state are set by hand, so the re-choice starts from a known manoeuvre
            // whatever the first tick picked. After 59 seconds the mode must still stand; one
            // second more makes the minute and brings the new choice.
            agent.SetAttackMode(row.m_current);
            agent.SetState(tAgent::S_FacingAttack);
            agent.Think(59);
            EXPECT_EQ(agent.AttackMode(), row.m_current) << "not yet a minute";
            agent.Think(1);
        }
        EXPECT_EQ(agent.AttackMode(), row.m_expected);
        EXPECT_EQ(agent.State(), first_state[row.m_expected]);
        EXPECT_EQ(agent.IsMissileBoating(), row.m_expected == tAgent::AM_MissileBoat);
        EXPECT_EQ(pilot->Target().Data().TargetSim(), target->ID());
    }
}

// Each range is halved, halves under 3000 are dropped, and the smallest left is taken, with 20000
// both as the upper limit and as the answer when nothing is left.
TEST_F(AttackAgentTest, TheHalfRangeIsTheSmallestOfAtLeast3000)
{
    struct sCase
    {
        std::vector<float> m_ranges;
        float m_half;
    };
    // Ranges 8000, 7000 and 2000 halve to 4000, 3500 and 1000; the last is dropped and 3500 wins.
    // A range of 41000 halves to 20500 and is held to 20000, while 5999.9 falls just short of 3000
    // and leaves the 6000 gun to decide.
    const std::vector<sCase> cases = {{{}, 20000},      {{5000}, 20000},
                                      {{6000}, 3000},   {{50000, 10000}, 5000},
                                      {{41000}, 20000}, {{8000, 7000, 2000}, 3500},
                                      {{39998}, 19999}, {{5999.9f, 6000}, 3000}};
    for (const sCase& row : cases) {
        // The ship is in no world and has no pilot: the half range depends on its fitted weapons
        // alone.
        qcShip ship;
        Arm(ship, 0, row.m_ranges);
        EXPECT_FLOAT_EQ(tAgent::MinHalfWeaponsRange(ship), row.m_half) << row.m_ranges.size();
    }
}

// Each manoeuvre's description, with the half range 4000 of a gun of 8000.
TEST_F(AttackAgentTest, EachManoeuvreDescribesItsApproach)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcShip* target = Place(tPosition(0, 0, 20000), m_raiders);
    Arm(*ship, 0, {8000});
    qcAIPilot* pilot = Fly(ship);
    // Refers to the steering's live data, which each new agent below fills again with its own
    // approach.
    const tData& data = pilot->Target().Data();
    // Several of the values are checked against a band, not one figure, so the manoeuvres are set
    // up twenty times over to sample them.
    for (unsigned round = 0; round < 20; ++round) {
        // Each flag forces one manoeuvre: strafe, tail bite, gun platform, facing attack and
        // missile boat in turn.
        for (unsigned flag : {0x8u, 0x4u, 0x10u, 0x20u, 0x40u}) {
            SCOPED_TRACE(flag);
            tAgent agent(AttackOn(*target, flag), pilot);
            agent.Think(0.1f);
            EXPECT_EQ(agent.HalfRange(), 4000);
            EXPECT_EQ(data.TargetSim(), target->ID());
            EXPECT_TRUE(ship->IgnoreSpeedLimit());
            const float z = data.TargetVector().z;
            switch (agent.AttackMode()) {
            case tAgent::AM_Strafe:
                // The first pass goes past the target, 8000 to 10000 out
                // and the room round it.
                EXPECT_LE(z, -8000);
                // The band is 2 to 2.5 times the half range of 4000, and the extra 500 is the room
                // allowed round the point.
                EXPECT_GE(z, -10000 - 500);
                EXPECT_TRUE(data.IsFlagSet(tData::F_CombinedTarget) ||
                            (data.IsFlagSet(tData::F_PositionComponent) && data.IsFlagSet(tData::FX_OrientForTarget)));
                // The completion radius is a tenth to a fifth of the distance flown past, so it
                // lies between 800 and 2000.
                EXPECT_GE(data.CompletionRadius(), 0.1f * 8000);
                EXPECT_LE(data.CompletionRadius(), 0.2f * 10000);
                break;
            case tAgent::AM_TailBite:
                // The half range of 4000 give or take a tenth, with 500 more allowed on the far
                // side only.
                EXPECT_LE(z, -3600);
                EXPECT_GE(z, -4400 - 500) << "behind the target";
                EXPECT_TRUE(data.IsFlagSet(tData::F_CombinedTarget));
                break;
            case tAgent::AM_GunPlatform:
                EXPECT_FLOAT_EQ(data.Radius(), 3000) << "at most 3000";
                EXPECT_FLOAT_EQ(data.CompletionRadius(), 50);
                EXPECT_FLOAT_EQ(data.CompletionVelocity(), 0.1f);
                EXPECT_TRUE(data.IsFlagSet(tData::F_CompleteWithinRadius));
                break;
            case tAgent::AM_FacingAttack:
                // The half range of 4000 is held to 3000 here as well.
                EXPECT_FLOAT_EQ(data.Radius(), 3000);
                EXPECT_FLOAT_EQ(data.CompletionRadius(), 150);
                EXPECT_TRUE(data.IsFlagSet(tData::FX_OrientForTarget));
                EXPECT_TRUE(data.IsFlagSet(tData::F_OrientationComponent));
                break;
            case tAgent::AM_MissileBoat:
                // The missile boat stands off at 10000 or more, beyond the reach of the 8000 gun,
                // so the half range does not set this distance.
                EXPECT_GE(data.Radius(), 10000);
                EXPECT_LE(data.Radius(), 10500);
                EXPECT_FLOAT_EQ(data.CompletionRadius(), 100);
                EXPECT_FLOAT_EQ(data.PollTime(), 2);
                EXPECT_TRUE(data.IsFlagSet(tData::FX_GenericTarget));
                EXPECT_TRUE(data.IsFlagSet(tData::FX_PollingTimer));
                break;
            }
        }
    }
}

// Covers the three outcomes of losing a target: an ordinary attack ends, a persistent one without
// a sensor ends too, and a persistent one with a sensor stays and waits.
TEST_F(AttackAgentTest, ALostTargetEndsTheAttackUnlessItIsPersistentAndCanRetarget)
{
    struct sCase
    {
        const char* m_name;
        unsigned m_flags;
        bool m_sensor;
        bool m_finishes;
    };
    for (const sCase& row : {sCase{"not persistent", 0, true, true}, sCase{"persistent without sensor", 1, false, true},
                             sCase{"persistent, no polling", 1, true, false}}) {
        SCOPED_TRACE(row.m_name);
        qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
        qcShip* target = Raider(tPosition(0, 0, 2000));
        if (row.m_sensor)
            FitSensor(*ship);
        Arm(*ship, 0, {1000});
        qcAIPilot* pilot = Fly(ship);
        tAgent agent(AttackOn(*target, row.m_flags), pilot);
        // Read before the first tick, since it is the agent's constructor that marks a persistent
        // order as unable to retarget when the ship has no sensor.
        const bool cannot_retarget = (pilot->Target().Data().OrderFlags() & tAgent::OF_CannotRetarget) != 0;
        EXPECT_EQ(cannot_retarget, row.m_flags == 1 && !row.m_sensor);
        EXPECT_EQ(Step(agent, *pilot), qcAIAgent::RC_Running);
        target->SetKilled(true);
        // Allows up to ten seconds and leaves the loop at the first code other than running.
        for (unsigned tick = 0; tick < 100 && agent.Think(0.1f) == qcAIAgent::RC_Running; ++tick)
            pilot->Target().Think(0.1f);
        // This is one more tick after the loop, so a finished agent must report finished again
        // when asked a second time, and a waiting one must still be running.
        EXPECT_EQ(agent.Think(0.1f) == qcAIAgent::RC_Finished, row.m_finishes);
        if (!row.m_finishes) {
            EXPECT_EQ(agent.State(), tAgent::S_WaitingForTarget);
            // The order still asks for a sim while naming none, which is how the steering looks
            // while it waits for a new target.
            EXPECT_EQ(pilot->Target().Data().TargetSim(), 0u);
            EXPECT_TRUE(pilot->Target().Data().IsFlagSet(tData::F_Sim));
            EXPECT_TRUE(pilot->Target().Data().IsFlagSet(tData::FX_GenericTarget));
        }
    }
}

TEST_F(AttackAgentTest, APersistentAttackThatPollsTakesTheContactListsNextTarget)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    FitSensor(*ship);
    Arm(*ship, 0, {1000});
    qcShip* first = Raider(tPosition(0, 0, 2000));
    qcAIPilot* pilot = Fly(ship);
    tData order = AttackOn(*first, tAgent::OF_Persistent);
    // Joining two enumerators with | yields an integer, hence the cast back to the flag type.
    order.SetFlag(static_cast<tData::eFlagsExt>(tData::FX_GenericTarget | tData::FX_PollingTimer));
    order.SetPollTime(5);
    tAgent agent(order, pilot);
    EXPECT_EQ(Step(agent, *pilot), qcAIAgent::RC_Running);
    first->SetKilled(true);
    // One second in all, well short of the poll time of 5.
    for (unsigned tick = 0; tick < 10; ++tick)
        EXPECT_EQ(Step(agent, *pilot), qcAIAgent::RC_Running);
    EXPECT_EQ(agent.State(), tAgent::S_WaitingForTarget) << "nobody else in sight";

    qcShip* next = Raider(tPosition(0, 3000, 0));
    // Counted from the agent's first tick this makes 14 ticks, or 1.4 seconds, so a waiting agent
    // takes a new contact without sitting out the 5 second poll time.
    for (unsigned tick = 0; tick < 3; ++tick)
        EXPECT_EQ(Step(agent, *pilot), qcAIAgent::RC_Running);
    EXPECT_EQ(pilot->Target().Data().TargetSim(), next->ID());
    EXPECT_NE(agent.State(), tAgent::S_WaitingForTarget);
    EXPECT_NE(agent.State(), tAgent::S_Choose) << "the manoeuvre is chosen at once";
}

TEST_F(AttackAgentTest, AnAttackOnThePlayersShipMarksTheAttackerHostileInThePlayersList)
{
    qcShip* player = PlayerShip(1);
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcShip* other = Place(tPosition(0, 0, 3000), m_raiders);
    qcAIPilot* pilot = Fly(ship);
    {
        // The inner scope destroys this agent before the next one is built on the same pilot.
        tAgent agent(AttackOn(*other, 0), pilot);
        agent.Think(0.1f);
        EXPECT_FALSE(qcPlayerContactList::Instance()->IsExplicitHostile(ship->ID())) << "not the player";
    }
    tAgent agent(AttackOn(*player, 0), pilot);
    agent.Think(0.1f);
    EXPECT_TRUE(qcPlayerContactList::Instance()->IsExplicitHostile(ship->ID()));
    // Being marked hostile and being listed as an attacker are separate entries, and starting an
    // attack makes only the first.
    EXPECT_FALSE(qcPlayerContactList::Instance()->IsAttacker(ship->ID()));
}

// A missile boat that has spent its missiles chooses again at the next
// check, the forced mode dropped.
TEST_F(AttackAgentTest, AnEmptyMissileBoatChoosesAgain)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcShip* target = Place(tPosition(0, 0, 3000), m_raiders);
    // With no guns fitted, the magazine alone decides whether the ship is still fit to be a
    // missile boat.
    Arm(*ship, 12, {});
    qcAIPilot* pilot = Fly(ship);
    tAgent agent(AttackOn(*target, tAgent::OF_ForceMissileBoat), pilot);
    agent.Think(0.1f);
    ASSERT_EQ(agent.State(), tAgent::S_MissileBoat);
    // A single step of 11 seconds is long enough to bring on the next check, as the second one
    // below shows once the magazine is empty.
    agent.Think(11);
    EXPECT_EQ(agent.State(), tAgent::S_MissileBoat) << "still worthy";
    for (KcSubsim* subsim : ship->SubsimArray())
        if (qcMissileMagazine* magazine = dynamic_cast<qcMissileMagazine*>(subsim))
            magazine->SetProperty("ammo_count", KcValue(0));
    agent.Think(11);
    EXPECT_EQ(agent.State(), tAgent::S_Choose);
    // The flag has to go from the agent's own order: forced modes come before the ship's standing,
    // so if it stayed the next choice would be the missile boat again.
    EXPECT_EQ(agent.OrderCopy().OrderFlags() & tAgent::OF_ForceMissileBoat, 0u);
    // Returning to S_Choose only asks for a choice; it takes this further tick to make it.
    agent.Think(0.1f);
    EXPECT_NE(agent.AttackMode(), tAgent::AM_MissileBoat);
}
}  // namespace
