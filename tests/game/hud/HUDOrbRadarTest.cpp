// The orb radar: its orb, the header's count, stalks in and out to the
// contacts' ranges, and the target's blinking mark, drawn by a HUD on the
// recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cmath>
#include <vector>

#include "engine/resources/Config.h"
#include "engine/utils/NativeTime.h"
#include "game/core/CoreTesting.h"
#include "game/hud/HUDOrbRadar.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;
typedef qcHUDOrbRadar RadarHUD;

constexpr int sprite_blip = 5;
constexpr int sprite_mark = 6;
// The radar's viewport centre, in its own pixels.
constexpr float centre_x = 64;

class HUDOrbRadarTest : public HUDTest
{
protected:
    // Thick lines go off because ThinEnds counts vertices of line lists alone, so the orb has to
    // be drawn as one. The radar is the sole element of this HUD, which Radar() relies on.
    HUDOrbRadarTest()
    {
        KiSim::CreateCache();
        RemakeHUD({"qcHUDOrbRadar"});
        qcHUD::m_use_thick_lines = false;
    }
    // Puts back the static settings and removes the configuration key a test may have set. Both
    // outlive the fixture, so a value left behind would reach the tests that run after it.
    ~HUDOrbRadarTest() override
    {
        qcHUD::m_use_thick_lines = true;
        RadarHUD::m_use_thick_stalks = true;
        KcConfig::Instance().Remove("qcHUDOrbRadar", "use_thick_stalks");
        KiSim::DestroyCache();
    }

    // Takes the first block anchored top right and casts it unchecked. This holds as long as the
    // fixture makes no other element with that anchor.
    RadarHUD& Radar() { return *static_cast<RadarHUD*>(*HUD().Blocks(qiHUDBlockElement::A_TopRight).begin()); }
    // Runs one frame and returns what that frame alone drew. Without Forget the primitives of
    // earlier frames would be counted again.
    std::vector<tPrimitive> Drawn()
    {
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }
    // Line-list vertices in the colour given.
    static unsigned ThinEnds(const std::vector<tPrimitive>& primitives, const KcColour& colour)
    {
        // Counts vertices, not lines, so a single thin line adds two.
        unsigned n = 0;
        for (const tPrimitive& p : primitives) {
            for (const E::sVertex& v : p.m_vertices) {
                // Alpha is left out of the comparison, so a faded line still matches its colour.
                const bool match = std::fabs(v.m_state.m_r - colour.r) < 1e-6f &&
                                   std::fabs(v.m_state.m_g - colour.g) < 1e-6f &&
                                   std::fabs(v.m_state.m_b - colour.b) < 1e-6f;
                // The && binds tighter than the ?:, so a vertex adds one when its primitive is a
                // line list and its colour matches, and nothing otherwise.
                n += p.m_type == E::PT_LineList && match ? 1 : 0;
            }
        }
        return n;
    }
    // One primitive may hold several sprites, so the sprites are counted rather than the
    // primitives.
    static unsigned CountSprites(const std::vector<tPrimitive>& primitives, int sprite)
    {
        unsigned n = 0;
        for (const tPrimitive& p : primitives) {
            for (const sDrawnSprite& s : SpritesOf(p)) {
                n += s.m_sprite == sprite ? 1 : 0;
            }
        }
        return n;
    }
    qiSim* At(const tVector& at) { return m_world.Add(MakeTarget(), tPosition(at.x, at.y, at.z)); }
};
}  // namespace

// Points 0-15, 16-31 and 32-47 each form a circle of radius 1000, in steps of 22.5 degrees. Point
// 20 is step 4 of the second circle, a quarter turn from +y to +z; point 40 is step 8 of the
// third, half a turn from +x to -x.
TEST(HUDOrbRadarShape, ThreeGreatCirclesOfSixteenPoints)
{
    const RadarHUD radar;
    const struct
    {
        unsigned m_point;
        float m_x, m_y, m_z;
    } points[] = {{0, 1000, 0, 0},   {4, 0, 1000, 0},  {20, 0, 0, 1000},
                  {24, 0, -1000, 0}, {36, 0, 0, 1000}, {40, -1000, 0, 0}};
    for (const auto& p : points) {
        EXPECT_NEAR(radar.OrbPoint(p.m_point).x, p.m_x, 1e-3f) << p.m_point;
        EXPECT_NEAR(radar.OrbPoint(p.m_point).y, p.m_y, 1e-3f) << p.m_point;
        EXPECT_NEAR(radar.OrbPoint(p.m_point).z, p.m_z, 1e-3f) << p.m_point;
    }
    // A circle's last line runs back to that circle's own first point: 15 to 0, 31 to 16, 47 to
    // 32. Simply adding one would join 15 to 16 and tie two circles together.
    EXPECT_EQ(radar.OrbLine(15)[0], 15);
    EXPECT_EQ(radar.OrbLine(15)[1], 0);
    EXPECT_EQ(radar.OrbLine(31)[1], 16);
    EXPECT_EQ(radar.OrbLine(47)[1], 32);
    EXPECT_EQ(radar.OrbLine(32)[1], 33);
    EXPECT_EQ(radar.Anchor(), qiHUDBlockElement::A_TopRight);
    EXPECT_EQ(radar.Height(), 144);
}

TEST_F(HUDOrbRadarTest, NoContactsDrawTheOrbUnderTheNoContactsHeader)
{
    const auto drawn = Drawn();
    EXPECT_STREQ(Radar().Header().Text().CString(), K::StatusText(K::S_NoContacts).CString());
    // The orb's batch: the one with the amber circle.
    std::vector<tPrimitive> orb;
    // Each primitive is passed to ThinEnds on its own, so the batch can be picked out by its
    // colour whatever its place in the frame.
    for (const tPrimitive& p : drawn) {
        if (ThinEnds({p}, K::amber) > 0) {
            orb.push_back(p);
        }
    }
    ASSERT_EQ(orb.size(), 1u);
    // Three circles of 16 lines with two ends each make 96 vertices: 64 for the two circles in the
    // HUD's colour and 32 for the amber one.
    EXPECT_EQ(orb[0].m_vertices.size(), 96u);
    EXPECT_EQ(ThinEnds(orb, K::hud_colour), 64u) << "circles 0 and 1";
    EXPECT_EQ(ThinEnds(orb, K::amber), 32u) << "the horizontal circle";
    EXPECT_EQ(CountSprites(drawn, sprite_blip), 0u);
    EXPECT_TRUE(Radar().Stalks().Count() == 0);
}

TEST_F(HUDOrbRadarTest, StalksRunFromTheOrbToTheRangeCappedAtTwelveHundred)
{
    // The orb's radius stands for a range of 1000, so 500 gives a ratio of 0.5. A range of 100000
    // would give 100 but is held at 1.2, the same as 1200.
    const struct
    {
        float m_range;
        float m_ratio;
    } cases[] = {{500, 0.5f}, {100000, 1.2f}, {1200, 1.2f}, {1000, 1}};
    for (const auto& c : cases) {
        qiSim* contact = At(tVector(c.m_range, 0, 0));
        // Names just this pass's contact. The sims of earlier passes are still in the world, yet
        // the count of one below must hold on each pass.
        Contacts({ContactOf(*contact, tVector(c.m_range, 0, 0))}, 0);
        const auto drawn = Drawn();
        ASSERT_EQ(Radar().Stalks().Count(), 1u) << c.m_range;
        const RadarHUD::sStalk& stalk = Radar().Stalks()[0];
        // The ratio of ranges can be read from the screen because the contact lies straight across
        // the view: both ends of the stalk have the same depth, so perspective scales them alike.
        EXPECT_NEAR((stalk.m_blip.x - centre_x) / (stalk.m_surface.x - centre_x), c.m_ratio, 1e-3f) << c.m_range;
        // Orb point 0 lies at +x, just where a stalk towards +x meets the orb, so its projection
        // must be the stalk's surface end.
        EXPECT_NEAR(stalk.m_surface.x, Radar().Projected()[0].x, 1e-3f) << "on the orb";
        EXPECT_NEAR(stalk.m_blip.z, stalk.m_surface.z, 0.1f) << "across the view";
        EXPECT_EQ(CountSprites(drawn, sprite_blip), 1u);
    }
    // Ahead: the stalk runs along the view, away from the radar's eye.
    qiSim* ahead = At(tVector(0, 0, 500));
    Contacts({ContactOf(*ahead, tVector(0, 0, 500))}, 0);
    Frame();
    // The surface end lies 1000 ahead of the orb's centre and the blip 500, which leaves 500
    // between them with the surface the farther.
    EXPECT_NEAR(Radar().Stalks()[0].m_surface.z - Radar().Stalks()[0].m_blip.z, 500, 0.1f);
}

// A contact at zero distance has no direction for a stalk to take, so it gets neither stalk nor
// blip, though the header still counts it.
TEST_F(HUDOrbRadarTest, AContactWithNoRangeHasNoStalk)
{
    qiSim* here = At(tVector(0, 0, 0));
    Contacts({ContactOf(*here, tVector(0, 0, 0))}, 0);
    const auto drawn = Drawn();
    EXPECT_EQ(Radar().Stalks().Count(), 0u);
    EXPECT_EQ(CountSprites(drawn, sprite_blip), 0u);
    EXPECT_STREQ(Radar().Header().Text().CString(),
                 ("1 " + std::string(K::StatusText(K::S_Contact).CString())).c_str());
}

TEST_F(HUDOrbRadarTest, TheHeaderIsRebuiltOnlyWhenTheCountChanges)
{
    qiSim* a = At(tVector(100, 0, 0));
    qiSim* b = At(tVector(0, 100, 0));
    Contacts({ContactOf(*a, tVector(100, 0, 0)), ContactOf(*b, tVector(0, 100, 0))}, 0);
    Frames(3);
    EXPECT_STREQ(Radar().Header().Text().CString(),
                 ("2 " + std::string(K::StatusText(K::S_Contacts).CString())).c_str());
    // Three frames of typing are kept as the mark to compare with: a header that goes on typing
    // passes it in the next frame, while one just restarted has a single frame behind it and stays
    // below.
    const float typed = Radar().Header().Time();
    EXPECT_GT(typed, 0);
    // The same count with other contacts goes on typing.
    Contacts({ContactOf(*b, tVector(0, 100, 0)), ContactOf(*a, tVector(100, 0, 0))}, 0);
    Frame();
    EXPECT_GT(Radar().Header().Time(), typed);
    Contacts({ContactOf(*a, tVector(100, 0, 0))}, 0);
    Frame();
    EXPECT_LT(Radar().Header().Time(), typed) << "restarted for the new count";
}

TEST_F(HUDOrbRadarTest, StalksAreThinWhenTheClassSaysSoWhateverTheHUDDraws)
{
    qcHUD::m_use_thick_lines = true;
    qiSim* a = At(tVector(500, 0, 0));
    Contacts({ContactOf(*a, tVector(500, 0, 0))}, 0);
    Frame();
    ASSERT_EQ(HUD().Contacts().Count(), 1u);
    // Thick stalks do not come out as line lists, so no thin end in the contact's colour is found.
    EXPECT_EQ(ThinEnds(Drawn(), HUD().Contacts()[0].m_colour), 0u) << "thick by default";
    KcConfig::Instance().SetValue("qcHUDOrbRadar", "use_thick_stalks", false);
    // Reads the setting into the class's static member, so the radar already built changes its
    // stalks without the HUD being made again.
    RadarHUD::StaticClass()->LoadConfiguration();
    EXPECT_FALSE(RadarHUD::m_use_thick_stalks);
    // One stalk, two ends. The HUD's own thick lines are still on, so the class's setting alone
    // decides this.
    EXPECT_EQ(ThinEnds(Drawn(), HUD().Contacts()[0].m_colour), 2u);
}

TEST_F(HUDOrbRadarTest, TheTargetsMarkBlinksQuarterSecondsOnAndOff)
{
    qiSim* target = At(tVector(500, 0, 0));
    qiSim* other = At(tVector(0, 500, 0));
    Contacts({ContactOf(*target, tVector(500, 0, 0)), ContactOf(*other, tVector(0, 500, 0))}, target->ID());
    unsigned on = 0, off = 0;
    for (unsigned i = 0; i < 20; ++i) {
        const auto drawn = Drawn();
        // The factor 0.002 makes a cycle of 500 ms, lit in its second half: 300 ms gives 0.6 and
        // is lit, 600 ms gives 1.2, a fraction of 0.2, and is dark. The time is read after
        // drawing, so that it belongs to the frame just drawn.
        const double phase = KnTimeWin32::GameTime() * 0.002;
        const bool lit = phase - std::floor(phase) > 0.5;
        EXPECT_EQ(CountSprites(drawn, sprite_mark), lit ? 1u : 0u) << i;
        EXPECT_EQ(CountSprites(drawn, sprite_blip), 2u);
        (lit ? on : off) += 1;
    }
    // Makes sure the twenty frames saw both halves of the blink; otherwise the loop could pass
    // with a mark that never changes.
    EXPECT_GT(on, 0u);
    EXPECT_GT(off, 0u);
}

TEST_F(HUDOrbRadarTest, TheOrbTurnsWithTheView)
{
    qiSim* right = At(tVector(500, 0, 0));
    Contacts({ContactOf(*right, tVector(500, 0, 0))}, 0);
    Frame();
    ASSERT_EQ(Radar().Stalks().Count(), 1u);
    EXPECT_GT(Radar().Stalks()[0].m_blip.x, centre_x + 1) << "right of the orb's centre";
    // Looking along +x, the contact lies straight ahead.
    E::sCamera view;
    // A quarter turn: what lay to the right is now ahead, and the right vector turns along with it
    // to stay perpendicular.
    view.m_forward = tVector(1, 0, 0);
    view.m_right = tVector(0, 0, -1);
    // Gives the same view to the cameras from row 1 up, so the test need not know which of them
    // the director is using.
    for (unsigned row = 1; row < qcDirector::camera_count; ++row) {
        qcDirectorTestAccess::SetCamera(*qcDirector::Instance(), static_cast<qcDirector::eCamera>(row),
                                        new FixedCamera(view));
    }
    Frame();
    const RadarHUD::sStalk& stalk = Radar().Stalks()[0];
    EXPECT_NEAR(stalk.m_blip.x, centre_x, 1e-2f);
    EXPECT_NEAR(stalk.m_surface.x, centre_x, 1e-2f);
    EXPECT_NEAR(stalk.m_surface.z - stalk.m_blip.z, 500, 0.1f);
}
