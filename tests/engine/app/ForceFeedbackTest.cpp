/*
 * Tests force-feedback effects and key-to-script bindings against a scripted input device. The
 * effect tests write .ini templates, create an effect from a URL and step a test clock, then read
 * the plays and stops that the device recorded. The device has to exist before the effect, because
 * the effect gets its counterpart on the device when it is created. The binding tests load a
 * scheme of two commands, queue key presses and compare the names that native functions append to
 * g_calls. Both fixtures work on process-wide singletons, so each TearDown destroys the input
 * device again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/ForceFeedback.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/ScriptableBindings.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Package.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
// The effect templates in a temporary folder, a scripted device with force
// feedback and a game clock of 100 ms frames.
class ForceFeedbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Enter();
        KcResourceManager::Instance().OnPropertiesChanged();
        Template("hit", "KcForceFeedback", false);
        Template("drive", "KcForceFeedback", true);
        Template("other", "KcObject", false);
        KnTimeWin32::GameTimerStart();
        for (int i = 0; i < 3; ++i) {
            Frame();
        }
    }
    void TearDown() override
    {
        KnTimeWin32::GameTimerStop();
        KiInputDevice::Destroy();
    }

    // Writes a template whose [Class] section names the class to create and whose url property
    // points into ini:/effects/. For "hit" that is ini:/effects/hit, the URL the recorded effect
    // must show. A class name other than KcForceFeedback gives a template that Create has to turn
    // down.
    void Template(const std::string& name, const std::string& class_name, bool infinite) const
    {
        m_folder.Write("forcefeedback/" + name + ".ini", "[Class]\r\nname=" + class_name +
                                                             "\r\n[Properties]\r\nurl=ini:/"
                                                             "effects/" +
                                                             name + "\r\ninfinite=" + (infinite ? "1" : "0") + "\r\n");
    }
    void Frame()
    {
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    std::unique_ptr<KcForceFeedback> Make(const char* url)
    {
        return std::unique_ptr<KcForceFeedback>(KcForceFeedback::Create(url));
    }
    // Makes the input device and turns on force feedback with effects of the given length in
    // seconds. The caller does not own the pointer: TearDown destroys the device, after the
    // effects held by the test body's local pointers are gone.
    KcScriptedInputDevice* Device(float duration)
    {
        KcScriptedInputDevice* device = KcScriptedInputDevice::Create();
        device->SetForceFeedback(true, duration);
        return device;
    }

    KcTempFolder m_folder;
    KcTestClock m_clock;
};

// An effect can be created without a device but has nothing behind it, so Play is harmless and
// Remaining reports -1. Create returns null for a template of another class and for a missing one.
TEST_F(ForceFeedbackTest, WithoutADeviceNothingPlays)
{
    auto effect = Make("ini:/forcefeedback/hit");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_p_effect, nullptr);
    effect->Play();
    EXPECT_EQ(effect->Remaining(), -1.0f);
    EXPECT_EQ(Make("ini:/forcefeedback/other"), nullptr);
    EXPECT_EQ(Make("ini:/forcefeedback/missing"), nullptr);
}

TEST_F(ForceFeedbackTest, AnEffectRestartsOnTheCallAfterItRunsOut)
{
    KcScriptedInputDevice* device = Device(0.45f);
    auto effect = Make("ini:/forcefeedback/hit");
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(device->Effects().size(), 1u);
    const KcRecordingEffect& played = *device->Effects()[0];
    EXPECT_EQ(played.m_url, "ini:/effects/hit");
    std::vector<int> starts;
    for (int call = 0; call < 8; ++call) {
        const std::size_t before = played.m_plays.size();
        // Flag 2 alone leaves a running effect as it is, so a call in every frame does not start
        // it over.
        effect->Play(2, 0.5f, KcGenericVector<float>(0, 0, 0));
        if (played.m_plays.size() != before) {
            starts.push_back(call);
        }
        Frame();
    }
    // 0.45 s lasts calls 1 to 4; call 5 finds it run out and stays silent.
    EXPECT_EQ(starts, (std::vector<int>{0, 6}));
    EXPECT_EQ(played.m_plays[0].m_flags, 2u);
    EXPECT_EQ(played.m_plays[0].m_strength, 0.5f);
    // The play from call 6 has run 0.2 s of its 0.45 s here, so this third play can only come from
    // the restart flag in the default arguments.
    effect->Play();
    EXPECT_EQ(played.m_plays.size(), 3u) << "flag 1 restarts a running effect";
}

TEST_F(ForceFeedbackTest, AnInfiniteEffectRestartsInTheSameCallAndStopsAtStrengthZero)
{
    KcScriptedInputDevice* device = Device(0.45f);
    auto effect = Make("ini:/forcefeedback/drive");
    ASSERT_NE(effect, nullptr);
    const KcRecordingEffect& played = *device->Effects()[0];
    std::vector<int> starts;
    for (int call = 0; call < 6; ++call) {
        const std::size_t before = played.m_plays.size();
        effect->Play(2, 1.0f, KcGenericVector<float>(0, 0, 0));
        if (played.m_plays.size() != before) {
            starts.push_back(call);
        }
        Frame();
    }
    // Call 5 comes at 0.5 s, past the end at 0.45 s, and starts the effect at once, where a finite
    // one waits for call 6. The restart adds flag 1 to the given 2, hence flags 3.
    EXPECT_EQ(starts, (std::vector<int>{0, 5}));
    EXPECT_EQ(played.m_plays[1].m_flags, 3u);
    // The second play began at 0.5 s and ends at 0.95 s, so the last of these calls, at 1.0 s,
    // would restart it if the strength were ignored. One stop in five calls shows that a stopped
    // effect is not stopped again.
    for (int call = 0; call < 5; ++call) {
        effect->Play(2, 0.0f, KcGenericVector<float>(0, 0, 0));
        Frame();
    }
    EXPECT_EQ(played.m_stops, 1u);
    EXPECT_EQ(played.m_plays.size(), 2u);
}

// Script bindings: natives of a package in this program stand for script
// functions.
std::vector<std::string> g_calls;

void Fire(KcArgs&, KcScriptTask&)
{
    g_calls.push_back("Fire");
}

void Other(KcArgs&, KcScriptTask&)
{
    g_calls.push_back("Other");
}

// Purges every binding from inside a bound function's dispatch.
void Purge(KcArgs&, KcScriptTask&)
{
    g_calls.push_back("Purge");
    KcScriptableBindings::Instance().PurgeBindings();
    // The test had bound Fire to another function, so a later "Fire" in g_calls can only come from
    // this new binding.
    KcScriptableBindings::Instance().BindKey("Fire", "inputtest.Fire");
}

// The static pointer makes the registration happen once per program run, although SetUp calls this
// before each test.
void RegisterNatives()
{
    static KcPackage* package = nullptr;
    if (!package) {
        package = new KcPackage();
        package->SetName("inputtest");
        package->RegisterNative("Fire", &Fire);
        package->RegisterNative("Other", &Other);
        package->RegisterNative("Purge", &Purge);
        KcRegistry::Instance().FinishInstanceRegistration();
    }
}

class ScriptableBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterNatives();
        g_calls.clear();
        m_folder.Enter();
        m_folder.Write("configs/bind.ini", "[Fire]\r\nKeyboard , A\r\n[Jump]\r\nKeyboard , B\r\n");
        KcInputMapper::Instance().LoadScheme("configs/bind.ini");
        m_device = KcScriptedInputDevice::Create();
    }
    void TearDown() override
    {
        // The bindings object outlives the test, so leftover bindings or a suspension would carry
        // over to the next one.
        KcScriptableBindings::Instance().PurgeBindings();
        KcScriptableBindings::Instance().Resume();
        KiInputDevice::Destroy();
    }
    // Presses and releases the key over two updates.
    void Press(unsigned key)
    {
        m_device->Frame().Key(key, true);
        m_device->Frame().Key(key, false);
        // Press and release are queued as separate frames, so it takes two passes to play both.
        // The device goes first so that the mapper sees the new key state.
        for (int i = 0; i < 2; ++i) {
            m_device->Update();
            KcInputMapper::Instance().Update();
        }
    }

    KcTempFolder m_folder;
    KcScriptedInputDevice* m_device = nullptr;
};

TEST_F(ScriptableBindingsTest, PressesCallTheBoundFunctions)
{
    KcScriptableBindings& bindings = KcScriptableBindings::Instance();
    EXPECT_TRUE(bindings.BindKey("Fire", "inputtest.Fire"));
    EXPECT_TRUE(bindings.BindKey("Jump", "inputtest.Fire")) << "one binding per function";
    EXPECT_FALSE(bindings.BindKey("Missing", "inputtest.Other"));
    EXPECT_FALSE(bindings.BindKey("Fire", "inputtest.Other")) << "the command is bound already";
    // The keys of both commands are pressed but one call is logged, so the second BindKey above
    // returned true without adding a second call.
    Press(29);
    Press(47);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Fire"}));
    bindings.Suspend();
    Press(29);
    bindings.Resume();
    KcInputMapper::Instance().Update();
    EXPECT_EQ(g_calls.size(), 1u) << "a press while suspended is dropped";
}

TEST_F(ScriptableBindingsTest, NumberingStartsAgainAfterPurging)
{
    KcScriptableBindings& bindings = KcScriptableBindings::Instance();
    ASSERT_TRUE(bindings.BindKey("Fire", "inputtest.Other"));
    ASSERT_TRUE(bindings.BindKey("Jump", "inputtest.Purge"));
    Press(47);
    // The purge inside the dispatch bound Fire again, as number 0.
    Press(29);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Purge", "Fire"}));
    // Two bindings were made before the purge, yet the new one has number 0 and Jump keeps no
    // recipient from the old set.
    const KcInputMapper::sCommand* fire = KcInputMapper::Instance().FindCommand("Fire");
    ASSERT_EQ(fire->m_recipients.size(), 1u);
    EXPECT_EQ(fire->m_recipients[0].m_number, 0u);
    EXPECT_TRUE(KcInputMapper::Instance().FindCommand("Jump")->m_recipients.empty());
}
}  // namespace
