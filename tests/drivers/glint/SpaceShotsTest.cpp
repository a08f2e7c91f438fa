// Shots of space as the game draws it, each from a short scene of its own
// built from the sample universe's templates and systems, drawn by the
// software device, kept in the build's lookbook folder as space_<name>.bmp
// for people to look at and checked by their pixels.
#include "GlintTesting.h"
#include "LookBookTesting.h"

#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/Sim.h"
#include "engine/world/World.h"
#include "game/core/SaveGame.h"
#include "game/core/Shockwave.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/visuals/CapsuleEffect.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/SceneryAvatars.h"
#include "game/visuals/StarfieldAvatar.h"
#include "game/visuals/VisualEffects.h"
#include "game/visuals/VisualsTesting.h"
#include "support/DemoView.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using E = KcGraphicsEngine;
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;

// A frame read back from the back buffer.
struct sShot
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    // The pixels for which test(x, y, rgb) holds.
    template<class tTest>
    int Count(const tTest& test) const
    {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                count += test(x, y, At(x, y)) ? 1 : 0;
            }
        }
        return count;
    }
    // The commonest colour: the sky behind whatever the shot shows.
    Rgb Commonest() const
    {
        std::map<Rgb, int> counts;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            ++counts[{rgb[i], rgb[i + 1], rgb[i + 2]}];
        }
        return std::max_element(counts.begin(), counts.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }
};

int Sum(const uint8_t* p)
{
    return p[0] + p[1] + p[2];
}

bool Same(const uint8_t* p, const Rgb& colour)
{
    return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
}

// The pixel projected from a world point of the current camera; false behind it.
bool PixelOf(const tVector& world, int& x, int& y)
{
    tVector point = world;
    if (!E::Instance().TransformWorldToViewport(point)) {
        return false;
    }
    x = static_cast<int>(point.x);
    y = static_cast<int>(point.y);
    return true;
}

class SpaceShotsTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        m_folder.Enter();
        KReadTheUniverseForTheLookBook();
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        ASSERT_TRUE(Start());
        m_device->SetBackgroundColour(KcColour(0.0f, 0.0f, 0.0f));
        KSetDemoView(m_light);
        // The key light falls from above and to one side, as a star's would.
        tVector direction(-0.5f, -0.6f, 0.6f);
        direction.Normalise();
        m_light.SetOrientation(KRotationBetween(tVector(0.0f, 0.0f, 1.0f), direction));
    }
    void TearDown() override
    {
        m_graph.End();
        for (const std::unique_ptr<KiSim>& sim : m_sims) {
            if (sim && sim->World()) {
                sim->World()->RemoveSim(sim.get());
            }
        }
        m_sims.clear();
        qcCloudAvatar::Destroy();
        qcPlanetsAvatar::Destroy();
        qcPlanetProperties::Destroy();
        qcVisualEffects::Destroy();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        E::Instance().ReleaseTextureImage();
        E::Instance().SetClipPlanes(0.1f, 100.0f);
        KcResourceManager::Instance().PurgeUnreferencedResources();
        GlintTest::TearDown();
    }

    static void Look(const tVector& eye, const tVector& target, float near_plane, float far_plane)
    {
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        engine.SetClipPlanes(near_plane, far_plane);
        engine.SetPinholeCamera(eye, target, tVector(0.0f, 1.0f, 0.0f), 1.1f);
    }
    // One frame of what draw draws, unkept.
    static void Frame(const std::function<void()>& draw)
    {
        E& engine = E::Instance();
        engine.BeginFrame();
        draw();
        engine.EndFrame();
    }
    // One frame, kept as space_<name>.bmp in the look book.
    sShot Shoot(const std::string& name, const std::function<void()>& draw)
    {
        const std::string number = std::to_string(m_shots++);
        const std::string file =
            "shot" + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number + ".bmp";
        Glint().RequestScreenShot();
        E& engine = E::Instance();
        engine.BeginFrame();
        draw();
        sShot shot;
        shot.width = static_cast<int>(m_device->Width());
        shot.height = static_cast<int>(m_device->Height());
        Glint().BackBuffer()->ReadRgb(&shot.rgb);
        engine.EndFrame();
        EXPECT_TRUE(std::filesystem::exists(m_folder.Path(file))) << name;
        std::filesystem::copy_file(m_folder.Path(file),
                                   std::filesystem::path(TARN_LOOKBOOK_DIR) / ("space_" + name + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
        return shot;
    }
    // The nodes under the scene's key light.
    void Draw(std::initializer_list<KiSceneNode*> nodes)
    {
        m_graph.End();
        for (KiSceneNode* node : nodes) {
            m_graph.Add(node);
        }
        m_graph.Add(&m_light);
        m_graph.Render();
        m_graph.End();
    }
    // Game frames that prepare the nodes, as the world's drawing would.
    void Prepare(KcSteadyFrames& frames, unsigned count, const std::function<void()>& each)
    {
        for (unsigned i = 0; i < count; ++i) {
            frames.Step();
            each();
        }
    }

    static std::unique_ptr<KiSim> Made(const char* url)
    {
        std::unique_ptr<KiSim> sim(KiSim::Create(url));
        EXPECT_NE(sim, nullptr) << url;
        EXPECT_TRUE(sim && sim->Avatar()) << url;
        return sim;
    }

    // A sim made from its template in the test's world, made the active one;
    // it leaves the world when the test ends.
    qiSim* InWorld(const char* url)
    {
        m_world.SetAsActiveWorld();
        m_sims.push_back(Made(url));
        auto* sim = dynamic_cast<qiSim*>(m_sims.back().get());
        if (sim) {
            m_world.AddSim(sim);
        }
        return sim;
    }

    KcTempFolder m_folder;
    KcLightNode m_light;
    KcSceneGraph m_graph;
    unsigned m_shots = 0;
    KcWorld m_world;
    std::vector<std::unique_ptr<KiSim>> m_sims;
};
}  // namespace

// Riding capsule space: the tunnel's orange walls and rings fill the view.
TEST_F(SpaceShotsTest, TheTunnelFillsTheViewWithOrangeRings)
{
    KcSteadyFrames frames;
    qcCapsuleSpaceSystem tunnel;
    Look(tVector(0.0f, 0.0f, 0.0f), tVector(0.0f, 0.0f, 1.0f), 1.0f, 100000.0f);
    for (unsigned i = 0; i < 8; ++i) {
        frames.Step();
        Frame([&tunnel] { tunnel.Render(nullptr); });
    }
    const sShot shot = Shoot("tunnel", [&tunnel] { tunnel.Render(nullptr); });
    double r = 0, g = 0, b = 0;
    for (std::size_t i = 0; i < shot.rgb.size(); i += 3) {
        r += shot.rgb[i];
        g += shot.rgb[i + 1];
        b += shot.rgb[i + 2];
    }
    EXPECT_GT(r, g) << "orange: red over green over blue";
    EXPECT_GT(g, b);
    const int lit = shot.Count([](int, int, const uint8_t* p) { return Sum(p) > 60; });
    EXPECT_GT(lit, shot.width * shot.height / 2) << "the walls fill the view";
    const int bright = shot.Count([](int, int, const uint8_t* p) { return p[0] > 200; });
    EXPECT_GT(bright, 200) << "rings and ribbons glow";
}

// A jumping fighter half way through its disc, seen from behind: the disc's
// flash swallows the part already past it, the tail still in front of it.
TEST_F(SpaceShotsTest, TheJumpDiscCutsAwayThePartOfTheShipPastIt)
{
    KcSteadyFrames frames;
    qiSim* ship = InWorld("ini:/sims/ships/player_fighter");
    ASSERT_NE(ship, nullptr);
    const float length = 15;
    const double travelled = length * std::sqrt(0.5);
    const tVector middle(0.0f, 0.0f, static_cast<float>(travelled));
    Look(middle + tVector(30.0f, 18.0f, -36.0f), middle, 0.5f, 1000.0f);
    ship->SetPosition(tPosition(0, 0, travelled));
    ship->UpdateAvatar();
    const sShot whole = Shoot("jump_before", [&] { Draw({ship->Avatar()}); });
    const Rgb sky = whole.Commonest();

    ship->SetPosition(tPosition(0, 0, 0));
    qcCapsuleEffectNode* wrapper = qcCapsuleEffectNode::Attach(*ship);
    ASSERT_NE(wrapper, nullptr);
    ship->AttachAvatar(wrapper);
    ship->SetPosition(tPosition(0, 0, travelled));
    ship->UpdateAvatar();
    Prepare(frames, 2, [&] { Frame([&] { Draw({wrapper}); }); });
    const sShot cut = Shoot("jump_disc", [&] { Draw({wrapper}); });
    qcCapsuleEntryBlankAvatar* disc = qcCapsuleEffectNode::EntryBlank(wrapper);
    ASSERT_NE(disc, nullptr);
    EXPECT_NEAR(disc->Ratio(), 0.5f, 0.01f) << "the disc stands at the ship's middle";

    // Hull pixels (neither sky nor flash) near the nose and the tail.
    const auto flashed = [](const uint8_t* p) { return Sum(p) >= 735; };
    const auto hull_near = [&](const sShot& shot, const tVector& point) {
        int px = 0, py = 0;
        EXPECT_TRUE(PixelOf(point, px, py));
        return shot.Count([&](int x, int y, const uint8_t* p) {
            return (x - px) * (x - px) + (y - py) * (y - py) < 8 * 8 && !Same(p, sky) && !flashed(p);
        });
    };
    const tVector nose = middle + tVector(0.0f, 0.0f, 0.35f * length);
    const tVector tail = middle - tVector(0.0f, 0.0f, 0.35f * length);
    EXPECT_GT(hull_near(whole, nose), 40) << "the nose before the jump";
    EXPECT_GT(hull_near(cut, tail), hull_near(whole, tail) / 2) << "the tail stays in front of the flash";
    EXPECT_LT(hull_near(cut, nose), hull_near(whole, nose) / 4) << "the nose is gone";
    const int flash = cut.Count([&](int, int, const uint8_t* p) { return flashed(p); });
    EXPECT_GT(flash, whole.Count([&](int, int, const uint8_t* p) { return flashed(p); }) + 2000);
    qcCapsuleEffectNode::Detach(*ship);
}

// A drone killed by a seeker: its reactor's shockwave spreads round the wreck
// as a warm ring wider than the hull.
TEST_F(SpaceShotsTest, ADronesReactorShockwaveSpreadsWiderThanItsHull)
{
    KcSteadyFrames frames;
    std::unique_ptr<KiSim> drone = Made("ini:/sims/ships/drone");
    drone->UpdateAvatar();
    Look(tVector(0.0f, 60.0f, -130.0f), tVector(0.0f, 0.0f, 0.0f), 1.0f, 5000.0f);
    const sShot alone = Shoot("drone", [&] { Draw({drone->Avatar()}); });
    const Rgb sky = alone.Commonest();

    std::unique_ptr<KiSim> made = Made("ini:/sims/explosions/reactor_explosion");
    auto* wave = dynamic_cast<qcShockwave*>(made.get());
    ASSERT_NE(wave, nullptr);
    wave->SetFinalRadius(4 * drone->Radius());
    const float seconds = 1.2f;
    Prepare(frames, static_cast<unsigned>(seconds / 0.05f + 0.5f), [&] {
        wave->Simulate(0.05f);
        wave->UpdateAvatar();
        Frame([&] { Draw({drone->Avatar(), wave->Avatar()}); });
    });
    EXPECT_GT(wave->Radius(), 1.3f * drone->Radius());
    const sShot blast = Shoot("reactor_shockwave", [&] { Draw({drone->Avatar(), wave->Avatar()}); });
    long dr = 0, dg = 0, db = 0;
    int outside = 0;
    for (int y = 0; y < blast.height; ++y) {
        for (int x = 0; x < blast.width; ++x) {
            const uint8_t* before = alone.At(x, y);
            const uint8_t* after = blast.At(x, y);
            dr += after[0] - before[0];
            dg += after[1] - before[1];
            db += after[2] - before[2];
            outside += Same(before, sky) && Sum(after) > Sum(before) + 30 ? 1 : 0;
        }
    }
    EXPECT_GT(dr, dg) << "a warm light: red over green over blue";
    EXPECT_GT(dg, db);
    EXPECT_GT(outside, alone.Count([&sky](int, int, const uint8_t* p) { return !Same(p, sky); }) / 2)
        << "the ring reaches well past the hull";
}

// A seeker flying across the gate, its motor lit: the exhaust trail streams
// far behind it, widening as it ages.
TEST_F(SpaceShotsTest, ASeekersTrailStreamsBehindItAcrossTheGate)
{
    KcSteadyFrames frames;
    std::unique_ptr<KiSceneNode> gate(KcAvatarLoader().Load("lws:/sims/stations/gate_hull", false, false, true));
    ASSERT_NE(gate, nullptr);
    std::unique_ptr<KiSim> seeker = Made("ini:/sims/munitions/seeker");
    gate->SetPosition(tVector(0.0f, 0.0f, 900.0f));
    Look(tVector(0.0f, 40.0f, 0.0f), tVector(0.0f, 0.0f, 900.0f), 1.0f, 10000.0f);
    const sShot plain = Shoot("gate", [&] { Draw({gate.get()}); });

    // Across the view before the gate, 150 m out, at 250 m/s.
    seeker->SetOrientation(KRotationBetween(tVector(0.0f, 0.0f, 1.0f), tVector(1.0f, 0.0f, 0.0f)));
    seeker->Avatar()->SetChannelValue("lz", 1);
    double x = -250;
    Prepare(frames, 24, [&] {
        seeker->SetPosition(tPosition(x, 30, 150));
        x += 250 * 0.05;
        seeker->UpdateAvatar();
        Frame([&] { Draw({gate.get(), seeker->Avatar()}); });
    });
    const sShot trail = Shoot("seeker_trail", [&] { Draw({gate.get(), seeker->Avatar()}); });
    int head_x = 0, head_y = 0;
    ASSERT_TRUE(PixelOf(tVector(static_cast<float>(x - 12.5), 30.0f, 150.0f), head_x, head_y));
    // Columns behind the seeker that the trail brightens.
    int columns = 0, widest = 0;
    for (int px = 0; px < head_x - 4; ++px) {
        int rows = 0;
        for (int py = 0; py < trail.height; ++py) {
            rows += Sum(trail.At(px, py)) > Sum(plain.At(px, py)) + 24 ? 1 : 0;
        }
        columns += rows > 0 ? 1 : 0;
        widest = std::max(widest, rows);
    }
    EXPECT_GT(columns, trail.width / 4) << "a long trail behind the seeker";
    EXPECT_GT(widest, 3) << "widened where it is old";
    int ahead = 0;
    for (int px = head_x + 12; px < trail.width; ++px) {
        for (int py = 0; py < trail.height; ++py) {
            ahead += Sum(trail.At(px, py)) > Sum(plain.At(px, py)) + 24 ? 1 : 0;
        }
    }
    EXPECT_EQ(ahead, 0) << "nothing ahead of it";
}

// Cannon rounds striking a drone: each hit flashes on its hull.
TEST_F(SpaceShotsTest, CannonHitsOnADroneFlashOnItsHull)
{
    KcSteadyFrames frames;
    qiSim* hit_drone = InWorld("ini:/sims/ships/drone");
    ASSERT_NE(hit_drone, nullptr);
    qiSim& drone = *hit_drone;
    drone.UpdateAvatar();
    const tVector eye(95.0f, 34.0f, -30.0f);
    Look(eye, tVector(0.0f, 0.0f, 0.0f), 1.0f, 5000.0f);
    const sShot plain = Shoot("drone_unhit", [&] { Draw({drone.Avatar()}); });
    qcVisualEffects::Create();
    tVector towards = eye;
    towards.Normalise();
    // Three rounds on the side facing the guns, half a radius out from the centre.
    const float reach = 0.6f * drone.Radius();
    int hits = 0;
    for (const tVector& offset :
         {tVector(0.0f, 0.0f, 0.0f), tVector(0.0f, 3.0f, 14.0f), tVector(0.0f, -3.0f, -12.0f)}) {
        const tVector at = towards * reach + offset;
        hits += qcVisualEffects::Instance()->AddEffect(qcVisualEffects::VE_BulletHit, drone, at,
                                                       KcGenericUnitQuaternion<float>(), 1.0f)
                    ? 1
                    : 0;
    }
    EXPECT_EQ(hits, 3);
    Prepare(frames, 3, [&] { Frame([&] { Draw({drone.Avatar()}); }); });
    const sShot hit = Shoot("drone_hits", [&] { Draw({drone.Avatar()}); });
    const Rgb sky = plain.Commonest();
    int hot = 0, on_hull = 0;
    for (int y = 0; y < hit.height; ++y) {
        for (int x = 0; x < hit.width; ++x) {
            const uint8_t* p = hit.At(x, y);
            const bool flame = p[0] > 180 && p[0] > p[1] && p[1] > p[2] && Sum(p) > Sum(plain.At(x, y)) + 60;
            hot += flame ? 1 : 0;
            on_hull += flame && !Same(plain.At(x, y), sky) ? 1 : 0;
        }
    }
    EXPECT_GT(hot, 150) << "fire-coloured flashes";
    EXPECT_GT(on_hull, hot / 2) << "over the hull";
}

namespace
{
// A sample star system made active around a focus, with the player's fighter
// ahead of the camera, drawn as the game draws the system.
class SpaceShotsSystemTest : public SpaceShotsTest
{
protected:
    void TearDown() override
    {
        if (m_ship && m_ship->World()) {
            m_ship->World()->RemoveSim(m_ship.get());
        }
        m_ship.reset();
        qcCluster::Destroy();
        m_system = nullptr;
        qcSaveGame::Instance().ResetGeography();
        qcStarfieldAvatar::m_bright_star_count = m_bright;
        qcStarfieldAvatar::m_dim_star_count = m_dim;
        SpaceShotsTest::TearDown();
    }

    // The sample cluster with the system made active in it, as a jump there
    // would; before sees the system first.
    qcSolarSystem& Enter(const char* name)
    {
        qcCluster* cluster = qcCluster::Create();
        EXPECT_TRUE(cluster->Load("fellmarch"));
        m_system = cluster->FindSystem(KcString("/") + name);
        EXPECT_NE(m_system, nullptr) << name;
        cluster->SetActiveSystem(m_system);
        return *m_system;
    }
    template<class T>
    T* Find(const char* name) const
    {
        for (KcCompactArrayIterator<KiSim*> it = m_system->Sims(); !it.IsDone(); it.Next()) {
            auto* found = dynamic_cast<T*>(it.Current());
            if (found && (!name || found->Name() == name)) {
                return found;
            }
        }
        return nullptr;
    }
    // The camera at the focus looking along the direction, the fighter ahead of it.
    void FlyAt(const tPosition& focus, const tVector& direction, bool with_ship)
    {
        m_system->SetGraphicsFocus(focus);
        Look(tVector(0.0f, 0.0f, 0.0f), direction, 1.0f, 100000.0f);
        if (with_ship && !m_ship) {
            m_ship = Made("ini:/sims/ships/player_fighter");
            m_system->AddSim(m_ship.get());
        }
        if (m_ship) {
            const tVector ahead = direction * 34.0f - tVector(0.0f, 6.0f, 0.0f);
            m_ship->SetPosition(focus + tPosition(ahead.x, ahead.y, ahead.z));
            m_ship->SetOrientation(KRotationBetween(tVector(0.0f, 0.0f, 1.0f), direction));
        }
    }

    // A plain sky, as the flights fly with, for shots that count what stands out of it.
    void NoStars()
    {
        qcStarfieldAvatar::m_bright_star_count = 0;
        qcStarfieldAvatar::m_dim_star_count = 0;
    }

    qcSolarSystem* m_system = nullptr;
    int m_bright = qcStarfieldAvatar::m_bright_star_count;
    int m_dim = qcStarfieldAvatar::m_dim_star_count;
    std::unique_ptr<KiSim> m_ship;
};

bool Pink(const uint8_t* p)
{
    return p[0] > p[2] && p[2] > p[1] && p[0] - p[1] > 30;
}
}  // namespace

// Morrow's sky: its pink nebula glows over the starfield beyond the fighter,
// brightest at its heart.
TEST_F(SpaceShotsSystemTest, MorrowsNebulaGlowsInItsSkyBeyondTheFighter)
{
    qcSolarSystem& system = Enter("morrow");
    tVector towards(0.6f, 0.3f, 0.74f);
    towards.Normalise();
    // Looking a little past the nebula's heart, so that the fighter leaves it clear.
    tVector view = towards + tVector(0.0f, -0.12f, 0.0f);
    view.Normalise();
    FlyAt(tPosition(2.0e9, 0, 1.0e9), view, true);
    const sShot shot = Shoot("morrow_nebula", [&system] { system.Render(nullptr); });
    EXPECT_GT(shot.Count([](int, int, const uint8_t* p) { return Pink(p); }), shot.width * shot.height / 5)
        << "a wide glow";
    int heart_x = 0, heart_y = 0;
    ASSERT_TRUE(PixelOf(towards * 1000.0f, heart_x, heart_y));
    const auto redness = [&shot](int cx, int cy) {
        int sum = 0;
        for (int y = cy - 8; y <= cy + 8; ++y) {
            for (int x = cx - 8; x <= cx + 8; ++x) {
                const uint8_t* p = shot.At(std::clamp(x, 0, shot.width - 1), std::clamp(y, 0, shot.height - 1));
                sum += p[0] - p[1];
            }
        }
        return sum / (17 * 17);
    };
    EXPECT_GT(redness(heart_x, heart_y), redness(8, 8) + 40) << "its heart outshines the sky round it";
    EXPECT_GT(redness(heart_x, heart_y), redness(shot.width - 9, 8) + 40);
    // The fighter before it: grey hull pixels low in the middle of the view.
    const int hull = shot.Count([](int x, int y, const uint8_t* p) {
        return std::abs(x - 160) < 60 && y > 120 && std::abs(p[0] - p[2]) < 24 && Sum(p) > 120;
    });
    EXPECT_GT(hull, 300);
}

// Flying inside the Veil, the sample nebula: its drifting cloud layers fill
// the view round the fighter in their orange.
TEST_F(SpaceShotsSystemTest, InsideTheVeilCloudsDriftRoundTheFighter)
{
    KcSteadyFrames frames;
    qcCloudAvatar::Create();
    qcSolarSystem& system = Enter("lumen");
    auto* nebula = Find<qcNebula>(nullptr);
    ASSERT_NE(nebula, nullptr);
    tVector forward(0.3f, 0.1f, 1.0f);
    forward.Normalise();
    FlyAt(nebula->Position(), forward, true);
    nebula->Think(0.05f);
    ASSERT_TRUE(nebula->IsInside());
    // Flying on at 100 m/s, the layers passing.
    tPosition focus = nebula->Position();
    Prepare(frames, 6, [&] {
        focus += tPosition(forward.x * 5.0, forward.y * 5.0, forward.z * 5.0);
        FlyAt(focus, forward, true);
        nebula->Think(0.05f);
        Frame([&system] { system.Render(nullptr); });
    });
    const sShot shot = Shoot("veil_clouds", [&system] { system.Render(nullptr); });
    const auto orange = [](const uint8_t* p) { return p[0] > p[1] && p[1] > p[2] && p[0] > 90; };
    EXPECT_GT(shot.Count([&](int, int, const uint8_t* p) { return orange(p); }), shot.width * shot.height * 3 / 4);
    int least = 765, most = 0;
    for (int y = 4; y < 80; y += 4) {
        for (int x = 4; x < shot.width; x += 4) {
            least = std::min(least, Sum(shot.At(x, y)));
            most = std::max(most, Sum(shot.At(x, y)));
        }
    }
    EXPECT_GT(most - least, 40) << "brighter wisps over the cloud's colour";
    const int hull = shot.Count(
        [&](int x, int y, const uint8_t* p) { return std::abs(x - 160) < 60 && std::abs(y - 150) < 60 && !orange(p); });
    EXPECT_GT(hull, 200) << "the fighter shows through the cloud";
}

// Closing on Lumen's ringed giant: its disc grows with each shot, and its
// rings show from the second detail level on.
TEST_F(SpaceShotsSystemTest, ApproachingTheRingedGiantItsDiscGrowsAndItsRingsShow)
{
    NoStars();
    qcPlanetProperties::Create();
    qcPlanetsAvatar::Create();
    qcSolarSystem& system = Enter("lumen");
    qcPlanet* giant = Find<qcPlanet>("glimmer");
    ASSERT_NE(giant, nullptr);
    ASSERT_GT(giant->NumberOfRings(), 0u);
    ASSERT_NE(giant->Avatar(), nullptr);
    // From the sun's side and above the ring plane.
    tPosition back = -giant->Position();
    back = back / back.Length();
    tVector from(static_cast<float>(back.x), 0.35f, static_cast<float>(back.z));
    from.Normalise();
    const double radius = giant->Radius();
    int last_disc = 0, rings_at_level[3] = {};
    const struct
    {
        const char* name;
        double distance;
        unsigned level;
    } steps[] = {{"giant_far", 5.0e9, 0}, {"giant_near", 1.2e9, 1}, {"giant_close", 3.5e8, 2}};
    for (const auto& step : steps) {
        const tPosition focus =
            giant->Position() + tPosition(from.x * step.distance, from.y * step.distance, from.z * step.distance);
        FlyAt(focus, -from, false);
        const sShot shot = Shoot(step.name, [&system] { system.Render(nullptr); });
        EXPECT_EQ(QPlanetDetailLevel(giant->Avatar()), step.level) << step.name;
        const Rgb sky = shot.Commonest();
        const float pixels = static_cast<float>(radius / step.distance * 160 / std::tan(0.55));
        const auto unlike = [&sky](const uint8_t* p) {
            return std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) > 24;
        };
        const auto from_centre = [](int x, int y) { return std::hypot(x - 160.0f, y - 120.0f); };
        const int disc =
            shot.Count([&](int x, int y, const uint8_t* p) { return from_centre(x, y) < pixels && unlike(p); });
        rings_at_level[step.level] = shot.Count([&](int x, int y, const uint8_t* p) {
            const float r = from_centre(x, y);
            return r > 1.3f * pixels && r < 2.5f * pixels && unlike(p);
        });
        EXPECT_GT(disc, 2 * last_disc) << step.name << ": the disc grows";
        EXPECT_GT(disc, static_cast<int>(2.0f * pixels * pixels)) << step.name << ": a whole disc";
        last_disc = disc;
    }
    EXPECT_EQ(rings_at_level[0], 0) << "no rings far away";
    EXPECT_GT(rings_at_level[1], 150);
    EXPECT_GT(rings_at_level[2], 1000);
}
