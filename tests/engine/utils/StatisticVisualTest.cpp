/*
 * Checks what the statistic visuals draw by rendering into a recording device and comparing the
 * recorded texts and rectangles with expected ones, in drawing order. The fixture owns the
 * recorder, the test font and a list layout; Items() turns the recorded primitives into items that
 * Text(), Bar() and AxisAt() can also build. Drawing moves the layout's boxes down, so expected
 * positions depend on what was drawn before in the same test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/List.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/StatisticLayout.h"
#include "engine/utils/StatisticVisual.h"
#include "support/GraphicsTesting.h"
#include "support/TestClock.h"

namespace
{
typedef KcRect<float> tRect;

// One recorded drawing: a text, or a filled rectangle.
struct sItem
{
    std::string m_text;  // empty for a rectangle
    tRect m_rect;  // for a text, its top-left corner in left and top
    KcColour m_colour;

    bool operator==(const sItem& o) const { return m_text == o.m_text && m_rect == o.m_rect && m_colour == o.m_colour; }
};

std::ostream& operator<<(std::ostream& out, const sItem& item)
{
    return out << "{\"" << item.m_text << "\" " << item.m_rect.left << "," << item.m_rect.top << ","
               << item.m_rect.right << "," << item.m_rect.bottom << " (" << item.m_colour.r << "," << item.m_colour.g
               << "," << item.m_colour.b << ")}";
}

sItem Text(const std::string& text, float x, float y)
{
    return sItem{text, tRect(x, y, 0, 0), KcColour::White()};
}

sItem Bar(float left, float top, float right, float bottom, const KcColour& colour)
{
    return sItem{"", tRect(left, top, right, bottom), colour};
}

// Draws into a 300 x 400 list layout at the origin: text box 0..100, key box
// 102..112, value box 114..300; a text line of the test font is 10 high.
class StatisticVisualTest : public ::testing::Test
{
protected:
    StatisticVisualTest() : m_font(KMakeTestFont())
    {
        // So that a bar's strip covers exactly its rectangle.
        KcGraphicsEngine::Instance().SetLineWidth(0);
        m_layout.SetFont(m_font.get());
        m_layout.SetRect(tRect(0, 0, 300, 400));
    }
    ~StatisticVisualTest() override { KcGraphicsEngine::Instance().SetLineWidth(1); }

    // Returns the items in the order they were drawn, so comparing whole vectors also checks that
    // order. The colour comes from a primitive's first vertex only, and at(0) throws if there is
    // none.
    std::vector<sItem> Items() const
    {
        std::vector<sItem> items;
        for (const auto& p : m_device->Primitives()) {
            const auto& v = p.m_vertices.at(0);
            const KcColour colour(v.m_state.m_r, v.m_state.m_g, v.m_state.m_b);
            if (p.m_type == KcGraphicsEngine::PT_TriangleList) {
                const KcPoint<float> at = KTextOrigin(p);
                items.push_back(sItem{KDecodeText(p), tRect(at.x, at.y, 0, 0), colour});
            } else {
                items.push_back(sItem{"", KBoundsOf(p), colour});
            }
        }
        return items;
    }

    KcRecordingDeviceScope m_device;
    // Declared before m_layout, which is handed the raw font pointer: members are destroyed in
    // reverse order, so the font outlives the layout.
    std::unique_ptr<KcFont> m_font;
    KcStatisticLayoutList m_layout;
};

std::vector<sItem> AxisAt(float top)
{
    std::vector<sItem> ticks;
    for (int i = 0; i < 10; ++i) {
        ticks.push_back(Bar(114.0f + 20 * i, top, 115.0f + 20 * i, top + 2, KcColour::White()));
    }
    return ticks;
}
}  // namespace

// Scaling starts above 1024, not at it: 1024 is printed as it is, 1025 becomes 1.00K, and 2097152
// = 2 * 1024 * 1024 becomes 2.00M. Each level below the root moves names 16 to the right, while
// values stay at 114.
TEST_F(StatisticVisualTest, ValueListIndentsChildrenAndScalesLargeValues)
{
    KcStatisticComposite root("Root", nullptr);
    KcStatistic a("a", &root), b("b", &root);
    KcStatisticComposite sub("Sub", &root);
    KcStatistic c("c", &sub);
    a.SetValue(1024);
    b.SetValue(1025);
    c.SetValue(2097152);
    KcStatisticVisualValueList visual;
    m_layout.Draw(&visual, &root);
    // Each line uses 0.6 of the text height and the gap of 2.
    const std::vector<sItem> expected = {
        Text("Root", 0, 0),     Text("a =", 16, 8),  Text("1024", 114, 8), Text("b =", 16, 16),
        Text("1.00K", 114, 16), Text("Sub", 16, 24), Text("c =", 32, 32),  Text("2.00M", 114, 32),
    };
    EXPECT_EQ(Items(), expected);
    EXPECT_FLOAT_EQ(m_layout.TextBox().top, 40);
}

TEST_F(StatisticVisualTest, ValueListDrawsEachStatisticOfAList)
{
    KcStatistic a("a", nullptr), b("b", nullptr);
    a.SetValue(-5);
    b.SetValue(1048577);
    KcList<KcStatistic*> list;
    list.AddTail(&a);
    list.AddTail(&b);
    KcStatisticVisualValueList visual;
    m_layout.Draw(&visual, &list);
    visual.Draw(&m_layout);
    visual.Draw(&m_layout, static_cast<const KcList<KcStatistic*>*>(nullptr));
    const std::vector<sItem> expected = {Text("a =", 0, 0), Text("-5", 114, 0), Text("b =", 0, 8),
                                         Text("1.00M", 114, 8)};
    EXPECT_EQ(Items(), expected);
}

// The clock steps of 15 and 5 become values of 15000 and 5000. In the stacked bar, 15000 / 20000 *
// 200 = 150 gives 114 to 264, and 5000 gives the next 50, past the box's right edge at 300. A
// leaf's bar is 1 long per 1000, and its label starts 3 after the bar's end: 114 + 15 + 3 = 132.
TEST_F(StatisticVisualTest, ListBarOfAFrameTimerIsColouredByItsLength)
{
    KcTestClock clock;
    KcStatisticComposite frame("Frame", nullptr);
    KcStatisticTimer render("Render", &frame), physics("Physics", &frame);
    render.Start();
    clock.Advance(15);
    render.Stop();
    physics.Start();
    clock.Advance(5);
    physics.Stop();
    ASSERT_EQ(render.Value(), 15000);

    KcStatisticVisualListBar visual;
    m_layout.Draw(&visual, &frame);
    std::vector<sItem> expected = {
        // the stacked bar of the children's shares of 200
        Bar(114, 0, 264, 8, KcColour::White()),
        Bar(264, 0, 314, 8, KcColour::Red()),
    };
    // The axis starts 10 below the top of the bar and the first leaf row 4 further down; leaf rows
    // are 12 apart, which puts the closing axis at 14 + 2 * 12 = 38.
    for (const sItem& tick : AxisAt(10)) {
        expected.push_back(tick);
    }
    const std::vector<sItem> leaves = {
        Text("Render", 0, 14),
        Bar(102, 14, 112, 22, KcColour::White()),
        Bar(114, 14, 129, 22, KcColour::Yellow()),
        Text("15ms", 132, 14),
        Text("Physics", 0, 26),
        Bar(102, 26, 112, 34, KcColour::Red()),
        Bar(114, 26, 119, 34, KcColour::Green()),
        Text("5ms", 122, 26),
    };
    expected.insert(expected.end(), leaves.begin(), leaves.end());
    for (const sItem& tick : AxisAt(38)) {
        expected.push_back(tick);
    }
    EXPECT_EQ(Items(), expected);
}

// The colour follows the exact value while the label is rounded to whole milliseconds, so 10999
// and 11000 both read 11ms but are green and yellow. Red starts at 21000.
TEST_F(StatisticVisualTest, ListBarColourThresholds)
{
    const struct
    {
        int value;
        KcColour colour;
        const char* label;
    } cases[] = {
        {10000, KcColour::Green(), "10ms"},  {10999, KcColour::Green(), "11ms"}, {11000, KcColour::Yellow(), "11ms"},
        {20999, KcColour::Yellow(), "21ms"}, {21000, KcColour::Red(), "21ms"},   {123456, KcColour::Red(), "123ms"},
    };
    for (const auto& c : cases) {
        // Both resets are needed in each round: otherwise the recording would still hold earlier
        // items and the next leaf would be drawn lower down.
        m_device->Forget();
        m_layout.SetRect(tRect(0, 0, 300, 400));
        KcStatistic leaf("leaf", nullptr);
        leaf.SetValue(c.value);
        KcStatisticVisualListBar visual;
        visual.Draw(&m_layout, &leaf);
        const std::vector<sItem> items = Items();
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[2], Bar(114, 0, 114 + c.value * 0.001f, 8, c.colour)) << c.value;
        EXPECT_EQ(items[3].m_text, c.label);
    }
}

// A zero value leaves out the bar only: the label starts at 114 + 0 + 3 = 117, and the row still
// takes 12.
TEST_F(StatisticVisualTest, ListBarLeafWithoutTimeDrawsNoBar)
{
    KcStatistic leaf("idle", nullptr);
    KcStatisticVisualListBar visual;
    visual.Draw(&m_layout, &leaf);
    const std::vector<sItem> expected = {Text("idle", 0, 0), Bar(102, 0, 112, 8, KcColour::White()),
                                         Text("0ms", 117, 0)};
    EXPECT_EQ(Items(), expected);
    EXPECT_FLOAT_EQ(m_layout.TextBox().top, 12);
}

// Below the registry's load timer a value of 1500 reads as 1.5s, not in milliseconds. The
// right-justified name has four characters, each 6 wide, that end at 100, so it starts at 76.
TEST_F(StatisticVisualTest, ListBarShowsLoadingTimesInSeconds)
{
    KcStatistic load("Load", KcStatisticRegistry::Instance().LoadTimer());
    load.SetValue(1500);
    KcStatisticVisualListBar visual;
    m_layout.SetJustification(KcStatisticLayout::right);
    visual.Draw(&m_layout, &load);
    const std::vector<sItem> items = Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], Text("Load", 76, 0));
    EXPECT_EQ(items[3], Text("1.5s", 114 + 1.5f + 3, 0));
}

// Single has one child, so that child's row stands in for it and the name Single does not appear.
TEST_F(StatisticVisualTest, ListBarDrawsAnOnlyChildWithoutKeyAndNumbersKeysAfreshThere)
{
    KcStatisticComposite outer("Outer", nullptr);
    KcStatistic first("first", &outer);
    KcStatisticComposite single("Single", &outer);
    KcStatistic only("only", &single);
    KcStatistic last("last", &outer);
    KcStatisticVisualListBar visual;
    visual.Draw(&m_layout, &outer);
    std::vector<sItem> keys;
    std::vector<std::string> names;
    for (const sItem& item : Items()) {
        if (item.m_rect.left == 102) {
            keys.push_back(item);
        }
        if (item.m_rect.left == 0 && !item.m_text.empty()) {
            names.push_back(item.m_text);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "only", "last"}));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].m_colour, KcColour::White());
    // The only child is drawn by a draw of its own, which starts at key 0
    // and leaves the count at 1.
    EXPECT_EQ(keys[1].m_colour, KcColour::Red());
    EXPECT_TRUE(visual.IsFlagSet(KcStatisticVisualListBar::draw_key_flag));
}

// One visual is used throughout, so a key count carried on from t1 would give c the third palette
// colour instead of white.
TEST_F(StatisticVisualTest, ListBarNumbersKeysFromZeroForEachStatistic)
{
    KcStatisticComposite t1("t1", nullptr), t2("t2", nullptr);
    KcStatistic a("a", &t1), b("b", &t1), c("c", &t2), d("d", &t2);
    KcList<KcStatistic*> list;
    list.AddTail(&t1);
    list.AddTail(&t2);
    KcStatisticVisualListBar visual;
    visual.Draw(&m_layout, &list);
    visual.Draw(&m_layout, &a);
    std::vector<KcColour> keys;
    for (const sItem& item : Items()) {
        if (item.m_rect.left == 102) {
            keys.push_back(item.m_colour);
        }
    }
    EXPECT_EQ(keys, (std::vector<KcColour>{KcColour::White(), KcColour::Red(), KcColour::White(), KcColour::Red(),
                                           KcColour::White()}));
}

// An idle child gets no bar but still uses up its palette place: c is the third child and is
// green, not red. The widths are shares of 200, here 50 and 150.
TEST_F(StatisticVisualTest, StackedBarSkipsChildrenWithoutTime)
{
    KcStatisticComposite parent("parent", nullptr);
    KcStatistic a("a", &parent), idle("idle", &parent), c("c", &parent);
    a.SetValue(50);
    c.SetValue(150);
    parent.Draw(&m_layout, &parent);
    const std::vector<sItem> expected = {Bar(114, 0, 164, 8, KcColour::White()),
                                         Bar(164, 0, 314, 8, KcColour::Green())};
    EXPECT_EQ(Items(), expected);
    EXPECT_FLOAT_EQ(m_layout.ValueBox().top, 10);

    m_device->Forget();
    // Makes the total -150 + 0 + 150 = 0, which cannot be divided into shares.
    a.SetValue(-150);
    parent.Draw(&m_layout, &parent);
    EXPECT_TRUE(Items().empty()) << "no positive total to share";
}

// The shares are of the value box's own width, not of a fixed 200: 1 / 4 of 186 is 46.5, so the
// first bar ends at 160.5 and the second reaches 300.
TEST_F(StatisticVisualTest, PercentBarSplitsTheValueBox)
{
    KcStatisticComposite parent("parent", nullptr);
    KcStatistic a("a", &parent), b("b", &parent);
    KcStatisticVisualPercentBar visual;
    visual.Draw(&m_layout, &parent);
    EXPECT_TRUE(Items().empty());
    EXPECT_FLOAT_EQ(m_layout.ValueBox().top, 0) << "a zero total uses no space";

    a.SetValue(1);
    b.SetValue(3);
    visual.Draw(&m_layout, &parent);
    const std::vector<sItem> expected = {Bar(114, 0, 160.5f, 8, KcColour::White()),
                                         Bar(160.5f, 0, 300, 8, KcColour::Red())};
    EXPECT_EQ(Items(), expected);
    EXPECT_FLOAT_EQ(m_layout.ValueBox().top, 10);
}

// The axis moves the text box down too, by its height of 2 and the gap of 2, hence the text at 4.
// Centring puts five characters of 6 at (100 - 30) / 2 = 35.
TEST_F(StatisticVisualTest, AxisAndTextVisuals)
{
    KcStatisticVisualAxis axis;
    axis.Draw(&m_layout);
    KcStatisticVisualText text("Hello");
    m_layout.SetJustification(KcStatisticLayout::centre);
    text.Draw(&m_layout);
    std::vector<sItem> expected = AxisAt(0);
    expected.push_back(Text("Hello", 35, 4));
    EXPECT_EQ(Items(), expected);
    EXPECT_FLOAT_EQ(m_layout.TextBox().top, 12);
}

// Flags set, cleared or read through a decorator are those of the wrapped bar. The no-key
// decorator drops the key box for its draw only; afterwards the bar has its key flag and its other
// flag as before.
TEST_F(StatisticVisualTest, DecoratorsForwardFlagsAndDrawing)
{
    KcStatisticVisualListBar bar;
    KcStatisticVisualDecorator decorator(&bar);
    decorator.ClearFlag(KcStatisticVisualListBar::draw_key_flag);
    EXPECT_FALSE(bar.IsFlagSet(KcStatisticVisualListBar::draw_key_flag));
    decorator.SetFlag(4);
    EXPECT_TRUE(decorator.IsFlagSet(4));
    bar.SetFlag(KcStatisticVisualListBar::draw_key_flag);

    KcStatistic leaf("leaf", nullptr);
    KcStatisticVisualDecoratorNoKey no_key(&bar);
    no_key.Draw(&m_layout, &leaf);
    EXPECT_EQ(Items().size(), 2u) << "name and value text, no key box";
    EXPECT_TRUE(bar.IsFlagSet(KcStatisticVisualListBar::draw_key_flag));
    EXPECT_TRUE(bar.IsFlagSet(4));
}

// Indices wrap modulo 8, so 9 gives the same colour as 1.
TEST_F(StatisticVisualTest, PaletteCyclesThroughEightColours)
{
    EXPECT_EQ(KcStatisticVisual::PaletteColour(0), KcColour::White());
    EXPECT_EQ(KcStatisticVisual::PaletteColour(5), KcColour::Cyan());
    EXPECT_EQ(KcStatisticVisual::PaletteColour(7), KcColour::Grey());
    EXPECT_EQ(KcStatisticVisual::PaletteColour(9), KcColour::Red());
}
