/*
 * Sims are placed at chosen coordinates and the natives of the "qSim" script package are asked
 * about them by id. The search tests turn the script set they get into a std::set of ids and
 * compare it whole, so a sim too many fails as surely as one too few. Other tests follow docking,
 * killing and explosions through the state of the sim itself. Two cover the defaults, for bad
 * handles and for a missing active world.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/core/CoreTesting.h"
#include "game/systems/DockPort.h"
#include "game/universe/Factions.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

class SimPackageTest : public ::testing::Test
{
protected:
    // Registers the sim fully before returning, so its id works in a native straight away. A sim
    // made with MakeTarget alone, as in the docking test, is in no world and not yet registered.
    qiSim* Add(qiSim::eType type, const tPosition& position)
    {
        qiSim* sim = m_world.Add(MakeTarget(type), position);
        KcRegistry::Instance().FinishInstanceRegistration();
        return sim;
    }
    // The ids of the set a search gives; a search always gives a set.
    std::set<unsigned> Found(const char* native, std::initializer_list<KtQuillValue> args)
    {
        std::set<unsigned> ids;
        const KcScriptSet* p_set = m_natives.CallForSet(native, args);
        EXPECT_NE(p_set, nullptr) << native;
        // A null set is reported but does not end the function, since the fatal assertions of the
        // test library cannot be used where a value is returned. Hence the second check.
        if (p_set) {
            p_set->Set().ForEachNode([&](const KcSet<unsigned>::sNode& node) { ids.insert(node.m_key); });
        }
        return ids;
    }

    GameSession m_session;
    GameWorld m_world;
    cNativeCaller m_natives{"qSim"};
};

TEST_F(SimPackageTest, TypesAreBits)
{
    const struct
    {
        qiSim::eType m_type;
        // Type n is bit n - 1, so a search mask can combine types. T_None has no bit at all, and
        // T_PowerUp has bit 30, which still fits a signed int.
        unsigned m_bit;
    } cases[] = {{qiSim::T_None, 0}, {qiSim::T_Star, 1}, {qiSim::T_Planet, 2}, {qiSim::T_PowerUp, 0x40000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_natives.Call("Type", {C::Id(Add(c.m_type, tPosition(0, 0, 0))->ID())}).m_unsigned, c.m_bit)
            << c.m_type;
    }
}

TEST_F(SimPackageTest, TheRadiusIsInclusiveLeavesTheCentreOutAndKeepsToTheMask)
{
    qiSim* centre = Add(qiSim::T_Fighter, tPosition(10, 0, 0));
    // Exactly 100 from the centre, so it is found only because the limit is inclusive; the next
    // probe, at 100.01, is out.
    const unsigned at_radius = Add(qiSim::T_Probe, tPosition(10, 100, 0))->ID();
    Add(qiSim::T_Probe, tPosition(10, 0, 100.01));
    // Offset by 75 on two axes: each is within 100, but the distance is about 106.
    const unsigned corner = Add(qiSim::T_Probe, tPosition(85, 75, 0))->ID();
    // Close to the centre, yet never found: a sim without a type bit matches no mask, not even -1.
    Add(qiSim::T_None, tPosition(10, 0, 1));
    const KtQuillValue id = C::Id(centre->ID());
    EXPECT_EQ(Found("SimsInRadius", {id, C::Float(100), C::Int(-1)}), (std::set<unsigned>{at_radius}))
        << "the box passes the corner, the sphere does not";
    EXPECT_TRUE(Found("SimsInRadius", {id, C::Float(100), C::Int(0)}).empty());
    EXPECT_EQ(Found("SimsInRadius", {id, C::Float(100), C::Int(1 << (qiSim::T_Probe - 1))}).size(), 1u);
    // A missing argument reads as 0, which is the empty mask, although this radius would reach
    // both the first probe and the corner.
    EXPECT_EQ(Found("SimsInRadius", {id, C::Float(120)}).size(), 0u) << "no mask, nothing";
    EXPECT_TRUE(Found("SimsInRadius", {C::Id(0), C::Float(100), C::Int(-1)}).empty());
    // The search from a set applies the same tests to its candidates: the corner is too far, the
    // centre is left out, and the last id names nothing.
    const KtQuillValue candidates = m_natives.Ids({at_radius, corner, centre->ID(), 0xDEAD});
    EXPECT_EQ(Found("SimsInRadiusFromSet", {candidates, id, C::Float(100), C::Int(-1)}),
              (std::set<unsigned>{at_radius}));
}

TEST_F(SimPackageTest, TheConeOpensForwardFromTheCentreAndTheCylinderRunsForward)
{
    qiSim* centre = Add(qiSim::T_Fighter, tPosition(0, 0, 0));
    // Level with the centre and 9 to the side, inside the starting radius of 10. The next probe is
    // only half a unit behind and is left out.
    const unsigned level = Add(qiSim::T_Probe, tPosition(9, 0, 0))->ID();
    Add(qiSim::T_Probe, tPosition(0, 0, -0.5));
    // Halfway along the length of 200 the cone has widened from 10 to 30, so 25 off the axis is
    // inside and 31 is outside. The probe at 201 lies past the end.
    const unsigned ahead = Add(qiSim::T_Probe, tPosition(0, 25, 100))->ID();
    Add(qiSim::T_Probe, tPosition(0, 31, 100));
    Add(qiSim::T_Probe, tPosition(0, 0, 201));
    const KtQuillValue id = C::Id(centre->ID());
    EXPECT_EQ(Found("SimsInCone", {id, C::Float(10), C::Float(50), C::Float(200), C::Int(-1)}),
              (std::set<unsigned>{level, ahead}));
    // Equal radii make no cone and find nothing, though a tube of radius 10 would hold the level
    // probe.
    EXPECT_TRUE(Found("SimsInCone", {id, C::Float(10), C::Float(10), C::Float(200), C::Int(-1)}).empty());
    EXPECT_EQ(Found("SimsInCylinder", {id, C::Float(30), C::Float(200), C::Int(-1)}),
              (std::set<unsigned>{level, ahead}));
    // A negative radius finds nothing; comparing squared distances alone would treat -30 like 30.
    EXPECT_TRUE(Found("SimsInCylinder", {id, C::Float(-30), C::Float(200), C::Int(-1)}).empty());
}

TEST_F(SimPackageTest, ShipsInRadiusFindsShipsOnly)
{
    qiSim* centre = Add(qiSim::T_Probe, tPosition(0, 0, 0));
    std::set<unsigned> ships;
    for (qiSim::eType type : {qiSim::T_Fighter, qiSim::T_Carrier, qiSim::T_Drone}) {
        ships.insert(Add(type, tPosition(0, 0, 10))->ID());
    }
    // At the same distance as the ships, so only their type can keep them out.
    for (qiSim::eType type : {qiSim::T_Station, qiSim::T_Sporeship, qiSim::T_Alien}) {
        Add(type, tPosition(0, 0, 10));
    }
    EXPECT_EQ(Found("ShipsInRadius", {C::Id(centre->ID()), C::Float(50)}), ships);
}

TEST_F(SimPackageTest, PlayerHostilesAreDislikedBelowTheSecondBandOrMarkedHostile)
{
    qcFactions::Create();
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    qcFaction* raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
    qcShip* player = m_world.Add(new qcShip());
    player->AttachPilot(qcPlayerPilot::Instance());
    player->SetFaction(navy);
    qiSim* raider = Add(qiSim::T_Fighter, tPosition(0, 0, 100));
    raider->SetFaction(raiders);
    // Has no faction, so no feeling applies to it and only the hostile mark can put it in the
    // result.
    qiSim* trader = Add(qiSim::T_Freighter, tPosition(0, 0, 100));
    const struct
    {
        float m_feeling;
        bool m_marked;
        // The limit is strict: -0.41 is hostile and -0.4 is not. In the last case a feeling of 0.9
        // clears the raider, while the mark alone brings in the trader.
        std::set<unsigned> m_hostile;
    } cases[] = {{-0.41f, false, {raider->ID()}}, {-0.4f, false, {}}, {0.9f, true, {trader->ID()}}};
    for (const auto& c : cases) {
        navy->SetFeeling(raiders->FactionID(), c.m_feeling);
        // Called in each round with 0 or 1, so a mark never carries over into the next case.
        m_natives.Call("SetHostile", {C::Id(trader->ID()), C::Int(c.m_marked)});
        EXPECT_EQ(Found("PlayerHostilesInRadius", {C::Float(150), C::Int(-1)}), c.m_hostile) << c.m_feeling;
    }
    qcFactions::Destroy();
}

TEST_F(SimPackageTest, AWorldlessSimDockedToAStationIsInItsWorldAndUndockingLaunchesIt)
{
    qiSim* station = Add(qiSim::T_Station, tPosition(0, 0, 0));
    // Deliberately put into no world, so the world it has after docking can only come from the
    // station.
    qiSim* ship = MakeTarget(qiSim::T_Fighter);
    for (qiSim* sim : {station, ship}) {
        auto* port = new qcDockPort();
        port->SetType(1);
        sim->AddSubsim(port);
    }
    KcRegistry::Instance().FinishInstanceRegistration();
    const KtQuillValue ids[] = {C::Id(ship->ID()), C::Id(station->ID())};
    ASSERT_TRUE(m_natives.Call("Dock", {ids[0], ids[1]}).Bool());
    EXPECT_EQ(ship->World(), &m_world.World());
    EXPECT_TRUE(m_natives.Call("IsDockedTo", {ids[0], ids[1]}).Bool());
    m_natives.Call("SetDockingLock", {ids[0], ids[1], C::Int(1)});
    EXPECT_FALSE(m_natives.Call("Undock", {ids[0], ids[1]}).Bool()) << "locked";
    // The lock argument is left out and reads as 0, which unlocks.
    m_natives.Call("SetDockingLock", {ids[0], ids[1]});
    EXPECT_TRUE(m_natives.Call("Undock", {ids[0], ids[1]}).Bool());
    // The station is at rest, so this speed comes from the launch.
    EXPECT_GE(ship->Velocity().Length(), 200.0f);
}

TEST_F(SimPackageTest, KillingAnIndestructibleSimKillsIt)
{
    qiSim* sim = Add(qiSim::T_Probe, tPosition(0, 0, 0));
    m_natives.Call("SetIndestructable", {C::Id(sim->ID()), C::Int(1)});
    EXPECT_TRUE(m_natives.Call("IsIndestructable", {C::Id(sim->ID())}).Bool());
    m_natives.Call("Kill", {C::Id(sim->ID())});
    EXPECT_TRUE(m_natives.Call("IsDying", {C::Id(sim->ID())}).Bool());
    // Kill takes the protection off as part of killing, so the flag does not outlive the call.
    EXPECT_FALSE(sim->IsIndestructible());
}

TEST_F(SimPackageTest, ABadHandleGetsTheDocumentedDefault)
{
    // The director is a live object with a valid id, but no sim.
    const unsigned unrelated = qcDirector::Instance()->ID();
    for (unsigned bad : {0u, unrelated, 0x7654321u}) {
        // A handle that names no sim counts as dying, unlike the natives listed below, whose
        // default is 0.
        EXPECT_TRUE(m_natives.Call("IsDying", {C::Id(bad)}).Bool()) << bad;
        const KcScriptString* p_name = m_natives.CallForString("WorldName", {C::Id(bad)});
        ASSERT_NE(p_name, nullptr);
        EXPECT_EQ(p_name->String(), "None");
        for (const char* native : {"Cast", "Type", "Faction", "IsDocked", "Attacked", "LockDownWeapons",
                                   "WeaponTargetsFromContactList", "AlienInfectionDamage"}) {
            EXPECT_EQ(m_natives.Call(native, {C::Id(bad), C::Int(1)}).m_unsigned, 0u) << native << " " << bad;
        }
    }
}

// Without an active world it is "None"; an active world that is no star
// system gives its own name.
TEST(SimPackageWithoutWorldTest, TheActiveWorldIsNoneWithoutOne)
{
    cNativeCaller natives("qSim");
    ASSERT_EQ(KcWorld::ActiveWorld(), nullptr);
    const KcScriptString* p_name = natives.CallForString("ActiveWorld");
    ASSERT_NE(p_name, nullptr);
    EXPECT_EQ(p_name->String(), "None");
    {
        KcWorld yard;
        yard.SetName("yard");
        yard.SetAsActiveWorld();
        p_name = natives.CallForString("ActiveWorld");
        ASSERT_NE(p_name, nullptr);
        EXPECT_EQ(p_name->String(), "yard");
    }
    EXPECT_EQ(natives.Call("FindByNameInSystem", {natives.Text("gate"), natives.Text("fellmarch")}).m_unsigned, 0u);
}

// Only kinds 0 and 1 stop an explosion; another kind leaves it running.
TEST_F(SimPackageTest, OnlyTheTwoKindsOfExplosionStopOne)
{
    qiSim* sim = Add(qiSim::T_Fighter, tPosition(0, 0, 0));
    const KtQuillValue id = C::Id(sim->ID());
    m_natives.Call("StartExplosion", {id});
    ASSERT_TRUE(sim->IsExploding());
    for (int kind : {2, -1, 7}) {
        m_natives.Call("StopExplosion", {id, C::Int(kind), C::Int(0)});
        EXPECT_TRUE(sim->IsExploding()) << kind;
    }
    // The explosion started at the top is still running after three refused kinds, so this call is
    // what ends it.
    m_natives.Call("StopExplosion", {id, C::Int(0), C::Int(0)});
    EXPECT_FALSE(sim->IsExploding());
}
}  // namespace
