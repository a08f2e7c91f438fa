// The star map on the sample cluster: its states and their input, the
// child lists and their order, clicks, the orbit records and the charts'
// cross-fade, and the choices it hands to the contact list and the points.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include "game/ai/AIPilot.h"
#include "game/core/SaveGame.h"
#include "game/hud/HUDStarmap.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/Capacitor.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/PackedSystemFile.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"

#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptEngine.h"
#include "support/CostTesting.h"

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// Opens the star map as a panel on a menu node, feeds it menu commands, clicks and frames, and
// checks the lists and zooms it exposes. The fixture loads the fellmarch cluster, puts the ship in
// lumen and makes a HUD with the map. Tests that need more geography add it before Open, or open
// again afterwards, since the child list and links are checked from what was there at opening.
// Input changes the state at once, while the zooms need frames, so many tests call Settle before
// the next command. The cues counted by Plays show whether the map took or refused an input.
typedef qcHUDStarmap Starmap;

// The cluster belongs to the fixture while the ship comes from the base class, so the ship moves
// into a system for the test and has to leave it before the cluster is deleted.
class HUDStarmapTest : public HUDTest
{
protected:
    HUDStarmapTest()
    {
        // The tests work on a copy of the universe's resource folder, so templates a test writes
        // or loads come from the fixture's own folder and the content itself stays as it is.
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // Templates, station settings and saved geography outlive a single test. They are reset
        // before the cluster loads, or lumen could come up with what an earlier test left behind.
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        m_cluster = new qcCluster;
        // The cluster becomes the shared instance before it loads, so code that runs during the
        // load and asks for the instance finds this one.
        qcCluster::SetInstance(m_cluster);
        EXPECT_TRUE(m_cluster->Load("fellmarch"));
        Lumen().AddSim(m_ship);
        RemakeHUD({"qcHUDStarmap"});
        // The lookup goes by class ID and works because the HUD was just remade with this class.
        // The first test asserts that the pointer is not null; the others use it directly.
        m_map = static_cast<Starmap*>(HUD().FindElement(Starmap::StaticClass()->ID()));
        KcLocalisedText::Instance().Add("csv:/text/geog/lumen");
    }
    // Undoes the set-up in an order that matters: the menu roots and the node go first, then the
    // ship leaves the cluster's system, and then the cluster is deleted.
    ~HUDStarmapTest() override
    {
        qcHUDTestAccess::SetRoots(HUD(), nullptr, nullptr);
        m_node = KcPtr<qcHUDMenuPanel>();
        // Moving the ship back to the base fixture's world keeps it out of a system that is about
        // to be deleted, as the ship is still needed by the base class.
        m_world.World().AddSim(m_ship);
        delete m_cluster;
        KcScriptEngine::Instance().Resume();
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        qcStation::m_ini_loaded = false;
        KcLocalisedText::Instance().Remove("csv:/text/geog/lumen");
    }

    // The result is dereferenced unchecked, so the name has to be the full map path of a system in
    // the loaded cluster.
    qcSolarSystem& System(const char* name) { return *m_cluster->FindSystem(name); }
    qcSolarSystem& Lumen() { return System("map:/geog/fellmarch/lumen"); }
    void Open()
    {
        // The node is kept because the map hangs its hints on that node's neighbours, which Slot
        // reads later.
        m_node = qcHUDTestAccess::OpenPanel(HUD(), *m_map);
        // Plays returns the cues since it was last asked, so these two calls throw away what
        // opening played and a test counts from zero.
        Plays(K::AC_ValidInput);
        Plays(K::AC_InvalidInput);
    }
    void Input(unsigned command) { m_map->Input(command); }
    // Frames until the zooms settle, at most a minute of game time.
    void Settle()
    {
        // The zooms are compared exactly, which relies on them landing on their targets and not
        // just coming close. Running out of frames is no failure here, so tests that depend on the
        // end state check it themselves.
        for (unsigned i = 0;
             i < 900 &&
             (m_map->SystemZoom() != m_map->SystemZoomTarget() || m_map->ClusterZoom() != m_map->ClusterZoomTarget() ||
              m_map->State() == Starmap::S_ZoomingIn || m_map->State() == Starmap::S_ZoomingOut);
             ++i) {
            Frame();
        }
    }
    std::vector<std::string> ChildNames() const
    {
        std::vector<std::string> names;
        for (const qcGeography* child : m_map->Children()) {
            names.emplace_back(static_cast<const char*>(child->Name()));
        }
        return names;
    }
    // Throws through at() when the child list is empty, so tests with no children read
    // HighlightedChild instead.
    std::string Highlighted() const { return ChildNames().at(m_map->HighlightedChild()); }
    // Steps right until the name is highlighted. As the list wraps, one pass of Count steps
    // reaches an entry from whatever place the highlight starts at. Each step may play a cue,
    // which counts in a later Plays.
    void HighlightChild(const char* name)
    {
        for (unsigned i = 0; i < m_map->Children().Count() && Highlighted() != name; ++i) {
            Input(qcHUD::CMD_MenuRight);
        }
        // A failed assertion leaves this helper but not the test that called it, so the test's own
        // checks still run afterwards.
        ASSERT_EQ(Highlighted(), name);
        // One frame passes so that the hints and the zoom follow the new highlight before the
        // caller looks at them.
        Frame();
    }
    // Finds a point by name among those of one system. An unknown name fails the test but still
    // returns the system's first point, so the caller has a valid reference; the system needs at
    // least one point for that.
    qcLagrangePointWaypoint& Point(const char* system, const char* name)
    {
        for (qcLagrangePointWaypoint* point : *m_cluster->LagrangePoints(&System(system))) {
            if (point->Name() == name) {
                return *point;
            }
        }
        ADD_FAILURE() << name;
        return *m_cluster->LagrangePoints(&System(system))->begin()[0];
    }
    // Looks through lumen's sims, where the cast skips those that are no geography, such as the
    // ship. An unknown name fails the test and gives the system's centre in its place.
    qcGeography& Geography(const char* name)
    {
        for (KcCompactArrayIterator<KiSim*> it = Lumen().Sims(); !it.IsDone(); it.Next()) {
            auto* g = dynamic_cast<qcGeography*>(it.Current());
            if (g && g->Name() == name) {
                return *g;
            }
        }
        ADD_FAILURE() << name;
        return *Lumen().SystemCentre();
    }
    // A geography object of lumen (a plain one unless given) below the
    // parent, at an offset from it.
    void AddChild(const char* name, const qcGeography& parent, double x, double z, qcGeography* child = nullptr)
    {
        // The new index is one past the highest in the system: if the highest is 12, the child
        // gets 13. A test that sets an odd index on purpose must do so after its last AddChild, as
        // later children would count on from it.
        short next = 0;
        for (KcCompactArrayIterator<KiSim*> it = Lumen().Sims(); !it.IsDone(); it.Next()) {
            if (auto* g = dynamic_cast<qcGeography*>(it.Current())) {
                next = std::max<short>(next, static_cast<short>(g->GeographyIndex() + 1));
            }
        }
        child = child ? child : new qcGeography;
        child->SetName(name);
        child->SetGeographyIndex(next);
        // Parents are linked by index and not by pointer, so the parent must already have its own
        // index.
        child->SetGeographyParentIndex(parent.GeographyIndex());
        child->SetMapVisibility(true);
        // The system stores absolute positions, so the offset is added to the parent's position
        // here. Moving the parent later would not take the child along.
        child->SetPosition(parent.Position() + KiSim::tPosition(x, 0, z));
        Lumen().AddSim(child);
    }
    // Slots follow the menu commands: 0 holds what CMD_MenuUp does, 1 what CMD_MenuDown does, 2
    // and 3 the previous and next entries, and 4 the select. Null means that the map offers
    // nothing there.
    const qcHUDMenuNode* Slot(unsigned slot) const { return m_node->Neighbour(slot); }
    // The screen pixel of a draw-list entry, from the window's top left.
    void Click(float x_from_centre, float y_from_centre)
    {
        // Draw entries are measured from the centre of the 640 by 480 window and clicks from its
        // corner. An entry at (300, -230) is clicked at (620, 10). The cast drops fractions, so a
        // click can be up to a pixel off.
        const int position[2] = {static_cast<int>(x_from_centre + 320), static_cast<int>(y_from_centre + 240)};
        m_map->OnLeftClick(position);
    }
    // Gives null for an object that is not drawn. The pointer leads into the map's own list, which
    // is filled again as frames are drawn, so read it before the next frame.
    const Starmap::sDrawEntry* Entry(const char* name) const
    {
        for (const Starmap::sDrawEntry& entry : m_map->DrawList()) {
            if (entry.m_p_object->Name() == name) {
                return &entry;
            }
        }
        return nullptr;
    }

    // Defined further down, next to the time limit's factor that it uses.
    void OpenOnAFullSystem(double step);

    KcTemplateFolder m_templates;
    // Owned here and deleted in the destructor, after the ship has left it.
    qcCluster* m_cluster = nullptr;
    // Belongs to the HUD, so it is valid only until the HUD is remade or destroyed.
    Starmap* m_map = nullptr;
    KcPtr<qcHUDMenuPanel> m_node;
};

// The numbers in the comments below are the states: 0 is S_Cluster, 1 S_ZoomingIn, 2 S_System and
// 3 S_ZoomingOut. The test goes once round them and ends in another system than it began in.
TEST_F(HUDStarmapTest, OpensOnTheShipsSystemAndWalksTheStates)
{
    ASSERT_NE(m_map, nullptr);
    Open();
    EXPECT_EQ(m_map->State(), Starmap::S_System);
    EXPECT_EQ(m_map->ViewedSystem(), &Lumen());
    EXPECT_EQ(m_map->SystemZoom(), m_map->SystemZoomTarget()) << "the view opens settled";
    EXPECT_EQ(m_node->Key(), KcString(""));
    EXPECT_EQ(Slot(1), &m_map->Hint(Starmap::H_ZoomOut));
    EXPECT_EQ(Slot(4), &m_map->Hint(Starmap::H_Select));

    // 2 -> 3 -> 0: out at the settled root.
    Input(qcHUD::CMD_MenuDown);
    EXPECT_EQ(m_map->State(), Starmap::S_ZoomingOut);
    // During the zoom the map offers neither zooming in nor selecting, so both slots are cleared
    // until a settled state fills them again.
    EXPECT_EQ(Slot(0), nullptr);
    EXPECT_EQ(Slot(4), nullptr);
    Settle();
    EXPECT_EQ(m_map->State(), Starmap::S_Cluster);
    EXPECT_EQ(Slot(0), &m_map->Hint(Starmap::H_ZoomIn));
    EXPECT_EQ(Slot(1), nullptr);
    ASSERT_EQ(m_map->Systems().Count(), 4u);
    EXPECT_EQ(m_map->Systems()[0], &Lumen()) << "the active system comes first";
    EXPECT_EQ(m_map->Systems()[m_map->HighlightedSystem()], &Lumen());
    EXPECT_EQ(m_map->Connections().Count(), 3u) << "three systems in a line, hobbs_world off kestrel";
    for (int icon : m_map->SystemIcons()) {
        EXPECT_EQ(icon, 57);
    }

    // 0 -> 1 -> 2 into the next system.
    Input(qcHUD::CMD_MenuRight);
    // Taken before zooming in, so the system that opens can be compared with the one that was
    // highlighted in the cluster.
    qcSolarSystem* next = m_map->Systems()[m_map->HighlightedSystem()];
    Input(qcHUD::CMD_MenuUp);
    EXPECT_EQ(m_map->State(), Starmap::S_ZoomingIn);
    EXPECT_GT(m_map->SystemZoom(), m_map->SystemZoomTarget()) << "the view starts far out";
    Settle();
    EXPECT_EQ(m_map->State(), Starmap::S_System);
    EXPECT_EQ(m_map->ViewedSystem(), next);

    m_map->Close();
    EXPECT_EQ(m_node->Key(), KcString("hud_menu_map"));
}

TEST_F(HUDStarmapTest, PreviousAndNextWrapAndZoomOutWaitsForTheZoom)
{
    Open();
    const unsigned count = m_map->Children().Count();
    ASSERT_GT(count, 2u);
    // Walks to the first entry so that the next step left has to wrap to the end of the list.
    while (m_map->HighlightedChild() != 0) {
        Input(qcHUD::CMD_MenuLeft);
    }
    const std::string first = Highlighted();
    Input(qcHUD::CMD_MenuLeft);
    EXPECT_EQ(m_map->HighlightedChild(), count - 1);
    Input(qcHUD::CMD_MenuRight);
    EXPECT_EQ(Highlighted(), first);
    // The two cues are the step left off the start and the step back right. Steps in the loop
    // above would add to them, so this also requires the view to open on its first child.
    EXPECT_EQ(Plays(K::AC_ValidInput), 2u);

    // Back at the root before the zoom settles, zooming out stays.
    HighlightChild("glimmer");
    // Goes into glimmer and comes back after three frames. The root is the current parent again
    // while the zoom is still moving, which the assertion below makes sure of before zooming out
    // is tried.
    Input(qcHUD::CMD_MenuUp);
    Frames(3);
    Input(qcHUD::CMD_MenuDown);
    ASSERT_NE(m_map->SystemZoom(), m_map->SystemZoomTarget());
    Input(qcHUD::CMD_MenuDown);
    // Leaving for the cluster needs the root and a settled zoom together. With the zoom still
    // moving, the second CMD_MenuDown changes neither the state nor the parent.
    EXPECT_EQ(m_map->State(), Starmap::S_System);
    EXPECT_EQ(m_map->CurrentParent()->GeographyIndex(), 0);
    EXPECT_EQ(Slot(1), &m_map->Hint(Starmap::H_ZoomOut));

    Settle();
    Input(qcHUD::CMD_MenuDown);
    Settle();
    ASSERT_EQ(m_map->State(), Starmap::S_Cluster);
    const unsigned systems = m_map->Systems().Count();
    // The cluster's list of systems wraps in the same way as the children: from 0, left leads to
    // the last, and right from there leads back to 0.
    while (m_map->HighlightedSystem() != 0) {
        Input(qcHUD::CMD_MenuLeft);
    }
    Input(qcHUD::CMD_MenuLeft);
    EXPECT_EQ(m_map->HighlightedSystem(), systems - 1);
    Input(qcHUD::CMD_MenuRight);
    EXPECT_EQ(m_map->HighlightedSystem(), 0u);
}

TEST_F(HUDStarmapTest, AGateLeadsToTheDestinationChoiceOnlyWithKnownDestinations)
{
    qcLagrangePointWaypoint& gate = Point("map:/geog/fellmarch/lumen", "lumen_kestrel_gate");
    ASSERT_GT(gate.Destinations().Count(), 0u);
    // With no destination known the gate has nothing to choose from, so the map treats it like a
    // body without children and CMD_MenuUp plays the refusal cue.
    for (qcLagrangePointWaypoint* destination : gate.Destinations()) {
        destination->SetUnknown();
    }
    Open();
    HighlightChild("lumen_kestrel_gate");
    EXPECT_NE(Slot(0), &m_map->Hint(Starmap::H_JumpDestination));
    Input(qcHUD::CMD_MenuUp);
    EXPECT_EQ(m_map->State(), Starmap::S_System) << "a plain child";
    EXPECT_EQ(Plays(K::AC_InvalidInput), 1u);

    for (qcLagrangePointWaypoint* destination : gate.Destinations()) {
        destination->SetKnown();
    }
    // Steps off the gate first. HighlightChild stops at once if the name is already highlighted,
    // and the hint is wanted after a fresh arrival with the destinations known.
    Input(qcHUD::CMD_MenuRight);
    HighlightChild("lumen_kestrel_gate");
    EXPECT_EQ(Slot(0), &m_map->Hint(Starmap::H_JumpDestination));
    Input(qcHUD::CMD_MenuUp);
    ASSERT_EQ(m_map->State(), Starmap::S_Destination);
    EXPECT_EQ(m_map->Destinations().Count(), gate.Destinations().Count());
    EXPECT_EQ(Slot(1), &m_map->Hint(Starmap::H_Cancel));
    Frames(3);
    Input(qcHUD::CMD_MenuDown);
    EXPECT_EQ(m_map->State(), Starmap::S_System);

    // Picking the last destination sets it on the gate and targets the gate.
    Input(qcHUD::CMD_MenuUp);
    // The choice starts on the first destination, so one step left wraps to the last. The state
    // was entered again just above, after the cancel.
    Input(qcHUD::CMD_MenuLeft);
    // A copy, as the select that follows closes the choice and the map's own list need not last
    // beyond it.
    const Starmap::sDestination picked = m_map->Destinations()[m_map->HighlightedDestination()];
    Plays(K::AC_TargetChanged);
    Input(qcHUD::CMD_MenuSelect);
    EXPECT_EQ(gate.DestinationIndex(), static_cast<int>(picked.m_index));
    // The nav target is the gate in this system, not the point on the far side; which way it leads
    // is kept in the gate's destination index.
    EXPECT_EQ(qcPlayerContactList::Instance()->UserNavTarget(), gate.ID());
    EXPECT_EQ(Plays(K::AC_TargetChanged), 1u);
}

TEST_F(HUDStarmapTest, SelectTargetsTheHighlightedChildAndClosesTheMenu)
{
    Open();
    HighlightChild("glimmer");
    Input(qcHUD::CMD_MenuSelect);
    // Looked up in the map's own children after the select, so the ID compared is that of the
    // entry the map showed.
    const qcGeography* glimmer = nullptr;
    for (const qcGeography* child : m_map->Children()) {
        glimmer = child->Name() == "glimmer" ? child : glimmer;
    }
    ASSERT_NE(glimmer, nullptr);
    EXPECT_EQ(qcPlayerContactList::Instance()->UserNavTarget(), glimmer->ID());
    EXPECT_FALSE(HUD().IsMenuOpen());
    EXPECT_EQ(Plays(K::AC_TargetChanged), 1u);
}

// Children of the nebula, which has none of its own: 500 along x and 505
// along -z tie within 10, so the smaller angle (-z) goes first.
TEST_F(HUDStarmapTest, ChildrenGoByDistanceAndNearTiesByAngle)
{
    const qcGeography& nebula = Geography("lumen_veil");
    // Added in another order than expected below, so the order in the list can only come from the
    // sorting. The distances are 2000, 500 and 505.
    AddChild("far", nebula, 0, 2000);
    AddChild("along_x", nebula, 500, 0);
    AddChild("along_minus_z", nebula, 0, -505);
    Open();
    HighlightChild("lumen_veil");
    Input(qcHUD::CMD_MenuUp);
    // The parent itself heads its own list, ahead of its children, and is highlighted on arrival.
    // Sorting by distance alone would put along_x before along_minus_z.
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"lumen_veil", "along_minus_z", "along_x", "far"}));
    EXPECT_EQ(Highlighted(), "lumen_veil");
    // The nebula itself: the extent is its nearest child's distance.
    EXPECT_DOUBLE_EQ(m_map->SystemZoomTarget(), 1000 * 1.2);
    Input(qcHUD::CMD_MenuRight);
    EXPECT_EQ(Highlighted(), "along_minus_z");
    // Going up highlights the body the view came from, here the nebula, and not the child that was
    // highlighted inside it.
    Input(qcHUD::CMD_MenuDown);
    EXPECT_EQ(m_map->CurrentParent()->GeographyIndex(), 0) << "up to the root";
    EXPECT_EQ(Highlighted(), "lumen_veil");
}

TEST_F(HUDStarmapTest, ClicksHitEntriesAwayFromTheirParentsOnly)
{
    // 15 pixels from the nebula at the opening view's scale.
    AddChild("veil_buoy", Geography("lumen_veil"), 2.52e10, 0);
    Open();
    Settle();
    Frames(100);
    // Lands at pixel (620, 10), near the upper right corner, where no entry is expected.
    Click(300, -230);
    EXPECT_EQ(Plays(K::AC_InvalidInput), 1u) << "empty space";

    const Starmap::sDrawEntry* buoy = Entry("veil_buoy");
    ASSERT_NE(buoy, nullptr);
    // Checks that the buoy really is the case meant: closer to its parent than the 27 pixels from
    // which an entry takes clicks, yet clearly apart from it.
    ASSERT_LT(std::hypot(buoy->m_offset_x, buoy->m_offset_y), 27.0f);
    ASSERT_GT(std::hypot(buoy->m_offset_x, buoy->m_offset_y), 12.0f);
    Click(buoy->m_x, buoy->m_y);
    // One again and not two, because the Plays above already took the first refusal.
    EXPECT_EQ(Plays(K::AC_InvalidInput), 1u) << "too near its parent";

    const Starmap::sDrawEntry* gate = Entry("lumen_morrow_gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_GE(std::hypot(gate->m_offset_x, gate->m_offset_y), 27.0f);
    Click(gate->m_x, gate->m_y);
    EXPECT_EQ(Plays(K::AC_ValidInput), 1u);
    EXPECT_EQ(Highlighted(), "lumen_morrow_gate");
}

TEST_F(HUDStarmapTest, LargeOrbitsBecomeTangentLinesAndTheChartsCrossFade)
{
    Open();
    Settle();
    Frames(20);
    EXPECT_GT(m_map->Circles().Count(), 0u) << "the system's orbits fit the screen";
    EXPECT_EQ(m_map->Tangents().Count(), 0u);

    // Close in on the mine: the giant's orbit round the centre is far larger
    // than twelve half-diagonals.
    HighlightChild("glimmer");
    Input(qcHUD::CMD_MenuUp);
    Settle();
    Frames(100);
    bool glimmer_line = false;
    for (const Starmap::sTangent& line : m_map->Tangents()) {
        // The view is centred on what it closes in on, so the giant's own orbit has to pass within
        // a pixel of the origin of the map's coordinates.
        glimmer_line = glimmer_line || (std::fabs(line.m_x) < 1 && std::fabs(line.m_y) < 1);
    }
    EXPECT_TRUE(glimmer_line);
    for (const Starmap::sCircle& circle : m_map->Circles()) {
        // Half the diagonal of a 640 by 480 window is 400 pixels, from 320 and 240. A circle
        // therefore stays a circle up to a radius of 4800, and larger ones become tangent lines.
        EXPECT_LE(circle.m_radius, 12 * 400.0f);
    }

    // Back at the root and out: both charts drawn while the zoom moves.
    Input(qcHUD::CMD_MenuDown);
    Settle();
    Input(qcHUD::CMD_MenuDown);
    ASSERT_EQ(m_map->State(), Starmap::S_ZoomingOut);
    bool both = false;
    for (unsigned i = 0; i < 900 && m_map->State() == Starmap::S_ZoomingOut; ++i) {
        Frame();
        EXPECT_NEAR(m_map->SystemWeight() + m_map->ClusterWeight(), 1.0f, 1e-5f);
        // Both weights must be above a hundredth in the same frame, since a hard switch from one
        // chart to the other would still add up to 1.
        both = both || (m_map->SystemWeight() > 0.01f && m_map->ClusterWeight() > 0.01f);
    }
    EXPECT_TRUE(both);
    EXPECT_EQ(m_map->State(), Starmap::S_Cluster);
}

// Orbits about one point share the first circle within 2 pixels of their
// radius; orbits about another point never do.
TEST_F(HUDStarmapTest, OrbitsAboutOnePointShareTheFirstCircleWithinTwoPixels)
{
    Open();
    Settle();
    Frame();
    // The scale turns distance into pixels, so dividing by it gives the distance that shows as so
    // many pixels. The hubs below stand 30 and 40 pixels from the centre.
    const double scale = m_map->SystemScale();
    const qcGeography& centre = *Lumen().SystemCentre();
    AddChild("hub_a", centre, 30 / scale, 0);
    AddChild("hub_b", centre, 0, 40 / scale);
    const struct
    {
        const char* m_hub;
        std::vector<double> m_radii;
        // Traced for hub_a: 100 makes a circle, 101.5 shares it, 103 is 3 away and makes its own.
        // 101.9 lies within 2 of both and takes the first, 97.5 is 2.5 from 100 and makes its own,
        // and 99.6 shares 100 again. The orbit of 100 about hub_b has the same radius but another
        // centre, so it gets its own circle.
        std::vector<double> m_circles;
    } cases[] = {{"hub_a", {100, 101.5, 103, 101.9, 97.5, 99.6}, {100, 103, 97.5}}, {"hub_b", {100}, {100}}};
    for (const auto& c : cases) {
        for (size_t i = 0; i < c.m_radii.size(); ++i) {
            AddChild((std::string(c.m_hub) + "_moon_" + std::to_string(i)).c_str(), Geography(c.m_hub),
                     c.m_radii[i] / scale, 0);
        }
    }
    // Opened again so that the map takes up the children just added.
    Open();
    Settle();
    Frame();
    // The radii were worked out with the first scale. Had the new bodies changed the zoom, the
    // pixel distances in the table would no longer hold.
    ASSERT_DOUBLE_EQ(m_map->SystemScale(), scale);
    for (const auto& c : cases) {
        const Starmap::sDrawEntry* hub = Entry(c.m_hub);
        ASSERT_NE(hub, nullptr) << c.m_hub;
        std::vector<double> radii;
        for (const Starmap::sCircle& circle : m_map->Circles()) {
            // A circle belongs to the hub whose drawn place is its centre. This leaves out the
            // orbits of lumen's own bodies.
            if (std::fabs(circle.m_x - hub->m_x) < 0.01f && std::fabs(circle.m_y - hub->m_y) < 0.01f) {
                // Rounded to a tenth of a pixel so that float error does not upset the exact
                // comparison with the table.
                radii.push_back(std::round(circle.m_radius * 10) / 10);
            }
        }
        EXPECT_EQ(radii, c.m_circles) << c.m_hub;
    }
}

TEST_F(HUDStarmapTest, TheFramesRecordsKeepTheirRoomAfterWarmUp)
{
    Open();
    Frames(30);
    // The lists' first addresses stand for their storage: if a list had to grow or was made anew,
    // its address would be expected to change. The count is held too, so the frames compared do
    // the same work.
    const Starmap::sDrawEntry* draw_list = m_map->DrawList().begin();
    const Starmap::sCircle* circles = m_map->Circles().begin();
    const unsigned count = m_map->DrawList().Count();
    ASSERT_GT(count, 0u);
    Frames(100);
    EXPECT_EQ(m_map->DrawList().begin(), draw_list);
    EXPECT_EQ(m_map->Circles().begin(), circles);
    EXPECT_EQ(m_map->DrawList().Count(), count);
}

// Its charts draw with their own line widths and leave the engine's as they
// found them, so a panel drawn after has its own.
TEST_F(HUDStarmapTest, TheChartsLeaveTheLineWidthsAsTheyFoundThem)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    Open();
    // The widths are checked ahead of each command, so the loop sees the opening view and the
    // views that the first two commands lead to.
    for (const unsigned command : {qcHUD::CMD_MenuUp, qcHUD::CMD_MenuDown, qcHUD::CMD_MenuDown}) {
        Frames(5);
        EXPECT_EQ(engine.LineWidth(), 1.0f);
        EXPECT_EQ(engine.LineFadeWidth(), 0.0f);
        Input(command);
    }
}

// Points joined both ways, twice, or to nothing: each connection is listed
// once, where it first comes; a point hidden from the map lists none.
TEST_F(HUDStarmapTest, TheLinksListEachConnectionOnceWhereItFirstComes)
{
    const qcGeography& centre = *Lumen().SystemCentre();
    qcLagrangePointWaypoint* points[4];
    const char* const names[4] = {"link_a", "link_b", "link_c", "link_hidden"};
    for (unsigned i = 0; i < 4; ++i) {
        points[i] = new qcLagrangePointWaypoint;
        AddChild(names[i], centre, 1e9 * (i + 1), 0, points[i]);
    }
    qcLagrangePointWaypoint *a = points[0], *b = points[1], *c = points[2], *hidden = points[3];
    // Hidden only now, because AddChild makes each child visible.
    hidden->SetMapVisibility(false);
    // Joins a to b twice, to test that a repeated destination gives one link.
    for (qcLagrangePointWaypoint* to : {b, c, b}) {
        a->AddDestination(to);
    }
    b->AddDestination(a);
    b->AddDestination(c);
    c->AddDestination(nullptr);
    c->AddDestination(a);
    hidden->AddDestination(a);
    Open();
    std::vector<std::string> links;
    for (const Starmap::sLink& link : m_map->Links()) {
        // Lumen's own points have links as well, so only those that start at the four added points
        // are compared.
        if (std::find(points, points + 4, link.m_p_point) != points + 4) {
            links.push_back(std::string(link.m_p_point->Name()) + ">" + std::string(link.m_p_destination->Name()));
        }
    }
    // From a come b and c, and the second b is dropped. From b, the way back to a is already
    // listed, so only c is new. From c, null gives no link and a is already listed. The hidden
    // point's way to a is left out.
    EXPECT_EQ(links, (std::vector<std::string>{"link_a>link_b", "link_a>link_c", "link_b>link_c"}));
}

// As many points as a system may hold, each leading to every other: the map
// opens on them at once, each pair one link.
TEST_F(HUDStarmapTest, ASystemFullOfJoinedPointsOpensAtOnce)
{
    const qcGeography& centre = *Lumen().SystemCentre();
    std::vector<qcLagrangePointWaypoint*> points;
    for (unsigned i = 0; i < QMostLagrangePoints; ++i) {
        points.push_back(new qcLagrangePointWaypoint);
        AddChild(("joined_" + std::to_string(i)).c_str(), centre, 1e9 * (i + 1), 0, points.back());
    }
    for (qcLagrangePointWaypoint* point : points) {
        for (qcLagrangePointWaypoint* other : points) {
            if (other != point) {
                point->AddDestination(other);
            }
        }
    }
    // Times the opening alone; joining the points above is not counted.
    const double seconds = KLeastProcessorSeconds([&] { Open(); }, 1);
    EXPECT_LT(seconds, 0.25);
    unsigned joined = 0;
    for (const Starmap::sLink& link : m_map->Links()) {
        joined += std::find(points.begin(), points.end(), link.m_p_point) != points.end();
    }
    // Each pair is joined both ways but listed once. Four points would have 12 destinations and 6
    // links. A link that starts at one of lumen's own points does not count here.
    EXPECT_EQ(joined, QMostLagrangePoints * (QMostLagrangePoints - 1) / 2);
}

// The sanitised build runs the same work several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double slowdown = 8;
#else
// Multiplies the time limit for opening: 0.05 seconds here, 0.4 in the sanitised build.
constexpr double slowdown = 1;
#endif

// As many bodies as a file may hold below lumen's centre, each the step
// nearer than the one before: the map opens on them at once, nearest first,
// ties in the order they come.
void HUDStarmapTest::OpenOnAFullSystem(double step)
{
    // Worked out once and counted on from, unlike in AddChild, which scans the whole system for
    // each child and would make filling it very slow.
    unsigned next = 0;
    for (KcCompactArrayIterator<KiSim*> it = Lumen().Sims(); !it.IsDone(); it.Next()) {
        if (auto* g = dynamic_cast<qcGeography*>(it.Current())) {
            next = std::max(next, static_cast<unsigned>(g->GeographyIndex()) + 1);
        }
    }
    // Fills the indices up to QMostSystemRecords - 1, so the bodies already in lumen count towards
    // the limit.
    const unsigned count = QMostSystemRecords - next;
    const qcGeography& centre = *Lumen().SystemCentre();
    std::vector<qcGeography*> bodies;
    for (unsigned i = 0; i < count; ++i) {
        bodies.push_back(new qcGeography);
        bodies.back()->SetGeographyIndex(static_cast<short>(next + i));
        bodies.back()->SetGeographyParentIndex(centre.GeographyIndex());
        bodies.back()->SetMapVisibility(true);
        // The first body is the farthest, at 5e9 plus count steps, and the last stands one step
        // beyond 5e9. With a step of 0 they share one place, and both distance and angle tie.
        bodies.back()->SetPosition(centre.Position() + KiSim::tPosition(5e9 + step * (count - i), 0, 0));
        Lumen().AddSim(bodies.back());
    }
    EXPECT_LT(KLeastProcessorSeconds([&] { Open(); }, 1), 0.05 * slowdown);
    // A set, so that telling the added bodies from lumen's own takes one lookup per child and not
    // a search through thousands.
    const std::unordered_set<const qcGeography*> added(bodies.begin(), bodies.end());
    std::vector<qcGeography*> listed;
    for (qcGeography* child : m_map->Children()) {
        if (added.count(child) != 0) {
            listed.push_back(child);
        }
    }
    // With a step the bodies were added farthest first, so nearest first is the reverse. Without
    // one they tie, and the order they were added in has to stay.
    if (step > 0) {
        std::reverse(bodies.begin(), bodies.end());
    }
    EXPECT_TRUE(listed == bodies);
}

TEST_F(HUDStarmapTest, AFullSystemFarthestFirstOpensAtOnce)
{
    // Sorted input in reverse is a hard case for simple sorting, which would move each body past
    // those before it.
    OpenOnAFullSystem(1e7);
}

TEST_F(HUDStarmapTest, AFullSystemAtOnePointOpensAtOnce)
{
    // With every distance equal, the order rests on ties alone, so the sorting must be stable as
    // well as fast.
    OpenOnAFullSystem(0);
}

// Every body of the full system is drawn each frame, nearly all of them at
// one icon's distance or more from the centre: their icons reach the device
// as a few batches, not one each, and none is left out.
TEST_F(HUDStarmapTest, AFullSystemsIconsAreDrawnInFewBatches)
{
    OpenOnAFullSystem(1e7);
    Frames(3);
    // Drops what was recorded so far, so the counts below are those of one frame.
    m_device->Forget();
    Frame();
    unsigned shown = 0;
    for (const Starmap::sDrawEntry& entry : m_map->DrawList()) {
        // Counts the entries at least 27 pixels from their parents that have a contact icon; the
        // comparison adds 0 or 1.
        shown += std::hypot(entry.m_offset_x, entry.m_offset_y) >= 27 && K::ContactIcon(*entry.m_p_object) != 0;
    }
    EXPECT_GT(shown, QMostSystemRecords / 2);
    const auto& drawn = m_device->Primitives();
    // At least as many, because the frame holds other sprites too. The limit on primitives below
    // it is what shows the batching: one for each icon would go far beyond 1000.
    EXPECT_GE(Sprites(drawn).size(), shown);
    EXPECT_LT(drawn.size(), 1000u);
}

TEST_F(HUDStarmapTest, WithoutAShipNothingOpens)
{
    // Moves the ship out of lumen into the base fixture's world, where the map finds no system to
    // view. The commands, click and frames after it must cope with a null system.
    m_world.World().AddSim(m_ship);
    Open();
    EXPECT_EQ(m_map->ViewedSystem(), nullptr);
    for (unsigned command = 0; command < 5; ++command) {
        Input(command);
    }
    Click(0, 0);
    Frames(3);
    EXPECT_EQ(m_map->Children().Count(), 0u);
}
}  // namespace

namespace
{
// The autopilot's way from kestrel to morrow's planet: each jump's entry
// and exit, the exits the starts of the next steps, then the planet.
TEST_F(HUDStarmapTest, TheRouteCrossesTheClusterToTheAutopilotsTarget)
{
    qcSolarSystem& morrow = System("map:/geog/fellmarch/morrow");
    qcGeography* rime = nullptr;
    for (KcCompactArrayIterator<KiSim*> it = morrow.Sims(); !it.IsDone(); it.Next()) {
        auto* g = dynamic_cast<qcGeography*>(it.Current());
        rime = g && g->Name() == "rime" ? g : rime;
    }
    ASSERT_NE(rime, nullptr);
    // The ship starts in kestrel and the target is in morrow, so the route has to pass through
    // lumen between them.
    System("map:/geog/fellmarch/kestrel").AddSim(m_ship);
    m_ship->AddSubsim(new qcCapsuleDrive());
    Contacts({ContactOf(*rime, tVector(0, 0, 1e6f))}, rime->ID());
    Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
    // An autopilot that did not engage would leave the route empty, so the test stops here with
    // the real cause.
    ASSERT_TRUE(Pilot().AutopilotEngaged());
    Open();
    Frame();
    std::vector<std::string> route;
    for (const qiSim* point : m_map->Route()) {
        route.emplace_back(static_cast<const char*>(point->Name()));
    }
    EXPECT_EQ(route, (std::vector<std::string>{"kestrel_near_point", "kestrel_lumen_gate", "lumen_kestrel_gate",
                                               "morrow_lumen_gate", "rime"}));
    Pilot().SetAutopilot(qcPlayerPilot::AP_Off);
    Frame();
    EXPECT_EQ(m_map->Route().Count(), 0u) << "no autopilot, no route";
}
}  // namespace

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// Looking for the start at position 0 alone makes rfind a test for a prefix. The rest of a status
// line, such as the name after its label, may vary.
bool StartsOne(const std::vector<std::string>& texts, const std::string& start)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
}

TEST_F(HUDStarmapTest, TheChartsDrawTheirStatusLinesTheShipAndTheFrameIcons)
{
    Open();
    Frames(20);
    m_device->Forget();
    Frame();
    std::vector<tPrimitive> drawn = m_device->Primitives();
    std::vector<std::string> texts = KitTexts(drawn, {1});
    EXPECT_TRUE(StartsOne(texts, "System")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(StartsOne(texts, "Selected")) << ::testing::PrintToString(texts);
    std::vector<sDrawnSprite> sprites = Sprites(drawn);
    unsigned frames = 0;
    bool ship = false;
    for (const sDrawnSprite& s : sprites) {
        frames += s.m_sprite == 53;
        if (s.m_sprite == 66) {
            ship = true;
            KExpectColour(s.m_colour, K::red);
            // The ship and the sun share lumen's origin.
            ASSERT_NE(Entry("lumen_sun"), nullptr);
            // The entry is measured from the window's centre and the sprite from its corner, hence
            // the 320 and 240. A pixel of difference is allowed for rounding.
            EXPECT_NEAR(s.m_x, Entry("lumen_sun")->m_x + 320, 1);
            EXPECT_NEAR(s.m_y, Entry("lumen_sun")->m_y + 240, 1);
        }
    }
    EXPECT_EQ(frames, 2u);
    EXPECT_TRUE(ship);

    Input(qcHUD::CMD_MenuDown);
    Settle();
    m_device->Forget();
    Frame();
    texts = KitTexts(m_device->Primitives(), {1});
    EXPECT_TRUE(StartsOne(texts, "Cluster")) << ::testing::PrintToString(texts);
}

// A damaged map: a loop of parents and an index past the records. The map
// walks it for 60 frames without trouble.
TEST_F(HUDStarmapTest, ADamagedGeographyTreeIsWalkedSafely)
{
    const qcGeography& veil = Geography("lumen_veil");
    AddChild("loop_a", veil, 3e10, 0);
    AddChild("loop_b", veil, 0, 3e10);
    qcGeography& a = Geography("loop_a");
    qcGeography& b = Geography("loop_b");
    // Both bodies now name each other as parent, so following parents from either never reaches
    // the root. The map must not follow them without end.
    a.SetGeographyParentIndex(b.GeographyIndex());
    b.SetGeographyParentIndex(a.GeographyIndex());
    AddChild("stray", veil, 1e10, 1e10);
    // Set after the last AddChild, which would otherwise count on from 30000.
    Geography("stray").SetGeographyIndex(30000);
    Open();
    const unsigned commands[] = {qcHUD::CMD_MenuUp,   qcHUD::CMD_MenuRight, qcHUD::CMD_MenuUp,
                                 qcHUD::CMD_MenuDown, qcHUD::CMD_MenuRight, qcHUD::CMD_MenuLeft};
    for (unsigned frame = 0; frame < 60; ++frame) {
        // Runs the six commands ten times over, one per frame. None of them is the select, which
        // closes the menu, so the menu has to stay open throughout.
        Input(commands[frame % 6]);
        Frame();
        ASSERT_TRUE(HUD().IsMenuOpen());
    }
    for (const qcGeography* child : m_map->Children()) {
        EXPECT_NE(child->Name(), KcString("stray")) << "an index past the records is left out";
    }
}
}  // namespace

namespace
{
// Nothing of the system shows on the map: moving along the empty list does
// nothing, not even a cue, and the root has nowhere further up to go.
TEST_F(HUDStarmapTest, AnEmptyChildListIgnoresPreviousAndNext)
{
    // Hides every body of lumen, the centre included, so the map opens with a system to view but
    // nothing to list.
    for (KcCompactArrayIterator<KiSim*> it = Lumen().Sims(); !it.IsDone(); it.Next()) {
        if (auto* g = dynamic_cast<qcGeography*>(it.Current())) {
            g->SetMapVisibility(false);
        }
    }
    Open();
    ASSERT_EQ(m_map->Children().Count(), 0u);
    Input(qcHUD::CMD_MenuLeft);
    Input(qcHUD::CMD_MenuRight);
    EXPECT_EQ(m_map->HighlightedChild(), 0u);
    EXPECT_EQ(Plays(K::AC_ValidInput) + Plays(K::AC_InvalidInput), 0u);
    EXPECT_EQ(Slot(2), nullptr);
    EXPECT_EQ(Slot(3), nullptr);
    Frames(5);
    // The root stays the current parent although it is hidden itself.
    EXPECT_EQ(m_map->CurrentParent()->GeographyIndex(), 0);
}
}  // namespace
