/*
 * Turns scripted device input into button, axis and position messages through KcInputMapper and
 * checks what each recipient receives. A test writes a scheme that binds commands to inputs,
 * registers KcInputRecorder objects for them with a number and an event mask, queues device frames
 * and calls Step(), which runs one update. The mapper is one shared instance, so each test uses
 * command names of its own and recorders unregister when destroyed. The event bits are 0x1
 * pressed, 0x2 released, 0x4 held, 0x8 up and 0x100 repeat.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

// Records the input messages it receives.
class KcInputRecorder : public KcObject
{
    KM_DECLARE_CLASS(KcInputRecorder);

public:
    // One message, flattened. Only buttons fill m_events and only axes and positions fill m_value;
    // the other one stays 0.
    struct sReceived
    {
        unsigned m_id;
        unsigned m_command;
        unsigned m_events;
        float m_value;
    };
    // The mapper outlives the recorder and addresses it by ID, so the ID has to be withdrawn here.
    ~KcInputRecorder() override { KcInputMapper::Instance().UnregisterRecipient(ID()); }
    // Picks the message type by its ID before casting, since the cast itself checks nothing.
    // Messages of other types are dropped.
    void OnMessage(KcPtr<KmBase> message) override
    {
        if (message->ID() == KmInputButton::m_KmInputButton_id) {
            auto* button = static_cast<KmInputButton*>(message.Get());
            m_received.push_back({button->ID(), button->Command(), button->Event(), 0.0f});
        } else if (message->ID() == KmInputAxis::m_KmInputAxis_id) {
            auto* axis = static_cast<KmInputAxis*>(message.Get());
            m_received.push_back({axis->ID(), axis->m_command, 0, axis->m_value});
        } else if (message->ID() == KmInputPosition::m_KmInputPosition_id) {
            auto* position = static_cast<KmInputPosition*>(message.Get());
            m_received.push_back({position->ID(), position->m_command, 0, float(position->m_value)});
        }
    }
    // The events of each button message since the last call.
    std::vector<unsigned> Events()
    {
        std::vector<unsigned> events;
        for (const sReceived& r : m_received) {
            events.push_back(r.m_events);
        }
        m_received.clear();
        return events;
    }
    std::vector<sReceived> m_received;
};

KM_DEFINE_CLASS(KcInputRecorder, KcObject);

namespace
{
// Device object numbers of the keys that the schemes call A, B, Ctrl and so on.
const unsigned key_a = 29, key_b = 47, key_c = 45, key_d = 31, key_e = 18, key_s = 30, key_ctrl = 54;
using Ev = std::vector<unsigned>;

// A scheme written to a temporary "configs/", a scripted device and a test
// clock whose frames last frame_ms.
class InputMapperTest : public ::testing::Test
{
protected:
    static const unsigned frame_ms = 70;

    void SetUp() override
    {
        // Scheme() uses relative paths, so the folder is entered before anything is written.
        m_folder.Enter();
        m_device = KcScriptedInputDevice::Create();
        ASSERT_NE(m_device, nullptr);
        KnTimeWin32::AppTimerStart();
        // Settles the smoothed frame time on frame_ms.
        for (int i = 0; i < 10; ++i) {
            Step();
        }
        KcInputMapper::Instance().SetIgnoreKeyboard(false);
    }
    void TearDown() override { KiInputDevice::Destroy(); }

    void Scheme(const std::string& name, const std::string& text)
    {
        // The engine's text files end their lines with CR LF.
        std::string crlf;
        for (char c : text) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        m_folder.Write("configs/" + name, crlf);
        KcInputMapper::Instance().LoadScheme(("configs/" + name).c_str());
    }
    // One frame: the clock, the device, the mapper.
    void Step()
    {
        // The order counts: the mapper times repeats with the frame time just taken and reads the
        // state the device has just polled.
        m_clock.Advance(frame_ms);
        KnTimeWin32::Tick();
        if (KiInputDevice::Instance()) {
            KiInputDevice::Instance()->Update();
        }
        KcInputMapper::Instance().Update();
    }
    // True means a scheme already names the command. False may still leave a waiting registration
    // that takes effect later.
    bool Register(KcInputRecorder& r, const char* command, unsigned number, unsigned mask)
    {
        return KcInputMapper::Instance().Register(r.ID(), command, number, mask);
    }

    KcTempFolder m_folder;
    KcTestClock m_clock;
    KcScriptedInputDevice* m_device = nullptr;
};

TEST_F(InputMapperTest, RepeatsAfterTheInitialDelayThenEveryPeriodWithoutCarryingTheOvershoot)
{
    Scheme("repeat.ini", "[Repeat]\nKeyboard , A\n");
    KcInputRecorder r;
    ASSERT_TRUE(Register(r, "Repeat", 7, 0x1 | 0x4 | 0x100));
    m_device->Frame().Key(key_a, true);
    std::vector<unsigned> repeat_times;
    // Fourteen frames end at 910 ms, ahead of the next repeat at 980. If the 60 ms by which 560
    // overshoots 500 were carried, the second repeat would come at 630 instead of 700.
    for (int frame = 0; frame < 14; ++frame) {
        Step();
        for (const auto& got : r.m_received) {
            EXPECT_EQ(got.m_command, 7u);
            if (got.m_events & 0x100) {
                repeat_times.push_back(frame * frame_ms);
            }
        }
        if (frame == 0) {
            // Pressing counts as the first repeat, so both bits arrive in one message.
            EXPECT_EQ(r.Events(), Ev{0x101});
        }
        r.m_received.clear();
    }
    // 0.5 s is reached after 8 frames of 70 ms (560 ms); from there the timer
    // restarts at 0.1 s, which takes two frames each time (140 ms).
    EXPECT_EQ(repeat_times, (std::vector<unsigned>{0, 560, 700, 840}));
}

// Five steps give one state each: up, pressed, held, released, up. Each recipient gets the event
// bits cut down to its mask, and no message when nothing is left.
TEST_F(InputMapperTest, EventsOfAPressAndRelease)
{
    Scheme("events.ini", "[Events]\nKeyboard , A\n");
    KcInputRecorder all, pressed, up;
    Register(all, "Events", 1, 0xF | 0x100);
    Register(pressed, "Events", 2, 0x1);
    Register(up, "Events", 3, 0x8);
    Step();
    m_device->Frame().Key(key_a, true);
    Step();
    Step();
    m_device->Frame().Key(key_a, false);
    Step();
    Step();
    EXPECT_EQ(all.Events(), (Ev{0x8, 0x101, 0x4, 0x2, 0x8}));
    EXPECT_EQ(pressed.Events(), (Ev{0x1})) << "pressed and repeat masked by the recipient's mask";
    EXPECT_EQ(up.Events(), (Ev{0x8, 0x8}));
}

// Commands are updated in the order they were made. For A the Ctrl command comes first and
// silences the plain one before its turn. For B the plain one has already reported its press when
// the Ctrl one silences it, so its release follows an update later.
TEST_F(InputMapperTest, CtrlBindingOverridesThePlainOneByUpdateOrder)
{
    // Commands are made in the order schemes first name them.
    Scheme("order1.ini", "[CtrlFirst]\n");
    Scheme("order2.ini", "[PlainSecond]\n");
    Scheme("order3.ini", "[PlainFirst]\n");
    Scheme("order4.ini", "[CtrlSecond]\n");
    Scheme("order.ini", "[CtrlFirst]\nKeyboard , A , Ctrl\n[PlainSecond]\nKeyboard , A\n"
                        "[PlainFirst]\nKeyboard , B\n[CtrlSecond]\nKeyboard , B , Ctrl\n");
    KcInputRecorder ctrl_first, plain_second, plain_first, ctrl_second;
    Register(ctrl_first, "CtrlFirst", 1, 0x3);
    Register(plain_second, "PlainSecond", 2, 0x3);
    Register(plain_first, "PlainFirst", 3, 0x3);
    Register(ctrl_second, "CtrlSecond", 4, 0x3);
    m_device->Frame().Key(key_ctrl, true).Key(key_a, true).Key(key_b, true);
    Step();
    Step();
    EXPECT_EQ(ctrl_first.Events(), (Ev{0x1}));
    EXPECT_TRUE(plain_second.Events().empty()) << "silenced in the same update";
    EXPECT_EQ(ctrl_second.Events(), (Ev{0x1}));
    EXPECT_EQ(plain_first.Events(), (Ev{0x1, 0x2})) << "pressed once, released in the next update";
}

// A binding silences, on its own input, every command holding that input
// with fewer modifiers, all of their bindings there and none elsewhere.
TEST_F(InputMapperTest, ABindingSilencesEveryWeakerHolderOfItsInput)
{
    const unsigned key_alt = 55;
    Scheme("levels.ini", "[CtrlAlt]\nKeyboard , A , Ctrl , Alt\n[Plain]\nKeyboard , A\nKeyboard , A , Shift\n"
                         "[Ctrl]\nKeyboard , A , Ctrl\nKeyboard , B\n[Other]\nKeyboard , A , Ctrl , Alt , Inverse\n");
    // CtrlAlt is made first, so it silences the weaker commands before their turn and A gives them
    // no press to report. It holds A with two modifiers, against none or Shift alone in Plain and
    // one in Ctrl.
    KcInputRecorder ctrl_alt, plain, ctrl, other;
    Register(ctrl_alt, "CtrlAlt", 1, 0x3);
    Register(plain, "Plain", 2, 0x3);
    Register(ctrl, "Ctrl", 3, 0x3);
    Register(other, "Other", 4, 0x3);
    m_device->Frame().Key(key_ctrl, true).Key(key_alt, true).Key(key_a, true).Key(key_b, true);
    Step();
    Step();
    EXPECT_EQ(ctrl_alt.Events(), (Ev{0x1}));
    EXPECT_TRUE(plain.Events().empty()) << "both of its bindings on A are silenced";
    EXPECT_EQ(ctrl.Events(), (Ev{0x1})) << "its binding on B still counts";
    EXPECT_TRUE(other.Events().empty()) << "as many modifiers silence nothing, but its inverse binding is off";
}

TEST_F(InputMapperTest, AxisAsAButtonInverseAndTwoKeys)
{
    Scheme("buttons.ini", "[Stick]\nJoystick1 , JoyXAxis\n[Inverse]\nKeyboard , B , Inverse\n"
                          "[Two]\nKeyboard , C\nKeyboard , D\n");
    KcInputRecorder stick, inverse, two;
    Register(stick, "Stick", 1, 0x3);
    Register(inverse, "Inverse", 2, 0x7);
    Register(two, "Two", 3, 0x3);
    const unsigned J = KiInputDevice::device_joystick;
    // On the stick 499 is too little, -500 presses and 200 lets go. The inverse command is on
    // while B is up, so it is pressed in the first frame and released in the second. C is down in
    // frames 2 and 3 and D in 3 and 4, so their command is released only in frame 5.
    m_device->Frame().Set(J, 0, 499);
    m_device->Frame().Set(J, 0, -500).Key(key_b, true).Key(key_c, true);
    m_device->Frame().Set(J, 0, 200).Key(key_d, true);
    m_device->Frame().Key(key_c, false);
    m_device->Frame().Key(key_d, false);
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_EQ(stick.Events(), (Ev{0x1, 0x2}));
    EXPECT_EQ(inverse.Events(), (Ev{0x1, 0x2}));
    EXPECT_EQ(two.Events(), (Ev{0x1, 0x2})) << "held until both keys are free";
}

TEST_F(InputMapperTest, IgnoringTheKeyboardGivesReleasedThenUp)
{
    Scheme("ignore.ini", "[Typed]\nKeyboard , A\n");
    KcInputRecorder r;
    Register(r, "Typed", 1, 0xF);
    m_device->Frame().Key(key_a, true);
    Step();
    // The key stays down on the device; ignoring it makes the command see it as up, so a release
    // is sent and nothing sticks.
    KcInputMapper::Instance().SetIgnoreKeyboard(true);
    Step();
    Step();
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
    EXPECT_EQ(r.Events(), (Ev{0x1, 0x2, 0x8}));
}

TEST_F(InputMapperTest, ShiftCommandsAddTheirModifier)
{
    // Naming shift1 first makes it ahead of Shifted, so it is also updated first.
    Scheme("shift0.ini", "[shift1]\n");
    Scheme("shift.ini", "[shift1]\nKeyboard , S , Shift2\n[Shifted]\nKeyboard , E , Shift1\n");
    const KcInputMapper::sCommand* shift = KcInputMapper::Instance().FindCommand("shift1");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->m_bindings[0].m_flags, 0x8000u) << "a shift command's binding loses its shift words";
    KcInputRecorder r;
    Register(r, "Shifted", 1, 0x1);
    m_device->Frame().Key(key_e, true);
    Step();
    EXPECT_TRUE(r.Events().empty());
    // E is let go and S pressed a frame early, so the E that follows is a new press made with the
    // modifier on.
    m_device->Frame().Key(key_e, false).Key(key_s, true);
    Step();
    m_device->Frame().Key(key_e, true);
    Step();
    EXPECT_EQ(KcInputMapper::ModifierWord() & 0x80, 0x80u);
    EXPECT_EQ(r.Events(), (Ev{0x1}));
}

TEST_F(InputMapperTest, RegisteringTwiceKeepsTheFirstNumberAndMask)
{
    Scheme("twice.ini", "[Twice]\nKeyboard , A\n");
    KcInputRecorder r;
    EXPECT_TRUE(Register(r, "Twice", 1, 0x1));
    // Returns true because the command exists, yet changes nothing: the press still arrives with
    // number 1, under mask 0x1.
    EXPECT_TRUE(Register(r, "Twice", 2, 0x8));
    EXPECT_FALSE(Register(r, "NoSuchCommand", 3, 0x1));
    m_device->Frame().Key(key_a, true);
    Step();
    ASSERT_EQ(r.m_received.size(), 1u);
    EXPECT_EQ(r.m_received[0].m_command, 1u);
    EXPECT_EQ(r.m_received[0].m_events, 0x1u);
}

TEST_F(InputMapperTest, ARegistrationMadeBeforeASchemeNamesTheCommandTakesEffectWhenOneDoes)
{
    // Devices are made before the game loads its scheme: their commands
    // wait, keep the first number and mask, and go with the recipient.
    KcInputRecorder early, dropped, named;
    EXPECT_FALSE(Register(early, "NamedLater", 4, 0x1));
    EXPECT_FALSE(Register(early, "NamedLater", 5, 0x8));
    EXPECT_FALSE(Register(dropped, "NamedLater", 6, 0x1));
    EXPECT_FALSE(Register(named, "NamedLater", 7, 0x1));
    // Two ways to withdraw a waiting registration: by recipient, and by recipient and command.
    KcInputMapper::Instance().UnregisterRecipient(dropped.ID());
    KcInputMapper::Instance().Unregister(named.ID(), "NamedLater");
    // A waiting registration isn't reported as registered; it becomes so when the scheme is
    // loaded.
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(early.ID(), "NamedLater"));
    Scheme("later.ini", "[NamedLater]\nKeyboard , A\n");
    EXPECT_TRUE(KcInputMapper::Instance().IsRegistered(early.ID(), "NamedLater"));
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(dropped.ID(), "NamedLater"));
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(named.ID(), "NamedLater"));
    m_device->Frame().Key(key_a, true);
    Step();
    ASSERT_EQ(early.m_received.size(), 1u);
    EXPECT_EQ(early.m_received[0].m_command, 4u);
    EXPECT_EQ(early.m_received[0].m_events, 0x1u);
    EXPECT_TRUE(dropped.m_received.empty());
    EXPECT_TRUE(named.m_received.empty());
}

TEST_F(InputMapperTest, AxisAndPositionValues)
{
    Scheme("axis.ini", "[Turn]\nJoystick1 , JoyXAxis\nMouse , MouseXAxis , Inverse\nKeyboard , A\n"
                       "[Where]\nMouse , MouseAbsXAxis\nMouse , MouseAbsYAxis , Inverse\n");
    KcInputRecorder turn, where;
    Register(turn, "Turn", 5, 0x10);
    Register(where, "Where", 6, 0x20);
    const unsigned J = KiInputDevice::device_joystick, M = KiInputDevice::device_mouse;
    // The stick's 300 gives 0.3 and the inverted mouse movement a full -1, so the bindings add up
    // to -0.7. In the second frame the stick's 0.9 and the key together go beyond 1 and are
    // clamped. Positions add up as well: 640 - 40 = 600.
    m_device->Frame().Set(J, 0, 300).Set(M, 0, 7).Set(M, 3, 640).Set(M, 4, 40);
    Step();
    m_device->Frame().Key(key_a, true).Set(J, 0, 900);
    Step();
    ASSERT_EQ(turn.m_received.size(), 2u);
    EXPECT_FLOAT_EQ(turn.m_received[0].m_value, 0.3f - 1.0f);
    EXPECT_EQ(turn.m_received[1].m_value, 1.0f) << "clamped";
    ASSERT_EQ(where.m_received.size(), 2u);
    EXPECT_EQ(where.m_received[0].m_value, 600.0f);
}

TEST_F(InputMapperTest, ARecipientRemovedDuringDispatchIsNeverReached)
{
    Scheme("removal.ini", "[Removal]\nKeyboard , A\n");
    KcInputRecorder second;
    // Unregisters the second recipient and registers a third when it hears
    // the command.
    struct cRemover : KcInputRecorder
    {
        unsigned m_victim = 0, m_newcomer = 0;
        void OnMessage(KcPtr<KmBase> message) override
        {
            KcInputRecorder::OnMessage(message);
            KcInputMapper::Instance().UnregisterRecipient(m_victim);
            KcInputMapper::Instance().Register(m_newcomer, "Removal", 9, 0xF);
        }
    } remover;
    KcInputRecorder third;
    remover.m_victim = second.ID();
    remover.m_newcomer = third.ID();
    // Registered before second, so it is reached first and removes second while that one's message
    // is still due.
    Register(remover, "Removal", 1, 0xF);
    Register(second, "Removal", 2, 0xF);
    Step();
    EXPECT_EQ(remover.Events(), (Ev{0x8}));
    EXPECT_TRUE(second.Events().empty());
    EXPECT_TRUE(third.Events().empty()) << "a recipient added during the dispatch waits for the next update";
    // The remover acts again in this update, without effect: second is already gone and third
    // keeps its registration.
    Step();
    EXPECT_EQ(third.Events(), (Ev{0x8}));
}

TEST(InputMessagesTest, AxisSurvivesABitArchiveRoundTripBitForBit)
{
    const float value = -0.1f + 1e-9f;
    KcPtr<KmInputAxis> sent(new KmInputAxis(12, value));
    sent->SetSenderPlayer(3);
    EXPECT_EQ(sent->Sender(), KcInputMapper::Instance().ID());
    KcBitArchive out(KcArchive::Store);
    sent->Serialise(out);
    // One field of 8 bits and three of 32 make 104 bits, with no padding between them.
    EXPECT_EQ(out.BitCount(), 8u + 3 * 32);
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    KcPtr<KmInputAxis> received(static_cast<KmInputAxis*>(KmInputAxis::CreateMessage()));
    received->Serialise(in);
    EXPECT_EQ(received->m_command, 12u);
    // Compares the bit patterns, so no rounding on the way is tolerated.
    EXPECT_EQ(std::memcmp(&received->m_value, &value, sizeof(value)), 0);
    EXPECT_EQ(received->SenderPlayer(), 3);
    EXPECT_EQ(received->Sender(), sent->Sender());
    EXPECT_TRUE(received->IsKindOf(KmInput::m_KmInput_id));
}
}  // namespace
