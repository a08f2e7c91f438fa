/*
 * Steps the sound stream manager through its slots' states on a test clock and reads the result
 * from recording sounds. Play only stores a request. Later ticks open it, fade it, stop it and
 * take up the next one, roughly one change of state per frame. A frame lasts 100 ms and a full
 * fade one second, so volumes move by 0.1 per frame and the expected values can be counted in
 * frames.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/SoundStreamManager.h"
#include "engine/utils/NativeTime.h"
#include "support/RecordingSoundDevice.h"
#include "support/TestClock.h"

namespace
{
typedef std::vector<std::string> tLog;

// A manager over a recording sound device on a test clock whose frames last
// 100 ms, so a full fade takes ten frames.
class SoundStreamManagerTest : public ::testing::Test
{
protected:
    // The device must exist before the manager, which has no sounds without one.
    SoundStreamManagerTest()
    {
        KiSoundDevice::Create("KcRecordingSoundDevice");
        m_p_manager = new KcSoundStreamManager();
        KnTimeWin32::AppTimerStart();
        // Fills the frame history, which the frame time is the average of.
        for (int i = 0; i < 8; ++i) {
            m_clock.Advance(100);
            KnTimeWin32::Tick();
        }
    }
    ~SoundStreamManagerTest() override
    {
        // The reverse of construction: the manager goes while the device behind its sounds is
        // still there.
        delete m_p_manager;
        KiSoundDevice::Destroy();
    }

    // The clock moves first, then the engine's time, then the manager, so each manager tick sees a
    // frame of 100 ms.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.Advance(100);
            KnTimeWin32::Tick();
            m_p_manager->Tick();
        }
    }
    // Valid for slots 0 to 3. Outside them the manager gives null, which must not be dereferenced.
    KcRecordingSound& Sound(int slot) { return *static_cast<KcRecordingSound*>(m_p_manager->Sound(slot)); }

    KcTestClock m_clock;
    KcSoundStreamManager* m_p_manager = nullptr;
};
}  // namespace

TEST_F(SoundStreamManagerTest, EachSlotHasAStreamOfItsCategory)
{
    const int categories[] = {KiSound::C_Music, KiSound::C_Music, KiSound::C_Effects, KiSound::C_Speech};
    for (int slot = 0; slot < KcSoundStreamManager::slot_count; ++slot) {
        EXPECT_EQ(Sound(slot).m_kind, KiSound::K_Stream);
        EXPECT_EQ(Sound(slot).m_category, categories[slot]);
        EXPECT_FALSE(m_p_manager->IsPlaying(slot));
    }
    EXPECT_EQ(m_p_manager->Sound(4), nullptr);
    EXPECT_EQ(m_p_manager->Sound(-1), nullptr);
}

TEST_F(SoundStreamManagerTest, APlayStartsAtTheNextTickAtFullVolume)
{
    m_p_manager->Play(3, "WAV:\\Speech\\Hello", false, true);
    EXPECT_FALSE(m_p_manager->IsPlaying(3));
    // Asked by name, IsPlaying also counts a request that is still waiting. Names are compared in
    // normalised form, lower case with forward slashes.
    EXPECT_TRUE(m_p_manager->IsPlaying(3, "wav:/speech/hello"));
    EXPECT_TRUE(Sound(3).m_log.empty());
    Frames(1);
    EXPECT_EQ(Sound(3).m_log, (tLog{"open wav:/speech/hello", "play 1"}));
    EXPECT_EQ(Sound(3).Volume(), 1.0f);
    EXPECT_TRUE(m_p_manager->IsPlaying(3));
    EXPECT_TRUE(Sound(0).m_log.empty());
}

TEST_F(SoundStreamManagerTest, OnlyTheSecondOfTwoPlaysBeforeATickStarts)
{
    // A slot holds one waiting request, so the second replaces the first, which is never opened.
    m_p_manager->Play(0, "wav:/a", false, false);
    m_p_manager->Play(0, "wav:/b", false, false);
    Frames(3);
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/b", "play 0"}));
    EXPECT_FALSE(m_p_manager->IsPlaying(0, "wav:/a"));
}

TEST_F(SoundStreamManagerTest, AnUnnormalisableRequestIsIgnored)
{
    // The name has no type before a colon, and the next request goes to a slot that does not
    // exist. Neither leaves anything to start.
    m_p_manager->Play(0, "no type", false, false);
    m_p_manager->Play(7, "wav:/a", false, false);
    Frames(2);
    EXPECT_TRUE(Sound(0).m_log.empty());
    EXPECT_FALSE(m_p_manager->IsPlaying(0));
}

TEST_F(SoundStreamManagerTest, TheSameRequestAgainPlaysOnceMoreAfterTheEnd)
{
    m_p_manager->Play(0, "wav:/a", false, false);
    Frames(1);
    // The slot is already playing this name, yet the request is kept and waits for the end.
    m_p_manager->Play(0, "wav:/a", false, false);
    Frames(5);
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/a", "play 0"}));
    Sound(0).Finish();
    Frames(1);
    EXPECT_TRUE(m_p_manager->IsPlaying(0));  // stopping
    Frames(2);
    // No "stop" is logged, because the sound ended by itself.
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/a", "play 0", "open wav:/a", "play 0"}));
}

TEST_F(SoundStreamManagerTest, AFadingReplacementFadesOutForOneSecondThenFadesIn)
{
    m_p_manager->Play(0, "wav:/a", false, false);
    Frames(1);
    m_p_manager->Play(0, "wav:/b", true, false);
    // This frame only changes the state. The nine that follow take the volume from 1 to 0.1, and
    // the next reaches 0.
    Frames(1);  // play -> fade out
    Frames(9);
    EXPECT_NEAR(Sound(0).Volume(), 0.1f, 1e-6f);
    Frames(1);  // silent -> stop
    EXPECT_EQ(Sound(0).Volume(), 0.0f);
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/a", "play 0"}));
    Frames(2);  // stopped -> idle, then b starts fading in
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/a", "play 0", "stop", "open wav:/b", "play 0"}));
    EXPECT_EQ(Sound(0).Volume(), 0.0f);
    // The fade in began at 0, so five frames give 0.5 and five more give 1.
    Frames(5);
    EXPECT_NEAR(Sound(0).Volume(), 0.5f, 1e-6f);
    Frames(5);
    EXPECT_EQ(Sound(0).Volume(), 1.0f);
}

TEST_F(SoundStreamManagerTest, AReplacementRequeuedWithoutFadeStartsAtFullVolume)
{
    m_p_manager->Play(0, "wav:/a", false, false);
    Frames(1);
    m_p_manager->Play(0, "wav:/b", true, false);
    Frames(2);
    // The later request for the same name replaces the waiting one, fade and last flag included:
    // "play 1" and the full volume below come from this call.
    m_p_manager->Play(0, "wav:/b", false, true);
    // With the two frames before, that makes eleven: one to enter the fade and ten steps to
    // silence. Two more stop the old sound and start the new one.
    Frames(9);  // the fade out keeps going
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/a", "play 0"}));
    Frames(2);
    EXPECT_EQ(Sound(0).m_log, (tLog{"open wav:/a", "play 0", "stop", "open wav:/b", "play 1"}));
    EXPECT_EQ(Sound(0).Volume(), 1.0f);
}

TEST_F(SoundStreamManagerTest, StopWithFadeWhileFadingInFadesOutFromTheCurrentVolume)
{
    m_p_manager->Play(2, "wav:/a", true, false);
    Frames(3);  // start, then two steps up
    EXPECT_NEAR(Sound(2).Volume(), 0.2f, 1e-6f);
    // The fade out goes on from 0.2 and takes its first step on the next tick, so it needs two
    // frames and not ten.
    m_p_manager->Stop(2, true);
    Frames(1);
    EXPECT_NEAR(Sound(2).Volume(), 0.1f, 1e-6f);
    Frames(1);
    EXPECT_EQ(Sound(2).Volume(), 0.0f);
    Frames(1);
    EXPECT_EQ(Sound(2).m_log.back(), "stop");
    EXPECT_FALSE(m_p_manager->IsPlaying(2));
    EXPECT_FALSE(m_p_manager->IsPlaying(2, "wav:/a"));
}

TEST_F(SoundStreamManagerTest, StopWithoutFadeStopsAtTheNextTickAndKeepsThePendingRequest)
{
    m_p_manager->Play(1, "wav:/a", false, false);
    Frames(1);
    m_p_manager->Stop(1, false);
    // Queued after the stop, so it survives it: the first frame stops the old sound and the second
    // opens this one.
    m_p_manager->Play(1, "wav:/b", false, false);
    Frames(1);
    EXPECT_EQ(Sound(1).m_log, (tLog{"open wav:/a", "play 0", "stop"}));
    Frames(1);
    EXPECT_EQ(Sound(1).m_log.back(), "play 0");
    EXPECT_EQ(Sound(1).m_request, "wav:/b");
}

TEST(SoundStreamManagerWithoutDeviceTest, HasNoSoundsAndDoesNothing)
{
    // The manager would find a device left over from another test, so there must be none.
    ASSERT_EQ(KiSoundDevice::Instance(), nullptr);
    KcSoundStreamManager manager;
    manager.Play(0, "wav:/a", false, false);
    manager.Tick();
    manager.Stop(0, true);
    manager.Tick();
    EXPECT_EQ(manager.Sound(0), nullptr);
    EXPECT_FALSE(manager.IsPlaying(0));
    // No slot can start the request, so it stays waiting and still counts when asked by name.
    EXPECT_TRUE(manager.IsPlaying(0, "wav:/a"));
}

// A request is pending until its slot starts it, however it is spelt.
TEST_F(SoundStreamManagerTest, ARequestIsPendingUntilTheSlotStartsIt)
{
    m_p_manager->Play(3, "sound:/Audio/Speech/Hail", false, false);
    EXPECT_TRUE(m_p_manager->IsPending(3, "sound:/audio/speech/hail"));
    EXPECT_FALSE(m_p_manager->IsPending(2, "sound:/audio/speech/hail"));
    EXPECT_FALSE(m_p_manager->IsPending(3, "sound:/audio/speech/other"));
    Frames(1);
    EXPECT_FALSE(m_p_manager->IsPending(3, "sound:/audio/speech/hail"));
    EXPECT_TRUE(m_p_manager->IsPlaying(3, "sound:/audio/speech/hail"));
    // A slot out of range answers false.
    EXPECT_FALSE(m_p_manager->IsPending(7, "sound:/audio/speech/hail"));
}
