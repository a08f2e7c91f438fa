/*
 * Drives the glint graphics device through its public interface, from binding to a window, through
 * driver and mode choice, to initialising, frames and termination. The fixture makes a fresh
 * window and device for each test but leaves the device unbound. Tests either call Start() or take
 * its steps by hand, in the order bind, driver, mode, initialise. Later tests start from that
 * state to check logging, error codes, resizing and surface loss, and the last one mixes the
 * operations at random.
 */
#include "GlintTesting.h"

#include "engine/utils/Debug.h"
#include "engine/utils/DebugSettings.h"
#include "engine/utils/Registry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

using E = KcGraphicsEngine;

// ---- life cycle ------------------------------------------------------------

TEST_F(GlintTest, LifeCycleOnTheDefaultProfile)
{
    ASSERT_TRUE(m_device->BindToWindow(m_window));
    EXPECT_TRUE(m_device->IsBound());
    EXPECT_EQ(m_device->Window(), m_window);
    const KcList<KiGraphicsDevice::Driver> drivers = m_device->Drivers();
    ASSERT_EQ(drivers.Count(), 1u);
    const KiGraphicsDevice::Driver& driver = KcList<KiGraphicsDevice::Driver>::Value(drivers.Head());
    EXPECT_TRUE(driver.m_window_capable);
    // 640x480, 800x600 and 1024x768 at 16 and 32 bits.
    EXPECT_EQ(driver.m_modes.Count(), 6u);
    ASSERT_TRUE(m_device->SetDriver(driver));
    EXPECT_EQ(m_device->CurrentDriverName(), driver.m_name);
    ASSERT_TRUE(m_device->SetWindowed());
    // Choosing windowed mode gives no size yet. Width and height stay 0 until Initialise takes
    // them from the fixture's 320x240 window.
    EXPECT_EQ(m_device->Width(), 0u);
    ASSERT_TRUE(m_device->Initialise());
    EXPECT_EQ(m_device->Width(), 320u);
    EXPECT_EQ(m_device->Height(), 240u);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(m_device->BeginFrame());
        EXPECT_TRUE(m_device->EndFrame());
    }
    ASSERT_TRUE(m_device->Terminate());
    EXPECT_EQ(m_device->Width(), 0u);
    EXPECT_EQ(m_device->Height(), 0u);
    // The driver stays selected: the device initialises again.
    ASSERT_TRUE(m_device->Initialise());
    // Unbinding an initialised device ends both states at once, with no Terminate before it.
    ASSERT_TRUE(m_device->UnbindFromWindow());
    EXPECT_FALSE(m_device->IsInitialised());
    EXPECT_FALSE(m_device->IsBound());
}

namespace
{

// A plain function, because the settings provider is installed by passing its name.
KcDebugSettings LogAtLevelThree()
{
    KcDebugSettings settings;
    settings.trace_to_log = true;
    settings.trace_level = 3;
    return settings;
}

}

TEST_F(GlintTest, BindInitialiseAndTerminateAreLoggedOnTheGlintChannel)
{
    KcTempFolder folder;
    folder.Enter();
    // The provider outlives the test, so the previous one is kept and put back once the trace has
    // been reset.
    const KDebugSettingsProvider previous = KDebugSetSettingsProvider(LogAtLevelThree);
    KDebugResetTrace();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_device->Terminate());
    KDebugResetTrace();
    KDebugSetSettingsProvider(previous);

    std::ifstream log(folder.Path("tarn.log"));
    ASSERT_TRUE(log.is_open());
    std::vector<std::string> glint;
    for (std::string line; std::getline(log, line);) {
        // With a start position of 0, rfind can match only at the beginning of the line, so this
        // is a prefix test.
        if (line.rfind("GLINT:", 0) == 0) {
            glint.push_back(line);
        }
    }
    const char* const expected[] = {"******** Binding kcGraphicsDeviceD3D to window...",
                                    "Looking for compatible display drivers...",
                                    "******** Device bound OK",
                                    "******** kcGraphicsDeviceD3D initialising...",
                                    "******** Device initialised OK",
                                    "**** Terminating kcGraphicsDeviceD3D...",
                                    "DirectDraw cleanup complete",
                                    "**** Device terminated OK"};
    // The position carries over from one text to the next, so the texts must appear in this order,
    // while other lines may stand between them. Once a text is missing, the position reaches the
    // end and the later ones fail too.
    size_t at = 0;
    for (const char* text : expected) {
        while (at < glint.size() && glint[at].find(text) == std::string::npos) {
            ++at;
        }
        EXPECT_LT(at, glint.size()) << "missing or out of order: " << text;
    }
}

TEST_F(GlintTest, BeginFrameTwiceFailsWithoutClearingAgain)
{
    ASSERT_TRUE(Start());
    m_device->SetBackgroundColour(KcColour(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(m_device->BeginFrame());
    // Blue is set while the red frame is open. If the refused BeginFrame still cleared, the pixel
    // below would read blue.
    m_device->SetBackgroundColour(KcColour(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(m_device->BeginFrame());
    EXPECT_EQ(Pixel(5, 5), (Rgb{255, 0, 0}));
    EXPECT_TRUE(m_device->EndFrame());
    EXPECT_FALSE(m_device->EndFrame());
}

TEST_F(GlintTest, MisuseRecordsTheDeviceCodes)
{
    const KiGraphicsDevice::Driver unknown(KcString("no such driver"), true, true, {});
    // The cases run in order on one device, and each relies on the state the earlier ones left.
    // The entries with code 0 are the steps that move it on: bind, select and windowed. Moving an
    // entry can change the code it gets.
    const struct
    {
        const char* what;
        // Must return false to pass. A misuse returns its own failure, while a step meant to
        // succeed is negated.
        std::function<bool()> call;
        unsigned code;
    } cases[] = {
        {"Drivers unbound", [&] { return m_device->Drivers().Count() != 0; }, 0x90001},
        {"SetDriver unbound", [&] { return m_device->SetDriver(unknown); }, 0x90001},
        {"SetDisplayMode unbound",
         [&] {
             return m_device->SetDisplayMode({640, 480, 16});
         },
         0x90001},
        {"Initialise unbound", [&] { return m_device->Initialise(); }, 0x90001},
        {"Terminate unbound", [&] { return m_device->Terminate(); }, 0x90001},
        {"BeginFrame unbound", [&] { return m_device->BeginFrame(); }, 0x90001},
        {"UnbindFromWindow unbound", [&] { return m_device->UnbindFromWindow(); }, 0x90001},
        {"bind", [&] { return !m_device->BindToWindow(m_window); }, 0},
        {"bind twice", [&] { return m_device->BindToWindow(m_window); }, 0x90002},
        {"SetDisplayMode without driver",
         [&] {
             // This mode is one the driver offers, so the missing driver is the only reason to
             // refuse it.
             return m_device->SetDisplayMode({640, 480, 16});
         },
         0x90007},
        {"Initialise without driver", [&] { return m_device->Initialise(); }, 0x90007},
        {"SetDriver unknown", [&] { return m_device->SetDriver(unknown); }, 0x90005},
        {"select", [&] { return !m_device->SetDriver(FirstDriver()); }, 0},
        {"SetDisplayMode unknown",
         [&] {
             // The width 641 matches none of the driver's modes, though the height and depth do.
             return m_device->SetDisplayMode({641, 480, 16});
         },
         0x90006},
        {"Initialise without mode", [&] { return m_device->Initialise(); }, 0x90008},
        {"Terminate uninitialised", [&] { return m_device->Terminate(); }, 0x90003},
        {"EndFrame uninitialised", [&] { return m_device->EndFrame(); }, 0x90003},
        {"windowed", [&] { return !(m_device->SetWindowed() && m_device->Initialise()); }, 0},
        {"Initialise twice", [&] { return m_device->Initialise(); }, 0x90004},
    };
    // Called only to discard an error left from before the first case.
    KDebugLastError();
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(KDebugLastError(), c.code) << c.what;
    }
}

TEST_F(GlintTest, NullWindowFailsTheBinding)
{
    KDebugLastError();
    EXPECT_FALSE(m_device->BindToWindow(nullptr));
    EXPECT_EQ(KDebugLastError(), 0x650008u);
    EXPECT_FALSE(m_device->IsBound());
}

TEST_F(GlintTest, SetDriverKeepsTheModeOnlyForTheSameDriver)
{
    ASSERT_TRUE(m_device->BindToWindow(m_window));
    ASSERT_TRUE(m_device->SetDriver(FirstDriver()));
    ASSERT_TRUE(m_device->SetDisplayMode({800, 600, 32}));
    // FirstDriver() returns a new copy, so the device has to recognise the driver without being
    // given the same object.
    ASSERT_TRUE(m_device->SetDriver(FirstDriver()));
    // Without a mode this would fail with 0x90008, so success shows that the mode survived the
    // second SetDriver.
    ASSERT_TRUE(m_device->Initialise());
    EXPECT_EQ(m_device->Width(), 800u);
    EXPECT_EQ(m_device->BitDepth(), 32u);
}

TEST_F(GlintTest, DestroyUnloadsTheLibrary)
{
    ASSERT_TRUE(Start());
    // Finding the class first gives the null results below their meaning: the registration was
    // there and went with the device.
    ASSERT_NE(KcRegistry::Instance().FindClass("kcGraphicsDeviceD3D"), nullptr);
    KiGraphicsDevice::Destroy();
    // The pointer dangles after Destroy. TearDown calls Destroy again, this time with no device
    // left.
    m_device = nullptr;
    EXPECT_EQ(KcRegistry::Instance().FindClass("kcGraphicsDeviceD3D"), nullptr);
    EXPECT_EQ(KcRegistry::Instance().FindClass("kcVertexQueueD3D"), nullptr);
}

TEST_F(GlintTest, WindowResizeRebuildsAtTheNewSize)
{
    ASSERT_TRUE(Start());
    SDL_SetWindowSize(m_window->Handle(), 200, 100);
    // The test reports the resize itself, and the device takes up the new size in this call.
    ASSERT_TRUE(m_device->OnWindowMoved());
    EXPECT_EQ(m_device->Width(), 200u);
    EXPECT_EQ(m_device->Height(), 100u);
    EXPECT_TRUE(m_device->BeginFrame());
    EXPECT_TRUE(m_device->EndFrame());
}

TEST_F(GlintTest, SuspendAndRestoreKeepTheDeviceUsable)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(m_device->Suspend());
    // The surfaces are lost while the device is suspended, so Restore must recover them before a
    // frame can begin.
    d3d7::Layer::LoseSurfaces();
    EXPECT_TRUE(m_device->Restore());
    EXPECT_TRUE(m_device->BeginFrame());
    EXPECT_TRUE(m_device->EndFrame());
}

TEST_F(GlintTest, SeededLifeCycleSequenceKeepsTheStatesConsistent)
{
    ASSERT_TRUE(Start());
    // The fixed seed repeats the same walk on each run, so a step number printed by a failure can
    // be reached again.
    std::mt19937 random(24);
    for (int step = 0; step < 300; ++step) {
        // Results are mostly ignored here, since the current state may rightly refuse a call. What
        // counts are the checks after the switch, which must hold after each step.
        switch (random() % 8) {
        case 0: m_device->Suspend(); break;
        case 1: m_device->Restore(); break;
        case 2:
            // Either side may come out as 0, yet an initialised device must still report at least
            // 1 by 1.
            SDL_SetWindowSize(m_window->Handle(), static_cast<int>(random() % 400), static_cast<int>(random() % 300));
            m_device->OnWindowMoved();
            break;
        case 3: SetProperty("brightness", KcValue(static_cast<float>(random() % 300) / 100.0f)); break;
        // Gives -1 to 3, one beyond each end of the range 0 to 2 that the property must read back
        // within.
        case 4: SetProperty("texture_quality", KcValue(static_cast<int>(random() % 5) - 1)); break;
        case 5: SetProperty("use_hardware_tnl", KcValue(random() % 2 == 0)); break;
        case 6:
            if (m_device->IsInitialised()) {
                m_device->Terminate();
            } else {
                m_device->Initialise();
            }
            break;
        default:
            if (m_device->BeginFrame()) {
                // Ending each frame that began keeps an open frame from reaching the next step.
                EXPECT_TRUE(m_device->EndFrame());
            }
            break;
        }
        ASSERT_TRUE(m_device->IsBound());
        if (m_device->IsInitialised()) {
            EXPECT_GE(m_device->Width(), 1u) << step;
            EXPECT_GE(m_device->Height(), 1u) << step;
        } else {
            EXPECT_EQ(m_device->Width(), 0u) << step;
            EXPECT_FALSE(m_device->BeginFrame()) << step;
        }
        EXPECT_GE(Property("texture_quality").Int(), 0);
        EXPECT_LE(Property("texture_quality").Int(), 2);
    }
    // The walk may stop with the device terminated or suspended, so both are undone before the
    // final frame.
    if (!m_device->IsInitialised()) {
        ASSERT_TRUE(m_device->Initialise());
    }
    EXPECT_TRUE(m_device->Restore());
    EXPECT_TRUE(m_device->BeginFrame());
    EXPECT_TRUE(m_device->EndFrame());
}
