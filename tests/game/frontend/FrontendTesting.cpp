#include "FrontendTesting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempFolder.h"
#include "support/TestFontFile.h"

std::string QSmallFontFolder()
{
    static KcTempFolder folder;
    static const bool written = [] {
        std::filesystem::create_directories(folder.Path("fonts"));
        return KWriteTestFontFile(folder.Path("fonts/square721 bdex bt_8pt.frf"), "font:/fonts/square721 bdex bt_8pt",
                                  8, false) &&
               KWriteTestFontFile(folder.Path("fonts/square721 bdex bt_19pt.frf"), "font:/fonts/square721 bdex bt_19pt",
                                  19, false);
    }();
    EXPECT_TRUE(written);
    return folder.Path("");
}
