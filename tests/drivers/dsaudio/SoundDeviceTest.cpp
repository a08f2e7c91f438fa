/*
 * Checks the device and its static sounds: the states from Initialise to Terminate, the sharing of
 * a limited number of voices, the values that reach the buffers, and the samples that come out.
 * One-shots and loops have separate voices, ten and sixteen, and differ when none is free: a
 * one-shot is refused or evicts a weaker one, while a loop waits for a later Tick. Many checks
 * therefore depend on where Tick and Render fall between the calls.
 */
#include "DsaudioTesting.h"

#include "support/SupportScript.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>

TEST_F(DsaudioTest, ANewDeviceIsSilentUntilRestore)
{
    Wav("ping", 44100, 1, 44100, "sine 440 10000");
    // Initialise alone, not Start, which would also restore the device and so hide the silent
    // state.
    ASSERT_TRUE(m_device->Initialise(&m_window));
    kcSoundDA& ping = Make(KiSound::K_2D, "sound:/ping");
    ping.Play(0);
    // The buffer did not start, so the one-shot is not counted as playing.
    EXPECT_FALSE(ping.IsPlaying());
    EXPECT_EQ(Rms(Render(4410)), 0.0);
    ASSERT_TRUE(m_device->Restore());
    EXPECT_EQ(dsound::Layer::Live()->Level(), dsound::CooperativeLevel::Priority);
    EXPECT_EQ(dsound::Layer::Live()->Compactions(), 1u);
    ping.Play(0);
    EXPECT_TRUE(ping.IsPlaying());
    // A sine of peak 10000 has an RMS of about 7071, so 1000 tells sound from silence with a wide
    // margin.
    EXPECT_GT(Rms(Render(4410)), 1000.0);
    // Suspended, the sound pauses and nothing is heard; restored, it resumes.
    ASSERT_TRUE(m_device->Suspend());
    EXPECT_TRUE(ping.IsPaused());
    EXPECT_EQ(Device().PrimaryBuffer(), nullptr);
    EXPECT_EQ(Rms(Render(4410)), 0.0);
    ASSERT_TRUE(m_device->Restore());
    EXPECT_FALSE(ping.IsPaused());
    EXPECT_GT(Rms(Render(4410)), 1000.0);
}

TEST_F(DsaudioTest, MisuseRecordsTheDeviceCodes)
{
    // The cases run in order on a device that none of them manages to initialise, so each one
    // meets the same state.
    const struct
    {
        const char* what;
        std::function<bool()> call;
        unsigned code;
    } cases[] = {
        {"Suspend before Initialise", [&] { return m_device->Suspend(); }, 0xB0003},
        {"Restore before Initialise", [&] { return m_device->Restore(); }, 0xB0003},
        {"Tick before Initialise", [&] { return m_device->Tick(); }, 0xB0003},
        {"null window", [&] { return m_device->Initialise(nullptr); }, 0xB0001},
        {"no sound hardware",
         [&] {
             dsound::Layer::FailDeviceCreation(true);
             const bool made = m_device->Initialise(&m_window);
             // Switched off again before returning, or the Initialise after the loop would fail
             // too.
             dsound::Layer::FailDeviceCreation(false);
             return made;
         },
         0xB0002},
    };
    for (const auto& c : cases) {
        // Reads away a code left by an earlier case, so that the one checked below comes from this
        // call.
        KDebugLastError();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(KDebugLastError(), c.code) << c.what;
    }
    // The failed attempts above must not keep a proper one from succeeding.
    ASSERT_TRUE(m_device->Initialise(&m_window));
    EXPECT_FALSE(m_device->Initialise(&m_window)) << "already initialised";
    EXPECT_TRUE(m_device->Tick()) << "suspended: nothing to do";
    m_device->Terminate();
    EXPECT_FALSE(m_device->Tick());
}

TEST_F(DsaudioTest, AnEleventhOneShotMustBeMoreImportant)
{
    Wav("ping", 44100, 1, 44100, "sine 440 10000");
    ASSERT_TRUE(Start());
    std::vector<kcSoundDA*> playing;
    for (int i = 0; i < 10; ++i) {
        kcSoundDA& sound = Make(KiSound::K_2D, "sound:/ping");
        sound.SetPriority(5);
        // The result of Play does not say whether the sound is heard: it is false for this
        // one-shot, which plays, and true in the next test for a loop that has no voice.
        EXPECT_FALSE(sound.Play(0));
        EXPECT_TRUE(sound.IsPlaying());
        playing.push_back(&sound);
    }
    // With equal priorities, the halved volume makes this one the weakest of the ten, and so the
    // one to be evicted.
    playing[3]->SetVolume(0.5f);
    // Equal in score to the quietest: refused, not heard and not retried.
    kcSoundDA& equal = Make(KiSound::K_2D, "sound:/ping");
    equal.SetPriority(5);
    equal.SetVolume(0.5f);
    equal.Play(0);
    EXPECT_FALSE(equal.IsPlaying());
    EXPECT_TRUE(m_device->Tick());
    EXPECT_FALSE(equal.IsPlaying());
    EXPECT_FALSE(equal.InVoice());
    // A lower priority number wins the quietest occupant's voice; the evicted
    // one-shot is over.
    kcSoundDA& important = Make(KiSound::K_2D, "sound:/ping");
    important.SetPriority(0);
    important.Play(0);
    EXPECT_TRUE(important.IsPlaying());
    EXPECT_TRUE(important.InVoice());
    EXPECT_FALSE(playing[3]->IsPlaying());
    EXPECT_FALSE(playing[3]->InVoice());
    // Still ten: the newcomer took over a voice and did not add one.
    EXPECT_EQ(Device().OccupiedSlots(false), 10u);
    // One-shots give their voices back when they end.
    Render(44100 + 512);
    EXPECT_TRUE(m_device->Tick());
    EXPECT_EQ(Device().OccupiedSlots(false), 0u);
    EXPECT_FALSE(important.IsPlaying());
}

TEST_F(DsaudioTest, ALoopWithoutAVoiceGetsOneLater)
{
    Wav("hum", 44100, 1, 4410, "sine 100 10000");
    ASSERT_TRUE(Start());
    std::vector<kcSoundDA*> loops;
    for (int i = 0; i < 16; ++i) {
        kcSoundDA& sound = Make(KiSound::K_2D, "sound:/hum");
        EXPECT_TRUE(sound.Play(1));
        loops.push_back(&sound);
    }
    kcSoundDA& waiting = Make(KiSound::K_2D, "sound:/hum");
    // A higher number means less important, so this loop cannot push out one of the sixteen.
    waiting.SetPriority(10);
    EXPECT_TRUE(waiting.Play(1));
    // Unlike a refused one-shot, a loop counts as playing while it waits for a voice.
    EXPECT_TRUE(waiting.IsPlaying());
    EXPECT_FALSE(waiting.InVoice());
    EXPECT_TRUE(m_device->Tick());
    EXPECT_FALSE(waiting.InVoice());
    // Paused and resumed while the voices are taken, it still waits for one.
    waiting.Pause();
    EXPECT_TRUE(waiting.Resume());
    EXPECT_FALSE(waiting.InVoice());
    loops[7]->Stop();
    // Stop gives the voice back at once, but the waiting loop takes it only at the next Tick.
    EXPECT_EQ(Device().OccupiedSlots(true), 15u);
    EXPECT_TRUE(m_device->Tick());
    EXPECT_TRUE(waiting.InVoice());
    EXPECT_EQ(Device().OccupiedSlots(true), 16u);
}

TEST_F(DsaudioTest, RoundRobinVisitsTwentySoundsATick)
{
    Wav("hum", 44100, 1, 4410, "sine 100 10000");
    ASSERT_TRUE(Start());
    std::vector<kcSoundDA*> loops;
    for (int i = 0; i < 56; ++i) {
        kcSoundDA& sound = Make(KiSound::K_2D, "sound:/hum");
        sound.Play(1);
        loops.push_back(&sound);
    }
    // The first 16 hold the voices; free them all but keep the rest waiting.
    for (int i = 0; i < 16; ++i) {
        loops[static_cast<size_t>(i)]->Stop();
    }
    EXPECT_EQ(Device().OccupiedSlots(true), 0u);
    // The sounds 16.. wait in list order; the first tick reaches only 20 of the list.
    EXPECT_TRUE(m_device->Tick());
    EXPECT_EQ(Device().OccupiedSlots(true), 4u);
    EXPECT_TRUE(m_device->Tick());
    EXPECT_EQ(Device().OccupiedSlots(true), 16u);
    EXPECT_FALSE(loops[40]->InVoice());
}

TEST_F(DsaudioTest, VolumesSentFollowTheCategory)
{
    Wav("ping", 22050, 1, 2205, "sine 440 10000");
    ASSERT_TRUE(Start());
    // Volumes are in hundredths of a decibel, from -10000 for silence to 0 for full. The two
    // factors do not weigh the same: half the sound's own volume sends -3010, which is 10000 *
    // log10(0.5) cut to a whole number, while half the effects volume sends only -501, about a
    // sixth of that. A volume of 2 is held at 0, as a buffer cannot amplify.
    const struct
    {
        float volume;
        float effects;
        int32_t sent;
    } cases[] = {{0.0f, 1.0f, -10000}, {1.0f, 1.0f, 0},      {1.0f, 0.5f, -501},
                 {0.5f, 1.0f, -3010},  {1.0f, 0.0f, -10000}, {2.0f, 1.0f, 0}};
    // Made in the default category 0, which follows effects_volume.
    kcSoundDA& ping = Make(KiSound::K_2D, "sound:/ping");
    ping.Play(1);
    for (const auto& c : cases) {
        SetProperty("effects_volume", c.effects);
        ping.SetVolume(c.volume);
        EXPECT_EQ(SentVolume(ping), c.sent) << c.volume << " at " << c.effects;
    }
    // The property itself reads back bounded: too large a value becomes 1 and NaN becomes 0.
    SetProperty("effects_volume", 1.5f);
    EXPECT_EQ(m_device->DynamicClass()->Property("effects_volume").Float(), 1.0f);
    SetProperty("effects_volume", NAN);
    EXPECT_EQ(m_device->DynamicClass()->Property("effects_volume").Float(), 0.0f);
}

TEST_F(DsaudioTest, RangesAndVelocitiesAreBounded)
{
    Wav("ping", 22050, 1, 2205, "sine 440 10000");
    ASSERT_TRUE(Start());
    kcSoundDA& placed = Make(KiSound::K_3D, "sound:/ping");
    placed.Play(1);
    ASSERT_TRUE(placed.Buffer3D());
    // A maximum of 0 asks for one to be worked out: here 50 for a minimum of 5. With a roll-off of
    // 0, further down, the same call gives infinity.
    placed.SetRange(5.0f, 0.0f);
    EXPECT_EQ(placed.MaxDistance(), 50.0f);
    placed.SetRange(0.2f, 30.0f);
    EXPECT_EQ(placed.MaxDistance(), 30.0f);
    // The minimum of 0.2 was raised to 1. Settings shows what has been set on the buffer,
    // Committed what is in force.
    EXPECT_EQ(placed.Buffer3D()->Settings().min_distance, 1.0f);
    EXPECT_EQ(placed.Buffer3D()->Committed().max_distance, FLT_MAX) << "deferred until the tick";
    EXPECT_TRUE(m_device->Tick());
    EXPECT_EQ(placed.Buffer3D()->Committed().max_distance, 30.0f);
    SetProperty("rolloff_factor", 0.0f);
    placed.SetRange(5.0f, 0.0f);
    EXPECT_TRUE(std::isinf(placed.MaxDistance()));
    placed.SetVelocity(KcGenericVector<float>(0.0f, -20000.0f, 0.0f));
    EXPECT_TRUE(m_device->Tick());
    EXPECT_FLOAT_EQ(placed.Buffer3D()->Committed().velocity.y, -10000.0f);

    m_device->SetListener(KcGenericVector<float>(1.0f, 2.0f, 3.0f),
                          KcGenericMatrix3x3<float>(1, 0, 0, 0, 1, 0, 0, 0, 1),
                          KcGenericVector<float>(30000.0f, 0.0f, 0.0f));
    // The listener is held back one step more than a sound: even its uncommitted settings stay
    // unchanged until the tick, whereas the range above reached the buffer's settings at once.
    EXPECT_EQ(Device().Listener()->Settings().velocity.x, 0.0f) << "sent at the next tick";
    EXPECT_TRUE(m_device->Tick());
    const dsound::ListenerState listener = Device().Listener()->Committed();
    EXPECT_FLOAT_EQ(listener.velocity.x, 10000.0f);
    EXPECT_EQ(listener.velocity.y, 0.0f);
    EXPECT_EQ(listener.position.z, 3.0f);
}

TEST_F(DsaudioTest, BuffersAreSharedPerNameAndKind)
{
    Wav("ping", 22050, 1, 2205, "sine 440 10000");
    ASSERT_TRUE(Start());
    // The two flat sounds share one buffer; the placed one needs a second, although the file is
    // the same.
    Make(KiSound::K_2D, "sound:/ping");
    Make(KiSound::K_2D, "sound:/ping");
    EXPECT_EQ(Device().LoadedBuffers(), 1u);
    Make(KiSound::K_3D, "sound:/ping");
    EXPECT_EQ(Device().LoadedBuffers(), 2u);
    EXPECT_EQ(Device().SoundCount(), 3u);
}

TEST_F(DsaudioTest, PanReachesStaticSoundsOnly)
{
    Wav("ping", 22050, 1, 22050, "sine 440 10000");
    ASSERT_TRUE(Start());
    kcSoundDA& flat = Make(KiSound::K_2D, "sound:/ping");
    kcSoundDA& placed = Make(KiSound::K_3D, "sound:/ping");
    flat.Play(1);
    placed.Play(1);
    // Clears the last code, so that the 0 expected below speaks for the two SetPan calls alone.
    KDebugLastError();
    flat.SetPan(0.5f);
    placed.SetPan(-2.0f);
    EXPECT_EQ(KDebugLastError(), 0u) << "a 3-D buffer has no pan to refuse";
    int32_t pan = 0;
    ASSERT_EQ(flat.Buffer()->GetPan(pan), dsound::Result::Ok);
    // Static pan is scaled by 1000, so 0.5 gives 500; a stream scales it by 10000.
    EXPECT_EQ(pan, 500);
    EXPECT_EQ(placed.Buffer()->GetPan(pan), dsound::Result::ControlUnavailable);
}

TEST_F(DsaudioTest, LengthCountsWholeFrames)
{
    // All three have 11025 frames but different frame sizes: 2, 4 and 2 bytes. Stereo holds 44100
    // bytes, and 44100 / 4 / 22050 is 0.5 s; dividing by the sample size alone would give 1 s. The
    // narrow one lasts 1 s because its rate is halved.
    Wav("mono", 22050, 1, 11025, "sine 440 10000");
    Wav("stereo", 22050, 2, 11025, "sine 440 10000");
    Wav("narrow", 11025, 2, 11025, "sine 440 10000", 8);
    ASSERT_TRUE(Start());
    EXPECT_FLOAT_EQ(Make(KiSound::K_2D, "sound:/mono").Duration(), 0.5f);
    EXPECT_FLOAT_EQ(Make(KiSound::K_2D, "sound:/stereo").Duration(), 0.5f);
    EXPECT_FLOAT_EQ(Make(KiSound::K_2D, "sound:/narrow").Duration(), 1.0f);
}

TEST_F(DsaudioTest, DamagedWaveformsPlayNothing)
{
    Wav("good", 22050, 1, 2205, "sine 440 10000");
    const std::string good = m_folder.ReadBytes("good.wav");
    // In a plain WAV header the channel count is at byte 22 and the block size at byte 32. This
    // file claims three channels, the next ends inside the format chunk, and the last claims
    // 5-byte frames where 16-bit mono has 2. The explicit length 2 keeps the zero byte in the
    // string.
    m_folder.WriteBytes("three.wav", good.substr(0, 22) + std::string("\x03\x00", 2) + good.substr(24));
    m_folder.WriteBytes("cut.wav", good.substr(0, 30));
    m_folder.WriteBytes("odd.wav", good.substr(0, 32) + std::string("\x05\x00", 2) + good.substr(34));
    ASSERT_TRUE(Start());
    for (const char* request : {"sound:/three", "sound:/cut", "sound:/odd", "sound:/missing"}) {
        kcSoundDA& sound = Make(KiSound::K_2D, request);
        EXPECT_EQ(sound.Duration(), 0.0f) << request;
        sound.Play(0);
        EXPECT_FALSE(sound.IsPlaying()) << request;
        // With no buffer behind the sound, the setters must simply be harmless.
        sound.SetVolume(0.5f);
        sound.SetPan(1.0f);
        sound.SetPitch(3.0f);
    }
    // A failed load leaves no entry among the loaded buffers.
    EXPECT_EQ(Device().LoadedBuffers(), 0u);
    EXPECT_EQ(Rms(Render(4410)), 0.0);
}

TEST_F(DsaudioTest, ALostBufferIsRestoredWithTheDevice)
{
    Wav("hum", 44100, 1, 4410, "sine 100 10000");
    ASSERT_TRUE(Start());
    kcSoundDA& hum = Make(KiSound::K_2D, "sound:/hum");
    hum.Play(1);
    hum.Buffer()->MarkLost();
    // 441 frames are one whole cycle of the 100 Hz hum, so silence here is not just a quiet
    // stretch of the wave.
    EXPECT_EQ(Rms(Render(441)), 0.0);
    ASSERT_TRUE(m_device->Suspend());
    ASSERT_TRUE(m_device->Restore());
    EXPECT_TRUE(hum.IsPlaying());
    EXPECT_TRUE(hum.InVoice());
    // Being in a voice is not enough: a lost buffer has lost its samples too, so hearing the hum
    // shows that they were filled in again.
    EXPECT_GT(Rms(Render(441)), 1000.0);
}

// The same mix made by sox from the same files, with the gains the volumes
// stand for (10^(mB/2000)).
TEST_F(DsaudioTest, TwoStaticSoundsMixAsSoxMixesThem)
{
    Wav("first", 44100, 2, 44100, "noise 7 9000");
    Wav("second", 44100, 2, 44100, "sine 330 14000");
    ASSERT_TRUE(Start());
    kcSoundDA& first = Make(KiSound::K_2D, "sound:/first");
    kcSoundDA& second = Make(KiSound::K_2D, "sound:/second");
    first.SetVolume(0.9f);
    second.SetVolume(0.75f);
    first.Play(0);
    second.Play(0);
    const std::vector<int16_t> mixed = Render(44100);
    // The gains are worked out from what the buffers report, not from 0.9 and 0.75, because the
    // volume sent is rounded to a whole number and is not linear in the sound's volume.
    const double first_gain = std::pow(10.0, SentVolume(first) / 2000.0);
    const double second_gain = std::pow(10.0, SentVolume(second) / 2000.0);
    // An explicit -v for each input keeps sox from scaling the mix down by the number of inputs,
    // and -D turns off the dither, whose noise would spoil a comparison by single steps.
    const std::string command = "sox -m -v " + std::to_string(first_gain) + " '" + m_folder.Path("first.wav") +
                                "' -v " + std::to_string(second_gain) + " '" + m_folder.Path("second.wav") +
                                "' -D -t raw -e signed -b 16 '" + m_folder.Path("mix.raw") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<int16_t> expected = ReadRawSamples(m_folder.Path("mix.raw"));
    ASSERT_EQ(expected.size(), mixed.size());
    // One step is left for the two mixers to round differently.
    EXPECT_LE(MaxDifference(mixed, expected), 1);
    // Two silent mixes would agree as well, so the level is checked too.
    EXPECT_GT(Rms(mixed), 3000.0);
}
