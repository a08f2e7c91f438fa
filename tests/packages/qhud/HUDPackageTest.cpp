/*
 * Checks the qHUD natives for audio cues, the contact filter, printing and the menu focus. Cues
 * are observed through the recording sounds that stand behind qiHUDElement, and printed text
 * through the event log of a GameSession.
 */
#include <gtest/gtest.h>

#include "game/core/CoreTesting.h"
#include "game/hud/HUDKitTesting.h"
#include "support/PackageTesting.h"
#include "support/RecordingSoundDevice.h"

namespace
{
class HUDPackageTest : public HUDKitTest
{
protected:
    // The cast relies on the fixture's cue sounds being KcRecordingSound objects, and the cue must
    // be below AC_Count.
    static bool Played(unsigned cue)
    {
        return static_cast<KcRecordingSound*>(qiHUDElement::CueSound(static_cast<qiHUDElement::eAudioCue>(cue)))
            ->m_playing;
    }
    static unsigned PlayingCount()
    {
        unsigned playing = 0;
        for (unsigned cue = 0; cue < qiHUDElement::AC_Count; ++cue) {
            playing += Played(cue) ? 1 : 0;
        }
        return playing;
    }

    cNativeCaller m_natives{"qHUD"};
};

TEST_F(HUDPackageTest, OnlyTheSixCuesPlayAndNoCueIsTheFirst)
{
    // Cues run from 0 to 5, so these are the values just past each end and neither may start a
    // sound.
    for (int ignored : {6, -1}) {
        m_natives.Call("PlayAudioCue", {cNativeCaller::Int(ignored)});
        EXPECT_EQ(PlayingCount(), 0u) << ignored;
    }
    m_natives.Call("PlayAudioCue", {cNativeCaller::Int(5)});
    EXPECT_TRUE(Played(qiHUDElement::AC_Ping));
    // A missing argument reads as cue 0, AC_ValidInput. The ping is still playing, hence the count
    // of two below.
    m_natives.Call("PlayAudioCue");
    EXPECT_TRUE(Played(qiHUDElement::AC_ValidInput));
    EXPECT_EQ(PlayingCount(), 2u);
}

TEST_F(HUDPackageTest, TheContactFilterReadsAsNoneWhateverIsSet)
{
    m_natives.Call("SetContactFilter", {cNativeCaller::Int(7)});
    EXPECT_EQ(m_natives.Call("ContactFilter").m_int, 0);
}

TEST_F(HUDPackageTest, PrintGoesToTheLogAndTheFocusIsEmptyWithoutAHUD)
{
    GameSession session;
    m_natives.Call("Print", {m_natives.Text("docking clearance")});
    ASSERT_EQ(GameSession::Events().Count(), 1u);
    // The text must arrive as a script event, and as the log's only entry.
    EXPECT_EQ(GameSession::Events()[0].m_event, qcLog::E_ScriptEvent);
    EXPECT_EQ(GameSession::Events()[0].m_text, "docking clearance");
    const KcScriptString* p_focus = m_natives.CallForString("CurrentMenuNode");
    ASSERT_NE(p_focus, nullptr) << "an empty string, not none";
    EXPECT_TRUE(p_focus->String().IsEmpty());
}
}  // namespace
