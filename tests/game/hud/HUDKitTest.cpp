// The HUD's shared drawing kit on the sample universe's fonts, textures and
// texts: distance texts, colours, icons, audio cues, fonts and the two text
// tickers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Font.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/NativeTime.h"
#include "game/core/InertSim.h"
#include "game/hud/HUDKitTesting.h"
#include "game/hud/HUDTesting.h"
#include "game/hud/HUDTicker.h"
#include "game/player/PlayerContactList.h"
#include "game/universe/Factions.h"
#include "game/universe/Planet.h"
#include "game/universe/Station.h"
#include "support/RecordingSoundDevice.h"
#include "support/TestClock.h"

namespace
{
// Checks the HUD element's static helpers against tables of expected values, then steps two
// tickers through fixed game frames. The fixture loads the static fonts, textures, texts and cues
// before each test and releases them after it, so no test inherits cue or loop state from another.
// Drawing ends in a recording graphics device and cues in a recording sound device, whose lists
// the tests read back. The ticker tests also drive the game timer from a test clock, so their
// expected frame numbers follow from 7 ms steps and exact arithmetic.
typedef qiHUDElement K;
typedef KcGraphicsEngine E;

// Digits are cut, not rounded: 9999.9 stays "9999m" and 99999 gives "99.9k". From 1e7 metres one
// digit and a power of ten count thousands, so 2e7 is 2 x 10^4 thousand and reads "2E4k".
TEST_F(HUDKitTest, DistancesReadInMetresThousandsAndPowersOfTen)
{
    const struct
    {
        // The value is a double because 2.5e20 is beyond a 64-bit integer and still has to come
        // out as "2E17k".
        double m_metres;
        const char* m_text;
    } cases[] = {{0, "0m"},
                 {9999.9, "9999m"},
                 {10000, "10.0k"},
                 {12345, "12.3k"},
                 {99999, "99.9k"},
                 {100000, "100k"},
                 {9999999, "9999k"},
                 {2e7, "2E4k"},
                 {3.5e12, "3E9k"},
                 {2.5e20, "2E17k"},
                 // Not a distance anyone flies; it must not reach an integer conversion.
                 {-1e300, "0m"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(K::FormatDistance(c.m_metres).CString(), c.m_text) << c.m_metres;
    }
    // FLT_MAX, infinity and NaN share this status text. NaN fails every ordered comparison, so a
    // plain upper limit test alone would not catch it.
    const KcString out_of_system = K::StatusText(5);
    EXPECT_STREQ(out_of_system.CString(), "O/SYS");
    EXPECT_EQ(K::FormatDistance(FLT_MAX), out_of_system);
    EXPECT_EQ(K::FormatDistance(std::numeric_limits<double>::infinity()), out_of_system);
    EXPECT_EQ(K::FormatDistance(std::numeric_limits<double>::quiet_NaN()), out_of_system);
}

// The ramp has two straight parts: red to yellow from 0.25 to 0.75, and yellow to the HUD colour
// from there to 1. Below 0.25 it stays red.
TEST_F(HUDKitTest, HealthRampsFromRedThroughYellowToTheHUDColour)
{
    KExpectColour(K::HealthColour(1.0f), K::hud_colour);
    KExpectColour(K::HealthColour(0.875f), KcColour(0.75f, 0.9f, 0.0f));
    KExpectColour(K::HealthColour(0.75f), K::yellow);
    // Health 0.5 is halfway from 0.25 to 0.75, so green is the mean of red's 0.07 and yellow's
    // 0.8, which is 0.435.
    KExpectColour(K::HealthColour(0.5f), KcColour(1.0f, (0.07f + 0.8f) / 2, 0.0f));
    KExpectColour(K::HealthColour(0.25f), K::red);
    KExpectColour(K::HealthColour(0.1f), K::red);
    // NaN health has to end in a definite colour, and it takes the lowest one.
    KExpectColour(K::HealthColour(std::nanf("")), K::red);
}

// Three lookups are covered: plain sims go by type, planets by body type and stations by scene.
// Values outside the known ranges give icon 0 in the first two, while scene 0 still gets station
// icon 59.
TEST_F(HUDKitTest, IconsBySimTypeBodyTypeAndStationKind)
{
    qcInertSim sim;
    const struct
    {
        qiSim::eType m_type;
        int m_icon;
    } types[] = {{qiSim::T_Star, 54},          {qiSim::T_Nebula, 47},   {qiSim::T_Waypoint, 47},
                 {qiSim::T_LagrangePoint, 60}, {qiSim::T_Asteroid, 58}, {qiSim::T_Fighter, 0},
                 {qiSim::T_None, 0},           {qiSim::T_PowerUp, 0},   {static_cast<qiSim::eType>(200), 0}};
    for (const auto& t : types) {
        sim.SetType(t.m_type);
        EXPECT_EQ(K::ContactIcon(sim), t.m_icon) << t.m_type;
    }

    qcPlanet planet;
    planet.SetType(qiSim::T_Planet);
    // The index is the body type. The zeros at the end cover values that have no icon of their
    // own.
    const int body_icons[] = {0, 54, 55, 57, 56, 58, 56, 0, 0, 0};
    for (unsigned body = 0; body < 10; ++body) {
        planet.SetBodyType(static_cast<QeBodyType>(body));
        EXPECT_EQ(K::ContactIcon(planet), body_icons[body]) << body;
    }
    // The largest unsigned value would become -1 if it were read as a signed index, so a check
    // against the upper limit alone would let it through.
    planet.SetBodyType(static_cast<QeBodyType>(0xFFFFFFFFu));
    EXPECT_EQ(K::ContactIcon(planet), 0);

    qcStation station;
    station.SetType(qiSim::T_Station);
    const struct
    {
        unsigned m_scene;
        int m_icon;
    } stations[] = {{qcStation::S_FirstAsteroidBase, 61}, {qcStation::S_Asteroid, 58}, {0, 59}};
    for (const auto& s : stations) {
        station.SetScene(s.m_scene);
        EXPECT_EQ(K::ContactIcon(station), s.m_icon) << s.m_scene;
    }
}

// A record filled each frame holds the localised name its name was made
// from: the name follows the sim's and comes back once the contact is
// identified again.
TEST_F(HUDKitTest, AHeldContactNameFollowsItsSimAndItsIdentification)
{
    qcInertSim sim;
    sim.SetType(qiSim::T_Fighter);
    qcContact contact;
    // These strings live across all the frames, as in a record that is filled again and again. The
    // source string carries the name's origin from one call to the next, so a stale one would show
    // up in a later row.
    KcString name, type, faction, source;
    KcColour colour;
    bool unknown = false;
    // Names of the HUD's table, whose texts it holds.
    const struct
    {
        // Row two repeats row one, row three changes the sim's name, and row four hides it. Row
        // five has the same input as row three and must not keep the "UNKNOWN" that row four left
        // behind.
        const char* sim_name;
        unsigned flags;
        const char* shown;
    } frames[] = {{"hud_long_type_fighter", 0, "FIGHTER"},
                  {"hud_long_type_fighter", 0, "FIGHTER"},
                  {"hud_long_type_probe", 0, "PROBE"},
                  {"hud_long_type_probe", qcContact::CF_NotIdentified, "UNKNOWN"},
                  {"hud_long_type_probe", 0, "PROBE"}};
    for (const auto& f : frames) {
        sim.SetName(f.sim_name);
        contact.m_flags = f.flags;
        K::ContactInfo(contact, &sim, name, type, faction, colour, unknown, &source);
        EXPECT_STREQ(name.CString(), f.shown) << f.sim_name << " " << f.flags;
    }
}

// The cases build on one another: the sim keeps its critical mark and later its Lagrange point
// type, so each step shows which rule wins over those before it.
TEST_F(HUDKitTest, ContactsAreColouredAndNamedByWhatIsKnown)
{
    qcFaction navy("navy", 1);
    qcInertSim sim;
    sim.SetName("Kestrel Gate");
    sim.SetType(qiSim::T_Fighter);
    sim.SetFaction(&navy);
    qcContact contact;
    KcString name, type, faction;
    KcColour colour;
    bool unknown = false;

    const struct
    {
        // Dispositions 0 to 4 are the known ones here. The 9 stands for any value outside them and
        // falls back to red.
        unsigned m_disposition;
        KcColour m_colour;
    } dispositions[] = {{0, K::red}, {1, K::red}, {2, K::yellow}, {3, K::blue}, {4, K::blue}, {9, K::red}};
    for (const auto& d : dispositions) {
        contact.m_disposition = d.m_disposition;
        K::ContactInfo(contact, &sim, name, type, faction, colour, unknown);
        EXPECT_FALSE(unknown);
        KExpectColour(colour, d.m_colour);
    }
    // The texts come from the last pass of the loop. The name is shown in capitals although the
    // sim holds "Kestrel Gate".
    EXPECT_STREQ(name.CString(), "KESTREL GATE");
    EXPECT_STREQ(type.CString(), "FTR");
    EXPECT_STREQ(faction.CString(), "NV");

    // The disposition is still 9, which alone gives red, so light blue shows that the critical
    // mark overrides it.
    sim.SetMissionCritical(true);
    K::ContactInfo(contact, &sim, name, type, faction, colour, unknown);
    KExpectColour(colour, K::light_blue);
    // The sim is still mission critical, so the HUD colour shows that the Lagrange point type
    // outranks that mark.
    sim.SetType(qiSim::T_LagrangePoint);
    K::ContactInfo(contact, &sim, name, type, faction, colour, unknown);
    KExpectColour(colour, K::hud_colour);
    EXPECT_STREQ(type.CString(), "L-PT");

    // A contact that is not identified stays yellow even with the hostile flag set, and nothing
    // known about the sim leaks through: not its name, type or faction, nor its critical mark.
    contact.m_flags = qcContact::CF_NotIdentified | qcContact::CF_Hostile;
    // The second pass has no sim at all, which ContactInfo must accept for an unidentified
    // contact.
    for (const qiSim* known : {static_cast<const qiSim*>(&sim), static_cast<const qiSim*>(nullptr)}) {
        K::ContactInfo(contact, known, name, type, faction, colour, unknown);
        EXPECT_TRUE(unknown);
        KExpectColour(colour, K::yellow);
        EXPECT_STREQ(name.CString(), "UNKNOWN");
        EXPECT_STREQ(type.CString(), "UNK");
        EXPECT_STREQ(faction.CString(), "UNK");
    }
    sim.SetFaction(nullptr);
}

TEST_F(HUDKitTest, TypeAndStatusTextsAreLocalisedAndOutOfRangeGivesTheFirst)
{
    EXPECT_STREQ(K::ShortTypeText(qiSim::T_Station).CString(), "STN");
    EXPECT_STREQ(K::ShortTypeText(qiSim::T_Alien).CString(), "UNK");
    EXPECT_STREQ(K::LongTypeText(qiSim::T_Alien).CString(), "Alien");
    EXPECT_STREQ(K::LongTypeText(qiSim::T_Warden).CString(), "Warden");
    EXPECT_STREQ(K::LongTypeText(99).CString(), "Unknown");
    EXPECT_STREQ(K::StatusText(7).CString(), "DESTROYED");
    // Status 7 is the last text, so 8 is one past the end and has to read as status 0.
    EXPECT_STREQ(K::StatusText(8).CString(), K::StatusText(0).CString());
    // The sprite table is tried at both ends, one past the last number and one before the first.
    // Both give an empty entry instead of a read outside the table.
    EXPECT_EQ(K::Sprite(K::sprite_count).m_width, 0);
    EXPECT_EQ(K::Sprite(-1).m_texture, 0);
    EXPECT_EQ(K::SegmentStyle(4).m_segment_sprite, 8);
}

TEST_F(HUDKitTest, SpritesMapTheirAtlasRectanglesAndHotSpots)
{
    const struct
    {
        int m_sprite;
        // Positions and sizes are in atlas pixels, and the hot spot is measured from the sprite's
        // top left corner.
        float m_x, m_y, m_width, m_height, m_hot_x, m_hot_y;
        int m_texture;
    } cases[] = {{3, 51, 0, 16, 16, 7.5f, 7.5f, 0}, {14, 231, 92, 10, 32, 0, 16, 0}, {60, 132, 158, 32, 32, 16, 16, 0},
                 {79, 33, 224, 32, 32, 16, 16, 0},  {83, 222, 0, 16, 16, 0, 0, 0},   {86, 0, 0, 170, 170, 84, 84, 2},
                 {92, 75, 171, 85, 85, 85, 85, 2}};
    for (const auto& c : cases) {
        const K::sSprite& s = K::Sprite(c.m_sprite);
        EXPECT_EQ(s.m_width, c.m_width) << c.m_sprite;
        EXPECT_EQ(s.m_height, c.m_height) << c.m_sprite;
        EXPECT_EQ(s.m_hot_x, c.m_hot_x) << c.m_sprite;
        EXPECT_EQ(s.m_hot_y, c.m_hot_y) << c.m_sprite;
        // Sprites store their edges as fractions of a 256 pixel atlas. Sprite 3 starts at 51 and
        // is 16 wide, so its right edge is 67 / 256.
        EXPECT_FLOAT_EQ(s.m_left * 256, c.m_x) << c.m_sprite;
        EXPECT_FLOAT_EQ(s.m_top * 256, c.m_y) << c.m_sprite;
        EXPECT_FLOAT_EQ(s.m_right * 256, c.m_x + c.m_width) << c.m_sprite;
        EXPECT_FLOAT_EQ(s.m_bottom * 256, c.m_y + c.m_height) << c.m_sprite;
        EXPECT_EQ(s.m_texture, c.m_texture) << c.m_sprite;
    }
    // Sprite 0 is left out because it is the empty entry, the number SpritesOf reports when no
    // rectangle matches.
    for (int sprite = 1; sprite < K::sprite_count; ++sprite) {
        const K::sSprite& s = K::Sprite(sprite);
        EXPECT_GT(s.m_width, 0) << sprite;
        EXPECT_LE(s.m_right, 1.0f) << sprite;
        EXPECT_LE(s.m_bottom, 1.0f) << sprite;
    }
}

TEST_F(HUDKitTest, FontsAreMeasuredAndKernedByTheirAdjustment)
{
    // The sample's fonts: glyphs 5, 6 and 9 pixels wide in cells of 5, 13 and 15, 8, 10 and 18 high; each
    // kit cell is a glyph and one pixel.
    const struct
    {
        float m_cell_width;
        float m_line_height;
        // The kern is the wanted cell less the font's own cell: 6 - 5 = 1, 7 - 13 = -6 and 10 - 15
        // = -5.
        int m_kern;
    } cases[] = {{6, 8, 1}, {7, 10, -6}, {10, 18, -5}};
    // The font number indexes the table above, so a font added to the kit needs a row there too.
    for (int i = 0; i < K::font_count; ++i) {
        const K::sFont& font = K::Font(i);
        ASSERT_NE(font.m_p_font, nullptr) << i;
        EXPECT_EQ(font.m_cell_width, cases[i].m_cell_width) << i;
        EXPECT_EQ(font.m_line_height, cases[i].m_line_height) << i;
        EXPECT_EQ(font.m_p_font->AdditionalFontKern(), cases[i].m_kern) << i;
    }
    float width = 0, height = 0;
    K::MeasureText(0, "RANGE", width, height);
    // Five characters in 6 pixel cells make 30, so the pixel after the last glyph counts towards
    // the width.
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 8);
}

// A log time stamp in each font, at the kit's letter spacing, reads back whole
// with one clear pixel between neighbouring glyphs.
TEST_F(HUDKitTest, EveryFontSetsItsGlyphsOnePixelApart)
{
    const std::string stamp = "12:34:56.78";
    m_engine.Push(E::D_All);
    m_engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
    m_engine.SetPixelState();
    for (int font = 0; font < K::font_count; ++font) {
        // Forgetting the earlier primitives leaves just this font's text in the list, which the
        // check for one primitive relies on.
        m_device->Forget();
        K::DrawText(font, 1, 20, 20, stamp.c_str(), K::A_Left, K::VA_Top);
        const std::vector<KcRecordingGraphicsDevice::sPrimitive>& drawn = m_device->Primitives();
        ASSERT_EQ(drawn.size(), 1u) << font;
        EXPECT_EQ(KitText(font, drawn[0]), stamp) << font;
        const auto& v = drawn[0].m_vertices;
        // Each glyph is two triangles of three vertices, so the 11 characters of the stamp make 66
        // vertices.
        ASSERT_EQ(v.size(), 6 * stamp.size()) << font;
        float previous_right = -FLT_MAX;
        for (std::size_t i = 0; i < v.size(); i += 6) {
            // The six vertices are reduced to their leftmost and rightmost x, so the check does
            // not depend on the order of the corners.
            float left = FLT_MAX, right = -FLT_MAX;
            for (std::size_t k = i; k < i + 6; ++k) {
                left = std::min(left, v[k].m_x);
                right = std::max(right, v[k].m_x);
            }
            // The first glyph has no neighbour on its left to measure from.
            if (i > 0) {
                EXPECT_EQ(left - previous_right, 1) << font << " glyph " << i / 6;
            }
            previous_right = right;
        }
    }
    m_engine.Pop();
}

TEST_F(HUDKitTest, TexturesCarryTheirStateWords)
{
    const struct
    {
        const char* m_name;
        E::eTextureAddress m_u, m_v;
        E::eTextureFilter m_filter;
    } cases[] = {{"texture:/images/hud/sprites", E::TA_Clamp, E::TA_Clamp, E::TF_None},
                 {"texture:/images/hud/lcd", E::TA_Tile, E::TA_Tile, E::TF_None},
                 {"texture:/images/hud/reticle", E::TA_Clamp, E::TA_Clamp, E::TF_Linear},
                 {"texture:/images/hud/tri", E::TA_Clamp, E::TA_Clamp, E::TF_Linear}};
    // The rows stand in texture number order. The null check has to be an ASSERT because the next
    // line reads the image's name.
    for (int i = 0; i < K::texture_count; ++i) {
        const E::sTexture& texture = K::Texture(i);
        ASSERT_NE(texture.Image(), nullptr) << i;
        EXPECT_STREQ(texture.Image()->Name().CString(), cases[i].m_name);
        EXPECT_EQ(texture.m_address_u, cases[i].m_u) << i;
        EXPECT_EQ(texture.m_address_v, cases[i].m_v) << i;
        EXPECT_EQ(texture.m_filter, cases[i].m_filter) << i;
    }
    // The kit's random values stay between three quarters and one, both ends included.
    for (unsigned i = 0; i < K::random_count; ++i) {
        ASSERT_GE(K::RandomValue(i), 0.75f);
        ASSERT_LE(K::RandomValue(i), 1.0f);
    }
}

// The cast is unchecked: it holds only while the fixture has created the recording sound device,
// and the cue must have a sound, since the null pointer would be dereferenced.
KcRecordingSound& CueSound(K::eAudioCue cue)
{
    return *static_cast<KcRecordingSound*>(K::CueSound(cue));
}

// Looping is a switch, not a counter: starting twice leaves the loop count at 1 and a single stop
// ends it. While a cue loops, PlayAudioCue leaves its sound alone, pitch and volume included.
TEST_F(HUDKitTest, CuesPlayOnceAndALoopingCueIgnoresPlay)
{
    // The requests stand in the order of the cue enumeration, since the loop below uses the cue as
    // the index.
    const char* const requests[] = {"sound:/audio/hud/valid_input",    "sound:/audio/hud/invalid_input",
                                    "sound:/audio/hud/target_changed", "sound:/audio/hud/missile_warning",
                                    "sound:/audio/hud/klaxon",         "sound:/audio/hud/ping"};
    for (unsigned cue = 0; cue < K::AC_Count; ++cue) {
        ASSERT_NE(K::CueSound(static_cast<K::eAudioCue>(cue)), nullptr);
        const KcRecordingSound& sound = CueSound(static_cast<K::eAudioCue>(cue));
        EXPECT_STREQ(sound.m_request.CString(), requests[cue]);
        EXPECT_EQ(sound.m_kind, 0);
        EXPECT_EQ(K::CueLoopCount(static_cast<K::eAudioCue>(cue)), 0);
    }

    KcRecordingSound& ping = CueSound(K::AC_Ping);
    K::PlayAudioCue(K::AC_Ping, 1.5f, 0.25f);
    EXPECT_EQ(ping.m_pitch, 1.5f);
    EXPECT_EQ(ping.m_volume, 0.25f);
    EXPECT_TRUE(ping.m_playing);
    // A playing cue starts again from its beginning.
    ping.m_log.clear();
    K::PlayAudioCue(K::AC_Ping, 1.0f, 1.0f);
    // Only the first and last entries are fixed: the stop must come before anything else and the
    // play after it. What lies between is left open.
    ASSERT_GE(ping.m_log.size(), 2u);
    EXPECT_EQ(ping.m_log.front(), "stop");
    EXPECT_EQ(ping.m_log.back(), "play 0");

    KcRecordingSound& klaxon = CueSound(K::AC_Klaxon);
    K::LoopAudioCue(K::AC_Klaxon, true);
    EXPECT_EQ(K::CueLoopCount(K::AC_Klaxon), 1);
    // The number in the log entry tells a looping start, "play 1", from a single one, "play 0".
    EXPECT_EQ(klaxon.m_log.back(), "play 1");
    // With the log cleared, an empty log afterwards proves that neither call reached the sound.
    klaxon.m_log.clear();
    K::LoopAudioCue(K::AC_Klaxon, true);
    K::PlayAudioCue(K::AC_Klaxon, 2.0f, 0.5f);
    EXPECT_TRUE(klaxon.m_log.empty());
    EXPECT_EQ(K::CueLoopCount(K::AC_Klaxon), 1);
    K::LoopAudioCue(K::AC_Klaxon, false);
    EXPECT_EQ(K::CueLoopCount(K::AC_Klaxon), 0);
    EXPECT_FALSE(klaxon.m_playing);
    klaxon.m_log.clear();
    // Stopping a cue that is not looping must not send a stop to its sound either.
    K::LoopAudioCue(K::AC_Klaxon, false);
    EXPECT_TRUE(klaxon.m_log.empty());

    // Not a cue: nothing happens.
    K::PlayAudioCue(static_cast<K::eAudioCue>(K::AC_Count), 1, 1);
    K::LoopAudioCue(static_cast<K::eAudioCue>(40), true);
    EXPECT_EQ(K::CueLoopCount(static_cast<K::eAudioCue>(40)), 0);

    // The kit is released while a loop runs, and the loop count must not survive that. The
    // fixture's destructor releases the statics again, so a second release has to work too.
    K::LoopAudioCue(K::AC_MissileWarning, true);
    K::ReleaseStatics();
    EXPECT_EQ(K::CueSound(K::AC_Ping), nullptr);
    EXPECT_EQ(K::CueLoopCount(K::AC_MissileWarning), 0);
    EXPECT_EQ(K::Font(1).m_p_font, nullptr);
}

// Passes false to the base fixture so that no sound device is created before the kit loads. The
// CueSound helper above must not be used here, as the cues have no sound to refer to.
class HUDKitWithoutSoundTest : public HUDKitTest
{
protected:
    HUDKitWithoutSoundTest() : HUDKitTest(false) {}
};

TEST_F(HUDKitWithoutSoundTest, CuesAreSilent)
{
    EXPECT_EQ(K::CueSound(K::AC_ValidInput), nullptr);
    K::PlayAudioCue(K::AC_ValidInput, 1, 1);
    K::LoopAudioCue(K::AC_Klaxon, true);
    // The loop count is kept even with no sound behind it, so callers see the same state with or
    // without a device.
    EXPECT_EQ(K::CueLoopCount(K::AC_Klaxon), 1);
    K::LoopAudioCue(K::AC_Klaxon, false);
    EXPECT_EQ(K::CueLoopCount(K::AC_Klaxon), 0);
}

// Tickers drawn at a steady 7 ms game frame: no multiple of it falls on a
// whole character or blink boundary in the frames the tests look at.
class HUDTickerTest : public HUDKitTest
{
protected:
    // At 30 characters or pixels a second, one frame is worth 0.21 of a unit, the factor in the
    // frame tables below.
    static constexpr unsigned frame_ms = 7;

    HUDTickerTest()
    {
        KnTimeWin32::GameTimerStart();
        // The frame history fills with the test's frames.
        for (int i = 0; i < 9; ++i) {
            Frame();
        }
    }
    ~HUDTickerTest() override { KnTimeWin32::GameTimerStop(); }

    // The clock moves before the tick, so the tick sees a step of exactly one frame.
    void Frame()
    {
        m_clock.Advance(frame_ms);
        KnTimeWin32::Tick();
    }
    // Each pass moves the clock one frame and then draws once, so frame counts and draw counts are
    // the same in the tests. The text's top left corner is at 10, 20, which the cursor test builds
    // on.
    void Draw(qcHUDTicker& ticker, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Frame();
            ticker.Draw(1, 10, 20);
        }
    }

    // As a member it exists before the constructor body starts the timer and until after the
    // destructor body has stopped it.
    KcTestClock m_clock;
};

TEST_F(HUDTickerTest, TypedTextWaitsASecondThenTypesThirtyCharactersASecond)
{
    // The expected frame numbers all rest on this step, so the test ends here if the frame history
    // has not settled at 7 ms.
    ASSERT_FLOAT_EQ(KnTimeWin32::GameDeltaTimeSeconds(), 0.007f);
    qcHUDTypedText typed(1, 1000);
    typed.SetText("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, TWICE OVER");
    // 1 s blank: 142 frames are 0.994 s, the 143rd passes the second.
    for (int frame = 0; frame < 143; ++frame) {
        Draw(typed);
        ASSERT_EQ(typed.ShownLength(), 0u) << frame;
        ASSERT_EQ(typed.CursorAlpha(), 0) << frame;
    }
    // Frame k of typing shows floor(0.21 k) characters.
    const struct
    {
        // Frame numbers count from the end of the blank second. Frame 19 is 0.21 x 19 = 3.99 and
        // still shows 3 characters, which tells cutting from rounding.
        int m_frame;
        unsigned m_shown;
    } cases[] = {{1, 0}, {4, 0}, {5, 1}, {19, 3}, {50, 10}, {150, 31}, {250, 52}};
    int frame = 0;
    for (const auto& c : cases) {
        // The table holds absolute frames, so only the difference from the last row is drawn.
        Draw(typed, c.m_frame - frame);
        frame = c.m_frame;
        EXPECT_EQ(typed.ShownLength(), c.m_shown) << c.m_frame;
    }
    // The text has 55 characters and frame 250 shows 52, so it is not complete and no finished
    // frames are counted yet.
    EXPECT_EQ(typed.FinishedCount(), 0);
}

TEST_F(HUDTickerTest, TypedCursorBlinksAtFourHertzThenFadesAfterItsThirteenthFrame)
{
    qcHUDTypedText typed(0, 200);
    typed.SetText("ABC");
    typed.SetDisplayTime(0.75f);
    Draw(typed, 143);
    ASSERT_EQ(typed.State(), 2);
    // Typing frame k is at 7k ms: the cursor shows while 7k mod 250 < 125.
    int cursor_frames = 0;
    int k = 1;
    for (; typed.FinishedCount() < 13; ++k) {
        // Ends the test if the finished count never reaches 13, which would otherwise loop
        // forever.
        ASSERT_LT(k, 200);
        Draw(typed);
        const bool lit = 7 * k % 250 < 125;
        ASSERT_EQ(typed.CursorAlpha(), lit ? 1.0f : 0.0f) << k;
        // Counts only lit frames with the whole text shown: 15 to 17 give three, the cursor is
        // dark until frame 36 at 252 ms, and 36 to 45 give the other ten.
        if (typed.ShownLength() == 3 && lit) {
            ++cursor_frames;
        }
        if (k < 15) {
            ASSERT_LT(typed.ShownLength(), 3u) << k;
        }
    }
    // Complete at frame 15; the thirteenth cursor frame from there is frame 45.
    EXPECT_EQ(cursor_frames, 13);
    // The loop adds one after its last draw, so the frame that reached 13 is k - 1. Its time is 45
    // x 7 = 315 ms.
    EXPECT_EQ(k - 1, 45);
    EXPECT_NEAR(typed.FinishTime(), 0.315f, 1e-4f);
    // Then it fades over 0.15 s, drawn in every frame, and is gone.
    float last = 1.0f;
    // The fade lasts 0.15 / 0.007 = 21.4 frames, so frame 21 still has an alpha of about 0.02 and
    // the next one is zero.
    for (int fading = 1; fading <= 21; ++fading) {
        Draw(typed);
        EXPECT_GT(typed.CursorAlpha(), 0) << fading;
        EXPECT_LT(typed.CursorAlpha(), last) << fading;
        EXPECT_NEAR(typed.CursorAlpha(), (0.15f - 0.007f * fading) / 0.15f, 1e-3f);
        last = typed.CursorAlpha();
    }
    Draw(typed);
    EXPECT_EQ(typed.CursorAlpha(), 0);
    EXPECT_EQ(typed.ShownLength(), 3u);
    // The display time counts from the first character: 0.75 s is frame 108.
    Draw(typed, 107 - 67);
    EXPECT_EQ(typed.ShownLength(), 3u);
    Draw(typed);
    EXPECT_EQ(typed.State(), 0);
    Draw(typed, 5);
    EXPECT_EQ(typed.ShownLength(), 0u);
    // A new text starts over.
    typed.SetText("NEXT");
    EXPECT_EQ(typed.State(), 1);
    EXPECT_EQ(typed.FinishedCount(), 0);
}

// The cursor is a block of half the font's cell and line, three pixels past
// the text's end and two below its top, drawn at the cursor's alpha.
TEST_F(HUDTickerTest, TheTypedCursorStandsPastTheTextEnd)
{
    m_engine.Push(E::D_All);
    m_engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
    m_engine.SetPixelState();
    qcHUDTypedText typed(0, 200);
    typed.SetText("ABC");
    // The text is complete at typing frame 15. The frame drawn next is number 16 at 112 ms, still
    // in the lit half of the blink; from frame 18 the cursor would be dark.
    Draw(typed, 143 + 15);
    ASSERT_EQ(typed.ShownLength(), 3u);
    m_device->Forget();
    Draw(typed);
    ASSERT_EQ(typed.CursorAlpha(), 1.0f);
    m_engine.Pop();
    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& drawn = m_device->Primitives();
    ASSERT_FALSE(drawn.empty());
    // "ABC" ends at 10 + 3 x 6; the block is (6 + 8) / 2 on a side, drawn
    // as whole pixels half a pixel beyond it.
    const KcRect<float> cursor = KBoundsOf(drawn.back());
    EXPECT_EQ(cursor.left, 31 - 0.5f);
    EXPECT_EQ(cursor.top, 22 - 0.5f);
    EXPECT_EQ(cursor.right, 38 + 0.5f);
    EXPECT_EQ(cursor.bottom, 29 + 0.5f);
    // The block has no texture, which tells it from the glyphs drawn before it.
    EXPECT_TRUE(drawn.back().m_texture.empty());
    EXPECT_EQ(drawn.back().m_vertices[0].m_state.m_alpha, 1.0f);
}

TEST_F(HUDTickerTest, TypedTextWithoutADisplayTimeStaysAndEmptyTextDrawsNothing)
{
    qcHUDTypedText typed(1, 300);
    typed.SetText("HOLD");
    // The 2000 frames after the wait are 14 seconds, far beyond the time needed to type four
    // characters and fade the cursor.
    Draw(typed, 143 + 2000);
    EXPECT_EQ(typed.ShownLength(), 4u);
    EXPECT_NE(typed.State(), 0);
    qcHUDTypedText empty(1, 300);
    empty.SetText("");
    Draw(empty, 300);
    // After 300 frames, or 2.1 seconds, the time is still zero: an empty text does not even start
    // its wait.
    EXPECT_EQ(empty.Time(), 0);
    EXPECT_EQ(empty.ShownLength(), 0u);
}

TEST_F(HUDTickerTest, ScrollingTextWaitsMovesThirtyPixelsASecondAndWraps)
{
    // Font 0 has 6-pixel cells: 20 characters are 120 pixels in a 50-pixel box.
    qcHUDScrollingText scrolling(0, 50);
    scrolling.SetText("ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(scrolling.TextWidth(), 120);
    // The wait starts only because the text is wider than its box; the short text at the end stays
    // in state 0.
    ASSERT_EQ(scrolling.State(), 1);
    Draw(scrolling, 142);
    EXPECT_EQ(scrolling.Offset(), 0);
    Draw(scrolling);
    EXPECT_EQ(scrolling.State(), 2);
    // Frame k of scrolling is floor(0.21 k) pixels left.
    Draw(scrolling, 50);
    EXPECT_EQ(scrolling.Offset(), 10);
    Draw(scrolling, 100);
    EXPECT_EQ(scrolling.Offset(), 31);
    // More than 120 pixels at frame 577 (0.21 x 576 = 120.96).
    Draw(scrolling, 576 - 150);
    // At frame 576 the whole offset is 120, not yet more than the text's width. Frame 577 gives
    // 121.17 and switches to the wrapping state.
    EXPECT_EQ(scrolling.State(), 2);
    Draw(scrolling);
    EXPECT_EQ(scrolling.State(), 3);
    // Entering from the right edge of the box and round again after 170 pixels.
    Draw(scrolling, 5);
    // Frames count anew from the switch: 0.21 x 5 gives 1 pixel, less the 50 of the box. A
    // negative offset puts the text's start to the right of the box's left edge.
    EXPECT_EQ(scrolling.Offset(), -49);
    Draw(scrolling, 410 - 5);
    EXPECT_EQ(scrolling.Offset(), 86 - 50);
    Draw(scrolling, 850 - 410);
    // One round is the text and the box together, 120 + 50 = 170 pixels. Frame 850 has moved 178,
    // so the text is 8 pixels into its second round, at -42.
    EXPECT_EQ(scrolling.Offset(), 178 % 170 - 50);

    qcHUDScrollingText fits(0, 50);
    fits.SetText("SHORT");
    Draw(fits, 400);
    EXPECT_EQ(fits.State(), 0);
    EXPECT_EQ(fits.Offset(), 0);
    // Five characters are 30 pixels, which fit in 50 but not in 12. Narrowing the box alone starts
    // the wait, without setting the text again.
    fits.SetWidth(12);
    EXPECT_EQ(fits.State(), 1);
}
}  // namespace
