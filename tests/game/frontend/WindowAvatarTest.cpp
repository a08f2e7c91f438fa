// The game's window-avatar factory and its customisable avatar: which window
// gets which avatar, the look the avatar records, and its text drawn plainly
// in the colour of the window's state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gui/ListBox.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Registry.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/frontend/WindowAvatarFactory.h"
#include "support/GraphicsTesting.h"
#include "support/TempFolder.h"
#include "support/TestFontFile.h"

namespace
{
// The tests drive the avatar side of the window system in two ways. The factory is first found by
// name in the class registry and asked for avatars of several kinds of window, then given to a
// window manager so that a window comes with its own avatar. The look is checked as plain recorded
// values and then as the primitives a recording device captures from Draw. The work sits in helper
// functions so that windows and avatars are destroyed before KPurgeTestResources drops the
// resources they used.
typedef qcCustomisableWindowAvatar A;

TEST(WindowAvatarFactory, StaticWindowsGetTheCustomisableAvatarOthersTheGamesOwn)
{
    // Found by its registered name rather than built directly, so the test also covers the
    // registration and the declared base class.
    const KcClass* factory_class = KcRegistry::Instance().FindClass("qcWindowAvatarFactory");
    ASSERT_NE(factory_class, nullptr);
    EXPECT_TRUE(factory_class->IsDerivedFrom(KiWindowAvatarFactory::StaticClass()));
    // CreateInstance hands over a new object through its base pointer; the unique_ptr owns it, and
    // the cast below is only a view of it.
    std::unique_ptr<KcObject> made(factory_class->CreateInstance());
    auto* factory = dynamic_cast<qcWindowAvatarFactory*>(made.get());
    ASSERT_NE(factory, nullptr);
    KcStaticWindow caption;
    KcWindow plain;
    KcListBox list;
    // The plain window and the list box show that only the static window's case is special: each
    // kind must give its own avatar class, tied to the window passed in.
    const std::pair<KcWindow*, const char*> cases[] = {
        {&caption, "qcCustomisableWindowAvatar"}, {&plain, "qcWindowAvatar"}, {&list, "qcListBoxAvatar"}};
    for (const auto& c : cases) {
        std::unique_ptr<KcWindowAvatar> avatar(factory->CreateAvatar(c.first, ""));
        ASSERT_NE(avatar, nullptr) << c.second;
        EXPECT_STREQ(avatar->ClassName(), c.second);
        EXPECT_EQ(avatar->Window(), c.first);
    }
    // No window means no avatar: the factory answers null instead of building one that points
    // nowhere.
    EXPECT_EQ(factory->CreateAvatar(nullptr, ""), nullptr);
}

// Every avatar and texture it makes is gone when it returns.
void RecordTheLook()
{
    // The device must exist before anything loads a texture and is destroyed last, after the
    // avatars declared below it.
    KcRecordingDeviceScope device;
    KcStaticWindow window;
    window.Set(nullptr, {0, 0, 100, 16});
    A avatar(&window);
    EXPECT_TRUE(avatar.Centred());
    // Black is the colour before any is set. The copy further down is measured against the same
    // default.
    EXPECT_EQ(avatar.NeutralColour(), KcColour(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(A::IconOffset(), 23);
    EXPECT_EQ(A::IconTexture(), KcString("texture:/images/gui/gui_alphamaps"));
    avatar.SetTextFormatting(false, 20);
    avatar.SetStateColours(KcColour(0.1f, 0.2f, 0.3f), KcColour(0.4f, 0.5f, 0.6f), KcColour(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(avatar.FocusedColour(), KcColour(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(avatar.SelectedColour(), KcColour(0.7f, 0.8f, 0.9f));
    avatar.SetStateTextures("texture:/images/gui/buttons", {0, 0, 4, 16}, {4, 0, 8, 16}, {8, 0, 12, 16}, {0, 16, 4, 32},
                            {4, 16, 8, 32}, {8, 16, 12, 32}, {0, 32, 4, 48}, {4, 32, 8, 48}, {8, 32, 12, 48});
    ASSERT_NE(avatar.StateTexture(), nullptr);
    EXPECT_EQ(avatar.StateTexture()->Name(), KcString("texture:/images/gui/buttons"));
    // Areas are indexed in the order they were passed, three to a row: index 4 is the fifth
    // rectangle and index 8 the ninth and last.
    EXPECT_EQ(avatar.StateTextureArea(4), KcRect<int>(4, 16, 8, 32));
    EXPECT_EQ(avatar.StateTextureArea(8), KcRect<int>(8, 32, 12, 48));

    // Icons sit at the canvas's right edge less the offset.
    avatar.SetStateIcons(A::I_Chosen, A::I_Empty, A::I_None);
    // Reused by every query below, so its fields hold an answer only after a call that returned
    // true.
    A::sIcon icon;
    ASSERT_TRUE(avatar.AlphaMappedIcon(icon, 0));
    EXPECT_EQ(icon.m_area, KcRect<int>(0, 17, 16, 33));
    // The window is 100 wide and the offset 23, so x is 100 - 23 = 77.
    EXPECT_EQ(icon.m_position, KcPoint<int>(77, 0));
    ASSERT_TRUE(avatar.AlphaMappedIcon(icon, 1));
    EXPECT_EQ(icon.m_area, KcRect<int>(17, 0, 33, 16));
    // An explicit icon replaces the I_None of slot 2 and keeps the position it is given; the
    // right-edge rule applies to SetStateIcons only.
    avatar.SetAlphaMappedIcon({34, 17, 50, 33}, {5, 1}, 2);
    ASSERT_TRUE(avatar.AlphaMappedIcon(icon, 2));
    EXPECT_EQ(icon.m_position, KcPoint<int>(5, 1));
    // The slots are 0 to 2. Setting slot 3 has to be harmless, and reading it back reports false.
    avatar.SetAlphaMappedIcon({1, 1, 2, 2}, {0, 0}, 3);
    EXPECT_FALSE(avatar.AlphaMappedIcon(icon, 3));

    // A copy keeps the placing of the text and nothing else.
    A copy(avatar);
    // False and 20 are what SetTextFormatting gave the source, while the source's focused colour
    // and texture do not come across.
    EXPECT_FALSE(copy.Centred());
    EXPECT_EQ(copy.TextOffset(), 20u);
    EXPECT_EQ(copy.FocusedColour(), KcColour(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy.StateTexture(), nullptr);
    // The slot can still be read in the copy, but its area is empty: a true result does not mean
    // that an icon was ever set.
    ASSERT_TRUE(copy.AlphaMappedIcon(icon, 0));
    EXPECT_EQ(icon.m_area, KcRect<int>(0, 0, 0, 0));
    KcStaticWindow other;
    A assigned(&other);
    // Assignment, unlike copy construction, carries the colours, the areas and the texture over.
    // The avatar stays with the window it was made for, and both avatars then point to the same
    // texture object.
    assigned = avatar;
    EXPECT_EQ(assigned.SelectedColour(), KcColour(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(assigned.StateTextureArea(4), KcRect<int>(4, 16, 8, 32));
    EXPECT_EQ(assigned.Window(), &other);
    EXPECT_EQ(assigned.StateTexture(), avatar.StateTexture());
}

TEST(CustomisableWindowAvatar, RecordsTheLookItIsGiven)
{
    // A failed ASSERT in the helper returns from the helper alone, so the purge below still runs,
    // and by then the helper's locals are gone.
    RecordTheLook();
    KPurgeTestResources();
}

// A window of the font's manager, drawn in each state and without a title.
void DrawTheTitleInEachState(KcRecordingDeviceScope& device, const std::string& font)
{
    // Declaration order matters: the manager is built from the factory and the window from the
    // manager, and destruction runs in reverse, so each outlives what was built on it.
    qcWindowAvatarFactory factory;
    KcWindowManager manager(&factory, font.c_str(), KcColour(1.0f, 1.0f, 1.0f));
    KcStaticWindow window(&manager);
    window.Set(nullptr, {0, 0, 120, 20});
    window.SetTitle("Ore");
    // The window came with this avatar through the manager's factory; the test borrows the pointer
    // and must not delete it.
    A* avatar = dynamic_cast<A*>(window.Avatar());
    ASSERT_NE(avatar, nullptr);
    // The three state colours differ in red alone, 0.6, 0 and 1, so a mix-up of states cannot
    // pass.
    avatar->SetStateColours(KcColour(0.6f, 0.451f, 0.0f), KcColour(0.0f, 0.0f, 0.0f), KcColour(1.0f, 0.859f, 0.278f));
    avatar->SetTextFormatting(false, 20);
    avatar->SetVisibleRect({0, 0, 120, 20});
    struct sCase
    {
        bool m_focused;
        bool m_selected;
        KcColour m_colour;
    };
    // The second case is both focused and selected and expects the focused colour: focus wins over
    // selection.
    for (const sCase& c : {sCase{false, false, avatar->NeutralColour()}, sCase{true, true, avatar->FocusedColour()},
                           sCase{false, true, avatar->SelectedColour()}}) {
        window.SetFocused(c.m_focused);
        window.SetSelected(c.m_selected);
        // Clears what earlier draws recorded, so the counts and indices below refer to this one
        // Draw.
        device->Forget();
        avatar->Draw();
        // The text, then the icon slot that nothing has set.
        ASSERT_EQ(device->Primitives().size(), 2u);
        const auto& text = device->Primitives()[0];
        EXPECT_EQ(KDecodeText(text), "Ore");
        EXPECT_FLOAT_EQ(KTextOrigin(text).x, 20.0f) << "the margin";
        // (20 - 8) / 2 = 6. Turning centring off moved the text to the left margin, yet it stays
        // centred vertically.
        EXPECT_FLOAT_EQ(KTextOrigin(text).y, 6.0f) << "8 high capitals in 20, centred";
        EXPECT_FLOAT_EQ(text.m_vertices[0].m_state.m_r, c.m_colour.r);
        EXPECT_FLOAT_EQ(text.m_vertices[0].m_state.m_g, c.m_colour.g);
        EXPECT_FLOAT_EQ(text.m_vertices[0].m_state.m_b, c.m_colour.b);
    }
    // The empty title drops the text primitive, and the icon slot's primitive moves up to index 0.
    window.SetTitle("");
    device->Forget();
    avatar->Draw();
    ASSERT_EQ(device->Primitives().size(), 1u) << "no title, no text";
    EXPECT_EQ(device->Primitives()[0].m_texture, "texture:/images/gui/gui_alphamaps");
}

// The second time as a screen entered again draws it: the font purged with
// the screen and loaded again from where it was found.
TEST(CustomisableWindowAvatar, DrawsTheTitleInTheColourOfTheWindowsState)
{
    // The folder lives until the test ends, because the second pass has to load the font file from
    // it again.
    KcTempFolder folder;
    const std::string font = KWriteFreshTestFont(folder, "avatar_test", 8, false);
    ASSERT_FALSE(font.empty());
    KcResourceManager::Instance().AddSearchPath(folder.Path("").c_str());
    KcRecordingDeviceScope device;
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        // The helper's window and manager are gone on return, so the purge that follows finds the
        // font no longer in use by them.
        DrawTheTitleInEachState(device, font);
        KPurgeTestResources();
    }
}
}  // namespace
