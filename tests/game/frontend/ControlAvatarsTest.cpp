// The game's avatar factory and its control avatars drawn into the
// recording device: which window gets which avatar, the edit box's blinking
// cursor, the list box's bar and the merging of hotspot highlights.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Border.h"
#include "engine/gui/Button.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/ComboBox.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/ShaderWindow.h"
#include "engine/gui/SliderControl.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "game/frontend/ControlAvatars.h"
#include "game/frontend/WindowAvatarFactory.h"
#include "support/GraphicsTesting.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"
#include "support/TestFontFile.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive P;

// The avatars and the sheet they load are gone when it returns.
void ChooseAvatars()
{
    qcWindowAvatarFactory factory;
    // Each call creates one avatar, reads its class name and deletes it before returning. A null
    // result becomes the text "null", so it compares like the rest.
    const auto avatar_of = [&](KcWindow* window, const char* style) {
        const std::unique_ptr<KcWindowAvatar> avatar(factory.CreateAvatar(window, style));
        return avatar ? std::string(avatar->ClassName()) : std::string("null");
    };
    KcBorder border;
    // All six styles are tried on the same border. The first four give an avatar that has nothing
    // to do with the border's class, so a known style wins over the window. "Fancy" is only the
    // beginning of known styles and must not match, which leaves the class to decide.
    const std::pair<const char*, const char*> styles[] = {
        {"FancyBorder", "qcFancyBorderAvatar"},
        {"FancyVerticalScrollbar", "qcFancyVerticalScrollbarAvatar"},
        {"FancySplitterWindow", "qcFancySplitterWindowAvatar"},
        {"BackButton", "qcBackButtonAvatar"},
        {"fancyborder", "qcBorderAvatar"},  // letter case counts: the class decides
        {"Fancy", "qcBorderAvatar"}};
    for (const auto& [style, avatar] : styles) {
        EXPECT_EQ(avatar_of(&border, style), avatar) << style;
    }
    KcStaticWindow caption;
    KcButton button;
    KcCheckBox check_box;
    KcRadioButton radio_button;
    KcVerticalScrollbar vertical;
    KcHorizontalScrollbar horizontal;
    KcDualScrollbars dual;
    KcTextWindow text;
    KcEditBox edit;
    KcListBox list;
    KcDropDownListBox drop_down;
    KcComboBox combo;
    KcSplitterWindow splitter;
    KcShaderWindow shader;
    KcSliderControl slider;
    KcWindow plain;
    // The windows are held as base pointers, so the factory has to find the real class itself. The
    // plain KcWindow shows what is left when no more specific class fits.
    const std::pair<KcWindow*, const char*> classes[] = {{&caption, "qcCustomisableWindowAvatar"},
                                                         {&button, "qcCustomisableWindowAvatar"},
                                                         {&check_box, "qcCheckBoxAvatar"},
                                                         {&radio_button, "qcCustomisableWindowAvatar"},
                                                         {&border, "qcBorderAvatar"},
                                                         {&vertical, "qcVerticalScrollbarAvatar"},
                                                         {&horizontal, "qcHorizontalScrollbarAvatar"},
                                                         {&dual, "qcDualScrollbarsAvatar"},
                                                         {&text, "qcTextWindowAvatar"},
                                                         {&edit, "qcEditBoxAvatar"},
                                                         {&list, "qcListBoxAvatar"},
                                                         {&drop_down, "qcDropDownListBoxAvatar"},
                                                         {&combo, "qcComboBoxAvatar"},
                                                         {&splitter, "qcSplitterWindowAvatar"},
                                                         {&shader, "KcShaderWindowAvatar"},
                                                         {&slider, "qcSliderControlAvatar"},
                                                         {&plain, "qcWindowAvatar"}};
    // The empty style names no avatar, so each result comes from the window's class alone.
    for (const auto& [window, avatar] : classes) {
        EXPECT_EQ(avatar_of(window, ""), avatar) << avatar;
    }
    // This read is thrown away before the null window is tried, so the error compared below is the
    // one that CreateAvatar raises.
    KDebugLastError();
    // A style that is known does not help here: without a window the factory returns null and
    // reports the error.
    EXPECT_EQ(avatar_of(nullptr, "FancyBorder"), "null");
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_no_avatar));
    for (const char* name : {"qcBackButtonAvatar", "qcComboBoxAvatar", "qcTextWindowAvatar", "qcWindowAvatarFactory"}) {
        EXPECT_NE(KcRegistry::Instance().FindClass(name), nullptr) << name;
    }
}

TEST(GameAvatarFactory, StylesComeFirstThenTheWindowsClassInOrder)
{
    KcRecordingDeviceScope device;
    ChooseAvatars();
    // The purge waits until ChooseAvatars has returned, because its windows and factory are locals
    // that must be destroyed first. The recording device is still in place at this point.
    KPurgeTestResources();
}

TEST(GameAvatarFactory, TheHotspotHighlightMergesRectanglesUpToFourPixelsApart)
{
    const KcRect<int> visible(0, 0, 200, 100);
    // A point goes to the screen as itself less the view plus the offset. The merged rectangle (0,
    // 10, 30, 20) therefore lands at (50, 20, 80, 30): x gains 50, y loses 10 and gains 20.
    const KcPoint<int> view(0, 10), offset(50, 20);
    // 4 apart: one highlight; 5 apart: two.
    auto drawn = qcTextWindowAvatar::HighlightRects({{0, 10, 10, 20}, {14, 10, 30, 20}}, visible, view, offset);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], KcRect<int>(50, 20, 80, 30)) << "on screen: moved by the offset less the view";
    drawn = qcTextWindowAvatar::HighlightRects({{0, 10, 10, 20}, {15, 10, 30, 20}}, visible, view, offset);
    EXPECT_EQ(drawn.size(), 2u);
    // A word on the next line does not join; one cut by the visible
    // rectangle is drawn only inside it.
    drawn = qcTextWindowAvatar::HighlightRects({{0, 10, 10, 20}, {0, 20, 10, 30}, {13, 20, 260, 30}}, visible, view,
                                               offset);
    // The second line's words are 3 apart, from 10 to 13, and merge into (0, 20, 260, 30). The
    // visible rectangle cuts that to x 200, and the move to the screen makes it (50, 30, 250, 40).
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1], KcRect<int>(50, 30, 250, 40)) << "the second line's words merge, cut at x 200";
}

// Controls in a window manager of the game's factory, with a font.
class ControlAvatars : public ::testing::Test
{
protected:
    ControlAvatars()
    {
        const std::string font = KWriteFreshTestFont(m_folder, "control_test", 8, false);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_FALSE(font.empty());
        // The folder joins the search path before the manager is built, since the manager is given
        // the font by its resource name.
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        m_manager = std::make_unique<KcWindowManager>(&m_factory, font.c_str(), KcColour(1.0f, 1.0f, 1.0f));
    }
    ~ControlAvatars() override
    {
        // The newest first: a list's entries leave it before it goes.
        while (!m_windows.empty()) {
            // Popping from the back fixes the order; clearing the vector would not promise which
            // window is destroyed first.
            m_windows.pop_back();
        }
        // The manager must outlive the windows, which were built with a pointer to it, and it goes
        // before the resources are purged.
        m_manager.reset();
        KPurgeTestResources();
    }

    // Builds a control on the fixture's manager, passing any further arguments to its constructor
    // after the manager, and places it with no parent. The fixture keeps ownership, so the
    // returned pointer is good until the fixture is destroyed and must not be deleted by a test.
    template<class T, class... tArguments>
    T* Make(const KcRect<int>& rect, tArguments... arguments)
    {
        auto window = std::make_unique<T>(m_manager.get(), arguments...);
        window->Set(nullptr, rect);
        T* made = window.get();
        m_windows.push_back(std::move(window));
        return made;
    }

    // Members are destroyed in reverse order, so the device, declared first, outlasts the folder,
    // the factory and whatever they serve.
    KcRecordingDeviceScope m_device;
    KcTempFolder m_folder;
    qcWindowAvatarFactory m_factory;
    std::unique_ptr<KcWindowManager> m_manager;
    std::vector<std::unique_ptr<KcWindow>> m_windows;
};

TEST_F(ControlAvatars, TheEditCursorShowsOnlyInTheSecondHalfOfEachSecond)
{
    KcTestClock clock;
    KnTimeWin32::AppTimerStart();
    KcEditBox* box = Make<KcEditBox>({0, 0, 100, 20});
    box->SetText("ab");
    box->SetEditable(true);
    box->LockFocus();
    auto* avatar = dynamic_cast<qcEditBoxAvatar*>(box->Avatar());
    ASSERT_NE(avatar, nullptr);
    avatar->SetVisibleRect({0, 0, 100, 20});
    unsigned shown = 0, hidden = 0;
    // The 24 steps of 130 ms cover 3120 ms, a little over three blinks. As 130 does not divide
    // 1000, the frames fall on different points of each second.
    for (int frame = 0; frame < 24; ++frame) {
        clock.Advance(130);
        KnTimeWin32::Tick();
        m_device->Forget();
        avatar->Draw();
        // A remainder of 0 to 500 counts as hidden and 501 to 999 as shown.
        const bool lit = KnTimeWin32::AppTime() % 1000 > 500;
        bool line = false;
        // The cursor is recognised by its shape: a primitive without a texture that is not a
        // triangle list.
        for (const P& p : m_device->Primitives()) {
            line = line || (p.m_texture.empty() && p.m_type != E::PT_TriangleList);
        }
        EXPECT_EQ(line, lit) << "at " << KnTimeWin32::AppTime() << " ms";
        (lit ? shown : hidden) += 1;
    }
    // Both halves must have been met several times, or the comparison in the loop could pass
    // without ever testing one of them.
    EXPECT_GT(shown, 3u);
    EXPECT_GT(hidden, 3u);
    // Not editing: no cursor in any half.
    box->UnlockFocus();
    // Time is moved on to a half in which an edited box would show its cursor; in the hidden half
    // the check below would prove nothing.
    while (KnTimeWin32::AppTime() % 1000 <= 500) {
        clock.Advance(130);
        KnTimeWin32::Tick();
    }
    m_device->Forget();
    avatar->Draw();
    for (const P& p : m_device->Primitives()) {
        EXPECT_FALSE(p.m_texture.empty() && p.m_type != E::PT_TriangleList);
    }
}

TEST_F(ControlAvatars, TheListBarLiesUnderTheFocusedEntryAndTheSelectedOneDrawsPlainOverIt)
{
    KcListBox* list = Make<KcListBox>({0, 0, 100, 60});
    KcList<unsigned> ids;
    std::vector<KcStaticWindow*> rows;
    for (int i = 0; i < 3; ++i) {
        KcStaticWindow* row = Make<KcStaticWindow>({0, 0, 100, 20});
        row->SetTitle("Row");
        auto* look = qcCustomisableWindowAvatar::Of(row);
        ASSERT_NE(look, nullptr);
        // The third colour is the selected one. Its blue of 1.0 is the mark that the loop further
        // down looks for in the first vertex of each primitive.
        look->SetStateColours(qcWindowAvatar::DimmedOrange(), qcWindowAvatar::Orange(), KcColour(0.0f, 0.0f, 1.0f));
        rows.push_back(row);
        // The list is given its entries by window ID, not by pointer; the rows themselves stay
        // owned by the fixture.
        ids.AddTail(row->ID());
    }
    ASSERT_TRUE(list->Set(nullptr, {0, 0, 100, 60}, KcListBox::SELECT_SINGLE, ids));
    auto* avatar = dynamic_cast<qcListBoxAvatar*>(list->Avatar());
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(avatar->OrangyBar());
    avatar->SetVisibleRect({0, 0, 100, 60});
    // The bar is the first strip without a texture. The pointer leads into the device's record, so
    // it has to be fetched again after each Forget and Draw.
    const auto bar_colour = [&]() -> const P* {
        for (const P& p : m_device->Primitives()) {
            if (p.m_texture.empty() && p.m_type == E::PT_TriangleStrip) {
                return &p;
            }
        }
        return nullptr;
    };
    // Focused, not selected: the plain orange bar.
    list->SetFocusedEntry(1);
    m_device->Forget();
    avatar->Draw();
    const P* bar = bar_colour();
    ASSERT_NE(bar, nullptr);
    // The green channel tells the two bars apart: 0.749 for the plain orange, 0.859 for the bright
    // one.
    EXPECT_FLOAT_EQ(bar->m_vertices[0].m_state.m_g, 0.749f);
    // Focused and selected: the bright bar, and the row drawn unselected over
    // it (no blue text), then selected again with the list focused.
    list->SelectIndex(1);
    // Focus is taken away before the draw, so finding the list focused afterwards shows that
    // drawing gave it back.
    list->SetFocused(false);
    m_device->Forget();
    avatar->Draw();
    bar = bar_colour();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->m_vertices[0].m_state.m_g, 0.859f);
    for (const P& p : m_device->Primitives()) {
        if (!p.m_vertices.empty()) {
            EXPECT_NE(p.m_vertices[0].m_state.m_b, 1.0f) << "the selected colour was drawn";
        }
    }
    EXPECT_TRUE(rows[1]->Selected());
    EXPECT_TRUE(list->Focused());
    // With the bar off nothing is filled and the selection is left alone.
    avatar->SetOrangyBar(false);
    m_device->Forget();
    avatar->Draw();
    EXPECT_EQ(bar_colour(), nullptr);
    EXPECT_TRUE(rows[1]->Selected());
}

TEST_F(ControlAvatars, AScrollBarWithNothingToScrollDrawsNothingAndABorderItsFrame)
{
    // The page is 50 high, the same as the bar beside it, so there is no distance to scroll.
    KcStaticWindow* page = Make<KcStaticWindow>({0, 0, 100, 50});
    KcVerticalScrollbar* bar = Make<KcVerticalScrollbar>({0, 0, 13, 50}, 1.0f);
    bar->SetWindowToScroll(page);
    ASSERT_NE(bar->Avatar(), nullptr);
    bar->Avatar()->SetVisibleRect({0, 0, 13, 50});
    m_device->Forget();
    bar->Avatar()->Draw();
    EXPECT_TRUE(m_device->Primitives().empty());
    KcBorder* border = Make<KcBorder>({0, 0, 60, 40});
    border->SetWidth(7);
    border->Avatar()->SetVisibleRect({0, 0, 60, 40});
    m_device->Forget();
    border->Avatar()->Draw();
    ASSERT_FALSE(m_device->Primitives().empty());
    // Eight pieces of two triangles each make 48 vertices, all in one primitive.
    EXPECT_EQ(m_device->Primitives()[0].m_vertices.size(), 8u * 6u);
    EXPECT_EQ(m_device->Primitives()[0].m_texture, "texture:/images/gui/gui");
}

TEST_F(ControlAvatars, FramesAndBarsAreTriangleListsFromTheSheet)
{
    // Vertices of the sheet's triangle lists: 6 a piece.
    const auto sheet_vertices = [&](KcWindow* window, const KcRect<int>& visible) {
        // Only primitives that use the sheet are counted, in drawing order, so each number in the
        // result is one triangle list.
        window->Avatar()->SetVisibleRect(visible);
        m_device->Forget();
        window->Avatar()->Draw();
        std::vector<std::size_t> counts;
        for (const P& p : m_device->Primitives()) {
            if (p.m_texture == "texture:/images/gui/gui") {
                EXPECT_EQ(p.m_type, E::PT_TriangleList);
                counts.push_back(p.m_vertices.size());
            }
        }
        return counts;
    };
    KcCheckBox* box = Make<KcCheckBox>({0, 0, 30, 20});
    // Braces make this a vector holding the single value 48, not 48 elements.
    EXPECT_EQ(sheet_vertices(box, {0, 0, 30, 20}), std::vector<std::size_t>{48}) << "the frame alone";
    box->SetSelected(true);
    // The tick adds a second list of three pieces, 18 vertices. The extra parentheses keep the
    // macro from splitting the list at its comma.
    EXPECT_EQ(sheet_vertices(box, {0, 0, 30, 20}), (std::vector<std::size_t>{48, 18})) << "and the tick's bar";
    auto* slider = Make<KcSliderControl>({0, 0, 100, 20});
    ASSERT_TRUE(slider->Set(nullptr, {0, 0, 100, 20}, 0.0f, 1.0f, 0.25f));
    EXPECT_EQ(sheet_vertices(slider, {0, 0, 100, 20}), (std::vector<std::size_t>{48, 18})) << "frame and thumb";
    auto* splitter = Make<KcSplitterWindow>({0, 0, 100, 80}, 7u, KcSplitterWindow::SS_Horizontal);
    splitter->SetSplit(30);
    // The whole splitter is one list of 13 pieces, 78 vertices. With the visible height cut to 20,
    // short of the split at 30, the divider and all below it drop out and 5 pieces remain.
    EXPECT_EQ(sheet_vertices(splitter, {0, 0, 100, 80}), std::vector<std::size_t>{13 * 6});
    // Clipped to the top: the two top corners, the top edge and the two edges above the divider.
    EXPECT_EQ(sheet_vertices(splitter, {0, 0, 100, 20}), std::vector<std::size_t>{5 * 6});
}

TEST_F(ControlAvatars, TheBackButtonLeadsALineInFromTheScreensLeftEdge)
{
    KcWindow* screen = Make<KcWindow>({0, 0, 640, 480});
    KcButton* button = Make<KcButton>({0, 0, 80, 16});
    // The button is placed again, now inside the screen, so that its drawing offset is (40, 100)
    // and there is room on its left for the line.
    ASSERT_TRUE(button->Set(screen, {40, 100, 120, 116}));
    // The avatar is replaced before it is fetched, as a pointer taken earlier would be to the old
    // one.
    button->ReplaceAvatar("BackButton");
    auto* avatar = dynamic_cast<qcBackButtonAvatar*>(button->Avatar());
    ASSERT_NE(avatar, nullptr);
    avatar->SetStateColours(qcWindowAvatar::DimmedOrange(), qcWindowAvatar::Orange(), qcWindowAvatar::BrightOrange());
    avatar->SetVisibleRect({0, 0, 80, 16});
    m_device->Forget();
    avatar->Draw();
    ASSERT_FALSE(m_device->Primitives().empty());
    const P& line = m_device->Primitives()[0];
    EXPECT_TRUE(line.m_texture.empty());
    EXPECT_EQ(line.m_blend, E::B_OnePlusOne);
    const KcRect<float> bounds = KBoundsOf(line);
    const KcPoint<int> offset = button->GetDrawingOffset();
    ASSERT_EQ(offset, KcPoint<int>(40, 100));
    EXPECT_LE(bounds.left, 0.0f);
    EXPECT_GE(bounds.right, static_cast<float>(offset.x));
    // The button is 16 high, so its middle is 8 below the offset, at y 108.
    EXPECT_FLOAT_EQ((bounds.top + bounds.bottom) / 2, static_cast<float>(offset.y + 8)) << "through the middle";
    // This green is six tenths of the plain orange's 0.749, and belongs to the first of the three
    // state colours set above.
    EXPECT_FLOAT_EQ(line.m_vertices[0].m_state.m_g, 0.4494f) << "the neutral colour";
}
}  // namespace
