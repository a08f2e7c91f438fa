/*
 * Pins down colour arithmetic: construction from bytes and floats, packing into 32 bits,
 * conversion to and from HSV, and interpolation between two colours or along a table of keys. Hue
 * is in radians, 0 at red and rising to a full turn, with -1 for greys, which have none. Results
 * that must match to the bit use EXPECT_EQ, rounded ones a tolerance. Many cases lie outside the
 * normal range: components above 1, NaN, hues that cannot be placed, and tables with missing or
 * coinciding keys.
 */
#include "engine/utils/Colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
void ExpectColour(const KcColour& actual, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(actual.r, r);
    EXPECT_FLOAT_EQ(actual.g, g);
    EXPECT_FLOAT_EQ(actual.b, b);
}

TEST(Colour, ConstructsFromBytesAndComparesExactly)
{
    // 51 / 255 is 0.2, and the comparison is exact, so the byte conversion must round to the same
    // float as the literal.
    const unsigned char full = 255, none = 0, fifth = 51;
    EXPECT_EQ(KcColour(full, none, fifth), KcColour(1.0f, 0.0f, 0.2f));
    EXPECT_EQ(KcColour(), KcColour::Black());
    // One float step in a single component is enough to make two colours differ.
    EXPECT_NE(KcColour(0.5f, 0.5f, 0.5f), KcColour(0.5f, 0.5f, std::nextafter(0.5f, 1.0f)));

    KcColour c = KcColour::Yellow();
    c *= 0.5f;
    EXPECT_EQ(c, KcColour(0.5f, 0.5f, 0.0f));
}

TEST(Colour, PacksTruncatedComponentsAsAlphaRedGreenBlue)
{
    // Each component is scaled by 255 and truncated, not rounded: 0.5 gives 127.5 and packs as
    // 0x7F, 0.0039 gives 0.99 and packs as 0, 0.0041 gives 1.05 and packs as 1. In the last row
    // 2.0 gives 510, or 0x1FE, whose top bit lands in the red byte.
    const struct
    {
        float r, g, b, a;
        uint32_t packed;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
        {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
        {1.0f, 1.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
        {0.999f, 0.0039f, 0.0041f, 0.5f, 0x7FFE0001u},
        // Not masked: a component above 1 carries into the next one up.
        {0.0f, 2.0f, 0.0f, 0.0f, 0x0001FE00u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KcColour::Pack(c.r, c.g, c.b, c.a), c.packed) << std::hex << c.packed;
        EXPECT_EQ(KcColour(c.r, c.g, c.b).Pack(c.a), c.packed) << std::hex << c.packed;
    }
}

// A NaN component truncates to the integer the x86 conversion answers
// (0x80000000), of which only the low bits survive the shift into place.
TEST(Colour, PacksANaNComponentWithoutUndefinedBehaviour)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Shifted left by 16, 0x80000000 leaves nothing in 32 bits, so the red byte is 0 and its
    // neighbours stay intact.
    EXPECT_EQ(KcColour::Pack(nan, 1.0f, 1.0f, 1.0f), 0xFF00FFFFu);
}

TEST(Colour, ConvertsRgbToHsv)
{
    const float pi = 3.1415927f;
    // The last row by hand: green is the largest at 0.4 and the spread is 0.2, so saturation is
    // 0.2 / 0.4 = 0.5. Hue starts at green's 120 degrees and moves (0.3 - 0.2) / 0.2 of 60 degrees
    // towards blue, giving 150 degrees or 5 pi / 6.
    const struct
    {
        KcColour colour;
        float hue, saturation, value;
    } cases[] = {
        {KcColour::Black(), -1.0f, 0.0f, 0.0f},
        {KcColour::Grey(), -1.0f, 0.0f, 0.5f},
        {KcColour::Cyan(), pi, 1.0f, 1.0f},
        {KcColour::Red(), 0.0f, 1.0f, 1.0f},
        {KcColour::Blue(), 4.0f * pi / 3.0f, 1.0f, 1.0f},
        {KcColour::Magenta(), 5.0f * pi / 3.0f, 1.0f, 1.0f},
        {KcColour(0.5f, 0.25f, 0.0f), pi / 6.0f, 1.0f, 0.5f},
        {KcColour(0.2f, 0.4f, 0.3f), 5.0f * pi / 6.0f, 0.5f, 0.4f},
    };
    for (const auto& c : cases) {
        const KcGenericVector<float> hsv = c.colour.GetHSV();
        EXPECT_NEAR(hsv.x, c.hue, 1e-6f) << c.colour.r << ' ' << c.colour.g << ' ' << c.colour.b;
        EXPECT_FLOAT_EQ(hsv.y, c.saturation);
        EXPECT_FLOAT_EQ(hsv.z, c.value);
    }
}

TEST(Colour, ConvertsHsvBackToTheSameColour)
{
    // Cyan has to survive the round trip exactly, the colours below only to within 1e-6.
    KcColour cyan;
    cyan.SetHSV(KcColour::Cyan().GetHSV());
    EXPECT_EQ(cyan, KcColour::Cyan());

    const KcColour colours[] = {KcColour::Red(),
                                KcColour::Yellow(),
                                KcColour::Green(),
                                KcColour::Blue(),
                                KcColour::Magenta(),
                                KcColour(0.2f, 0.4f, 0.3f),
                                KcColour(0.9f, 0.1f, 0.6f),
                                KcColour(0.3f, 0.3f, 0.8f),
                                KcColour(0.7f, 0.6f, 0.1f),
                                KcColour::Grey()};
    for (const KcColour& original : colours) {
        // Starts from a colour unlike the originals, so a SetHSV() that left its target alone
        // would fail.
        KcColour round_trip(0.123f, 0.456f, 0.789f);
        round_trip.SetHSV(original.GetHSV());
        EXPECT_NEAR(round_trip.r, original.r, 1e-6f);
        EXPECT_NEAR(round_trip.g, original.g, 1e-6f);
        EXPECT_NEAR(round_trip.b, original.b, 1e-6f);
    }
}

TEST(Colour, SetHsvTakesAFullTurnAsRed)
{
    KcColour c;
    // This is the float nearest two pi. It counts as red, like hue 0, whereas 7 in the next test
    // is past the turn and is ignored.
    c.SetHSV(KcGenericVector<float>(6.2831855f, 1.0f, 0.5f));
    EXPECT_EQ(c, KcColour(0.5f, 0.0f, 0.0f));
}

TEST(Colour, SetHsvLeavesTheColourForHuesItCannotPlace)
{
    const KcGenericVector<float> cases[] = {
        {1.0f, 0.0f, 0.7f},  // grey but with a hue
        {-0.5f, 1.0f, 1.0f},  // negative hue
        {-1.0f, 1.0f, 1.0f},  // "no hue" with a saturation
        {7.0f, 1.0f, 1.0f},  // beyond a full turn
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f},
    };
    for (const auto& hsv : cases) {
        KcColour c(0.1f, 0.2f, 0.3f);
        c.SetHSV(hsv);
        EXPECT_EQ(c, KcColour(0.1f, 0.2f, 0.3f)) << hsv.x << ' ' << hsv.y;
    }

    // Hue -1 with saturation 0 is the pair GetHSV() gives for a grey, so here the colour is set,
    // with the value in each component.
    KcColour grey(0.1f, 0.2f, 0.3f);
    grey.SetHSV(KcGenericVector<float>(-1.0f, 0.0f, 0.7f));
    EXPECT_EQ(grey, KcColour(0.7f, 0.7f, 0.7f));
}

TEST(Colour, LerpWeighsBothEndsAndExtrapolates)
{
    const KcColour a(0.0f, 1.0f, 0.5f), b(1.0f, 0.0f, 0.5f);
    ExpectColour(KcColour::LERP(a, b, 0.25f), 0.25f, 0.75f, 0.5f);
    EXPECT_EQ(KcColour::LERP(a, b, 0.0f), a);
    EXPECT_EQ(KcColour::LERP(a, b, 1.0f), b);
    // The position is not clamped: at -1 the weights are 2 for a and -1 for b, so red becomes -1
    // and green 2.
    ExpectColour(KcColour::LERP(a, b, -1.0f), -1.0f, 2.0f, 0.5f);
}

// Holds a colour table as two parallel arrays, where a colour and its position share an index.
// Key() adds to both and so keeps them the same length; a test that wants a mismatched table adds
// to one array directly. The tests add keys in ascending order of position.
class ColourTable : public ::testing::Test
{
protected:
    void Key(const KcColour& colour, float position)
    {
        colours.Add(colour);
        positions.Add(position);
    }

    KcColour At(float x) const { return KcColour::TableLERP(colours, positions, x); }

    KcArray<KcColour> colours;
    KcArray<float> positions;
};

TEST_F(ColourTable, InterpolatesBetweenTheKeysAroundThePosition)
{
    Key(KcColour::Red(), 0.0f);
    Key(KcColour::Green(), 1.0f);
    Key(KcColour::Blue(), 3.0f);

    ExpectColour(At(0.5f), 0.5f, 0.5f, 0.0f);
    // 2.5 lies three quarters of the way from the key at 1 to the key at 3, hence 0.25 of green
    // and 0.75 of blue.
    ExpectColour(At(2.5f), 0.0f, 0.25f, 0.75f);
    EXPECT_EQ(At(0.0f), KcColour::Red());
    EXPECT_EQ(At(1.0f), KcColour::Green());
    EXPECT_EQ(At(3.0f), KcColour::Blue());
    // Past the last key its colour holds; there is no extrapolation on this side.
    EXPECT_EQ(At(100.0f), KcColour::Blue());
    // Before the first key the first two keys extrapolate.
    ExpectColour(At(-1.0f), 2.0f, -1.0f, 0.0f);
}

TEST_F(ColourTable, OneColourAnswersEveryPosition)
{
    Key(KcColour::Cyan(), 2.0f);
    for (float x : {-10.0f, 2.0f, 10.0f})
        EXPECT_EQ(At(x), KcColour::Cyan());
}

TEST_F(ColourTable, AnswersSafelyForTablesItDoesNotSupport)
{
    // A table without keys answers black.
    EXPECT_EQ(At(1.0f), KcColour::Black());

    // A colour without a position is never reached.
    Key(KcColour::Red(), 0.0f);
    Key(KcColour::Green(), 1.0f);
    colours.Add(KcColour::Blue());
    EXPECT_EQ(At(5.0f), KcColour::Green());

    // Two keys at one position: the earlier key's colour, never NaN.
    positions[1] = 0.0f;
    // Both positions are now 0, so the gap to divide by is zero.
    EXPECT_EQ(At(0.0f), KcColour::Red());
    EXPECT_EQ(At(-1.0f), KcColour::Red());
}
}  // namespace
