// The front end's shady bars: how fast they grow, the sounds of growing and
// shrinking, where the falling glyph columns start, and what a bar draws.
#include "game/frontend/ShadyBar.h"
#include "FrontendTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/gui/Mouse.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/frontend/PlayerBaseScreen.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/RecordingSoundDevice.h"
#include "support/RunningGame.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// The three named bars are shared objects that outlive a test, so the fixture puts new ones in
// their place both before and after each test; otherwise a width, a falling column or a timer from
// one test would show in the next. The clock and the recording device are members, so both are in
// place before the constructor's body touches the viewport or the timer.
class ShadyBarTest : public ::testing::Test
{
protected:
    ShadyBarTest()
    {
        E::Instance().SetViewport(E::sViewport{0, 0, 640, 480}, false);
        KnTimeWin32::AppTimerStart();
        // A steady frame of 0.1 s once the smoothing has filled.
        for (int i = 0; i < 40; ++i) {
            // Forty steps are four seconds of test time; the growth test asserts that the delta
            // has then settled at 0.1 s, and the pixel counts in these tests rest on that.
            Step();
        }
        for (qcShadyBar* bar : {&qcShadyBar::Vertical(), &qcShadyBar::RHS(), &qcShadyBar::Horizontal()}) {
            *bar = qcShadyBar();
        }
    }
    ~ShadyBarTest() override
    {
        for (qcShadyBar* bar : {&qcShadyBar::Vertical(), &qcShadyBar::RHS(), &qcShadyBar::Horizontal()}) {
            *bar = qcShadyBar();
        }
        // One Destroy is enough because each test that calls Create ends with a single hold left.
        // In tests without a Create it is one too many, which the bars allow. It comes before the
        // sound device goes, as the bars' two sounds were made by that device.
        qcShadyBar::Destroy();
        KiSoundDevice::Destroy();
        KPurgeTestResources();
    }

    void Step()
    {
        // The clock counts milliseconds, so 100 is the 0.1 s frame. The delta changes only with
        // the Tick that follows, and rendering without a Step sees the same delta again.
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    std::vector<tPrimitive> Render(qcShadyBar& bar, bool glow = false)
    {
        // Forgetting first leaves only this drawing in the result. The second argument of Render
        // is the button, which only ShadyBarButtonTest asks for.
        m_device->Forget();
        bar.Render(glow, false);
        return m_device->Primitives();
    }

    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
};

TEST_F(ShadyBarTest, GrowsAndShrinksAtFifteenHundredPixelsASecondAndFadesAtTwo)
{
    qcShadyBar bar;
    bar.SetTargetWidth(400);
    bar.SetTargetHeight(100);
    // This sets the present opacity and not a goal: the bar climbs back to 1 by itself, which is
    // why it still counts as moving once its size is reached.
    bar.SetOpacity(0.0f);
    ASSERT_FLOAT_EQ(KnTimeWin32::AppDeltaTimeSeconds(), 0.1f);
    EXPECT_TRUE(bar.IsMoving());
    // One frame allows 1500 * 0.1 = 150 pixels. The width takes all of them on its way to 400,
    // while the height needs only 100 and stops there. The opacity gains 2 * 0.1 = 0.2.
    bar.Tick();
    EXPECT_EQ(bar.Width(), 150);
    EXPECT_EQ(bar.Height(), 100) << "never past the target";
    EXPECT_FLOAT_EQ(bar.Opacity(), 0.2f);
    // Two more frames would bring the width to 450, so it is held at 400; the opacity has had
    // three steps of 0.2.
    bar.Tick();
    bar.Tick();
    EXPECT_EQ(bar.Width(), 400);
    EXPECT_FLOAT_EQ(bar.Opacity(), 0.6f);
    bar.SetTargetWidth(350);
    // Shrinking needs 50 of the 150 pixels allowed and stops at 350. The opacity is at 0.8 after
    // this frame, so one more is needed before the bar rests.
    bar.Tick();
    EXPECT_EQ(bar.Width(), 350);
    EXPECT_TRUE(bar.IsMoving()) << "the opacity still climbs";
    bar.Tick();
    EXPECT_FLOAT_EQ(bar.Opacity(), 1.0f);
    EXPECT_FALSE(bar.IsMoving());
    EXPECT_FLOAT_EQ(bar.RightEdge(), 350.0f);
}

TEST_F(ShadyBarTest, WideningPlaysExpandNarrowingContractTheSameTargetNothing)
{
    // The device has to exist before Create, which asks it for the two sounds. They are told apart
    // by the order of the requests: expand first, contract second.
    ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    qcShadyBar::Create();
    const std::vector<KcRecordingSound*>& sounds = KcRecordingSoundDevice::Instance()->m_sounds;
    ASSERT_EQ(sounds.size(), 2u);
    KcRecordingSound& expand = *sounds[0];
    KcRecordingSound& contract = *sounds[1];
    EXPECT_EQ(expand.m_request, "sound:/audio/gui/expand");
    EXPECT_EQ(contract.m_request, "sound:/audio/gui/contract");
    qcShadyBar bar;
    // The logs are never cleared, so each row holds all that was played up to then. The bar is not
    // ticked and its width stays behind at 0: going from 120 to 30 plays contract because the new
    // target is compared with the old target, not with the width.
    const struct
    {
        int target;
        std::vector<std::string> expand, contract;
    } steps[] = {
        {120, {"play 0"}, {}}, {120, {"play 0"}, {}}, {30, {"play 0"}, {"play 0"}}, {30, {"play 0"}, {"play 0"}}};
    for (const auto& step : steps) {
        bar.SetTargetWidth(step.target);
        EXPECT_EQ(bar.TargetWidth(), step.target);
        EXPECT_EQ(expand.m_log, step.expand) << step.target;
        EXPECT_EQ(contract.m_log, step.contract) << step.target;
    }
}

// The column's offset r from the origin is drawn between 8 and the width less
// 24, then the column snaps down to a multiple of 16: an origin chosen next
// to a multiple of 16 shows at once whether r left its range.
TEST_F(ShadyBarTest, FlybysStartBetweenEightAndTheWidthLessTwentyFour)
{
    // Each width is tried with two origins, one for each end of the range. For width 40, origin 8
    // shows an r that is too low: 7 gives 15, which snaps to 0 and not 16. Origin -1 shows one
    // that is too high: 17 gives 16 and not 0. For width 10 the end at 10 - 24 = -14 lies below 8,
    // so the range runs from -14 to 8; r = -15 would snap to -16 at origin 14, and r = 9 to 16 at
    // origin 7.
    const struct
    {
        int width, origin;
        float lowest, highest;  // the snapped column x the range allows
    } cases[] = {
        {40, 8, 16, 16},  // r in 8..16: 16..24
        {40, -1, 0, 0},  // 7..15
        {10, 14, 0, 16},  // r in -14..8: 0..22
        {10, 7, -16, 0},  // -7..15
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            // Seeding and a new bar together make each round repeatable: the column's start
            // depends on the seed alone and not on the round before.
            KSRand(seed);
            qcShadyBar& bar = qcShadyBar::Vertical();
            bar = qcShadyBar();
            bar.SetOrigin(c.origin, 0);
            bar.SetWidth(c.width);
            bar.SetHeight(480);
            // The first column falls once the timer's first second has run.
            for (int frame = 0; frame < 11 && bar.Flyby(0).m_speed == 0.0f; ++frame) {
                // The clock stands still here, but each drawing counts the same 0.1 s delta.
                // Eleven drawings make 1.1 s, just over the second the timer needs. A speed of 0
                // marks a slot whose column has not started.
                Render(bar);
            }
            const qcShadyBar::sFlyby& flyby = bar.Flyby(0);
            ASSERT_NE(flyby.m_speed, 0.0f) << c.width;
            EXPECT_GE(flyby.m_x, c.lowest) << c.width << " at " << c.origin << ", seed " << seed;
            EXPECT_LE(flyby.m_x, c.highest) << c.width << " at " << c.origin << ", seed " << seed;
            EXPECT_GE(flyby.m_speed, 25.0f);
            EXPECT_LE(flyby.m_speed, 90.0f);
        }
    }
}

TEST_F(ShadyBarTest, ABarWithoutWidthHeightOrOpacityDrawsNothing)
{
    const struct
    {
        int width, height;
        float opacity;
    } cases[] = {{0, 480, 1.0f}, {100, 0, 1.0f}, {100, 480, 0.0f}, {100, 480, 1.0f}};
    for (const auto& c : cases) {
        qcShadyBar& bar = qcShadyBar::RHS();
        bar.SetOrigin(600, 0);
        bar.SetWidth(c.width);
        bar.SetHeight(c.height);
        bar.SetOpacity(c.opacity);
        // The last row has all three values and must draw, which shows that the empty results of
        // the others come from the value that is zero.
        const bool visible = c.width && c.height && c.opacity != 0.0f;
        EXPECT_EQ(Render(bar, true).empty(), !visible) << c.width << " " << c.height << " " << c.opacity;
    }
}

// As tall as the viewport, the bar draws its band, then only its side edges,
// each 8 pixels wide and bright on the border, then two detail layers.
TEST_F(ShadyBarTest, AFullHeightBandHasOnlyItsSideEdges)
{
    qcShadyBar& bar = qcShadyBar::RHS();
    bar.SetOrigin(625, 0);
    bar.SetWidth(100);
    bar.SetHeight(480);
    bar.SetOpacity(0.5f);
    const std::vector<tPrimitive> drawn = Render(bar);
    // Band, edges, detail: each run of one state is one triangle list.
    ASSERT_GE(drawn.size(), 3u);
    const size_t quads[3] = {1, 2, 2};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn[i].m_type, E::PT_TriangleList);
        // This has to be an assertion that stops the test, as the checks below index into these
        // vertices. A quad is two triangles, six vertices.
        ASSERT_EQ(drawn[i].m_vertices.size(), quads[i] * 6) << i;
        EXPECT_FLOAT_EQ(drawn[i].m_vertices[0].m_z, 0.1f);
        EXPECT_FALSE(drawn[i].m_fog);
    }
    EXPECT_EQ(drawn[0].m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(525, 0, 625, 480)) << "the right-hand bar grows leftwards";
    EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_alpha, 0.4f);
    EXPECT_EQ(drawn[1].m_blend, E::B_AlphaPlusOne);
    for (unsigned edge = 0; edge < 2; ++edge) {
        const std::vector<E::sVertex> strip(drawn[1].m_vertices.begin() + edge * 6,
                                            drawn[1].m_vertices.begin() + edge * 6 + 6);
        // The bounds of the whole list would run from 525 to 625 and say nothing of the edges, so
        // each quad is measured in a copy holding only its own six vertices: the left edge first,
        // then the right.
        KcRecordingGraphicsDevice::sPrimitive piece = drawn[1];
        piece.m_vertices = strip;
        EXPECT_EQ(KBoundsOf(piece), edge ? KcRect<float>(617, 0, 625, 480) : KcRect<float>(525, 0, 533, 480));
        for (const E::sVertex& v : strip) {
            const bool border = v.m_x == 525.0f || v.m_x == 625.0f;
            EXPECT_FLOAT_EQ(v.m_state.m_alpha, border ? 0.1f : 0.0f) << "bright on the border, gone inside";
        }
    }
    EXPECT_EQ(KBoundsOf(drawn[2]), KcRect<float>(525, 0, 625, 480)) << "detail, not a top edge";
    EXPECT_FLOAT_EQ(drawn[2].m_vertices[0].m_state.m_alpha, 0.05f);
}

// Each screen showing the bars holds their pictures: they go with the last
// holder, and a Destroy more than the Creates takes nothing from a later one.
TEST_F(ShadyBarTest, ThePicturesStayUntilTheirLastHolderLetsGo)
{
    qcShadyBar& bar = qcShadyBar::RHS();
    bar.SetOrigin(625, 0);
    bar.SetWidth(100);
    bar.SetHeight(480);
    // The holders after each row are 1, 2, 1, 0, 0 and 1. If the surplus Destroy in the fifth row
    // counted down to -1, the last Create would only reach 0 and the pictures would be missing.
    const struct
    {
        bool create;
        bool loaded;
    } steps[] = {{true, true}, {true, true}, {false, true}, {false, false}, {false, false}, {true, true}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].create ? qcShadyBar::Create() : qcShadyBar::Destroy();
        const std::vector<tPrimitive> drawn = Render(bar);
        // The texture's name is what tells. The detail quads themselves are no sign, since the
        // full-height test finds them without any Create.
        const bool detailed = std::any_of(drawn.begin(), drawn.end(), [](const tPrimitive& p) {
            return p.m_texture == "texture:/images/gui/bar_detail";
        });
        EXPECT_EQ(detailed, steps[i].loaded) << i;
    }
}

// A quad as the device drew it: its six vertices' floats, in the blend and
// texture of its list.
struct sDrawnQuad
{
    std::vector<float> m_floats;
    E::eBlend m_blend;
    std::string m_texture;

    // The comparison is exact, with no tolerance for the floats: both drawings have to come from
    // the same arithmetic.
    bool operator==(const sDrawnQuad&) const = default;
};

// The quads of the lists, in order, that lie left or right of x.
std::vector<sDrawnQuad> QuadsBeside(const std::vector<tPrimitive>& drawn, float x, bool left)
{
    std::vector<sDrawnQuad> quads;
    for (const tPrimitive& primitive : drawn) {
        EXPECT_EQ(primitive.m_type, E::PT_TriangleList);
        EXPECT_EQ(primitive.m_vertices.size() % 6, 0u);
        for (std::size_t first = 0; first + 6 <= primitive.m_vertices.size(); first += 6) {
            // The first vertex decides the side for the whole quad, so x has to lie where no quad
            // crosses it. An x beyond the right end of the viewport, asked for its left side,
            // gives every quad.
            if ((primitive.m_vertices[first].m_x < x) != left) {
                continue;
            }
            // Six vertices of nine floats each, 54 in all, are read as one run starting at the
            // first m_x. The 9 has to match the layout of sVertex; a field added there needs the
            // number changed here.
            const float* floats = &primitive.m_vertices[first].m_x;
            quads.push_back({std::vector<float>(floats, floats + 6 * 9), primitive.m_blend, primitive.m_texture});
        }
    }
    return quads;
}

// The band and edges a bar keeps from frame to frame follow every input
// they are made from: drawn again after one changed, the bar draws what a new
// bar with the changed inputs draws.
TEST_F(ShadyBarTest, ABarDrawnAgainAfterAChangeDrawsAsANewBarDoes)
{
    E& engine = E::Instance();
    const struct
    {
        const char* change;
        void (*apply)(qcShadyBar&);
    } cases[] = {
        {"nothing", [](qcShadyBar&) {}},
        {"width", [](qcShadyBar& bar) { bar.SetWidth(140); }},
        {"height", [](qcShadyBar& bar) { bar.SetHeight(300); }},
        {"origin", [](qcShadyBar& bar) { bar.SetOrigin(40, 20); }},
        {"opacity", [](qcShadyBar& bar) { bar.SetOpacity(0.25f); }},
        {"global alpha", [](qcShadyBar&) { E::Instance().SetGlobalAlpha(0.5f); }},
        {"viewport",
         [](qcShadyBar&) {
             E::Instance().SetViewport(E::sViewport{0, 0, 800, 600}, false);
         }},
    };
    for (const auto& c : cases) {
        // Every input is set again before the change is applied, so the kept bar and the new one
        // receive the same calls and differ only in what the kept one remembers.
        const auto place = [&c](qcShadyBar& bar, bool changed) {
            bar.SetOrigin(25, 0);
            bar.SetWidth(100);
            bar.SetHeight(480);
            bar.SetOpacity(0.5f);
            if (changed) {
                c.apply(bar);
            }
        };
        qcShadyBar kept;
        place(kept, false);
        // This drawing fills what the bar keeps. Without it the second drawing would be a first
        // one too, and the comparison would prove nothing.
        Render(kept);
        place(kept, true);
        const std::vector<tPrimitive> again = Render(kept);
        qcShadyBar fresh;
        place(fresh, true);
        const std::vector<tPrimitive> first = Render(fresh);
        // At least the band and the edges must be there, or two empty results would count as
        // equal.
        ASSERT_GE(again.size(), 2u) << c.change;
        EXPECT_EQ(QuadsBeside(again, 1000.0f, true), QuadsBeside(first, 1000.0f, true)) << c.change;
        // The global alpha and the viewport belong to the engine and not to the bar, so they are
        // put back before the next case, which is to differ in one input only.
        engine.SetGlobalAlpha(1.0f);
        engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
    }
}

// Two bars with pixels between them draw each layer of both as one list,
// each bar's quads in the order and state it draws them alone; bars that
// meet draw one after the other, as they do alone.
TEST_F(ShadyBarTest, APairApartSharesEachLayersListsAPairThatMeetsDrawsInTurn)
{
    qcShadyBar& left = qcShadyBar::Vertical();
    qcShadyBar& right = qcShadyBar::RHS();
    // The left bar covers 15 to 15 + width, the right one 625 - width to 625, so the gap is 610 -
    // 2 * width. At 304 the bars end at 319 and begin at 321, two pixels apart; at 305 both
    // borders are at 320 and the bars meet; at 320 they overlap.
    const struct
    {
        int width;
        bool apart;
    } cases[] = {{100, true}, {304, true}, {305, false}, {320, false}};
    for (const auto& c : cases) {
        KSRand(7);
        for (qcShadyBar* bar : {&left, &right}) {
            *bar = qcShadyBar();
            bar->SetWidth(c.width);
            bar->SetHeight(400);
            bar->SetOpacity(0.75f);
        }
        left.SetOrigin(15, 0);
        right.SetOrigin(625, 0);
        // Columns fall for a few seconds.
        for (int frame = 0; frame < 80; ++frame) {
            Step();
            left.Render(true, false);
            right.Render(true, false);
        }
        // Drawing moves the columns on and uses up random numbers. Both runs therefore start from
        // these copies and from the same seed, with no Step between them, so that only the way of
        // drawing differs.
        const qcShadyBar saved[2] = {left, right};
        m_device->Forget();
        KSRand(11);
        left.Render(true, false);
        right.Render(true, false);
        const std::vector<tPrimitive> alone = m_device->Primitives();
        left = saved[0];
        right = saved[1];
        m_device->Forget();
        KSRand(11);
        qcShadyBar::RenderPair(left, right, true, false);
        const std::vector<tPrimitive> paired = m_device->Primitives();
        for (const qcShadyBar& bar : saved) {
            // Each bar needs a column in the air, or the comparison below would leave the columns'
            // layer untested.
            bool falling = false;
            for (unsigned slot = 0; slot < qcShadyBar::flyby_count; ++slot) {
                falling = falling || bar.Flyby(slot).m_height != 0.0f;
            }
            EXPECT_TRUE(falling) << c.width << ": columns are drawn";
        }
        if (!c.apart) {
            EXPECT_EQ(paired.size(), alone.size()) << c.width;
            EXPECT_EQ(QuadsBeside(paired, 1000.0f, true), QuadsBeside(alone, 1000.0f, true)) << c.width;
            continue;
        }
        EXPECT_LE(paired.size(), 4u) << c.width << ": band, edges, detail and columns";
        // With four lists for the pair, the bars alone must have taken at least seven.
        EXPECT_GE(alone.size(), 2 * paired.size() - 1) << c.width;
        for (const bool side : {true, false}) {
            // At both widths that are apart, 320 lies in the gap, so each side holds the quads of
            // one bar. Their order is compared within a bar, as the shared lists mix the two.
            EXPECT_EQ(QuadsBeside(paired, 320.0f, side), QuadsBeside(alone, 320.0f, side)) << c.width << " " << side;
        }
    }
}

// The pointer through the scripted mouse: a scheme maps its axes and buttons
// onto the pointer's six commands.
class ShadyBarButtonTest : public ShadyBarTest
{
protected:
    ShadyBarButtonTest()
    {
        m_folder.Enter();
        KcResourceManager::Instance().Initialise();
        // The scheme has to be on disk before LoadScheme reads it further down, and the dioramas'
        // files and settings before the base screen is set.
        m_folder.Write("configs/pointer.ini",
                       "[PointerX]\r\nMouse , MouseAbsXAxis\r\n[PointerY]\r\nMouse , MouseAbsYAxis\r\n"
                       "[PointerZ]\r\nMouse , MouseZAxis\r\n[PointerButton1]\r\nMouse , MouseButton1\r\n"
                       "[PointerButton2]\r\nMouse , MouseButton2\r\n[PointerButton3]\r\nMouse , MouseButton3\r\n");
        WriteTwoDioramas();
        KcScriptGlobal& globals = KcScriptGlobal::Instance();
        globals.Create("GUI_backbutton_left", KtQuillValue::FromInt(10), KcScriptGlobal::global_int,
                       KcScriptGlobal::access_writable);
        globals.Create("GUI_backbutton_rise", KtQuillValue::FromInt(100), KcScriptGlobal::global_int,
                       KcScriptGlobal::access_writable);
        // Create makes the application of the class named here, so the name has to be set first;
        // KcRunningGame::Instance is used right after.
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
        qcShadyBar::Create();
        m_p_input = KcScriptedInputDevice::Create();
        EXPECT_TRUE(KcInputMapper::Instance().LoadScheme("configs/pointer.ini"));
        EXPECT_NE(KcMouse::Create(), nullptr);
        KcRunningGame::Instance().SetScreen("qcSPPlayerBaseScreen");
        // A screen that was set is used only after a Tick; the end of the button test does the
        // same with the pause screen.
        KcRunningGame::Instance().Tick();
        qcShadyBar& bar = qcShadyBar::Vertical();
        bar.SetOrigin(15, 0);
        bar.SetWidth(200);
        bar.SetHeight(480);
    }
    ~ShadyBarButtonTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KcScriptGlobal::Instance().Destroy("GUI_backbutton_left");
        KcScriptGlobal::Instance().Destroy("GUI_backbutton_rise");
        KcScriptGlobal::Instance().Destroy("base_rooms_open");
        KcConfig::Instance().RemoveSection("qcSPPlayerBaseScreen");
        // These are statics and outlive the screen and the application, so they are emptied by
        // hand, like the script globals and the settings above.
        qcSPPlayerBaseScreen::m_main_bay_url = qcSPPlayerBaseScreen::m_office_interior_url = KcString();
        qcSPPlayerBaseScreen::m_dioramas_global = KcString();
        KcMouse::Destroy();
        KiInputDevice::Destroy();
    }
    // A base with two dioramas open, the first two of its five.
    void WriteTwoDioramas()
    {
        // One scene with a single light serves both dioramas: the test tells them apart only by
        // the names that the text file gives their keys.
        KcLWSWriter scene;
        scene.AddLight("Lamp");
        m_folder.Write("dioramas/bay.lws", scene.Text());
        m_folder.Write("dioramas/office.lws", scene.Text());
        m_folder.Write("text/dioramas.csv", "diorama_main_bay,Main bay,\r\ndiorama_office_interior,Office,\r\n");
        KcConfig& config = KcConfig::Instance();
        config.SetValue("qcSPPlayerBaseScreen", "main_bay_url", "lws:/dioramas/bay");
        config.SetValue("qcSPPlayerBaseScreen", "office_interior_url", "lws:/dioramas/office");
        config.SetValue("qcSPPlayerBaseScreen", "dioramas_global", "base_rooms_open");
        KcScriptGlobal::Instance().Create("base_rooms_open", KtQuillValue::FromInt(1), KcScriptGlobal::global_int,
                                          KcScriptGlobal::access_writable);
    }
    // Moves the pointer, sets its button and draws the bar with its button.
    std::vector<tPrimitive> Pointer(int x, int y, bool held)
    {
        const unsigned mouse = KiInputDevice::device_mouse;
        // Inputs 3 and 4 take the pointer's position and 5 its first button. The device is updated
        // before the mapper and the mapper before the drawing, so that the bar sees this very
        // position. The drawing itself handles the click, with no Tick of the game, so a click
        // takes two calls: one held, one released.
        m_p_input->Frame().Set(mouse, 3, x).Set(mouse, 4, y).Set(mouse, 5, held ? 1 : 0);
        KiInputDevice::Instance()->Update();
        KcInputMapper::Instance().Update();
        m_device->Forget();
        qcShadyBar::Vertical().Render(false, true);
        return m_device->Primitives();
    }
    static std::string Label(const std::vector<tPrimitive>& drawn)
    {
        // The first list with a font's texture is taken as the label; an empty string means that
        // no text was drawn.
        for (const tPrimitive& primitive : drawn) {
            if (primitive.m_texture.rfind("texture:/fonts/", 0) == 0) {
                return KDecodeText(primitive);
            }
        }
        return "";
    }
    static const KcString& Diorama() { return qcSPPlayerBaseScreen::Instance()->CurrentDioramaName(); }

    KcTempFolder m_folder;
    // Not owned here: the destructor frees the device through KiInputDevice::Destroy.
    KcScriptedInputDevice* m_p_input = nullptr;
};

// With the bar at x 15, "left" 10 and "rise" 100 the icon sits at (24, 416)
// and the label's box at (66, 416), 160 by 19.
TEST_F(ShadyBarButtonTest, TheBaseButtonNamesTheDioramaAndAClickMovesOnOnlyWhenReleasedOnIt)
{
    std::vector<tPrimitive> drawn = Pointer(100, 420, false);
    EXPECT_EQ(Label(drawn), "Main bay");
    // Icon and frame come from the same texture and are told apart by size: one quad of 6 vertices
    // against eight quads with 48.
    const auto icon = std::find_if(drawn.begin(), drawn.end(), [](const tPrimitive& p) {
        return p.m_texture == "texture:/images/gui/gui" && p.m_vertices.size() == 6;
    });
    ASSERT_NE(icon, drawn.end());
    EXPECT_EQ(KBoundsOf(*icon), KcRect<float>(24, 416, 43, 435));
    const auto frame = std::find_if(drawn.begin(), drawn.end(), [](const tPrimitive& p) {
        return p.m_texture == "texture:/images/gui/gui" && p.m_vertices.size() == 8 * 6;
    });
    ASSERT_NE(frame, drawn.end()) << "the label's frame, eight pieces";
    const KcRect<float> box = KBoundsOf(*frame);
    EXPECT_FLOAT_EQ(box.left, 66.0f);
    EXPECT_FLOAT_EQ(box.top, 416.0f);
    EXPECT_NEAR(box.right, 226.0f, 1.0f);
    EXPECT_NEAR(box.bottom, 435.0f, 1.0f);

    Pointer(100, 420, true);
    Pointer(300, 300, false);
    EXPECT_EQ(Diorama(), "Main bay") << "pressed on the label, released off it";
    // Here the button goes down off the label and is carried onto it. The release there still
    // counts, so the place of the release decides, not that of the press.
    Pointer(300, 300, true);
    Pointer(100, 420, true);
    EXPECT_EQ(Diorama(), "Main bay") << "not until released";
    Pointer(100, 420, false);
    EXPECT_EQ(Diorama(), "Office");
    Pointer(100, 420, true);
    Pointer(100, 420, false);
    EXPECT_EQ(Diorama(), "Main bay") << "round the loaded dioramas";

    // Anywhere but on the base there is no button.
    KcRunningGame::Instance().SetScreen("qcPauseScreen");
    // The bar is still drawn with its button asked for; the label is missing because the screen is
    // no longer the base.
    KcRunningGame::Instance().Tick();
    EXPECT_EQ(Label(Pointer(100, 420, false)), "");
}
}  // namespace
