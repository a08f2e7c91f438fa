// The front end's window kit: screens opened by class name a frame later,
// and windows made in the current GUI screen that go with its display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/GUIScreen.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/StaticWindow.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "game/frontend/ControlAvatars.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/frontend/Options.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/QuillAssembler.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
using C = cNativeCaller;
// Class names of the open screens, the topmost first.
typedef std::vector<std::string> tLog;

// The script side: opens a screen by name, or fails to.
const char* const script = R"(package kittest
string "qcPauseScreen"
string "qcNoSuchScreen"
string "Close"
export Open
 LoadString 0
 call qWindowKit.PushScreen 1
 Pop
 Return
export OpenWrong
 LoadString 1
 call qWindowKit.PushScreen 1
 Pop
 Return
export Build
 LoadZero
 LoadImmediate8I 10
 LoadImmediate8I 20
 LoadImmediate8I 110
 LoadImmediate8I 40
 call qWindowKit.CreateStatic 5
 LoadString 2
 call qWindowKit.SetTitle 2
 Pop
 Return
)";

// Runs a game with a recording device, a test clock and a script package assembled on the spot.
// Tests reach the kit in two ways: Run goes through the script engine like a real script, while
// Make and m_natives call the natives directly. Screen changes are queued and show after Tick;
// windows are made at once.
class WindowKitPackageTest : public ::testing::Test
{
protected:
    WindowKitPackageTest()
    {
        // The package has to be on disk and its folder in the search path before a test calls a
        // "kittest" function, as the script engine finds it by name.
        m_folder.WriteBytes("packages/kittest.pkg", AssembleQuillFile(script));
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        // The class name and the full-screen flag are static and outlast the test, so the
        // destructor puts both back. They are set before Create, which makes the app.
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
    }
    ~WindowKitPackageTest() override
    {
        // The app goes first. The destructor body runs before the members are destroyed, so the
        // clock, the device and the folder are still there while it shuts down.
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KcResourceManager::Instance().OnPropertiesChanged();
        KPurgeTestResources();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }
    // One frame, far enough from the last that no frame-rate limit holds it.
    void Tick()
    {
        m_clock.Advance(100);
        Game().Tick();
    }
    // Walks the stack from its head, so a pushed screen comes before the one it covers.
    static tLog Screens()
    {
        tLog names;
        for (auto* node = Game().Screens().Head(); node; node = KcStack<KiScreen*>::Next(node)) {
            names.push_back(KcStack<KiScreen*>::Value(node)->ClassName());
        }
        return names;
    }
    // True means that the script function ran, not that its natives succeeded: OpenWrong returns
    // true although its screen is refused.
    static bool Run(const char* function)
    {
        KcArgs none;
        return KcScriptEngine::Instance().CallFunction(KcString(function), none);
    }
    // Gives the new window's id, or 0 when the window was refused.
    unsigned Make(const char* native, std::initializer_list<KtQuillValue> args)
    {
        return m_natives.Call(native, args).m_unsigned;
    }
    // Null both for an id whose window is gone and for a window of another class, so one check
    // against null covers existence and type. Tests keep ids and look them up again, because a
    // pointer would dangle once the window is deleted.
    template<class T = KcWindow>
    static T* Window(unsigned id)
    {
        return dynamic_cast<T*>(KcWindow::FindWindow(id));
    }

    // Declared first, like the device and the folder, so these exist when the constructor body
    // creates the app.
    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
    KcTempFolder m_folder;
    cNativeCaller m_natives{"qWindowKit"};
};

TEST_F(WindowKitPackageTest, ScreensOpenByNameAtTheNextTickAndUnknownNamesAreRefused)
{
    Game().SetScreen("KcGUIScreen");
    Tick();
    ASSERT_TRUE(Run("kittest.Open"));
    EXPECT_EQ(Screens(), tLog{"KcGUIScreen"}) << "nothing before the next tick";
    Tick();
    EXPECT_EQ(Screens(), (tLog{"qcPauseScreen", "KcGUIScreen"}));

    // Reading the last error also clears it. The read after OpenWrong does the same for the loop
    // below, and each pass leaves it clear for the next, so every expected error belongs to its
    // own call.
    KDebugLastError();
    ASSERT_TRUE(Run("kittest.OpenWrong"));
    EXPECT_EQ(KDebugLastError(), 0x50001u);
    for (const char* native : {"SetScreen", "PushScreen", "AddOverlayScreen", "RemoveOverlaysAfter", "PopScreensTo"}) {
        // A window class does exist, but it is no screen, and it is refused with the same error as
        // an unknown name.
        for (const char* name : {"qcNoSuchScreen", "KcWindow", ""}) {
            EXPECT_FALSE(m_natives.Call(native, {m_natives.Text(name)}).Bool()) << native << " " << name;
            EXPECT_EQ(KDebugLastError(), 0x50001u) << native << " " << name;
        }
    }
    // A screen queued by mistake would only show after a tick, so the stack is compared after one.
    Tick();
    EXPECT_EQ(Screens(), (tLog{"qcPauseScreen", "KcGUIScreen"})) << "a refused name queues nothing";
    // The named screen itself stays; what lies above it goes, again at the next tick.
    EXPECT_TRUE(m_natives.Call("PopScreensTo", {m_natives.Text("KcGUIScreen")}).Bool());
    Tick();
    EXPECT_EQ(Screens(), tLog{"KcGUIScreen"});
}

// A window is made in the current GUI screen's top window, or in a window of
// that screen; when the screen's display goes, its windows go with it.
TEST_F(WindowKitPackageTest, WindowsLiveAndGoWithTheCurrentScreensDisplay)
{
    // Parent 0 stands for the top window of the current GUI screen, so it fails while there is no
    // such screen, and also below when the current screen is of another kind.
    EXPECT_EQ(Make("CreateStatic", {C::Int(0), C::Int(0), C::Int(0), C::Int(10), C::Int(10)}), 0u) << "no screen";
    Game().SetScreen("qcPauseScreen");
    Tick();
    EXPECT_EQ(Make("CreateStatic", {C::Int(0), C::Int(0), C::Int(0), C::Int(10), C::Int(10)}), 0u)
        << "not a GUI screen";
    Game().SetScreen("KcGUIScreen");
    Tick();
    KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
    ASSERT_NE(screen, nullptr);
    // The script leaves the id from CreateStatic on the stack, where it becomes the first argument
    // of SetTitle. The numbers are parent 0 and then the edges 10, 20, 110 and 40.
    ASSERT_TRUE(Run("kittest.Build"));
    auto* caption = KcStaticWindow::Cast(screen->TopWindow()->FirstChild());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Title(), "Close");
    EXPECT_EQ(caption->ViewAreaInParent(), KcRect<int>(10, 20, 110, 40));
    // Taken while the window lives; the caption pointer must not be used after the screen's
    // display has gone.
    const unsigned caption_id = caption->ID();

    // Only a plain window has a client area to hold children.
    const unsigned panel = Make("CreateWindow", {C::Int(0), C::Int(200), C::Int(100), C::Int(400), C::Int(300)});
    // The edges are relative to the panel, which is the edit box's parent.
    const unsigned edit = Make("CreateEditBox", {C::Id(panel), C::Int(0), C::Int(0), C::Int(80), C::Int(16)});
    ASSERT_NE(Window<KcEditBox>(edit), nullptr);
    EXPECT_EQ(Window(edit)->ParentWindow(), Window(panel));
    m_natives.Call("SetText", {C::Id(edit), m_natives.Text("pilot")});
    EXPECT_EQ(Window<KcEditBox>(edit)->Text(), "pilot");
    // Takes left, top, right and bottom, not a size: the box becomes 40 wide and 16 high.
    EXPECT_TRUE(m_natives.Call("PlaceWindow", {C::Id(edit), C::Int(5), C::Int(2), C::Int(45), C::Int(18)}).Bool());
    EXPECT_EQ(Window(edit)->ViewAreaInParent(), KcRect<int>(5, 2, 45, 18));
    m_natives.Call("SetVisible", {C::Id(edit), C::Int(0)});
    EXPECT_FALSE(Window(edit)->Visible());

    // The top window is the screen's own, not the kit's to destroy.
    const unsigned top = screen->TopWindow()->ID();
    m_natives.Call("DestroyWindow", {C::Id(top)});
    ASSERT_NE(Window(top), nullptr);

    // The first screen stays in the stack beneath the new one, but its display goes, and the
    // windows made in it are deleted.
    Game().PushScreen("KcGUIScreen");
    Tick();
    EXPECT_EQ(Window(caption_id), nullptr) << "gone with the screen's display";
    EXPECT_EQ(Window(edit), nullptr);
    // There is no result to check: the test gets past this line only if the native ignores an id
    // whose window is gone.
    m_natives.Call("SetTitle", {C::Id(caption_id), m_natives.Text("stale")});
    // A parent that is gone is not replaced by the top window of the new screen; only parent 0
    // means that.
    EXPECT_EQ(Make("CreateStatic", {C::Id(panel), C::Int(0), C::Int(0), C::Int(10), C::Int(10)}), 0u)
        << "a parent gone";
    Game().ClearAllScreens();
    Tick();
}

TEST_F(WindowKitPackageTest, ListsTakeOnlyTheKitsWindowsAndBarsLetGoOfWindowsThatGo)
{
    Game().SetScreen("KcGUIScreen");
    Tick();
    // Holds every other window of this test, so that destroying it at the end can show the
    // children going too.
    const unsigned panel = Make("CreateWindow", {C::Int(0), C::Int(0), C::Int(0), C::Int(300), C::Int(200)});
    // The last argument, 1, asks for single selection.
    const unsigned list =
        Make("CreateListBox", {C::Id(panel), C::Int(0), C::Int(0), C::Int(200), C::Int(100), C::Int(1)});
    ASSERT_NE(Window<KcListBox>(list), nullptr);
    EXPECT_EQ(Window<KcListBox>(list)->SelectionType(), KcListBox::SELECT_SINGLE);
    // Starts as a child of the panel; adding it to the list makes the list its parent.
    const unsigned entry = Make("CreateStatic", {C::Id(panel), C::Int(0), C::Int(0), C::Int(200), C::Int(16)});
    // The panel is the list's parent and the top window is further up. Taking either as an entry
    // would put a window inside its own descendant, so both calls change nothing.
    m_natives.Call("AddListEntry", {C::Id(list), C::Id(panel)});
    m_natives.Call("AddListEntry", {C::Id(list), C::Id(KcGUIScreen::CurrentScreen()->TopWindow()->ID())});
    EXPECT_EQ(Window<KcListBox>(list)->NumEntries(), 0u) << "the list's own holders";
    m_natives.Call("AddListEntry", {C::Id(list), C::Id(entry)});
    ASSERT_EQ(Window<KcListBox>(list)->NumEntries(), 1u);
    EXPECT_EQ(Window(entry)->ParentWindow(), Window(list));
    m_natives.Call("RemoveListEntry", {C::Id(list), C::Int(0)});
    EXPECT_EQ(Window<KcListBox>(list)->NumEntries(), 0u);
    // The list owns its entries: a removed one does not go back to the panel, and its id is dead
    // from here on.
    EXPECT_EQ(Window(entry), nullptr) << "a removed entry is deleted";

    const unsigned bar = Make("CreateVerticalScrollbar",
                              {C::Id(panel), C::Int(280), C::Int(0), C::Int(300), C::Int(200), C::Float(1.0f)});
    const unsigned page = Make("CreateTextWindow", {C::Id(panel), C::Int(0), C::Int(100), C::Int(280), C::Int(200)});
    // The bar only points at the page and does not own it; both are children of the panel.
    m_natives.Call("SetWindowToScroll", {C::Id(bar), C::Id(page)});
    ASSERT_EQ(Window<KcVerticalScrollbar>(bar)->WindowToScroll(), Window(page));
    m_natives.Call("DestroyWindow", {C::Id(page)});
    EXPECT_EQ(Window(page), nullptr);
    // The bar must drop its pointer when the page is destroyed on its own, or it would go on
    // scrolling a deleted window.
    EXPECT_EQ(Window<KcVerticalScrollbar>(bar)->WindowToScroll(), nullptr);
    m_natives.Call("DestroyWindow", {C::Id(panel)});
    EXPECT_EQ(Window(list), nullptr) << "children go with their parent";
    EXPECT_EQ(Window(bar), nullptr);
    Game().ClearAllScreens();
    Tick();
}

// With the game's factory a static window gets the customisable look, which
// starts in the game's orange and scripts set state by state.
TEST_F(WindowKitPackageTest, ScriptsSetTheCustomisableLookOfTheGamesWindows)
{
    // Set before the screen opens and the windows are made, so they get their look from this
    // factory.
    KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString("qcWindowAvatarFactory"));
    Game().SetScreen("KcGUIScreen");
    Tick();
    const unsigned caption = Make("CreateStatic", {C::Int(0), C::Int(10), C::Int(10), C::Int(170), C::Int(30)});
    auto* look = qcCustomisableWindowAvatar::Of(Window(caption));
    ASSERT_NE(look, nullptr);
    // Every window of the kit with that look, also once its style changes.
    const unsigned row = Make("CreateButton", {C::Int(0), C::Int(10), C::Int(40), C::Int(170), C::Int(60)});
    const unsigned back = Make("CreateButton", {C::Int(0), C::Int(10), C::Int(70), C::Int(170), C::Int(90)});
    // Changing the style gives the button another avatar, so the loop below also shows that the
    // new one starts in the same colours.
    m_natives.Call("SetStyle", {C::Id(back), m_natives.Text("BackButton")});
    for (const unsigned id : {caption, row, back}) {
        const qcCustomisableWindowAvatar* start = qcCustomisableWindowAvatar::Of(Window(id));
        ASSERT_NE(start, nullptr) << id;
        EXPECT_EQ(start->NeutralColour(), qcWindowAvatar::Orange()) << id;
        EXPECT_EQ(start->FocusedColour(), qcWindowAvatar::BrightOrange()) << id;
        EXPECT_EQ(start->SelectedColour(), qcWindowAvatar::DimmedOrange()) << id;
    }
    EXPECT_TRUE(Window(back)->Avatar()->IsKindOf(qcBackButtonAvatar::StaticClass()));
    // Nine floats make three colours of red, green and blue. The second triple is read back as the
    // focused colour and the third as the selected one.
    m_natives.Call("SetStateColours", {C::Id(caption), C::Float(0.1f), C::Float(0.2f), C::Float(0.3f), C::Float(0.4f),
                                       C::Float(0.5f), C::Float(0.6f), C::Float(0.7f), C::Float(0.8f), C::Float(0.9f)});
    EXPECT_EQ(look->FocusedColour(), KcColour(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(look->SelectedColour(), KcColour(0.7f, 0.8f, 0.9f));
    std::vector<KtQuillValue> pieces = {C::Id(caption), m_natives.Text("texture:/images/gui/gui")};
    for (int piece = 0; piece < 9; ++piece) {
        // Each of the nine pieces is a rectangle 4 wide and 16 high, side by side. Piece 8 runs
        // from 8 * 4 = 32 to 36, which is the area checked below.
        for (int value : {piece * 4, 0, piece * 4 + 4, 16}) {
            pieces.push_back(C::Int(value));
        }
    }
    // Thirty-eight cells: more than a call list holds comfortably.
    KcArgs args;
    for (const KtQuillValue& cell : pieces) {
        // Cells go over as raw bits, whatever type they hold; that is how ids, strings and ints
        // share one argument list.
        args.Add(cell.m_unsigned);
    }
    KcScriptTask task;
    std::uint32_t index = 0;
    bool native = false;
    // Finds the native's index by name, since CallNative goes by index. This is the direct route
    // for an argument list built at run time.
    ASSERT_TRUE(m_natives.Package()->LookupFunction(KcString("SetStateTextures"), index, native));
    m_natives.Package()->CallNative(index, args, &task);
    ASSERT_NE(look->StateTexture(), nullptr);
    EXPECT_EQ(look->StateTextureArea(8), KcRect<int>(32, 0, 36, 16));
    // The 0 turns centring off and the 12 is the text offset.
    m_natives.Call("SetTextFormatting", {C::Id(caption), C::Int(0), C::Int(12)});
    EXPECT_FALSE(look->Centred());
    EXPECT_EQ(look->TextOffset(), 12u);
    // One bad icon number refuses the whole call: state 0 still has an empty area afterwards.
    m_natives.Call("SetStateIcons", {C::Id(caption), C::Int(1), C::Int(7), C::Int(0)});
    qcCustomisableWindowAvatar::sIcon icon;
    look->AlphaMappedIcon(icon, 0);
    EXPECT_EQ(icon.m_area, KcRect<int>()) << "icon 7 does not exist: nothing changes";
    m_natives.Call("SetStateIcons", {C::Id(caption), C::Int(1), C::Int(4), C::Int(0)});
    ASSERT_TRUE(look->AlphaMappedIcon(icon, 1));
    EXPECT_EQ(icon.m_area, KcRect<int>(17, 0, 33, 16)) << "the empty cell";
    // The first four numbers are the icon's area in the texture, then come its position, 5 and 1,
    // and the state, 2, under which it is read back.
    m_natives.Call("SetAlphaMappedIcon",
                   {C::Id(caption), C::Int(34), C::Int(17), C::Int(50), C::Int(33), C::Int(5), C::Int(1), C::Int(2)});
    ASSERT_TRUE(look->AlphaMappedIcon(icon, 2));
    EXPECT_EQ(icon.m_position, KcPoint<int>(5, 1));
    // The configuration is a shared singleton, so the factory chosen above is taken out again for
    // the tests that follow.
    KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString(""));
    Game().ClearAllScreens();
    Tick();
}

// Options reach the registry only while the options screen holds it.
TEST_F(WindowKitPackageTest, OptionsGoToTheRegistryWhileItExists)
{
    // Needs no registry: the answer depends only on whether the class has a property of that name.
    EXPECT_TRUE(m_natives.Call("CheckOption", {m_natives.Text("qcGUIMovie"), m_natives.Text("rusk")}).Bool());
    EXPECT_FALSE(m_natives.Call("CheckOption", {m_natives.Text("qcGUIMovie"), m_natives.Text("nobody")}).Bool());
    // Made before the registry exists, so there is nothing to receive the option; the same call is
    // repeated once it has been created.
    m_natives.Call("RegisterBoolOption",
                   {m_natives.Text("Rusk"), m_natives.Text("qcGUIMovie"), m_natives.Text("rusk"), C::Int(0)});
    ASSERT_NE(qcOptions::Create(), nullptr);
    m_natives.Call("RegisterBoolOption",
                   {m_natives.Text("Rusk"), m_natives.Text("qcGUIMovie"), m_natives.Text("rusk"), C::Int(0)});
    // The range of 640 to 1600 is kept with the option's target, where the maximum is a float
    // although it was given as an int.
    m_natives.Call("RegisterIntOption", {m_natives.Text("Width"), m_natives.Text("KcGame"), m_natives.Text("width"),
                                         C::Int(640), C::Int(1600), C::Int(0)});
    const qcOptions::sOption* rusk = qcOptions::Instance()->Option("Rusk");
    ASSERT_NE(rusk, nullptr);
    // The registering native decides the control: a bool becomes a check box and an int a slider.
    EXPECT_EQ(rusk->m_type, qcOptions::OT_CheckBox);
    const qcOptions::sOption* width = qcOptions::Instance()->Option("Width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->m_type, qcOptions::OT_IntegerSlider);
    ASSERT_EQ(width->m_targets.Count(), 1u);
    EXPECT_EQ(width->m_targets[0].m_maximum, 1600.0f);
    // Empties the registry but does not destroy it, so Instance can still be asked below.
    m_natives.Call("UnregisterAllOptions");
    EXPECT_EQ(qcOptions::Instance()->Option("Rusk"), nullptr);
    qcOptions::Destroy();
}
}  // namespace
