// The flight reticle: its readouts and gauges, the target cues, the lead
// marker's running mean and the status icons, drawn by a HUD on the
// recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/core/CoreTesting.h"
#include "game/hud/HUDReticle.h"
#include "game/systems/Cannon.h"

// Forwards to the reticle's formatters, fractions, icons and lead samples, so the tests can check
// the arithmetic without drawing a frame. The text helpers return std::string copies, which stay
// valid whatever becomes of the formatter's result.
class qcHUDReticleTestAccess
{
public:
    typedef qcHUDReticle R;
    typedef KcGenericVector<float> tVector;

    static std::string Speed(float v) { return R::FormatSpeed(v).CString(); }
    static std::string Range(double r) { return R::FormatRange(r).CString(); }
    static float SpeedFraction(float v, float top) { return R::SpeedFraction(v, top); }
    static float LDSFraction(float s, float top) { return R::LDSFraction(s, top); }
    static bool IsOverspeed(float v, float top) { return R::IsOverspeed(v, top); }
    static bool IsNearCentre(float x, float y) { return R::IsNearCentre(x, y, true); }
    // The whole dots are returned and the fraction of the next one is written to `partial`.
    static unsigned Dots(float progress, float& partial) { return R::ProgressDots(progress, partial); }
    static R::sStatusIcon& Icon(R& reticle, unsigned i) { return reticle.m_icons[i]; }
    static void DrawIcons(const R& reticle) { reticle.DrawIcons(); }
    static void SampleLead(R& reticle, const tVector& offset) { reticle.SampleLead(offset); }
    static tVector LeadMarker(const R& reticle) { return reticle.LeadMarker(); }
};

namespace
{
typedef qcHUDReticleTestAccess ReticleAccess;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// Sprite numbers as the recorded primitives report them in m_sprite. The tests count these to tell
// which cues were drawn.
constexpr int sprite_reticle = 86;
constexpr int sprite_pointer = 35;
constexpr int sprite_hostile_cross = 89;
constexpr int sprite_dot = 20;

// A HUD of one reticle over a player ship with a top speed of 100 m/s.
class HUDReticleTest : public HUDTest
{
protected:
    HUDReticleTest()
    {
        KiSim::CreateCache();
        RemakeHUD({"qcHUDReticle"});
        m_ship->SetMaximumSpeed(tVector(100, 100, 100));
    }
    ~HUDReticleTest() override { KiSim::DestroyCache(); }

    // Unchecked like any static_cast: it relies on the reticle being the one element the HUD was
    // remade with, and on its being an overlay.
    qcHUDReticle& Reticle() { return *static_cast<qcHUDReticle*>(*HUD().Overlays().begin()); }

    // The primitives of one frame.
    std::vector<tPrimitive> Drawn()
    {
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }

    // The speed gauge's wedge: a triangle from the centre to 9 o'clock.
    static const tPrimitive* SpeedWedge(const std::vector<tPrimitive>& primitives)
    {
        for (const tPrimitive& p : primitives) {
            if (p.m_vertices.size() == 3 && p.m_vertices[1].m_x == -84.5f && p.m_vertices[1].m_y == 0.5f) {
                return &p;
            }
        }
        return nullptr;
    }

    // A hostile probe ahead whose aim point lies `pixels` right of the centre.
    qiSim* TargetAt(float pixels)
    {
        if (!m_target) {
            m_target = m_world.Add(MakeTarget(), tPosition(0, 0, 1000));
        }
        // The pinhole's scale, from a contact one metre off the axis.
        Contacts({ContactOf(*m_target, tVector(1, 0, 1000))}, m_target->ID());
        Frame();
        const float scale = HUD().Target().m_info.m_screen.x - 320;
        m_target->SetPosition(tPosition(pixels / scale, 0, 1000));
        Contacts({ContactOf(*m_target, tVector(pixels / scale, 0, 1000))}, m_target->ID());
        return m_target;
    }

    // A cannon as the current weapon, its bullets at the speed given, that
    // fires all round.
    void FitGun(float bullet_speed)
    {
        const KcString bullet = m_templates.WriteTemplate(
            "sims/lead_bullet", KcTemplateFolder::ClassSection("qcBullet") +
                                    "[Properties]\nspeed=" + std::to_string(bullet_speed) + "\nlifetime=2\nlength=4\n");
        const KcString cannon = m_templates.WriteTemplate(
            "sims/lead_cannon", KcTemplateFolder::ClassSection("qcCannon") + "[Properties]\nprojectile_template=" +
                                    std::string(bullet) + "\nhorizontal_fire_arc=360\nvertical_fire_arc=360\n");
        qcCannon* gun = dynamic_cast<qcCannon*>(KcSubsim::Create(cannon));
        ASSERT_NE(gun, nullptr);
        m_ship->AddSubsim(gun);
        gun->Connect(m_ship);
        m_ship->SetupSystems();
        Pilot().RecacheWeapons();
        ASSERT_EQ(Pilot().CurrentWeapon(), gun->ID());
    }

    qiSim* m_target = nullptr;
    KcTemplateFolder m_templates;
};
}  // namespace

// ---- Readouts and fractions ----

TEST(HUDReticleFormat, SpeedReadoutsAreSignedTruncatedAndClamped)
{
    // Truncation goes towards zero, so -3.9 reads -003 and not -004. The digits are padded to
    // three and held at 9999 either way, and NaN reads as zero.
    const struct
    {
        float m_speed;
        const char* m_text;
    } cases[] = {{12345, "+9999m/s"}, {-3, "-003m/s"},      {0, "+000m/s"},
                 {-3.9f, "-003m/s"},  {-1e30f, "-9999m/s"}, {std::numeric_limits<float>::quiet_NaN(), "+000m/s"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReticleAccess::Speed(c.m_speed), c.m_text) << c.m_speed;
    }
}

TEST(HUDReticleFormat, RangesInMetresKilometresAndGroupedKilometres)
{
    // The unit is chosen before rounding: 999.96 is still below 1000 and prints as 1000.0m, and
    // 999999 m prints as 1000.0km. From 1e6 m on the decimals go and the kilometres are grouped in
    // threes, with one, two or three digits in the leading group.
    const struct
    {
        double m_range;
        const char* m_text;
    } cases[] = {{0, "0.0m"},
                 {999.96, "1000.0m"},
                 {1000, "1.0km"},
                 {999999, "1000.0km"},
                 {1e6, "1,000km"},
                 {2.5e9, "2,500,000km"},
                 {123456789e3, "123,456,789km"},
                 {12345678e3, "12,345,678km"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReticleAccess::Range(c.m_range), c.m_text) << c.m_range;
    }
}

TEST(HUDReticleFormat, GaugeFractionsHaveNoScaleWithoutATopSpeed)
{
    EXPECT_FLOAT_EQ(ReticleAccess::SpeedFraction(50, 100), 0.5f);
    // The fraction is signed and limited to one full scale: -300 of 100 would be -3 and is held at
    // -1.
    EXPECT_FLOAT_EQ(ReticleAccess::SpeedFraction(-300, 100), -1);
    EXPECT_EQ(ReticleAccess::SpeedFraction(50, 0), 0) << "no division by a top speed of 0";
    EXPECT_EQ(ReticleAccess::SpeedFraction(50, -10), 0);
    EXPECT_FALSE(ReticleAccess::IsOverspeed(50, 0));
    EXPECT_FALSE(ReticleAccess::IsOverspeed(100 * 1.001001f, 100)) << "exactly the margin is not flashed";
    EXPECT_TRUE(ReticleAccess::IsOverspeed(100 * 1.0011f, 100));
    // The magnitude counts, so flying backwards too fast is overspeed as well.
    EXPECT_TRUE(ReticleAccess::IsOverspeed(-101, 100));

    // ln(s - 1000) / ln(m - 1000).
    EXPECT_NEAR(ReticleAccess::LDSFraction(1000 + 100, 1000 + 10000), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(ReticleAccess::LDSFraction(5000, 5000), 1);
    EXPECT_FLOAT_EQ(ReticleAccess::LDSFraction(1e9f, 5000), 1);
    // A top of 1001 makes the divisor ln 1 = 0, 1000.5 makes it negative, and from 1000 down there
    // is no logarithm at all. Each of these has to give 0, not infinity or NaN.
    for (const float top : {1001.0f, 1000.5f, 1000.0f, 0.0f, -5.0f}) {
        EXPECT_EQ(ReticleAccess::LDSFraction(1e6f, top), 0) << "no scale at a top speed of " << top;
    }
    // At 1000 and below the speed has no logarithm, and at 1000.5 the logarithm is negative. Both
    // end at an empty gauge, as does NaN.
    for (const float speed : {1000.0f, 1000.5f, 10.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(ReticleAccess::LDSFraction(speed, 1e6f), 0) << speed;
    }
}

TEST(HUDReticleFormat, ProgressRingsHaveWholeDotsAndAPartialOne)
{
    // A full ring has 24 dots: 0.51 * 24 = 12.24 gives 12 whole dots and a partial one of 0.24.
    // For 0.502 the remainder is 0.048, small enough to be dropped. Progress outside 0 to 1 is
    // held at the ends.
    const struct
    {
        float m_progress;
        unsigned m_dots;
        float m_partial;
    } cases[] = {{0.5f, 12, 0}, {0.51f, 12, 0.24f}, {0.502f, 12, 0}, {0, 0, 0}, {-1, 0, 0}, {1, 24, 0}, {3, 24, 0}};
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a call that left it unwritten would fail.
        float partial = -1;
        EXPECT_EQ(ReticleAccess::Dots(c.m_progress, partial), c.m_dots) << c.m_progress;
        EXPECT_NEAR(partial, c.m_partial, 1e-5f) << c.m_progress;
    }
}

// The limit is inclusive and applies to the distance, not to each axis: 52 and 52 are both below
// 73, yet the point lies about 73.5 pixels out.
TEST(HUDReticleFormat, NearTheCentreIsWithin73Pixels)
{
    EXPECT_TRUE(ReticleAccess::IsNearCentre(73, 0));
    EXPECT_TRUE(ReticleAccess::IsNearCentre(0, -73));
    EXPECT_FALSE(ReticleAccess::IsNearCentre(74, 0));
    EXPECT_FALSE(ReticleAccess::IsNearCentre(52, 52)) << "5408 > 5329";
}

// ---- Drawn ----

TEST_F(HUDReticleTest, TheSpeedReadoutFollowsTheForwardSpeed)
{
    const struct
    {
        float m_speed;
        const char* m_text;
    } cases[] = {{12345, "+9999m/s"}, {-3, "-003m/s"}, {0, "+000m/s"}};
    for (const auto& c : cases) {
        m_ship->SetVelocity(tVector(0, 0, c.m_speed));
        const std::vector<tPrimitive> drawn = Drawn();
        EXPECT_TRUE(Has(Texts(drawn), c.m_text)) << c.m_text;
        EXPECT_EQ(Count(Sprites(drawn), sprite_reticle), 1u);
    }
}

TEST_F(HUDReticleTest, OnlyASpeedBeyondTheMarginFlashesRed)
{
    const auto red_frames = [this](float speed) {
        m_ship->SetVelocity(tVector(0, 0, speed));
        unsigned red = 0;
        // Two flash periods.
        for (unsigned i = 0; i < 40; ++i) {
            const std::vector<tPrimitive> drawn = Drawn();
            const tPrimitive* wedge = SpeedWedge(drawn);
            // An ASSERT cannot be used in a lambda that returns a value, so a missing wedge is
            // reported here and then skipped by the test for null. The wedge points into `drawn`,
            // which is kept for the whole pass.
            EXPECT_NE(wedge, nullptr);
            if (wedge) {
                red += wedge->m_vertices[0].m_state.m_r == 1 && wedge->m_vertices[0].m_state.m_g == 0 ? 1 : 0;
            }
        }
        return red;
    };
    EXPECT_EQ(red_frames(100 * 1.001001f), 0u);
    EXPECT_EQ(red_frames(150), 20u);
}

TEST_F(HUDReticleTest, ANearTargetGetsTheCentreCrossAFartherOneTheEdgePointer)
{
    // The two places, 72.9 and 74 pixels, lie on either side of the 73-pixel limit. The cross is
    // drawn as four sprites and the pointer as one, and neither may appear together with the
    // other.
    TargetAt(72.9f);
    std::vector<sDrawnSprite> sprites = Sprites(Drawn());
    EXPECT_EQ(Count(sprites, sprite_hostile_cross), 4u);
    EXPECT_EQ(Count(sprites, sprite_pointer), 0u);

    TargetAt(74);
    sprites = Sprites(Drawn());
    EXPECT_EQ(Count(sprites, sprite_hostile_cross), 0u);
    ASSERT_EQ(Count(sprites, sprite_pointer), 1u);
    for (const sDrawnSprite& s : sprites) {
        if (s.m_sprite == sprite_pointer) {
            EXPECT_NEAR(s.m_x, 53, 1e-3f) << "53 pixels towards the target";
            EXPECT_NEAR(s.m_y, 0, 1e-3f);
        }
    }
    const std::vector<std::string> texts = Texts(Drawn());
    EXPECT_TRUE(Has(texts, "1.0km")) << testing::PrintToString(texts);
}

TEST_F(HUDReticleTest, ProgressRingsDrawTheirDots)
{
    // A frame runs first, and the icon's state is overwritten by hand afterwards. From then on the
    // icons are drawn directly, since another frame could set m_shown again, as the autopilot test
    // shows for the first four.
    Frame();
    qcHUDReticle::sStatusIcon& heat = ReticleAccess::Icon(Reticle(), 7);
    heat.m_shown = true;
    // Hides the other icons, so every dot counted below belongs to icon 7.
    for (unsigned i = 0; i < qcHUDReticle::icon_count; ++i) {
        ReticleAccess::Icon(Reticle(), i).m_shown = i == 7;
    }
    const struct
    {
        float m_progress;
        unsigned m_dots;
        float m_last_alpha;
    } cases[] = {{0.5f, 12, 1}, {0.51f, 13, 0.24f}};
    for (const auto& c : cases) {
        heat.m_progress = c.m_progress;
        m_device->Forget();
        // At full global alpha the recorded alpha is the dot's own, which lets the partial dot be
        // compared with 0.24.
        m_engine.SetGlobalAlpha(1);
        ReticleAccess::DrawIcons(Reticle());
        std::vector<sDrawnSprite> dots;
        for (const sDrawnSprite& s : Sprites(m_device->Primitives())) {
            if (s.m_sprite == sprite_dot) {
                dots.push_back(s);
            }
        }
        // Stops the test here if dots are missing, since back() and dots[6] below need them.
        ASSERT_EQ(dots.size(), c.m_dots) << c.m_progress;
        EXPECT_NEAR(dots.back().m_alpha, c.m_last_alpha, 1e-5f);
        // Clockwise from the top, 18 pixels round the icon.
        EXPECT_NEAR(dots[0].m_x, heat.m_x, 1e-3f);
        EXPECT_NEAR(dots[0].m_y, heat.m_y - 18, 1e-3f);
        EXPECT_NEAR(dots[6].m_x, heat.m_x + 18, 1e-3f);
        EXPECT_NEAR(dots[6].m_y, heat.m_y, 1e-3f);
    }
}

TEST_F(HUDReticleTest, TheAutopilotModeShowsOneIcon)
{
    qiSim* target = m_world.Add(MakeTarget(), tPosition(0, 0, 5000));
    Contacts({ContactOf(*target, tVector(0, 0, 5000))}, target->ID());
    Frame();
    const auto shown = [this] {
        std::vector<bool> icons;
        for (unsigned i = 0; i < 4; ++i) {
            icons.push_back(ReticleAccess::Icon(Reticle(), i).m_shown);
        }
        return icons;
    };
    EXPECT_EQ(shown(), std::vector<bool>(4, false)) << "mode 0 shows none";
    Pilot().SetAutopilot(qcPlayerPilot::AP_OrbitingTest);
    // Confirms that the pilot accepted the mode. Otherwise a refused autopilot would look like a
    // missing icon.
    ASSERT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_OrbitingTest);
    Frame();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    Pilot().RemoveAutopilot();
    Frame();
    EXPECT_EQ(shown(), std::vector<bool>(4, false));
}

TEST_F(HUDReticleTest, ALostLeadSlidesToTheCentreOverEightFrames)
{
    // Fills the whole window with one offset, so the mean starts at exactly that offset.
    for (unsigned i = 0; i < qcHUDReticle::lead_sample_count; ++i) {
        ReticleAccess::SampleLead(Reticle(), tVector(80, -40, 0));
    }
    EXPECT_FLOAT_EQ(ReticleAccess::LeadMarker(Reticle()).x, 80);
    EXPECT_FLOAT_EQ(ReticleAccess::LeadMarker(Reticle()).y, -40);
    for (unsigned k = 1; k <= qcHUDReticle::lead_sample_count; ++k) {
        // A zero sample pushes out one of the old ones: after 3 of them 5 of 8 remain, and x is 80
        // * 5 / 8 = 50.
        ReticleAccess::SampleLead(Reticle(), tVector(0, 0, 0));
        EXPECT_FLOAT_EQ(ReticleAccess::LeadMarker(Reticle()).x, 80.0f * static_cast<float>(8 - k) / 8) << k;
    }
    EXPECT_FLOAT_EQ(ReticleAccess::LeadMarker(Reticle()).y, 0);
}

TEST_F(HUDReticleTest, AnOpenMenuDrawsNothingAndKeepsTheTargetChangedFlag)
{
    TargetAt(10);
    // TargetAt() ends without a frame, so the new contact list is taken in here, before the flag
    // is set by hand.
    Frame();
    Reticle().SetTargetChanged(true, false);
    // The menu is given to the HUD for this test alone. The roots are set back to null at the end,
    // after the menu has been closed.
    qcHUDTestAccess::SetRoots(HUD(), new qcHUDSubMenu("root"), nullptr);
    HUD().OpenRootMenu();
    ASSERT_TRUE(HUD().IsMenuOpen());
    const std::vector<sDrawnSprite> sprites = Sprites(Drawn());
    EXPECT_EQ(Count(sprites, sprite_reticle), 0u);
    EXPECT_EQ(Count(sprites, sprite_hostile_cross), 0u);
    EXPECT_TRUE(Reticle().TargetChanged());
    HUD().CloseMenu();
    EXPECT_EQ(Count(Sprites(Drawn()), sprite_reticle), 1u);
    EXPECT_FALSE(Reticle().TargetChanged()) << "taken once the reticle draws";
    qcHUDTestAccess::SetRoots(HUD(), nullptr, nullptr);
}

TEST_F(HUDReticleTest, TheHullArcSweepsFromStraightDownTowardsStraightRight)
{
    // Collects the third corner of each triangle that starts at the gauge centre. The speed wedge
    // starts there too, but its second corner lies at x = -84.5 and is left out by the last
    // condition.
    const auto far_corners = [this] {
        std::vector<std::pair<float, float>> corners;
        for (const tPrimitive& p : Drawn()) {
            if (p.m_vertices.size() == 3 && p.m_vertices[0].m_x == 0.5f && p.m_vertices[0].m_y == 0.5f &&
                p.m_vertices[1].m_x > 0) {
                corners.emplace_back(p.m_vertices[2].m_x, p.m_vertices[2].m_y);
            }
        }
        return corners;
    };
    m_ship->SetHitPoints(25);
    std::vector<std::pair<float, float>> corners = far_corners();
    ASSERT_EQ(corners.size(), 1u);
    // A quarter of the hull sweeps a quarter of 90 degrees, 22.5, so the corner lies on the bottom
    // edge at 85.5 * 0.4142, about 35.4.
    EXPECT_NEAR(corners[0].first, 85.5f * std::tan(0.25f * 3.14159265f / 2), 1e-3f);
    EXPECT_FLOAT_EQ(corners[0].second, 85.5f);

    m_ship->SetHitPoints(75);
    corners = far_corners();
    ASSERT_EQ(corners.size(), 2u) << "past half the fan also covers the corner";
    EXPECT_FLOAT_EQ(corners[0].first, 85.5f);
    EXPECT_FLOAT_EQ(corners[0].second, 85.5f);
    EXPECT_FLOAT_EQ(corners[1].first, 85.5f);
    // Three quarters is 67.5 degrees, 22.5 past the corner. The end climbs the right edge by 85.5
    // * 0.4142 = 35.4 from the corner, to a y of about 50.1.
    EXPECT_NEAR(corners[1].second, 85.5f * (1 - std::tan(3.14159265f / 8)), 1e-3f);
}

TEST_F(HUDReticleTest, WithoutATargetNoTargetCueIsDrawn)
{
    TargetAt(100);
    // Shows that the pointer is there while the target is, so its absence below is due to the
    // emptied contact list.
    EXPECT_EQ(Count(Sprites(Drawn()), sprite_pointer), 1u);
    Contacts({}, 0);
    const std::vector<sDrawnSprite> sprites = Sprites(Drawn());
    EXPECT_EQ(Count(sprites, sprite_reticle), 1u);
    EXPECT_EQ(Count(sprites, sprite_pointer), 0u);
    EXPECT_EQ(Count(sprites, sprite_hostile_cross), 0u);
}

TEST_F(HUDReticleTest, TheLeadMarkerIsTheMeanOfTheLastEightSolutions)
{
    FitGun(1000);
    qiSim* target = TargetAt(40);
    Frame();
    // Ship and target are both at rest, so the solution lies on the target itself and its screen
    // offset is what the mean has to settle on.
    const float screen_x = HUD().Target().m_info.m_screen.x - 320;
    // The crosshair turns and moves by the transform: its place is read
    // from the mean it is drawn at.
    const auto cross_x = [this]() -> float {
        const unsigned pieces = Count(Sprites(Drawn()), 34);
        return pieces == 1 ? ReticleAccess::LeadMarker(Reticle()).x : std::numeric_limits<float>::quiet_NaN();
    };
    EXPECT_TRUE(std::isnan(cross_x())) << "a probe's sensor type takes no lead";

    target->SetSensorType(static_cast<qiSim::eSensorType>(1));
    std::vector<float> xs;
    for (unsigned k = 0; k < 10; ++k) {
        xs.push_back(cross_x());
    }
    // The window starts out full of zeros, so the marker approaches in eighths: for a solution at
    // 40 pixels the first frame gives 5, the second 10 and the eighth 40.
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_NEAR(xs[k], screen_x * static_cast<float>(k + 1) / 8, 1e-3f) << k;
    }
    EXPECT_NEAR(xs[9], xs[8], 1e-4f) << "settled on the solution";

    // Lost for eight frames, the mean has slid back to the centre.
    target->SetSensorType(qiSim::ST_Default);
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_TRUE(std::isnan(cross_x()));
    }
    target->SetSensorType(static_cast<qiSim::eSensorType>(1));
    // One eighth again, and not more, shows that no sample from before the loss is left in the
    // window.
    EXPECT_NEAR(cross_x(), screen_x / 8, 1e-3f);
}

TEST_F(HUDReticleTest, AGunWithoutMuzzleSpeedHasNoLead)
{
    FitGun(0);
    // The sensor type is one that takes a lead, so the missing muzzle speed is the only thing left
    // to prevent it.
    TargetAt(40)->SetSensorType(static_cast<qiSim::eSensorType>(1));
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(Count(Sprites(Drawn()), 34), 0u);
    }
    EXPECT_FLOAT_EQ(ReticleAccess::LeadMarker(Reticle()).x, 0);
}
