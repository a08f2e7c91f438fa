// The target display: its modes and their layouts, the fade and the comms
// takeover, the cargo scan's waybill and trade match, and the sub-target
// box, drawn by a HUD on the recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/ModelNode.h"
#include "engine/render/SceneNode.h"
#include "engine/render/Shader.h"
#include "engine/utils/Value.h"
#include "game/core/Cargo.h"
#include "game/core/CargoPod.h"
#include "game/core/CoreTesting.h"
#include "game/hud/HUDTargetMFD.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/Inventory.h"
#include "game/player/Trade.h"
#include "game/systems/Cannon.h"
#include "game/universe/Factions.h"

namespace
{
typedef qcHUDTargetMFD MFD;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;
typedef KcGenericVector<float> tVector;

// A camera whose eye stands where it is told, looking at its focus.
class EyeCamera : public FixedCamera
{
public:
    // The default camera record goes to the base class first and SetView then overwrites it. The
    // focus is the origin, so the eye must not stand there or straight above or below it on the y
    // axis, where the forward direction or its up vector would be undefined.
    explicit EyeCamera(const tVector& eye) : FixedCamera(KcGraphicsEngine::sCamera())
    {
        SetView(eye, tVector(0, 0, 0), tVector(0, 1, 0), 0.5f);
    }
};

// Where a model was drawn and which way the camera looked.
struct sSeen
{
    tVector m_at;
    tVector m_forward;
};

// Compares by the length of the difference, so one tolerance covers all three axes together. A
// miss is not fatal, and the caller goes on to its next check.
void ExpectNear(const tVector& actual, const tVector& expected, const char* what)
{
    EXPECT_LT((actual - expected).Length(), 1e-3f) << what << ": " << actual.x << " " << actual.y << " " << actual.z;
}

// A model that notes each draw in place of drawing.
class NotingModelNode : public KcModelNode
{
public:
    // Keeps a reference to the caller's list, so that list must outlive the last draw of this
    // node.
    explicit NotingModelNode(std::vector<sSeen>& seen) : m_seen(seen) {}
    // Position and camera are copied at the moment of the draw. The display may move an avatar for
    // its own view and put it back afterwards, so reading the node once the frame is over would
    // miss where it was drawn.
    void Render(KcGraphicsEngine& engine) override { m_seen.push_back({WorldPosition(), engine.Camera().m_forward}); }

private:
    std::vector<sSeen>& m_seen;
};

class HUDTargetMFDTest : public HUDTest
{
protected:
    // The HUD is rebuilt with the target display as its one named block, which is what lets
    // Display() take the first block at the top left without searching.
    HUDTargetMFDTest()
    {
        KiSim::CreateCache();
        RemakeHUD({"qcHUDTargetMFD"});
    }
    // Some tests create comms or an inventory and most create neither, so these calls also run
    // with nothing to destroy. Doing it here rather than at the end of a test body means that a
    // failed ASSERT, which returns early, does not leave a singleton behind for the next test.
    ~HUDTargetMFDTest() override
    {
        qcComms::Destroy();
        qcInventory::Destroy();
        KiSim::DestroyCache();
    }

    // The cast is unchecked and the iterator is dereferenced without a test for an empty set, so
    // this holds only while the constructor's HUD has the target display first at the top left.
    static MFD& Display() { return *static_cast<MFD*>(*HUD().Blocks(qiHUDBlockElement::A_TopLeft).begin()); }
    static std::string Str(const KcString& text) { return text.CString(); }

    // The sim ahead as the only contact and the target.
    qiSim* Target(qiSim* sim, unsigned flags = 0)
    {
        m_world.Add(sim, tPosition(0, 0, 1000));
        Contacts({ContactOf(*sim, tVector(0, 0, 1000), flags)}, sim->ID());
        // This frame lets the display choose its mode, texts and height before the caller looks.
        // It also means that the fade and the zoom box are already one step along on return; tests
        // that need a finished fade run more frames.
        Frame();
        return sim;
    }

    qcCargoPod* Pod(int cargo)
    {
        auto* pod = new qcCargoPod();
        // The cargo type travels as a property of the pod. The display looks it up in the
        // inventory, so a pod may carry a number that no test has registered.
        pod->SetProperty("cargo", KcValue(cargo));
        pod->SetName("pod");
        return pod;
    }

    // Forgetting first leaves the primitives of just one frame in the result. Each call also
    // advances the game by a frame, so the fade, the box and the scan strips have moved on between
    // two calls.
    std::vector<tPrimitive> Drawn()
    {
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }

    // The sprites a frame draws at the compact layout's icon corner.
    std::vector<int> SpritesAtTheCorner()
    {
        // Sprites are kept in drawing order, which lets a caller check what lies on top of what.
        std::vector<int> at_corner;
        for (const tPrimitive& p : Drawn()) {
            for (const sDrawnSprite& s : SpritesOf(p)) {
                if (s.m_x == 16 && s.m_y == 32) {
                    at_corner.push_back(s.m_sprite);
                }
            }
        }
        return at_corner;
    }

    // Opens a channel and says one line on it, reusing comms if they already exist. The
    // conversation must have begun before the line is spoken. The ASSERTs here return from this
    // helper only, so a caller still runs on after a failure. A speaker of 0 names no sim.
    void Talk(unsigned speaker = 0)
    {
        if (!qcComms::Instance()) {
            qcComms::Create();
        }
        qcConversation* conversation = qcComms::Instance()->CreateConversation(0, false);
        ASSERT_TRUE(conversation && conversation->Begin());
        qcComms::Instance()->exSay(speaker, "name_bryn", "hud_target_no_target");
        ASSERT_TRUE(qcComms::Instance()->IsBusy());
    }
};
}  // namespace

TEST(HUDTargetMFDZoom, TheBoxMovesAtOneAndAHalfASecondTowardsItsRest)
{
    // With a sub-target the box rests at 0, without one at -1, and it stops there instead of
    // overshooting. From 1, a tenth of a second gives 1 - 0.15 = 0.85. From 0.1 it would reach
    // -0.05 and is held at 0; from -0.9 it would reach -1.05 and is held at -1. A box at -0.5 that
    // gains a sub-target turns back up to -0.35.
    const struct
    {
        float m_from;
        bool m_sub_target;
        float m_dt;
        float m_to;
    } cases[] = {{1, true, 0.1f, 0.85f},      {1, false, 0.1f, 0.85f},  {0.1f, true, 0.1f, 0},
                 {0, true, 0.1f, 0},          {-0.9f, false, 0.1f, -1}, {-1, false, 0.1f, -1},
                 {-0.5f, true, 0.1f, -0.35f}, {1, false, 2, -1},        {1, true, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(MFD::MoveZoomBox(c.m_from, c.m_sub_target, c.m_dt), c.m_to, 1e-6f)
            << c.m_from << " " << c.m_sub_target << " " << c.m_dt;
    }
}

TEST_F(HUDTargetMFDTest, EachKindOfTargetHasItsModeLayoutAndHeader)
{
    // One display is led through all the modes in turn, so each step also proves that nothing of
    // the previous layout stays. 48 is the compact height and 176 the full one, and both apply
    // from the first frame of a mode, before its fade is done.
    Frame();
    EXPECT_EQ(Display().Mode(), MFD::M_NoTarget);
    EXPECT_EQ(Display().Height(), 48);
    EXPECT_EQ(Str(Display().Header().Text()), "No target");
    EXPECT_EQ(Display().Icon(), 0);

    Target(MakeTarget(), qcContact::CF_NotIdentified);
    EXPECT_EQ(Display().Mode(), MFD::M_Unknown);
    EXPECT_EQ(Display().Icon(), 49);
    EXPECT_EQ(Display().Height(), 48);

    qiSim* probe = Target(MakeTarget());
    probe->SetName("kite");
    EXPECT_EQ(Display().Mode(), MFD::M_Target);
    EXPECT_EQ(Display().Height(), 176);
    EXPECT_EQ(Str(Display().Header().Text()), "Target");
    EXPECT_EQ(Display().Line1().Width(), 92);
    EXPECT_EQ(Display().Line2().Width(), 76);
    EXPECT_NE(Str(Display().Line2().Text()).find("UNREGISTERED"), std::string::npos);

    Target(MakeTarget(qiSim::T_Waypoint));
    EXPECT_EQ(Display().Mode(), MFD::M_Waypoint);
    EXPECT_EQ(Display().Height(), 48);
    EXPECT_EQ(Str(Display().Line2().Text()), "Waypoint details");

    Target(Pod(3));
    EXPECT_EQ(Display().Mode(), MFD::M_CargoScan);
    EXPECT_EQ(Display().Height(), 176);
}

// The universe's words for a ship's registry keep a drone of the navy on
// its line whole, so that its marquee stands still.
TEST_F(HUDTargetMFDTest, ADroneOfTheNavyFitsItsRegistryLineWhole)
{
    qcFactions::Create();
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 2);
    ASSERT_NE(navy, nullptr);
    qiSim* drone = MakeTarget(qiSim::T_Drone);
    drone->SetFaction(navy);
    Target(drone);
    ASSERT_EQ(Display().Mode(), MFD::M_Target);
    EXPECT_EQ(Str(Display().Line2().Text()), "DRONE / NAVY");
    EXPECT_LE(Display().Line2().TextWidth(), Display().Line2().Width());
    // A second frame gives the marquee a chance to move. A line wider than its field would have
    // begun to scroll; one that fits stays at exactly 0.
    Frame();
    EXPECT_EQ(Display().Line2().Offset(), 0.0f);
    // The drone stays in the world after this test body, while the faction ends with the factions
    // below, so the link is cut first.
    drone->SetFaction(nullptr);
    qcFactions::Destroy();
}

TEST_F(HUDTargetMFDTest, APlanetOrStationShowsTheCompactLayoutWithItsIconAt16_32)
{
    Target(MakeTarget(qiSim::T_Station));
    EXPECT_EQ(Display().Mode(), MFD::M_Waypoint) << "a place, not a ship";
    EXPECT_EQ(Display().Height(), 48);
    const int icon = K::ContactIcon(*HUD().Target().m_info.m_p_sim);
    // Zero is also what the display reports with no target, so an icon of 0 would make the next
    // comparison prove nothing.
    ASSERT_NE(icon, 0);
    EXPECT_EQ(Display().Icon(), icon);
    const std::vector<int> at_corner = SpritesAtTheCorner();
    // The whole list is compared, so order counts as well: the icon comes first, then plate 51,
    // and nothing else may be drawn at that corner.
    EXPECT_EQ(at_corner, (std::vector<int>{icon, 51})) << "the icon and its plate";
}

// A navigation waypoint, a place with a name, shows the compact layout: the
// waypoint header, its name in capitals and the details line, its contact
// icon on its plate at the corner; a ship targeted after it fades the full
// layout in.
TEST_F(HUDTargetMFDTest, AWaypointShowsItsNameAndIconInTheCompactLayout)
{
    auto* beacon = new qiSim;
    beacon->SetType(qiSim::T_Waypoint);
    beacon->SetName("harbour_beacon");
    beacon->SetSensorVisibility(true);
    Target(beacon);
    EXPECT_EQ(Display().Mode(), MFD::M_Waypoint);
    EXPECT_EQ(Display().Height(), 48);
    EXPECT_EQ(Str(Display().Header().Text()), "Waypoint");
    EXPECT_EQ(Str(Display().Line1().Text()), "HARBOUR_BEACON");
    EXPECT_EQ(Str(Display().Line2().Text()), "Waypoint details");
    const int icon = K::ContactIcon(*beacon);
    ASSERT_NE(icon, 0);
    EXPECT_EQ(Display().Icon(), icon);
    const std::vector<int> at_corner = SpritesAtTheCorner();
    for (const int sprite : {icon, 51}) {
        EXPECT_NE(std::find(at_corner.begin(), at_corner.end(), sprite), at_corner.end())
            << sprite << ": the icon and its plate";
    }

    Frames(20);
    // The fade must be complete before the ship is targeted. Otherwise a value below 1 afterwards
    // could be left over from the waypoint's own fade rather than a fresh start.
    ASSERT_EQ(Display().Fade(), 1);
    Target(MakeTarget());
    EXPECT_EQ(Display().Mode(), MFD::M_Target);
    EXPECT_EQ(Display().Height(), 176);
    EXPECT_LT(Display().Fade(), 1);
}

TEST_F(HUDTargetMFDTest, ANewModeFadesInAndTheSameTargetAgainDoesNot)
{
    qiSim* probe = MakeTarget();
    probe->AttachAvatar(new KcSceneNode());
    Target(probe);
    EXPECT_EQ(Display().Mode(), MFD::M_Target);
    const float after_one_frame = Display().Fade();
    EXPECT_LT(after_one_frame, 1);
    Frames(20);
    EXPECT_EQ(Display().Fade(), 1);
    // The second flag alone restarts the box at 1, and the frame after it takes off one step of
    // 1.5 a second. The box had already run for many frames by then, so that value can only come
    // from a restart.
    Display().SetTargetChanged(false, true);
    Frame();
    EXPECT_EQ(Display().Mode(), MFD::M_Target);
    EXPECT_EQ(Display().Fade(), 1) << "a choice that keeps the mode keeps the content";
    EXPECT_NEAR(Display().ZoomBox(), 1 - 1.5f * GameClock::Step(), 1e-5f) << "every choice restarts the box";
}

TEST_F(HUDTargetMFDTest, CommsTakesOverWithoutAFadeAndTheTargetFadesBackIn)
{
    Target(MakeTarget());
    Frames(20);
    Talk();
    Frame();
    EXPECT_EQ(Display().Mode(), MFD::M_Comms);
    EXPECT_EQ(Display().Fade(), 1) << "no fade into comms";
    EXPECT_EQ(Display().Height(), 176);
    EXPECT_EQ(Str(Display().Header().Text()), "Channel open");
    EXPECT_EQ(Str(Display().Line2().Text()), "No video feed");

    // Both flags are raised while the channel is open, the strongest request for a new choice, and
    // the mode still holds.
    Display().SetTargetChanged(true, true);
    Frame();
    EXPECT_EQ(Display().Mode(), MFD::M_Comms) << "target changes wait for the channel to close";

    qcComms::Destroy();
    Frame();
    EXPECT_EQ(Display().Mode(), MFD::M_Target);
    EXPECT_LT(Display().Fade(), 1);
    // Two readings a frame apart show that the mode is chosen once. If it were chosen anew on
    // every frame, the fade would restart each time and never rise.
    const float fading = Display().Fade();
    Frame();
    EXPECT_GT(Display().Fade(), fading) << "the fade runs on: no flag chooses again";
}

TEST_F(HUDTargetMFDTest, TheWaybillAndTheTradeMatch)
{
    qcInventory& inventory = *qcInventory::Create();
    const int known = 900, unknown = 901;
    // The 7 here shows on the display as a customs value of 7000, a thousand times the figure
    // stored.
    auto* cargo = new qcCargo(known, "hud_target_trade_item", true, 7, false, 0, false, 0, "", "", false);
    ASSERT_TRUE(inventory.AddCargoType(*cargo));
    qcCargoPod* pod = Pod(known);
    Target(pod);
    ASSERT_EQ(Display().Mode(), MFD::M_CargoScan);
    EXPECT_EQ(Str(Display().Line1().Text()), "TRADE ITEM");
    const std::string line2 = Str(Display().Line2().Text());
    EXPECT_NE(line2.find("CUSTOMS VALUE 7000"), std::string::npos) << line2;
    // The waybill is three numbers joined by dots: the faction's allegiance, or 0 for a pod
    // without a faction, then the cargo type, then the pod's own ID.
    const unsigned faction = pod->Faction() ? pod->Faction()->Allegiance() : 0;
    const std::string waybill = "WAYBILL " + std::to_string(faction) + ".900." + std::to_string(pod->ID());
    EXPECT_NE(line2.find(waybill), std::string::npos) << line2;
    EXPECT_FALSE(Display().CargoWanted());
    unsigned strips = 0;
    for (const tPrimitive& p : Drawn()) {
        strips += p.m_texture == "texture:/images/hud/ucp" ? 1 : 0;
    }
    EXPECT_EQ(strips, 2u) << "the scan's two strips";
    // Read directly before a single frame, so the difference is one step at 0.2 a second.
    const float offset = Display().ScanOffset();
    Frame();
    EXPECT_NEAR(Display().ScanOffset(), offset + 0.2f * GameClock::Step(), 1e-5f);

    // This type was never added to the inventory, so there is no name or value to show: the first
    // line falls back to the unknown contact text, and the second keeps the shipper without
    // waybill or customs value.
    Target(Pod(unknown));
    EXPECT_EQ(Str(Display().Line1().Text()), Str(K::StatusText(K::S_UnknownContact)));
    const std::string shipper_only = Str(Display().Line2().Text());
    EXPECT_EQ(shipper_only.find("WAYBILL"), std::string::npos) << shipper_only;
    EXPECT_EQ(shipper_only.find("CUSTOMS"), std::string::npos) << shipper_only;
    EXPECT_EQ(shipper_only, "UNKNOWN SHIPPER") << "a pod of no named faction";
}

TEST_F(HUDTargetMFDTest, TradesOfEachClassMarkThePodWanted)
{
    qcInventory& inventory = *qcInventory::Create();
    for (int type : {900, 901, 902}) {
        // Only 902 has the last argument set, and that keeps it from being wanted even when a
        // trade asks for exactly that type.
        ASSERT_TRUE(inventory.AddCargoType(*new qcCargo(type, "t", true, 1, false, 0, false, 0, "", "", type == 902)));
    }
    // Counts up to the first free category and superset numbers, so the ones added below cannot
    // collide with any the inventory already holds.
    int category = 0, superset = 0;
    while (inventory.DoesCargoCategoryExist(category)) {
        ++category;
    }
    while (inventory.DoesCargoSuperSetExist(superset)) {
        ++superset;
    }
    inventory.AddCargoCategory(category, "c0", "", 900, 902);
    inventory.AddCargoSuperSet(superset, "s0", "", category, category);
    ASSERT_EQ(inventory.CategoryContaining(901), category);
    ASSERT_EQ(inventory.SuperSetContaining(category), superset);
    const struct
    {
        int m_class;
        int m_wanted;
        unsigned m_cargo;
        // The class decides what the wanted number is matched against: the cargo type itself, its
        // category, or the superset of that category. Cargo 900 lies in the new category, which
        // lies in the new superset, so asking for the superset matches and asking for the next
        // number does not. Type 950 is unregistered, yet an exact type match still counts.
        bool m_is_wanted;
    } cases[] = {{qcTrade::CC_CargoType, 900, 900, true},     {qcTrade::CC_CargoType, 901, 900, false},
                 {qcTrade::CC_Category, category, 901, true}, {qcTrade::CC_Category, category + 1, 901, false},
                 {qcTrade::CC_SuperSet, superset, 900, true}, {qcTrade::CC_SuperSet, superset + 1, 900, false},
                 {qcTrade::CC_CargoType, 902, 902, false},    {qcTrade::CC_CargoType, 950, 950, true}};
    for (const auto& c : cases) {
        auto* trade = new qcTrade();
        trade->SetTrade(nullptr, 1, 1, c.m_class, c.m_wanted, 1, 1);
        inventory.OfferTrade(trade);
        EXPECT_EQ(MFD::IsWanted(inventory, c.m_cargo), c.m_is_wanted)
            << c.m_class << " " << c.m_wanted << " " << c.m_cargo;
        // Each case must be judged with its own trade alone, and the trade has to leave the
        // inventory before it is deleted, or the inventory would keep a dead pointer.
        inventory.RemoveTrade(trade);
        delete trade;
    }
}

TEST_F(HUDTargetMFDTest, AWantedPodBlinksTheTradeText)
{
    qcInventory& inventory = *qcInventory::Create();
    ASSERT_TRUE(inventory.AddCargoType(*new qcCargo(900, "t", true, 1, false, 0, false, 0, "", "", false)));
    auto* trade = new qcTrade();
    trade->SetTrade(nullptr, 1, 1, qcTrade::CC_CargoType, 900, 1, 1);
    inventory.OfferTrade(trade);
    Target(Pod(900));
    EXPECT_TRUE(Display().CargoWanted());
    Frames(20);
    bool shown = false;
    // A blinking text is absent from some frames, so one look could miss it. Each pass draws a
    // further frame and the loop ends at the first that shows the text.
    for (int i = 0; i < 20 && !shown; ++i) {
        shown = Has(Texts(Drawn(), 1), "Trade item");
    }
    EXPECT_TRUE(shown);
}

TEST_F(HUDTargetMFDTest, TheModelViewTintsTheTargetAndItsBoxShrinksToTheCentreAndGrowsOut)
{
    qiSim* probe = MakeTarget();
    probe->AttachAvatar(new KcSceneNode());
    Target(probe);
    const MFD& display = Display();
    ASSERT_NE(display.ViewShader(), nullptr);
    const KiShader::cLayer* layer = display.ViewShader()->Layer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Operator(), KiShader::cLayer::O_A);
    EXPECT_FLOAT_EQ(display.ViewShader()->Opacity(), 0.99f);
    KExpectColour(layer->Tint(), HUD().Target().m_info.m_colour);

    // The box: a rectangle between the view and its centre point (64, 96).
    const auto box_width = [this]() {
        float width = -1;
        for (const tPrimitive& p : Drawn()) {
            if (p.m_vertices.size() < 4 || p.m_vertices[0].m_state.m_alpha > 0.25f) {
                continue;
            }
            float low = p.m_vertices[0].m_x, high = low, top = p.m_vertices[0].m_y, bottom = top;
            for (const auto& v : p.m_vertices) {
                low = std::min(low, v.m_x);
                high = std::max(high, v.m_x);
                top = std::min(top, v.m_y);
                bottom = std::max(bottom, v.m_y);
            }
            if (std::fabs((low + high) / 2 - 64) < 1 && top >= 16 && bottom <= 144) {
                width = high - low;
            }
        }
        return width;
    };
    const float first = box_width();
    // The zoom is read after the frame that was measured, so both belong to the same moment. A
    // zoom of 0.85 would give a width of about 109.
    EXPECT_NEAR(first, 128 * std::fabs(display.ZoomBox()), 1.5f);
    Frames(5);
    EXPECT_LT(box_width(), first) << "shrinking";
    // The width follows the size of the zoom without its sign, so the box grows again once the
    // value has passed 0. The loop ends because, without a sub-target, the box runs on to -1.
    while (display.ZoomBox() > -0.5f) {
        Frame();
    }
    const float growing = box_width();
    // The second measurement draws a later frame than the first, which is why two calls in a row
    // can differ.
    EXPECT_GT(box_width(), growing) << "and out again";
    Frames(30);
    EXPECT_EQ(display.ZoomBox(), -1);
    EXPECT_EQ(box_width(), -1) << "gone at -1";
}

TEST_F(HUDTargetMFDTest, SelectingASubTargetShrinksTheBoxOntoItAndKeepsTheModeAndTheFade)
{
    qiSim* probe = MakeTarget();
    probe->AttachAvatar(new KcSceneNode());
    auto* system = new qcCannon();
    probe->AddSubsim(system);
    Target(probe);
    // From 1 to -1 at 1.5 a second takes about 1.33 seconds. The box must have finished before the
    // sub-target is picked, so that its restart is plain to see.
    Frames(40);
    ASSERT_EQ(Display().ZoomBox(), -1);
    ASSERT_EQ(Display().Fade(), 1);
    qcPlayerContactList::Instance()->SelectSubTarget(system->ID());
    Frame();
    ASSERT_EQ(HUD().Target().m_p_sub_target, system);
    EXPECT_EQ(Display().Mode(), MFD::M_Target);
    EXPECT_EQ(Display().Fade(), 1);
    EXPECT_NEAR(Display().ZoomBox(), 1 - 1.5f * GameClock::Step(), 1e-5f) << "the choice restarts the box";
    EXPECT_EQ(Str(Display().Line2().Text()), Str(HUD().Target().m_info.m_name)) << "the target's name below";
    Frames(40);
    EXPECT_EQ(Display().ZoomBox(), 0) << "resting on the sub-target";
    unsigned marks = 0;
    for (const tPrimitive& p : Drawn()) {
        for (const sDrawnSprite& s : SpritesOf(p)) {
            marks += s.m_sprite == 3 ? 1 : 0;
        }
    }
    EXPECT_EQ(marks, 1u) << "the sub-target point is marked";
}

TEST_F(HUDTargetMFDTest, TheTargetIsSeenWhereItLiesThroughCamera23AndTheSpeakerBeforeCamera22sEye)
{
    const tVector inset_eye(40, 0, 0), speaker_eye(3, 4, -20);
    qcDirector& director = *qcDirector::Instance();
    qcDirectorTestAccess::SetCamera(director, qcDirector::CAM_TargetInset, new EyeCamera(inset_eye));
    qcDirectorTestAccess::SetCamera(director, qcDirector::CAM_Speaker, new EyeCamera(speaker_eye));
    const auto forward = [&director](qcDirector::eCamera row) {
        return director.Camera(row)->CameraRecord().m_forward;
    };
    // If the two cameras looked the same way, the checks below could not tell which of them was
    // used.
    ASSERT_GT((forward(qcDirector::CAM_TargetInset) - forward(qcDirector::CAM_Speaker)).Length(), 0.1f);

    std::vector<sSeen> seen;
    qiSim* probe = MakeTarget();
    probe->AttachAvatar(new NotingModelNode(seen));
    // The ship is moved before the target is drawn. With the target at (0, 0, 1000) and the ship
    // at (0, 10, 0), the offset is (0, -10, 1000), which differs from the world position and so
    // shows that the subtraction was made.
    m_ship->SetPosition(tPosition(0, 10, 0));
    Target(probe);
    ASSERT_EQ(Display().Mode(), MFD::M_Target);
    ASSERT_FALSE(seen.empty());
    ExpectNear(seen.back().m_at, tVector(0, -10, 1000), "the target at its offset from the player's ship");
    ExpectNear(seen.back().m_forward, forward(qcDirector::CAM_TargetInset), "through camera 23");

    // Draws made through the inset camera are dropped, so whatever is seen from here on comes from
    // the comms view.
    seen.clear();
    Talk(probe->ID());
    const tVector kept = probe->Avatar()->Position();
    Frame();
    ASSERT_EQ(Display().Mode(), MFD::M_Comms);
    ASSERT_FALSE(qcComms::Instance()->IsPortraitAvailable());
    ASSERT_FALSE(seen.empty()) << "the speaker's ship, without a portrait";
    // The eye stands at (3, 4, -20), so the model is expected at (-3, -4, 20), not at its place in
    // the world.
    ExpectNear(seen.back().m_at, -speaker_eye, "the speaker before camera 22's eye");
    ExpectNear(seen.back().m_forward, forward(qcDirector::CAM_Speaker), "through camera 22");
    ExpectNear(probe->Avatar()->Position(), kept, "the avatar put back after");
}
