// Frames of the sample universe drawn by the software device: from inside
// the nebula, the cloud's backdrop and its drifting layers fill the view;
// near Hobbs World's giant, its rings stand out on both sides of its lit disc.
#include "GlintTesting.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/Sim.h"
#include "game/core/SaveGame.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/universe/Sun.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/SceneryAvatars.h"
#include "support/SampleClusterTesting.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using E = KcGraphicsEngine;

// A star system of the sample universe drawn by the software device.
class SampleSystemFrameTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        qcCloudAvatar::Destroy();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        E::Instance().ReleaseTextureImage();
        KcResourceManager::Instance().PurgeUnreferencedResources();
        GlintTest::TearDown();
    }

    // The system's first sim of class T, of the name when one is given.
    template<class T>
    static T* Find(qcSolarSystem& system, const char* name = nullptr)
    {
        for (KcCompactArrayIterator<KiSim*> it = system.Sims(); !it.IsDone(); it.Next()) {
            auto* found = dynamic_cast<T*>(it.Current());
            if (found && (!name || found->Name() == KcString(name))) {
                return found;
            }
        }
        return nullptr;
    }
};

class SampleNebulaTest : public SampleSystemFrameTest
{};

TEST_F(SampleNebulaTest, InsideTheVeilTheCloudsFillTheViewInItsColourWithWisps)
{
    qcSolarSystem system;
    ASSERT_TRUE(system.Load("map:/geog/fellmarch/lumen"));
    qcNebula* nebula = Find<qcNebula>(system);
    ASSERT_NE(nebula, nullptr);
    qcCloudAvatar::Create();
    system.SetAsActiveWorld();
    system.OnBecomeActive();
    system.SetGraphicsFocus(nebula->Position());
    nebula->Think(0.05f);
    ASSERT_TRUE(nebula->IsInside());
    ASSERT_NE(qcCloudAvatar::Instance()->TextureImage(), nullptr);
    E& engine = E::Instance();
    engine.SetViewportToWindow();
    engine.SetPinholeCamera(KcGenericVector<float>(0, 0, 0), KcGenericVector<float>(0.3f, 0.1f, 1),
                            KcGenericVector<float>(0, 1, 0), 1.2f);
    engine.BeginFrame();
    system.Render(nullptr);
    // The colour of the cloud (orange: red over green over blue) everywhere,
    // brighter where the layers' wisps are.
    const KcColour& colour = nebula->Colour();
    std::vector<uint8_t> frame;
    Glint().BackBuffer()->ReadRgb(&frame);
    ASSERT_EQ(frame.size(), 320u * 240u * 3u);
    int least = 255, most = 0;
    for (int y = 10; y < 240; y += 20) {
        for (int x = 10; x < 320; x += 20) {
            const uint8_t* rgb = &frame[(static_cast<std::size_t>(y) * 320 + x) * 3];
            EXPECT_GT(rgb[0], rgb[1]) << x << "," << y;
            EXPECT_GT(rgb[1], rgb[2]) << x << "," << y;
            EXPECT_GE(rgb[0], static_cast<int>(255 * colour.r) - 2) << x << "," << y;
            least = std::min<int>(least, rgb[0] + rgb[1]);
            most = std::max<int>(most, rgb[0] + rgb[1]);
        }
    }
    EXPECT_GT(most - least, 40);
    engine.EndFrame();
    system.OnBecomeInactive();
}
}  // namespace

namespace
{
class HobbsWorldShotTest : public SampleSystemFrameTest
{
protected:
    // The planets' looks and the avatar that draws them, as the game's load
    // makes them, and the cluster, whose active system lights the planets.
    void SetUp() override
    {
        SampleSystemFrameTest::SetUp();
        qcPlanetProperties::Create();
        qcPlanetsAvatar::Create();
        m_cluster = std::make_unique<SampleCluster>();
    }
    void TearDown() override
    {
        m_cluster.reset();
        qcPlanetsAvatar::Destroy();
        qcPlanetProperties::Destroy();
        SampleSystemFrameTest::TearDown();
    }

    static const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y)
    {
        return &frame[(static_cast<std::size_t>(y) * width + x) * 3];
    }
    // The channels of the frame's pixel summed.
    static int Sum(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* rgb = Pixel(frame, x, y);
        return rgb[0] + rgb[1] + rgb[2];
    }
    // The share of k = 0 .. count - 1 for which the test holds.
    static float Share(int count, const std::function<bool(int)>& test)
    {
        int held = 0;
        for (int k = 0; k < count; ++k) {
            held += test(k);
        }
        return static_cast<float>(held) / static_cast<float>(count);
    }

    static constexpr int width = 320, height = 240;
    KcTempFolder m_folder;
    std::unique_ptr<SampleCluster> m_cluster;
};

// The camera hangs on the giant's sunward side, 20 degrees above its ring
// plane, six radii out: the rings reach out to either side of the lit disc
// along the frame's middle row, and not above or below it, where the halo
// glows unbroken.
TEST_F(HobbsWorldShotTest, TheRingedGiantShowsItsLitDiscBetweenItsRings)
{
    qcSolarSystem& system = m_cluster->System("hobbs_world");
    qcCluster::Instance()->SetActiveSystem(&system);
    qcPlanet* giant = Find<qcPlanet>(system, "gull");
    const qcSun* sun = Find<qcSun>(system);
    ASSERT_NE(giant, nullptr);
    ASSERT_NE(sun, nullptr);
    ASSERT_EQ(giant->NumberOfRings(), 3u);
    const auto* avatar = dynamic_cast<const qcPlanetAvatar*>(giant->Avatar());
    ASSERT_NE(avatar, nullptr);
    ASSERT_EQ(avatar->Rings().Count(), 3u);

    using tVector = KcGenericVector<float>;
    const KcGenericMatrix3x3<float>& axes = giant->OrientationMatrix();
    const tVector up(axes.m10, axes.m11, axes.m12);
    const KcGenericVector<double> sunward_far = sun->Position() - giant->Position();
    tVector sunward(static_cast<float>(sunward_far.x), static_cast<float>(sunward_far.y),
                    static_cast<float>(sunward_far.z));
    sunward.Normalise();
    tVector level = sunward - up * sunward.Dot(up);
    level.Normalise();
    const float elevation = 20 * KMathPi / 180, radius = giant->Radius(), distance = 6 * radius;
    const tVector out = level * std::cos(elevation) + up * std::sin(elevation);
    system.SetGraphicsFocus(giant->Position() + KcGenericVector<double>(out.x, out.y, out.z) * double{distance});

    m_folder.Enter();
    E& engine = E::Instance();
    engine.SetViewportToWindow();
    const float field_of_view = 1.2f;
    engine.SetPinholeCamera(tVector(0, 0, 0), out * -distance, up, field_of_view);
    Glint().RequestScreenShot();
    engine.BeginFrame();
    system.Render(nullptr);
    std::vector<uint8_t> frame;
    Glint().BackBuffer()->ReadRgb(&frame);
    engine.EndFrame();
    ASSERT_EQ(frame.size(), std::size_t{width} * height * 3);
    std::filesystem::create_directories(TARN_LOOKBOOK_DIR);
    std::filesystem::copy_file(m_folder.Path("shot0000.bmp"),
                               std::filesystem::path(TARN_LOOKBOOK_DIR) / "hobbs_world_giant.bmp",
                               std::filesystem::copy_options::overwrite_existing);

    // The disc's radius in pixels, seen from six radii; the sky's level is the
    // dimmest of the frame's corners. The giant's tints are blue, and so are
    // its rings, where the sky is green and the atmosphere's halo, which is
    // round, green over blue.
    const int r = static_cast<int>(width / 2 / std::tan(field_of_view / 2) / std::sqrt(35.0f));
    const int cx = width / 2, cy = height / 2;
    int sky = 3 * 255;
    for (const auto& [x, y] : {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}}) {
        sky = std::min(sky, Sum(frame, x, y));
    }
    const auto blue = [&frame](int x, int y) {
        const uint8_t* rgb = Pixel(frame, x, y);
        return rgb[2] > rgb[1] + 5;
    };
    EXPECT_GT(Share(r,
                    [&](int k) {
                        return Sum(frame, cx - r / 2 + k, cy - r / 2) > sky + 60 && blue(cx - r / 2 + k, cy - r / 2);
                    }),
              0.9f)
        << "the disc's sunlit upper half";
    const int from = 6 * r / 5, along = 2 * r / 3;
    for (int side : {-1, 1}) {
        EXPECT_GT(Share(along, [&](int k) { return blue(cx + side * (from + k), cy); }), 0.8f)
            << "the rings on side " << side;
        EXPECT_LT(Share(along, [&](int k) { return blue(cx, cy + side * (from + k)); }), 0.1f)
            << "no rings on side " << side << " of the vertical";
        // The halo is as bright down its middle as beside it: no seam where the
        // glow's quarters meet.
        EXPECT_EQ(Share(along,
                        [&](int k) {
                            const int y = cy + side * (from + k);
                            return Sum(frame, cx, y) + 12 < (Sum(frame, cx - 2, y) + Sum(frame, cx + 2, y)) / 2;
                        }),
                  0.0f)
            << "a seam down the halo on side " << side;
        // Round rings, flattened by the view: nothing below their ellipse near its ends.
        EXPECT_LT(Share(r / 5, [&](int k) { return blue(cx + side * (2 * r + k), cy + 3 * r / 4); }), 0.1f)
            << "below the rings' end on side " << side;
    }
}
}  // namespace
