/*
 * Reads a scripted input device through the KiInputDevice interface: creation by class name, the
 * limits of GetState(), the ring of typed characters and the search between StartFind() and
 * EndFind(). Frame() queues a polled state, and Update(), StartFind() and EndFind() each take the
 * next one, so frames are queued before the call that reads them. Reading KDebugLastError() clears
 * it, which lets a test check the error of a single call.
 */
#include <gtest/gtest.h>

#include "engine/utils/Debug.h"
#include "support/ScriptedInputDevice.h"

namespace
{
// Joysticks are numbered from their base: J + 1 is the second and J + 7 the last one accepted.
const unsigned K = KiInputDevice::device_keyboard;
const unsigned M = KiInputDevice::device_mouse;
const unsigned J = KiInputDevice::device_joystick;

class InputDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = KcScriptedInputDevice::Create();
        ASSERT_NE(m_device, nullptr);
        KDebugLastError();
    }
    void TearDown() override { KiInputDevice::Destroy(); }

    // Dangles after Destroy(); a test that replaces the device has to fetch the pointer again or
    // go through Instance().
    KcScriptedInputDevice* m_device = nullptr;
};

// A failed Create() leaves no device at all: the one made in SetUp() is gone too.
TEST_F(InputDeviceTest, CreationByClassNameRefusesOtherClasses)
{
    EXPECT_EQ(KiInputDevice::Instance(), m_device);
    EXPECT_FALSE(KiInputDevice::Create("KcObject"));
    EXPECT_EQ(KiInputDevice::Instance(), nullptr);
    EXPECT_FALSE(KiInputDevice::Create("NoSuchDevice"));
}

// The last valid objects are 254 for the keyboard, 8 for the mouse and 57 for a joystick; one more
// gives 0xA0002. A mouse or joystick number out of range gives 0xA0001, an unknown device 0xA0004.
// A second keyboard fails without an error.
TEST_F(InputDeviceTest, GetStateErrorTable)
{
    struct sCase
    {
        unsigned device, object;
        bool ok;
        unsigned error;
    } cases[] = {
        {K, 0, true, 0},
        {K, 254, true, 0},
        {K, 255, false, 0xA0002},
        {K + 1, 3, false, 0},
        {M, 8, true, 0},
        {M, 9, false, 0xA0002},
        {M + 1, 0, false, 0xA0001},
        {J + 7, 57, true, 0},
        {J + 7, 58, false, 0xA0002},
        {J + 8, 0, false, 0xA0001},
        {0x80000, 0, false, 0xA0004},
        {0, 0, false, 0xA0004},
    };
    for (const sCase& c : cases) {
        int value = -7;
        EXPECT_EQ(m_device->GetState(c.device, c.object, value), c.ok) << std::hex << c.device << " " << c.object;
        EXPECT_EQ(KDebugLastError(), c.error) << std::hex << c.device << " " << c.object;
        if (!c.ok) {
            EXPECT_EQ(value, -7) << "a failure leaves the output alone";
        }
    }
}

TEST_F(InputDeviceTest, NotInitialisedAndSuspended)
{
    m_device->Frame().Key(30, true);
    m_device->Update();
    m_device->Suspend();
    int value = 0;
    // A suspended device still hands out its last state, here 3 for a key pressed in the last
    // update, but leaves error 0xA000A.
    EXPECT_TRUE(m_device->GetState(K, 30, value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(KDebugLastError(), 0xA000Au);
    EXPECT_FALSE(m_device->StartFind());
    EXPECT_EQ(KDebugLastError(), 0xA000Au);

    KiInputDevice::Destroy();
    // Created by name alone and not initialised, so GetState() fails with 0xA0009.
    ASSERT_TRUE(KiInputDevice::Create("KcScriptedInputDevice"));
    EXPECT_FALSE(KiInputDevice::Instance()->GetState(K, 30, value));
    EXPECT_EQ(KDebugLastError(), 0xA0009u);
}

TEST_F(InputDeviceTest, KeyReadsThreeThenOneThenZero)
{
    m_device->Frame().Key(30, true);
    // An empty frame keeps the key down, which turns 3 (just pressed) into 1 (held).
    m_device->Frame();
    m_device->Frame().Key(30, false);
    for (int expected : {3, 1, 0}) {
        m_device->Update();
        int value = -1;
        ASSERT_TRUE(m_device->GetState(K, 30, value));
        EXPECT_EQ(value, expected);
    }
}

TEST_F(InputDeviceTest, RingOfTypedCharactersKeepsTheLast255)
{
    std::string typed;
    for (int i = 0; i < 256; ++i) {
        // Values run from 1 to 200 and skip 0, which GetKey() returns for an empty ring. The 256th
        // character pushes out the first.
        typed += static_cast<char>(1 + i % 200);
    }
    m_device->Frame().Type(typed);
    m_device->Update();
    std::string read;
    for (char c = m_device->GetKey(); c != 0; c = m_device->GetKey()) {
        read += c;
    }
    EXPECT_EQ(read, typed.substr(1));
    m_device->Frame().Type("ab");
    m_device->Update();
    m_device->Suspend();
    EXPECT_EQ(m_device->GetKey(), 0);
    m_device->PutKey('z');
    m_device->Restore();
    EXPECT_EQ(m_device->GetKey(), 'a');
    EXPECT_EQ(m_device->GetKey(), 'b');
    EXPECT_EQ(m_device->GetKey(), 0) << "nothing is put while suspended";
}

TEST_F(InputDeviceTest, EndFindWithoutStartFindFindsNothing)
{
    unsigned device = 0, object = 0;
    EXPECT_FALSE(m_device->EndFind(device, object));
    EXPECT_EQ(KDebugLastError(), 0u);
}

// Keys are looked at before mouse buttons, whatever order they were set in. A mouse axis has to
// move by more than 20 counts. For a joystick axis movement alone doesn't decide: the same 150 is
// reported when it ends at 600 but not at 400.
TEST_F(InputDeviceTest, EndFindReportsInputsOperatedSinceStartFind)
{
    struct sCase
    {
        const char* what;
        std::vector<std::tuple<unsigned, unsigned, int>> before, after;
        bool found;
        unsigned device, object;
    };
    const sCase cases[] = {
        {"key pressed", {}, {{K, 30, 1}}, true, K, 30},
        {"key held throughout", {{K, 30, 1}}, {{K, 30, 1}}, false, 0, 0},
        {"keyboard before mouse button", {}, {{M, 6, 1}, {K, 200, 1}}, true, K, 200},
        {"mouse button", {}, {{M, 7, 1}}, true, M, 7},
        {"joystick button of the second joystick", {}, {{J + 1, 27, 1}}, true, J + 1, 27},
        {"hat not detected", {}, {{J, 10, 1}}, false, 0, 0},
        {"mouse 20 counts", {}, {{M, 1, 20}}, false, 0, 0},
        {"mouse 21 counts", {}, {{M, 1, -21}}, true, M, 1},
        {"tie goes to the lower axis", {}, {{M, 2, 30}, {M, 0, -30}}, true, M, 0},
        {"axis moved 150 to 400", {{J, 3, 250}}, {{J, 3, 400}}, false, 0, 0},
        {"axis moved 150 to 600", {{J, 3, 450}}, {{J + 2, 0, 0}, {J, 3, 600}}, true, J, 3},
        {"axis on the third joystick", {}, {{J + 2, 5, -700}}, true, J + 2, 5},
    };
    for (const sCase& c : cases) {
        KiInputDevice::Destroy();
        m_device = KcScriptedInputDevice::Create();
        m_device->Frame();
        for (auto [d, o, v] : c.before) {
            m_device->Set(d, o, v);
        }
        ASSERT_TRUE(m_device->StartFind());
        m_device->Frame();
        for (auto [d, o, v] : c.after) {
            m_device->Set(d, o, v);
        }
        unsigned device = 0, object = 0;
        EXPECT_EQ(m_device->EndFind(device, object), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(device, c.device) << c.what;
            EXPECT_EQ(object, c.object) << c.what;
        }
        EXPECT_FALSE(m_device->EndFind(device, object)) << c.what << ": the find is closed";
    }
}

// Only the states at the two ends are compared, and both have the key down.
TEST_F(InputDeviceTest, KeyReleasedAndPressedAgainBetweenFindsIsNotReported)
{
    m_device->Frame().Key(30, true);
    ASSERT_TRUE(m_device->StartFind());
    m_device->Frame().Key(30, false);
    m_device->Update();
    m_device->Frame().Key(30, true);
    unsigned device = 0, object = 0;
    EXPECT_FALSE(m_device->EndFind(device, object));
}

TEST_F(InputDeviceTest, FeedbackStrengthIsZeroWithoutForceFeedback)
{
    KiInputDevice::m_feedback_strength = 0.75f;
    m_device->OnPropertiesChanged();
    EXPECT_EQ(m_device->FeedbackStrength(), 0.0f);
    EXPECT_EQ(KiInputDevice::m_feedback_strength, 0.0f);
    // The strength is a static that outlives the test, so it is set again after being forced to 0.
    KiInputDevice::m_feedback_strength = 1.0f;
}
}  // namespace
