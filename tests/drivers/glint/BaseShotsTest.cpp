// Shots of the home base's main bay as the player base screen draws it on the
// software device from the universe's own room, before the lights come on and
// once they are on, kept in the build's lookbook folder as base_<name>.bmp for
// people to look at and checked by their pixels.
#include "GlintTesting.h"
#include "LookBookTesting.h"

#include "engine/render/CameraNode.h"
#include "engine/render/ChannelNodes.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/ModelNode.h"
#include "engine/render/MotionNodes.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeTime.h"
#include "game/frontend/PlayerBaseScreen.h"
#include "game/player/Inventory.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using E = KcGraphicsEngine;
using B = qcSPPlayerBaseScreen;

const char* const section = "qcSPPlayerBaseScreen";
const char* const lights_global = "base_shot_lights";

struct sMean
{
    double r = 0, g = 0, b = 0;
};

class BaseShotsTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        m_folder.Enter();
        KReadTheUniverseForTheLookBook();
        ASSERT_TRUE(Start());
        KcConfig& config = KcConfig::Instance();
        config.SetValue(section, "main_bay_url", "lws:/avatars/base/main_bay");
        config.SetValue(section, "glow_channels", 0u, "bay_glow");
        config.SetValue(section, "lights_global", lights_global);
        qcInventory::Create();
        m_base = std::make_unique<B>();
    }
    void TearDown() override
    {
        m_base.reset();
        qcInventory::Destroy();
        KcScriptGlobal::Instance().Destroy(lights_global);
        KcConfig::Instance().RemoveSection(section);
        B::m_main_bay_url = KcString();
        B::m_lights_global = KcString();
        B::m_glow_channels.Clear(false);
        E::Instance().ReleaseTextureImage();
        KcResourceManager::Instance().PurgeUnreferencedResources();
        GlintTest::TearDown();
    }
    // A tenth of a second of the base: its tick and its frame, whose pixels
    // are read back into rgb when given.
    void Frame(std::vector<uint8_t>* rgb = nullptr)
    {
        m_clock.Advance(100);
        KnTimeWin32::Tick();
        m_base->Tick();
        E& engine = E::Instance();
        engine.BeginFrame();
        m_base->Render();
        if (rgb) {
            Glint().BackBuffer()->ReadRgb(rgb);
        }
        engine.EndFrame();
    }
    // One more frame, kept as base_<name>.bmp.
    std::vector<uint8_t> Shoot(const std::string& name)
    {
        Glint().RequestScreenShot();
        std::vector<uint8_t> rgb;
        Frame(&rgb);
        const std::string file = "shot000" + std::to_string(m_shots++) + ".bmp";
        EXPECT_TRUE(std::filesystem::exists(m_folder.Path(file))) << name;
        std::filesystem::copy_file(m_folder.Path(file),
                                   std::filesystem::path(TARN_LOOKBOOK_DIR) / ("base_" + name + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
        return rgb;
    }
    sMean Mean(const std::vector<uint8_t>& rgb) const
    {
        sMean mean;
        const double count = static_cast<double>(rgb.size() / 3);
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            mean.r += rgb[i] / count;
            mean.g += rgb[i + 1] / count;
            mean.b += rgb[i + 2] / count;
        }
        return mean;
    }
    Rgb Centre(const std::vector<uint8_t>& rgb) const
    {
        const std::size_t width = m_device->Width(), height = m_device->Height();
        const uint8_t* p = &rgb[(height / 2 * width + width / 2) * 3];
        return {p[0], p[1], p[2]};
    }
    // The pixel at which the first node of the class under a switch or an
    // envelope on the channel stands, as the last frame's camera saw it.
    Rgb At(const std::vector<uint8_t>& rgb, const char* channel, const KcClass* node_class)
    {
        KiSceneNode* node = Find(m_base->Diorama(0), channel, node_class, false);
        EXPECT_NE(node, nullptr) << channel;
        return node ? At(rgb, node) : Rgb{};
    }
    // The same for the first node of the class beside the node of that name.
    Rgb AtNamed(const std::vector<uint8_t>& rgb, const std::string& name, const KcClass* node_class)
    {
        const KiSceneNode* named = m_base->Diorama(0) ? m_base->Diorama(0)->FindChild(name.c_str()) : nullptr;
        KiSceneNode* parent = named ? named->ParentNode() : nullptr;
        KiSceneNode* node = parent ? Find(parent->FirstChildNode(), "", node_class, true) : nullptr;
        EXPECT_NE(node, nullptr) << name;
        return node ? At(rgb, node) : Rgb{};
    }
    Rgb At(const std::vector<uint8_t>& rgb, KiSceneNode* node)
    {
        // The frame ends on the overlays' pixel camera: the room's is put back.
        E::Instance().SetClipPlanes(0.1f, 6000.0f);
        if (auto* camera =
                static_cast<KcCameraNode*>(Find(m_base->Diorama(0), "", KcCameraNode::StaticClass(), true))) {
            camera->Prepare();
        }
        KiSceneNode::tVector point = node->WorldPosition();
        EXPECT_TRUE(E::Instance().TransformWorldToViewport(point)) << node->Name().CString();
        const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
        const int width = static_cast<int>(m_device->Width()), height = static_cast<int>(m_device->Height());
        EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << node->Name().CString() << " at " << x << ", " << y;
        if (x < 0 || x >= width || y < 0 || y >= height) {
            return {};
        }
        return Pixel(rgb, x, y);
    }
    Rgb Pixel(const std::vector<uint8_t>& rgb, int x, int y) const
    {
        const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * m_device->Width() + x) * 3];
        return {p[0], p[1], p[2]};
    }
    static KiSceneNode* Find(KiSceneNode* node, const char* channel, const KcClass* node_class, bool under)
    {
        for (; node; node = node->NextSiblingNode()) {
            const auto* on_off = dynamic_cast<const KcChannelSwitchNode*>(node);
            const auto* envelope = dynamic_cast<const KcEnvelopeNode*>(node);
            const bool here =
                under || (on_off && on_off->Channel() == channel) || (envelope && envelope->Channel() == channel);
            if (here && node->IsKindOf(node_class)) {
                return node;
            }
            if (KiSceneNode* found = Find(node->FirstChildNode(), channel, node_class, here)) {
                return found;
            }
        }
        return nullptr;
    }

    KcTempFolder m_folder;
    KcTestClock m_clock;
    std::unique_ptr<B> m_base;
    unsigned m_shots = 0;
};

// Before the lights come on the bay is red: its red lamp in the red fog;
// five seconds after, its warm lamp lights the walls through a thinner brown
// haze and the glow strip shines. The owned ship stands on the floor.
TEST_F(BaseShotsTest, TheMainBayTurnsFromEmergencyRedToItsWarmLampsWhenTheLightsComeOn)
{
    qcInventory::Instance()->AddTug();
    Frame();
    Frame();
    const std::vector<uint8_t> before = Shoot("emergency");
    const sMean dark = Mean(before);
    EXPECT_GT(dark.r, 40);
    EXPECT_GT(dark.r, 3 * dark.g) << "red fog and lamp";
    EXPECT_GT(dark.r, 3 * dark.b);
    // The camera looks level at the far wall, almost at the end of the fog.
    const Rgb far = Centre(before);
    EXPECT_NEAR(far[0], 255 * 0.5, 20) << "the emergency fog";
    EXPECT_NEAR(far[1], 255 * 0.05, 12);
    EXPECT_NEAR(far[2], 255 * 0.05, 12);
    const Rgb red_lamp = At(before, "baselights_emergency", KcModelNode::StaticClass());
    EXPECT_GT(red_lamp[0], 150);
    EXPECT_LT(red_lamp[1], red_lamp[0] / 3);

    KcScriptGlobal::Instance().Create(lights_global, KtQuillValue::FromBool(true), KcScriptGlobal::global_bool,
                                      KcScriptGlobal::access_writable);
    for (int i = 0; i < 55; ++i) {
        Frame();
    }
    const std::vector<uint8_t> after = Shoot("lit");
    const sMean lit = Mean(after);
    EXPECT_GT(lit.g, 0.6 * lit.r) << "warm, not red";
    EXPECT_GT(lit.b, 0.4 * lit.r);
    EXPECT_GT(lit.r + lit.g + lit.b, 1.5 * (dark.r + dark.g + dark.b)) << "brighter";
    const Rgb warm_lamp = At(after, "baselights_normal", KcModelNode::StaticClass());
    EXPECT_GT(warm_lamp[0], 150);
    EXPECT_GT(warm_lamp[1], warm_lamp[0] * 2 / 3);
    const Rgb strip = At(after, "bay_glow", KcModelNode::StaticClass());
    EXPECT_GT(strip[0] + strip[1], 300) << "the glow strip";
    const Rgb tug = At(after, "tug", KcModelNode::StaticClass());
    EXPECT_GT(tug[0], tug[2] + 40) << "the tug's yellow through the haze";
}

class BaseRoomShotsTest : public BaseShotsTest, public ::testing::WithParamInterface<const char*>
{};

// Every other room, shown with the lights on, is lit by its warm lamp: its
// fitting glows, the far wall is brighter under it than at the wall's
// corner, and the light is warm through the brown haze.
TEST_P(BaseRoomShotsTest, TheRoomIsLitByItsWarmLampOnceTheLightsAreOn)
{
    const std::string room = GetParam();
    KcConfig::Instance().SetValue(section, "main_bay_url", ("lws:/avatars/base/" + room).c_str());
    m_base = std::make_unique<B>();
    KcScriptGlobal::Instance().Create(lights_global, KtQuillValue::FromBool(true), KcScriptGlobal::global_bool,
                                      KcScriptGlobal::access_writable);
    for (int i = 0; i < 57; ++i) {
        Frame();
    }
    const std::vector<uint8_t> rgb = Shoot(room);
    const sMean lit = Mean(rgb);
    EXPECT_GT(lit.r + lit.g + lit.b, 150) << room;
    EXPECT_GT(lit.g, 0.6 * lit.r) << room << ": warm, not red";
    EXPECT_GT(lit.r, lit.b) << room;
    const Rgb fitting = AtNamed(rgb, room + "_lamp", KcModelNode::StaticClass());
    EXPECT_GT(fitting[0], 150) << room;
    EXPECT_GT(fitting[1], fitting[0] * 2 / 3) << room;
    // The far wall just under the lamp and at its lower corner, about as far
    // from the camera: the lamp lights the one more than the other.
    const int width = static_cast<int>(m_device->Width()), height = static_cast<int>(m_device->Height());
    const Rgb under = Pixel(rgb, width / 2, height * 5 / 16), corner = Pixel(rgb, width / 3, height * 3 / 5);
    EXPECT_GT(under[0] + under[1] + under[2], corner[0] + corner[1] + corner[2] + 40)
        << room << ": the lamp's light falls off across the wall";
}

INSTANTIATE_TEST_SUITE_P(Rooms, BaseRoomShotsTest, ::testing::Values("office_interior", "rusk", "harrow", "brackens"));
}  // namespace
