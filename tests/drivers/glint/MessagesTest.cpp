#include "GlintTesting.h"

#include "drivers/glintmessages/Messages.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/Registry.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stands for a movie device: registered under a class derived (by name) from
// "KiMovieDevice", it records the device's announcements in order.
class KcMovieRecorder : public KcObject
{
    KM_DECLARE_CLASS(KcMovieRecorder);

public:
    struct sSeen
    {
        std::string m_name;
        const void* m_ddraw;
        const void* m_primary;
        const void* m_back;
    };
    void OnMessage(KcPtr<KmBase> message) override
    {
        sSeen seen{message->Name(), nullptr, nullptr, nullptr};
        // The ids are the messages library's fixed numbers; the test does not link it.
        if (message->ID() == 0x650004) {
            const auto* created = static_cast<const kmJustCreatedD3D*>(message.Get());
            seen.m_ddraw = created->DirectDraw();
            seen.m_primary = created->PrimarySurface();
        } else if (message->ID() == 0x650006) {
            const auto* query = static_cast<const kmQueryDevice*>(message.Get());
            seen.m_ddraw = query->DirectDraw();
            seen.m_primary = query->PrimarySurface();
            seen.m_back = query->BackBuffer();
        }
        m_seen.push_back(seen);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const sSeen& s : m_seen) {
            names.push_back(s.m_name);
        }
        m_seen.clear();
        return names;
    }
    std::vector<sSeen> m_seen;
};

KM_DEFINE_CLASS_STATICS(KcMovieRecorder)
KcObject* KcMovieRecorder::CreateInstance()
{
    return new KcMovieRecorder();
}
KM_DEFINE_CLASS_REGISTRAR(KcMovieRecorder, "KiMovieDevice", &KcMovieRecorder::CreateInstance);

namespace
{

using Names = std::vector<std::string>;

class GlintMessagesTest : public GlintTest
{
protected:
    void SetUp() override
    {
        // The movie devices' base, by name only, until a movie device exists.
        if (!KcRegistry::Instance().IsClass("KiMovieDevice")) {
            KcRegistry::Instance().RegisterClass("KiMovieDevice", "KcObject", nullptr, nullptr);
        }
        GlintTest::SetUp();
    }

    // A kmGlint-family message made through the message registry, as a movie
    // device makes it.
    void Query()
    {
        KmBase* query = KcMessageRegistry::Instance().CreateMessage(0x650006);
        ASSERT_NE(query, nullptr);
        KcRegistry::Instance().DispatchMessage(m_device->ID(), KcPtr<KmBase>(query));
    }

    KcMovieRecorder m_movie;
};

}

TEST_F(GlintMessagesTest, LifeCycleAnnouncesInOrder)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_movie.m_seen.size(), 2u);
    ASSERT_FALSE(m_movie.m_seen.empty());
    EXPECT_EQ(m_movie.m_seen[0].m_ddraw, Glint().DirectDrawObject());
    EXPECT_NE(m_movie.m_seen[0].m_primary, nullptr);
    EXPECT_EQ(m_movie.Names(), (Names{"kmJustCreatedD3D", "kmJustCreatedDevice"}));

    // A new client size rebuilds the surfaces: a new primary is announced.
    SDL_SetWindowSize(m_window->Handle(), 100, 80);
    ASSERT_TRUE(m_device->OnWindowMoved());
    EXPECT_EQ(m_movie.Names(), (Names{"kmAboutToDestroyDevice", "kmJustCreatedD3D", "kmJustCreatedDevice"}));
    // Only the position changed: nothing.
    ASSERT_TRUE(m_device->OnWindowMoved());
    EXPECT_EQ(m_movie.Names(), Names{});

    // A lost device that cannot simply restore its surfaces is rebuilt.
    m_device->Suspend();
    d3d7::Layer::InjectFailure(d3d7::Call::TestCooperativeLevel, d3d7::Result::Generic);
    ASSERT_TRUE(m_device->Restore());
    EXPECT_EQ(m_movie.Names(), (Names{"kmAboutToDestroyDevice", "kmJustCreatedDevice"}));
    // One that can is only restored.
    m_device->Suspend();
    ASSERT_TRUE(m_device->Restore());
    EXPECT_EQ(m_movie.Names(), Names{});

    // A texture-settings change reaches texture images only.
    SetProperty("texture_quality", KcValue(2));
    EXPECT_EQ(m_movie.Names(), Names{});

    ASSERT_TRUE(m_device->Terminate());
    EXPECT_EQ(m_movie.Names(), (Names{"kmAboutToDestroyDevice", "kmAboutToDestroyD3D"}));

    // Failing after Direct3D was obtained announces its end only.
    d3d7::Layer::InjectFailure(d3d7::Call::CreateDevice, d3d7::Result::Generic);
    ASSERT_FALSE(m_device->Initialise());
    EXPECT_EQ(m_movie.Names(), Names{"kmAboutToDestroyD3D"});
    // Failing before it announces nothing.
    d3d7::Layer::InjectFailure(d3d7::Call::CreateClipper, d3d7::Result::Generic);
    ASSERT_FALSE(m_device->Initialise());
    EXPECT_EQ(m_movie.Names(), Names{});
}

TEST_F(GlintMessagesTest, QueryIsAnsweredWithTheDevicesObjects)
{
    ASSERT_TRUE(m_device->BindToWindow(m_window));
    // Not initialised: an answer with null pointers.
    Query();
    ASSERT_EQ(m_movie.m_seen.size(), 1u);
    EXPECT_EQ(m_movie.m_seen[0].m_name, "kmQueryDevice");
    EXPECT_EQ(m_movie.m_seen[0].m_ddraw, nullptr);
    EXPECT_EQ(m_movie.m_seen[0].m_primary, nullptr);
    EXPECT_EQ(m_movie.m_seen[0].m_back, nullptr);
    m_movie.m_seen.clear();

    ASSERT_TRUE(m_device->SetDriver(FirstDriver()));
    ASSERT_TRUE(m_device->SetWindowed());
    ASSERT_TRUE(m_device->Initialise());
    m_movie.m_seen.clear();
    Query();
    ASSERT_EQ(m_movie.m_seen.size(), 1u);
    EXPECT_EQ(m_movie.m_seen[0].m_ddraw, Glint().DirectDrawObject());
    EXPECT_NE(m_movie.m_seen[0].m_primary, nullptr);
    EXPECT_NE(m_movie.m_seen[0].m_primary, m_movie.m_seen[0].m_back);
    EXPECT_EQ(m_movie.m_seen[0].m_back, Glint().BackBuffer());

    // Messages outside the family are not passed on.
    KcRegistry::Instance().DispatchMessage(m_device->ID(), KcPtr<KmBase>(new KmBase(0)));
    EXPECT_TRUE(m_movie.m_seen.size() == 1u);
}

// ---- the screenshot command --------------------------------------------------

TEST_F(GlintTest, OnlyButtonCommandZeroTakesTheNextFrame)
{
    KcTempFolder folder;
    folder.Enter();
    ASSERT_TRUE(Start());
    struct sCase
    {
        unsigned command;
        bool shot;
    };
    const sCase cases[] = {{1, false}, {0, true}};
    for (const sCase& c : cases) {
        KcRegistry::Instance().DispatchMessage(m_device->ID(), KcPtr<KmBase>(new KmInputButton(c.command, 1)));
        ASSERT_TRUE(m_device->BeginFrame());
        ASSERT_TRUE(m_device->EndFrame());
        EXPECT_EQ(folder.Exists("shot0000.bmp"), c.shot) << c.command;
    }
}

TEST_F(GlintTest, ScreenshotCommandThroughTheInputMapper)
{
    const char* const command = "kcGraphicsDeviceD3D.TakeScreenShot";
    KcTempFolder folder;
    folder.Enter();
    // A scheme binding the command to the A key (the engine's files end lines with CR LF).
    folder.Write("configs/shots.ini", "[kcGraphicsDeviceD3D.TakeScreenShot]\r\nKeyboard , A\r\n");
    KcInputMapper::Instance().LoadScheme("configs/shots.ini");
    KcScriptedInputDevice* keys = KcScriptedInputDevice::Create();
    ASSERT_NE(keys, nullptr);
    // The device registers as it is made.
    KiGraphicsDevice::Destroy();
    ASSERT_TRUE(KiGraphicsDevice::Create("glint.kcGraphicsDeviceD3D"));
    m_device = KiGraphicsDevice::Instance();
    const unsigned id = m_device->ID();
    EXPECT_TRUE(KcInputMapper::Instance().IsRegistered(id, command));
    ASSERT_TRUE(Start());

    keys->Frame().Key(29, true);
    keys->Update();
    KcInputMapper::Instance().Update();
    EXPECT_FALSE(folder.Exists("shot0000.bmp"));
    ASSERT_TRUE(m_device->BeginFrame());
    ASSERT_TRUE(m_device->EndFrame());
    EXPECT_TRUE(folder.Exists("shot0000.bmp"));

    KiGraphicsDevice::Destroy();
    m_device = nullptr;
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(id, command));
    KiInputDevice::Destroy();
}
