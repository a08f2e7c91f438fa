#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/GIZFile.h"

namespace
{

using Names = std::vector<std::string>;
using Weights = std::vector<float>;

const std::string header = "MORPHGIZMO\r\nVERSION 1.0\r\nANCHOR base\r\n";

bool Load(KcGIZFile& giz, const std::string& text)
{
    KcMemoryFileOver file(text);
    return giz.LoadGIZ(&file.File());
}

Names ObjectsOf(KcGIZFile::sGroup& group)
{
    Names names;
    for (unsigned i = 0; i < group.m_objects.Count(); ++i) {
        names.emplace_back(group.m_objects[i].CString());
    }
    return names;
}

Names GroupNames(KcGIZFile& giz)
{
    Names names;
    for (unsigned i = 0; i < giz.GroupSize(); ++i) {
        names.emplace_back(giz.Group(i).m_name.CString());
    }
    return names;
}

struct ExpectedKeyFrame
{
    unsigned frame;
    bool flag;
    float parameters[3];
    Weights weights;
};

void ExpectKeyFrame(const KcGIZFile::sKeyFrame& actual, unsigned group, const ExpectedKeyFrame& expected)
{
    EXPECT_EQ(actual.m_frame, expected.frame);
    EXPECT_EQ(actual.m_group, group);
    EXPECT_EQ(actual.m_flag, expected.flag);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(actual.m_parameters[i], expected.parameters[i]) << "parameter " << i;
    }
    Weights weights;
    for (unsigned i = 0; i < actual.m_weights.Count(); ++i) {
        weights.push_back(actual.m_weights[i]);
    }
    EXPECT_EQ(weights, expected.weights);
}

struct HeaderCase
{
    const char* text;
    bool loaded;
    float version;
    const char* anchor;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << testing::PrintToString(std::string(c.text));
}

class GIZFileHeaderTest : public testing::TestWithParam<HeaderCase>
{};

TEST_P(GIZFileHeaderTest, NeedsHeaderVersionAndAnchorInOrder)
{
    const HeaderCase& c = GetParam();
    KcGIZFile giz;
    EXPECT_EQ(Load(giz, c.text), c.loaded);
    EXPECT_FLOAT_EQ(giz.Version(), c.version);
    EXPECT_EQ(giz.Anchor(), c.anchor);
    EXPECT_EQ(giz.GroupSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, GIZFileHeaderTest,
    testing::Values(HeaderCase{"MORPHGIZMO\nVERSION 1.0\nANCHOR base\n", true, 1.0f, "base"},
                    HeaderCase{"junk\r\nsay MORPHGIZMO here\r\n\r\nnote\r\n VERSION  2.5 x\r\nmore\r\nANCHOR hip bone",
                               true, 2.5f, "hip"},
                    HeaderCase{"MORPHGIZMO\nVERSION\nANCHOR\n", true, 0.0f, ""},
                    HeaderCase{"MORPHGIZMO\nVERSION abc\nANCHOR a\n", true, 0.0f, "a"},
                    HeaderCase{"VERSION 1.0\nANCHOR base\n", false, 0.0f, ""},
                    HeaderCase{"morphgizmo\nVERSION 1.0\nANCHOR base\n", false, 0.0f, ""},
                    HeaderCase{"", false, 0.0f, ""},
                    HeaderCase{"MORPHGIZMO VERSION 1.0\nANCHOR base\n", false, 0.0f, ""},
                    HeaderCase{"MORPHGIZMO\nVERSION 3 ANCHOR base\n", false, 3.0f, ""},
                    HeaderCase{"MORPHGIZMO\nANCHOR base\nVERSION 1.0\n", false, 1.0f, ""}));

TEST(GIZFileTest, ReadsGroupsObjectsAndKeyFrames)
{
    const std::string text = header + "GROUP face\r\n"
                                      "NUMOBJECTS 3\r\n"
                                      "LOADOBJECT smile.lwo\r\n"
                                      "LOADOBJECT frown.lwo\r\n"
                                      "LOADOBJECT blink.lwo\r\n"
                                      "KEYFRAMES 2\r\n"
                                      "0 1 0.5 1.5 -2\r\n"
                                      "0.25\r\n"
                                      "0.5\r\n"
                                      "1\r\n"
                                      "30 0 1 2 3\r\n"
                                      "1e-1\r\n"
                                      "0\r\n"
                                      "-0.75\r\n"
                                      "\r\n"
                                      "GROUP hands\n"
                                      "LOADOBJECT fist.lwo\n"
                                      "LOADOBJECT open.lwo\n"
                                      "KEYFRAMES 1\n"
                                      "12 7 0 0 0.125\n"
                                      "\n"
                                      "0.3\n"
                                      "0.7\n";
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, text));
    EXPECT_FLOAT_EQ(giz.Version(), 1.0f);
    EXPECT_EQ(giz.Anchor(), "base");
    ASSERT_EQ(GroupNames(giz), (Names{"face", "hands"}));

    KcGIZFile::sGroup& face = giz.Group(0);
    EXPECT_EQ(ObjectsOf(face), (Names{"smile.lwo", "frown.lwo", "blink.lwo"}));
    ASSERT_EQ(face.m_keyframes.Count(), 2u);
    ExpectKeyFrame(face.m_keyframes[0], 0, {0, true, {0.5f, 1.5f, -2.0f}, {0.25f, 0.5f, 1.0f}});
    ExpectKeyFrame(face.m_keyframes[1], 0, {30, false, {1, 2, 3}, {0.1f, 0.0f, -0.75f}});

    KcGIZFile::sGroup& hands = giz.Group(1);
    EXPECT_EQ(ObjectsOf(hands), (Names{"fist.lwo", "open.lwo"}));
    ASSERT_EQ(hands.m_keyframes.Count(), 1u);
    ExpectKeyFrame(hands.m_keyframes[0], 1, {12, true, {0, 0, 0.125f}, {0.3f, 0.7f}});
}

TEST(GIZFileTest, LowerCaseCommandsAreIgnored)
{
    const std::string text = header + "group lower\n"
                                      "Group mixed\n"
                                      "GROUP real\n"
                                      "loadobject a\n"
                                      "LoadObject b\n"
                                      "LOADOBJECT c\n"
                                      "keyframes 1\n"
                                      "numobjects 9\n";
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, text));
    ASSERT_EQ(GroupNames(giz), (Names{"real"}));
    EXPECT_EQ(ObjectsOf(giz.Group(0)), (Names{"c"}));
    EXPECT_EQ(giz.Group(0).m_keyframes.Count(), 0u);
}

TEST(GIZFileTest, CommandsBeforeTheFirstGroupAreIgnored)
{
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, header + "LOADOBJECT stray\nKEYFRAMES 1\n0 0 0 0 0\nNUMOBJECTS 2\nGROUP g\nLOADOBJECT x\n"));
    ASSERT_EQ(GroupNames(giz), (Names{"g"}));
    EXPECT_EQ(ObjectsOf(giz.Group(0)), (Names{"x"}));
}

// The second pass reads the file from its first line, and the lines of a
// keyframe block are never taken for commands.
TEST(GIZFileTest, SecondPassReadsTheWholeFileAndKeyFrameLinesAreData)
{
    const std::string text = "GROUP early\nMORPHGIZMO\nVERSION 1\nANCHOR a\n"
                             "GROUP late\nLOADOBJECT o\nKEYFRAMES 1\nGROUP 1 2 3 4\nLOADOBJECT q\n"
                             "LOADOBJECT after\n";
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, text));
    ASSERT_EQ(GroupNames(giz), (Names{"early", "late"}));
    KcGIZFile::sGroup& late = giz.Group(1);
    EXPECT_EQ(ObjectsOf(late), (Names{"o", "after"}));
    ASSERT_EQ(late.m_keyframes.Count(), 1u);
    ExpectKeyFrame(late.m_keyframes[0], 1, {0, true, {2, 3, 4}, {0.0f}});
}

TEST(GIZFileTest, MalformedNumbersKeepTheirInitialValues)
{
    const std::string text = header + "GROUP g\nLOADOBJECT a\nLOADOBJECT b\n"
                                      "KEYFRAMES 2\n"
                                      "x 1 a 2.5 3\n"
                                      "oops\n"
                                      "0.5\n"
                                      "-4 true 1 2 3\n"
                                      "   \n"
                                      "0.25\n";
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, text));
    KcGIZFile::sGroup& group = giz.Group(0);
    ASSERT_EQ(group.m_keyframes.Count(), 2u);
    ExpectKeyFrame(group.m_keyframes[0], 0, {0, true, {0, 2.5f, 3}, {0.0f, 0.5f}});
    // A line of blanks is still a line: it holds the first weight, which stays 0.
    ExpectKeyFrame(group.m_keyframes[1], 0, {0, false, {1, 2, 3}, {0.0f, 0.25f}});
}

TEST(GIZFileTest, FileEndingInsideAKeyFrameBlockLeavesTheRestAtZero)
{
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, header + "GROUP g\nLOADOBJECT a\nLOADOBJECT b\nKEYFRAMES 3\n5 1 0.1 0.2 0.3\n0.7\n"
                                   "                              "));
    KcGIZFile::sGroup& group = giz.Group(0);
    ASSERT_EQ(group.m_keyframes.Count(), 3u);
    ExpectKeyFrame(group.m_keyframes[0], 0, {5, true, {0.1f, 0.2f, 0.3f}, {0.7f, 0.0f}});
    ExpectKeyFrame(group.m_keyframes[1], 0, {0, false, {0, 0, 0}, {0.0f, 0.0f}});
    ExpectKeyFrame(group.m_keyframes[2], 0, {0, false, {0, 0, 0}, {0.0f, 0.0f}});
}

// Counts are checked against what the file still holds before anything is
// allocated for them; the lines that follow are read as usual.
TEST(GIZFileTest, CountsTheFileCannotHoldAreRefused)
{
    const std::string text = header + "GROUP g\n"
                                      "NUMOBJECTS 2000000000\n"
                                      "LOADOBJECT a\n"
                                      "KEYFRAMES 2000000000\n"
                                      "LOADOBJECT b\n"
                                      "KEYFRAMES 20\n"
                                      "1 1 1 1 1\n";
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, text));
    KcGIZFile::sGroup& group = giz.Group(0);
    EXPECT_EQ(ObjectsOf(group), (Names{"a", "b"}));
    EXPECT_EQ(group.m_keyframes.Count(), 0u);
}

TEST(GIZFileTest, NumObjectsNeverDropsObjects)
{
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, header + "GROUP g\nLOADOBJECT a\nLOADOBJECT b\nNUMOBJECTS 0\nNUMOBJECTS 1\nLOADOBJECT c\n"));
    EXPECT_EQ(ObjectsOf(giz.Group(0)), (Names{"a", "b", "c"}));
}

TEST(GIZFileTest, LoadingAgainAppendsGroups)
{
    const std::string first = header + "GROUP one\nLOADOBJECT a\nKEYFRAMES 1\n1 0 0 0 0\n0.5\n";
    const std::string second = "MORPHGIZMO\nVERSION 2\nANCHOR top\nGROUP two\nKEYFRAMES 1\n2 1 0 0 0\n";
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, first));
    ASSERT_TRUE(Load(giz, second));
    EXPECT_FLOAT_EQ(giz.Version(), 2.0f);
    EXPECT_EQ(giz.Anchor(), "top");
    ASSERT_EQ(GroupNames(giz), (Names{"one", "two"}));
    ExpectKeyFrame(giz.Group(0).m_keyframes[0], 0, {1, false, {0, 0, 0}, {0.5f}});
    ExpectKeyFrame(giz.Group(1).m_keyframes[0], 1, {2, true, {0, 0, 0}, {}});

    ASSERT_FALSE(Load(giz, "nothing here\n"));
    EXPECT_EQ(GroupNames(giz), (Names{"one", "two"}));
}

TEST(GIZFileTest, CopyStartsEmptyAssignmentCopies)
{
    KcGIZFile giz;
    ASSERT_TRUE(Load(giz, header + "GROUP g\nLOADOBJECT a\n"));

    const KcGIZFile copy(giz);
    EXPECT_FLOAT_EQ(copy.Version(), 0.0f);
    EXPECT_EQ(copy.Anchor(), "");
    EXPECT_EQ(copy.GroupSize(), 0u);

    KcGIZFile assigned;
    assigned = giz;
    EXPECT_FLOAT_EQ(assigned.Version(), 1.0f);
    EXPECT_EQ(assigned.Anchor(), "base");
    ASSERT_EQ(GroupNames(assigned), (Names{"g"}));
    giz.Group(0).m_objects[0] = "changed";
    EXPECT_EQ(ObjectsOf(assigned.Group(0)), (Names{"a"}));
}

TEST(GIZFileTest, GroupIndexGrowsTheGroups)
{
    KcGIZFile giz;
    EXPECT_EQ(giz.Group(2).m_name, "");
    EXPECT_EQ(giz.GroupSize(), 3u);
}

TEST(GIZFileTest, NullOrClosedFileLoadsNothing)
{
    KcGIZFile giz;
    EXPECT_FALSE(giz.LoadGIZ(nullptr));
    KcMemoryFile closed;
    EXPECT_FALSE(giz.LoadGIZ(&closed));
    EXPECT_EQ(giz.GroupSize(), 0u);
}

}  // namespace
