// The developer text of pilots and of their steering.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "game/ai/AIPilot.h"
#include "game/core/CoreTesting.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

struct sText
{
    std::string m_text;
    KcPoint<float> m_at;
};

class DeveloperTextTest : public ::testing::Test
{
protected:
    DeveloperTextTest() : m_font(KMakeTestFont()) {}

    // Turns the recorded primitives back into strings, in the order they were drawn. A primitive
    // that decodes to nothing, or to NUL characters alone, is no text and is dropped.
    std::vector<sText> Texts() const
    {
        std::vector<sText> texts;
        for (const tPrimitive& primitive : m_device->Primitives()) {
            std::string text = KDecodeText(primitive);
            if (text.find_first_not_of('\0') != std::string::npos)
                texts.push_back({text, KTextOrigin(primitive)});
        }
        return texts;
    }
    // Matches the whole string and gives the first hit. The pointer points into the vector passed
    // in, so it may be followed only while that vector lives; with a temporary it is good for a
    // null check and no more.
    static const sText* Find(const std::vector<sText>& texts, const std::string& text)
    {
        for (const sText& t : texts)
            if (t.m_text == text)
                return &t;
        return nullptr;
    }

    // Members are built in the order declared and destroyed in reverse, so the recording device is
    // in place before the engine and the font are made and outlasts both.
    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
    std::unique_ptr<KcFont> m_font;
    GameWorld m_world;
};

TEST(DeveloperNumbersTest, LargeNumbersInExponentFormAndLabelsBefore)
{
    // 999999 and 1000000 sit on either side of the change from five plain decimals to exponent
    // form. The negative values show that the size decides, not the sign, and a label of 0 gives
    // no prefix.
    const struct
    {
        float m_value;
        char m_label;
        const char* m_text;
    } cases[] = {{12.5f, 0, "12.50000"},      {-0.25f, 'X', "X : -0.25000"},      {999999, 0, "999999.00000"},
                 {1000000, 0, "1.00000e+06"}, {-2.5e7f, 'Y', "Y : -2.50000e+07"}, {0, 'W', "W : 0.00000"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(qcAITarget::FloatToString(c.m_value, c.m_label)), c.m_text) << c.m_value;
}

TEST_F(DeveloperTextTest, TitlesStartALineAndTextMovesOnByItsLength)
{
    KcPoint<float> cursor(300, 40);
    qcAITarget::DisplayTitle(m_font.get(), cursor, "Title");
    // The title ignores the x it is given, 300: it is drawn at 10, and the cursor is left at the
    // text column, 160, one row of 10 further down (40 to 50).
    EXPECT_EQ(cursor.x, 160);
    EXPECT_EQ(cursor.y, 50);
    const KcGlyph* a = m_font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    qcAITarget::DisplayText(m_font.get(), cursor, "four");
    // The step is the number of characters times one cell width, plus a gap of 20; the cell of 'A'
    // stands for all four letters.
    EXPECT_EQ(cursor.x, 160 + 4 * static_cast<float>(a->CharacterCell().Width()) + 20);
    cursor.x = 0;
    qcAITarget::DisplayText(nullptr, cursor, "four");
    EXPECT_EQ(cursor.x, 4 * 10 + 20) << "a cell of 10 without a font";
    cursor.x = 0;
    qcAITarget::DisplayVector(m_font.get(), cursor, KcGenericVector<float>(1, 2, 3), "YPR");
    // Each component takes a column of 140, so three of them move the cursor from 0 to 420. The
    // second value, 2, gets the second letter of "YPR" and starts at 140.
    EXPECT_EQ(cursor.x, 420);
    const std::vector<sText> texts = Texts();
    ASSERT_NE(Find(texts, "Title"), nullptr);
    EXPECT_EQ(Find(texts, "Title")->m_at.x, 10);
    ASSERT_NE(Find(texts, "P : 2.00000"), nullptr);
    EXPECT_EQ(Find(texts, "P : 2.00000")->m_at.x, 140);
}

// The reactions, the orders with the current one marked, the steering's
// block and the yoke, in that order.
TEST_F(DeveloperTextTest, AnAIPilotShowsItsOrdersItsSteeringAndItsYoke)
{
    qcShip* ship = m_world.Add(new qcShip());
    qcAIPilot* pilot = new qcAIPilot();
    ship->AttachPilot(pilot);
    // The two overloads fill different halves of the reactions line: this one the numbers for
    // ignore and fight, the next one the names. The flee number is never given and shows as 0.0%.
    pilot->SetIgnoreFightFlee(2, 3);
    pilot->SetIgnoreFightFlee(KcString(), KcString("Fight"), KcString());
    pilot->AddOrder(qcAIOrder("Patrol", qcAITarget::cData(), static_cast<qcAIOrder::eAgent>(9), 0));
    KcPoint<float> cursor(10, 0);
    // Drops what was recorded so far, so that the texts read below come from this one DrawInfo
    // call.
    m_device->Forget();
    pilot->DrawInfo(m_font.get(), cursor, 0);
    const std::vector<sText> texts = Texts();
    const char* expected[] = {"Reactive",     "IG: 2.0 \"N/A\", FI: 3.0 \"Fight\", FL: \"N/A\" | FL: 0.0% \"N/A\"",
                              "Orders",       "|R : None|M*: Patrol|A : None|",
                              "-=[ Main ]=-", "Pilot Yoke",
                              "CONVENTIONAL"};
    // A title starts a line; its text follows on the same line.
    float last_y = -1;
    // Walks down the expected texts with the height of the last one. Equal heights are allowed
    // because a title and its text share a row; the strict comparisons further down check where a
    // new row must begin.
    for (const char* text : expected) {
        const sText* found = Find(texts, text);
        ASSERT_NE(found, nullptr) << text;
        EXPECT_GE(found->m_at.y, last_y) << text;
        last_y = found->m_at.y;
    }
    EXPECT_EQ(Find(texts, expected[1])->m_at.y, Find(texts, "Reactive")->m_at.y);
    EXPECT_GT(Find(texts, "Orders")->m_at.y, Find(texts, "Reactive")->m_at.y);
    EXPECT_GT(Find(texts, "Pilot Yoke")->m_at.y, Find(texts, "-=[ Main ]=-")->m_at.y);
    EXPECT_EQ(Find(texts, "Pilot Yoke")->m_at.x, 10);
    ASSERT_NE(Find(texts, "T: 0.0"), nullptr);
    // The text column at 160 plus the 420 that the three components take puts this text at 580.
    EXPECT_EQ(Find(texts, "T: 0.0")->m_at.x, 160 + 420) << "beside the three components";
    EXPECT_EQ(cursor.x, 10);
    // The cursor comes back at the left margin, one row below the last text, so that whatever is
    // drawn next does not overlap.
    EXPECT_EQ(cursor.y, Find(texts, "CONVENTIONAL")->m_at.y + 10);
    // The full form leaves the reactions out and shows the order-flags row.
    m_device->Forget();
    pilot->DrawInfo(m_font.get(), cursor, 1);
    const std::vector<sText> full = Texts();
    EXPECT_EQ(Find(full, "Reactive"), nullptr);
    ASSERT_NE(Find(full, "Order Flags [0x0]   Poll [0.0 s]  Avoid. Except.: \"[Undefined]\""), nullptr);
    ASSERT_NE(Find(full, "Lateral Yoke"), nullptr);
    EXPECT_NE(Find(full, "Avoid?          [ ]"), nullptr);

    m_device->Forget();
    pilot->Target().Debug(m_font.get(), cursor, 2);
    ASSERT_NE(Find(Texts(), "-=[ No auxiliary target ]=-"), nullptr);
}
}  // namespace
