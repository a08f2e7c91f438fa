/*
 * Checks the line a system draws about itself for developers, using a graphics device that records
 * primitives instead of showing them. Display empties the record, has the system draw from a given
 * point and turns each primitive back into text, bounds and colour, in drawing order. ExpectBar
 * then compares a label with the bar that follows it. The name comes first, then the H, P, U and E
 * bars 30 pixels apart, and from index 9 on whatever the class adds; a full bar is 18 pixels wide.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SystemsTesting.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "game/systems/Autorepair.h"
#include "game/systems/CPU.h"
#include "game/systems/Capacitor.h"
#include "game/systems/DockPort.h"
#include "game/systems/LDA.h"
#include "game/systems/Reactor.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// What a developer line drew: its texts and bars in order, each with the
// colour of its first vertex. The text of a bar means nothing.
struct sDrawn
{
    std::string m_text;
    KcRect<float> m_bounds;
    float m_r, m_g, m_b;
};

class SystemDisplayTest : public ShipSystemTest
{
protected:
    SystemDisplayTest() : m_font(KMakeTestFont()) {}

    // The record is emptied first, so the result holds this call's primitives alone. The point is
    // passed by reference because DebugDisplay moves it to the right as it draws.
    std::vector<sDrawn> Display(qiShipSystem& system, KcPoint<float>& point)
    {
        m_device->Forget();
        system.DebugDisplay(m_font.get(), point);
        std::vector<sDrawn> drawn;
        for (const tPrimitive& primitive : m_device->Primitives()) {
            const KcGraphicsEngine::sVertexState& state = primitive.m_vertices[0].m_state;
            drawn.push_back({KDecodeText(primitive), KBoundsOf(primitive), state.m_r, state.m_g, state.m_b});
        }
        return drawn;
    }

    // Declaration order matters: the recording device is in place before the engine is built, and
    // the engine before the constructor makes the font. Destruction runs the other way round.
    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
    std::unique_ptr<KcFont> m_font;
};

// The bar starts 10 pixels right of its label and shares its colour. The fixed top of 54 and
// bottom of 59 belong to a line drawn at y = 50, so callers must display from there.
void ExpectBar(const sDrawn& label, const sDrawn& bar, const std::string& text, float x, float width, float r, float g,
               float b)
{
    EXPECT_EQ(label.m_text, text);
    EXPECT_FLOAT_EQ(label.m_bounds.left, x);
    // A filled rectangle covers its pixels whole, half a pixel beyond its
    // corners' centres.
    EXPECT_FLOAT_EQ(bar.m_bounds.left, x + 10 - 0.5f);
    // At x = 350 a width of 9 spans 359.5 to 369.5. A width of 0 still covers one pixel, from
    // 359.5 to 360.5.
    EXPECT_FLOAT_EQ(bar.m_bounds.right, x + 10 + width + 0.5f);
    EXPECT_FLOAT_EQ(bar.m_bounds.top, 54 - 0.5f);
    EXPECT_FLOAT_EQ(bar.m_bounds.bottom, 59 + 0.5f);
    for (const sDrawn* drawn : {&label, &bar}) {
        EXPECT_EQ(drawn->m_r, r) << text;
        EXPECT_EQ(drawn->m_g, g) << text;
        EXPECT_EQ(drawn->m_b, b) << text;
    }
}

TEST_F(SystemDisplayTest, AReactorShowsItsBarsAndOutput)
{
    qcReactor* reactor = Fit<qcReactor>("qcReactor", "output_power=40\nramp_up_time=0\nhit_points=10\npower=4\n");
    reactor->SetName("core");
    // 5 of 10 hit points give an H bar of 9 out of 18. The efficiency of a half shows as an E bar
    // of 9 and as an output of 40 * 0.5 = 20.
    reactor->SetHitPoints(5);
    m_ship->AddPower(2);
    reactor->Simulate(0.5f);
    KcPoint<float> point(100, 50);
    const std::vector<sDrawn> drawn = Display(*reactor, point);
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn[0].m_text, "core");
    EXPECT_FLOAT_EQ(drawn[0].m_bounds.left, 100);
    ExpectBar(drawn[1], drawn[2], "H", 350, 9, 0, 1, 0);
    ExpectBar(drawn[3], drawn[4], "P", 380, 18, 1, 0, 0);
    ExpectBar(drawn[5], drawn[6], "U", 410, 18, 0.5f, 0.5f, 0.5f);
    ExpectBar(drawn[7], drawn[8], "E", 440, 9, 0, 0, 1);
    EXPECT_EQ(drawn[9].m_text, "Output: 20");
    EXPECT_FLOAT_EQ(drawn[9].m_bounds.left, 470);
    // The point stops where the output text begins: drawing that text does not move it on.
    EXPECT_FLOAT_EQ(point.x, 470);
}

TEST_F(SystemDisplayTest, ACapacitorShowsItsChargeAndState)
{
    qcCapacitor* capacitor = Fit<qcCapacitor>("qcCapacitor", "power=10\ncapacity=20\n");
    capacitor->SetName("store");
    m_ship->AddPower(1000);
    capacitor->Simulate(1);
    // After two steps of a second the charge is 10 of 20, so the C bar is half of 18. H is full
    // because the template gives no maximum hit points.
    capacitor->Simulate(1);
    KcPoint<float> point(100, 50);
    const std::vector<sDrawn> drawn = Display(*capacitor, point);
    ASSERT_EQ(drawn.size(), 12u);
    ExpectBar(drawn[1], drawn[2], "H", 350, 18, 0, 1, 0);
    ExpectBar(drawn[9], drawn[10], "C", 470, 9, 1, 1, 0);
    EXPECT_EQ(drawn[11].m_text, "Charging");
}

// Nothing to share: whole health without maximum hit points, no power bar
// without power, no charge bar without capacity.
TEST_F(SystemDisplayTest, ASystemWithoutMaximaShowsNoNonsense)
{
    qcCapacitor* capacitor = Fit<qcCapacitor>("qcCapacitor", "");
    capacitor->SetName("empty");
    capacitor->Simulate(1);
    KcPoint<float> point(100, 50);
    const std::vector<sDrawn> drawn = Display(*capacitor, point);
    // An empty bar is drawn with width 0 and not left out, so the indexes are the same as for a
    // charged capacitor.
    ASSERT_EQ(drawn.size(), 12u);
    ExpectBar(drawn[1], drawn[2], "H", 350, 18, 0, 1, 0);
    ExpectBar(drawn[3], drawn[4], "P", 380, 0, 1, 0, 0);
    ExpectBar(drawn[9], drawn[10], "C", 470, 0, 1, 1, 0);
}
// Priority tells whether this port's sim carries the other.
TEST_F(SystemDisplayTest, ADockPortShowsItsPairing)
{
    qcDockPort* port = Fit<qcDockPort>("qcDockPort", "type_flags=1\n");
    port->SetName("bay");
    KcPoint<float> point(100, 50);
    std::vector<sDrawn> drawn = Display(*port, point);
    ASSERT_EQ(drawn.size(), 10u);
    // Answers are padded to one width, "No " like "Yes", so the columns stay in place. An unpaired
    // port has no priority to tell and shows N/A.
    EXPECT_EQ(drawn[9].m_text, "Reserved: No  Docked: No  Priority: N/A Locked: No ");
    EXPECT_FLOAT_EQ(drawn[9].m_bounds.left, 470);
    EXPECT_EQ(drawn[9].m_r, 1.0f);

    qcShip* guest = new qcShip();
    m_world.PlaceSim(guest, KcGenericVector<double>(0, 0, 10));
    qcDockPort* hatch = new qcDockPort();
    hatch->SetName("hatch");
    guest->AddSubsim(hatch);
    // Reserving, docking and locking are called on one port only, yet the hatch must show them
    // too. Reservation comes first, as Dock joins the port to the one reserved.
    port->Reserve(hatch);
    ASSERT_TRUE(port->Dock());
    port->Lock();
    // Both ends give the same answers except for priority: the bay's sim carries the guest, so the
    // bay says Yes and the hatch No.
    for (const auto& [shown, expected] : {std::pair(port, "Reserved: Yes Docked: Yes Priority: Yes Locked: Yes"),
                                          std::pair(hatch, "Reserved: Yes Docked: Yes Priority: No Locked: Yes")}) {
        point = KcPoint<float>(100, 50);
        drawn = Display(*shown, point);
        ASSERT_EQ(drawn.size(), 10u);
        EXPECT_EQ(drawn[9].m_text, expected);
    }
}

TEST_F(SystemDisplayTest, APointDefenceShowsItsCountAgainstItsFullCount)
{
    // Coverage all round and a reliability of 1 leave nothing to chance, so the one call to Defend
    // must succeed.
    qcAILDA* lda = Fit<qcAILDA>("qcAILDA", "coverage=360\ndefend_count=4\nreliability=1\n");
    lda->SetName("field");
    ASSERT_TRUE(lda->Defend(KcGenericVector<double>(0, 0, 0), KcGenericVector<float>(0, 0, 1),
                            KcGenericVector<float>(0, 0, -1)));
    KcPoint<float> point(100, 50);
    const std::vector<sDrawn> drawn = Display(*lda, point);
    ASSERT_EQ(drawn.size(), 11u);
    // One of the four defences is used up: 3 / 4 * 18 = 13.5. Unlike a text, this bar moves the
    // point on by 30, to 500.
    ExpectBar(drawn[9], drawn[10], "C", 470, 13.5f, 1, 1, 0);
    EXPECT_FLOAT_EQ(point.x, 500);
}

TEST_F(SystemDisplayTest, AnAutorepairShowsItsOutput)
{
    qcAutorepair* autorepair = Fit<qcAutorepair>("qcAutorepair", "autorepair_rate=2.5\n");
    autorepair->SetName("mender");
    // The output is worked out in a step, so one is run before the line is drawn.
    autorepair->Simulate(1);
    KcPoint<float> point(100, 50);
    const std::vector<sDrawn> drawn = Display(*autorepair, point);
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn[9].m_text, "Output: 2.5");
    EXPECT_EQ(drawn[9].m_r, 1);
    EXPECT_EQ(drawn[9].m_g, 1);
    EXPECT_EQ(drawn[9].m_b, 1);
    EXPECT_FLOAT_EQ(drawn[9].m_bounds.left, 470);
}

TEST_F(SystemDisplayTest, AComputerShowsItsProgramsInHex)
{
    // 8228 is 8192 + 32 + 4, which is 0x2024 in hexadecimal.
    qcCPU* cpu = Fit<qcCPU>("qcCPU", "programs=8228\n");
    cpu->SetName("brain");
    KcPoint<float> point(100, 50);
    const std::vector<sDrawn> drawn = Display(*cpu, point);
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn[9].m_text, "Programs : 0x2024");
    EXPECT_FLOAT_EQ(drawn[9].m_bounds.left, 470);
}
}  // namespace
