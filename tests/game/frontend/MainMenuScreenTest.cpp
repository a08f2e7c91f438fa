/*
 * Creates a screen from the class name qcMainMenuScreen and checks that the result is of that
 * kind.
 */
#include "game/frontend/MainMenuScreen.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(MainMenuScreen, IsAScreenTheGameCanSetByName)
{
    std::unique_ptr<KiScreen> screen(KiScreen::CreateScreenInstance("qcMainMenuScreen"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsKindOf(qcMainMenuScreen::StaticClass()));
}
}  // namespace
