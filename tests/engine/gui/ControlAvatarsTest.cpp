/*
 * Checks that the avatar factory pairs eight kinds of control with the avatar class of the
 * matching name, and that it refuses a control whose class id it does not know. A table of windows
 * and expected names drives one loop, which also checks that the avatar points back at its window
 * and that both class chains lead straight to the base classes.
 */
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "engine/gui/ComboBox.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/SliderControl.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/utils/Debug.h"

namespace
{
// Still a slider by inheritance, but with an id of its own, for which the factory has no avatar.
class KcDerivedSlider : public KcSliderControl
{
public:
    unsigned ClassID() const override { return 0xC0FFEEu; }
};
}  // namespace

TEST(ControlAvatarsTest, TheEnginesFactoryMakesEachControlsOwnAvatar)
{
    KcWindowAvatarFactory factory;
    KcEditBox edit_box;
    KcListBox list_box;
    KcDropDownListBox drop_down;
    KcComboBox combo_box;
    KcSliderControl slider;
    KcVerticalScrollbar vertical;
    KcHorizontalScrollbar horizontal;
    KcDualScrollbars dual;
    const std::pair<KcWindow*, const char*> cases[] = {
        {&edit_box, "KcEditBoxAvatar"},
        {&list_box, "KcListBoxAvatar"},
        {&drop_down, "KcDropDownListBoxAvatar"},
        {&combo_box, "KcComboBoxAvatar"},
        {&slider, "KcSliderControlAvatar"},
        {&vertical, "KcVerticalScrollbarAvatar"},
        {&horizontal, "KcHorizontalScrollbarAvatar"},
        {&dual, "KcDualScrollbarsAvatar"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<KcWindowAvatar> avatar(factory.CreateAvatar(c.first, ""));
        ASSERT_NE(avatar, nullptr) << c.second;
        EXPECT_STREQ(avatar->ClassName(), c.second);
        EXPECT_EQ(avatar->Window(), c.first);
        EXPECT_STREQ(avatar->DynamicClass()->BaseClass()->Name(), "KcWindowAvatar");
        EXPECT_STREQ(c.first->DynamicClass()->BaseClass()->Name(), "KcWindow");
    }
    KcDerivedSlider derived;
    // Takes any earlier error first, so that the check below sees the one from this call.
    KDebugLastError();
    EXPECT_EQ(factory.CreateAvatar(&derived, ""), nullptr);
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_no_avatar));
}
