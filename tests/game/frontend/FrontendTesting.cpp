/*
 * Gives the front end's tests a shared font folder, a clock that jumps at each reading, a readable
 * form of the screen stack and a script native that leaves a trace. The folder and the clock's
 * time are function statics, so they carry over from one test to the next.
 */
#include "FrontendTesting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/Game.h"
#include "engine/app/ScreenOverlayManager.h"
#include "support/CallLog.h"
#include "support/TempFolder.h"
#include "support/TestFontFile.h"

std::string QSmallFontFolder()
{
    static KcTempFolder folder;
    // The fonts are written on the first call only, but the result is checked on each call, so
    // every later caller reports a failed write too.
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

std::uint64_t QLongFrames()
{
    static std::uint64_t now = 0;
    return now += 120000000u;
}

std::vector<std::string> QScreenStack()
{
    std::vector<std::string> names;
    // With no application, or one that is not a KcGame, the cast gives null and the stack reads as
    // empty.
    const KcGame* game = dynamic_cast<KcGame*>(KcApp::Instance());
    if (!game) {
        return names;
    }
    for (auto* node = game->Screens().Head(); node; node = KcStack<KiScreen*>::Next(node)) {
        KiScreen* screen = KcStack<KiScreen*>::Value(node);
        names.push_back(screen->ClassName());
        if (auto* manager = dynamic_cast<KcScreenOverlayManager*>(screen)) {
            for (auto* overlay = manager->Overlays().Head(); overlay; overlay = KcList<KiScreen*>::Next(overlay)) {
                names.push_back(std::string("+") + KcList<KiScreen*>::Value(overlay)->ClassName());
            }
        }
    }
    return names;
}

void QPing(KcArgs&, KcScriptTask&)
{
    KcCallLog::Add("ping");
}
