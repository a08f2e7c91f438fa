#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gui/Font.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "game/core/CoreTesting.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "support/GraphicsTesting.h"
#include "support/TempFolder.h"

namespace
{
// Comms on the sample universe's resources, drawing into the recording
// device.
class CommsContentTest : public ::testing::Test
{
protected:
    CommsContentTest()
    {
        // A copy, as the resource manager remembers where it found a request
        // for the tests after this one.
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_folder.Path(),
                              std::filesystem::copy_options::recursive);
        m_folder.Enter();
        KcResourceManager::Instance().Initialise();
        qcComms::Create();
        for (int i = 0; i < 8; ++i) {
            m_clock.Advance();
        }
    }
    ~CommsContentTest() override
    {
        qcComms::Destroy();
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }

    static qcComms& Comms() { return *qcComms::Instance(); }

    KcTempFolder m_folder;
    KcRecordingDeviceScope m_device;
    GameClock m_clock{50};
};
}  // namespace

// The comms font, the speakers' names, a head for every speaker of either
// mode and the backdrops the modes show.
TEST_F(CommsContentTest, TheUniverseHoldsTheFontNamesHeadsAndBackdrops)
{
    ASSERT_NE(Comms().Font(), nullptr);
    EXPECT_EQ(Comms().Font()->FontHeight(), 8u);
    EXPECT_NE(Comms().Font()->GetGlyph('A'), nullptr);
    for (int i = 1; i < qcComms::speaker_count; ++i) {
        const KcString key = qcComms::m_speaker_name_keys[i];
        EXPECT_FALSE(KcLocalisedText::Instance().Field(key, 0) == key) << key.CString();
    }
    for (int mode : {qcComms::DM_PopUp, qcComms::DM_Flight}) {
        Comms().CreateHeads(mode);
        for (int speaker = 1; speaker < qcComms::speaker_count; ++speaker) {
            EXPECT_NE(Comms().Head(speaker), nullptr) << mode << " " << speaker;
            const int backdrop = qcComms::m_backdrop_table[mode][speaker];
            if (backdrop != qcComms::B_None) {
                EXPECT_NE(Comms().BackdropImage(backdrop), nullptr) << mode << " " << speaker;
            }
        }
    }
}

// In flight a speaker's backdrop fills the portrait rectangle and the head
// is drawn over it; the text goes into the text area in the HUD colour.
TEST_F(CommsContentTest, AFlightPortraitDrawsTheBackdropAndTheHead)
{
    Comms().SetDisplayMode(qcComms::DM_Flight);
    Comms().CreateHeads(qcComms::DM_Flight);
    qcConversation* conversation = Comms().CreateConversation(0, false);
    ASSERT_TRUE(conversation && conversation->Begin());
    conversation->Say(0, "name_harrow", "letters+", true);
    m_clock.Advance();
    Comms().Tick();
    ASSERT_TRUE(Comms().IsRunning());
    ASSERT_TRUE(Comms().IsPortraitAvailable());
    EXPECT_EQ(Comms().Backdrop(), qcComms::B_Ship);
    m_device->Forget();
    Comms().Render();
    const auto& primitives = m_device->Primitives();
    ASSERT_FALSE(primitives.empty());
    EXPECT_EQ(KBoundsOf(primitives[0]), KcRect<float>(20, 20, 120, 120)) << "the backdrop";
    EXPECT_FALSE(m_device->SurfaceDraws().empty()) << "the head";
    bool text = false;
    for (const auto& primitive : primitives) {
        const KcRect<float> bounds = KBoundsOf(primitive);
        if (bounds.left >= 140 && bounds.left < 142 && bounds.top >= 40 && bounds.top < 48) {
            text = true;
            EXPECT_FLOAT_EQ(primitive.m_vertices[0].m_state.m_g, 1.0f);
            EXPECT_FLOAT_EQ(primitive.m_vertices[0].m_state.m_r, 0.5f);
        }
    }
    EXPECT_TRUE(text) << "the speaker's name at the text area's corner";
    conversation->End();
}
