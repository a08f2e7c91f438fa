/*
 * Checks the geometry and texture coordinates of text drawn by the graphics engine, for single
 * characters, whole strings and kept text layouts, with and without a clip rectangle. Nothing is
 * compared as pixels: a recording device stores the primitives, Drawn() returns those of one piece
 * of drawing, and the tests compare their vertices with positions worked out from the test font.
 * In that font a character advances 6 pixels and its glyph is 10 high.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/Font.h"
#include "engine/gui/TextLayout.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/String.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// The test font's glyph of 'A' sits 6 wide on the texture from u = 65 × 8 / 2048.
constexpr float u_left = 65.0f * 8 / 2048;
// Glyph cells start 8 texels apart by character code, but a glyph takes up 6 of them, so the u
// range of 'A' is 520 to 526 of 2048 and that of 'B' starts at 528.
constexpr float u_width = 6.0f / 2048;
constexpr float v_height = 10.0f / 16;

// The recording scope is declared before the engine and the font, so it is in place when they are
// built and is destroyed after them.
class TextDrawingTest : public ::testing::Test
{
protected:
    TextDrawingTest() : m_font(KMakeTestFont()) {}

    // Runs the steps against the fixture's engine and returns a copy of what they drew. The device
    // forgets earlier primitives first, so results of several calls can be held and compared side
    // by side.
    template<class tSteps>
    std::vector<tPrimitive> Drawn(const tSteps& steps)
    {
        m_device->Forget();
        steps(m_engine);
        return m_device->Primitives();
    }

    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
    std::unique_ptr<KcFont> m_font;
};

// The quad of a billboard: its extent and its texture area.
void ExpectQuad(const tPrimitive& quad, const KcRect<float>& rect, const KcRect<float>& area)
{
    // A failed ASSERT leaves this helper but not the test that called it; here it keeps the vertex
    // indices below within bounds.
    ASSERT_EQ(quad.m_type, E::PT_TriangleStrip);
    ASSERT_EQ(quad.m_vertices.size(), 4u);
    EXPECT_EQ(KBoundsOf(quad), rect);
    // The strip's two triangles, 0-1-2 and 1-2-3, share the edge from 1 to 2. That edge is the
    // diagonal, so these two vertices are enough to check the whole texture area.
    const auto& top_left = quad.m_vertices[1];
    const auto& bottom_right = quad.m_vertices[2];
    EXPECT_FLOAT_EQ(top_left.m_state.m_u, area.left);
    EXPECT_FLOAT_EQ(top_left.m_state.m_v, area.top);
    EXPECT_FLOAT_EQ(bottom_right.m_state.m_u, area.right);
    EXPECT_FLOAT_EQ(bottom_right.m_state.m_v, area.bottom);
    EXPECT_FLOAT_EQ(top_left.m_z, 0.1f);
}
}  // namespace

TEST_F(TextDrawingTest, CharacterIsABillboardOfItsBlackBoxBelowTheAscent)
{
    // The point is the glyph's top left corner, not its baseline: the quad runs from (100, 50) to
    // (106, 60). Without a font nothing is drawn.
    const auto drawn = Drawn([&](E& e) { e.DrawCharacter(KcPoint<float>(100, 50), 'A', m_font.get()); });
    ASSERT_EQ(drawn.size(), 1u);
    ExpectQuad(drawn[0], KcRect<float>(100, 50, 106, 60), KcRect<float>(u_left, 0, u_left + u_width, v_height));
    EXPECT_TRUE(Drawn([](E& e) { e.DrawCharacter(KcPoint<float>(0, 0), 'A', nullptr); }).empty());
}

TEST_F(TextDrawingTest, ClippedCharacterDrawsItsVisiblePartWithThatPartOfItsTexture)
{
    // Clipping shrinks the quad and its texture area in the same proportion, so the glyph is cut
    // and not squeezed. In "a corner" the clip takes 1.5 of 6 pixels off the left, so u starts a
    // quarter of the way in, and 2.5 of 10 off the bottom, so v ends at three quarters. A clip
    // that merely shares an edge with the glyph, or has no width, draws no primitive at all.
    const struct
    {
        const char* name;
        KcRect<float> clip;
        bool drawn;
        KcRect<float> rect, area;
    } cases[] = {
        {"inside", {0, 0, 200, 200}, true, {100, 50, 106, 60}, {u_left, 0, u_left + u_width, v_height}},
        {"the same rectangle", {100, 50, 106, 60}, true, {100, 50, 106, 60}, {u_left, 0, u_left + u_width, v_height}},
        {"left half", {0, 0, 103, 200}, true, {100, 50, 103, 60}, {u_left, 0, u_left + u_width / 2, v_height}},
        {"right half",
         {103, 0, 200, 200},
         true,
         {103, 50, 106, 60},
         {u_left + u_width / 2, 0, u_left + u_width, v_height}},
        {"lower half", {0, 55, 200, 200}, true, {100, 55, 106, 60}, {u_left, v_height / 2, u_left + u_width, v_height}},
        {"a corner",
         {101.5f, 0, 200, 57.5f},
         true,
         {101.5f, 50, 106, 57.5f},
         {u_left + u_width / 4, 0, u_left + u_width, v_height * 3 / 4}},
        {"outside", {0, 0, 50, 50}, false, {}, {}},
        {"touching on the left", {0, 0, 100, 200}, false, {}, {}},
        {"touching below", {0, 60, 200, 200}, false, {}, {}},
        {"empty clip", {102, 52, 102, 58}, false, {}, {}},
    };
    for (const auto& c : cases) {
        // Names the case in failures that are reported from inside ExpectQuad, which would
        // otherwise look alike.
        SCOPED_TRACE(c.name);
        const auto drawn = Drawn([&](E& e) { e.DrawCharacter(KcPoint<float>(100, 50), 'A', m_font.get(), c.clip); });
        ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            ExpectQuad(drawn[0], c.rect, c.area);
        }
    }
}

TEST_F(TextDrawingTest, ClippedTextCutsTheGlyphsAtTheEdgesAndSkipsTheOnesOutside)
{
    // "ABCD" covers 100..124; the clip takes 103..115.
    const auto drawn = Drawn([&](E& e) {
        e.DrawText(KcPoint<float>(100, 50), "ABCD", m_font.get(), KcRect<float>(103, 0, 115, 100), E::AL_Left);
    });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleList);
    // A glyph is two triangles, six vertices. A covers 100 to 106, B 106 to 112 and C 112 to 118,
    // which makes 18 vertices; D starts at 118, past the clip.
    ASSERT_EQ(drawn[0].m_vertices.size(), 18u) << "D lies outside";
    EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(103, 50, 115, 60));
    // Glyph n owns vertices 6n to 6n + 5; the second of them is on its left edge and the last on
    // its right. So 1 and 5 give the u range of A, 7 the left of B and 17 the right of C.
    const auto& v = drawn[0].m_vertices;
    EXPECT_FLOAT_EQ(v[1].m_state.m_u, u_left + u_width / 2) << "A keeps its right half";
    EXPECT_FLOAT_EQ(v[5].m_state.m_u, u_left + u_width);
    EXPECT_FLOAT_EQ(v[7].m_state.m_u, 66.0f * 8 / 2048) << "B whole";
    EXPECT_FLOAT_EQ(v[17].m_state.m_u, 67.0f * 8 / 2048 + u_width / 2) << "C keeps its left half";
    EXPECT_FLOAT_EQ(v[17].m_x, 115);

    // Right-aligned text is placed as unclipped text is, then cut.
    const auto right = Drawn([&](E& e) {
        // "ABCD" is 24 wide, so ending at 124 it starts at 100, as the left-aligned text above
        // does, and the same cuts are expected.
        e.DrawText(KcPoint<float>(124, 50), "ABCD", m_font.get(), KcRect<float>(103, 0, 115, 100), E::AL_Right);
    });
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].m_vertices.size(), 18u);
    EXPECT_EQ(KBoundsOf(right[0]), KcRect<float>(103, 50, 115, 60));

    EXPECT_TRUE(Drawn([&](E& e) {
                    e.DrawText(KcPoint<float>(100, 50), "ABCD", m_font.get(), KcRect<float>(0, 0, 100, 100),
                               E::AL_Left);
                }).empty());
    // Drawing must leave no texture bound, even when the clip left nothing to draw.
    EXPECT_EQ(m_engine.PolygonState().m_texture.Image(), nullptr);
}

TEST_F(TextDrawingTest, CentredTextSplitsItsMeasuredWidthAroundThePoint)
{
    // The extra kern counts between characters and not after the last one: 3 × 6 + 2 × 1 = 20.
    // Centred on 100 the text therefore runs from 90 to 110.
    m_font->SetAdditionalFontKern(1);
    float width, height;
    m_font->GetTextSize("ABC", width, height);
    ASSERT_FLOAT_EQ(width, 20);
    const auto drawn = Drawn([&](E& e) { e.DrawText(KcPoint<float>(100, 0), "ABC", m_font.get(), E::AL_Centre); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(90, 0, 110, 10));
    const auto right = Drawn([&](E& e) { e.DrawText(KcPoint<float>(100, 0), "ABC", m_font.get(), E::AL_Right); });
    EXPECT_FLOAT_EQ(KBoundsOf(right.at(0)).right, 100) << "the last advance ends at the point";
}

// A kept layout copies its last vertices only when drawn for the same place,
// clip, alignment, colour and alpha; every drawing matches one from a layout
// just laid out, and laying out new text forgets the old vertices.
TEST_F(TextDrawingTest, AKeptLayoutDrawsAsAFreshOneWhateverChanges)
{
    // Each step differs from the one before in a single setting, so a kept layout that overlooks
    // that setting shows up under the step's name. The two "again" steps change nothing, which
    // lets the kept vertices be used.
    struct sStep
    {
        const char* m_name;
        const char* m_text;
        KcPoint<float> m_point;
        bool m_clipped;
        KcRect<float> m_clip;
        E::eTextAlignment m_alignment;
        KcColour m_colour;
        float m_alpha, m_global_alpha;
    };
    const KcColour white(1.0f, 1.0f, 1.0f), orange(1.0f, 0.75f, 0.0f);
    // With the text at x = 101 the first clip takes one pixel off B, which covers 107 to 113, and
    // the narrower one takes one off A, which covers 101 to 107. Both still leave something to
    // draw, as the size checks in the loop require.
    const KcRect<float> clip(0, 0, 112, 100), narrower(0, 0, 106, 100);
    const sStep steps[] = {
        {"first", "ABCD", {100, 50}, false, {}, E::AL_Left, white, 1, 1},
        {"again", "ABCD", {100, 50}, false, {}, E::AL_Left, white, 1, 1},
        {"moved", "ABCD", {101, 50}, false, {}, E::AL_Left, white, 1, 1},
        {"clipped", "ABCD", {101, 50}, true, clip, E::AL_Left, white, 1, 1},
        {"clipped again", "ABCD", {101, 50}, true, clip, E::AL_Left, white, 1, 1},
        {"narrower clip", "ABCD", {101, 50}, true, narrower, E::AL_Left, white, 1, 1},
        {"unclipped", "ABCD", {101, 50}, false, {}, E::AL_Left, white, 1, 1},
        {"centred", "ABCD", {101, 50}, false, {}, E::AL_Centre, white, 1, 1},
        {"coloured", "ABCD", {101, 50}, false, {}, E::AL_Centre, orange, 1, 1},
        {"translucent", "ABCD", {101, 50}, false, {}, E::AL_Centre, orange, 0.5f, 1},
        {"faded", "ABCD", {101, 50}, false, {}, E::AL_Centre, orange, 0.5f, 0.5f},
        {"new text", "AB", {101, 50}, false, {}, E::AL_Centre, orange, 0.5f, 0.5f},
    };
    KcTextLayout kept;
    KcString laid;
    for (const sStep& step : steps) {
        SCOPED_TRACE(step.m_name);
        // The kept layout is laid again only when the text changes. Laying it at each step would
        // throw its old vertices away and leave nothing to test.
        if (laid != KcString(step.m_text)) {
            kept.Lay(step.m_text, *m_font);
            laid = step.m_text;
        }
        const auto draw = [&](KcTextLayout& layout) {
            return Drawn([&](E& e) {
                e.SetGlobalAlpha(step.m_global_alpha);
                e.SetColour(step.m_colour);
                e.SetAlpha(step.m_alpha);
                layout.Draw(e, step.m_point, *m_font, step.m_clipped ? &step.m_clip : nullptr, step.m_alignment);
            });
        };
        KcTextLayout fresh;
        fresh.Lay(step.m_text, *m_font);
        const auto from_kept = draw(kept);
        const auto from_fresh = draw(fresh);
        ASSERT_EQ(from_kept.size(), 1u);
        ASSERT_EQ(from_fresh.size(), 1u);
        const std::vector<E::sVertex>& a = from_kept[0].m_vertices;
        const std::vector<E::sVertex>& b = from_fresh[0].m_vertices;
        // The sizes must agree before the bytes are compared, since memcmp reads a.size() vertices
        // from both. The match has to be exact, bit for bit, with no tolerance for rounding.
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(E::sVertex)), 0);
        EXPECT_EQ(m_engine.PolygonState().m_texture.Image(), nullptr) << "no texture bound afterwards";
    }
}
