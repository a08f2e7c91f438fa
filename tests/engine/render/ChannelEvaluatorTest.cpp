#include "engine/render/ChannelEvaluator.h"

#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

// Every frame lasts 100 ms of game time.
class ChannelEvaluatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KnTimeWin32::GameTimerStart();
        NextFrame();
        m_root.AddChannel("x", 0);
        m_root.AddChannel("y", 0);
        m_root.AddChild(m_leaf);
    }
    void TearDown() override { KnTimeWin32::GameTimerStop(); }

    void NextFrame()
    {
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }

    KcTestClock m_clock;
    KcSceneNode m_root;
    KcSceneNode* m_leaf = new KcSceneNode;
};

struct sFrame
{
    float m_x;
    float m_y;
    float m_expected;
};

struct sCase
{
    const char* m_description;
    std::vector<sFrame> m_frames;
};

TEST_F(ChannelEvaluatorTest, DescriptionsEvaluateFrameByFrame)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const sCase cases[] = {
        {"x", {{0.5f, 0, 0.5f}, {3, 0, 1}, {-7, 0, -1}}},
        {"x y", {{1, 0, 0.5f}, {-1, 0.5f, -0.25f}}},
        {"x?+-", {{-0.5f, 0, 0.25f}, {0.5f, 0, 0.25f}}},
        {"x?a", {{-0.75f, 0, 0.75f}}},
        // "s" alone adds no operation: the term yields 0. Written after a
        // blank it names a channel of its own, which no node has.
        {"x?s(2) y", {{1, 1, 0.2f}}},
        {"x s(2)", {{1, 0, 0.5f}}},
        {"x?+s(2)", {{1, 0, 0.2f}, {1, 0, 0.4f}, {1, 0, 0.6f}, {1, 0, 0.8f}, {1, 0, 1}, {1, 0, 1}, {0, 0, 0.8f}}},
        // The largest rate of the description counts; s(0) freezes.
        {"x?s(1) y?s(4)+", {{0, 1, 0.4f}}},
        {"x?s(0)+", {{1, 0, 0}, {1, 0, 0}}},
        {"x?+s(-3)", {{1, 0, 0}}},
        {"x?o(1)", {{1, 0, 1}, {0, 0, 0.9f}, {0, 0, 0.8f}, {0.95f, 0, 0.95f}, {-1, 0, 0.85f}}},
        // Without "(" the number is 0 and the next character is eaten: the
        // "a" here is no modifier.
        {"x?ja", {{-0.5f, 0, -0.5f}}},
        {"x?j(0.2)", {{0, 0, 0}}},
        // An unclosed number ends with the text.
        {"x?o(1", {{1, 0, 1}, {0, 0, 0.9f}}},
        // Unknown letters are ignored; leading question marks are skipped and
        // several blanks are one.
        {"??x?z+   y", {{0.5f, -0.25f, 0.125f}}},
        {"x?", {{0.5f, 0, 0.5f}}},
        {"X?+", {{0.5f, 0, 0.5f}, {-0.5f, 0, 0}}},
        // Whatever is not a number, from a channel or from the text, counts
        // as 0, and the rate limit goes on from there.
        {"x?j(nan)", {{0.5f, 0, 0}}},
        {"x y?+s(2)", {{nan, 1, 0}, {1, 1, 0.2f}, {1, 1, 0.4f}}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.m_description);
        KcChannelEvaluator evaluator;
        evaluator.SetChannel(c.m_description);
        for (const sFrame& frame : c.m_frames) {
            m_root.SetChannelValue("x", frame.m_x);
            m_root.SetChannelValue("y", frame.m_y);
            EXPECT_NEAR(evaluator.Evaluate(m_leaf), frame.m_expected, 1e-5f);
            NextFrame();
        }
    }
}

TEST_F(ChannelEvaluatorTest, JitterStaysWithinItsAmount)
{
    KcChannelEvaluator evaluator;
    evaluator.SetChannel("x?j(0.2)");
    m_root.SetChannelValue("x", 0.5f);
    bool moved = false;
    for (int i = 0; i < 200; ++i) {
        const float value = evaluator.Evaluate(m_leaf);
        EXPECT_GE(value, 0.3f - 1e-6f);
        EXPECT_LE(value, 0.7f + 1e-6f);
        moved = moved || value != 0.5f;
    }
    EXPECT_TRUE(moved);
}

TEST_F(ChannelEvaluatorTest, WithoutADescriptionTheLastValueStays)
{
    KcChannelEvaluator evaluator;
    EXPECT_EQ(evaluator.Evaluate(m_leaf), 0);

    m_root.SetChannelValue("x", 0.5f);
    evaluator.SetChannel("x");
    evaluator.Evaluate(m_leaf);
    // A copy shares the expression but starts again from 0; assignment
    // copies the value too.
    KcChannelEvaluator copy(evaluator);
    EXPECT_EQ(copy.Value(), 0);
    EXPECT_EQ(copy.ChannelDescription(), KcString("x"));
    KcChannelEvaluator assigned;
    assigned = evaluator;
    EXPECT_EQ(assigned.Value(), 0.5f);
}

TEST_F(ChannelEvaluatorTest, ExpressionsAreSharedByExactText)
{
    KcChannelEvaluator a, b;
    a.SetChannel("pulse1?+ speed?aj(0.1)");
    b.SetChannel("PULSE1?+ Speed?aj(0.1)");
    EXPECT_EQ(a.ChannelDescription().CString(), b.ChannelDescription().CString());

    KcChannelExpression* lower = KcChannelEvaluator::Parse("pulse2?+");
    KcChannelExpression* upper = KcChannelEvaluator::Parse("Pulse2?+");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(KcChannelEvaluator::Parse("pulse2?+"), lower);
    EXPECT_EQ(upper->m_description, KcString("Pulse2?+"));
    ASSERT_EQ(upper->m_terms.Count(), 1u);
    EXPECT_EQ(upper->m_terms[0]->m_channel.Key(), KcString("Pulse2"));
}

TEST_F(ChannelEvaluatorTest, NumberTextsAreCutAtSixtyThreeCharacters)
{
    const std::string kept = std::string(62, '0') + "2";
    const std::string cut = std::string(63, '0') + "2";
    EXPECT_EQ(KcChannelEvaluator::Parse(("x?s(" + kept + ")").c_str())->m_rate, 2);
    EXPECT_EQ(KcChannelEvaluator::Parse(("x?s(" + cut + ")").c_str())->m_rate, 0);
    EXPECT_EQ(KcChannelEvaluator::Parse("x")->m_rate, -1);
}

}  // namespace
