// The escort agent on a pilot's stack: when it breaks formation to fight,
// when it lets an attacker go and whom it escorts once the escortee is lost.
#include <memory>

#include "AITesting.h"
#include "engine/world/Group.h"
#include "game/ai/AIEscortAgent.h"
#include "game/ai/AIServices.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Magazine.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<double> tPosition;

constexpr float escort_leash = 5000;

class EscortAgentTest : public AIWorldTest
{
protected:
    // The base set-up comes first, since it provides the factions and the world used here. The
    // feeling of -1 makes the raiders hostile to the navy, and the raider at 3000 m is well within
    // the leash of 5000.
    void SetUp() override
    {
        AIWorldTest::SetUp();
        m_navy->SetFeeling(m_raiders->FactionID(), -1);
        m_escortee = Place(tPosition(0, 0, 0), m_navy);
        m_raider = Raider(tPosition(0, 0, 3000));
    }

    // An escort 100 m off the escortee; armed with a missile magazine and
    // a sensor.
    qcAIPilot* Escort(const KcObject* escorted, bool armed, bool polls = false)
    {
        qcShip* ship = Place(tPosition(100, 0, 0), m_navy);
        if (armed) {
            FitSensor(*ship);
            qcMissileMagazine* magazine = new qcMissileMagazine();
            magazine->SetProperty("max_ammo_count", KcValue(4));
            magazine->SetProperty("ammo_count", KcValue(4));
            ship->AddSubsim(magazine);
        }
        qcAIPilot* pilot = Fly(ship);
        tData data = qcAIServices::DefaultFormate(ship, escorted);
        data.ClearFlag(tData::F_EqualiseTargetFromGroup);
        data.SetFlag(tData::FX_TargetLeaderOfGroup);
        data.SetCompletionRadius(10);
        // An escort order carries its leash in the completion velocity field; the first test reads
        // it back through Leash().
        data.SetCompletionVelocity(escort_leash);
        if (polls) {
            // The combined value is no enumerator of its own, hence the cast back to the flag
            // type.
            data.SetFlag(static_cast<tData::eFlagsExt>(tData::FX_GenericTarget | tData::FX_PollingTimer));
            data.SetPollTime(1);
        }
        pilot->AddOrder(qcAIOrder("Escort", data, qcAIOrder::A_Escort, 0));
        // Must be taken right after the order is added, while the escort agent is still on top;
        // the first think puts a formation agent over it. The cast gives null if another agent is
        // there, which the tests check before they use it.
        m_escort = dynamic_cast<const qcAIEscortAgent*>(pilot->TopAgent());
        return pilot;
    }
    static const char* TopName(const qcAIPilot& pilot)
    {
        return pilot.TopAgent() ? static_cast<const char*>(pilot.TopAgent()->Name()) : "none";
    }
    // Each tick is a tenth of a second, so 25 ticks make 2.5 seconds.
    static void Think(qcAIPilot& pilot, unsigned ticks = 1)
    {
        for (unsigned tick = 0; tick < ticks; ++tick)
            pilot.Think(0.1f);
    }
    static unsigned TargetOf(const qcAIPilot& pilot) { return pilot.Target().Data().TargetSim(); }

    qcShip* m_escortee = nullptr;
    qcShip* m_raider = nullptr;
    // The bottom agent of the last escort's stack.
    const qcAIEscortAgent* m_escort = nullptr;
};

TEST_F(EscortAgentTest, AHostileAggressorWithinTheLeashIsFoughtAndTheEscortRejoinsWhenItDies)
{
    qcAIPilot* pilot = Escort(m_escortee, true);
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Formate");
    EXPECT_EQ(TargetOf(*pilot), m_escortee->ID());
    const qcAIEscortAgent* escort = m_escort;
    ASSERT_NE(escort, nullptr);
    // As an observer the escort goes on watching from below while another agent on top does the
    // flying.
    EXPECT_TRUE(escort->IsFlagSet(qcAIAgent::F_Observer));
    EXPECT_FLOAT_EQ(escort->Leash(), escort_leash);

    // A friend's attack is no cause.
    qcShip* friendly = Place(tPosition(0, 2000, 0), m_navy);
    m_escortee->SetLastAggressor(friendly->ID());
    Think(*pilot, 3);
    EXPECT_STREQ(TopName(*pilot), "Formate");

    m_escortee->SetLastAggressor(m_raider->ID());
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Attack");
    EXPECT_EQ(TargetOf(*pilot), m_raider->ID());
    EXPECT_EQ(escort->State(), qcAIEscortAgent::S_Attacking);
    Think(*pilot, 5);
    EXPECT_STREQ(TopName(*pilot), "Attack") << "the fight goes on";

    // The raider remains the escortee's last aggressor after its death, so the later ticks show
    // that the escort checks whether it is alive before it starts another attack.
    m_raider->SetKilled(true);
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Formate");
    EXPECT_EQ(TargetOf(*pilot), m_escortee->ID());
    // The escort and its formation: the attack has been taken off the stack and not merely
    // covered.
    EXPECT_EQ(pilot->AgentCount(), 2u);
    Think(*pilot, 5);
    EXPECT_STREQ(TopName(*pilot), "Formate") << "a dead aggressor is no cause";
}

TEST_F(EscortAgentTest, AnAttackerBeyondTheLeashIsLetGo)
{
    qcAIPilot* pilot = Escort(m_escortee, true);
    Think(*pilot);
    m_escortee->SetLastAggressor(m_raider->ID());
    // Beyond along one axis only, then in straight distance only.
    for (const tPosition& place : {tPosition(0, 0, 5001), tPosition(3000, 3000, 3000)}) {
        m_raider->SetPosition(place);
        Think(*pilot, 3);
        EXPECT_STREQ(TopName(*pilot), "Formate") << place.x;
    }
    // The aggressor was set once and has not changed, so coming back into range is enough to start
    // the attack.
    m_raider->SetPosition(tPosition(0, 0, 3000));
    Think(*pilot);
    ASSERT_STREQ(TopName(*pilot), "Attack");
    m_raider->SetPosition(tPosition(0, 0, 8000));
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Formate") << "fled beyond the leash";
    EXPECT_EQ(TargetOf(*pilot), m_escortee->ID());
}

TEST_F(EscortAgentTest, TheEscorteeEnteringLDSEndsASortie)
{
    qcLDSDrive* drive = new qcLDSDrive();
    m_escortee->AddSubsim(drive);
    ASSERT_EQ(m_escortee->LDSDrive(), drive);
    qcAIPilot* pilot = Escort(m_escortee, true);
    Think(*pilot);
    m_escortee->SetLastAggressor(m_raider->ID());
    Think(*pilot);
    ASSERT_STREQ(TopName(*pilot), "Attack");
    // The raider stays alive, hostile and 3000 m away, so the drive alone accounts for the end of
    // the attack and for no new one starting.
    drive->SetState(qcLDSDrive::S_Running);
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Formate");
    Think(*pilot, 3);
    EXPECT_STREQ(TopName(*pilot), "Formate") << "no sortie while it travels";
}

// As a launched drone's escort order does: the formation itself polls the
// contact list.
TEST_F(EscortAgentTest, ASensedEnemyWithinTheLeashIsAttackedUntilItDies)
{
    qcAIPilot* pilot = Escort(m_escortee, true, true);
    // Long enough for at least two polls at one second each. No aggressor is set in this test, so
    // the target can come from the contact list alone.
    Think(*pilot, 25);
    ASSERT_NE(m_escort, nullptr);
    EXPECT_EQ(m_escort->State(), qcAIEscortAgent::S_Attacking);
    EXPECT_STREQ(TopName(*pilot), "Attack");
    EXPECT_EQ(TargetOf(*pilot), m_raider->ID());
    m_raider->SetKilled(true);
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Formate");
    EXPECT_EQ(TargetOf(*pilot), m_escortee->ID());

    // One sensed beyond the leash is not pursued.
    const qcShip* far = Raider(tPosition(0, 0, -4800));
    // Moving the escortee puts 5800 m between it and the new raider, which is only about 4801 m
    // from where the escort was placed. The leash is therefore measured from the escortee.
    m_escortee->SetPosition(tPosition(0, 0, 1000));
    Think(*pilot, 25);
    const qcContact* sensed = pilot->Ship()->ContactList()->Target();
    ASSERT_NE(sensed, nullptr);
    // The contact list does select the raider, so staying in formation is a decision of the escort
    // and not a failure to sense.
    EXPECT_EQ(sensed->m_id, far->ID());
    EXPECT_STREQ(TopName(*pilot), "Formate");
    EXPECT_EQ(TargetOf(*pilot), m_escortee->ID());
}

TEST_F(EscortAgentTest, AnUnarmedEscortNeverBreaksFormation)
{
    qcAIPilot* pilot = Escort(m_escortee, false);
    Think(*pilot);
    const qcAIEscortAgent* escort = m_escort;
    ASSERT_NE(escort, nullptr);
    EXPECT_FALSE(escort->CanAttack());
    const tData& data = pilot->Target().Data();
    // The formation order of an unarmed escort must not poll for targets, or it could pick up an
    // enemy without any aggressor being named.
    EXPECT_FALSE(data.IsFlagSet(tData::FX_GenericTarget));
    EXPECT_FALSE(data.IsFlagSet(tData::FX_PollingTimer));
    m_escortee->SetLastAggressor(m_raider->ID());
    // Even an attack on the escort itself does not draw it out of formation.
    pilot->Ship()->SetLastAggressor(m_raider->ID());
    Think(*pilot, 10);
    EXPECT_STREQ(TopName(*pilot), "Formate");
    EXPECT_EQ(TargetOf(*pilot), m_escortee->ID());
}

TEST_F(EscortAgentTest, ALostEscorteeLeadsToFreeAttack)
{
    qcAIPilot* pilot = Escort(m_escortee, true);
    Think(*pilot);
    m_escortee->SetKilled(true);
    Think(*pilot);
    const qcAIEscortAgent* escort = m_escort;
    ASSERT_NE(escort, nullptr);
    EXPECT_EQ(escort->State(), qcAIEscortAgent::S_FreeAttack);
    EXPECT_STREQ(TopName(*pilot), "Attack");
    const tData& data = pilot->Target().Data();
    EXPECT_TRUE(data.IsFlagSet(tData::FX_GenericTarget));
    EXPECT_TRUE(data.IsFlagSet(tData::FX_PollingTimer));
    EXPECT_EQ(data.OrderFlags() & 0x1, 0x1u) << "persistent";
    // The attack starts without a target of its own; the polling fills it in during these thinks.
    Think(*pilot, 2);
    EXPECT_EQ(TargetOf(*pilot), m_raider->ID()) << "whom the contact list selects";
    EXPECT_STREQ(TopName(*pilot), "Attack");
    EXPECT_FLOAT_EQ(data.PollTime(), 5);
}

TEST_F(EscortAgentTest, AGroupEscortPicksAnotherMemberWhenItsEscorteeIsLost)
{
    // Owned by the test body, so the group goes before the fixture is torn down.
    std::unique_ptr<KcGroup> convoy(new KcGroup());
    qcShip* second = Place(tPosition(0, 500, 0), m_navy);
    convoy->AddSim(m_escortee);
    convoy->AddSim(second);
    qcAIPilot* pilot = Escort(convoy.get(), true);
    Think(*pilot);
    const qcAIEscortAgent* escort = m_escort;
    ASSERT_NE(escort, nullptr);
    EXPECT_TRUE(escort->IsGroupEscort());
    // The group's first member is taken as the escortee.
    EXPECT_EQ(escort->Escortee(), m_escortee);
    EXPECT_STREQ(TopName(*pilot), "Formate");

    // An attack on any member of the group counts.
    second->SetLastAggressor(m_raider->ID());
    Think(*pilot);
    EXPECT_STREQ(TopName(*pilot), "Attack");
    m_raider->SetKilled(true);
    Think(*pilot);
    ASSERT_STREQ(TopName(*pilot), "Formate");

    // Here the escortee is gone altogether and not just marked as killed. It leaves the world
    // before it is deleted, and the fixture's pointer is cleared so that nothing uses it
    // afterwards.
    m_world->RemoveSim(m_escortee);
    delete m_escortee;
    m_escortee = nullptr;
    Think(*pilot, 2);
    // Another member remains, so the escort moves on to it and stays in formation; the free attack
    // is for an escort with nobody left to guard.
    EXPECT_EQ(escort->Escortee(), second);
    EXPECT_STREQ(TopName(*pilot), "Formate");
    EXPECT_EQ(TargetOf(*pilot), second->ID());
}
}  // namespace
