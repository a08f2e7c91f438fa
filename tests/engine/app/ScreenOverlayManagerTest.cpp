/*
 * Checks the stack of screen overlays by the calls its screens receive. Recording screens write
 * each event and their own destruction to the shared KcCallLog, and the tests compare that log
 * with the expected order. The log is global, so it is cleared after the setup pushes and before
 * the step under test. Who deletes a screen is part of what is checked: Pop, PopTo and the
 * manager's destructor delete screens, while Remove leaves that to the caller.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/ScreenOverlayManager.h"
#include "engine/utils/Debug.h"
#include "support/CallLog.h"
#include "support/RecordingScreen.h"

namespace
{
typedef std::vector<std::string> tLog;

// A manager holding A, B and C, C on top, with the log cleared after the
// pushes.
class OverlayManagerTest : public ::testing::Test
{
protected:
    OverlayManagerTest()
    {
        for (const char* name : {"KcScreenA", "KcScreenB", "KcScreenC"}) {
            m_manager.Push(KiScreen::CreateScreenInstance(name));
        }
        KcCallLog::Clear();
    }
    // Counts from the bottom, so 0 is KcScreenA and 2 the top. The index must be below the number
    // of overlays, as the walk does not check for the end of the list.
    KiScreen* Overlay(unsigned index) const
    {
        auto* node = m_manager.Overlays().Head();
        for (unsigned i = 0; i < index; ++i) {
            node = KcList<KiScreen*>::Next(node);
        }
        return KcList<KiScreen*>::Value(node);
    }

    KcScreenOverlayManager m_manager;
};
}  // namespace

TEST(ScreenTest, CreateScreenInstanceMakesOnlyRegisteredScreens)
{
    struct sCase
    {
        const char* m_name;
        bool m_made;
    };
    const sCase cases[] = {
        {"KcScreenOverlayManager", true}, {"KcScreenA", true}, {"KcGame", false},    {"KcObject", false},
        {"NoSuchScreen", false},          {"KiScreen", false}, {"kcscreena", false}, {"testext.TestDerived", false}};
    for (const sCase& c : cases) {
        // Reading the last error also clears it, so the check below sees an error from this case
        // alone.
        KDebugLastError();
        KiScreen* screen = KiScreen::CreateScreenInstance(c.m_name);
        EXPECT_EQ(screen != nullptr, c.m_made) << c.m_name;
        if (screen) {
            EXPECT_STREQ(screen->ClassName(), c.m_name);
        } else if (!(KcString(c.m_name) == "KiScreen")) {
            // KiScreen is not made either, but its error code is left unchecked.
            EXPECT_EQ(KDebugLastError(), 0x50001u) << c.m_name;
        }
        // The caller owns the new screen. For names that make none this deletes null, which does
        // nothing.
        delete screen;
    }
}

TEST_F(OverlayManagerTest, PushActivatesAndEventsReachEveryOverlayBottomUp)
{
    m_manager.Render();
    m_manager.OnSuspend();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenA.Render", "KcScreenB.Render", "KcScreenC.Render",
                                        "KcScreenA.OnSuspend", "KcScreenB.OnSuspend", "KcScreenC.OnSuspend"}));
    KcCallLog::Clear();
    m_manager.Push(KiScreen::CreateScreenInstance("KcScreenX"));
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenX.OnActivate"}));
}

TEST_F(OverlayManagerTest, TopmostAndTopOfClass)
{
    EXPECT_EQ(m_manager.TopmostScreen(), Overlay(2));
    EXPECT_EQ(m_manager.Top(), Overlay(2));
    EXPECT_EQ(m_manager.TopOfClass("KcScreenA"), Overlay(0));
    // A base class name matches too, and the search runs from the top, so it finds KcScreenC.
    EXPECT_EQ(m_manager.TopOfClass("KiScreen"), Overlay(2));
    EXPECT_EQ(m_manager.TopOfClass("KcRecordingScreen"), Overlay(2));
    EXPECT_EQ(m_manager.TopOfClass("KcScreenX"), nullptr);
    EXPECT_EQ(m_manager.TopOfClass("NoSuchClass"), nullptr);
    KcScreenOverlayManager empty;
    // With no overlays the manager counts as its own topmost screen, while Top gives null.
    EXPECT_EQ(empty.TopmostScreen(), &empty);
    EXPECT_EQ(empty.Top(), nullptr);
}

TEST_F(OverlayManagerTest, RemoveDeactivatesOnlyTheTopAndDeletesNothing)
{
    KiScreen* b = Overlay(1);
    KiScreen* c = Overlay(2);
    // KcScreenB lies below the top, so it leaves without being told.
    m_manager.Remove(b);
    EXPECT_TRUE(KcCallLog::Calls().empty());
    m_manager.Remove(c);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenC.OnDeactivate"}));
    m_manager.Remove(c);  // no longer an overlay
    EXPECT_EQ(m_manager.Overlays().Count(), 1u);
    EXPECT_EQ(KcCallLog::Calls().size(), 1u);
    // Removed screens belong to the test, and the manager's destructor no longer reaches them.
    delete b;
    delete c;
}

TEST_F(OverlayManagerTest, PopDeactivatesAndDeletesTheTop)
{
    m_manager.Pop();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenC.OnDeactivate", "~KcScreenC"}));
    EXPECT_EQ(m_manager.Overlays().Count(), 2u);
    KcScreenOverlayManager empty;
    // Popping an empty manager must be harmless.
    empty.Pop();
}

TEST_F(OverlayManagerTest, PopToDeletesAboveTheClassWithoutDeactivating)
{
    struct sCase
    {
        const char* m_class;
        tLog m_log;
        unsigned m_left;
    };
    // The named screen stays and those above it go, top first. A name that is not found empties
    // the stack. So does KcRecordingScreen, since PopTo matches the exact class and not a base as
    // TopOfClass does.
    const sCase cases[] = {{"KcScreenB", {"~KcScreenC"}, 2},
                           {"KcScreenC", {}, 3},
                           {"KcScreenX", {"~KcScreenC", "~KcScreenB", "~KcScreenA"}, 0},
                           {"KcRecordingScreen", {"~KcScreenC", "~KcScreenB", "~KcScreenA"}, 0}};
    for (const sCase& c : cases) {
        // Each case needs its own full stack, because PopTo uses it up.
        KcScreenOverlayManager manager;
        for (const char* name : {"KcScreenA", "KcScreenB", "KcScreenC"}) {
            manager.Push(KiScreen::CreateScreenInstance(name));
        }
        KcCallLog::Clear();
        manager.PopTo(c.m_class);
        EXPECT_EQ(KcCallLog::Calls(), c.m_log) << c.m_class;
        EXPECT_EQ(manager.Overlays().Count(), c.m_left) << c.m_class;
    }
}

TEST(OverlayManagerDestructionTest, DeletesItsOverlaysBottomFirst)
{
    {
        // The inner block ends the manager's life before the log is read. The overlays are deleted
        // without an OnDeactivate.
        KcScreenOverlayManager manager;
        manager.Push(KiScreen::CreateScreenInstance("KcScreenA"));
        manager.Push(KiScreen::CreateScreenInstance("KcScreenB"));
        KcCallLog::Clear();
    }
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"~KcScreenA", "~KcScreenB"}));
}
