// The engineering panel: the TRI balance and its followers, the marker on
// the triangle, the systems line and its switch, the column of the shown
// system and the reactor's output, driven by menu commands and held
// directions of a HUD on the recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/InputMessages.h"
#include "game/hud/HUDEngineering.h"
#include "game/hud/HUDMenu.h"
#include "game/systems/Capacitor.h"
#include "game/systems/Reactor.h"

namespace
{
typedef qcHUDEngineering G;
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

constexpr float third = 1.0f / 3;
// The time the tests reckon for one Frame(). It sets nothing: the expected steps hold only while
// the fixture's frame lasts as long.
constexpr float frame_seconds = 0.07f;

void ExpectTRI(const float* actual, float a, float b, float c, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual[0], a, tolerance);
    EXPECT_NEAR(actual[1], b, tolerance);
    EXPECT_NEAR(actual[2], c, tolerance);
}

// Gathers the balance, which is static to the ship systems, into one static array. The next call
// overwrites it, so a pointer kept from an earlier call shows the newer values.
const float* TRI()
{
    static float tri[3];
    for (unsigned k = 0; k < 3; ++k) {
        tri[k] = qiShipSystem::TRIPosition(static_cast<qiShipSystem::eType>(k));
    }
    return tri;
}

TEST(HUDEngineeringBalance, ShiftingMovesOneComponentAndSharesTheChangeAmongTheOthers)
{
    struct sCase
    {
        float m_from[3];
        unsigned m_k;
        bool m_up;
        float m_rate;
        // The three parts sum to 1 before and after. First case: component 0 gains 0.4, and the
        // others, 0.2 and 0.6, lose it 1 to 3, giving 0.1 and 0.3. Fourth case: a rate of 1 is cut
        // to the 0.5 that component 1 has, so each other gains 0.25.
        float m_to[3];
    } cases[] = {
        // Up: the others lose in proportion to their size.
        {{0.2f, 0.2f, 0.6f}, 0, true, 0.4f, {0.6f, 0.1f, 0.3f}},
        {{0.2f, 0.2f, 0.6f}, 2, true, 1, {0, 0, 1}},
        // Down: each of the others gains half.
        {{0.6f, 0.1f, 0.3f}, 0, false, 0.4f, {0.2f, 0.3f, 0.5f}},
        {{0.2f, 0.5f, 0.3f}, 1, false, 1, {0.45f, 0, 0.55f}},
        // At the ends nothing moves, and nothing divides by zero.
        {{0, 0.5f, 0.5f}, 0, false, 0.1f, {0, 0.5f, 0.5f}},
        {{1, 0, 0}, 0, true, 0.1f, {1, 0, 0}},
    };
    for (const sCase& c : cases) {
        // ShiftTRI changes the array in place, so it works on a copy of the case.
        float tri[3] = {c.m_from[0], c.m_from[1], c.m_from[2]};
        G::ShiftTRI(tri, c.m_k, c.m_up, c.m_rate);
        SCOPED_TRACE(std::to_string(c.m_k) + (c.m_up ? " up" : " down"));
        ExpectTRI(tri, c.m_to[0], c.m_to[1], c.m_to[2]);
    }
}

TEST(HUDEngineeringBalance, TheTriangleCornersLieWhereThePanelDrawsThem)
{
    // Pure component 0 lies at the bottom, midway between the other two: (293.75 + 405.95) / 2 =
    // 349.85. Components 1 and 2 are the upper left and upper right corners. The point goes
    // through both conversions, first into the triangle's coordinates and then to the screen.
    const struct
    {
        float m_tri[3];
        float m_x;
        float m_y;
    } corners[] = {{{1, 0, 0}, 349.85f, 313.49f}, {{0, 1, 0}, 293.75f, 210.60f}, {{0, 0, 1}, 405.95f, 210.60f}};
    for (const auto& corner : corners) {
        float x = 0, y = 0, sx = 0, sy = 0;
        G::TrianglePoint(corner.m_tri, x, y);
        G::ScreenPoint(x, y, sx, sy);
        EXPECT_NEAR(sx, corner.m_x, 0.01f);
        EXPECT_NEAR(sy, corner.m_y, 0.01f);
    }
}

// A HUD with the engineering panel over a ship of a plain subsim, a
// capacitor and a reactor, the panel entered through a panel node.
class HUDEngineeringTest : public HUDTest
{
protected:
    HUDEngineeringTest()
    {
        RemakeHUD({"qcHUDEngineering"});
        m_plain = new KcSubsim();
        // The order matters: the plain subsim goes in first so that it is the first entry of the
        // systems line, which the stepping test relies on.
        m_ship->AddSubsim(m_plain);
        m_capacitor = new qcCapacitor();
        m_ship->AddSubsim(m_capacitor);
        m_reactor = new qcReactor();
        m_ship->AddSubsim(m_reactor);
        m_ship->SetupSystems();
        // The balance is static, not the ship's own, so it is set evenly here and put back in the
        // destructor; otherwise one test's balance would reach the next.
        qiShipSystem::SetTRIPosition(third, third, third);
    }
    ~HUDEngineeringTest() override
    {
        // The menu is closed and the HUD's roots are cleared before the fixture lets go of its
        // node.
        HUD().CloseMenu();
        qcHUDTestAccess::SetRoots(HUD(), nullptr, nullptr);
        m_node = nullptr;
        qiShipSystem::SetTRIPosition(third, third, third);
    }

    // The cast holds because the HUD was remade with this one panel class, which makes it the
    // first menu element.
    G& Panel() { return *static_cast<G*>(*HUD().MenuElements().begin()); }

    void Enter()
    {
        // The node and its root are made on the first call only; later calls enter the same node
        // again, which is how the tests reopen the panel.
        if (!m_node) {
            m_node = KcPtr<qcHUDMenuPanel>(new qcHUDMenuPanel(Panel()));
            qcHUDSubMenu* root = new qcHUDSubMenu("root");
            root->SetNeighbour(qcHUD::CMD_MenuUp, m_node.Get());
            qcHUDTestAccess::SetRoots(HUD(), root, nullptr);
        }
        m_node->Enter();
        // A failed ASSERT leaves only this function, and the calling test carries on.
        ASSERT_EQ(HUD().OpenPanel(), &Panel());
    }
    // The panel's line moved down by the steps, wrapping from 5 to 0.
    void Down(unsigned steps)
    {
        for (unsigned i = 0; i < steps; ++i) {
            HUD().MenuInput(qcHUD::CMD_MenuDown);
        }
    }
    // Unlike MenuInput(), which gives a single command, a held direction keeps acting on each
    // frame until Release() sends the matching message.
    void Hold(unsigned direction) { HUD().OnMessage(KcPtr<KmBase>(new KmInputButton(direction, 1))); }
    void Release(unsigned direction) { HUD().OnMessage(KcPtr<KmBase>(new KmInputButton(direction, 2))); }
    // Records exactly one fresh frame. That frame also advances the HUD, so a held direction moves
    // on by a step with each call.
    std::vector<tPrimitive> Drawn()
    {
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }
    // Counts sprites and not primitives, as one primitive can carry several.
    static unsigned Count(const std::vector<tPrimitive>& primitives, int sprite)
    {
        unsigned n = 0;
        for (const tPrimitive& p : primitives) {
            for (const sDrawnSprite& s : SpritesOf(p)) {
                n += s.m_sprite == sprite ? 1 : 0;
            }
        }
        return n;
    }

    KcSubsim* m_plain = nullptr;
    qcCapacitor* m_capacitor = nullptr;
    qcReactor* m_reactor = nullptr;
    KcPtr<qcHUDMenuPanel> m_node;
};

TEST_F(HUDEngineeringTest, HoldingRightOrLeftOnATRILineDrivesItsComponentToAnEnd)
{
    qiShipSystem::SetTRIPosition(0.2f, 0.2f, 0.6f);
    Enter();
    // The panel opens on the reactor line; one step down is the systems line and the second the
    // first TRI line.
    Down(2);
    ASSERT_EQ(Panel().Line(), G::L_FirstTRI);
    Hold(qcHUD::CMD_MenuRight);
    Frame();
    // A step is 0.35 x 0.07 = 0.0245. The others hold 0.2 and 0.6, so they give up a quarter and
    // three quarters of it.
    const float step = 0.35f * frame_seconds;
    ExpectTRI(TRI(), 0.2f + step, 0.2f - step / 4, 0.6f - 3 * step / 4);
    // The remaining 0.7755 takes 32 steps of 0.0245; the frames beyond that show that the value
    // stays at the end.
    Frames(40);
    ExpectTRI(TRI(), 1, 0, 0);
    Release(qcHUD::CMD_MenuRight);

    // Goes down one line, up two and down two, ending one below the first TRI line, so moving up
    // is covered as well.
    Down(1);
    HUD().MenuInput(qcHUD::CMD_MenuUp);
    HUD().MenuInput(qcHUD::CMD_MenuUp);
    Down(2);
    ASSERT_EQ(Panel().Line(), G::L_FirstTRI + 1);
    Hold(qcHUD::CMD_MenuRight);
    Frames(60);
    Release(qcHUD::CMD_MenuRight);
    ExpectTRI(TRI(), 0, 1, 0);
    Hold(qcHUD::CMD_MenuLeft);
    Frame();
    // Going down, the loss is split evenly whatever the others hold, here 0.01225 each from 0.
    ExpectTRI(TRI(), step / 2, 1 - step, step / 2);
    Frames(60);
    ExpectTRI(TRI(), 0.5f, 0, 0.5f);
    Release(qcHUD::CMD_MenuLeft);
}

TEST_F(HUDEngineeringTest, ResetBalancesTheTRIAndTheShownValuesAndMarkerFollowAtTheirRates)
{
    qiShipSystem::SetTRIPosition(1, 0, 0);
    Enter();
    Frame();
    ExpectTRI(Panel().TRIShown(), 1, 0, 0);
    // The panel's first frame puts the marker straight on the balance's corner; it does not travel
    // there from some starting point.
    float last[2] = {Panel().Marker()[0], Panel().Marker()[1]};
    float x = 0, y = 0;
    G::TrianglePoint({1, 0, 0}, x, y);
    EXPECT_FLOAT_EQ(last[0], x) << "placed at once";
    EXPECT_FLOAT_EQ(last[1], y);

    HUD().MenuInput(qcHUD::CMD_MenuUp);
    ASSERT_EQ(Panel().Line(), G::L_ResetTRI);
    HUD().MenuInput(qcHUD::CMD_MenuSelect);
    ExpectTRI(TRI(), third, third, third);
    Frame();
    // The whole distance is 4/3, component 0 half of it.
    const float slow = 0.15f * frame_seconds, fast = 0.8f * frame_seconds;
    ExpectTRI(Panel().TRIShown(), 1 - slow / 2, slow / 4, slow / 4);
    ExpectTRI(Panel().TRIFast(), 1 - fast / 2, fast / 4, fast / 4);
    // The fast values need 24 frames for 4/3. The slow ones have covered only about 0.64 by now,
    // so they are not checked for arrival.
    Frames(60);
    ExpectTRI(Panel().TRIFast(), third, third, third);

    // Reopened on another balance, the gauges start there; the marker
    // makes its way at its own speed.
    HUD().OpenMenu(nullptr);
    qiShipSystem::SetTRIPosition(0, 1, 0);
    Enter();
    // Read before any frame of the reopened panel, so this is where the marker stood when the menu
    // closed.
    last[0] = Panel().Marker()[0];
    last[1] = Panel().Marker()[1];
    ExpectTRI(Panel().TRIFast(), 0, 1, 0);
    for (int frame = 0; frame < 10; ++frame) {
        Frame();
        const float moved = std::hypot(Panel().Marker()[0] - last[0], Panel().Marker()[1] - last[1]);
        // The speed is 50 units a second along the straight line, 3.5 a frame. Ten frames make 35,
        // which leaves the marker still on its way, so each frame shows a full step.
        EXPECT_NEAR(moved, 50 * frame_seconds, 1e-3f);
        last[0] = Panel().Marker()[0];
        last[1] = Panel().Marker()[1];
    }
}

TEST_F(HUDEngineeringTest, TheSystemsLineSkipsPlainSubsimsAndSwitchesSwitchableSystems)
{
    const auto& subsims = m_ship->SubsimArray();
    ASSERT_EQ(subsims[0], m_plain);
    Enter();
    Down(1);
    ASSERT_EQ(Panel().Line(), G::L_Systems);
    Frame();
    EXPECT_EQ(Panel().Selected(), m_plain) << "the first entry, whatever it is";
    HUD().MenuInput(qcHUD::CMD_MenuSelect);
    EXPECT_TRUE(m_reactor->IsOn()) << "select on a plain subsim does nothing";

    // The array holds plain, capacitor, reactor. Right from the reactor wraps past the plain
    // subsim to the capacitor, and left from the capacitor wraps past it to the reactor.
    const struct
    {
        unsigned m_command;
        KcSubsim* m_selected;
    } steps[] = {{qcHUD::CMD_MenuRight, m_capacitor},
                 {qcHUD::CMD_MenuRight, m_reactor},
                 {qcHUD::CMD_MenuRight, m_capacitor},
                 {qcHUD::CMD_MenuLeft, m_reactor},
                 {qcHUD::CMD_MenuLeft, m_capacitor}};
    for (const auto& step : steps) {
        HUD().MenuInput(step.m_command);
        EXPECT_EQ(Panel().Selected(), step.m_selected);
    }
    HUD().MenuInput(qcHUD::CMD_MenuSelect);
    EXPECT_TRUE(m_capacitor->IsOn()) << "not switchable";
    HUD().MenuInput(qcHUD::CMD_MenuRight);
    HUD().MenuInput(qcHUD::CMD_MenuSelect);
    EXPECT_FALSE(m_reactor->IsOn());
    HUD().MenuInput(qcHUD::CMD_MenuSelect);
    EXPECT_TRUE(m_reactor->IsOn());

    // Reopening lists each subsim once.
    Enter();
    HUD().OpenMenu(nullptr);
    Enter();
    // Entering while open, closing and entering again must rebuild the list; appending to it would
    // give more entries than the ship has.
    EXPECT_EQ(Panel().Systems().Count(), subsims.Count());
}

TEST_F(HUDEngineeringTest, SteppingOverAShipWithoutSystemsStopsAfterOneRound)
{
    for (KcSubsim* subsim : {static_cast<KcSubsim*>(m_capacitor), static_cast<KcSubsim*>(m_reactor)}) {
        // Taken off the ship before being deleted, so the ship keeps no pointer to them. The
        // fixture's two pointers must not be used after this.
        m_ship->RemoveSubsim(subsim);
        delete subsim;
    }
    m_ship->AddSubsim(new KcSubsim());
    Enter();
    Down(1);
    // Neither subsim can be stepped to, so a search that waited for a match would never return;
    // reaching the count below shows that it ends.
    HUD().MenuInput(qcHUD::CMD_MenuRight);
    HUD().MenuInput(qcHUD::CMD_MenuLeft);
    HUD().MenuInput(qcHUD::CMD_MenuSelect);
    ASSERT_EQ(Panel().Systems().Count(), 2u);
    // Without a reactor the panel draws its title only.
    EXPECT_EQ(Count(Drawn(), 52), 0u);
}

TEST_F(HUDEngineeringTest, TheReactorsSwitchRowNeedsAPowerPod)
{
    Enter();
    Down(1);
    HUD().MenuInput(qcHUD::CMD_MenuRight);
    HUD().MenuInput(qcHUD::CMD_MenuRight);
    ASSERT_EQ(Panel().Selected(), m_reactor);
    Frames(2);
    EXPECT_FALSE(Panel().Column().m_has_switch);
    EXPECT_EQ(Panel().Column().m_rows, 1u);

    m_reactor->SetProperty("has_power_pod", KcValue(true));
    // The column is read only after a frame has run on the changed reactor, here and after
    // TurnOff().
    Frame();
    EXPECT_TRUE(Panel().Column().m_has_switch);
    EXPECT_EQ(Panel().Column().m_switch_label,
              KcLocalisedText::Instance().Field("hud_engineering_powerpod_enabled", 0));
    m_reactor->TurnOff();
    Frame();
    EXPECT_EQ(Panel().Column().m_switch_label,
              KcLocalisedText::Instance().Field("hud_engineering_powerpod_disabled", 0));
}

TEST_F(HUDEngineeringTest, HoldingADirectionOnTheReactorLineMovesItsOutputSetting)
{
    m_reactor->SetTargetLevel(0.5f);
    Enter();
    ASSERT_EQ(Panel().Line(), G::L_Reactor);
    // This draws a frame too, but no direction is held yet, so the setting is still 0.5 when the
    // hold begins.
    EXPECT_GT(Count(Drawn(), 52), 0u) << "the status icons";
    Hold(qcHUD::CMD_MenuRight);
    Frames(2);
    EXPECT_NEAR(m_reactor->TargetLevel(), 0.5f + 2 * 0.35f * frame_seconds, 1e-5f);
    // 30 steps of 0.0245 would add 0.735 to 0.549; the setting stops at 1.
    Frames(30);
    EXPECT_FLOAT_EQ(m_reactor->TargetLevel(), 1);
    Release(qcHUD::CMD_MenuRight);
    Hold(qcHUD::CMD_MenuLeft);
    Frame();
    EXPECT_NEAR(m_reactor->TargetLevel(), 1 - 0.35f * frame_seconds, 1e-5f);
    // The left direction is still held here, so an unchanged level is the lock's doing.
    HUD().SetMenuLocked(true);
    Frame();
    EXPECT_NEAR(m_reactor->TargetLevel(), 1 - 0.35f * frame_seconds, 1e-5f) << "a locked menu moves nothing";
    HUD().SetMenuLocked(false);
    Release(qcHUD::CMD_MenuLeft);
}

TEST_F(HUDEngineeringTest, TheStatusIconsTurnAmberOnLowHullAndWithoutPower)
{
    Enter();
    // Gives the sprite drawn at exactly (x, 108), leaving out sprite 53, or 0 if there is none; of
    // several the last drawn counts. Each call draws a new frame, so changes to the ship made
    // between calls are seen.
    const auto icon_at = [this](float x) {
        int found = 0;
        for (const tPrimitive& p : Drawn()) {
            for (const sDrawnSprite& s : SpritesOf(p)) {
                if (s.m_x == x && s.m_y == 108 && s.m_sprite != 53) {
                    found = s.m_sprite;
                }
            }
        }
        return found;
    };
    // The ship has drawn no power yet.
    EXPECT_EQ(icon_at(39), 52);
    EXPECT_EQ(icon_at(74), 52);
    EXPECT_EQ(icon_at(109), 63);
    m_ship->SetHitPoints(20);
    // Low hull changes the icon at 39, while the one at 109 depends on power: it goes from 63 to
    // 52 once the ship has drawn some.
    EXPECT_EQ(icon_at(39), 65);
    m_ship->AddPower(10);
    EXPECT_EQ(icon_at(109), 52);
}
// The star map leaves half-pixel lines with soft edges behind; the panel's
// ticks on the systems line are still single hard pixels.
TEST_F(HUDEngineeringTest, ItsLinesAreOnePixelWhateverTheLastPanelLeft)
{
    Enter();
    E& engine = E::Instance();
    // Set after entering and before drawing, so the panel has to choose its own line width and
    // fade while it draws.
    engine.SetLineWidth(0.5f);
    engine.SetLineFadeWidth(1.5f);
    unsigned ticks = 0;
    for (const tPrimitive& p : Drawn()) {
        // A tick is a line list of just two points, both at y = 151. Lines drawn as another
        // primitive type are not counted.
        const bool tick = p.m_type == E::PT_LineList && p.m_vertices.size() == 2 && p.m_vertices[0].m_y == 151 &&
                          p.m_vertices[1].m_y == 151;
        ticks += tick ? 1 : 0;
    }
    // The engine is shared between tests, so the hard one-pixel setting is restored here.
    engine.SetLineWidth(1);
    engine.SetLineFadeWidth(0);
    EXPECT_EQ(ticks, 3u);
}
}  // namespace
