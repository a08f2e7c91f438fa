// The reference grid: its spacing by speed, the lattice fixed in the system,
// the fade-in with speed and the LDS colour, drawn by a HUD on the
// recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cmath>
#include <vector>

#include "game/core/CoreTesting.h"
#include "game/hud/HUDReferenceGrid.h"
#include "game/systems/LDSDrive.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;
typedef qcHUDReferenceGrid GridHUD;

// Drawn() gathers nothing but PT_LineList primitives, so thick lines are switched off while the
// fixture lives. The switch is a static of qcHUD and would carry over into later tests, which is
// why the destructor sets it to true again.
class HUDReferenceGridTest : public HUDTest
{
protected:
    HUDReferenceGridTest()
    {
        KiSim::CreateCache();
        RemakeHUD({"qcHUDReferenceGrid"});
        qcHUD::m_use_thick_lines = false;
    }
    ~HUDReferenceGridTest() override
    {
        qcHUD::m_use_thick_lines = true;
        KiSim::DestroyCache();
    }

    // The cast is unchecked. It holds because the constructor remakes the HUD with the grid as its
    // one element, found among the underlays.
    GridHUD& Grid() { return *static_cast<GridHUD*>(*HUD().Underlays().begin()); }
    // Runs a whole frame first, then forgets what was recorded and renders the grid alone, so the
    // vertices returned come from that single Render() call. They come in pairs, two ends to a
    // visible streak.
    std::vector<E::sVertex> Drawn()
    {
        HUD().SetMode(4);
        Frame();
        HUD().SetMode(1);
        m_device->Forget();
        Grid().Render();
        std::vector<E::sVertex> ends;
        for (const tPrimitive& p : m_device->Primitives()) {
            if (p.m_type == E::PT_LineList) {
                ends.insert(ends.end(), p.m_vertices.begin(), p.m_vertices.end());
            }
        }
        return ends;
    }
    static KcColour ColourOf(const E::sVertex& v) { return KcColour(v.m_state.m_r, v.m_state.m_g, v.m_state.m_b); }
};
}  // namespace

TEST(HUDReferenceGridSpacing, TenfoldForEveryTenfoldSpeedWithinLimits)
{
    // The step up lies between 5011 and 5012, which fits 10^3.7 = 5011.87, and recurs a decade
    // higher: 60000 is past 50119 and gives 1e5. Below and above the range the spacing stays at
    // 1e3 and 1e10.
    const struct
    {
        float m_speed;
        double m_spacing;
    } cases[] = {{0.5f, 1e3},  {100, 1e3},  {5000, 1e3},    {5011, 1e3},   {5012, 1e4},  {6000, 1e4},
                 {60000, 1e5}, {5e9f, 1e9}, {5.1e9f, 1e10}, {1e12f, 1e10}, {3e38f, 1e10}};
    for (const auto& c : cases) {
        EXPECT_EQ(GridHUD::Spacing(c.m_speed), c.m_spacing) << c.m_speed;
    }
}

TEST(HUDReferenceGridSpacing, ThePointsStayAtFixedPlacesOfTheSystem)
{
    // Odd multiples of 500 m whatever the ship's position.
    for (const double position : {0.0, 300.0, 999.0, 1000.0, 1300.0, -300.0, -4700.0, 123456789.0}) {
        float offsets[GridHUD::side];
        GridHUD::Offsets(position, 1000, offsets);
        for (unsigned i = 0; i < GridHUD::side; ++i) {
            // Adding the position back gives the point's place in the system. From 1300 an offset
            // of 200 lands on 1500, which is 3 halves and so odd.
            const double at = position + offsets[i];
            const double halves = at / 500;
            EXPECT_NEAR(halves, std::round(halves), 1e-3) << position << " " << i;
            // fmod keeps the sign of its first argument, so without fabs a point at -1500 would
            // give -1 instead of 1.
            EXPECT_EQ(std::fmod(std::fabs(std::round(halves)), 2.0), 1) << position << " " << i;
            EXPECT_LE(std::fabs(offsets[i]), 5500) << position;
        }
        EXPECT_FLOAT_EQ(offsets[1] - offsets[0], 1000);
    }
    // Crossing a point on the way: the points ahead are the same ones, one
    // step nearer.
    float before[GridHUD::side], after[GridHUD::side];
    // The point at 500 is crossed between the two positions, yet index i must still name the same
    // point: the one at 1500 is 1100 ahead at first and 900 ahead afterwards.
    GridHUD::Offsets(400, 1000, before);
    GridHUD::Offsets(600, 1000, after);
    for (unsigned i = 0; i < GridHUD::side; ++i) {
        EXPECT_FLOAT_EQ(400 + before[i], 600 + after[i]);
    }
}

TEST_F(HUDReferenceGridTest, NothingAtRestAndFaintStreaksAtFiftyMetresASecond)
{
    EXPECT_TRUE(Drawn().empty());
    m_ship->SetVelocity(tVector(0, 0, 50));
    const auto ends = Drawn();
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.size(), 2 * Grid().VisibleCount());
    float brightest = 0;
    for (const E::sVertex& v : ends) {
        brightest = std::max(brightest, v.m_state.m_alpha);
        KExpectColour(ColourOf(v), K::amber);
    }
    // The depth cue runs from 0.35 at the eye to 0 at 5.5 spacings.
    float nearest = 1e9f;
    // Read before the next Drawn(), which renders the grid again at another speed. With the
    // nearest end at 550 the brightest alpha would be 0.35 * 0.9 = 0.315.
    for (unsigned i = 0; i < GridHUD::streak_count; ++i) {
        nearest = Grid().IsVisible(i) ? std::min(nearest, Grid().Streak(i).m_near.z) : nearest;
    }
    EXPECT_LE(brightest, 0.35f);
    EXPECT_NEAR(brightest, 0.35f * (1 - nearest / 5500), 1e-4f);
    m_ship->SetVelocity(tVector(0, 0, 1000));
    Drawn();
    EXPECT_GT(Grid().VisibleCount(), 0u);
}

TEST_F(HUDReferenceGridTest, StreaksPointBackAlongTheVelocityInFrontOfTheCamera)
{
    m_ship->SetVelocity(tVector(300, 0, 0));
    Drawn();
    // Without a visible streak the loop below would pass with nothing checked.
    ASSERT_GT(Grid().VisibleCount(), 0u);
    for (unsigned i = 0; i < GridHUD::streak_count; ++i) {
        if (!Grid().IsVisible(i)) {
            continue;
        }
        const GridHUD::sStreak& s = Grid().Streak(i);
        EXPECT_LE(s.m_near.z, s.m_far.z);
        EXPECT_GE(s.m_near.z, m_engine.NearClipPlane() + 1 - 1e-3f);
        EXPECT_LE(s.m_near.z, 5500);
        // Straight across the view at equal depth: the far end lies left.
        if (std::fabs(s.m_near.z - s.m_far.z) < 1e-3f) {
            EXPECT_LT(s.m_far.x, s.m_near.x) << i;
        }
    }
}

TEST_F(HUDReferenceGridTest, AShipDockedToACarrierInLDSDrawsInTheHUDColour)
{
    // The running drive sits on the carrier, not on the player's ship, so the HUD colour can
    // appear only if the grid looks at the root of the attachment.
    qcShip* carrier = m_world.Add(new qcShip(), tPosition(0, 0, 0));
    qcLDSDrive* drive = new qcLDSDrive();
    carrier->AddSubsim(drive);
    drive->SetState(qcLDSDrive::S_Running);
    carrier->AttachChild(m_ship, tVector(0, 0, 0), KiSim::tQuaternion());
    EXPECT_EQ(&GridHUD::RootShip(*m_ship), carrier);
    m_ship->SetVelocity(tVector(0, 0, 2000));
    const auto ends = Drawn();
    ASSERT_FALSE(ends.empty());
    KExpectColour(ColourOf(ends[0]), K::hud_colour);
    m_ship->DetachFromParent();
    EXPECT_EQ(&GridHUD::RootShip(*m_ship), m_ship);
    // The same ship, now its own root and without a drive, goes back to amber. at() throws on an
    // empty result where [] would read out of bounds.
    KExpectColour(ColourOf(Drawn().at(0)), K::amber);
    carrier->RemoveSubsim(drive);
    delete drive;
}
