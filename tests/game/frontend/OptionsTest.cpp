// The options registry over two test classes: registration and its
// refusals, the rows it builds, the list's commands and their cues, what
// Apply writes, restoring the defaults file, and the graphics drivers and
// modes it lists and restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/app/Game.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/app/SoundDevice.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/SliderControl.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/Config.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/frontend/ControlAvatars.h"
#include "game/frontend/Options.h"
#include "game/frontend/WindowAvatarFactory.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"
#include "support/TraceCapture.h"

// Holds one static value of each kind the registry edits: an integer, two floats, a bool and a
// string. Being static, the values outlive a test, so the OptionsTest constructor sets them afresh
// each time.
class kcOptionsSubject : public KcObject
{
    KM_DECLARE_CLASS(kcOptionsSubject);
    KM_DECLARE_PROPERTIES()

public:
    static int m_detail;
    static float m_gamma;
    static bool m_subtitles;
    static KcString m_language;
    static float m_speech_volume;
};

// Has a property called "detail" just as kcOptionsSubject does, so that one option can be
// registered over both classes and end up with two targets, each with its own range.
class kcOptionsOther : public KcObject
{
    KM_DECLARE_CLASS(kcOptionsOther);
    KM_DECLARE_PROPERTIES()

public:
    static int m_detail;
};

int kcOptionsSubject::m_detail = 5;
float kcOptionsSubject::m_gamma = 1.5f;
bool kcOptionsSubject::m_subtitles = true;
KcString kcOptionsSubject::m_language = "German";
float kcOptionsSubject::m_speech_volume = 0.5f;
int kcOptionsOther::m_detail = 0;

KM_DEFINE_CLASS(kcOptionsSubject, KcObject);
// The quoted names are what the tests hand to Register, not the member names: m_speech_volume is
// found as "speech_volume". A name missing from this table is refused, so renaming one here breaks
// every registration that uses it.
KM_BEGIN_PROPERTIES(kcOptionsSubject)
KM_STATIC_PROPERTY(kcOptionsSubject::m_detail, "detail", KtInt),
    KM_STATIC_PROPERTY(kcOptionsSubject::m_gamma, "gamma", KtFloat),
    KM_STATIC_PROPERTY(kcOptionsSubject::m_subtitles, "subtitles", KtBool),
    KM_STATIC_PROPERTY(kcOptionsSubject::m_language, "language", KtString),
    KM_STATIC_PROPERTY(kcOptionsSubject::m_speech_volume, "speech_volume", KtFloat),
    KM_END_PROPERTIES(kcOptionsSubject, KcObject);

KM_DEFINE_CLASS(kcOptionsOther, KcObject);
KM_BEGIN_PROPERTIES(kcOptionsOther)
KM_STATIC_PROPERTY(kcOptionsOther::m_detail, "detail", KtInt), KM_END_PROPERTIES(kcOptionsOther, KcObject);

namespace
{
typedef KiGraphicsDevice::DisplayMode M;

// A folder of its own as the current folder while it lives: restarting the
// graphics saves "tarn.ini" there, and the defaults file is looked for there.
class CurrentFolder
{
public:
    // Given some text, leaves it in the new folder as defaults.ini; an empty string leaves the
    // folder without that file. The previous path is taken in the initialiser, before the switch,
    // so that the destructor can go back to it.
    explicit CurrentFolder(const std::string& defaults = "") : m_previous(std::filesystem::current_path())
    {
        if (!defaults.empty()) {
            // The stream is a temporary that closes at the end of this statement, so the text is
            // on disk before anything looks for it.
            std::ofstream(m_folder.Path("defaults.ini")) << defaults;
        }
        std::filesystem::current_path(m_folder.Path(""));
    }
    // The body runs before the members are destroyed, so the process has already left the folder
    // when m_folder goes. Scopes nest: an inner one returns to the folder of the outer one.
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }

private:
    KcTempFolder m_folder;
    std::filesystem::path m_previous;
};

// Builds a running game around a recording graphics device and a recording sound device, with a
// window manager and an empty list box for the options to fill. Tests register options, call
// CreateWindows where they need rows, and then drive the commands by hand.
class OptionsTest : public ::testing::Test
{
protected:
    OptionsTest()
    {
        // These statics, and the preview time below, keep whatever the last test wrote, so each
        // test starts by putting the known values back.
        kcOptionsSubject::m_detail = 5;
        kcOptionsSubject::m_gamma = 1.5f;
        kcOptionsSubject::m_subtitles = true;
        kcOptionsSubject::m_language = "German";
        kcOptionsSubject::m_speech_volume = 0.5f;
        kcOptionsOther::m_detail = 0;
        qcOptions::m_preview_time = qcOptions::never;
        // Must come before the device scope is made, because the list is what new devices offer.
        // The destructor empties it again for other tests.
        KcRecordingGraphicsDevice::DriversOfNewDevices() = Drivers();
        m_device = std::make_unique<KcRecordingDeviceScope>();
        EXPECT_TRUE((*m_device)->BindToWindow(&m_window));
        // The class name is set before Create, and the cast-free use of KcRunningGame::Instance()
        // in the tests relies on that class being the one created.
        KcApp::m_class_name = "KcRunningGame";
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KiSoundDevice::Create("KcRecordingSoundDevice");
        // Gives every cue number below S_Count a registered sound, so each cue a command may queue
        // has a name behind it.
        for (int cue = 0; cue < KcWindow::S_Count; ++cue) {
            KcWindow::RegisterSound(("cue" + std::to_string(cue)).c_str(), cue);
        }
        m_manager = std::make_unique<KcWindowManager>(&m_factory, "font:/none", KcColour(1.0f, 1.0f, 1.0f));
        m_list = new KcListBox(m_manager.get());
        m_list->Set(nullptr, {0, 0, 300, 200});
    }
    // Takes everything down in the reverse order of the constructor: the options let go first,
    // then the list, its manager, the sounds, the game and finally the device. The full-screen
    // flag is set back to true because some tests clear it.
    ~OptionsTest() override
    {
        m_options.UnregisterAll();
        delete m_list;
        m_manager.reset();
        KcWindow::UnregisterSounds();
        KiSoundDevice::Destroy();
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        m_device.reset();
        KPurgeTestResources();
        KcRecordingGraphicsDevice::DriversOfNewDevices() = KcList<KiGraphicsDevice::Driver>();
    }

    // Two drivers share five modes, of which three reach 640 by 480. The mode 640 x 400 is wide
    // enough but too low, so it shows that the height is checked as well as the width.
    static KcList<KiGraphicsDevice::Driver> Drivers()
    {
        KcList<M> modes;
        for (const M& m : {M(320, 200, 16), M(640, 480, 16), M(800, 600, 32), M(640, 400, 32), M(1024, 768, 32)}) {
            modes.AddTail(m);
        }
        KcList<KiGraphicsDevice::Driver> drivers;
        drivers.AddTail(KiGraphicsDevice::Driver("Software rasteriser of the project", true, false, modes));
        drivers.AddTail(KiGraphicsDevice::Driver("Plain", true, false, modes));
        return drivers;
    }

    // The cue the last command queued, cleared for the next.
    static int Cue()
    {
        // Read first, since playing the queue is what empties it.
        const int cue = KcWindow::QueuedSoundCue();
        KcWindow::PlayQueuedSoundCue();
        return cue;
    }

    // Entries are numbered from 0 in the order the options were registered, so the numbers in the
    // tests depend on the order of their Register calls.
    void Focus(int entry) { m_list->SetFocusedEntry(entry); }

    // Declared first and so destroyed last, which keeps the temporary folder current until the
    // other members are gone.
    CurrentFolder m_folder;
    int m_window = 0;  // stands for the window the device draws into
    std::unique_ptr<KcRecordingDeviceScope> m_device;
    // The manager is given a pointer to this factory, so it has to be declared before m_manager
    // and outlive it.
    qcWindowAvatarFactory m_factory;
    std::unique_ptr<KcWindowManager> m_manager;
    // Owned by the fixture through a plain pointer and deleted by hand, before the manager it was
    // made with.
    KcListBox* m_list = nullptr;
    qcOptions m_options;
};

// Goes through the Register overloads, which are told apart by what follows the property name: two
// integers, two floats, a KcString or nothing but the immediate flag. A refused call leaves no
// option behind, so looking it up gives null.
TEST_F(OptionsTest, EachRegisterFormMakesItsTypeAndRefusalsMakeNothing)
{
    // The last argument is the immediate flag, not a value: here the change waits for Apply. For a
    // bool option, as with "subtitles" below, it is the only argument after the property.
    m_options.Register("detail", "kcOptionsSubject", "detail", 0, 10, false);
    m_options.Register("gamma", "kcOptionsSubject", "gamma", 0.5f, 2.5f, false);
    m_options.Register("subtitles", "kcOptionsSubject", "subtitles", true);
    m_options.Register("language", "kcOptionsSubject", "language", KcString("English"), false);
    m_options.AddStringPropertyOption("language", "German");
    m_options.AddStringPropertyOption("nothing", "French");
    // Refused: no such class, no such property, a slider without a range.
    m_options.Register("ghost", "kcNoSuchClass", "detail", 0, 10, false);
    m_options.Register("ghost", "kcOptionsSubject", "nothing", true);
    m_options.Register("flat", "kcOptionsSubject", "detail", 3, 3, false);
    m_options.Register("flatter", "kcOptionsSubject", "gamma", 1.0f, 1.0f, false);
    // A second class under one name: one option, two targets.
    m_options.Register("detail", "kcOptionsOther", "detail", 0, 4, true);
    // Ten registering and choice calls leave four options: the second "detail" joins the first,
    // and the refused names take no place in the order.
    ASSERT_EQ(m_options.Order().Count(), 4u);
    EXPECT_EQ(m_options.Order()[0], KcString("detail"));
    EXPECT_EQ(m_options.Order()[3], KcString("language"));
    EXPECT_EQ(m_options.Option("ghost"), nullptr);
    EXPECT_EQ(m_options.Option("flat"), nullptr);
    const qcOptions::sOption* detail = m_options.Option("detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->m_type, qcOptions::OT_IntegerSlider);
    EXPECT_FALSE(detail->m_immediate) << "the first registration decides";
    ASSERT_EQ(detail->m_targets.Count(), 2u);
    EXPECT_EQ(detail->m_targets[1].m_class, KcString("kcOptionsOther"));
    // The range belongs to the target, not the option: the second target keeps its own 0..4 beside
    // the 0..10 of the first.
    EXPECT_EQ(detail->m_targets[1].m_maximum, 4.0f);
    EXPECT_EQ(m_options.Option("gamma")->m_type, qcOptions::OT_FloatSlider);
    EXPECT_EQ(m_options.Option("subtitles")->m_targets[0].m_maximum, 1.0f);
    const qcOptions::sOption* language = m_options.Option("language");
    EXPECT_EQ(language->m_type, qcOptions::OT_Choice);
    ASSERT_EQ(language->m_choices.Count(), 2u);
    // Choices are kept in upper case, whatever case they were registered in, and the first comes
    // from the Register call itself.
    EXPECT_EQ(language->m_choices[0], KcString("ENGLISH"));
    EXPECT_EQ(language->m_targets[0].m_minimum, 0.0f);
    EXPECT_EQ(language->m_targets[0].m_maximum, 0.0f) << "a choice keeps 0..0";
    m_options.UnregisterAll();
    EXPECT_EQ(m_options.Order().Count(), 0u);
    EXPECT_EQ(m_options.Option("detail"), nullptr);
}

// Checks the row each type of option gets, then walks the focus down the list. Every command
// queues either the select cue or the refused cue, depending on whether the focused row can take
// it.
TEST_F(OptionsTest, RowsShowTheValuesAndTheCommandsStepThemWithTheirCues)
{
    // Both values are deliberately ones their options can't show: 5 lies above the slider's
    // maximum of 4, and FRENCH isn't among the choices.
    kcOptionsSubject::m_detail = 5;
    kcOptionsSubject::m_language = "FRENCH";
    m_options.Register("detail", "kcOptionsSubject", "detail", 0, 4, false);
    m_options.Register("gamma", "kcOptionsSubject", "gamma", 0.5f, 2.5f, false);
    m_options.Register("subtitles", "kcOptionsSubject", "subtitles", false);
    m_options.Register("language", "kcOptionsSubject", "language", KcString("English"), false);
    m_options.AddStringPropertyOption("language", "German");
    m_options.Register("lonely", "kcOptionsOther", "detail", KcString("Only"), false);
    m_options.CreateWindows(m_list);
    ASSERT_EQ(m_list->NumEntries(), 5u);
    EXPECT_FALSE(dynamic_cast<qcListBoxAvatar*>(m_list->Avatar())->OrangyBar());
    auto* detail = dynamic_cast<KcSliderControl*>(m_options.Option("detail")->m_p_control);
    ASSERT_NE(detail, nullptr);
    // Sliders run from 0 to 1 whatever the option's range, so 0..4 gives steps of 1 / 4.
    EXPECT_FLOAT_EQ(detail->Step(), 0.25f) << "one step per unit of the range";
    EXPECT_FLOAT_EQ(detail->Value(), 1.0f) << "5 clamped into 0..4";
    auto* gamma = dynamic_cast<KcSliderControl*>(m_options.Option("gamma")->m_p_control);
    ASSERT_NE(gamma, nullptr);
    // A float slider moves by a tenth of its travel instead of by units of its range. The value
    // 1.5 in 0.5..2.5 sits at (1.5 - 0.5) / 2 = 0.5.
    EXPECT_FLOAT_EQ(gamma->Step(), 0.1f);
    EXPECT_FLOAT_EQ(gamma->Value(), 0.5f);
    EXPECT_TRUE(m_options.Option("subtitles")->m_p_control->Selected());
    const qcOptions::sOption* language = m_options.Option("language");
    EXPECT_EQ(language->m_current, -1) << "FRENCH is no choice";
    EXPECT_EQ(language->m_p_control->Title(), KcString());

    // Drops anything queued while the rows were being built, so the next check sees only the
    // command's own cue.
    Cue();
    m_options.OnSelect(m_list);
    EXPECT_EQ(Cue(), KcWindow::S_Refused) << "no focused entry";
    Focus(0);
    m_options.OnLeft(m_list);
    EXPECT_EQ(Cue(), KcWindow::S_Select);
    // One step down from the clamped 1.0, that is 1.0 - 0.25.
    EXPECT_FLOAT_EQ(detail->Value(), 0.75f);
    m_options.OnSelect(m_list);
    EXPECT_EQ(Cue(), KcWindow::S_Refused) << "a slider takes no select";
    Focus(2);
    m_options.OnSelect(m_list);
    EXPECT_EQ(Cue(), KcWindow::S_Select);
    EXPECT_FALSE(m_options.Option("subtitles")->m_p_control->Selected());
    m_options.OnRight(m_list);
    EXPECT_EQ(Cue(), KcWindow::S_Refused) << "a check box takes no step";
    // No choice shown: right shows the first, left from it the last.
    Focus(3);
    m_options.OnRight(m_list);
    EXPECT_EQ(Cue(), KcWindow::S_Select);
    EXPECT_EQ(language->m_p_control->Title(), KcString("ENGLISH"));
    // The choices form a ring: left from ENGLISH, the first, lands on GERMAN, the last, and select
    // then steps forwards past the end to ENGLISH.
    m_options.OnLeft(m_list);
    EXPECT_EQ(language->m_p_control->Title(), KcString("GERMAN"));
    m_options.OnSelect(m_list);
    EXPECT_EQ(language->m_p_control->Title(), KcString("ENGLISH")) << "select wraps round";
    // One choice refuses all three.
    Focus(4);
    for (void (qcOptions::*command)(KcListBox*) : {&qcOptions::OnSelect, &qcOptions::OnLeft, &qcOptions::OnRight}) {
        // The cues of the last two steps on the language row were never read, so the queue is
        // emptied before each command.
        Cue();
        (m_options.*command)(m_list);
        EXPECT_EQ(Cue(), KcWindow::S_Refused);
    }
}

// Moves each control away from its starting value and checks that nothing but Apply is needed to
// carry it into the classes. One slider position serves all targets of an option, each turning it
// into a value of its own range.
TEST_F(OptionsTest, ApplyWritesTheIntegerPartTheFloatTheBoolAndTheStringToEveryTarget)
{
    // Starting on a listed choice makes the later step right a plain move from ENGLISH to GERMAN.
    kcOptionsSubject::m_language = "ENGLISH";
    m_options.Register("detail", "kcOptionsSubject", "detail", 0, 10, false);
    m_options.Register("detail", "kcOptionsOther", "detail", 2, 6, false);
    m_options.Register("gamma", "kcOptionsSubject", "gamma", 0.5f, 2.5f, false);
    m_options.Register("subtitles", "kcOptionsSubject", "subtitles", false);
    m_options.Register("language", "kcOptionsSubject", "language", KcString("English"), false);
    m_options.AddStringPropertyOption("language", "German");
    m_options.CreateWindows(m_list);
    // SetValue takes the position from 0 to 1, not the property's value. For gamma, 0.75 means 0.5
    // + 0.75 x 2 = 2.0.
    dynamic_cast<KcSliderControl*>(m_options.Option("detail")->m_p_control)->SetValue(0.25f);
    dynamic_cast<KcSliderControl*>(m_options.Option("gamma")->m_p_control)->SetValue(0.75f);
    m_options.Option("subtitles")->m_p_control->SetSelected(false);
    Focus(3);
    m_options.OnRight(m_list);
    m_options.Apply();
    EXPECT_EQ(kcOptionsSubject::m_detail, 2) << "0 + 0.25 x 10, its integer part";
    EXPECT_EQ(kcOptionsOther::m_detail, 3) << "2 + 0.25 x 4";
    EXPECT_FLOAT_EQ(kcOptionsSubject::m_gamma, 2.0f);
    EXPECT_FALSE(kcOptionsSubject::m_subtitles);
    EXPECT_EQ(kcOptionsSubject::m_language, KcString("GERMAN"));
    // Apply also records the value in the configuration, under the class and property names and
    // not the option's name. The fallback of -1 would show up if the entry were missing.
    EXPECT_EQ(KcConfig::Instance().Integer("kcOptionsOther", "detail", -1), 3);
}

// Each case is a defaults file set against a current 800 x 600 x 32 on "Plain". The first two ask
// for nothing different, and each of the others changes a single setting, so a failure points at
// the comparison that went wrong.
TEST_F(OptionsTest, RestoringDefaultsRestartsGraphicsOnlyForAnotherSizeDepthOrNamedDriver)
{
    struct sCase
    {
        const char* m_defaults;
        bool m_restarts;
    };
    // These lines are appended straight after the [KcGame] header written below, so they must stay
    // settings of that section.
    const sCase cases[] = {{"width = 800\r\nheight = 600\r\nbit_depth = 32\r\nvideo_driver = Plain\r\n", false},
                           {"width = 800\r\nheight = 600\r\nbit_depth = 32\r\n", false},  // no driver named
                           {"width = 1024\r\nheight = 600\r\nbit_depth = 32\r\n", true},
                           {"width = 800\r\nheight = 768\r\nbit_depth = 32\r\n", true},
                           {"width = 800\r\nheight = 600\r\nbit_depth = 16\r\n", true},
                           {"width = 800\r\nheight = 600\r\nbit_depth = 32\r\nvideo_driver = Other\r\n", true}};
    for (const sCase& c : cases) {
        KcConfig& config = KcConfig::Instance();
        // Restoring the defaults can change these entries, so every round puts the starting
        // settings back.
        config.SetValue("KcGame", "width", 800);
        config.SetValue("KcGame", "height", 600);
        config.SetValue("KcGame", "bit_depth", 32);
        config.SetValue("KcGame", "video_driver", KcString("Plain"));
        // A fresh folder for each round, inside the fixture's own; the previous current folder
        // comes back when the round ends.
        CurrentFolder folder(std::string("[kcOptionsOther]\r\ndetail = 9\r\n[KcGame]\r\n") + c.m_defaults);
        // Has to exist before the call, since the restart is recognised only by the line it
        // traces.
        KcTraceCapture trace;
        m_options.RestoreDefaults();
        EXPECT_EQ(trace.Contains("restart graphics device"), c.m_restarts) << c.m_defaults;
        EXPECT_EQ(kcOptionsOther::m_detail, 9) << "the classes take the defaults";
        // Back to 0, so that the next round must really read the 9 from its file.
        kcOptionsOther::m_detail = 0;
    }
}

// Covers driver labels, the filtering of modes, and which index pairs SetGraphicsDevice writes to
// the configuration, first full screen and then in a window.
TEST_F(OptionsTest, DriversAndModesListWhatTheDeviceOffersAtLeast640By480)
{
    // A label is in upper case and keeps at most 21 characters of the name before the dots. The
    // second name is exactly 21 long and stays whole.
    EXPECT_EQ(qcOptions::DriverLabel("Software rasteriser of the project"), KcString("SOFTWARE RASTERISER O..."));
    EXPECT_EQ(qcOptions::DriverLabel("twenty-one characters"), KcString("TWENTY-ONE CHARACTERS"));
    EXPECT_EQ(m_options.GraphicsDriverFromIndex(1).m_name, KcString("Plain"));
    // An index past the last driver gives a driver with an empty name, which callers can test for.
    EXPECT_EQ(m_options.GraphicsDriverFromIndex(2).m_name, KcString());
    const auto modes = qcOptions::ListedModes(m_options.GraphicsDriverFromIndex(0));
    ASSERT_EQ(modes.Count(), 3u) << "320 x 200 and 640 x 400 are left out";
    // Indices count the listed modes only: 800 x 600 is third among the driver's modes but number
    // 1 here.
    EXPECT_EQ(modes[1], M(800, 600, 32));
    KcGame::m_full_screen = true;
    EXPECT_EQ(m_options.NumberOfResolutionOptions(0), 3);
    // A full-screen mode is written whole.
    m_options.SetGraphicsDevice(1, 2);
    // Driver 1 is "Plain" and listed mode 2 is 1024 x 768 x 32, which is what the entries below
    // must hold.
    KcConfig& config = KcConfig::Instance();
    EXPECT_EQ(config.Integer("KcGame", "width", 0), 1024);
    EXPECT_EQ(config.Integer("KcGame", "bit_depth", 0), 32);
    EXPECT_TRUE(config.Boolean("KcGame", "full_screen", false));
    EXPECT_EQ(config.String("KcGame", "video_driver", ""), KcString("Plain"));
    // Nothing for an index of -1 or past the drivers.
    config.SetValue("KcGame", "width", 5);
    m_options.SetGraphicsDevice(-1, 0);
    m_options.SetGraphicsDevice(0, -1);
    m_options.SetGraphicsDevice(2, 0);
    m_options.RestartGraphics(0, 3);
    EXPECT_EQ(config.Integer("KcGame", "width", 0), 5);
    // The windowed entry stays windowed at the window's size.
    KcGame::m_full_screen = false;
    EXPECT_EQ(m_options.NumberOfResolutionOptions(0), 1);
    EXPECT_EQ(m_options.GraphicsResolutionIndex(0), 0);
    m_options.SetGraphicsDevice(0, 0);
    // The fallback is true, so this passes only if false was really written.
    EXPECT_FALSE(config.Boolean("KcGame", "full_screen", true));
    // Still the mark from above: choosing the windowed entry writes the flag and the driver but
    // leaves the width alone.
    EXPECT_EQ(config.Integer("KcGame", "width", 0), 5);
    // The configuration gets the full driver name, not the shortened label shown to the player.
    EXPECT_EQ(config.String("KcGame", "video_driver", ""), KcString("Software rasteriser of the project"));
}

// With the immediate flag set, a command changes the property without Apply. The volume option
// also sets a time for a preview, which Update plays and clears once that time has passed.
TEST_F(OptionsTest, ImmediateOptionsDriveTheLiveObjectsAndTheVolumePreviewPlaysOnce)
{
    // The test clock is in place before the application timer starts, so that the time below moves
    // only as far as the test advances it.
    KcTestClock clock;
    KnTimeWin32::AppTimerStart();
    KnTimeWin32::Tick();
    kcOptionsSubject live;
    KcRegistry::Instance().FinishInstanceRegistration();
    kcOptionsSubject::m_subtitles = true;
    m_options.Register("subtitles", "kcOptionsSubject", "subtitles", true);
    m_options.Register("speech", "kcOptionsSubject", "speech_volume", 0.0f, 1.0f, true);
    m_options.CreateWindows(m_list);
    Focus(0);
    m_options.OnSelect(m_list);
    EXPECT_FALSE(kcOptionsSubject::m_subtitles) << "applied at once";
    // Update puts back what changed behind the control's back.
    kcOptionsSubject::m_subtitles = true;
    m_options.Update();
    EXPECT_FALSE(kcOptionsSubject::m_subtitles);
    Focus(1);
    m_options.OnRight(m_list);
    // From 0.5 one step of 0.1. The range is 0..1, so position and value are the same number.
    EXPECT_FLOAT_EQ(kcOptionsSubject::m_speech_volume, 0.6f) << "the slider's own value";
    // The preview is due 500 milliseconds after the step; no tick lies between the two, so the
    // times can be compared exactly.
    EXPECT_EQ(qcOptions::m_preview_time, KnTimeWin32::AppTime() + 500);
    m_options.Update();
    EXPECT_NE(qcOptions::m_preview_time, qcOptions::never) << "not before half a second";
    // Kept aside because Update sets the preview time back to never once it has played.
    const unsigned due = qcOptions::m_preview_time;
    // Runs until the time is past the due moment, not merely equal to it. Twenty frames of 100
    // milliseconds are ample for the 500 needed, and the limit lets a clock that stands still fail
    // the check below instead of looping forever.
    for (int frame = 0; frame < 20 && KnTimeWin32::AppTime() <= due; ++frame) {
        clock.Advance(100);
        KnTimeWin32::Tick();
    }
    ASSERT_GT(KnTimeWin32::AppTime(), due);
    m_options.Update();
    EXPECT_EQ(qcOptions::m_preview_time, qcOptions::never) << "played once";
}

// Makes the buttons for drivers and then for modes, full screen and windowed. They need a GUI
// screen in an overlay manager to live in, so the first call, made before there is one, returns an
// empty list.
TEST_F(OptionsTest, DriverAndModeButtonsAreMadeInTheFirstOverlaysGUIScreen)
{
    KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString("qcWindowAvatarFactory"));
    EXPECT_EQ(m_options.CreateGraphicsDeviceOptionButtons().Count(), 0u) << "no overlay manager yet";
    KcRunningGame& game = KcRunningGame::Instance();
    game.PushScreen("KcScreenOverlayManager");
    game.Tick();
    game.AddOverlayScreen("KcGUIScreen");
    game.Tick();
    // The buttons take their width from this script global, so it must exist before they are made.
    // The widths checked below are all worked out from 120.
    KtQuillValue width;
    width.m_int = 120;
    KcScriptGlobal::Instance().Create("GUI_inversebutton_width", width, KcScriptGlobal::global_int,
                                      KcScriptGlobal::access_writable);
    KcGame::m_full_screen = true;
    std::vector<unsigned> made;
    // Turns the returned ids into windows and also notes each id in made, so that every button can
    // be deleted at the end.
    const auto windows = [&](const KcList<unsigned>& ids) {
        std::vector<KcWindow*> found;
        for (unsigned id : ids) {
            found.push_back(KcWindow::FindWindow(id));
            made.push_back(id);
        }
        return found;
    };
    const auto drivers = windows(m_options.CreateGraphicsDeviceOptionButtons());
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[0]->Title(), KcString("SOFTWARE RASTERISER O..."));
    EXPECT_EQ(drivers[1]->Title(), KcString("PLAIN"));
    EXPECT_EQ(drivers[0]->ViewArea().Width(), 120);
    const qcCustomisableWindowAvatar* look = qcCustomisableWindowAvatar::Of(drivers[0]);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->StateTextureArea(4), KcRect<int>(11, 69, 12, 85));
    EXPECT_EQ(look->FocusedColour(), KcColour());
    const auto modes = windows(m_options.CreateGraphicsResolutionOptionButtons(0, true));
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0]->Title(), KcString("640x480x16"));
    EXPECT_EQ(modes[2]->Title(), KcString("1024x768x32"));
    // 120 - 2 - 16 = 102. The 16 comes off only when the second argument is true; the windowed
    // button below is made with false and is 120 - 2 = 118 wide.
    EXPECT_EQ(modes[0]->ViewArea().Width(), 102) << "2 and 16 narrower";
    EXPECT_EQ(modes[0]->ControlFocusCancelFunction(), KcString("qPDAGUI.SPPDADeviceScreen_OnBackButton"));
    KcGame::m_full_screen = false;
    const auto windowed = windows(m_options.CreateGraphicsResolutionOptionButtons(0, false));
    ASSERT_EQ(windowed.size(), 1u);
    EXPECT_EQ(windowed[0]->ViewArea().Width(), 118);
    // The test deletes the buttons itself, looking each up again by id; an id with no window left
    // would give null, which delete ignores.
    for (unsigned id : made) {
        delete KcWindow::FindWindow(id);
    }
    // Removes the global made above, so that later tests don't find it.
    KcScriptGlobal::Instance().Destroy("GUI_inversebutton_width");
}
}  // namespace
