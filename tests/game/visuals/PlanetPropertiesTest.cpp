/*
 * Checks how the planet properties singleton turns its settings file into colours, numbers, models
 * and textures. Each test may rewrite or remove the file first and then calls Create, which reads
 * it. Tests that need textures put a recording device in scope before Create; without one, models
 * are loaded but no textures are made. Lists keep the positions of the settings, so an entry that
 * fails to load must not shift the ones after it, because planets refer to textures and models by
 * index.
 */
#include "VisualsTesting.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Model.h"
#include "engine/render/TextureImage.h"
#include "game/visuals/PlanetProperties.h"

namespace
{
class PlanetPropertiesTest : public VisualsTest
{
protected:
    PlanetPropertiesTest()
    {
        WriteModel("order", "planet0");
        WriteModel("tint", "planet1");
        // The unreadable model is listed between two good ones below, so a loader that skipped it
        // would move planet1 from index 2 to 1.
        WriteModel("bad-form", "broken");
        WriteTexture("images/planets/rock_a");
        WriteTexture("images/planets/rock_b");
        WriteTexture("images/planets/gas_a");
        WriteTexture("images/planets/air_a");
        WritePlanets("atmosphere_height=2.5\r\n"
                     "rocky_planet_textures[]=texture:/images/planets/rock_a\r\n"
                     "rocky_planet_textures[]=texture:/images/planets/rock_b\r\n"
                     "planet_models[]=model:/models/planet0\r\n"
                     "planet_models[]=model:/models/broken\r\n"
                     "planet_models[]=model:/models/planet1\r\n"
                     "detail_switch[]=10\r\ndetail_switch[]=40\r\ndetail_switch[]=100\r\n"
                     "colours[]=(255,0,128)\r\ncolours[]=(51,102,204)\r\n"
                     "max_rings=3\r\nrings_prob=0.25\r\natmosphere_threshold=0.5\r\n");
    }
    // Runs after the test body, so a device scope local to the test has already ended when the
    // singleton is destroyed.
    ~PlanetPropertiesTest() override { qcPlanetProperties::Destroy(); }
    PlanetPropertiesTest(const PlanetPropertiesTest&) = delete;
    PlanetPropertiesTest& operator=(const PlanetPropertiesTest&) = delete;

    static std::vector<std::string> TextureRequests(const KcRecordingGraphicsDevice& device)
    {
        std::vector<std::string> requests;
        for (const std::string& call : device.Calls()) {
            // Matches only at the start of the call, and the order of the calls is kept.
            if (call.rfind("CreateTextureImage", 0) == 0) {
                requests.push_back(call);
            }
        }
        return requests;
    }
};

TEST_F(PlanetPropertiesTest, WithADeviceEveryTextureIsMadeAndTheColoursAreScaled)
{
    // Must come before Create, which makes textures only if a device exists at that moment.
    KcRecordingDeviceScope device;
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    EXPECT_EQ(qcPlanetProperties::Instance(), &properties);

    ASSERT_EQ(properties.Colours().Count(), 2u);
    // With a device the channels are divided by 255: 255 becomes 1, 128 about 0.502 and 204
    // becomes 0.8.
    EXPECT_FLOAT_EQ(properties.Colours()[0].r, 1.0f);
    EXPECT_FLOAT_EQ(properties.Colours()[0].g, 0.0f);
    EXPECT_NEAR(properties.Colours()[0].b, 0.502f, 0.0005f);
    EXPECT_NEAR(properties.Colours()[1].b, 0.8f, 1e-6f);
    EXPECT_EQ(properties.NumRock(), 2u);
    // The file gas_a was written, but no setting names it: the counts follow the settings and not
    // the folder.
    EXPECT_EQ(properties.NumGas(), 0u);
    EXPECT_EQ(properties.NumAtmosphere(), 0u);
    EXPECT_FLOAT_EQ(properties.AtmosphereHeight(), 2.5f);
    ASSERT_EQ(properties.DetailSwitch().Count(), 3u);
    EXPECT_FLOAT_EQ(properties.DetailSwitch()[1], 40.0f);
    EXPECT_EQ(properties.MaxRings(), 3);
    EXPECT_FLOAT_EQ(properties.RingsProbability(), 0.25f);
    EXPECT_FLOAT_EQ(properties.AtmosphereThreshold(), 0.5f);

    // The model that fails to read keeps its place; the others keep their indices.
    ASSERT_EQ(properties.Models().Count(), 3u);
    const auto* model0 = dynamic_cast<KcModel*>(properties.Model(0));
    const auto* model2 = dynamic_cast<KcModel*>(properties.Model(2));
    ASSERT_TRUE(model0 && model2);
    EXPECT_EQ(model0->Surfaces().Count(), 4u);
    EXPECT_EQ(model2->Surfaces().Count(), 1u);
    // An index past the end of the list gives null.
    EXPECT_EQ(properties.Model(3), nullptr);

    const std::vector<std::string> expected = {
        "CreateTextureImage texture:/images/planets/sun_halo \"\" 0 1 0",
        "CreateTextureImage texture:/images/planets/sun_red \"\" 0 1 1",
        "CreateTextureImage texture:/images/planets/sun_yellow \"\" 0 1 1",
        "CreateTextureImage texture:/images/planets/sun_blue \"\" 0 1 1",
        "CreateTextureImage texture:/images/planets/planethalo \"\" 0 1 0",
        "CreateTextureImage texture:/images/planets/ring \"texture:/images/planets/ring\" 1 1 1",
        "CreateTextureImage texture:/images/planets/rock_a \"texture:/images/planets/rock_a\" 1 0 1",
        "CreateTextureImage texture:/images/planets/rock_b \"texture:/images/planets/rock_b\" 1 0 1",
    };
    // The whole list is compared, so an extra, missing or reordered request fails. The fixed sun,
    // halo and ring images come first, then the textures named in the settings in their written
    // order.
    EXPECT_EQ(TextureRequests(*device), expected);
    EXPECT_NE(properties.SunHalo(), nullptr);
    EXPECT_NE(properties.PlanetHalo(), nullptr);
    EXPECT_NE(properties.Ring(), nullptr);
    EXPECT_NE(properties.RockyTexture(0), properties.RockyTexture(1));
    EXPECT_NE(properties.RockyTexture(1), nullptr);
}

TEST_F(PlanetPropertiesTest, WithoutADeviceTheModelsLoadAndNoTextureIsMade)
{
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    // As written: the map tool scales them itself.
    ASSERT_EQ(properties.Colours().Count(), 2u);
    EXPECT_EQ(properties.Colours()[0], KcColour(255.0f, 0.0f, 128.0f));
    // The count comes from the names in the settings, so it is 2 even though the texture list
    // itself is empty. Code that picks an index by this number works without a device, but a
    // lookup then gives null.
    EXPECT_EQ(properties.NumRock(), 2u);
    EXPECT_NE(properties.Model(0), nullptr);
    EXPECT_NE(properties.Model(2), nullptr);
    // Each class must give null instead of reaching for a texture that was never made.
    for (int sun_class = 0; sun_class < 10; ++sun_class) {
        EXPECT_EQ(properties.SunTexture(sun_class), nullptr);
    }
    EXPECT_EQ(properties.SunHalo(), nullptr);
    EXPECT_EQ(properties.PlanetHalo(), nullptr);
    EXPECT_EQ(properties.Ring(), nullptr);
    EXPECT_EQ(properties.RockyTextures().Count(), 0u);
    EXPECT_EQ(properties.RockyTexture(0), nullptr);
}

TEST_F(PlanetPropertiesTest, AMissingTextureKeepsTheIndicesOfTheOthers)
{
    // Replaces the fixture's settings before Create reads them, with the missing name in the
    // middle of one list and at the start of the other.
    WritePlanets("gassy_planet_textures[]=texture:/images/planets/gas_a\r\n"
                 "gassy_planet_textures[]=texture:/images/planets/none\r\n"
                 "gassy_planet_textures[]=texture:/images/planets/rock_a\r\n"
                 "atmosphere_planet_textures[]=texture:/images/planets/none\r\n"
                 "atmosphere_planet_textures[]=texture:/images/planets/air_a\r\n");
    KcRecordingDeviceScope device;
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    EXPECT_EQ(properties.NumGas(), 3u);
    EXPECT_EQ(properties.NumAtmosphere(), 2u);
    // The missing sheet takes whatever the device stands in for it, in its own place.
    ASSERT_NE(properties.GassyTexture(0), nullptr);
    EXPECT_STREQ(properties.GassyTexture(0)->Name().CString(), "texture:/images/planets/gas_a");
    // The third name is still found at index 2, so the missing one before it kept its slot.
    ASSERT_NE(properties.GassyTexture(2), nullptr);
    EXPECT_STREQ(properties.GassyTexture(2)->Name().CString(), "texture:/images/planets/rock_a");
    EXPECT_EQ(properties.GassyTexture(3), nullptr);
    ASSERT_EQ(properties.AtmosphereTextures().Count(), 2u);
    ASSERT_NE(properties.AtmosphereTextures()[1].Image(), nullptr);
    EXPECT_STREQ(properties.AtmosphereTextures()[1].Image()->Name().CString(), "texture:/images/planets/air_a");
}

TEST_F(PlanetPropertiesTest, TheSunTextureFollowsTheSunsClass)
{
    KcRecordingDeviceScope device;
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    struct sCase
    {
        int sun_class;
        const char* texture;
    };
    // The cases sit on both sides of each change: 2 is the last blue class and 3 the first yellow,
    // 6 the last yellow and 7 the first red. 12 shows that higher classes stay red.
    for (const sCase& c : {sCase{0, "sun_blue"}, sCase{2, "sun_blue"}, sCase{3, "sun_yellow"}, sCase{6, "sun_yellow"},
                           sCase{7, "sun_red"}, sCase{12, "sun_red"}}) {
        KiTextureImage* texture = properties.SunTexture(c.sun_class);
        ASSERT_NE(texture, nullptr) << c.sun_class;
        EXPECT_EQ(std::string(texture->Name().CString()), std::string("texture:/images/planets/") + c.texture)
            << c.sun_class;
    }
}

TEST_F(PlanetPropertiesTest, CopiesShareTheTexturesAndModels)
{
    KcRecordingDeviceScope device;
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    // Taken before copying, so the test relies only on the difference and not on how many
    // references the properties hold themselves.
    const unsigned ring_count = properties.Ring()->RefCount();
    {
        qcPlanetProperties copy(properties);
        EXPECT_EQ(copy.Ring(), properties.Ring());
        EXPECT_EQ(copy.Model(2), properties.Model(2));
        // The copy holds one reference of its own to the same texture, and the end of the scope
        // must give it back. A count left too high would keep the texture alive for good, and one
        // too low would free it while the original still uses it.
        EXPECT_EQ(properties.Ring()->RefCount(), ring_count + 1);
        EXPECT_EQ(copy.Colours()[0], properties.Colours()[0]);
    }
    EXPECT_EQ(properties.Ring()->RefCount(), ring_count);
}

TEST_F(PlanetPropertiesTest, WithoutSettingsEverythingIsEmpty)
{
    // Clears any singleton first, so that the Create below has to read the settings afresh, with
    // the file gone.
    qcPlanetProperties::Destroy();
    EXPECT_EQ(qcPlanetProperties::Instance(), nullptr);
    std::filesystem::remove(m_folder.Path("planets.ini"));
    KcRecordingDeviceScope device;
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    EXPECT_EQ(properties.NumRock(), 0u);
    EXPECT_EQ(properties.Models().Count(), 0u);
    EXPECT_EQ(properties.DetailSwitch().Count(), 0u);
    // The sun halo is not named in the settings, yet it is not requested either: without the file
    // even the fixed images are left out, although a device is there.
    EXPECT_EQ(properties.SunHalo(), nullptr);
    EXPECT_FLOAT_EQ(properties.AtmosphereHeight(), 0.0f);
    EXPECT_TRUE(TextureRequests(*device).empty());
}
}  // namespace
