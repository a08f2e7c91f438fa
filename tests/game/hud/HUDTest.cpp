// The HUD manager: its elements made from the configuration, the corner
// layout, the contact table through a fixed camera, the ship's status,
// missile beeps, hit flashes and shakes.
#include "HUDTesting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <random>

#include "engine/app/InputMapper.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Registry.h"
#include "game/core/Missile.h"
#include "game/systems/Reactor.h"
#include "support/CaptureNetworkDevice.h"

namespace
{
typedef qcHUD H;

// Keeps the order of the list, so a comparison with the result checks the drawing order as well as
// which elements are there.
std::vector<std::string> Names(const KcList<qiHUDElement*>& list)
{
    std::vector<std::string> names;
    for (const qiHUDElement* element : list) {
        names.push_back(element->ClassName());
    }
    return names;
}
}  // namespace

// ---- Elements ----

TEST_F(HUDTest, ElementsAreMadeByNameUpToTheFirstEmptyOneAndFiledByKind)
{
    // Taken before the remake and compared afterwards, so worlds that already exist do not upset
    // the check that "KcWorld" in the list makes no new one.
    const unsigned worlds = KcWorld::StaticClass()->InstanceCount();
    // The list mixes good names with an unknown one, a class that is no element, an element of no
    // kind, the same reticle twice, and an underlay behind the empty name. That second underlay
    // would raise the count to 2 if reading went on past the empty name.
    RemakeHUD({"qcTestHUDUnderlay", "NoSuchElement", "qcTestHUDBare", "KcWorld", "qcTestHUDBlock", "qcHUDMenuReticle",
               "qcTestHUDOverlay", "qcHUDMenuReticle", "qcTestHUDPanel", "", "qcTestHUDUnderlay"});
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_EQ(Names(HUD().Underlays()), std::vector<std::string>{"qcTestHUDUnderlay"});
    // Overlays keep the order of the configuration, and a name given twice makes two elements.
    EXPECT_EQ(Names(HUD().Overlays()),
              (std::vector<std::string>{"qcHUDMenuReticle", "qcTestHUDOverlay", "qcHUDMenuReticle"}));
    ASSERT_EQ(HUD().MenuElements().Count(), 1u);
    EXPECT_STREQ((*HUD().MenuElements().begin())->ClassName(), "qcTestHUDPanel");
    // A block made by name, with no anchor passed to it, is filed under anchor 3; the other
    // corners must stay empty.
    for (unsigned anchor = 0; anchor < H::anchor_count; ++anchor) {
        EXPECT_EQ(HUD().Blocks(anchor).Count(), anchor == 3 ? 1u : 0u) << anchor;
    }
    EXPECT_EQ(HUD().MenuReticle(), *HUD().Overlays().begin()) << "the first reticle is remembered";
    EXPECT_EQ(qcTestHUDBare::StaticClass()->InstanceCount(), 0u) << "an element of no kind is not kept";
    EXPECT_EQ(qcTestHUDUnderlay::StaticClass()->InstanceCount(), 1u) << "nothing after the empty name";
    EXPECT_EQ(KcWorld::StaticClass()->InstanceCount(), worlds) << "a class that is no element is not made";
    for (const qiHUDElement* element : HUD().Overlays()) {
        EXPECT_EQ(element->Owner(), &HUD());
    }

    // The search goes by class ID across the kinds, here a menu element and a block. The bare
    // element was dropped when the HUD was made, so looking for it gives null.
    EXPECT_EQ(HUD().FindElement(qcTestHUDPanel::StaticClassID()), *HUD().MenuElements().begin());
    EXPECT_EQ(HUD().FindElement(qcTestHUDBlock::StaticClassID()), *HUD().Blocks(3).begin());
    EXPECT_EQ(HUD().FindElement(qcTestHUDBare::StaticClassID()), nullptr);

    // Once taken out the reticle is forgotten, and a second add of a filed
    // element changes nothing.
    qiHUDElement* reticle = HUD().MenuReticle();
    // Removal hands the element back: its owner is cleared and the test deletes it. A second
    // reticle is still among the overlays, yet it does not take the place of the remembered one.
    HUD().RemoveElement(reticle);
    EXPECT_EQ(HUD().MenuReticle(), nullptr);
    EXPECT_EQ(reticle->Owner(), nullptr);
    EXPECT_EQ(HUD().Overlays().Count(), 2u);
    delete reticle;
    qiHUDElement* overlay = *HUD().Overlays().begin();
    HUD().AddElement(overlay);
    EXPECT_EQ(HUD().Overlays().Count(), 2u);
}

TEST_F(HUDTest, StatisticsAreNotRegisteredOnANetworkClient)
{
    const char* const commands[] = {"HUD.MenuUp",     "HUD.MenuDown",   "HUD.MenuLeft",   "HUD.MenuRight",
                                    "HUD.MenuSelect", "HUD.MenuCancel", "HUD.Objectives", "HUD.Engineering",
                                    "HUD.Starmap",    "HUD.Log",        "HUD.Statistics"};
    // Builds one section for each command with a key of its own, so the first reads "[HUD.MenuUp]"
    // and then "Keyboard , A". The eleven letters in keys must match the eleven commands, as the
    // loop indexes both.
    std::string scheme;
    const char keys[] = "ABCDEFGHIJK";
    for (unsigned i = 0; i < 11; ++i) {
        scheme += std::string("[") + commands[i] + "]\r\nKeyboard , " + keys[i] + "\r\n";
    }
    m_folder.Write("hud.ini", scheme);
    KcInputMapper& mapper = KcInputMapper::Instance();
    ASSERT_TRUE(mapper.LoadScheme(m_folder.Path("hud.ini").c_str()));
    // The scheme is loaded first, so this HUD is made with a key bound to every command it could
    // register.
    RemakeHUD({});
    for (const char* command : commands) {
        EXPECT_TRUE(mapper.IsRegistered(HUD().ID(), command)) << command;
    }
    {
        // The device lives only in this block. The HUD made during the session is destroyed before
        // the block ends, so it does not outlive the device it was made under.
        KcCaptureNetworkDevice device;
        ASSERT_TRUE(device.JoinSession(0, 0));
        RemakeHUD({});
        for (const char* command : commands) {
            // Ten commands are expected to be registered and one is not: the right side is false
            // for "HUD.Statistics" alone.
            EXPECT_EQ(mapper.IsRegistered(HUD().ID(), command), std::string(command) != "HUD.Statistics") << command;
        }
        qcHUD::Destroy();
    }
    // The machine ID is set to 0 before the next HUD is made, so that HUD starts as one outside a
    // session.
    KcRegistry::Instance().SetUniqueMachineID(0);
    RemakeHUD({});
    EXPECT_TRUE(mapper.IsRegistered(HUD().ID(), "HUD.Statistics"));
    // The ID is copied while the HUD exists, because the mapper is asked about it after the HUD
    // has been destroyed.
    const unsigned id = HUD().ID();
    qcHUD::Destroy();
    EXPECT_FALSE(mapper.IsRegistered(id, "HUD.MenuUp")) << "the HUD leaves the mapper with its end";
    // The mapper is a singleton that the fixture's destructor does not reset, so an empty scheme
    // replaces the eleven bindings here, before later tests run.
    mapper.ApplyScheme(KcINIFile());
    RemakeHUD({});
}

// ---- Layout ----

TEST_F(HUDTest, BlocksStackInTheFourCornersAndZeroHeightTakesNoRoom)
{
    // One block with the place expected of it in mode 1. The mask has a bit for each mode: 1 shows
    // the block in mode 1, 2 in mode 2, and 3 in both.
    struct sBlock
    {
        int m_anchor;
        float m_width, m_height;
        unsigned m_mask;
        const char* m_label;
        float m_x, m_y;
    };
    // 640 x 480; sizes round up to 16s; left blocks sit 8 in.
    const sBlock blocks[] = {
        {0, 100, 50, 1, "tl1", 14, 6},  // 112 x 64: the next 64 + 11 lower
        {0, 40, 0, 1, "tl2", 14, 81},  // no room taken
        {0, 32, 32, 2, "remote", 0, 0},  // not in this mode: neither placed nor drawn
        {0, 32, 32, 3, "tl3", 14, 81},   {2, 64, 32, 1, "bl1", 14, 434},  // 474 - (32 + 8)
        {2, 16, 16, 1, "bl2", 14, 407},  // 474 - 43 - (16 + 8)
        {1, 64, 32, 1, "tr1", 562, 6},  // 640 - 6 - (64 + 8)
        {1, 20, 20, 1, "tr2", 594, 49},  // 32 x 32 under the first: 6 + 32 + 11
        {3, 48, 16, 1, "br1", 578, 450},  // 640 - 6 - 56, 474 - 24
    };
    for (const sBlock& b : blocks) {
        HUD().AddElement(new qcTestHUDBlock(b.m_anchor, b.m_width, b.m_height, b.m_mask, b.m_label));
    }
    Frame();
    // Keyed by label, because the hidden block leaves no record and the indices of the two lists
    // would drift apart after it.
    std::map<std::string, sDrawn> drawn;
    for (const sDrawn& d : DrawnElements()) {
        drawn.emplace(d.m_what, d);
    }
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"tl1", "tl2", "tl3", "bl1", "bl2", "tr1", "tr2", "br1"}))
        << "top left, bottom left, top right, bottom right";
    for (const sBlock& b : blocks) {
        // A block without bit 1 was not drawn; looking it up would only add an empty record to the
        // map, and its zeros are no expected place.
        if (b.m_mask & 1) {
            EXPECT_EQ(drawn[b.m_label].m_x, b.m_x) << b.m_label;
            EXPECT_EQ(drawn[b.m_label].m_y, b.m_y) << b.m_label;
        }
    }

    DrawnElements().clear();
    // SetMode returns the mode it replaces, which is 1 as the HUD starts out.
    EXPECT_EQ(HUD().SetMode(2), 1u);
    EXPECT_EQ(HUD().PreviousMode(), 1u);
    Frame();
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"remote", "tl3"}));
    EXPECT_EQ(DrawnElements()[0].m_x, 14);
    // Mode 2 shows just the two blocks whose masks hold bit 2. The 32 high "remote" now heads the
    // corner, so "tl3" moves from 81 up to 6 + 32 + 11 = 49.
    EXPECT_EQ(DrawnElements()[1].m_y, 6 + 32 + 11);
}

TEST_F(HUDTest, AnOpenPanelHidesUnderlaysBlocksAndOverlays)
{
    RemakeHUD({"qcTestHUDUnderlay", "qcTestHUDOverlay", "qcTestHUDMenuReticle", "qcTestHUDPanel"});
    HUD().AddElement(new qcTestHUDBlock(0));
    // The cast holds because the configured list names a single menu element, and that one is the
    // test panel.
    qcTestHUDPanel& panel = static_cast<qcTestHUDPanel&>(**HUD().MenuElements().begin());
    qcHUDSubMenu* root = new qcHUDSubMenu("root");
    // The panel is reached through the menu tree: its node hangs above the root, so one step up
    // from the root opens it.
    root->SetNeighbour(H::CMD_MenuUp, new qcHUDMenuPanel(panel));
    qcHUDTestAccess::SetRoots(HUD(), root, nullptr);
    Frame();
    // With no panel open the order is underlays, blocks, overlays. The reticle is filed as an
    // overlay and follows the other one because it comes later in the list.
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"underlay", "block", "overlay", "reticle"}));

    HUD().OpenRootMenu();
    EXPECT_EQ(HUD().ActiveNode(), root);
    HUD().MenuInput(H::CMD_MenuUp);
    EXPECT_EQ(HUD().OpenPanel(), &panel);
    EXPECT_EQ(panel.m_events, std::vector<std::string>{"open"});
    DrawnElements().clear();
    Frame();
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"panel", "reticle"})) << "the panel asks for the reticle";
    EXPECT_FALSE(HUD().IsScoreSheetOpen());

    // With a panel open a direction goes to the panel, which notes it, and does not move through
    // the menu tree.
    HUD().MenuInput(H::CMD_MenuLeft);
    EXPECT_EQ(panel.m_events.back(), "input 2");
    panel.Back();
    EXPECT_EQ(HUD().ActiveNode(), root) << "back to where it was opened from";
    EXPECT_EQ(panel.m_events.back(), "close");
    EXPECT_EQ(HUD().OpenPanel(), nullptr);
    qcHUDTestAccess::SetRoots(HUD(), nullptr, nullptr);
}

// A press on a closed menu opens it; the event after it is swallowed.
TEST_F(HUDTest, MenuDirectionsOpenTheMenuAndMoveFromTheSecondEvent)
{
    // Two nodes linked both ways, so a right from the root and a left from its neighbour each have
    // somewhere to go.
    qcHUDSubMenu* root = new qcHUDSubMenu("root");
    qcHUDSubMenu* right = new qcHUDSubMenu("right");
    root->SetNeighbour(H::CMD_MenuRight, right);
    right->SetNeighbour(H::CMD_MenuLeft, root);
    qcHUDTestAccess::SetRoots(HUD(), root, nullptr);
    const auto press = [](unsigned command, unsigned events) {
        HUD().OnMessage(KcPtr<KmBase>(new KmInputButton(command, events)));
    };
    const unsigned pressed = KcInputMapper::event_pressed, released = KcInputMapper::event_released;
    const unsigned repeat = KcInputMapper::event_repeat;
    press(H::CMD_MenuSelect, pressed);
    press(H::CMD_MenuCancel, pressed);
    EXPECT_FALSE(HUD().IsMenuOpen()) << "select and cancel do not open it";
    // A direction on the closed menu opens it at the root with the full timeout. It does not count
    // as a step, or the active node would already be the right one.
    press(H::CMD_MenuRight, pressed);
    EXPECT_TRUE(HUD().IsMenuOpen());
    EXPECT_EQ(HUD().ActiveNode(), root);
    EXPECT_EQ(HUD().MenuTimeLeft(), qcHUD::m_menu_timeout);
    press(H::CMD_MenuRight, repeat);
    EXPECT_EQ(HUD().ActiveNode(), root) << "swallowed";
    press(H::CMD_MenuRight, repeat);
    EXPECT_EQ(HUD().ActiveNode(), right);
    EXPECT_EQ(HUD().PreviousActiveNode(), root);
    // On an open menu the press is held until its release, and the step to the left is taken then.
    // Repeats, as above, step at once.
    press(H::CMD_MenuLeft, pressed);
    EXPECT_TRUE(HUD().IsDirectionHeld());
    EXPECT_EQ(HUD().LastDirection(), H::CMD_MenuLeft);
    EXPECT_EQ(HUD().ActiveNode(), right) << "a press on an open menu only notes the direction";
    press(H::CMD_MenuLeft, released);
    EXPECT_FALSE(HUD().IsDirectionHeld());
    EXPECT_EQ(HUD().ActiveNode(), root);

    // The release would step right if the lock were off. The 500 frames that follow are 35 s at
    // 0.07 s a frame.
    HUD().SetMenuLocked(true);
    press(H::CMD_MenuRight, released);
    EXPECT_EQ(HUD().ActiveNode(), root) << "a locked menu passes nothing on";
    Frames(500);
    EXPECT_TRUE(HUD().IsMenuOpen()) << "nor times out";
    HUD().SetMenuLocked(false);
    // The cast drops the fraction of a frame, so two more are run to pass the end. A timeout of 5
    // s, for instance, would give 71 + 2 = 73 frames, or 5.11 s.
    Frames(static_cast<unsigned>(qcHUD::m_menu_timeout / 0.07f) + 2);
    EXPECT_FALSE(HUD().IsMenuOpen()) << "the root closes after the timeout";
    // The two nodes point at each other. The link back is cut before the roots are taken out, so
    // the tree no longer forms a loop.
    right->SetNeighbour(H::CMD_MenuLeft, nullptr);
    qcHUDTestAccess::SetRoots(HUD(), nullptr, nullptr);
}

// A flashing element is drawn dimmed in every other phase until its time
// runs out.
TEST_F(HUDTest, AFlashedElementDimsInOddPhasesForItsDelay)
{
    // The overlay is the one told to flash; the reticle is the control that must stay at full
    // alpha.
    RemakeHUD({"qcTestHUDOverlay", "qcTestHUDMenuReticle"});
    Frames(10);
    DrawnElements().clear();
    HUD().FlashElement("qcTestHUDOverlay");
    EXPECT_EQ(HUD().FlashClassName(), KcString("qcTestHUDOverlay"));
    const float dt = GameClock::Step();
    // Three frames more than the whole delay, so the last records show the element after the flash
    // has ended.
    const unsigned frames = static_cast<unsigned>(qcHUD::m_flash_delay / dt) + 3;
    Frames(frames);
    // Follows the flash alongside the HUD: the time is reduced first and the phase taken from what
    // is left, so the first frame already counts one step.
    float remaining = qcHUD::m_flash_delay;
    unsigned dimmed = 0;
    for (unsigned i = 0; i < frames; ++i) {
        remaining -= dt;
        // The cast cuts the product down to a whole phase number: 5.9 gives 5, which is odd and
        // dims, while 4.2 gives 4 and does not. Below zero the flash is over.
        const bool odd = remaining >= 0 && static_cast<int>(remaining * qcHUD::m_flash_frequency) % 2 == 1;
        // Two elements are drawn in each frame, in the order of the configuration, so frame i owns
        // records 2i and 2i + 1.
        const sDrawn& overlay = DrawnElements()[2 * i];
        const sDrawn& other = DrawnElements()[2 * i + 1];
        ASSERT_EQ(overlay.m_what, "overlay");
        EXPECT_EQ(overlay.m_global_alpha, odd ? 0.3f : 1.0f) << i;
        EXPECT_EQ(other.m_global_alpha, 1.0f) << "only the flashing class " << i;
        dimmed += odd ? 1 : 0;
    }
    // Keeps the loop from passing when hardly a frame was dimmed, for example with a delay or
    // frequency near zero.
    EXPECT_GT(dimmed, 20u);
    EXPECT_TRUE(HUD().FlashClassName().IsEmpty()) << "the flash ends after its delay";
    EXPECT_FALSE(HUD().FlashPhase());
}

// ---- Contacts ----

// The camera sits at the origin looking along +z with the default field of
// view; the player's ship is at the origin too.
TEST_F(HUDTest, ContactsGetScreenBoxesByKind)
{
    qiSim* waypoint = m_world.Add(MakeTarget(qiSim::T_Waypoint), tPosition(0, 0, 100));
    qiSim* lagrange = m_world.Add(MakeTarget(qiSim::T_LagrangePoint), tPosition(10, 0, 100));
    qiSim* probe = m_world.Add(MakeTarget(qiSim::T_Probe), tPosition(-10, 5, 100));
    probe->SetRadius(4);
    // Width 10, height 4 and length 30 give the half sizes 5, 2 and 15 that the corners are built
    // from below.
    qcShip* ship = m_world.Add(new qcShip(), tPosition(20, -10, 200));
    ship->SetType(qiSim::T_Fighter);
    ship->SetWidth(10);
    ship->SetHeight(4);
    ship->SetLength(30);
    // A turn of 0.5 radians about the y axis, twice the 0.25 used in the quaternion, so a box that
    // ignored the orientation would not match.
    ship->SetOrientation(KcGenericUnitQuaternion<float>(std::cos(0.25f), 0, std::sin(0.25f), 0));
    qiSim* behind = m_world.Add(MakeTarget(), tPosition(0, 0, -150));
    qiSim* beyond_far = m_world.Add(MakeTarget(), tPosition(0, 0, 20000));
    // Camera and ship are both at the origin, so the position of a sim is also its position
    // relative to them.
    const auto relative = [](const qiSim* sim) {
        return tVector(static_cast<float>(sim->Position().x), static_cast<float>(sim->Position().y),
                       static_cast<float>(sim->Position().z));
    };
    std::vector<qcContact> contacts;
    for (const qiSim* sim : std::initializer_list<const qiSim*>{waypoint, lagrange, probe, ship, behind, beyond_far}) {
        contacts.push_back(ContactOf(*sim, relative(sim)));
    }
    // The HUD has an ID like other objects but is no sim. Seven contacts therefore give six
    // records, and a search for its ID finds nothing.
    contacts.push_back(ContactOf(HUD(), tVector(0, 0, 50)));
    Contacts(contacts, waypoint->ID());
    Frame();

    const KcArray<H::sContactInfo>& table = HUD().Contacts();
    ASSERT_EQ(table.Count(), 6u) << "no record for an object that is no sim";
    EXPECT_EQ(HUD().FindContactInfo(HUD().ID()), nullptr);
    // The HUD ends its frame under its pixel camera.
    qcDirector::Instance()->Apply(qcDirector::Instance()->Camera());
    // Relies on the director's camera having just been applied. The transform writes the viewport
    // position over its argument, so it works on a copy.
    const auto projected = [this](const tVector& p) {
        tVector s = p;
        m_engine.TransformWorldToViewport(s);
        return s;
    };
    const H::sContactInfo* w = HUD().FindContactInfo(waypoint->ID());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->m_on_screen);
    // Straight ahead lands in the middle of the 640 x 480 viewport.
    EXPECT_NEAR(w->m_screen.x, 320, 1e-3f);
    EXPECT_NEAR(w->m_screen.y, 240, 1e-3f);
    EXPECT_EQ(w->m_box, KcRect<float>(w->m_screen.x, w->m_screen.y, w->m_screen.x, w->m_screen.y));
    const H::sContactInfo* l = HUD().FindContactInfo(lagrange->ID());
    EXPECT_EQ(l->m_box.Width(), 0) << "Lagrange points are points too";

    const H::sContactInfo* p = HUD().FindContactInfo(probe->ID());
    // The half size of the box is the radius seen from the side: the screen distance between the
    // centre and a point 4 m to the right at the same depth. Screen y grows downwards, so the
    // bottom edge is the centre plus this distance.
    const float d = projected(relative(probe) + tVector(4, 0, 0)).x - p->m_screen.x;
    EXPECT_GT(d, 0);
    EXPECT_NEAR(p->m_box.left, p->m_screen.x - d, 1e-3f);
    EXPECT_NEAR(p->m_box.bottom, p->m_screen.y + d, 1e-3f);

    const H::sContactInfo* s = HUD().FindContactInfo(ship->ID());
    EXPECT_EQ(s->m_p_ship, ship);
    // Starts inside out, so the first corner sets all four edges.
    KcRect<float> box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    const KcGenericMatrix3x3<float>& m = ship->OrientationMatrix();
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of the corner number picks the sign on one axis. Corner 5, binary 101, gives
        // +5, -2 and +15.
        const float sx = corner & 1 ? 5 : -5, sy = corner & 2 ? 2 : -2, sz = corner & 4 ? 15 : -15;
        // The rows of the matrix serve as the ship's own x, y and z axes in the world; the signed
        // half sizes walk along them from its centre.
        const tVector c = projected(relative(ship) + tVector(m.m00, m.m01, m.m02) * sx +
                                    tVector(m.m10, m.m11, m.m12) * sy + tVector(m.m20, m.m21, m.m22) * sz);
        box = KcRect<float>(std::min(box.left, c.x), std::min(box.top, c.y), std::max(box.right, c.x),
                            std::max(box.bottom, c.y));
    }
    EXPECT_NEAR(s->m_box.left, box.left, 1e-3f);
    EXPECT_NEAR(s->m_box.top, box.top, 1e-3f);
    EXPECT_NEAR(s->m_box.right, box.right, 1e-3f);
    EXPECT_NEAR(s->m_box.bottom, box.bottom, 1e-3f);

    EXPECT_FALSE(HUD().FindContactInfo(behind->ID())->m_on_screen);
    EXPECT_FALSE(HUD().FindContactInfo(beyond_far->ID())->m_on_screen) << "others are checked against the far plane";
    // The index is signed and is -1 without a target, so it is checked before the cast to unsigned
    // below.
    ASSERT_GE(HUD().TargetRecordIndex(), 0);
    EXPECT_EQ(table[static_cast<unsigned>(HUD().TargetRecordIndex())].m_p_sim, waypoint);
    EXPECT_EQ(HUD().Target().m_info.m_p_sim, waypoint);
    EXPECT_NEAR(HUD().Target().m_distance, 100, 1e-3f);

    // The target is tested only against the near plane and the viewport.
    qcPlayerContactList::Instance()->TargetSim(beyond_far->ID());
    Frame();
    EXPECT_TRUE(HUD().Target().m_info.m_on_screen);
    qcPlayerContactList::Instance()->TargetSim(behind->ID());
    Frame();
    EXPECT_FALSE(HUD().Target().m_info.m_on_screen);
    EXPECT_FALSE(HUD().Target().m_sub_target_on_screen) << "the sub-target defaults to the target";
}

TEST_F(HUDTest, ATargetInAnotherWorldIsOutOfRange)
{
    KcWorld other;
    qiSim* far_away = MakeTarget();
    // This target is put into the second world, while the player's ship is in the fixture's.
    other.PlaceSim(far_away, tPosition(0, 0, 100));
    qiSim* near = m_world.Add(MakeTarget(), tPosition(0, 0, 30));
    near->SetHitPoints(250);
    Contacts({ContactOf(*far_away, tVector(0, 0, 100)), ContactOf(*near, tVector(0, 0, 30))}, far_away->ID());
    Frame();
    // The largest float stands for out of range, even though the contact itself gives a distance
    // of 100.
    EXPECT_EQ(HUD().Target().m_distance, 3.4028235e38f);
    qcPlayerContactList::Instance()->TargetSim(near->ID());
    Frame();
    EXPECT_NEAR(HUD().Target().m_distance, 30, 1e-3f);
    EXPECT_EQ(HUD().Target().m_hull_percentage, 25);
    // Sim 0 means no target: the record index goes to -1 and the target's sim to null.
    qcPlayerContactList::Instance()->TargetSim(0);
    Frame();
    EXPECT_EQ(HUD().TargetRecordIndex(), -1);
    EXPECT_EQ(HUD().Target().m_info.m_p_sim, nullptr);
}

TEST_F(HUDTest, AChangeOfTargetPlaysTheCueAndSetsBothFlags)
{
    RemakeHUD({"qcTestHUDUnderlay", "qcTestHUDOverlay", "qcTestHUDPanel"});
    HUD().AddElement(new qcTestHUDBlock(1));
    qiSim* a = m_world.Add(MakeTarget(), tPosition(0, 0, 100));
    qiSim* b = m_world.Add(MakeTarget(), tPosition(0, 0, 200));
    Contacts({ContactOf(*a, tVector(0, 0, 100)), ContactOf(*b, tVector(0, 0, 200))}, a->ID());
    // The checks below go by index: the first three are the underlay, the overlay and the block,
    // and the fourth is the menu element that stays out of it.
    std::vector<qiHUDElement*> elements = {*HUD().Underlays().begin(), *HUD().Overlays().begin(),
                                           *HUD().Blocks(1).begin(), *HUD().MenuElements().begin()};
    Frame();
    // Going from no target to the first one is a change too. Plays empties the log as it counts,
    // so each check sees only the frames since the last.
    EXPECT_EQ(Plays(K::AC_TargetChanged), 1u);
    for (qiHUDElement* element : elements) {
        element->SetTargetChanged(false, false);
    }
    Frames(3);
    EXPECT_EQ(Plays(K::AC_TargetChanged), 0u) << "no change, no cue";
    EXPECT_FALSE(elements[0]->TargetChanged()) << "the flags are left to the elements";

    qcPlayerContactList::Instance()->TargetSim(b->ID());
    Frame();
    EXPECT_EQ(Plays(K::AC_TargetChanged), 1u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(elements[i]->TargetChanged()) << i;
        // The sub-target falls back to the target and so moves along with it, but this flag tells
        // only of a sub-target picked for itself.
        EXPECT_FALSE(elements[i]->SubTargetChanged()) << i;
    }
    EXPECT_FALSE(elements[3]->TargetChanged()) << "menu elements are not told";

    qcPlayerContactList::Instance()->SelectSubTarget(a->ID());
    Frame();
    EXPECT_EQ(Plays(K::AC_TargetChanged), 1u);
    // No element has cleared its flags since the last change, so a new change writes both of them:
    // the target flag goes from true back to false.
    EXPECT_FALSE(elements[0]->TargetChanged());
    EXPECT_TRUE(elements[0]->SubTargetChanged());
    EXPECT_EQ(HUD().Target().m_p_sub_target_sim, a);
    EXPECT_TRUE(HUD().Target().m_sub_target_on_screen);
    EXPECT_NEAR(HUD().Target().m_sub_target_screen.y, 240, 1e-3f);
}

// ---- Status and effects ----

TEST_F(HUDTest, ShipStatusReadsHullHeatReactorAndBrightness)
{
    // The maximum is 100, so points and percentage match. 10.5 is cut to 10 and already critical,
    // while 11 is not. The klaxon runs as a single loop through both critical rows and stops at 0.
    const struct
    {
        float m_hit_points;
        int m_percentage;
        bool m_critical;
    } hulls[] = {{100, 100, false}, {11, 11, false}, {10.5f, 10, true}, {10, 10, true}, {0, 0, true}};
    for (const auto& h : hulls) {
        m_ship->SetHitPoints(h.m_hit_points);
        Frame();
        EXPECT_EQ(HUD().ShipStatus().m_hull_percentage, h.m_percentage) << h.m_hit_points;
        EXPECT_EQ(HUD().ShipStatus().m_hull_critical, h.m_critical) << h.m_hit_points;
        EXPECT_EQ(K::CueLoopCount(K::AC_Klaxon), h.m_critical && h.m_percentage > 0 ? 1 : 0) << h.m_hit_points;
    }
    m_ship->SetMaxHitPoints(0);
    Frame();
    EXPECT_EQ(HUD().ShipStatus().m_hull, 1.0f) << "no maximum reads as whole";

    // Heat is shown on a scale where the damage threshold sits at 0.75: half of it reads 0.5 x
    // 0.75 = 0.375, and twice the threshold would read 1.5 but is held at 1. The warning starts at
    // the threshold itself.
    const float threshold = qcShip::HeatDamageThreshold();
    const struct
    {
        float m_heat;
        float m_fraction;
        bool m_warning;
    } heats[] = {{0, 0, false}, {0.5f, 0.375f, false}, {1, 0.75f, true}, {2, 1, true}};
    for (const auto& h : heats) {
        // Heat adds up, so it is cleared first to make each row stand alone.
        m_ship->ResetHeat();
        m_ship->AddHeat(h.m_heat * threshold);
        Frame();
        EXPECT_NEAR(HUD().ShipStatus().m_heat, h.m_fraction, 1e-6f) << h.m_heat;
        EXPECT_EQ(HUD().ShipStatus().m_heat_warning, h.m_warning) << h.m_heat;
        const float brightness = std::clamp(m_ship->Brightness(), 0.0f, 1.0f);
        EXPECT_EQ(HUD().ShipStatus().m_brightness, brightness);
        EXPECT_EQ(HUD().ShipStatus().m_bright, brightness > 0.75f) << h.m_heat;
    }

    EXPECT_EQ(HUD().ShipStatus().m_reactor, 1.0f) << "no reactor";
    // The order matters: the subsim is added, then the systems are set up, and only then is the
    // ship asked for its reactor.
    qcReactor* reactor = new qcReactor();
    m_ship->AddSubsim(reactor);
    m_ship->SetupSystems();
    ASSERT_EQ(m_ship->Reactor(), reactor);
    Frame();
    EXPECT_EQ(HUD().ShipStatus().m_reactor, 1.0f) << "a reactor that delivers nothing yet";
    EXPECT_FALSE(HUD().ShipStatus().m_reactor_warning);
}

TEST_F(HUDTest, MissileBeepsQuickenAndRiseAsTheMissileNears)
{
    Frames(3);
    EXPECT_EQ(Plays(K::AC_MissileWarning), 0u);
    EXPECT_FALSE(HUD().MissileBlink());
    // A beep falls on the first frame at or past its interval: 2 / 0.07 = 28.6 gives 29 frames,
    // 1.075 gives 15.4 and so 16, and 0.15 gives 2.1 and so 3. The middle row lies halfway between
    // the others in interval, pitch and volume.
    const struct
    {
        double m_range;
        // Between beeps at 70 ms: intervals of 2, 1.075 and 0.15 s.
        unsigned m_frames;
        unsigned m_blinking;
        float m_pitch;
        float m_volume;
    } cases[] = {{30000, 29, 14, 0.8f, 0.5f}, {12750, 16, 7, 1.0f, 0.75f}, {300, 3, 1, 1.2f, 1.0f}};
    for (const auto& c : cases) {
        // Earlier missiles are not taken away. Each new one is closer than those before it, so it
        // becomes the nearest.
        qcMissile* missile = m_world.Add(new qcMissile(), tPosition(c.m_range, 0, 0));
        Pilot().OnIncomingMissile(*missile);
        ASSERT_NEAR(Pilot().NearestMissileRange(), c.m_range, 1e-2) << c.m_range;
        // Beep, then count the frames to the next one.
        unsigned frames = 0;
        // Runs up to a beep so that the count below starts at a known point. The limit of 100
        // frames ends the loop if no beep comes.
        while (Plays(K::AC_MissileWarning) == 0 && frames < 100) {
            Frame();
            ++frames;
        }
        unsigned blinking = 0;
        // Starts at 1 because the count includes the frame that beeps. The blinking frames are
        // those before half the interval: 1 / 0.07 = 14.3 gives 14, 0.5375 gives 7 and 0.075 gives
        // 1.
        for (frames = 1; frames < 100; ++frames) {
            Frame();
            if (Plays(K::AC_MissileWarning) > 0) {
                break;
            }
            blinking += HUD().MissileBlink() ? 1 : 0;
        }
        EXPECT_EQ(frames, c.m_frames) << c.m_range;
        EXPECT_NEAR(Cue(K::AC_MissileWarning).m_pitch, c.m_pitch, 1e-5f) << c.m_range;
        EXPECT_NEAR(Cue(K::AC_MissileWarning).m_volume, c.m_volume, 1e-5f) << c.m_range;
        EXPECT_EQ(blinking, c.m_blinking) << "blinks in the first half of each interval " << c.m_range;
    }
}

TEST_F(HUDTest, HitsLightTheFlashCellsOfTheirSide)
{
    // Half sizes of 5, 5 and 20 put the points below in the middle of a hull face each.
    m_ship->SetWidth(10);
    m_ship->SetHeight(10);
    m_ship->SetLength(40);
    // The first is the dimmest a cell gets in a flash. The second is the cosine of 45 degrees,
    // about 0.707, for the corners next to the side that was hit.
    const float c = 0.4f, s = std::sqrt(0.5f);
    const struct
    {
        const char* m_what;
        tVector m_point;
        float m_cells[9];
    } cases[] = {
        {"behind", tVector(0, 0, -20), {1, c, 1, c, c, c, 1, c, 1}},
        {"ahead", tVector(0, 0, 20), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"right", tVector(5, 0, 0), {c, c, s, c, c, 1, c, c, s}},
        // The top row is row -1: a hit from below lights it.
        {"below", tVector(0, -5, 0), {s, 1, s, c, c, c, c, c, c}},
    };
    for (const auto& k : cases) {
        // A hit is only noted here. The next frame turns it into cells and clears the pending
        // mark, so the cells are read after a frame.
        HUD().SetHitDirection(k.m_point);
        EXPECT_TRUE(HUD().HitFlash().m_pending);
        Frame();
        EXPECT_FALSE(HUD().HitFlash().m_pending) << k.m_what;
        EXPECT_NEAR(HUD().HitFlash().m_time, GameClock::Step(), 1e-6f) << "a new flash starts " << k.m_what;
        for (unsigned i = 0; i < 9; ++i) {
            EXPECT_NEAR(HUD().HitFlash().m_cells[i], k.m_cells[i], 1e-5f) << k.m_what << " " << i;
        }
    }
    // Ten frames take the last hit out of the way, so the time checked below comes from the
    // disruption.
    Frames(10);
    m_ship->Disrupt(5, false);
    Frame();
    EXPECT_NEAR(HUD().HitFlash().m_time, GameClock::Step(), 1e-6f) << "disruption flashes every frame";
    for (float cell : HUD().HitFlash().m_cells) {
        EXPECT_EQ(cell, 1);
    }
}

TEST_F(HUDTest, AHitDimsTheHUDAndShakesIt)
{
    RemakeHUD({"qcTestHUDOverlay"});
    Frames(10);
    DrawnElements().clear();
    HUD().SetHitDirection(tVector(0, 0, 1));
    Frames(10);
    const float dt = GameClock::Step();
    std::vector<float> alphas;
    for (const sDrawn& d : DrawnElements()) {
        alphas.push_back(d.m_global_alpha);
    }
    ASSERT_EQ(alphas.size(), 10u);
    // The frame draws before it starts the flash, so the first record is at full alpha and record
    // i sees the flash i steps old.
    EXPECT_EQ(alphas[0], 1.0f) << "the flash starts at the frame's end";
    for (unsigned i = 1; i < alphas.size(); ++i) {
        const float t = dt * static_cast<float>(i);
        // Alpha climbs from 0.25 by 1.5 a second and reaches 1 at 0.5 s. Record 1 at 0.07 s has
        // 0.355, record 7 at 0.49 s has 0.985, and record 8 at 0.56 s is back at 1.
        EXPECT_NEAR(alphas[i], t < 0.5f ? 0.25f + 1.5f * t : 1.0f, 1e-5f) << i;
    }

    // Offsets over many hits, each frame's as the overlays saw it.
    KSRand(7);
    int least_x = 0, most_x = 0, least_y = 0, most_y = 0;
    for (unsigned hit = 0; hit < 400; ++hit) {
        HUD().SetHitDirection(tVector(0, 0, 1));
        DrawnElements().clear();
        // The first frame takes up the hit at its end and the second is drawn with the flash
        // running, so the last record is the one to compare with the shake.
        Frames(2);
        const sDrawn& d = DrawnElements().back();
        // The offset reaches the overlay as the translation of its transform, in the row m30, m31.
        EXPECT_EQ(d.m_transform.m30, HUD().Shake().x);
        EXPECT_EQ(d.m_transform.m31, HUD().Shake().y);
        least_x = std::min(least_x, static_cast<int>(HUD().Shake().x));
        most_x = std::max(most_x, static_cast<int>(HUD().Shake().x));
        least_y = std::min(least_y, static_cast<int>(HUD().Shake().y));
        most_y = std::max(most_y, static_cast<int>(HUD().Shake().y));
    }
    // The range is even from side to side but not up and down: 5 either way in x, from -3 to 2 in
    // y. The two checks after these bounds make sure the HUD really moves.
    EXPECT_GE(least_x, -5);
    EXPECT_LE(most_x, 5);
    EXPECT_GE(least_y, -3);
    EXPECT_LE(most_y, 2);
    EXPECT_LT(least_x, -2);
    EXPECT_GT(most_x, 2);
    Frames(10);
    EXPECT_EQ(HUD().Shake(), tVector(0, 0, 0)) << "still once the flash is over";
}

// Seeded soak: contact tables of random positions out to 1e12 m with
// targets and sub-targets coming and going.
TEST_F(HUDTest, TwoThousandFramesOfRandomContactTables)
{
    RemakeHUD({"qcTestHUDUnderlay", "qcTestHUDOverlay", "qcHUDReticle"});
    // The fixed seed makes a failure come back at the same frame.
    std::mt19937 random(60);
    std::uniform_real_distribution<double> coordinate(-1e12, 1e12);
    std::vector<qiSim*> sims;
    for (unsigned i = 0; i < 40; ++i) {
        // Every fourth sim is a ship; the others take a random type number from 0 to 31.
        qiSim* sim = i % 4 == 0 ? new qcShip() : MakeTarget(static_cast<qiSim::eType>(random() % 32));
        sims.push_back(m_world.Add(sim, tPosition(coordinate(random), coordinate(random), coordinate(random))));
    }
    for (unsigned frame = 0; frame < 2000; ++frame) {
        std::vector<qcContact> contacts;
        const unsigned count = static_cast<unsigned>(random() % 30);
        for (unsigned i = 0; i < count; ++i) {
            // The size is drawn as a power of ten from 1 to 1e12 and then multiplied by a number
            // between -1 and 1. Drawn evenly out to 1e12, hardly a contact would come near the
            // camera.
            const float scale = std::pow(10.0f, static_cast<float>(random() % 13));
            const tVector p(static_cast<float>(coordinate(random) * 1e-12 * scale),
                            static_cast<float>(coordinate(random) * 1e-12 * scale),
                            static_cast<float>(coordinate(random) * 1e-12 * scale));
            // About one contact in ten is the HUD, which gets no record. That is why the count
            // below is checked as at most the number of contacts. The same sim may also turn up
            // more than once.
            const KcObject& object = random() % 10 == 0 ? static_cast<const KcObject&>(HUD()) : *sims[random() % 40];
            contacts.push_back(ContactOf(object, p, static_cast<unsigned>(random() % 256)));
        }
        // The empty table is tested first, as the remainder by its size would divide by zero. The
        // target may be the HUD's own ID, which leaves no target record.
        const unsigned target = contacts.empty() || random() % 4 == 0 ? 0 : contacts[random() % contacts.size()].m_id;
        Contacts(contacts, target);
        if (random() % 5 == 0) {
            // The sub-target is picked from all the sims, so it need not be in the table of this
            // frame; 0 clears it.
            qcPlayerContactList::Instance()->SelectSubTarget(random() % 2 ? sims[random() % 40]->ID() : 0);
        }
        Frame();
        ASSERT_LE(HUD().Contacts().Count(), contacts.size());
        if (HUD().TargetRecordIndex() >= 0) {
            ASSERT_EQ(HUD().Contacts()[static_cast<unsigned>(HUD().TargetRecordIndex())].m_p_contact->m_id, target);
        }
    }
}
