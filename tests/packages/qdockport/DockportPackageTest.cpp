/*
 * Checks the qDockport natives on a ship that carries one port for each type bit, and on a station
 * of the sample cluster. Natives that return a set are compared by ID with the ports picked out by
 * index. The tests follow a port through its type, its status as it is reserved or docked, and its
 * lock. Types come in two forms: SetType stores raw bits, while the queries take a small code that
 * stands for one or more of them.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/core/CoreTesting.h"
#include "game/systems/DockPort.h"
#include "support/PackageScriptTesting.h"
#include "support/PackageTesting.h"
#include "support/SampleClusterTesting.h"

namespace
{
using C = cNativeCaller;

// A ship with ports of the type bits 0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20
// and 0x40, in that order, among other subsims.
class DockportPackageTest : public ::testing::Test
{
protected:
    DockportPackageTest()
    {
        m_p_ship = m_world.Add(new qcShip());
        // Index 0 is the untyped port and index i above it has bit 1 << (i - 1), so m_ports[3] is
        // the 0x04 port. The tests name ports by these indexes.
        for (unsigned bits : {0u, 0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x40u}) {
            auto* port = new qcDockPort();
            port->SetType(bits);
            m_p_ship->AddSubsim(port);
            m_ports.push_back(port);
        }
        // A subsim that is no port, which the searches have to pass over.
        m_p_ship->AddSubsim(new KcSubsim());
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    static KtQuillValue Id(const KcObject* object) { return C::Id(object->ID()); }
    std::set<unsigned> PortsOf(std::initializer_list<unsigned> indexes) const
    {
        std::set<unsigned> ids;
        for (unsigned i : indexes) {
            ids.insert(m_ports[i]->ID());
        }
        return ids;
    }
    // Copies the returned set into a std::set for comparing. A null result marks the test as
    // failed and is then treated as empty, so the loop never dereferences it.
    std::set<unsigned> Found(const char* native, std::initializer_list<KtQuillValue> args)
    {
        std::set<unsigned> ids;
        const KcScriptSet* p_set = m_natives.CallForSet(native, args);
        EXPECT_NE(p_set, nullptr) << native;
        for (unsigned id : p_set ? p_set->Set() : KcSet<unsigned>()) {
            ids.insert(id);
        }
        return ids;
    }

    // Session, world and natives are built in this order and destroyed in reverse, so the natives
    // go before the objects they work on.
    GameSession m_session;
    GameWorld m_world;
    qcShip* m_p_ship = nullptr;
    std::vector<qcDockPort*> m_ports;
    cNativeCaller m_natives{"qDockport"};
};

TEST_F(DockportPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 10u);
}

// Codes 2 to 7 stand for the single bit 1 << (code - 2), so code 4 finds the 0x04 port. Code 1
// finds only the untyped port, code 8 finds bits 0x01, 0x10 and 0x20, and code 0 finds those and
// the untyped one. The 0x40 port matches no code tried here, and codes outside 0 to 8 match
// nothing.
TEST_F(DockportPackageTest, TypeCodesMatchUntypedPortsAndTypeBits)
{
    const struct
    {
        int m_code;
        std::set<unsigned> m_ports;
    } cases[] = {{0, PortsOf({0, 1, 5, 6})}, {1, PortsOf({0})}, {2, PortsOf({1})}, {3, PortsOf({2})},
                 {4, PortsOf({3})},          {5, PortsOf({4})}, {6, PortsOf({5})}, {7, PortsOf({6})},
                 {8, PortsOf({1, 5, 6})},    {9, {}},           {-1, {}}};
    for (const auto& c : cases) {
        std::set<unsigned> typed;
        for (const qcDockPort* port : m_ports) {
            if (m_natives.Call("IsType", {Id(port), C::Int(c.m_code)}).Bool())
                typed.insert(port->ID());
        }
        EXPECT_EQ(typed, c.m_ports) << c.m_code;
        // The status filter 4 takes in these free ports, although a free port's own status reads
        // 1.
        EXPECT_EQ(Found("DockportsOfType", {Id(m_p_ship), C::Int(c.m_code), C::Int(4)}), c.m_ports) << c.m_code;
        EXPECT_EQ(m_natives.Call("Count", {Id(m_p_ship), C::Int(c.m_code), C::Int(4)}).m_unsigned, c.m_ports.size());
    }
    // A status left out reads as 0, which no port has, so even a type code that matches gives a
    // count of 0.
    EXPECT_EQ(m_natives.Call("Count", {Id(m_p_ship), C::Int(0)}).m_unsigned, 0u) << "no status matches none";
    EXPECT_TRUE(Found("DockportsCompatibleWith", {Id(m_p_ship), C::Int(0), C::Int(0)}).empty());
    EXPECT_TRUE(Found("DockportsOfType", {C::Id(0), C::Int(0), C::Int(4)}).empty());
    // The 4 stored is the bit 0x04, and the 4 asked for is the code of that same bit. The two
    // agree only here: bit 0x10, for one, has code 6. Once typed, the port no longer matches code
    // 1.
    m_natives.Call("SetType", {Id(m_ports[0]), C::Int(4)});
    EXPECT_TRUE(m_natives.Call("IsType", {Id(m_ports[0]), C::Int(4)}).Bool());
    EXPECT_FALSE(m_natives.Call("IsType", {Id(m_ports[0]), C::Int(1)}).Bool());
}

TEST_F(DockportPackageTest, StatusesOfFreeReservedAndDockedPorts)
{
    qcShip* other = m_world.Add(new qcShip(), KcGenericVector<double>(0, 0, 100));
    auto* partner = new qcDockPort();
    other->AddSubsim(partner);
    auto* spare = new qcDockPort();
    other->AddSubsim(spare);
    KcRegistry::Instance().FinishInstanceRegistration();
    // Reserving ties both ends: the port and the spare each turn away a third port below.
    m_ports[1]->Reserve(spare);
    EXPECT_EQ(m_natives.Call("Status", {Id(m_ports[1])}).m_int, 2) << "reserved, not docked yet";
    EXPECT_EQ(m_natives.Call("Status", {Id(m_ports[0])}).m_int, 1);
    EXPECT_EQ(Found("DockportsOfType", {Id(m_p_ship), C::Int(0), C::Int(2)}), PortsOf({1}));
    EXPECT_FALSE(m_natives.Call("Dock", {Id(m_ports[1]), Id(partner)}).Bool()) << "the port is reserved";
    EXPECT_FALSE(m_natives.Call("Dock", {Id(m_ports[0]), Id(spare)}).Bool()) << "the other port is reserved";
    // Both ports are free, so docking succeeds and the status of each becomes 3.
    EXPECT_TRUE(m_natives.Call("Dock", {Id(m_ports[0]), Id(partner)}).Bool());
    EXPECT_EQ(m_natives.Call("Status", {Id(m_ports[0])}).m_int, 3);
    EXPECT_EQ(m_natives.Call("Status", {Id(partner)}).m_int, 3);
    EXPECT_EQ(Found("DockportsOfType", {Id(m_p_ship), C::Int(1), C::Int(3)}), PortsOf({0}));
    // Code 8 covers ports 1, 5 and 6, but port 1 is reserved, so asking for free ones leaves 5 and
    // 6.
    EXPECT_EQ(Found("DockportsOfType", {Id(m_p_ship), C::Int(8), C::Int(1)}), PortsOf({5, 6}));
    EXPECT_EQ(m_natives.Call("Status", {C::Id(0)}).m_int, 0);
    EXPECT_FALSE(m_natives.Call("Dock", {Id(m_ports[2]), Id(m_ports[2])}).Bool()) << "not with itself";
}

// Locking is what the natives change; the type and the handle of the port stay usable, as Cast
// shows. A ship's ID is no port and casts to 0.
TEST_F(DockportPackageTest, DisablingLocksAPortAndEnablingFreesIt)
{
    m_natives.Call("Disable", {Id(m_ports[2])});
    EXPECT_TRUE(m_ports[2]->IsLocked());
    m_natives.Call("Enable", {Id(m_ports[2])});
    EXPECT_FALSE(m_ports[2]->IsLocked());
    EXPECT_EQ(m_natives.Call("Cast", {Id(m_ports[2])}).m_unsigned, m_ports[2]->ID());
    EXPECT_EQ(m_natives.Call("Cast", {Id(m_p_ship)}).m_unsigned, 0u);
}

// A sample station's spewer rides on its port of type bit 0x04, beside the
// station's other ports.
TEST(DockportSampleStationTest, ASampleStationsPortsAreFoundByTheirTypes)
{
    GameSession session;
    SampleCluster cluster;
    auto* post = static_cast<qcStation*>(cluster.System("kestrel").FindFirstSimWithNameAndClass(
        KcString("lumen_gate_post"), qcStation::StaticClassID()));
    ASSERT_NE(post, nullptr);
    // The spewer is what brings the 0x04 port, so without one the search below would have nothing
    // to find.
    ASSERT_TRUE(post->HasSpewer());
    cNativeCaller natives("qDockport");
    const KtQuillValue id = C::Id(post->ID());
    const KcScriptSet* p_ports = natives.CallForSet("DockportsOfType", {id, C::Int(4), C::Int(4)});
    ASSERT_NE(p_ports, nullptr);
    EXPECT_GE(p_ports->Set().Count(), 1u);
    for (unsigned port : p_ports->Set()) {
        EXPECT_NE(KObjectCast<qcDockPort>(port)->Type() & 0x04u, 0u);
    }
    // Counts the station's ports of whatever type by walking its subsims. The total must exceed
    // the number found, which proves that the search left some out.
    unsigned ports = 0;
    for (KiSim::tSubsimIterator it = post->Subsims(); !it.IsDone(); it.Next()) {
        ports += KObjectCast<qcDockPort>(it.Current()) ? 1 : 0;
    }
    EXPECT_GT(ports, p_ports->Set().Count());
    // Status 1 gives the same count as filter 4 did, so none of the ports found is reserved or
    // docked.
    EXPECT_EQ(natives.Call("Count", {id, C::Int(4), C::Int(1)}).m_unsigned, p_ports->Set().Count()) << "all free";
}

// Shows that SetType keeps the number as raw bits: 0x10 comes back from Type() unchanged and is
// not read as a type code.
TEST_F(DockportPackageTest, AScriptRetypesAPort)
{
    cPackageScript script;
    ASSERT_TRUE(script.Run("", " LoadImmediate32U " + script.Cell(m_ports[0]->ID()) +
                                   "\n LoadImmediate8I 0x10\n call qDockport.SetType 2\n Pop\n"));
    EXPECT_EQ(m_ports[0]->Type(), 0x10u);
}
}  // namespace
