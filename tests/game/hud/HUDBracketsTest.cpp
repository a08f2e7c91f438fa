// Contact brackets, the target lock, the waypoint cube and the Lagrange-point
// tube, drawn by a HUD on the recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cmath>
#include <vector>

#include "game/core/CoreTesting.h"
#include "game/hud/HUDBrackets.h"
#include "game/universe/LagrangePoint.h"

namespace
{
// Renders one HUD element at a time on a recording device and checks the recorded primitives
// against sim positions, contact flags and elapsed frames. A test adds sims to the world, sends a
// contact list with a target id, and takes the output of a single Render call from Drawn();
// Sprites, Only and LineEnds then sort it by kind. The waypoint and Lagrange fixtures swap in
// another element and reuse the same path. Box rounding and tube geometry are checked as plain
// arithmetic, with no HUD built.
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;
typedef qcHUDBrackets BracketsHUD;

// Sprite indices the tests filter by: the corner of a plain contact, the corner of a locked
// target, and the outer corner that shows only while a lock is closing in.
constexpr int sprite_bracket = 4;
constexpr int sprite_target = 1;
constexpr int sprite_lock = 2;

// A HUD of one element, thin 3-D lines and a far clip plane beyond the
// markers' reach.
class HUDBracketsTest : public HUDTest
{
protected:
    explicit HUDBracketsTest(const char* element = "qcHUDBrackets")
    {
        KiSim::CreateCache();
        RemakeHUD({element});
        // A static flag that outlasts the fixture, so the destructor has to put it back. Thin
        // lines are recorded as line lists, which leaves the triangle lists to sprites and lets
        // the helpers tell them apart by primitive type.
        qcHUD::m_use_thick_lines = false;
        m_engine.SetClipPlanes(1, 1e6f);
    }
    ~HUDBracketsTest() override
    {
        qcHUD::m_use_thick_lines = true;
        m_engine.SetClipPlanes(E::sClipPlanes());
        KiSim::DestroyCache();
    }

    // What the element alone drew in a frame: the HUD updates its caches
    // in a mode that hides the element, which then draws once.
    std::vector<tPrimitive> Drawn()
    {
        // Each call spends one frame of HUD time, so an animation moves on by 70 ms from one call
        // to the next.
        HUD().SetMode(4);
        Frame();
        HUD().SetMode(1);
        // Forget has to sit between Frame and Render: earlier, and the frame's own primitives
        // would be counted too; later, and the element's would be lost.
        m_device->Forget();
        Element().Render();
        return m_device->Primitives();
    }
    // Takes the first underlay, which is the element under test only because the HUD was remade
    // with a single one.
    qiHUDElement& Element() { return **HUD().Underlays().begin(); }
    // The cast is unchecked and holds only in tests on the default element; fixtures that pass
    // another name to the constructor must not call this.
    BracketsHUD& Brackets() { return static_cast<BracketsHUD&>(Element()); }
    static std::vector<sDrawnSprite> Sprites(const std::vector<tPrimitive>& primitives)
    {
        std::vector<sDrawnSprite> sprites;
        for (const tPrimitive& p : primitives) {
            if (p.m_type == E::PT_TriangleList) {
                for (const sDrawnSprite& s : SpritesOf(p)) {
                    sprites.push_back(s);
                }
            }
        }
        return sprites;
    }
    // Keeps the drawing order, on which ExpectCorners depends to pair sprites with corners by
    // index.
    static std::vector<sDrawnSprite> Only(const std::vector<sDrawnSprite>& sprites, int sprite)
    {
        std::vector<sDrawnSprite> found;
        for (const sDrawnSprite& s : sprites) {
            if (s.m_sprite == sprite) {
                found.push_back(s);
            }
        }
        return found;
    }
    // The vertices of the thin lines drawn.
    static std::vector<E::sVertex> LineEnds(const std::vector<tPrimitive>& primitives)
    {
        std::vector<E::sVertex> ends;
        for (const tPrimitive& p : primitives) {
            if (p.m_type == E::PT_LineList) {
                // Vertices stay in pairs, so line n starts at index 2 * n of the result.
                ends.insert(ends.end(), p.m_vertices.begin(), p.m_vertices.end());
            }
        }
        return ends;
    }
    qiSim* Probe(const tVector& at, float radius = 10)
    {
        qiSim* sim = m_world.Add(MakeTarget(), tPosition(at.x, at.y, at.z));
        sim->SetRadius(radius);
        return sim;
    }
};

// The four brackets of a box: top left, bottom left, top right, bottom right.
void ExpectCorners(const std::vector<sDrawnSprite>& sprites, const KcRect<float>& box, float reach)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // carries on after it.
    ASSERT_EQ(sprites.size(), 4u);
    // Reach pushes the corners outwards: with sides at 100 and 200 and a reach of 56, the columns
    // are expected at 44 and 256.
    const float xs[4] = {box.left - reach, box.left - reach, box.right + reach, box.right + reach};
    const float ys[4] = {box.top - reach, box.bottom + reach, box.top - reach, box.bottom + reach};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(sprites[i].m_x, xs[i], 1e-3f) << i;
        EXPECT_NEAR(sprites[i].m_y, ys[i], 1e-3f) << i;
    }
}
}  // namespace

// Flooring comes first, then the narrow-side rule. A box from 100.2 to 101.3 floors to 100 and
// 101, one pixel wide, and both sides land on 100; one from 100 to 102 is two wide and stays as it
// is. Height follows the same rule, and an empty box passes through unchanged.
TEST(HUDBracketBox, BoxesAreFlooredAndNarrowSidesMeetInTheMiddle)
{
    const struct
    {
        KcRect<float> m_box, m_expected;
    } cases[] = {
        {{10.5f, 20.7f, 30.2f, 40.9f}, {10, 20, 30, 40}},
        // One pixel wide: both columns on the middle one.
        {{100.2f, 20, 101.3f, 40}, {100, 20, 100, 40}},
        {{100, 20, 102, 40}, {100, 20, 102, 40}},
        {{10, 50.5f, 30, 51.5f}, {10, 50, 30, 50}},
        {{7, 7, 7, 7}, {7, 7, 7, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BracketsHUD::BracketBox(c.m_box), c.m_expected) << c.m_box.left << " " << c.m_box.top;
    }
}

TEST_F(HUDBracketsTest, EveryOtherContactOnScreenIsBracketedOrMarked)
{
    qiSim* target = Probe(tVector(0, 0, 1000));
    qiSim* probe = Probe(tVector(200, 0, 1000));
    qiSim* stranger = Probe(tVector(-200, 0, 1000));
    qiSim* waypoint = m_world.Add(MakeTarget(qiSim::T_Waypoint), tPosition(0, 200, 1000));
    qiSim* hidden = Probe(tVector(0, -200, 1000));
    // The hidden sim is still sent in the contact list, so it is the flag and not a missing
    // contact that keeps it undrawn.
    hidden->SetSimFlag(KiSim::sim_hidden);
    qiSim* behind = Probe(tVector(0, 0, -1000));
    Contacts({ContactOf(*target, tVector(0, 0, 1000)), ContactOf(*probe, tVector(200, 0, 1000)),
              ContactOf(*stranger, tVector(-200, 0, 1000), qcContact::CF_NotIdentified),
              ContactOf(*waypoint, tVector(0, 200, 1000)), ContactOf(*hidden, tVector(0, -200, 1000)),
              ContactOf(*behind, tVector(0, 0, -1000))},
             target->ID());
    // Ten frames are 700 ms, long enough for the lock animation to finish, so the target shows its
    // final set and no lock sprites.
    Frames(10);
    const auto sprites = Sprites(Drawn());
    const qcHUD::sContactInfo* info = HUD().FindContactInfo(probe->ID());
    ASSERT_NE(info, nullptr);
    ExpectCorners(Only(sprites, sprite_bracket), BracketsHUD::BracketBox(info->m_box), 0);
    // Contacts without a box of brackets get one sprite at their screen position: 49 for the
    // unidentified one, 47 for the waypoint.
    for (const auto& c : {std::pair{49, stranger}, std::pair{47, waypoint}}) {
        const auto marks = Only(sprites, c.first);
        ASSERT_EQ(marks.size(), 1u) << c.first;
        const qcHUD::sContactInfo* mark = HUD().FindContactInfo(c.second->ID());
        EXPECT_NEAR(marks[0].m_x, mark->m_screen.x, 1e-3f);
        EXPECT_NEAR(marks[0].m_y, mark->m_screen.y, 1e-3f);
    }
    // The locked target's own set; nothing for the hidden one or the one
    // behind.
    EXPECT_EQ(Only(sprites, sprite_target).size(), 4u);
    // Four target corners, four plain corners and the two single marks; a sprite for the hidden
    // sim or the one behind would raise the total.
    EXPECT_EQ(sprites.size(), 10u);
}

TEST_F(HUDBracketsTest, AOnePixelBoxPutsAllCornersOnOneLine)
{
    qiSim* target = Probe(tVector(0, 0, 1000));
    // Half a metre of radius at 5 km projects to a box so small that BracketBox brings opposite
    // sides together. The four sprites are still drawn, one on top of the other.
    qiSim* speck = Probe(tVector(100, 0, 5000), 0.5f);
    Contacts({ContactOf(*target, tVector(0, 0, 1000)), ContactOf(*speck, tVector(100, 0, 5000))}, target->ID());
    Frames(10);
    const auto corners = Only(Sprites(Drawn()), sprite_bracket);
    ASSERT_EQ(corners.size(), 4u);
    for (const sDrawnSprite& s : corners) {
        EXPECT_EQ(s.m_x, corners[0].m_x);
        EXPECT_EQ(s.m_y, corners[0].m_y);
    }
}

TEST_F(HUDBracketsTest, ANewTargetsBracketsSlideInFromSeventyPixels)
{
    qiSim* first = Probe(tVector(0, 0, 1000));
    qiSim* second = Probe(tVector(100, 0, 1000));
    const std::vector<qcContact> contacts = {ContactOf(*first, tVector(0, 0, 1000)),
                                             ContactOf(*second, tVector(100, 0, 1000))};
    Contacts(contacts, first->ID());
    // Lets the first lock run out, so that the sprites seen later belong to the second target's
    // lock alone.
    Frames(10);
    Contacts(contacts, second->ID());
    // 70 ms into the lock: d = 0.2, the outer set 56 pixels out.
    const auto sprites = Sprites(Drawn());
    const qcHUD::sContactInfo& target = HUD().Target().m_info;
    ASSERT_EQ(target.m_p_sim, second);
    // A copy, still used after the later frames have refreshed the target info. It stays right
    // because neither the sims nor the contact list change in between.
    const KcRect<float> box = BracketsHUD::BracketBox(target.m_box);
    const auto outer = Only(sprites, sprite_lock);
    // The distance left is 70 * (1 - 0.2) = 56 pixels, while the alpha rises with d itself.
    ExpectCorners(outer, box, 56);
    for (const sDrawnSprite& s : outer) {
        EXPECT_NEAR(s.m_alpha, 0.2f, 1e-5f);
    }
    // The old target is a plain contact again; the new one's inner set is
    // plain brackets while locking.
    EXPECT_EQ(Only(sprites, sprite_bracket).size(), 8u);
    EXPECT_EQ(Only(sprites, sprite_target).size(), 0u);

    // Three frames into the lock, 210 ms, it is still closing. The next two frames and the one
    // inside Drawn bring it to 420 ms, past the 350 ms implied by d = 0.2 at 70 ms, and the lock
    // time stops at lock_duration.
    Frames(2);
    EXPECT_TRUE(Brackets().IsLocking());
    Frames(2);
    const auto locked = Sprites(Drawn());
    EXPECT_FALSE(Brackets().IsLocking());
    EXPECT_FLOAT_EQ(Brackets().LockTime(), BracketsHUD::lock_duration);
    EXPECT_EQ(Only(locked, sprite_lock).size(), 0u);
    ExpectCorners(Only(locked, sprite_target), box, 0);
}

// The same two kinds of contact do get a single mark when they are not the target. As the target
// they draw no sprite at all from this element, neither mark nor brackets.
TEST_F(HUDBracketsTest, AnUnidentifiedOrPlaceTargetGetsNoTargetBrackets)
{
    qiSim* probe = Probe(tVector(0, 0, 1000));
    qiSim* waypoint = m_world.Add(MakeTarget(qiSim::T_Waypoint), tPosition(0, 100, 1000));
    Contacts({ContactOf(*probe, tVector(0, 0, 1000), qcContact::CF_NotIdentified)}, probe->ID());
    EXPECT_TRUE(Sprites(Drawn()).empty());
    Contacts({ContactOf(*waypoint, tVector(0, 100, 1000))}, waypoint->ID());
    EXPECT_TRUE(Sprites(Drawn()).empty());
}

class HUDWaypointIconTest : public HUDBracketsTest
{
protected:
    HUDWaypointIconTest() : HUDBracketsTest("qcHUDWaypointIcon") {}

    // Adds a new sim on each call and lists only that one, so sims from earlier calls stay in the
    // world without being drawn. A negative range puts the sim behind the view.
    std::vector<E::sVertex> At(float range, qiSim::eType type = qiSim::T_Waypoint)
    {
        qiSim* sim = m_world.Add(MakeTarget(type), tPosition(0, 0, range));
        Contacts({ContactOf(*sim, tVector(0, 0, range))}, sim->ID());
        return LineEnds(Drawn());
    }
};

TEST_F(HUDWaypointIconTest, TheCubeFadesWithDistanceAndIsGoneBeyondFifteenKilometres)
{
    const auto near = At(1000);
    ASSERT_EQ(near.size(), 24u) << "twelve edges";
    const auto faint = At(14000);
    ASSERT_EQ(faint.size(), 24u);
    // At 14 km the cube is nearly gone but still emitted in full; only its alpha drops, the colour
    // stays the HUD's.
    for (const E::sVertex& v : faint) {
        EXPECT_GT(v.m_state.m_alpha, 0);
        EXPECT_LT(v.m_state.m_alpha, 0.06f);
        KExpectColour(KcColour(v.m_state.m_r, v.m_state.m_g, v.m_state.m_b), K::hud_colour);
    }
    EXPECT_GT(near[0].m_state.m_alpha, 5 * faint[0].m_state.m_alpha);
    EXPECT_TRUE(At(15001).empty());
    EXPECT_TRUE(At(1000, qiSim::T_Probe).empty()) << "only a waypoint";
}

TEST_F(HUDWaypointIconTest, AWaypointOffScreenOrInAnotherSystemIsNotDrawn)
{
    EXPECT_TRUE(At(-1000).empty());
    GameWorld other;
    // Makes the first world active once the second exists. The contact's offset is one at which
    // the cube would show, so the sim's world is the only reason left for drawing nothing.
    m_world.World().SetAsActiveWorld();
    qiSim* far = other.Add(MakeTarget(qiSim::T_Waypoint), tPosition(0, 0, 1000));
    Contacts({ContactOf(*far, tVector(0, 0, 1000))}, far->ID());
    EXPECT_TRUE(LineEnds(Drawn()).empty());
}

// Each ring has 12 points, so point 12 * r starts ring r. The radius is 375 at the waist, z = 0,
// and grows to 375 * (1 + 2) = 1125 at z = -1500 and 1500, where the cosine is zero.
TEST(HUDLagrangeTube, RingsFlareFromTheWaistAndEdgesComeInOrder)
{
    const qcHUDLagrangeIcon tube;
    for (unsigned r = 0; r < qcHUDLagrangeIcon::ring_count; ++r) {
        const auto& p = tube.Point(12 * r);
        const float z = -1500.0f + 500.0f * static_cast<float>(r);
        EXPECT_FLOAT_EQ(p.z, z);
        EXPECT_NEAR(std::hypot(p.x, p.y), 375 * (1 + 2 * (1 - std::cos(3.14159265f * z / 3000))), 1e-3f);
    }
    EXPECT_NEAR(tube.Point(0).x, 1125, 1e-3f);
    EXPECT_NEAR(tube.Point(36).x, 375, 1e-3f);
    EXPECT_NEAR(tube.Point(39).y, 375, 1e-3f) << "a quarter turn round the waist";
    // Edges 0 to 11 run round the waist. From 12 a ring's edge and the edge to the next ring
    // alternate, as in 0-1, 0-12, 1-2, and 60 to 71 close the ring next to the waist. The other
    // half repeats this from 72. The drawing test's colours depend on this order.
    const struct
    {
        unsigned m_edge, m_from, m_to;
    } edges[] = {{0, 36, 37},  {11, 47, 36}, {12, 0, 1},   {13, 0, 12},  {14, 1, 2},   {35, 11, 23},
                 {59, 23, 35}, {60, 24, 25}, {71, 35, 24}, {72, 48, 49}, {73, 48, 60}, {131, 83, 72}};
    for (const auto& e : edges) {
        EXPECT_EQ(tube.Edge(e.m_edge)[0], e.m_from) << e.m_edge;
        EXPECT_EQ(tube.Edge(e.m_edge)[1], e.m_to) << e.m_edge;
    }
}

class HUDLagrangeIconTest : public HUDBracketsTest
{
protected:
    HUDLagrangeIconTest() : HUDBracketsTest("qcHUDLagrangeIcon") {}
};

TEST_F(HUDLagrangeIconTest, TheNearestPointIsDrawnInThreeColoursInItsOwnSystemOnly)
{
    qcLagrangePointWaypoint* point = m_world.Add(new qcLagrangePointWaypoint(), tPosition(0, 0, 20000));
    Contacts({ContactOf(*point, tVector(0, 0, 20000), qcContact::CF_Navigation)}, 0);
    ASSERT_NE(qcPlayerContactList::Instance()->NearestLagrangePoint(), nullptr);
    const auto ends = LineEnds(Drawn());
    ASSERT_EQ(ends.size(), 2u * 132);
    // Reads the colour from an edge's first vertex. The checks below take the first and last edge
    // of each band: waist 0 to 11, one half 12 to 71, the other 72 to 131.
    const auto colour = [&](unsigned edge) {
        const E::sVertex& v = ends[2 * edge];
        return KcColour(v.m_state.m_r, v.m_state.m_g, v.m_state.m_b);
    };
    KExpectColour(colour(0), K::hud_colour);
    KExpectColour(colour(11), K::hud_colour);
    KExpectColour(colour(12), KcColour(0.0f, 0.0f, 1.0f));
    KExpectColour(colour(71), KcColour(0.0f, 0.0f, 1.0f));
    KExpectColour(colour(72), KcColour(1.0f, 0.0f, 0.0f));
    KExpectColour(colour(131), KcColour(1.0f, 0.0f, 0.0f));

    GameWorld other;
    m_world.World().SetAsActiveWorld();
    qcLagrangePointWaypoint* away = other.Add(new qcLagrangePointWaypoint(), tPosition(0, 0, 20000));
    Contacts({ContactOf(*away, tVector(0, 0, 20000), qcContact::CF_Navigation)}, 0);
    // Shows that the contact list still finds a nearest point, so the empty drawing comes from the
    // point's world and not from a missing contact.
    ASSERT_NE(qcPlayerContactList::Instance()->NearestLagrangePoint(), nullptr);
    EXPECT_TRUE(LineEnds(Drawn()).empty());
}
