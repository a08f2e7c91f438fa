/*
 * Checks how a graphics device is chosen, started and driven, using a recording device that needs
 * no real display, along with the value types for modes and drivers. The calls have an order: bind
 * to a window, pick a driver, pick a mode or windowed display, initialise, then begin and end
 * frames. A call out of turn returns false or an empty result, and for many of them the test also
 * reads the reason from KDebugLastError. The current device is reached through a static Instance,
 * so each test lets its device go before the next one starts.
 */
#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/GraphicsDevice.h"
#include "engine/utils/Debug.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KiGraphicsDevice::DisplayMode tMode;
typedef KiGraphicsDevice::Driver tDriver;
typedef KcGraphicsEngine E;

// Looks through Linux's list of this process's mappings, where a loaded library's path stands at
// the end of its line. The slash in front makes the whole file name count, so a longer name with
// the same ending does not match. If the list cannot be opened, the answer is false.
bool IsMapped(const std::string& file)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The line must be strictly longer than the name: with equal lengths the position below
        // would be 0 - 1 and wrap round to a huge unsigned number.
        if (line.size() > file.size() &&
            line.compare(line.size() - file.size() - 1, std::string::npos, "/" + file) == 0) {
            return true;
        }
    }
    return false;
}

// Keeps the order given, which matters because drivers with the same modes in another order are
// not equal.
KcList<tMode> Modes(std::initializer_list<tMode> modes)
{
    KcList<tMode> list;
    for (const tMode& mode : modes) {
        list.AddTail(mode);
    }
    return list;
}

// The x position doubles as a tag that tells the lights apart once they are in the device's slots.
E::sLight PointLight(float x)
{
    E::sLight light;
    light.m_position = E::tVector(x, 0, 0);
    return light;
}
}  // namespace

TEST(DisplayModeTest, LessAndGreaterTestEachFieldAndAreNoOrdering)
{
    // One field is enough for either operator: a is less than b by width and depth, and b is less
    // than a by height, 400 against 480. Sorting by these operators would therefore break the
    // strict ordering that sorting needs.
    const tMode a(640, 480, 16), b(800, 400, 32);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a < a);
    EXPECT_FALSE(a > a);
    EXPECT_TRUE(a == tMode(640, 480, 16));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(tMode() == tMode(0, 0, 0));
    EXPECT_TRUE(tMode(640, 480, 16) > tMode(640, 480, 8));
    EXPECT_FALSE(tMode(640, 480, 16) < tMode(640, 480, 8));
}

TEST(DriverTest, EqualityComparesNameModesAndWindowFlagButNotAcceleration)
{
    const KcList<tMode> modes = Modes({tMode(640, 480, 16), tMode(800, 600, 32)});
    const tDriver base("card", true, true, modes);
    // The third argument is the acceleration flag, the only difference here; the second, which
    // does count, is the window flag.
    EXPECT_TRUE(base == tDriver("card", true, false, modes));
    EXPECT_FALSE(base == tDriver("card", false, true, modes));
    EXPECT_FALSE(base == tDriver("other", true, true, modes));
    EXPECT_FALSE(base == tDriver("card", true, true, Modes({tMode(800, 600, 32), tMode(640, 480, 16)})));
    EXPECT_FALSE(base == tDriver("card", true, true, Modes({tMode(640, 480, 16)})));

    tDriver copy;
    copy = base;
    // Self-assignment has to leave both modes in the list.
    copy = copy;
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(copy.m_modes.Count(), 2u);
}

TEST(GraphicsDeviceTest, CreatingANonDeviceClassDeletesItAndUnloadsItsExtension)
{
    // Without this the later check would prove nothing, as the library could have been loaded by
    // something else.
    ASSERT_FALSE(IsMapped("libtestext.so"));
    // The part before the dot selects the library and the rest the class. The object can be made
    // but is not a graphics device, so no instance may be left behind.
    EXPECT_FALSE(KiGraphicsDevice::Create("testext.TestDerived"));
    EXPECT_EQ(KiGraphicsDevice::Instance(), nullptr);
    // A live instance would keep the library mapped.
    EXPECT_FALSE(IsMapped("libtestext.so"));
    EXPECT_FALSE(KiGraphicsDevice::Create("NoSuchDeviceClass"));
    EXPECT_EQ(KiGraphicsDevice::Instance(), nullptr);
}

TEST(GraphicsDeviceTest, ControlMessageHasIdOneAndTheDeviceAsSender)
{
    KcRecordingDeviceScope device;
    EXPECT_TRUE(KcMessageRegistry::Instance().IsMessage(KcString("mControl")));
    // The registry makes the message from its number alone, so control and data start empty, while
    // the sender is still filled in with the current device's id.
    KcPtr<KmBase> made(KcMessageRegistry::Instance().CreateMessage(1));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_TRUE(made->IsKindOf(KmBase::m_KmBase_id));
    auto* control = static_cast<KiGraphicsDevice::mControl*>(made.Get());
    EXPECT_EQ(control->Control(), 0u);
    EXPECT_EQ(control->Data(), nullptr);
    EXPECT_EQ(control->Sender(), device->ID());
    const int data = 7;
    // The message hands back the very address it was given, so the data has to live as long as the
    // message is read.
    KiGraphicsDevice::mControl with(666, &data);
    EXPECT_EQ(with.Control(), 666u);
    EXPECT_EQ(with.Data(), &data);
    EXPECT_STREQ(with.Name(), "mControl");
}

TEST(GraphicsDeviceTest, SetLightsUsesAtMostTheDeviceLimitAndSwitchesTheRestOff)
{
    KcRecordingDeviceScope device;
    // Six lights against a limit of 4: the first four are taken in list order, with x from 0 to 3,
    // and the other two are dropped.
    device->SetMaxActiveLights(4);
    KcCompactArray<E::sLight> many;
    for (int i = 0; i < 6; ++i) {
        many.Add(PointLight(static_cast<float>(i)));
    }
    device->SetLights(many);
    ASSERT_EQ(device->DeviceLights().size(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_TRUE(device->DeviceLights()[i].m_enabled);
        EXPECT_FLOAT_EQ(device->DeviceLights()[i].m_light.m_position.x, static_cast<float>(i));
    }
    // The slots still hold the previous lights. Those beyond the shorter list must be switched
    // off, or they would go on lighting the scene.
    KcCompactArray<E::sLight> few;
    few.Add(PointLight(9));
    device->SetLights(few);
    EXPECT_TRUE(device->DeviceLights()[0].m_enabled);
    EXPECT_FLOAT_EQ(device->DeviceLights()[0].m_light.m_position.x, 9.0f);
    for (unsigned i = 1; i < 4; ++i) {
        EXPECT_FALSE(device->DeviceLights()[i].m_enabled);
    }
}

TEST(GraphicsDeviceTest, SelectionFollowsTheCallingOrderOfTheGame)
{
    KcRecordingDeviceScope device;
    const tDriver windowed("window", true, true, Modes({tMode(640, 480, 16), tMode(200, 100, 16)}));
    const tDriver full("full", false, true, Modes({tMode(800, 600, 32)}));
    KcList<tDriver> drivers;
    drivers.AddTail(windowed);
    drivers.AddTail(full);
    device->SetAvailableDrivers(drivers);

    KDebugLastError();
    // Before binding, the list is empty even though drivers have been supplied.
    EXPECT_EQ(device->Drivers().Count(), 0u);
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_NotBound));
    int window = 0;
    // Only the address serves as the window. Binding again fails even for the same window.
    ASSERT_TRUE(device->BindToWindow(&window));
    EXPECT_FALSE(device->BindToWindow(&window));
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_AlreadyBound));
    const KcList<tDriver> found = device->Drivers();
    ASSERT_EQ(found.Count(), 2u);
    // The mode below the minimum is gone.
    EXPECT_EQ(found.Head()->m_value.m_modes.Count(), 1u);

    // A mode can only be checked against a driver's list, so without a driver it is refused,
    // although the second driver offers this very mode.
    EXPECT_FALSE(device->SetDisplayMode(tMode(800, 600, 32)));
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_NoDriver));
    ASSERT_TRUE(device->SetDriver(found.Tail()->m_value));
    EXPECT_EQ(device->CurrentDriverName(), "full");
    // This driver's window flag is false, so it cannot run windowed, and 640 by 480 is a mode of
    // the other driver only.
    EXPECT_FALSE(device->SetWindowed());
    EXPECT_FALSE(device->SetDisplayMode(tMode(640, 480, 16)));
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_UnknownDisplayMode));
    ASSERT_TRUE(device->SetDisplayMode(tMode(800, 600, 32)));
    // The same driver again keeps the mode; another forgets it.
    ASSERT_TRUE(device->SetDriver(found.Tail()->m_value));
    ASSERT_TRUE(device->SetDriver(found.Head()->m_value));
    EXPECT_FALSE(device->Initialise());
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_NoDisplayMode));
    // The refused driver leaves the earlier choice in place, since going windowed and initialising
    // succeed right after it.
    EXPECT_FALSE(device->SetDriver(tDriver("missing", true, true, KcList<tMode>())));
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_UnknownDriver));
    ASSERT_TRUE(device->SetWindowed());
    ASSERT_TRUE(device->Initialise());
    EXPECT_FALSE(device->Initialise());
    EXPECT_EQ(KDebugLastError(), unsigned(KiGraphicsDevice::E_AlreadyInitialised));
    // Frames do not nest: a second begin fails while one is open, and so does an end without a
    // begin.
    EXPECT_TRUE(device->BeginFrame());
    EXPECT_FALSE(device->BeginFrame());
    EXPECT_TRUE(device->EndFrame());
    EXPECT_FALSE(device->EndFrame());
    // Unbinding also ends the initialised state, with no separate Terminate needed.
    EXPECT_TRUE(device->UnbindFromWindow());
    EXPECT_FALSE(device->IsInitialised());
}

TEST(GraphicsDeviceTest, PreSceneBeginFunctionHasNoDefault)
{
    KcRecordingDeviceScope device;
    // Setting a function and its data leaves both getters null.
    device->SetPreSceneBeginFunc([](void*) { return true; }, &device);
    EXPECT_EQ(device->PreSceneBeginFunc(), nullptr);
    EXPECT_EQ(device->PreSceneBeginData(), nullptr);
    EXPECT_FALSE(device->SupportsCapability(KiGraphicsDevice::CAP_BumpMappedLayers));
}

TEST(GraphicsDeviceTest, AWindowedFrameBufferIsTheWindowsClientAreaAndNeverEmpty)
{
    // Width and height of the window go in, and the expected size of the frame buffer comes out,
    // which differs when the mode is used instead.
    struct sCase
    {
        const char* m_name;
        unsigned m_window_width, m_window_height;
        bool m_full_screen;
        unsigned m_width, m_height;
    };
    // Each side is raised to 1 by itself, so a window of 0 by 300 gives 1 by 300. In full screen
    // the window's size plays no part.
    const sCase cases[] = {
        {"a window", 1024, 600, false, 1024, 600},
        {"a minimised window", 0, 0, false, 1, 1},
        {"a window without width", 0, 300, false, 1, 300},
        {"full screen takes the mode", 1024, 600, true, 800, 600},
    };
    KcList<tDriver> drivers;
    drivers.AddTail(tDriver("Primary", true, true, Modes({tMode(800, 600, 32)})));
    // Devices made by name take their drivers from this shared list, so it has to be filled before
    // Create.
    KcRecordingGraphicsDevice::DriversOfNewDevices() = drivers;
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Made by name, as the game makes it.
        ASSERT_TRUE(KiGraphicsDevice::Create(KcRecordingGraphicsDevice::StaticClassName()));
        // The cast holds because Create has just made an object of exactly this class.
        auto* device = static_cast<KcRecordingGraphicsDevice*>(KiGraphicsDevice::Instance());
        device->SetWindowSize(c.m_window_width, c.m_window_height);
        int window = 0;
        ASSERT_TRUE(device->BindToWindow(&window));
        ASSERT_TRUE(device->SetDriver(device->Drivers().Head()->m_value));
        ASSERT_TRUE(c.m_full_screen ? device->SetDisplayMode(tMode(800, 600, 32)) : device->SetWindowed());
        ASSERT_TRUE(device->Initialise());
        EXPECT_EQ(device->Width(), c.m_width);
        EXPECT_EQ(device->Height(), c.m_height);
        // Back in the window after full screen.
        ASSERT_TRUE(device->Terminate());
        // A device can only be started again once it has been terminated. Even the full screen
        // case must then follow the window, 1024 by 600, and not keep 800 by 600.
        ASSERT_TRUE(device->SetWindowed());
        ASSERT_TRUE(device->Initialise());
        EXPECT_EQ(device->Width(), std::max(c.m_window_width, 1u));
        EXPECT_EQ(device->Height(), std::max(c.m_window_height, 1u));
        // Each case starts with a device of its own, so no size or mode carries over.
        KiGraphicsDevice::Destroy();
    }
    // The list outlives this test, so it is emptied for devices made later.
    KcRecordingGraphicsDevice::DriversOfNewDevices().RemoveAll();
}
