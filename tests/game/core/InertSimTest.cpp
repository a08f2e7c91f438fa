// Inert sims, timed waypoints, cargo records, the scoring of contacts as
// targets and the sample universe's cargo pod.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CoreTesting.h"
#include "game/core/Cargo.h"
#include "game/core/CargoPod.h"
#include "game/core/InertSim.h"
#include "game/core/TimedWaypoint.h"
#include "game/systems/DockPort.h"

namespace
{
class InertSimTest : public TemplateSimTest
{};

// The expected masses fit volume over 1000: 10 x 10 x 10 gives 1 and 2 x 4 x 8 gives 0.064. In the
// third case two sides are negative, so their product is positive even without a sign fix; the
// checks on Width and Length are what catch a kept minus sign.
TEST_F(InertSimTest, TheBoxGivesMassAndInertiaUnlessImmobile)
{
    struct sCase
    {
        const char* dimensions;
        float mass;
    } const cases[] = {
        {"width=10\nheight=10\nlength=10\n", 1},
        {"width=10\nheight=10\nlength=10\nimmobile=1\n", 0},
        {"width=-10\nheight=10\nlength=-10\n", 1},
        {"width=2\nheight=4\nlength=8\n", 0.064f},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.dimensions);
        std::unique_ptr<qcInertSim> sim = Load<qcInertSim>("qcInertSim", c.dimensions);
        ASSERT_NE(sim, nullptr);
        EXPECT_FLOAT_EQ(sim->Mass(), c.mass);
        EXPECT_GE(sim->Width(), 0) << "dimensions are kept as sizes";
        EXPECT_GE(sim->Length(), 0);
        const float w = sim->Width(), h = sim->Height(), l = sim->Length();
        // Half the box's diagonal, the distance from its centre to a corner: a 10 m cube gives
        // sqrt(300 / 4), about 8.66.
        EXPECT_FLOAT_EQ(sim->Radius(), std::sqrt((w * w + h * h + l * l) / 4));
        // The moments of a solid box about its centre: each axis takes a twelfth of the mass times
        // the squares of the two other sides. For 2 x 4 x 8 and 0.064, m00 is 0.064 / 12 * (64 +
        // 16), about 0.427. An immobile box gets zeros through its zero mass.
        const float m12 = c.mass / 12;
        EXPECT_FLOAT_EQ(sim->MomentOfInertia().m00, m12 * (l * l + h * h));
        EXPECT_FLOAT_EQ(sim->MomentOfInertia().m11, m12 * (l * l + w * w));
        EXPECT_FLOAT_EQ(sim->MomentOfInertia().m22, m12 * (h * h + w * w));
        EXPECT_EQ(sim->MomentOfInertia().m01, 0.0f);
        ASSERT_NE(sim->Collider(), nullptr);
    }
}

TEST_F(InertSimTest, SensedBySignalAndNotSentOverTheNetwork)
{
    qcInertSim sim;
    EXPECT_EQ(static_cast<unsigned>(sim.SensorType()), 2u);
    EXPECT_FALSE(sim.IsAnySimFlagSet(KiSim::sim_transmit | KiSim::sim_update));
    EXPECT_FALSE(sim.IsSimFlagSet(KiSim::sim_non_cullable)) << "outside a network session";
    // Both ends of a session are tried, server and then client. The sim under test is built inside
    // the loop because the flag is looked at on a fresh sim; the one above was built before any
    // session stood.
    for (bool server : {true, false}) {
        FakeNetworkSession session(server, !server);
        EXPECT_TRUE(qcInertSim().IsSimFlagSet(KiSim::sim_non_cullable)) << "kept in a session";
    }
    std::unique_ptr<qcInertSim> copy(dynamic_cast<qcInertSim*>(sim.Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<unsigned>(copy->SensorType()), 2u);
}

TEST_F(InertSimTest, ANumberThatIsNotFiniteRefusesTheTemplate)
{
    EXPECT_EQ(Load<qcInertSim>("qcInertSim", "width=inf\nheight=1\nlength=1\n"), nullptr);
    EXPECT_EQ(Load<qcInertSim>("qcInertSim", "width=1\nheight=nan\nlength=1\n"), nullptr);
    // 1e15 cubed is 1e45, far beyond the largest float of about 3.4e38, so each number in the text
    // is finite and only the mass computed from them is not.
    EXPECT_EQ(Load<qcInertSim>("qcInertSim", "width=1e15\nheight=1e15\nlength=1e15\n"), nullptr)
        << "a box too large for its mass to be a number";
    EXPECT_NE(Load<qcInertSim>("qcInertSim", "width=1e15\nheight=1e15\nlength=1e15\nimmobile=1\n"), nullptr)
        << "immobile, it has no mass to overflow";
}

TEST(TimedWaypoint, RemovesItselfOnceItsLifetimeIsOver)
{
    qcTimedWaypoint waypoint;
    EXPECT_TRUE(waypoint.VisibleToSensor());
    EXPECT_TRUE(waypoint.IsIndestructible());
    EXPECT_TRUE(waypoint.IsSimFlagSet(KiSim::sim_non_cullable));
    EXPECT_EQ(waypoint.Brightness(), -1.0f);
    EXPECT_EQ(waypoint.Type(), qiSim().Type()) << "a plain sim's type";
    // Age has to pass the lifetime, not just reach it: after two thinks of 1 s the age is 2 and
    // the waypoint stays, and the next 0.1 s removes it.
    waypoint.SetLifetime(2);
    waypoint.Think(1);
    // Cloned in mid-life on purpose: an age of 1 shows that the copy carries on from the
    // original's age instead of starting again at 0.
    std::unique_ptr<qcTimedWaypoint> copy(dynamic_cast<qcTimedWaypoint*>(waypoint.Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Lifetime(), 2.0f);
    EXPECT_EQ(copy->Age(), 1.0f);
    EXPECT_TRUE(copy->IsIndestructible());
    waypoint.Think(1);
    EXPECT_FALSE(waypoint.IsSimFlagSet(KiSim::sim_destroyed)) << "exactly its lifetime";
    waypoint.Think(0.1f);
    EXPECT_TRUE(waypoint.IsSimFlagSet(KiSim::sim_destroyed));

    // No lifetime is set here, so the default of 0 applies and an age of 0.01 is already past it.
    qcTimedWaypoint instant;
    instant.Think(0.01f);
    EXPECT_TRUE(instant.IsSimFlagSet(KiSim::sim_destroyed)) << "lifetime 0 goes at the first think";
}

// ---- Cargo records ----

TEST(Cargo, TheRecordReadsItsTemplateProperties)
{
    // Properties are set by name, as a template would set them. The two flags left unset must
    // still read false, which shows that no setter touches a neighbour's flag.
    qcCargo cargo;
    cargo.SetProperty("type", KcValue(475));
    cargo.SetProperty("value", KcValue(1200));
    cargo.SetProperty("recycle_value", KcValue(300));
    cargo.SetProperty("can_recycle", KcValue(true));
    cargo.SetProperty("ship_system_template", KcValue(KcString("ini:/subsims/systems/player/cannon")));
    cargo.SetProperty("player_system", KcValue(true));
    EXPECT_EQ(cargo.Type(), 475);
    EXPECT_EQ(cargo.Value(), 1200);
    EXPECT_EQ(cargo.RecycleValue(), 300);
    EXPECT_TRUE(cargo.CanRecycle());
    EXPECT_FALSE(cargo.CanManufacture());
    EXPECT_EQ(cargo.ShipSystemTemplate(), KcString("ini:/subsims/systems/player/cannon"));
    EXPECT_TRUE(cargo.PlayerSystem());
    EXPECT_FALSE(cargo.PlayerKnowsAbout());
}

// ---- Contact scores ----

TEST(ContactScore, NearerContactsScoreHigherUnderTheRangeCriterion)
{
    // The scores fit 1 - 0.23 * log10(range), held to at most 0.99: 10 m gives 0.77 and 100 m
    // gives 0.54. At 30000 m the formula falls to about -0.03, so the contact is not chosen.
    // Without 0x400 in the mask nothing is scored, whatever the kinds say.
    struct sCase
    {
        unsigned mask;
        // The mask's low bits act as separate groups. One match within 0x30 is enough, but with
        // 0x3 and 0x10 both asked for, a contact of kind 0x1 meets the first group alone and is
        // turned down.
        unsigned kinds;
        float range;
        float score;
        bool chosen;
    } const cases[] = {
        {0x400, 0, 10, 0.77f, true},       {0x400, 0, 100, 0.54f, true},
        {0x400, 0, 1, 0.99f, true},        {0x400, 0, 0, 0.99f, true},
        {0x400, 0, 30000, 0, false},       {0x400 | 0x2, 0x2, 10, 0.77f, true},
        {0x400 | 0x2, 0x1, 10, 0, false},  {0x400 | 0x30, 0x20, 10, 0.77f, true},
        {0x400 | 0x30, 0x8, 10, 0, false}, {0x400 | 0x3 | 0x10, 0x1, 10, 0, false},
        {0x2, 0x2, 10, 0, false},          {0, 0, 10, 0, false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " " << c.kinds << " " << c.range);
        qcContact contact;
        contact.m_id = 42;
        contact.m_flags = c.kinds;
        contact.m_range = c.range;
        float best = 0;
        // A starting id that no contact has: a contact that is not chosen must leave both the best
        // score and this id as they were.
        unsigned id = 7;
        contact.ScoreAsTarget(c.mask, best, id);
        EXPECT_NEAR(best, c.score, 1e-5f);
        EXPECT_EQ(id, c.chosen ? 42u : 7u);
    }
}

TEST(ContactScore, OnlyABetterScoreReplacesTheBest)
{
    qcContact near, far, tie;
    near.m_id = 1;
    near.m_range = 10;
    far.m_id = 2;
    far.m_range = 100;
    tie.m_id = 3;
    tie.m_range = 10;
    float best = 0;
    unsigned id = 0;
    // The order matters: far takes the lead with 0.54, near beats it with 0.77, and tie comes last
    // with an equal 0.77 that must not displace near.
    for (const qcContact* contact : {&far, &near, &tie})
        contact->ScoreAsTarget(0x400, best, id);
    EXPECT_EQ(id, 1u) << "the nearer, and the earlier of a tie";
    EXPECT_NEAR(best, 0.77f, 1e-5f);
}

// ---- The sample universe ----

TEST(SampleCargo, ThePodAndItsPortsLoadFromTheUniverse)
{
    KcTemplateFolder templates;
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", templates.Folder().Path(),
                          std::filesystem::copy_options::recursive);
    // Must come after the copy and before Create, so that the pod is read from the copied files
    // and not from a template cached earlier in the process.
    KiSim::DestroyCache();
    std::unique_ptr<KiSim> sim(KiSim::Create("ini:/sims/cargo/cargo_pod"));
    qcCargoPod* pod = dynamic_cast<qcCargoPod*>(sim.get());
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->Type(), qiSim::T_CargoPod);
    EXPECT_GT(pod->Mass(), 0);
    // With exactly one port, the list's current entry can be nothing but the pod's own port, which
    // the checks below rely on.
    ASSERT_EQ(pod->DockPortCount(), 1u);
    qcDockPort* clamp = pod->DockPorts().Current();
    std::unique_ptr<KcSubsim> subsim(KcSubsim::Create("ini:/subsims/dockports/general_port"));
    qcDockPort* general = dynamic_cast<qcDockPort*>(subsim.get());
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->IsCompatableWith(clamp->Type())) << "a general port takes a pod";
    EXPECT_EQ(pod->FindFreeDockPort(general), clamp);
}
}  // namespace
