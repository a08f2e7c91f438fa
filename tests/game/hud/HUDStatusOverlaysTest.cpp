// The ship status bar, the developer text and the taunt line, drawn by a HUD
// on the recording device with keys typed on a scripted input device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/net/Client.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "game/hud/HUDDebug.h"
#include "game/hud/HUDEditBoxElement.h"
#include "game/hud/HUDMenu.h"
#include "game/hud/HUDShipStatus.h"
#include "game/systems/Capacitor.h"
#include "support/CaptureNetworkDevice.h"
#include "support/PackageTesting.h"
#include "support/ScriptedInputDevice.h"

namespace
{
// Renders a HUD made with one or two elements on a recording device and reads back the sprites and
// texts of a single frame. The first fixture hangs systems on the ship and checks the status bar's
// markers and the developer text. The second adds typed keys and a hosted session for the taunt
// line, which takes the keyboard when given control and must hand it back however it closes. Keys
// typed in a test reach the line only when a frame is drawn, so the state of the line is read
// after Type.
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

constexpr int sprite_half = 16;
// Its width sets how much of the screen's middle is left for the markers.
constexpr int sprite_frame_end = 76;

class HUDStatusOverlaysTest : public HUDTest
{
protected:
    // Forgets the earlier frames first, so what it returns belongs to one frame. That frame also
    // advances the game, so two calls can differ in blink phase.
    std::vector<tPrimitive> Drawn()
    {
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }

    // Keeps the order of drawing: a steady marker gives two entries, its top and then its bottom.
    // A half that blinks is there twice, which moves the places of those after it.
    static std::vector<sDrawnSprite> Halves(const std::vector<tPrimitive>& primitives)
    {
        std::vector<sDrawnSprite> halves;
        for (const tPrimitive& p : primitives) {
            for (const sDrawnSprite& s : SpritesOf(p)) {
                if (s.m_sprite == sprite_half) {
                    halves.push_back(s);
                }
            }
        }
        return halves;
    }

    // Reads each primitive as text in the given font and drops those that come out blank or with a
    // '?', so a test sees just the lines it can compare.
    static std::vector<std::string> Texts(const std::vector<tPrimitive>& primitives, int font)
    {
        std::vector<std::string> texts;
        for (const tPrimitive& p : primitives) {
            const std::string text = KitText(font, p);
            // Blank runs are other instruments' backgrounds.
            if (text.find_first_not_of(' ') != std::string::npos && text.find('?') == std::string::npos) {
                texts.push_back(text);
            }
        }
        return texts;
    }

    // Hangs a capacitor on the ship as a plain system at full health. A maximum of 0 makes a
    // system without hit points to measure by. The ship holds the system, so the reference is good
    // while it stays there.
    qiShipSystem& AddSystem(float max_hit_points = 10)
    {
        qcCapacitor* system = new qcCapacitor();
        system->SetProperty("max_hit_points", KcValue(max_hit_points));
        system->SetHitPoints(max_hit_points);
        m_ship->AddSubsim(system);
        return *system;
    }

    // Frames until the blink is in the phase asked for.
    void FramesUntilBlink(bool second_half)
    {
        // The blink has a period of 500: at 1600 the rest is 100, the first half, and at 1800 it
        // is 300, the second. If the phase already fits, no frame runs, and 20 frames bound the
        // wait.
        for (int i = 0; i < 20 && (KnTimeWin32::GameTime() % 500 >= 250) != second_half; ++i) {
            Frame();
        }
    }
};

TEST_F(HUDStatusOverlaysTest, TheBarHoldsAsManyMarkersAsFitBetweenTheCornerInstruments)
{
    RemakeHUD({"qcHUDShipStatus"});
    // Markers are 6 pixels apart and a fraction is dropped. With a sprite 40 pixels wide, 320 - 80
    // leaves 240, room for 40 markers.
    const unsigned fit = static_cast<unsigned>((320 - 2 * K::Sprite(sprite_frame_end).m_width) / 6);
    EXPECT_EQ(qcHUDShipStatus::MarkerCapacity(640), fit);
    // A screen too narrow for the corner instruments has to give 0; a negative room turned into an
    // unsigned count would be huge.
    EXPECT_EQ(qcHUDShipStatus::MarkerCapacity(300), 0u) << "no room at all";
    // Seven systems more than fit, so the bar has to stop at its capacity.
    for (unsigned i = 0; i < fit + 7; ++i) {
        AddSystem();
    }
    // A subsim that is no system takes no marker.
    m_ship->AddSubsim(new KcSubsim());
    // In the second half of the period unsteady halves are drawn twice. Counting exactly two for
    // each marker here also shows that whole systems do not blink.
    FramesUntilBlink(true);
    const std::vector<sDrawnSprite> halves = Halves(Drawn());
    ASSERT_EQ(halves.size(), 2 * fit);
    // The row is centred: 3 pixels to the left of 320 for each marker, and one more. With 40
    // markers it starts at 199, and the third half, the top of the second marker, is 6 pixels
    // further on.
    const float first = 320 - 3.0f * static_cast<float>(fit) - 1;
    EXPECT_FLOAT_EQ(halves[0].m_x, first);
    EXPECT_FLOAT_EQ(halves[2].m_x, first + 6);
}

TEST_F(HUDStatusOverlaysTest, WholeSystemsDrawEachHalfOnceAndUnsteadyHalvesBlink)
{
    RemakeHUD({"qcHUDShipStatus"});
    AddSystem();
    qiShipSystem& damaged = AddSystem();
    // Four of ten hit points, the 0.4 whose colour is expected below.
    damaged.SetHitPoints(4);
    qiShipSystem& starved = AddSystem();
    starved.Flags().Set(qiShipSystem::F_Underpowered);
    qiShipSystem& broken = AddSystem();
    broken.Flags().Set(qiShipSystem::F_BelowZero);
    qiShipSystem& bare = AddSystem(0);
    (void)bare;

    FramesUntilBlink(false);
    EXPECT_EQ(Halves(Drawn()).size(), 10u) << "first half of the period: every half once";
    FramesUntilBlink(true);
    const std::vector<sDrawnSprite> halves = Halves(Drawn());
    // Whole: 2; damaged: top twice; starved: bottom twice; below zero: black
    // top, at full health; no maximum: the HUD colour.
    ASSERT_EQ(halves.size(), 12u);
    // The twelve halves in order: 0 and 1 are the whole system, 2 and 3 the damaged top drawn
    // twice and 4 its bottom. 5 is the starved top and 6 and 7 its bottom twice, 8 and 9 the
    // system below zero, 10 and 11 the one without a maximum.
    KExpectColour(halves[0].m_colour, K::HealthColour(1));
    KExpectColour(halves[1].m_colour, KcColour(0.3f, 0.6f, 1.0f));
    KExpectColour(halves[2].m_colour, K::HealthColour(0.4f));
    KExpectColour(halves[3].m_colour, K::HealthColour(0.4f));
    KExpectColour(halves[6].m_colour, KcColour(0.0f, 0.0f, 0.0f));
    KExpectColour(halves[7].m_colour, KcColour(0.0f, 0.0f, 0.0f));
    KExpectColour(halves[8].m_colour, KcColour(0.0f, 0.0f, 0.0f));
    KExpectColour(halves[10].m_colour, K::hud_colour);
}

TEST_F(HUDStatusOverlaysTest, ADisruptedSystemShowsARandomShareOfAmber)
{
    RemakeHUD({"qcHUDShipStatus"});
    AddSystem().BeginDisrupt();
    std::vector<float> shares;
    for (int frame = 0; frame < 8; ++frame) {
        const KcColour top = Halves(Drawn()).at(0).m_colour;
        // The share is worked out from red and then checked on green and blue, so the colour must
        // be amber made darker as a whole and not another hue.
        const float share = top.r / K::amber.r;
        EXPECT_GE(share, 0.0f);
        EXPECT_LE(share, 1.0f);
        EXPECT_NEAR(top.g, K::amber.g * share, 1e-5f);
        EXPECT_NEAR(top.b, K::amber.b * share, 1e-5f);
        shares.push_back(share);
    }
    // Sorted to compare the smallest share with the largest. Two equal frames by chance do no
    // harm; the test fails only if all eight are the same.
    std::sort(shares.begin(), shares.end());
    EXPECT_LT(shares.front(), shares.back()) << "a new factor every frame";
}

TEST_F(HUDStatusOverlaysTest, DeveloperTextShowsOnlyInDeveloperMode)
{
    RemakeHUD({"qcHUDDebug"});
    // Developer mode is shared by the whole program, so the earlier setting is kept and put back
    // at the end.
    const bool was = KcDeveloperMode::IsEnabled();
    KcDeveloperMode::Enable(false);
    EXPECT_TRUE(Texts(Drawn(), 0).empty());
    KcDeveloperMode::Enable(true);
    const KcString no_tracker = KcLocalisedText::Instance().Field("hud_debug_no_mission_tracker", 0);
    // The script global with the mission text does not exist yet, so the message for a missing
    // tracker is the one line shown.
    EXPECT_EQ(Texts(Drawn(), 0), std::vector<std::string>{no_tracker.CString()});

    m_ship->SetIndestructible(true);
    KcScriptString mission("ESCORT");
    // The global holds the string's handle and not its text, so the string object has to live
    // until the global is destroyed below.
    KcScriptGlobal::Instance().Create("g_mt_mstring", KtQuillValue::FromUnsigned(mission.Handle()),
                                      KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    const std::vector<std::string> texts = Texts(Drawn(), 0);
    const KcString label = KcLocalisedText::Instance().Field("hud_debug_mission_string", 0);
    const KcString indestructible = KcLocalisedText::Instance().Field("hud_debug_indestructible", 0);
    EXPECT_EQ(texts, (std::vector<std::string>{label.CString(), "ESCORT", indestructible.CString()}));
    KcScriptGlobal::Instance().Destroy("g_mt_mstring");
    KcDeveloperMode::Enable(was);
}

// A HUD with the taunt line, keys typed on a scripted device and a session
// on a capture network device.
class HUDTauntLineTest : public HUDStatusOverlaysTest
{
protected:
    // The line works only within a session, so one is hosted here. The scripted device stands in
    // for the keyboard and the capture device for the network.
    HUDTauntLineTest()
    {
        RemakeHUD({"qcHUDEditBoxElement"});
        m_input = KcScriptedInputDevice::Create();
        KiNetworkDevice::Create("KcCaptureNetworkDevice");
        KiNetworkDevice::Instance()->HostSession("taunts", 0, 4);
    }
    ~HUDTauntLineTest() override
    {
        // The HUD goes first: as it goes, the taunt line gives back the keyboard and empties the
        // key buffer, for which the input device must still exist.
        qcHUD::Destroy();
        KiNetworkDevice::Destroy();
        KiInputDevice::Destroy();
    }

    // Takes the first overlay without checking, which holds while the HUD is made with the taunt
    // line as its first or only overlay.
    qcHUDEditBoxElement& Box() { return *static_cast<qcHUDEditBoxElement*>(*HUD().Overlays().begin()); }

    // The keys reach the buffer, then the line draws and reads them.
    std::vector<tPrimitive> Type(const std::string& keys)
    {
        m_input->Type(keys);
        m_input->Update();
        return Drawn();
    }

    // Made by Create and taken down through KiInputDevice::Destroy, so the fixture does not delete
    // it.
    KcScriptedInputDevice* m_input = nullptr;
};

TEST_F(HUDTauntLineTest, TheLineTakesAtMostFiftyFourCharactersAndBackspaceStopsAtTheStart)
{
    ASSERT_TRUE(qcHUDEditBoxElement::GiveControl("ab"));
    EXPECT_TRUE(Box().IsActive());
    EXPECT_EQ(Box().Cursor(), 2u);
    // Three backspaces for two characters; the third must leave the cursor at 0 and not wrap it
    // below.
    Type(std::string(3, '\b'));
    EXPECT_EQ(Box().Text(), "");
    EXPECT_EQ(Box().Cursor(), 0u);
    // Of sixty characters the first fifty-four stay, and the tab adds nothing to the text.
    Type(std::string(60, 'x') + "\t");
    EXPECT_EQ(Box().Text(), std::string(qcHUDEditBoxElement::max_length, 'x').c_str());
    // A frame draws what the keys before it made.
    std::string shown;
    for (const std::string& text : Texts(Drawn(), 1)) {
        shown += text;
    }
    // The drawn line is a '>', the text and a '_' for the cursor, so 54 characters make 56. The
    // runs are joined first, as the line may be drawn in several pieces.
    EXPECT_EQ(shown.substr(0, qcHUDEditBoxElement::max_length + 2),
              ">" + std::string(qcHUDEditBoxElement::max_length, 'x') + "_");
    Type("\b");
    EXPECT_EQ(Box().Text().Length(), qcHUDEditBoxElement::max_length - 1);
}

TEST_F(HUDTauntLineTest, EscapeEmptiesAndClosesTheLineInTheSameFrame)
{
    ASSERT_TRUE(qcHUDEditBoxElement::GiveControl("gg"));
    // Escape comes in the same batch as two letters, and it clears those along with the text the
    // line was opened with.
    Type("ez\x1b");
    EXPECT_EQ(Box().Text(), "");
    EXPECT_FALSE(Box().IsActive());
    Type("more");
    EXPECT_EQ(Box().Text(), "") << "a closed line reads no keys";
}

// A list outside the fixture, because the native that fills it is a plain function with no object
// to hand. It lasts across tests, so a test clears it first.
std::vector<std::string>& Taunts()
{
    static std::vector<std::string> taunts;
    return taunts;
}

// Stands in for the package's script function. The argument is a string handle, and a handle that
// finds no string is recorded as "-", so the comparison shows it and nothing is dereferenced.
void RecordTaunt(KcArgs& args, KcScriptTask&)
{
    const KcScriptString* text = KcScriptString::Find(args.Arg(0).m_unsigned);
    Taunts().push_back(text ? text->String().CString() : "-");
}

// A client that joined a session of the package "taunttest", whose taunt
// function is the test's recorder.
class TauntClient : public KcClient
{
public:
    // The client reports this number and the world info sent to it carries the same one, so the
    // two sides agree on the version.
    static constexpr unsigned protocol = 17;

    // Makes this object the client that the taunt line finds when Enter is pressed.
    TauntClient() { SetInstance(this); }
    unsigned ProtocolVersion() const override { return protocol; }

    // Plays the server's part of joining: ends the hosted session, starts the client, then injects
    // the join and the world info that names the package. True means that the client has taken on
    // that package.
    bool JoinPackage(const char* package)
    {
        // Static, so the native stays registered for the rest of the program. The count guards
        // against registering it twice when another client joins.
        static KcPackage natives;
        if (natives.NativeCount() == 0) {
            natives.SetName("taunttest");
            natives.RegisterNative("ClientTauntReturn", &RecordTaunt);
            KcRegistry::Instance().FinishInstanceRegistration();
        }
        // The package's template has to be there before the world info arrives, as that is when
        // the client is told the name to load.
        m_templates.WriteTemplate(std::string("multiplayer/packages/") + package,
                                  std::string("[Default]\nPackageName=") + package + "\n");
        KcCaptureNetworkDevice& device = static_cast<KcCaptureNetworkDevice&>(*KiNetworkDevice::Instance());
        device.EndSession();
        if (!InitialiseMultiPlayer(0)) {
            return false;
        }
        Start();
        device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
        Tick();
        KmMultiplayWorldInfo info((1u << 24) | 7, protocol, "arena", package, true);
        device.Inject(1, info);
        device.Update();
        return PackageName() == package;
    }

    KcTemplateFolder m_templates;
};

TEST_F(HUDTauntLineTest, EnterClosesTheLineKeepsTheTextAndHandsItToThePackage)
{
    Taunts().clear();
    ASSERT_TRUE(qcHUDEditBoxElement::GiveControl(""));
    Type("hi\r");
    // Enter keeps the text, unlike Escape, and the next GiveControl replaces it.
    EXPECT_EQ(Box().Text(), "hi");
    EXPECT_FALSE(Box().IsActive());
    EXPECT_TRUE(Taunts().empty()) << "no client, no package to tell";

    TauntClient client;
    ASSERT_TRUE(client.JoinPackage("taunttest"));
    ASSERT_TRUE(qcHUDEditBoxElement::GiveControl("well "));
    Type("played\r");
    EXPECT_EQ(Taunts(), std::vector<std::string>{"well played"});
    EXPECT_EQ(Box().Text(), "well played");
    EXPECT_FALSE(Box().IsActive());
    // The client is shut down while the fixture's network device still exists; the destructor
    // takes that down later.
    client.Terminate();
}

TEST_F(HUDTauntLineTest, OutsideASessionTheLineNeitherDrawsNorReadsAndGivesTheKeysBack)
{
    ASSERT_TRUE(qcHUDEditBoxElement::GiveControl("x"));
    // Ends the session with the line still open, so the next frame has to notice it, close the
    // line and release the keyboard with "yz" unread.
    KiNetworkDevice::Instance()->EndSession();
    EXPECT_TRUE(Texts(Type("yz"), 1).empty());
    EXPECT_EQ(Box().Text(), "x");
    EXPECT_FALSE(Box().IsActive());
    EXPECT_FALSE(KcInputMapper::Instance().IsIgnoringKeyboard());
}

TEST_F(HUDTauntLineTest, TheHUDGoingGivesTheKeysBack)
{
    ASSERT_TRUE(qcHUDEditBoxElement::GiveControl("x"));
    EXPECT_TRUE(KcInputMapper::Instance().IsIgnoringKeyboard());
    // The keys are in the buffer but no frame has read them, so whatever empties it can only be
    // the HUD going.
    m_input->Type("typed");
    m_input->Update();
    qcHUD::Destroy();
    EXPECT_EQ(KiInputDevice::Instance()->GetKey(), 0) << "the key buffer is flushed";
    EXPECT_FALSE(KcInputMapper::Instance().IsIgnoringKeyboard());
    // Makes a HUD again, as the fixture's destructor destroys one.
    RemakeHUD({"qcHUDEditBoxElement"});
}

// Whatever keeps the HUD from drawing the line gives the keys back in that
// very frame, and the line stays closed once it could draw again.
TEST_F(HUDTauntLineTest, ALineTheHUDCannotDrawGivesTheKeysBackInTheSameFrame)
{
    RemakeHUD({"qcHUDEditBoxElement", "qcHUDEngineering"});
    // The HUD was made with one menu element, the engineering panel, and that is the panel opened
    // over the line below.
    qiHUDMenuElement& panel = **HUD().MenuElements().begin();
    // Outside the table, because the opened panel's node has to last from one case's hide step to
    // its show step.
    KcPtr<qcHUDMenuPanel> node;
    const struct
    {
        const char* m_name;
        std::function<void()> m_hide;
        std::function<void()> m_show;
    } cases[] = {
        {"remote-link mode", [] { HUD().SetMode(2); }, [] { HUD().SetMode(1); }},
        {"behind an open panel", [&] { node = qcHUDTestAccess::OpenPanel(HUD(), panel); },
         [&] {
             HUD().CloseMenu();
             qcHUDTestAccess::SetRoots(HUD(), nullptr, nullptr);
             node = KcPtr<qcHUDMenuPanel>();
         }},
        {"no ship", [] { Pilot().SetShip(nullptr); }, [this] { Pilot().SetShip(m_ship); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(qcHUDEditBoxElement::GiveControl("x")) << c.m_name;
        EXPECT_TRUE(KcInputMapper::Instance().IsIgnoringKeyboard()) << c.m_name;
        c.m_hide();
        EXPECT_TRUE(Texts(Type("yz"), 1).empty()) << c.m_name;
        EXPECT_FALSE(Box().IsActive()) << c.m_name;
        EXPECT_FALSE(KcInputMapper::Instance().IsIgnoringKeyboard()) << c.m_name;
        EXPECT_EQ(KiInputDevice::Instance()->GetKey(), 0) << c.m_name << ": the key buffer is flushed";
        c.m_show();
        // One more key after the line could be drawn again: it must not be added, so the text is
        // still the "x" from the opening.
        Type("w");
        EXPECT_EQ(Box().Text(), "x") << c.m_name;
        EXPECT_FALSE(Box().IsActive()) << c.m_name;
    }
}

TEST_F(HUDTauntLineTest, TheLineOpensOnlyInTheInternalAndArcadeCameras)
{
    qcDirector& director = *qcDirector::Instance();
    for (unsigned camera = qcDirector::CAM_Internal; camera <= qcDirector::CAM_External; ++camera) {
        director.ChangeCamera(camera);
        // The director may refuse a camera, and the line would then be judged by another one, so
        // such a camera is skipped.
        if (director.Camera() != camera) {
            continue;
        }
        const bool opens = camera == qcDirector::CAM_Internal || camera == qcDirector::CAM_InternalNoCockpit ||
                           camera == qcDirector::CAM_Arcade;
        EXPECT_EQ(qcHUDEditBoxElement::GiveControl("t"), opens) << camera;
        EXPECT_EQ(Box().IsActive(), opens) << camera;
        // Closes the line before the next round, or an open line from one camera would pass for
        // one opened in the next.
        Box().ReleaseKeyboard();
    }
    RemakeHUD({});
    EXPECT_FALSE(qcHUDEditBoxElement::GiveControl("t")) << "no taunt line in this HUD";
}
// The multiplayer package's native hands the line its text and the keys, in
// the cameras the line opens in.
TEST_F(HUDTauntLineTest, TheMultiplayerPackagesNativeOpensTheLineWithItsText)
{
    cNativeCaller natives("qMultiplay");
    ASSERT_NE(natives.Package(), nullptr);
    qcDirector::Instance()->ChangeCamera(qcDirector::CAM_Internal);
    natives.Call("ClientOpenHUDTauntBox", {natives.Text("gl hf")});
    EXPECT_TRUE(Box().IsActive());
    EXPECT_EQ(Box().Text(), "gl hf");
    // The cursor stands after the last character, and "gl hf" has five.
    EXPECT_EQ(Box().Cursor(), 5u);
    Box().ReleaseKeyboard();
    // Emptied by hand, since releasing the keyboard need not clear the text. The last check can
    // then tell whether the refused call left "late" behind.
    Box().SetText("");
    qcDirector::Instance()->ChangeCamera(qcDirector::CAM_External);
    natives.Call("ClientOpenHUDTauntBox", {natives.Text("late")});
    EXPECT_FALSE(Box().IsActive());
    EXPECT_EQ(Box().Text(), "");
}
}  // namespace
