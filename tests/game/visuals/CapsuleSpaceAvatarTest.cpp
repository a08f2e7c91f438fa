/*
 * Drives the tunnel in two ways and reads the outcome back from its rings, its child nodes and the
 * primitives caught by the recording device. Frame moves the test clock, ticks game time and calls
 * Prepare, as a running game would, while other checks call UpdateRings and GenerateRing directly
 * with chosen numbers. Frame moves the rings only between GameTimerStart and GameTimerStop, so a
 * test that starts the timer also stops it to leave the shared clock stopped. The wander point is
 * static too and outlives a tunnel, so the test that depends on its value sets it first.
 */
#include "VisualsTesting.h"

#include <cmath>

#include "engine/render/LensFlareNode.h"
#include "engine/render/LightNode.h"
#include "game/visuals/CapsuleSpaceAvatar.h"
#include "support/AllocationRecord.h"

namespace
{
typedef KcGraphicsEngine E;
typedef qcCapsuleSpaceAvatar T;
using tVector = KiSceneNode::tVector;

class CapsuleSpaceAvatarTest : public VisualsTest
{
protected:
    CapsuleSpaceAvatarTest()
    {
        // The fixture's constructor runs before the test body, so the pictures are on disk by the
        // time a tunnel is constructed there.
        for (const char* url : {"capsule_tunnel", "capsule_tunnel2", "capsule_beam"}) {
            WriteTexture(std::string("images/sfx/") + url);
        }
    }
    // One frame of the length in milliseconds, prepared.
    void Frame(T& tunnel, unsigned milliseconds)
    {
        // The order matters: Tick picks up what the clock was advanced by, and Prepare then works
        // from the ticked time.
        m_clock.Advance(milliseconds);
        KnTimeWin32::Tick();
        tunnel.Prepare();
    }
    // Depths come in slot order, not sorted by distance, so entry i of two snapshots is the same
    // slot before and after a move.
    static std::vector<float> Depths(const T& tunnel)
    {
        std::vector<float> depths;
        for (unsigned i = 0; i < T::ring_count; ++i) {
            depths.push_back(tunnel.Ring(i).m_offset.z);
        }
        return depths;
    }

    KcRecordingDeviceScope m_device;
    KcTestClock m_clock;
};

TEST_F(CapsuleSpaceAvatarTest, ATunnelIsMadeWhole)
{
    T tunnel;
    EXPECT_EQ(tunnel.RenderPosition(), 1u);
    EXPECT_EQ(tunnel.Radius(), 30);
    unsigned flares = 0, sparks = 0, lights = 0;
    // Only direct children are walked. The 101 flares are one spark of style 3 for each of the 99
    // rings plus two others.
    for (const KiSceneNode* child = tunnel.FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (const auto* flare = dynamic_cast<const KcLensFlareNode*>(child)) {
            ++flares;
            sparks += flare->Style() == 3 ? 1 : 0;
        }
        lights += dynamic_cast<const KcLightNode*>(child) ? 1 : 0;
    }
    EXPECT_EQ(flares, 101u);
    EXPECT_EQ(sparks, 99u);
    EXPECT_EQ(lights, 1u);
    ASSERT_NE(tunnel.Light(), nullptr);
    EXPECT_EQ(tunnel.Light()->Type(), 1u);
    for (unsigned i = 0; i < T::ring_count; ++i) {
        const T::sRing& ring = tunnel.Ring(i);
        // The rings start 1000 apart from -49500 to 48500, ring 49 at -500 and ring 50 at 500, so
        // the tunnel reaches to both sides of depth 0 from the start.
        EXPECT_EQ(ring.m_offset.z, -49500 + 1000.0f * i);
        EXPECT_EQ(ring.m_narrow, i % 2 == 1);
        const float outer = ring.m_narrow ? T::narrow_outer : T::wide_outer;
        // The last vertex is left out here, and the closing of the wall is checked separately
        // below. Vertex 11, for example, takes the flicker curve at 11/33, a third of the way
        // along.
        for (unsigned j = 0; j + 1 < T::ring_vertices; ++j) {
            const T::sRingVertex& v = ring.m_vertices[j];
            EXPECT_EQ(v.m_z, ring.m_offset.z);
            EXPECT_FLOAT_EQ(v.m_w, tunnel.Flicker().GetValue(static_cast<float>(j) / 33));
        }
        EXPECT_EQ(ring.m_vertices[32].m_x, ring.m_vertices[0].m_x) << "the wall closes";
        EXPECT_GE(ring.m_ribbon_width, 180);
        EXPECT_LE(ring.m_ribbon_width, 460);
        EXPECT_LE(std::fabs(ring.m_centre.x - ring.m_offset.x), outer);
        EXPECT_GE(ring.m_v, ring.m_narrow ? 0 : 0.5f);
    }
    EXPECT_EQ(tunnel.Head(), 0u);
    EXPECT_EQ(tunnel.Last(), 98u);
}

TEST_F(CapsuleSpaceAvatarTest, ZeroSecondsMoveNothingAndALongFrameMovesEveryRingAThousand)
{
    T tunnel;
    const std::vector<float> still = Depths(tunnel);
    // The game timer is not started in this test, so these 500 ms reach the tunnel as zero
    // seconds.
    Frame(tunnel, 500);
    EXPECT_EQ(Depths(tunnel), still) << "a stopped game moves nothing";
    EXPECT_EQ(tunnel.Head(), 0u);

    tunnel.UpdateRings(0);
    EXPECT_EQ(Depths(tunnel), still);
    tunnel.UpdateRings(0.05f);
    // Depths and farthest ring are taken between the two updates, because the second one changes
    // both.
    const std::vector<float> before = Depths(tunnel);
    const unsigned last = tunnel.Last();
    tunnel.UpdateRings(0.15f);
    unsigned reborn = 0;
    for (unsigned i = 0; i < T::ring_count; ++i) {
        const T::sRing& ring = tunnel.Ring(i);
        // A ring that would still be at or beyond the rear limit after a step of 1000 must have
        // moved by exactly that, with its vertices and centre following. Otherwise it must have
        // been regenerated in front.
        if (before[i] - 1000 >= T::behind) {
            EXPECT_FLOAT_EQ(before[i] - ring.m_offset.z, 1000) << i;
            EXPECT_EQ(ring.m_vertices[7].m_z, ring.m_offset.z);
            EXPECT_EQ(ring.m_centre.z, ring.m_offset.z);
        } else {
            ++reborn;
            // The new depth is measured from where the farthest ring stood before this update:
            // 48000 gives 49000, while -200 is raised to 0 first and gives 1000.
            EXPECT_FLOAT_EQ(ring.m_offset.z, std::max(before[last], 0.0f) + 1000) << i;
        }
    }
    EXPECT_LE(reborn, 1u) << "rings 1000 apart pass the end one a frame";
}

TEST_F(CapsuleSpaceAvatarTest, RebornRingsAlternateAndSitBeyondTheFarthest)
{
    T tunnel;
    KnTimeWin32::GameTimerStart();
    // The size of the farthest ring seeds the alternation, and the variable is carried from frame
    // to frame so that the check also holds between rings reborn in different frames.
    bool narrow = tunnel.Ring(tunnel.Last()).m_narrow;
    for (unsigned frame = 0; frame < 200; ++frame) {
        const float farthest = tunnel.Ring(tunnel.Last()).m_offset.z;
        const unsigned head = tunnel.Head();
        Frame(tunnel, 50);
        // The head moves on one slot for each ring reborn, so the slots from the old head up to
        // the new one are those regenerated in this frame. The modulo follows them round the end
        // of the array, and the loop is empty when no ring passed.
        for (unsigned k = head; k != tunnel.Head(); k = (k + 1) % T::ring_count) {
            EXPECT_NE(tunnel.Ring(k).m_narrow, narrow) << "frame " << frame;
            narrow = tunnel.Ring(k).m_narrow;
        }
        // Distances are compared only when a ring was reborn and both depths are positive, since a
        // farthest ring behind depth 0 is replaced by the floor of 0 in the calculation.
        if (tunnel.Head() != head && tunnel.Ring(tunnel.Last()).m_offset.z > 0 && farthest > 0) {
            EXPECT_GT(tunnel.Ring(tunnel.Last()).m_offset.z, farthest);
        }
    }
    KnTimeWin32::GameTimerStop();

    // A ring reborn after one that passed depth 0 sits at 1000.
    T::sRing ring = tunnel.Ring(0);
    // The ring is a copy, so slot 0 keeps its values, but the call still moves the static wander
    // point.
    tunnel.GenerateRing(ring, std::max(-500.0f, 0.0f) + 1000, T::RK_Keep);
    EXPECT_EQ(ring.m_offset.z, 1000);
    EXPECT_EQ(ring.m_narrow, tunnel.Ring(0).m_narrow) << "kind 0 keeps the size";
}

TEST_F(CapsuleSpaceAvatarTest, TheWanderPointClimbsThenHoversAtTheBound)
{
    T tunnel;
    // The point is put at the origin so that y, which starts at 0, is the height before the first
    // step.
    T::WanderPoint() = tVector(0, 0, 0);
    T::sRing ring = tunnel.Ring(0);
    float y = 0;
    for (unsigned i = 0; i < 300; ++i) {
        tunnel.GenerateRing(ring, 1000, T::RK_Wide);
        const float climbed = ring.m_offset.y - y;
        // The direction depends on the height before the step: up by 5 to 10 at or under the
        // bound, down by at least 5 above it. One step can therefore carry the point at most 10
        // past the bound.
        if (y <= T::wide_outer) {
            EXPECT_GE(climbed, 5) << i;
            EXPECT_LE(climbed, 10) << i;
        } else {
            EXPECT_LE(climbed, -5) << i;
        }
        EXPECT_LE(std::fabs(ring.m_offset.x), T::wide_outer + 10) << i;
        // By now at least 201 steps are behind it, enough at 5 each to climb 1005, so it must be
        // swinging about the bound.
        if (i > 200) {
            EXPECT_NEAR(ring.m_offset.y, T::wide_outer, 10) << "hovers at the bound";
        }
        y = ring.m_offset.y;
        EXPECT_EQ(T::WanderPoint(), ring.m_offset);
    }
}

TEST_F(CapsuleSpaceAvatarTest, EachWallPassDraws98StripsAndTheRibbonsTwice)
{
    T tunnel;
    KnTimeWin32::GameTimerStart();
    Frame(tunnel, 50);
    Frame(tunnel, 50);
    // Whatever was recorded up to here is dropped, so the count below covers Render alone.
    m_device->Forget();
    tunnel.Render(E::Instance());
    const auto& drawn = m_device->Primitives();
    // There are 98 gaps between 99 rings, each one strip in each of two wall passes, then three
    // ribbons drawn twice: 196 + 6 = 202 primitives.
    ASSERT_EQ(drawn.size(), 2 * 98u + 2 * 3u);
    const T::sRing& near = tunnel.Ring(tunnel.Head());
    const T::sRing& far = tunnel.Ring((tunnel.Head() + 1) % T::ring_count);
    for (unsigned pass = 0; pass < 2; ++pass) {
        const float scale = pass == 0 ? 1.0f : 1.07f;
        const float offset = pass == 0 ? -tunnel.Scroll() : tunnel.Scroll();
        // Entries 0 and 98 are the first strips of the two passes, both between the head ring and
        // the next.
        const auto& strip = drawn[98 * pass];
        EXPECT_EQ(strip.m_type, E::PT_TriangleStrip);
        EXPECT_EQ(strip.m_blend, E::B_OnePlusOne);
        EXPECT_EQ(strip.m_texture, pass == 0 ? T::tunnel_url : T::tunnel2_url);
        ASSERT_EQ(strip.m_vertices.size(), 68u);
        // A strip alternates near and far ring, so entries 2 and 3 are vertex 1 of each.
        const E::sVertex& a = strip.m_vertices[2];
        const E::sVertex& b = strip.m_vertices[3];
        EXPECT_FLOAT_EQ(a.m_x, scale * near.m_vertices[1].m_x);
        EXPECT_FLOAT_EQ(b.m_y, scale * far.m_vertices[1].m_y);
        EXPECT_EQ(a.m_z, near.m_offset.z);
        EXPECT_FLOAT_EQ(a.m_state.m_u, offset + near.m_vertices[1].m_w);
        EXPECT_FLOAT_EQ(b.m_state.m_v, offset + far.m_v);
        EXPECT_EQ(a.m_state.m_alpha, 0.5f);
        EXPECT_FLOAT_EQ(a.m_state.m_r, pass == 0 ? 1.0f : 0.83f);
        EXPECT_EQ(strip.m_vertices[66].m_x, strip.m_vertices[0].m_x) << "closed with the first vertex";
    }
    EXPECT_GT(tunnel.Scroll(), 0);
    const auto& ribbon = drawn[196];
    EXPECT_EQ(ribbon.m_texture, T::beam_url);
    // Two vertices for each of the 99 rings make one ribbon. The ribbons start at entry 196, and
    // their second drawing at 199.
    ASSERT_EQ(ribbon.m_vertices.size(), 198u);
    EXPECT_FLOAT_EQ(ribbon.m_vertices[0].m_x, near.m_offset.x + near.m_drift.x - near.m_ribbon_width);
    EXPECT_EQ(ribbon.m_vertices[1].m_state.m_v, 1);
    EXPECT_EQ(ribbon.m_vertices[5].m_state.m_u, 1) << "u alternates along the ribbon";
    const auto& diagonal = drawn[197];
    EXPECT_FLOAT_EQ(diagonal.m_vertices[0].m_y, near.m_offset.y + near.m_drift.y - near.m_ribbon_width);
    EXPECT_FLOAT_EQ(diagonal.m_vertices[0].m_state.m_b, 0.5f);
    EXPECT_EQ(drawn[199].m_vertices[0].m_x, ribbon.m_vertices[0].m_x) << "drawn twice";

    // The sparks sit at the ring centres from the head on, past the two great flares.
    unsigned index = tunnel.Head();
    for (const KiSceneNode* child = tunnel.FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (const auto* flare = dynamic_cast<const KcLensFlareNode*>(child)) {
            if (flare->Style() != 0) {
                EXPECT_EQ(flare->Position(), tunnel.Ring(index).m_centre);
            }
            // The index moves on for every flare, also for those of style 0 that are not compared,
            // so the place of these in the child list decides which ring a later spark is matched
            // with.
            index = (index + 1) % T::ring_count;
        }
    }
    KnTimeWin32::GameTimerStop();
}

TEST_F(CapsuleSpaceAvatarTest, AWarmFrameAllocatesNothing)
{
    T tunnel;
    KnTimeWin32::GameTimerStart();
    Frame(tunnel, 50);
    m_clock.Advance(50);
    KnTimeWin32::Tick();
    // The first frame has run and the clock has been ticked before the counter is read, so
    // first-use allocations and the test's own time keeping stay out of the count. The loop then
    // measures Prepare alone.
    const unsigned long before = g_allocations.load();
    for (unsigned i = 0; i < 20; ++i) {
        tunnel.Prepare();
    }
    EXPECT_EQ(g_allocations.load(), before);
    KnTimeWin32::GameTimerStop();
}
}  // namespace
