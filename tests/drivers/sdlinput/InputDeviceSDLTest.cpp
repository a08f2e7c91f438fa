/*
 * Drives the SDL input device with events made by the test and checks the numbers it reports for
 * keys, typed text, mouse and joystick. A test pushes events into SDL's queue, calls Frame to pump
 * the window and update the device, then reads states by device and object number. Since a fresh
 * press and a held key read differently, the number of Frame calls between an event and a read
 * matters.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/app/InputDevice.h"
#include "engine/app/InputNames.h"
#include "platform/window/Window.h"

namespace
{
const unsigned K = KiInputDevice::device_keyboard;
const unsigned M = KiInputDevice::device_mouse;
const unsigned J = KiInputDevice::device_joystick;

// The plug-in loaded by name on a window of SDL's dummy video driver; events
// are pushed into SDL's queue and pumped as the launcher pumps them.
class InputDeviceSDLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is created, because SDL chooses its video driver when video is
        // initialised.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the focus, without which SDL drops
        // joystick input.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        m_window = KnWindow::Create("input test", 320, 200, false);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        ASSERT_TRUE(KiInputDevice::Create("sdlinput.kcInputDeviceSDL"));
        m_device = KiInputDevice::Instance();
        ASSERT_TRUE(m_device->Initialise(m_window, true));
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion ended SetUp early, so the device may still be null.
        // The device is destroyed before the window it was initialised with.
        if (m_device) {
            m_device->Terminate();
        }
        KiInputDevice::Destroy();
        delete m_window;
    }

    void Frame()
    {
        m_window->Pump();
        m_device->Update();
    }
    int Read(unsigned device, unsigned object)
    {
        // Starts at -1 so that a state that was never written is not taken for a released key's 0.
        int value = -1;
        EXPECT_TRUE(m_device->GetState(device, object, value));
        return value;
    }
    void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        // SDL copies the event into its queue, so the local may go out of scope.
        SDL_PushEvent(&event);
    }

    KnWindow* m_window = nullptr;
    KiInputDevice* m_device = nullptr;
};

TEST_F(InputDeviceSDLTest, KeyReadsThreeThenOneThenZero)
{
    Key(SDL_SCANCODE_A, true);
    Frame();
    // A press reads 3 in the update that first sees it, 1 while the key stays down, and 0 after
    // the release.
    EXPECT_EQ(Read(K, 29), 3);
    Frame();
    EXPECT_EQ(Read(K, 29), 1);
    Key(SDL_SCANCODE_A, false);
    Frame();
    EXPECT_EQ(Read(K, 29), 0);
}

TEST_F(InputDeviceSDLTest, EveryKeySDLNamesReadsUnderItsNumber)
{
    unsigned checked = 0;
    for (unsigned key = 1; key < KcInputNames::num_keys; ++key) {
        const SDL_Scancode scancode = SDL_GetScancodeFromName(KcInputNames::KeyName(key));
        // Keys whose name SDL does not know are skipped; the count at the end keeps the test from
        // passing with hardly any key checked.
        if (scancode == SDL_SCANCODE_UNKNOWN) {
            continue;
        }
        ++checked;
        Key(scancode, true);
        Frame();
        EXPECT_EQ(Read(K, key), 3) << KcInputNames::KeyName(key);
        Key(scancode, false);
        Frame();
        EXPECT_EQ(Read(K, key), 0) << KcInputNames::KeyName(key);
    }
    EXPECT_GT(checked, 60u);
}

TEST_F(InputDeviceSDLTest, TypedTextAsLatin1AndEditingKeys)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The literal is split because the a would otherwise be read as another digit of the hex
    // escape. The bytes C3 A9 are U+00E9, which is E9 in Latin-1, while the euro sign, U+20AC,
    // lies beyond Latin-1.
    std::strcpy(event.text.text, "\xC3\xA9\xE2\x82\xAC"
                                 "a");  // é, the euro sign (dropped), a
    SDL_PushEvent(&event);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_TAB, true);
    Frame();
    // The cast is needed where char is signed, as 0xE9 would then compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(m_device->GetKey()), 0xE9);
    EXPECT_EQ(m_device->GetKey(), 'a');
    EXPECT_EQ(m_device->GetKey(), 8);
    EXPECT_EQ(m_device->GetKey(), 13);
    EXPECT_EQ(m_device->GetKey(), 9);
    // Zero tells that no typed character is left.
    EXPECT_EQ(m_device->GetKey(), 0);
}

TEST_F(InputDeviceSDLTest, MouseMotionButtonsAndTheFindCounters)
{
    ASSERT_TRUE(m_device->StartFind());
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 5;
    event.motion.x = 100;
    event.motion.y = 50;
    SDL_PushEvent(&event);
    // The same event can be changed and pushed again because the queue holds a copy. Relative
    // motion adds up over the frame, 5 + 17 = 22, while the position is that of the last event,
    // 117.
    event.motion.xrel = 17;
    event.motion.x = 117;
    SDL_PushEvent(&event);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&click);
    Frame();
    EXPECT_EQ(Read(M, 0), 22);
    EXPECT_EQ(Read(M, 3), 117);
    EXPECT_EQ(Read(M, 4), 50);
    EXPECT_EQ(Read(M, 6), 3);
    Frame();
    EXPECT_EQ(Read(M, 0), 0) << "relative motion lasts one update";
    unsigned device = 0, object = 0;
    // Both the motion and the right button happened since StartFind; the button is the one
    // reported.
    ASSERT_TRUE(m_device->EndFind(device, object));
    EXPECT_EQ(device, M);
    EXPECT_EQ(object, 6u) << "a button before motion";
}

TEST_F(InputDeviceSDLTest, VirtualJoystick)
{
    EXPECT_FALSE(m_device->HasJoystick());
    // A virtual joystick with two axes, two buttons and one hat.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    ASSERT_NE(handle, nullptr);
    // Lets the device take in the newly attached joystick before it is asked for one.
    Frame();
    EXPECT_TRUE(m_device->HasJoystick());
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);
    SDL_JoystickSetVirtualAxis(handle, 1, -32768);
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_UP);
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    // SDL applies the values set on a virtual joystick at its next joystick update, so this has to
    // come before the frame.
    SDL_JoystickUpdate();
    Frame();
    // Both ends of SDL's uneven axis range, 32767 and -32768, reach the full 1000 in size. The
    // button and the hat read 3, like a key just pressed.
    EXPECT_EQ(Read(J, 0), 1000);
    EXPECT_EQ(Read(J, 1), -1000);
    EXPECT_EQ(Read(J, 10), 3);
    EXPECT_EQ(Read(J, 11), 0);
    EXPECT_EQ(Read(J, 26), 3);
    SDL_JoystickClose(handle);
    SDL_JoystickDetachVirtual(index);
}
}  // namespace
