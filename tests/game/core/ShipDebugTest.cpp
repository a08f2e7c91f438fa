// The ship's developer pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "game/core/Ship.h"
#include "game/universe/Factions.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

class ShipDebugTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so KMakeTestFont runs with the recording
    // device and the engine already in place.
    ShipDebugTest() : m_font(KMakeTestFont()) {}

    // A dot carries no glyphs: it decodes to nothing but zeros.
    static bool IsText(const tPrimitive& primitive)
    {
        return KDecodeText(primitive).find_first_not_of('\0') != std::string::npos;
    }
    static void ExpectColour(const tPrimitive& primitive, float r, float g, float b)
    {
        // Only the first vertex is looked at, so the primitive must have at least one vertex and
        // is taken to have one colour throughout.
        const KcGraphicsEngine::sVertexState& state = primitive.m_vertices[0].m_state;
        EXPECT_EQ(state.m_r, r);
        EXPECT_EQ(state.m_g, g);
        EXPECT_EQ(state.m_b, b);
    }

    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
    std::unique_ptr<KcFont> m_font;
};

TEST_F(ShipDebugTest, TheFactionsPageDotsHowEachFactionFeelsAboutEachOther)
{
    qcFactions::Create();
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    qcFaction* raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
    navy->SetFeeling(raiders->FactionID(), -1);
    raiders->SetFeeling(navy->FactionID(), 0.4f);
    m_device->Forget();
    qcShip::DrawFactionInfo(m_font.get());
    // The factions go before the first assertion, so a failing ASSERT cannot leave them behind for
    // the next test. What was drawn stays readable in the recording device.
    qcFactions::Destroy();

    std::vector<const tPrimitive*> texts;
    std::vector<const tPrimitive*> dots;
    // Both lists keep the drawing order, which the indices below rely on.
    for (const tPrimitive& primitive : m_device->Primitives())
        (IsText(primitive) ? texts : dots).push_back(&primitive);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(KDecodeText(*texts[0]), "Us");
    ExpectColour(*texts[0], 0, 1, 0);
    EXPECT_EQ(KDecodeText(*texts[1]), "->");
    ExpectColour(*texts[1], 1, 1, 1);
    EXPECT_EQ(KDecodeText(*texts[2]), "Them");
    ExpectColour(*texts[2], 1, 0, 0);
    EXPECT_FLOAT_EQ(KTextOrigin(*texts[2]).x, 260);
    ASSERT_EQ(dots.size(), 625u) << "25 allegiances each way";
    struct sCell
    {
        unsigned row, column;
        float r, g, b;
    };
    // The row is the faction that feels, the column the one it feels about. Navy's -1 towards
    // raiders is red at row 1, column 2, and the 0.4 the other way is an even mix of green and
    // blue at row 2, column 1.
    const sCell cells[] = {{1, 2, 1, 0, 0}, {1, 1, 0, 0, 1}, {2, 1, 0, 0.5f, 0.5f}, {0, 0, 0, 1, 0}, {24, 3, 0, 1, 0}};
    for (const sCell& cell : cells) {
        // Dots are drawn row by row: row 2, column 1 is dot 51, centred at x 70 and y 255.
        const tPrimitive& dot = *dots[cell.row * 25 + cell.column];
        const KcRect<float> bounds = KBoundsOf(dot);
        EXPECT_NEAR((bounds.left + bounds.right) / 2, 50 + 15 * cell.column + 5, 0.5f) << cell.row << cell.column;
        EXPECT_NEAR((bounds.top + bounds.bottom) / 2, 220 + 15 * cell.row + 5, 0.5f) << cell.row << cell.column;
        ExpectColour(dot, cell.r, cell.g, cell.b);
    }
}

TEST_F(ShipDebugTest, AnObjectIdShowsItsNameAndClassWhileItLives)
{
    // The number is kept outside the block because it has to outlast the ship.
    unsigned id = 0;
    {
        qcShip ship;
        ship.SetName("Heron");
        id = ship.ID();
        m_device->Forget();
        qcShip::DrawOID(m_font.get(), KcPoint<float>(10, 20), id);
        ASSERT_EQ(m_device->Primitives().size(), 1u);
        EXPECT_EQ(KDecodeText(m_device->Primitives()[0]), "Heron - qcShip (" + std::to_string(id) + ")");
    }
    // A dead ship's id must read like no id at all, so its old number may not show up in the text.
    for (const unsigned gone : {id, 0u}) {
        m_device->Forget();
        qcShip::DrawOID(m_font.get(), KcPoint<float>(10, 20), gone);
        ASSERT_EQ(m_device->Primitives().size(), 1u);
        EXPECT_EQ(KDecodeText(m_device->Primitives()[0]), "None (0)");
    }
}
}  // namespace
