/*
 * Checks when the cockpit is shown and where it stands, by changing what it looks at and calling
 * Prepare again. Three inputs decide this: the camera flags and the director's presence, which the
 * fixture supplies through a replaced lookup, and the ship held by the player's pilot. The ship
 * lives in a world whose graphics focus is near it but far from the origin. The pilot and the
 * lookup are global, so the constructor sets them up and the destructor undoes them after each
 * test.
 */
#include "VisualsTesting.h"

#include "engine/render/ModelNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Crew.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/DirectorView.h"
#include "support/LWSWriter.h"
#include "support/SceneTesting.h"

namespace
{
using tVector = KiSceneNode::tVector;
using tPosition = KcGenericVector<double>;

// The player's ship far from the origin, in a world focused near it, seen by
// a director whose camera flags the test sets.
class CockpitAvatarTest : public VisualsTest
{
protected:
    CockpitAvatarTest()
    {
        KcLWSWriter scene;
        scene.AddObject("Objects\\canopy.lwo");
        // The scene names a canopy object, and the model of that name is written beside it. Both
        // must exist before a test constructs its cockpit, because the child node is loaded at
        // construction.
        m_folder.Write("avatars/cockpit/setup.lws", scene.Text());
        m_folder.MakeFolder("avatars/cockpit");
        WriteModel("tint", "../avatars/cockpit/canopy");
        qcDirectorView::SetLookup(View);
        qcPlayerPilot::Create();
        m_world.SetGraphicsFocus(tPosition(1e9, -2e9, 0));
        m_ship = new qcShip;
        m_world.AddSim(m_ship);
        // The ship is (1.5, 2, 3) off the focus. Near 1e9 neighbouring floats are 64 apart, so
        // that offset would be lost if the positions were narrowed before the subtraction; only
        // doubles give the exact values expected.
        m_ship->SetPosition(tPosition(1e9 + 1.5, -2e9 + 2, 3));
        KcGenericUnitQuaternion<float> heading;
        heading.FromAxisAngle(tVector(0, 1, 0), 0.5f);
        m_ship->SetOrientation(heading);
        qcPlayerPilot::Instance()->SetShip(m_ship);
        // These statics keep their values from one test to the next, so each test starts by
        // setting them back to an internal camera with a director.
        s_flags = qcCockpitAvatar::internal_camera_flag;
        s_director = true;
    }
    ~CockpitAvatarTest() override
    {
        qcPlayerPilot::Destroy();
        qcDirectorView::SetLookup(m_lookup);
    }
    CockpitAvatarTest(const CockpitAvatarTest&) = delete;
    CockpitAvatarTest& operator=(const CockpitAvatarTest&) = delete;

    // Stands in for the director: the return value tells whether there is one, and the flags are
    // filled in either way. It is static because it is installed as the lookup, which is why its
    // inputs are static as well.
    static bool View(qsDirectorView& view)
    {
        view.m_camera_flags = s_flags;
        return s_director;
    }

    static inline unsigned s_flags = 0;
    static inline bool s_director = true;
    // Initialised before the constructor's body installs View, so it holds the earlier lookup for
    // the destructor to put back.
    qcDirectorView::tLookup m_lookup = qcDirectorView::Lookup();
    KcWorld m_world;
    qcShip* m_ship = nullptr;
};

TEST_F(CockpitAvatarTest, AnInternalCameraShowsTheCockpitAtTheShipOffTheFocusInDoubles)
{
    qcCockpitAvatar cockpit;
    ASSERT_NE(cockpit.FirstChildNode(), nullptr);
    cockpit.Prepare();
    ASSERT_TRUE(cockpit.IsShown());
    EXPECT_EQ(cockpit.Position(), tVector(1.5f, 2, 3));
    EXPECT_EQ(cockpit.Scale(), tVector(1, 1, 1));
    KiSceneNode::tMatrix expected;
    expected.SetRotation(m_ship->Orientation());
    EXPECT_EQ(cockpit.Orientation(), expected);

    // With a crew compartment the cockpit sits there.
    auto* crew = new qcCrew;
    crew->SetPosition(tVector(0, 2, 5));
    m_ship->AddSubsim(crew);
    cockpit.Prepare();
    tVector at;
    // The crew's position is relative to the ship, so its world position includes the ship's
    // heading. The focus is subtracted in doubles and only the small difference is narrowed.
    KMathChangePrecision(crew->WorldPosition() - m_world.GraphicsFocus(), at);
    EXPECT_EQ(cockpit.Position(), at);
    EXPECT_NE(cockpit.Position(), tVector(1.5f, 2, 3));
}

TEST_F(CockpitAvatarTest, OtherwiseItIsHiddenAndBuildsNothing)
{
    struct sCase
    {
        const char* what;
        unsigned flags;
        bool director;
        bool ship;
    };
    // Each case takes away one thing. The first has flags 23, the five lowest bits without 8, and
    // the others keep 8 but lack the director or the ship.
    for (const sCase& c : {sCase{"external camera", 1 | 2 | 4 | 16, true, true}, sCase{"no director", 8, false, true},
                           sCase{"no ship", 8, true, false}}) {
        s_flags = c.flags;
        s_director = c.director;
        qcPlayerPilot::Instance()->SetShip(c.ship ? m_ship : nullptr);
        auto* cockpit = new qcCockpitAvatar;
        KcSceneGraph graph;
        graph.Add(cockpit);
        graph.Render();
        graph.End();
        EXPECT_FALSE(cockpit->IsShown()) << c.what;
        delete cockpit;
    }
}

TEST_F(CockpitAvatarTest, RemotePilotingHidesTheCockpit)
{
    auto* drone = new qcShip;
    m_world.AddSim(drone);
    // The drone gets this property before the link is attempted, and the assertion makes sure that
    // the link exists before the cockpit is expected to hide.
    drone->SetProperty("remote_protocols", KcValue(true));
    ASSERT_TRUE(qcPlayerPilot::Instance()->RemoteLink(drone));
    qcCockpitAvatar cockpit;
    cockpit.Prepare();
    EXPECT_FALSE(cockpit.IsShown());
    qcPlayerPilot::Instance()->SeverRemoteLink();
    // Visibility is worked out anew on each Prepare, so the same cockpit comes back once the link
    // is severed.
    cockpit.Prepare();
    EXPECT_TRUE(cockpit.IsShown());
}

TEST_F(CockpitAvatarTest, WithoutTheSceneTheCockpitHasNoChild)
{
    // Removes what the constructor wrote, before the cockpit looks for it. Being shown does not
    // depend on having a child.
    std::filesystem::remove(m_folder.Path("avatars/cockpit/setup.lws"));
    qcCockpitAvatar cockpit;
    EXPECT_EQ(cockpit.FirstChildNode(), nullptr);
    cockpit.Prepare();
    EXPECT_TRUE(cockpit.IsShown());
}

TEST_F(CockpitAvatarTest, TheWaypointMarkerCarriesTheGreenBox)
{
    m_folder.MakeFolder("avatars/boxes");
    WriteModel("tint", "../avatars/boxes/greenbox");
    // Made by class name through the registry, so this also covers its registration. The box model
    // has to be on disk first, and the test owns the instance and deletes it.
    auto* waypoint =
        dynamic_cast<qcWaypointAvatar*>(KcRegistry::Instance().CreateInstance(KcString("qcWaypointAvatar")));
    ASSERT_NE(waypoint, nullptr);
    auto* box = dynamic_cast<KcModelNode*>(waypoint->FirstChildNode());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->Model(), nullptr);
    delete waypoint;
}
}  // namespace
