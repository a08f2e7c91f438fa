// The HUD's drawing primitives on the recording device: sprites and their
// hot spots, segment bars, gauges, text, the 3-D line kit and the
// full-screen effects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/utils/Maths.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDKitTesting.h"
#include "support/TestClock.h"

namespace
{
typedef qiHUDElement K;
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// Copies the half-open range [from, to) with no bounds check, so callers assert the vector's size
// first. The casts make the offsets signed, as iterator arithmetic expects.
std::vector<sDrawnSprite> Slice(const std::vector<sDrawnSprite>& sprites, std::size_t from, std::size_t to)
{
    return std::vector<sDrawnSprite>(sprites.begin() + static_cast<long>(from),
                                     sprites.begin() + static_cast<long>(to));
}

// One sprite as it should reach the device. The alpha is the final one, so a full-strength sprite
// is listed at the global 0.5 and not at 1.
struct sExpectedSprite
{
    int m_sprite;
    float m_x;
    float m_y;
    float m_alpha;
};

// Compares in drawing order, so the right sprites in the wrong order fail. The size is asserted
// first because the loop indexes both vectors by the same i. A failed assertion leaves only this
// helper, and the calling test goes on.
void ExpectSprites(const std::vector<sDrawnSprite>& drawn, const std::vector<sExpectedSprite>& expected)
{
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].m_sprite, expected[i].m_sprite) << i;
        EXPECT_FLOAT_EQ(drawn[i].m_x, expected[i].m_x) << i;
        EXPECT_FLOAT_EQ(drawn[i].m_y, expected[i].m_y) << i;
        EXPECT_NEAR(drawn[i].m_alpha, expected[i].m_alpha, 1e-6f) << i;
    }
}

// Positions get a tolerance of 1e-4 because many of them come out of sines, cosines or
// interpolation. The depth must be 0.1 for each vertex checked here, including the ends of 3-D
// lines, which arrive already flattened to the screen.
void ExpectVertex(const E::sVertex& v, float x, float y, float alpha)
{
    EXPECT_NEAR(v.m_x, x, 1e-4f);
    EXPECT_NEAR(v.m_y, y, 1e-4f);
    EXPECT_NEAR(v.m_state.m_alpha, alpha, 1e-6f);
    EXPECT_FLOAT_EQ(v.m_z, 0.1f);
}

// The kit on the recording device under the pixel camera of a 640 x 480
// viewport, drawing in the HUD colour at a global alpha of 0.5.
class HUDPrimitivesTest : public HUDKitTest
{
protected:
    // Being neither 0 nor 1, this shows up a primitive that ignores the global alpha (1 instead of
    // 0.5) or applies it twice (0.25).
    static constexpr float global = 0.5f;

    // The engine is a single shared instance, so state left by an earlier test is still there.
    // Everything the expected numbers depend on is therefore set again for each test.
    HUDPrimitivesTest()
    {
        m_e.SetViewport(E::sViewport{0, 0, 640, 480}, false);
        m_e.SetPixelState();
        m_e.SetClipPlanes(1.0f, 1000.0f);
        m_e.SetGlobalAlpha(global);
        m_e.SetColour(K::hud_colour);
        m_e.SetAlpha(1);
        // A static flag, and the thin-line test leaves it false, so it has to be set here for each
        // test.
        qcHUD::m_use_thick_lines = true;
        // Comes last so that nothing recorded during the set-up counts towards a test's
        // primitives.
        m_device->Forget();
    }
    // The engine outlives the fixture, so the halved global alpha and the last texture would
    // otherwise carry over into tests that do not set them.
    ~HUDPrimitivesTest() override
    {
        m_e.SetGlobalAlpha(1);
        m_e.SetTextureImage(nullptr);
    }

    // What the calls drew, with the sprite batch around them.
    template<typename F>
    const std::vector<tPrimitive>& InSprites(F&& draw)
    {
        // Earlier primitives are not cleared here: a test that draws more than once calls Forget
        // first, or the old ones would be counted too. The batch is ended before the list is read.
        K::BeginSprites(true, 0);
        draw();
        m_e.End();
        return m_device->Primitives();
    }

    E& m_e = E::Instance();
};

TEST_F(HUDPrimitivesTest, SpritesSitOnTheirHotSpotsFlipAndTurn)
{
    // Sprite 19: 16 x 16 with its hot spot at (13, 8), atlas (34, 0).
    const struct
    {
        // Bit 1 mirrors the sprite left to right and bit 2 top to bottom, both about the hot spot.
        // Unflipped, the left edge is 100 - 13 = 87; mirrored, it is 100 + 13 = 113. Vertically
        // the hot spot is in the middle, so 42 and 58 merely change places.
        unsigned m_flip;
        // A positive angle turns anticlockwise on a screen whose y runs down: an offset (dx, dy)
        // becomes (dy, -dx) at a quarter turn. The top left corner at (-13, -8) so lands at (-8,
        // 13), which is (92, 63).
        float m_angle;
        KcPoint<float> m_corners[4];  // top left, bottom left, top right, bottom right
    } cases[] = {{0, 0, {{87, 42}, {87, 58}, {103, 42}, {103, 58}}},
                 {1, 0, {{113, 42}, {113, 58}, {97, 42}, {97, 58}}},
                 {2, 0, {{87, 58}, {87, 42}, {103, 58}, {103, 42}}},
                 {3, 0, {{113, 58}, {113, 42}, {97, 58}, {97, 42}}},
                 {0, KMathPi / 2, {{92, 63}, {108, 63}, {92, 47}, {108, 47}}}};
    for (const auto& c : cases) {
        m_device->Forget();
        const auto& drawn = InSprites([&] { K::DrawSprite(100, 50, 19, c.m_flip, c.m_angle); });
        ASSERT_EQ(drawn.size(), 1u);
        const auto& v = drawn[0].m_vertices;
        ASSERT_EQ(v.size(), 6u);
        // A sprite is two triangles of three vertices. The four distinct corners, in the order of
        // m_corners, are vertices 0, 1, 2 and 5.
        const std::size_t corner_vertex[4] = {0, 1, 2, 5};
        for (int k = 0; k < 4; ++k) {
            ExpectVertex(v[corner_vertex[k]], c.m_corners[k].x, c.m_corners[k].y, global);
        }
        // Vertices 3 and 4 lie on the edge the two triangles share. Each is tied to its partner by
        // one coordinate, compared exactly because a difference would open a seam.
        EXPECT_EQ(v[3].m_x, v[2].m_x);
        EXPECT_EQ(v[4].m_y, v[1].m_y);
        // The texture runs from the atlas's left at the first corner, flipped or not.
        EXPECT_FLOAT_EQ(v[0].m_state.m_u, 34 / 256.0f) << c.m_flip;
        // Flipping moves the corners and leaves the texture coordinates alone, so the expected
        // values are the same for each flip: u from 34 to 50 and v from 0 to 16, over 256.
        EXPECT_FLOAT_EQ(v[0].m_state.m_v, 0) << c.m_flip;
        EXPECT_FLOAT_EQ(v[5].m_state.m_u, 50 / 256.0f) << c.m_flip;
        EXPECT_FLOAT_EQ(v[5].m_state.m_v, 16 / 256.0f) << c.m_flip;
        EXPECT_EQ(drawn[0].m_texture, "texture:/images/hud/sprites");
    }

    // Corners are the four flips in the order 0, 1, 3, 2.
    m_device->Forget();
    const auto& corners = InSprites([&] { K::DrawCorners(100, 50, 19, 0); });
    ASSERT_EQ(corners.size(), 1u);
    // Four sprites of six vertices in one primitive, so vertex 6 * k is the first corner of the
    // k-th sprite.
    ASSERT_EQ(corners[0].m_vertices.size(), 24u);
    // The first corners of flips 0, 1, 3 and 2 in the table above, which go round the hot spot
    // clockwise from the top left.
    const float first_x[] = {87, 113, 113, 87}, first_y[] = {42, 42, 58, 58};
    for (int k = 0; k < 4; ++k) {
        ExpectVertex(corners[0].m_vertices[6 * k], first_x[k], first_y[k], global);
    }

    // Sprite 0 and numbers outside the atlas draw nothing.
    m_device->Forget();
    // Valid sprite numbers run from 1 to sprite_count - 1, and this tries both sides of that
    // range. Number 0 means no sprite, which lets gauges and labels go without an icon.
    EXPECT_TRUE(InSprites([] {
                    K::DrawSprite(100, 50, 0, 0, 0);
                    K::DrawSprite(100, 50, -1, 0, 0);
                    K::DrawSprite(100, 50, K::sprite_count, 0, 0);
                }).empty());
}

TEST_F(HUDPrimitivesTest, CrosshairTurnsItsFourPiecesAboutItsCentre)
{
    // The flag swaps the sprites within each opposite pair, 34 with 35 and 32 with 33, and leaves
    // the positions as they are.
    for (const bool alternate : {false, true}) {
        m_device->Forget();
        const float angle = 0.3f;
        const auto& drawn = InSprites([&] { K::DrawCrosshair(200, 100, angle, 20, alternate); });
        // The crosshair is drawn under its own transform; the batch begun
        // again after it is empty.
        ASSERT_EQ(drawn.size(), 1u);
        // The recorded positions are unturned: 20 pixels left, right, above and below the centre.
        // The angle appears only in the transform, which is checked separately below.
        ExpectSprites(SpritesOf(drawn[0]), {{alternate ? 34 : 35, 180, 100, global},
                                            {alternate ? 35 : 34, 220, 100, global},
                                            {alternate ? 32 : 33, 200, 80, global},
                                            {alternate ? 33 : 32, 200, 120, global}});
        // The transform the pieces were drawn under turns as a sprite turns.
        const E::tMatrix& m = m_device->Transform(KiGraphicsDevice::T_LocalToWorld);
        // Points are row vectors here, so the translation is in the matrix's fourth row. The
        // right-hand piece at (220, 100) should land at about (219.11, 94.09) for an angle of 0.3:
        // to the right and slightly up, as a positive angle turns a sprite.
        const float x = 220 * m.m00 + 100 * m.m10 + m.m30, y = 220 * m.m01 + 100 * m.m11 + m.m31;
        EXPECT_NEAR(x, 200 + 20 * std::cos(angle), 1e-3f);
        EXPECT_NEAR(y, 100 - 20 * std::sin(angle), 1e-3f);
    }
    // The crosshair has to put the identity back, or whatever is drawn next would be turned about
    // its centre as well.
    EXPECT_EQ(m_e.LocalToWorld(), E::tMatrix(KIdentity));
}

// The number of full segments is the whole part of the fraction times the segments that fit, and
// the next one takes the rest as its alpha. That last one is drawn even at alpha 0, so there is
// always one sprite more than there are full segments.
TEST_F(HUDPrimitivesTest, SegmentBarsDrawWholeSegmentsThenOneAtTheRemainder)
{
    // Style 0: segment sprite 8, end sprite 7, pitch 3, end width 2; style 3:
    // sprites 14 and 13, pitch 7.
    const float g = global;
    const struct
    {
        // Only whole segments count: 12 pixels at a pitch of 3 hold four, and 30 at a pitch of 7
        // hold four with 2 pixels left over. A negative length holds none and still gives the one
        // transparent sprite.
        float m_length;
        // Limited to the range 0 to 1, with NaN taken as 0. For example, 0.6 of four segments is
        // 2.4: two full ones and a third at 0.4 of the global alpha. A fraction of 7 acts as 1.
        float m_fraction;
        int m_style;
        // When set, the end sprite replaces the segment sprite at the remainder. With 11 pixels,
        // (11 - 2) / 3 + 1 gives four positions, so 0.6 again gives 2.4 and the end sprite is
        // drawn at 0.4.
        bool m_capped;
        std::vector<sExpectedSprite> m_sprites;
    } cases[] = {
        {12, 0.5f, 0, false, {{8, 10, 20, g}, {8, 13, 20, g}, {8, 16, 20, 0}}},
        {12, 0.6f, 0, false, {{8, 10, 20, g}, {8, 13, 20, g}, {8, 16, 20, 0.4f * g}}},
        {12, 0, 0, false, {{8, 10, 20, 0}}},
        {12, std::nanf(""), 0, false, {{8, 10, 20, 0}}},
        {12, 7, 0, false, {{8, 10, 20, g}, {8, 13, 20, g}, {8, 16, 20, g}, {8, 19, 20, g}, {8, 22, 20, 0}}},
        // Capped: 11 pixels less the end width give three positions and the cap one more.
        {11, 0.5f, 0, true, {{8, 10, 20, g}, {8, 13, 20, g}, {7, 16, 20, 0}}},
        {11, 0.6f, 0, true, {{8, 10, 20, g}, {8, 13, 20, g}, {7, 16, 20, 0.4f * g}}},
        {30, 0.25f, 3, false, {{14, 10, 20, g}, {14, 17, 20, 0}}},
        {-5, 1, 0, false, {{8, 10, 20, 0}}},
    };
    for (const auto& c : cases) {
        m_device->Forget();
        const auto& drawn =
            InSprites([&] { K::DrawSegmentBar(10, 20, c.m_length, c.m_fraction, c.m_style, c.m_capped); });
        ASSERT_EQ(drawn.size(), 1u);
        // The trace names the case, because ExpectSprites reports only the index of the sprite
        // within it.
        SCOPED_TRACE(testing::Message() << c.m_length << " " << c.m_fraction << " " << c.m_capped);
        ExpectSprites(SpritesOf(drawn[0]), c.m_sprites);
    }

    // Upwards in steps of 4 from the bottom: 16 pixels are four steps.
    m_device->Forget();
    const auto& vertical = InSprites([] { K::DrawVerticalSegmentBar(50, 100, 16, 0.6f); });
    ASSERT_EQ(vertical.size(), 1u);
    // The bar is filled from y + length = 116 upwards. 0.6 of four steps is 2.4, so two are full
    // and the third, at 108, has alpha 0.4.
    ExpectSprites(SpritesOf(vertical[0]), {{15, 50, 116, g}, {15, 50, 112, g}, {15, 50, 108, 0.4f * g}});
}

// The gauges of the engineering panel: a tabbed style-3 gauge with an icon,
// and a style-1 gauge with an icon whose alarm is for low values.
class HUDGaugeTest : public HUDPrimitivesTest
{
protected:
    // The clock is a member, so it exists before this body starts the timer and is destroyed only
    // after the destructor's body has stopped it.
    HUDGaugeTest() { KnTimeWin32::GameTimerStart(); }
    ~HUDGaugeTest() override { KnTimeWin32::GameTimerStop(); }

    // Moves the game time on until its millisecond within the second lies in
    // [from, to).
    void GameTimeInSecond(unsigned from, unsigned to)
    {
        for (int i = 0; i < 100 && !(KnTimeWin32::GameTime() % 1000 >= from && KnTimeWin32::GameTime() % 1000 < to);
             ++i) {
            m_clock.Advance(30);
            KnTimeWin32::Tick();
        }
        ASSERT_GE(KnTimeWin32::GameTime() % 1000, from);
        ASSERT_LT(KnTimeWin32::GameTime() % 1000, to);
    }

    KcTestClock m_clock;
    // Of the 217 pixels, 24 go to the tab and icon, which leaves 193 for the bar. With the
    // threshold at 0 and the alarm for values below it, the values used here never set it off.
    const K::sGauge m_tri{35, 212, 217, 3, true, 66, true, K::hud_colour, 0, true};
    // Of the 138 pixels, 16 go to the icon, which leaves 122 for the bar. The alarm threshold is
    // 0.2, so 0.1 and 0.3 lie on either side of it.
    const K::sGauge m_hull{440, 300, 138, 1, false, 65, false, K::hud_colour, 0.2f, true};
};

TEST_F(HUDGaugeTest, TabbedGaugeDrawsItsFrameIconSegmentsAndCap)
{
    const float g = global;
    const auto& drawn = InSprites([&] { K::DrawGauge(m_tri, 0.5f, 0, 0); });
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<sDrawnSprite> sprites = SpritesOf(drawn[0]);
    // The bar's two ends over the gauge less 8 and its middle, the icon's
    // background and the icon 8 pixels back and 12 on.
    ASSERT_EQ(sprites.size(), 5u + 14u);
    // The right end is at 35 + 217 - 8 = 244. SpritesOf gives the stretched middle as sprite 0 at
    // the origin, so only its place in the order and its alpha are checked.
    ExpectSprites(Slice(sprites, 0, 5),
                  {{40, 35, 212, g}, {40, 244, 212, g}, {0, 0, 0, g}, {51, 39, 212, g}, {66, 39, 212, g}});
    // 217 less 24 leave 27 segments of 7 from x 55: half of them full and
    // the next at half alpha.
    std::vector<sExpectedSprite> segments;
    for (int i = 0; i < 13; ++i) {
        segments.push_back({14, 55.0f + 7 * static_cast<float>(i), 212, g});
    }
    // Half of 27 is 13.5, so thirteen segments are full and the fourteenth gets alpha 0.5.
    segments.push_back({14, 55 + 7 * 13, 212, 0.5f * g});
    ExpectSprites(Slice(sprites, 5, sprites.size()), segments);
    for (const auto& s : sprites) {
        KExpectColour(s.m_colour, K::hud_colour);
    }

    // Full: every segment, one more at alpha 0 and the cap after the last, a pixel lower.
    m_device->Forget();
    // A value above 1 is drawn as 1. SpritesOf makes its own vector, so this result does not
    // depend on the recorder's list staying as it is.
    const std::vector<sDrawnSprite> full = SpritesOf(InSprites([&] { K::DrawGauge(m_tri, 1.5f, 0, 0); })[0]);
    ASSERT_EQ(full.size(), 5u + 28u + 1u);
    ExpectSprites(Slice(full, full.size() - 2, full.size()), {{14, 55 + 7 * 27, 212, 0}, {13, 55 + 7 * 27, 213, g}});
}

TEST_F(HUDGaugeTest, MarkersStandOverAndUnderTheUsableLength)
{
    const float g = global;
    const struct
    {
        // A set of bits: 1 puts sprite 39 above the bar at 212 - 14, 2 puts sprite 38 below it at
        // 212 + 14, and 3 draws both, the upper one first.
        int m_kind;
        // The x is 55 + 0.5 * 193 = 151.5. It is taken over the whole usable length and not over
        // the 27 * 7 = 189 pixels the segments cover, which would give 149.5.
        std::vector<sExpectedSprite> m_markers;
    } cases[] = {{1, {{39, 151.5f, 198, g}}},
                 {2, {{38, 151.5f, 226, g}}},
                 {3, {{39, 151.5f, 198, g}, {38, 151.5f, 226, g}}},
                 {0, {}}};
    for (const auto& c : cases) {
        m_device->Forget();
        const auto& drawn = InSprites([&] { K::DrawGauge(m_tri, 0, c.m_kind, 0.5f); });
        ASSERT_EQ(drawn.size(), 1u);
        const std::vector<sDrawnSprite> sprites = SpritesOf(drawn[0]);
        // Frame 5, one segment at alpha 0, then the markers.
        ASSERT_EQ(sprites.size(), 6 + c.m_markers.size()) << c.m_kind;
        ExpectSprites(Slice(sprites, 6, sprites.size()), c.m_markers);
    }
}

TEST_F(HUDGaugeTest, AlarmFlashesRedByTheHalfSecond)
{
    const struct
    {
        float m_value;
        // Chooses the side of the 0.2 threshold that sets off the alarm: true means values below
        // it, false values above it. The same 0.1 or 0.3 so gives opposite results in the table.
        bool m_alarm_below;
        // An alarm is dim red in the first half of each second and bright red in the second. The
        // windows stay inside one half, so a step of the clock cannot cross the change.
        unsigned m_from_ms, m_to_ms;
        KcColour m_colour;
    } cases[] = {{0.1f, true, 0, 400, KcColour(0.4f, 0.0f, 0.0f)},
                 {0.1f, true, 500, 900, KcColour(1.0f, 0.0f, 0.0f)},
                 {0.3f, true, 500, 900, K::hud_colour},
                 {0.3f, false, 500, 900, KcColour(1.0f, 0.0f, 0.0f)},
                 {0.1f, false, 500, 900, K::hud_colour}};
    for (const auto& c : cases) {
        // The time is set before drawing, because the colour is chosen from the game time at the
        // moment of the call.
        GameTimeInSecond(c.m_from_ms, c.m_to_ms);
        m_device->Forget();
        K::sGauge gauge = m_hull;
        gauge.m_alarm_below = c.m_alarm_below;
        const auto& drawn = InSprites([&] { K::DrawGauge(gauge, c.m_value, 0, 0); });
        // The frame's sprites, its thin line between, and the rest.
        ASSERT_EQ(drawn.size(), 3u);
        SCOPED_TRACE(testing::Message() << c.m_value << " " << c.m_alarm_below << " " << c.m_from_ms);
        const std::vector<sDrawnSprite> frame = SpritesOf(drawn[0]);
        // Unlike the tabbed gauge, this frame has no bar, only the icon's background at half
        // strength and the icon over it, both 12 pixels in from x 440.
        ExpectSprites(frame, {{52, 452, 300, 0.5f * global}, {65, 452, 300, global}});
        // The line has no texture, so it cannot share a primitive with the sprites and splits them
        // into two batches around it.
        EXPECT_EQ(drawn[1].m_type, E::PT_LineList);
        ASSERT_EQ(drawn[1].m_vertices.size(), 2u);
        EXPECT_FLOAT_EQ(drawn[1].m_vertices[0].m_x, 466.75f);
        // The line ends where the usable length does: 468 + 122 = 590.
        EXPECT_FLOAT_EQ(drawn[1].m_vertices[1].m_x, 590);
        EXPECT_TRUE(drawn[1].m_texture.empty());
        // 122 usable pixels give 24 segments of 5, 7 pixels above the gauge line.
        const std::vector<sDrawnSprite> segments = SpritesOf(drawn[2]);
        // 0.1 of 24 is 2.4 and 0.3 is 7.2, which give 2 and 7 full segments; the remainder's
        // sprite adds one.
        const std::size_t full = static_cast<std::size_t>(24 * c.m_value);
        ASSERT_EQ(segments.size(), full + 1);
        EXPECT_EQ(segments[0].m_sprite, 10);
        EXPECT_FLOAT_EQ(segments[0].m_x, 468);
        EXPECT_FLOAT_EQ(segments[0].m_y, 293);
        for (const auto& s : segments) {
            KExpectColour(s.m_colour, c.m_colour);
        }
    }
}

TEST_F(HUDGaugeTest, IconsTakeTheirBackgroundsRingAndPulse)
{
    GameTimeInSecond(200, 400);
    const float g = global;
    const struct
    {
        // Bits that combine: 1 and 8 each put their own background under the icon, and together
        // they select a third one, sprite 53, instead of two. 2 adds the ring and 4 makes the icon
        // pulse without adding a sprite.
        unsigned m_flags;
        std::vector<int> m_sprites;
    } cases[] = {{0, {66}}, {1, {51, 66}}, {9, {53, 66}}, {8, {52, 66}}, {2, {50, 66}}, {4, {66}}, {7, {51, 50, 66}}};
    const double seconds = KnTimeWin32::GameTime() / 1000.0;
    // A triangle wave over two seconds: 1 at the start, down to 0.1 after one second and back up.
    // At 300 ms the fraction is 0.15, so the pulse is 0.35 * 1.8 + 0.1 = 0.73.
    const float pulse = std::fabs(static_cast<float>(seconds / 2 - std::floor(seconds / 2)) - 0.5f) * 1.8f + 0.1f;
    for (const auto& c : cases) {
        m_device->Forget();
        // This alpha must not show in the result: the icon sets its own, so the sprites are
        // expected at the global alpha alone or at the pulse times it.
        m_e.SetAlpha(0.3f);
        const auto& drawn = InSprites([&] { K::DrawIcon(100, 50, 66, c.m_flags, 0, 0); });
        ASSERT_EQ(drawn.size(), 1u);
        const std::vector<sDrawnSprite> sprites = SpritesOf(drawn[0]);
        ASSERT_EQ(sprites.size(), c.m_sprites.size()) << c.m_flags;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            EXPECT_EQ(sprites[i].m_sprite, c.m_sprites[i]) << c.m_flags;
            // Only the icon, which is the last sprite, pulses; its background and ring stay at
            // full strength.
            const bool pulsed = (c.m_flags & 4) && i + 1 == sprites.size();
            EXPECT_NEAR(sprites[i].m_alpha, (pulsed ? pulse : 1) * g, 1e-6f) << c.m_flags;
        }
    }
    // The ring turns once a second, backwards.
    m_device->Forget();
    const auto& ring = InSprites([] { K::DrawIcon(100, 50, 66, 2, 0, 0); });
    const float angle = -2 * KMathPi * static_cast<float>(seconds - std::floor(seconds));
    const auto& top_left = ring[0].m_vertices[0];
    // The corner's offset (-16, -16) turned by the rule for sprites: x becomes dx * cos + dy * sin
    // and y becomes dy * cos - dx * sin.
    EXPECT_NEAR(top_left.m_x, 100 - 16 * std::cos(angle) - 16 * std::sin(angle), 1e-3f);
    EXPECT_NEAR(top_left.m_y, 50 - 16 * std::cos(angle) + 16 * std::sin(angle), 1e-3f);
}

TEST_F(HUDGaugeTest, BackdropFillsGrowsItsGridAndSweepsABand)
{
    GameTimeInSecond(0, 1000);
    // A colour other than the HUD's shows that the backdrop shades from hud_colour whatever is
    // current, and gives the last check something to find restored.
    m_e.SetColour(K::amber);
    K::DrawPanelBackdrop(0.5f);
    const auto& drawn = m_device->Primitives();
    ASSERT_EQ(drawn.size(), 3u);
    KcColour shade = K::hud_colour;
    shade *= 0.15f;
    ASSERT_EQ(drawn[0].m_vertices.size(), 4u);
    EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(0, 0, 640, 480));
    EXPECT_NEAR(drawn[0].m_vertices[0].m_state.m_alpha, 0.25f * global, 1e-6f);
    KExpectColour(KcColour(drawn[0].m_vertices[0].m_state.m_r, drawn[0].m_vertices[0].m_state.m_g,
                           drawn[0].m_vertices[0].m_state.m_b),
                  shade);
    // Half grown: 15 rows over the full width and 20 columns over the full height.
    EXPECT_EQ(drawn[1].m_type, E::PT_LineList);
    // Lines are 16 pixels apart. Half of 480 / 16 is 15 rows and half of 640 / 16 is 20 columns,
    // with two vertices each.
    ASSERT_EQ(drawn[1].m_vertices.size(), 2u * (15 + 20));
    // Rows come first, so the last row, number 14, is vertices 28 and 29 at y 14 * 16 = 224. The
    // last column, number 19, ends at vertex 69 with x 19 * 16 = 304.
    ExpectVertex(drawn[1].m_vertices[28], 0, 224, 0.12f * global);
    ExpectVertex(drawn[1].m_vertices[29], 640, 224, 0.12f * global);
    ExpectVertex(drawn[1].m_vertices[69], 304, 480, 0.12f * global);
    // The band: 40 pixels, brightest 3 from its bottom.
    ASSERT_EQ(drawn[2].m_vertices.size(), 6u);
    // Every 3 seconds the band travels 480 + 40 pixels, from just above the screen to just below
    // it. At 1500 ms its top is at 260 - 40 = 220.
    const float y = 520 * static_cast<float>(KnTimeWin32::GameTime() % 3000) / 3000 - 40;
    ExpectVertex(drawn[2].m_vertices[0], 0, y, 0);
    ExpectVertex(drawn[2].m_vertices[3], 640, y + 37, global);
    ExpectVertex(drawn[2].m_vertices[5], 640, y + 40, 0);
    KExpectColour(m_e.Colour(), K::amber);
}

TEST_F(HUDPrimitivesTest, ScreenFrameDarkensThenTintsBothEdges)
{
    // Each edge band is as wide as this image, so the expected positions follow the loaded texture
    // and not a fixed number.
    const float tw = static_cast<float>(K::Texture(1).Image()->Width());
    ASSERT_GT(tw, 0);
    K::DrawScreenFrame();
    const auto& drawn = m_device->Primitives();
    ASSERT_EQ(drawn.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& v = drawn[i].m_vertices;
        ASSERT_EQ(v.size(), 4u);
        // The order is left and right in black, then left and right in green, so an even index is
        // a left edge and the first two have no texture.
        const bool left = i % 2 == 0;
        EXPECT_EQ(drawn[i].m_texture, i < 2 ? "" : "texture:/images/hud/lcd") << i;
        KExpectColour(KcColour(v[0].m_state.m_r, v[0].m_state.m_g, v[0].m_state.m_b),
                      i < 2 ? KcColour::Black() : KcColour(0.0f, 0.5f, 0.0f));
        // The screen edge at 0.6, the inner edge at 0; the texture across
        // the band and repeated down it.
        ExpectVertex(v[0], left ? 0 : 640, 0, 0.6f * global);
        ExpectVertex(v[1], left ? tw : 640 - tw, 0, 0);
        ExpectVertex(v[3], left ? tw : 640 - tw, 480, 0);
        EXPECT_FLOAT_EQ(v[1].m_state.m_u, 1);
        // One repeat of the texture takes tw pixels down the band, the same distance as across it.
        EXPECT_FLOAT_EQ(v[2].m_state.m_v, 480 / tw);
    }
    KExpectColour(m_e.Colour(), K::hud_colour);
}

TEST_F(HUDPrimitivesTest, TextAlignsInOnePlaceAndClipsToItsColumns)
{
    // Fonts 1 and 2 map the kit's codes (1 right, 2 centre) to the engine's.
    const struct
    {
        int m_kit;
        E::eTextAlignment m_engine;
    } alignments[] = {{K::A_Left, E::AL_Left}, {K::A_Right, E::AL_Right}, {K::A_Centre, E::AL_Centre}};
    for (const auto& a : alignments) {
        m_device->Forget();
        K::DrawText(2, 1, 300, 100, "RANGE", a.m_kit, K::VA_Top);
        // The engine draws the same text as a reference, so the check depends on the two agreeing
        // and not on the glyph sizes of the font.
        m_e.DrawText(KcPoint<float>(300, 100), "RANGE", K::Font(2).m_p_font, a.m_engine);
        const auto& drawn = m_device->Primitives();
        ASSERT_EQ(drawn.size(), 2u);
        ASSERT_FALSE(drawn[0].m_vertices.empty());
        EXPECT_EQ(KBoundsOf(drawn[0]).left, KBoundsOf(drawn[1]).left) << a.m_kit;
    }
    // Middle moves fonts 1 and 2 up by half the height and one more.
    float width = 0, height = 0;
    K::MeasureText(2, "RANGE", width, height);
    m_device->Forget();
    K::DrawText(2, 1, 300, 100, "RANGE", K::A_Left, K::VA_Middle);
    m_e.DrawText(KcPoint<float>(300, 100 - height / 2 - 1), "RANGE", K::Font(2).m_p_font, E::AL_Left);
    ASSERT_EQ(m_device->Primitives().size(), 2u);
    EXPECT_EQ(KBoundsOf(m_device->Primitives()[0]).top, KBoundsOf(m_device->Primitives()[1]).top);

    // Font 0 in fixed cells from whole pixels, right and bottom aligned.
    const K::sFont& cells = K::Font(0);
    // The box of the first letter is needed because a glyph's quad starts at its black box and not
    // at the edge of its cell.
    const KcRect<int>& r_box = cells.m_p_font->GetGlyph('R')->BlackBox();
    m_device->Forget();
    K::DrawText(0, 0, 300.7f, 100.2f, "RANGE", K::A_Right, K::VA_Bottom);
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    const tPrimitive& text = m_device->Primitives()[0];
    ASSERT_EQ(text.m_vertices.size(), 30u);
    // The position loses its fraction first, 300.7 to 300, and then moves left by five whole
    // cells, one for each letter.
    EXPECT_FLOAT_EQ(text.m_vertices[0].m_x, 300 - 5 * cells.m_cell_width + static_cast<float>(r_box.left));
    // Vertex 1 is the first glyph's lower left corner. Bottom alignment moves the line up by its
    // height, and the ascent leads from there to the baseline that the black box is measured from.
    EXPECT_FLOAT_EQ(text.m_vertices[1].m_y, 100 - cells.m_line_height + static_cast<float>(cells.m_p_font->Ascent()) +
                                                static_cast<float>(r_box.bottom));
    // Brightness 0 draws the text at 0.6 of the current alpha.
    EXPECT_NEAR(text.m_vertices[0].m_state.m_alpha, 0.6f * global, 1e-6f);

    // Bright text is drawn twice over itself.
    for (const int font : {0, 1}) {
        m_device->Forget();
        K::DrawText(font, 2, 40, 40, "LOCK", K::A_Left, K::VA_Top);
        const auto& bright = m_device->Primitives();
        ASSERT_EQ(bright.size(), 2u) << font;
        EXPECT_EQ(bright[0].m_vertices.size(), bright[1].m_vertices.size());
        EXPECT_EQ(bright[1].m_texture, bright[0].m_texture);
        // The second pass is weaker, at 0.75, and repeats the same glyphs to add strength over the
        // first.
        EXPECT_NEAR(bright[1].m_vertices[0].m_state.m_alpha, 0.75f * global, 1e-6f);
    }
    m_device->Forget();
    K::DrawText(1, 1, 40, 40, "", K::A_Left, K::VA_Top);
    EXPECT_TRUE(m_device->Primitives().empty());

    // Clipped: only what lies between the columns; an empty clip draws
    // nothing and gives 0.
    for (const int font : {0, 2}) {
        m_device->Forget();
        float text_width = 0, text_height = 0;
        K::MeasureText(font, "ABCDEFGH", text_width, text_height);
        // The value returned is where the whole text would end, 10 + its width, even though the
        // drawing stops at column 34.
        EXPECT_FLOAT_EQ(K::DrawTextClipped(font, 1, 10, 20, 16, 34, "ABCDEFGH"), 10 + text_width);
        ASSERT_EQ(m_device->Primitives().size(), 1u);
        const KcRect<float> bounds = KBoundsOf(m_device->Primitives()[0]);
        EXPECT_GE(bounds.left, 16) << font;
        EXPECT_LE(bounds.right, 34) << font;
        // The columns are 18 pixels apart. Asking for more than 10 shows that the text was cut at
        // the edges and not dropped.
        EXPECT_GT(bounds.right - bounds.left, 10) << font;
        m_device->Forget();
        // Equal columns and columns in reverse order both count as empty.
        EXPECT_EQ(K::DrawTextClipped(font, 1, 10, 20, 30, 30, "ABCDEFGH"), 0);
        EXPECT_EQ(K::DrawTextClipped(font, 1, 10, 20, 30, 29, "ABCDEFGH"), 0);
        EXPECT_TRUE(m_device->Primitives().empty());
    }
}

// The 3-D line kit with the near plane at 1, cued from 10 (alpha 1, width
// 2.1) to 110 (alpha 0.2, width 0.1), in a 640 x 480 viewport.
class HUDLinesTest : public HUDPrimitivesTest
{
protected:
    // The far values come before the near ones, and both alpha and width change linearly with
    // depth. Halfway, at depth 60, the alpha is 0.6 and the width 1.1.
    void Begin(bool thin_only = false) { K::Begin3DLines(10, 110, 0.2f, 1, 0.1f, 2.1f, thin_only); }
    // Thin lines wait in a queue until the kit is ended, so the primitives are complete only after
    // that call.
    const std::vector<tPrimitive>& End()
    {
        K::End3DLines();
        return m_device->Primitives();
    }
    // x and y are screen pixels already and z is the depth, which decides the cueing and the
    // near-plane cut but not the place on screen.
    void Line(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        const float start[3] = {x0, y0, z0}, end[3] = {x1, y1, z1};
        K::Line3D(start, end, 1, 1);
    }
};

TEST_F(HUDLinesTest, LinesWhollyBehindTheNearPlaneOrBeyondTheFarCueDrawNothing)
{
    // A perspective camera in place of the fixture's orthographic one, so that the last check can
    // tell whether the earlier camera came back.
    m_e.SetPinholeCamera(E::tVector(0, 0, 0), E::tVector(0, 0, 1), E::tVector(0, 1, 0), 1.0f);
    Begin();
    Line(100, 100, 0.5f, 200, 100, 0.2f);
    Line(100, 100, 200, 200, 100, 300);
    // Ends that meet on screen have no direction.
    Line(100, 100, 20, 100, 100, 40);
    EXPECT_TRUE(End().empty());
    // The camera the lines were begun under comes back.
    EXPECT_FALSE(m_e.Camera().m_orthographic);
}

TEST_F(HUDLinesTest, ThickLinesAreFourteenTrianglesOfCoreAndFringe)
{
    Begin();
    K::SetColour3D(K::amber);
    // At the near cue the width is 2.1, and it is applied to each side of the line: y runs from
    // 97.9 to 102.1.
    Line(100, 100, 10, 200, 100, 10);
    const auto& drawn = End();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleList);
    EXPECT_EQ(drawn[0].m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_TRUE(drawn[0].m_texture.empty());
    const auto& v = drawn[0].m_vertices;
    ASSERT_EQ(v.size(), 42u);
    // A = (100, 102.1), B = (100, 97.9), C = (200, 97.9), D = (200, 102.1);
    // the fringe lies 4.2 beyond at alpha 0.
    const float a = global;
    ExpectVertex(v[0], 100, 102.1f, a);
    ExpectVertex(v[1], 100, 97.9f, a);
    ExpectVertex(v[2], 200, 97.9f, a);
    ExpectVertex(v[6], 100, 102.1f, a);
    // The fringe reaches twice the width, 4.2 pixels, beyond the core: x 100 - 4.2 = 95.8 at this
    // end, 204.2 at the other and y 106.3 along the side.
    ExpectVertex(v[7], 95.8f, 102.1f, 0);
    ExpectVertex(v[8], 100, 97.9f, a);
    ExpectVertex(v[27], 200, 102.1f, a);
    ExpectVertex(v[28], 204.2f, 97.9f, 0);
    ExpectVertex(v[29], 204.2f, 102.1f, 0);
    ExpectVertex(v[32], 200, 106.3f, 0);
    ExpectVertex(v[39], 100, 102.1f, a);
    ExpectVertex(v[40], 100, 106.3f, 0);
    ExpectVertex(v[41], 95.8f, 102.1f, 0);
    int fringe = 0;
    for (const auto& vertex : v) {
        fringe += vertex.m_state.m_alpha == 0 ? 1 : 0;
        KExpectColour(KcColour(vertex.m_state.m_r, vertex.m_state.m_g, vertex.m_state.m_b), K::amber);
    }
    // Twenty of the 42 vertices lie on the outer rim at exactly 0, and the other 22 lie on the
    // core at the line's own alpha. This count catches a misplaced alpha among the vertices not
    // checked one by one.
    EXPECT_EQ(fringe, 20);
}

TEST_F(HUDLinesTest, ThinLinesAreQueuedInTheirColoursAfterTheBands)
{
    Begin();
    K::SetColour3D(K::red);
    // At the far cue: width 0.1, alpha 0.2.
    Line(10, 10, 110, 50, 10, 110);
    // Given after a thin line and yet recorded first, because thick lines do not wait in the
    // queue.
    Line(100, 100, 10, 200, 100, 10);
    // Changes the colour while the red line is still queued; each line has to keep the colour it
    // was given with.
    K::SetColour3D(K::blue);
    // Cued a tenth of the way: width 0.3, alpha 0.28.
    Line(10, 20, 110, 50, 20, 100);
    const auto& drawn = End();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_vertices.size(), 42u);
    EXPECT_EQ(drawn[1].m_type, E::PT_LineList);
    const auto& v = drawn[1].m_vertices;
    ASSERT_EQ(v.size(), 4u);
    ExpectVertex(v[0], 10, 10, 0.2f * global);
    ExpectVertex(v[1], 50, 10, 0.2f * global);
    ExpectVertex(v[3], 50, 20, 0.28f * global);
    KExpectColour(KcColour(v[0].m_state.m_r, v[0].m_state.m_g, v[0].m_state.m_b), K::red);
    KExpectColour(KcColour(v[2].m_state.m_r, v[2].m_state.m_g, v[2].m_state.m_b), K::blue);

    // Thin only, or the HUD's thick lines off: everything is queued.
    for (const bool thin_only : {true, false}) {
        m_device->Forget();
        // Each round turns off thick lines by one switch alone: first by the argument with the
        // flag on, then by the flag with the argument off.
        qcHUD::m_use_thick_lines = thin_only;
        Begin(thin_only);
        Line(100, 100, 10, 200, 100, 10);
        const auto& thin = End();
        ASSERT_EQ(thin.size(), 1u);
        EXPECT_EQ(thin[0].m_type, E::PT_LineList);
        // No colour is set after Begin, so the line is white: beginning again does not keep the
        // blue of the lines before.
        KExpectColour(KcColour(thin[0].m_vertices[0].m_state.m_r, thin[0].m_vertices[0].m_state.m_g,
                               thin[0].m_vertices[0].m_state.m_b),
                      KcColour::White());
    }
}

TEST_F(HUDLinesTest, AnEndBehindTheNearPlaneIsMirroredThroughTheCentreAndCut)
{
    Begin(true);
    // The start's image through (320, 240) is (240, 180); the near plane
    // lies 1/21 of the way from it to the end.
    Line(400, 300, 0, 100, 100, 21);
    // The same line from its other end, to show that the cut falls at the same point whichever end
    // is behind the plane.
    Line(100, 100, 21, 400, 300, 0);
    const auto& drawn = End();
    ASSERT_EQ(drawn.size(), 1u);
    const auto& v = drawn[0].m_vertices;
    ASSERT_EQ(v.size(), 4u);
    // The image is (640 - 400, 480 - 300) = (240, 180). Moving 1/21 of the way towards (100, 100)
    // gives about (233.33, 176.19).
    const float x = 240 - 140.0f / 21, y = 180 - 80.0f / 21;
    // The cut lies at depth 1, nearer than the near cue at 10, so its alpha stays at the limit of
    // 1.
    ExpectVertex(v[0], x, y, global);
    // Depth 21 is (110 - 21) / 100 = 0.89 of the way up from the far cue, so the alpha is 0.2 +
    // 0.8 * 0.89 = 0.912.
    ExpectVertex(v[1], 100, 100, (0.2f + 0.8f * 0.89f) * global);
    ExpectVertex(v[3], x, y, global);
}

TEST_F(HUDPrimitivesTest, ScanLinesEveryOtherRowAtRandomTableStrengths)
{
    // Seeding twice with the same number lets the test draw the value that the function will draw,
    // and so know where in the random table its strengths begin.
    KSRand(77);
    const unsigned start = static_cast<unsigned>(KRand()) % K::random_count;
    KSRand(77);
    K::DrawScanLines(10, 20, 300, 27, 0.5f);
    const auto& drawn = m_device->Primitives();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_LineList);
    const auto& v = drawn[0].m_vertices;
    // trunc(7 / 2) lines.
    ASSERT_EQ(v.size(), 6u);
    for (unsigned i = 0; i < 3; ++i) {
        // Each line takes the next table entry after the random start, scaled by the strength of
        // 0.5 passed in.
        const float alpha = 0.5f * K::RandomValue(start + i) * global;
        ExpectVertex(v[2 * i], 10, 20 + 2.0f * static_cast<float>(i), alpha);
        ExpectVertex(v[2 * i + 1], 300, 20 + 2.0f * static_cast<float>(i), alpha);
    }
    m_device->Forget();
    // A height of 1.9 holds no whole step of 2, the second call has its bottom above its top and
    // the third has no usable bottom at all.
    K::DrawScanLines(0, 10, 100, 11.9f, 1);
    K::DrawScanLines(0, 10, 100, 0, 1);
    K::DrawScanLines(0, 10, 100, std::nanf(""), 1);
    EXPECT_TRUE(m_device->Primitives().empty());
}

TEST_F(HUDPrimitivesTest, HitFlashLinesRunThroughTheDiamondBetweenTheCells)
{
    // A 3 x 3 grid read by rows. All values differ, so a line that reads the wrong cell gets a
    // different alpha.
    const float cells[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    KSRand(3);
    const unsigned start = static_cast<unsigned>(KRand()) % K::random_count;
    KSRand(3);
    // 16 pixels high: four lines in each half, 2 apart; the diamond's sides
    // move 80 pixels a line.
    K::DrawHitFlash(0, 0, 640, 16, cells);
    const auto& drawn = m_device->Primitives();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_LineList);
    EXPECT_EQ(drawn[0].m_blend, E::B_AlphaPlusInvAlpha);
    const auto& v = drawn[0].m_vertices;
    // Eight lines of four segments, each with two vertices of its own.
    ASSERT_EQ(v.size(), 8u * 8u);
    const struct
    {
        unsigned m_line;
        float m_x[5];
        float m_alpha[5];
    } lines[] = {{0, {0, 320, 320, 320, 640}, {0.1f, 0.2f, 0.2f, 0.2f, 0.3f}},
                 {2, {0, 160, 320, 480, 640}, {0.25f, 0.3f, 0.35f, 0.4f, 0.45f}},
                 {4, {0, 0, 320, 640, 640}, {0.4f, 0.4f, 0.5f, 0.6f, 0.6f}},
                 {7, {0, 240, 320, 400, 640}, {0.625f, 0.7f, 0.725f, 0.75f, 0.825f}}};
    for (const auto& line : lines) {
        // One random strength serves the whole line, so it scales all five points alike.
        const float scale = global * K::RandomValue(start + line.m_line);
        const float y = 2.0f * static_cast<float>(line.m_line);
        for (unsigned segment = 0; segment < 4; ++segment) {
            SCOPED_TRACE(testing::Message() << line.m_line << " " << segment);
            ExpectVertex(v[8 * line.m_line + 2 * segment], line.m_x[segment], y, line.m_alpha[segment] * scale);
            ExpectVertex(v[8 * line.m_line + 2 * segment + 1], line.m_x[segment + 1], y,
                         line.m_alpha[segment + 1] * scale);
        }
    }
    m_device->Forget();
    // Three pixels give each half less than one step of 2, and a negative height gives none.
    K::DrawHitFlash(0, 0, 640, 3, cells);
    K::DrawHitFlash(0, 0, 640, -100, cells);
    EXPECT_TRUE(m_device->Primitives().empty());
}

TEST_F(HUDPrimitivesTest, BoxesBarsAndTabs)
{
    // Corners on whole pixels and 5-pixel side strips.
    const auto& box = InSprites([] { K::DrawBox(100.6f, 50.2f, 155, 40, true); });
    ASSERT_EQ(box.size(), 3u);
    // The far corners are the whole-pixel start plus the size: 100 + 155 = 255 and 50 + 40 = 90.
    ExpectSprites(SpritesOf(box[0]),
                  {{80, 100, 50, global}, {81, 255, 50, global}, {82, 100, 90, global}, {83, 255, 90, global}});
    for (int side = 1; side <= 2; ++side) {
        EXPECT_EQ(box[side].m_type, E::PT_TriangleStrip);
        ASSERT_EQ(box[side].m_vertices.size(), 4u);
        const KcRect<float> bounds = KBoundsOf(box[side]);
        EXPECT_FLOAT_EQ(bounds.right - bounds.left, 5);
        // The strips keep the fraction that the corner sprites lose: y 50.2 + 1 = 51.2 here, and x
        // 100.6 - 15 = 85.6 for the left one.
        EXPECT_FLOAT_EQ(bounds.top, 51.2f);
        EXPECT_FLOAT_EQ(bounds.bottom, 91.2f);
    }
    EXPECT_FLOAT_EQ(KBoundsOf(box[1]).left, 85.6f);
    EXPECT_FLOAT_EQ(KBoundsOf(box[2]).left, 266.6f);
    m_device->Forget();
    // With no height and the last argument false, only the batch of corner sprites is left.
    EXPECT_EQ(InSprites([] { K::DrawBox(100, 50, 155, 0, false); }).size(), 1u);

    // A right-aligned tab moves left by its width and 16; the icon sits 4
    // pixels in, in its colour, and the text after it.
    m_device->Forget();
    const auto& tab = InSprites([] { K::DrawLabelTab(200.5f, 80.5f, "TRI", 70, K::amber, K::A_Right, false, 100); });
    // The bar and icon, then the text; the batch begun again stays empty.
    ASSERT_EQ(tab.size(), 2u);
    const std::vector<sDrawnSprite> sprites = SpritesOf(tab[0]);
    // The ends stand the given width of 100 apart, 83 and 183, and the icon is at 83 + 4. The bar
    // is at half strength because the flag before the width is false.
    ExpectSprites(
        sprites,
        {{40, 83, 80, 0.5f * global}, {40, 183, 80, 0.5f * global}, {0, 0, 0, 0.5f * global}, {70, 87, 80, global}});
    KExpectColour(sprites[3].m_colour, K::amber);
    EXPECT_FALSE(tab[1].m_vertices.empty());
    KExpectColour(
        KcColour(tab[1].m_vertices[0].m_state.m_r, tab[1].m_vertices[0].m_state.m_g, tab[1].m_vertices[0].m_state.m_b),
        K::hud_colour);
    // The text begins no further left than 16 pixels after the icon's position, 87 + 16 = 103.
    EXPECT_GE(KBoundsOf(tab[1]).left, 103);
    EXPECT_NEAR(tab[1].m_vertices[0].m_state.m_alpha, 0.6f * global, 1e-6f);

    // Labels measure their tab and place it by the kit's alignment codes.
    float width = 0, height = 0;
    K::MeasureText(1, "SYSTEMS", width, height);
    // The distance between the tab's two ends is 16 less than the measured width of the text.
    width -= 16;
    const struct
    {
        int m_alignment;
        // Expected x of the left end. Right alignment moves it back by the whole distance between
        // the ends, and centring by half of that, rounded down to a whole pixel.
        float m_left;
    } labels[] = {{K::A_Left, 198}, {K::A_Right, 198 - width}, {K::A_Centre, 198 - std::floor(width / 2)}};
    for (const auto& label : labels) {
        m_device->Forget();
        const auto& drawn =
            InSprites([&] { K::DrawLabel(200.5f, 80, "SYSTEMS", 0, K::amber, label.m_alignment, true); });
        ASSERT_EQ(drawn.size(), 2u);
        const std::vector<sDrawnSprite> ends = SpritesOf(drawn[0]);
        // Two ends and the middle; icon number 0 adds nothing. With the last argument true, the
        // bar is at full strength and not at half.
        ASSERT_EQ(ends.size(), 3u);
        EXPECT_FLOAT_EQ(ends[0].m_x, label.m_left) << label.m_alignment;
        EXPECT_FLOAT_EQ(ends[1].m_x, label.m_left + width) << label.m_alignment;
        EXPECT_NEAR(ends[0].m_alpha, global, 1e-6f);
    }
}
}  // namespace
