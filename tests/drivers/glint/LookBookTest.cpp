// The look book: every model of the sample universe drawn from three sides and
// every comms portrait drawn by its own scene's view, by the software device,
// into the build's lookbook folder for people to look at. Each picture must
// show its subject whole: drawn, and clear of the picture's edges.
#include "GlintTesting.h"

#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Sprite.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "game/player/Loadout.h"
#include "game/universe/SolarSystem.h"
#include "support/DemoView.h"
#include "support/SavedFrames.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using E = KcGraphicsEngine;

struct sSubject
{
    const char* name;
    const char* scene;
    // The reach of the model from its origin, in metres: the camera stands back by a multiple of it.
    float reach;
};

const sSubject models[] = {
    {"player_fighter", "sims/ships/player_fighter_hull", 9},
    {"fast_attack", "sims/ships/player/fast_attack_hull", 9.5f},
    {"sea_wren", "sims/ships/multiplayer/sea_wren_hull", 7.5f},
    {"drone", "sims/ships/drone_hull", 33},
    {"tug", "sims/ships/player/tug_hull", 13.5f},
    {"freighter", "sims/ships/freighter_hull", 33},
    {"raider", "sims/ships/raider_hull", 11},
    {"heavy_corvette", "sims/ships/player/heavy_corvette_hull", 19},
    {"turret_fighter", "sims/ships/player/turret_fighter_hull", 4.5f},
    {"keelpod", "sims/ships/player/keelpod_hull", 5},
    {"missile", "sims/munitions/missile_hull", 2.2f},
    {"cargo_pod", "sims/cargo/cargo_pod_hull", 7.5f},
    {"navy_yard", "sims/stations/navy_yard_hull", 215},
    {"post", "sims/stations/post_hull", 70},
    {"outpost", "sims/stations/outpost_hull", 128},
    {"gunstar", "sims/ships/navy/gunstar_hull", 110},
    {"gate", "sims/stations/gate_hull", 215},
};

const char* const portraits[] = {
    "bryn/bryn_anim01",     "dunn/dunn_anim01",   "harrow/harrow_anim01",   "rusk/rusk_anim01",
    "ysolde/ysolde_anim01", "odrik/odrik_anim01", "marrick/marrick_anim01", "young_bryn/young_bryn_anim01"};

// Behind and above, from the side, ahead and below: unit directions from the model to the eye.
const struct
{
    const char* name;
    KcGenericVector<float> from;
} sides[] = {{"behind", {0.0f, 0.45f, -1.0f}}, {"side", {1.0f, 0.2f, 0.05f}}, {"front", {-0.6f, -0.35f, 0.9f}}};

class LookBookTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        m_folder.Enter();
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        std::filesystem::create_directories(TARN_LOOKBOOK_DIR);
        SDL_SetWindowSize(m_window->Handle(), m_width, m_height);
        ASSERT_TRUE(Start());
        m_device->SetBackgroundColour(KcColour(0.05f, 0.05f, 0.08f));
        KSetDemoView(m_light);
        // The key light falls from above, ahead and to one side, as a star's would.
        KcGenericVector<float> direction(-0.4f, -0.7f, -0.6f);
        direction.Normalise();
        m_light.SetOrientation(KRotationBetween(KcGenericVector<float>(0.0f, 0.0f, 1.0f), direction));
    }

    void TearDown() override
    {
        m_graph.End();
        E::Instance().SetClipPlanes(0.1f, 100.0f);
        KcResourceManager::Instance().PurgeUnreferencedResources();
        GlintTest::TearDown();
    }

    // Draws the scene from the eye and keeps the frame as name.bmp in the look book.
    void Draw(const std::string& scene, const KcGenericVector<float>& eye, const KcGenericVector<float>& target,
              float field_of_view, const std::string& name, int& drawn, int& on_edge)
    {
        KcAvatarLoader loader;
        std::unique_ptr<KiSceneNode> avatar(loader.Load(("lws:/" + scene).c_str(), false, false, true));
        ASSERT_NE(avatar, nullptr) << scene;
        DrawNode(*avatar, eye, target, field_of_view, name, drawn, on_edge);
    }

    void DrawNode(KiSceneNode& node, const KcGenericVector<float>& eye, const KcGenericVector<float>& target,
                  float field_of_view, const std::string& name, int& drawn, int& on_edge)
    {
        E& engine = E::Instance();
        engine.SetClipPlanes(0.1f, 100000.0f);
        engine.SetPinholeCamera(eye, target, {0.0f, 1.0f, 0.0f}, field_of_view);
        m_graph.End();
        m_graph.Add(&node);
        m_graph.Add(&m_light);
        Keep(
            name, [this] { m_graph.Render(); }, drawn, on_edge);
        m_graph.End();
    }

    // One frame of what draw draws, kept as name.bmp in the look book; the pixels unlike the background
    // inside the picture and on its edges.
    void Keep(const std::string& name, const std::function<void()>& draw, int& drawn, int& on_edge)
    {
        const std::string number = std::to_string(m_shots++);
        const std::string shot =
            "shot" + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number + ".bmp";
        Glint().RequestScreenShot();
        E& engine = E::Instance();
        engine.BeginFrame();
        draw();
        engine.EndFrame();
        const std::vector<uint8_t> bmp = ReadBytes(m_folder.Path(shot));
        drawn = on_edge = 0;
        uint8_t corner[3], rgb[3];
        ASSERT_TRUE(BmpPixel(bmp, 0, 0, corner)) << name;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                ASSERT_TRUE(BmpPixel(bmp, x, y, rgb));
                const bool unlike = rgb[0] != corner[0] || rgb[1] != corner[1] || rgb[2] != corner[2];
                drawn += unlike;
                on_edge += unlike && (x == 0 || y == 0 || x == m_width - 1 || y == m_height - 1);
            }
        }
        std::filesystem::copy_file(m_folder.Path(shot), std::filesystem::path(TARN_LOOKBOOK_DIR) / (name + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    int m_width = 320, m_height = 240;
    KcTempFolder m_folder;
    KcLightNode m_light;
    KcSceneGraph m_graph;
    unsigned m_shots = 0;
};
class LookBookAtlasTest : public LookBookTest
{
protected:
    LookBookAtlasTest() { m_width = m_height = 512; }
};
}  // namespace

// Each HUD atlas at twice its size, white where its alpha covers, as the HUD tints it. Drawn first: after
// a scene with a camera of its own, the pixel camera's sprites here come out blank.
TEST_F(LookBookAtlasTest, HUDAtlasesAtTwiceTheirSize)
{
    for (const char* atlas : {"reticle", "sprites", "tri", "ucp", "lcd"}) {
        KcSprite sprite;
        sprite.SetTexturePage(KcString("texture:/images/hud/") + atlas);
        ASSERT_GT(sprite.Width(), 0) << atlas;
        sprite.SetWidth(2 * sprite.Width());
        sprite.SetHeight(2 * sprite.Height());
        sprite.SetPos(1, 1, 0.5f);
        E::Instance().SetClipPlanes(0.0f, 1.0f);
        E::Instance().SetPixelCamera();
        int drawn = 0, on_edge = 0;
        Keep(
            std::string("atlas_") + atlas, [&sprite] { sprite.Render(E::Instance()); }, drawn, on_edge);
        EXPECT_GT(drawn, 0) << atlas;
    }
}

// Each model from three sides fills a good part of its picture, whole.
TEST_F(LookBookTest, ModelsFromThreeSides)
{
    for (const sSubject& model : models) {
        for (const auto& side : sides) {
            KcGenericVector<float> from = side.from;
            from.Normalise();
            const KcGenericVector<float> eye(from.x * model.reach * 3.6f, from.y * model.reach * 3.6f,
                                             from.z * model.reach * 3.6f);
            int drawn = 0, on_edge = 0;
            const std::string name = std::string(model.name) + "_" + side.name;
            Draw(model.scene, eye, {0.0f, 0.0f, 0.0f}, 0.8f, name, drawn, on_edge);
            EXPECT_GT(drawn, m_width * m_height / 40) << name;
            EXPECT_EQ(on_edge, 0) << name;
        }
    }
}

// Each speaker's head, as its scene's camera at the origin sees it two metres ahead.
TEST_F(LookBookTest, PortraitsOfEverySpeaker)
{
    for (const char* portrait : portraits) {
        const std::string scene = std::string("avatars/") + portrait;
        const std::string name = "portrait_" + std::filesystem::path(portrait).parent_path().string();
        int drawn = 0, on_edge = 0;
        Draw(scene, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, 0.6f, name, drawn, on_edge);
        EXPECT_GT(drawn, m_width * m_height / 10) << name;
    }
}

namespace
{
// The ship and cargo templates the sample act names: every string of its source that is one.
void AddActTemplates(const std::function<void(const KcString&)>& add)
{
    std::ifstream act(TARN_SAMPLE_ACT);
    EXPECT_TRUE(act.is_open()) << TARN_SAMPLE_ACT;
    const std::string declaration = "string \"";
    for (std::string line; std::getline(act, line);) {
        if (line.rfind(declaration, 0) != 0) {
            continue;
        }
        const std::string text = line.substr(declaration.size(), line.rfind('"') - declaration.size());
        for (const char* folder : {"ini:/sims/ships/", "ini:/sims/cargo/"}) {
            if (text.rfind(folder, 0) == 0) {
                add(text.c_str());
            }
        }
    }
}

// The ship and station templates the sample act and the cluster place: the stations of the location types,
// the gunstars, the loadout's ships, the ships and containers of the act's session, and the pods the
// player's rounds come in.
std::vector<std::string> PlacedTemplates()
{
    std::vector<std::string> urls;
    const auto add = [&urls](const KcString& url) {
        if (!url.IsEmpty() && std::find(urls.begin(), urls.end(), url.CString()) == urls.end()) {
            urls.emplace_back(url.CString());
        }
    };
    KcINIFile stations;
    bool found = false;
    EXPECT_TRUE(KLoadObjectTemplate("ini:/station_creation", stations, found) && found);
    for (unsigned type = 0; type < 64; ++type) {
        add(stations.NumberedString("Stations", "Scene", type, KcString()));
    }
    add(qcSolarSystem::m_gunstar_template);
    for (const KcString& url : qcLoadout::m_template_ini) {
        add(url);
    }
    AddActTemplates(add);
    for (const char* rounds : {"bullet", "flare", "rocket", "seeker"}) {
        KcINIFile munition;
        EXPECT_TRUE(KLoadObjectTemplate((std::string("ini:/sims/munitions/") + rounds).c_str(), munition, found) &&
                    found);
        add(munition.String("Properties", "pod_template", KcString()));
    }
    return urls;
}
}  // namespace

// Every placed template names a hull scene that loads, and the sim made from it alone carries it.
TEST_F(LookBookTest, EveryPlacedShipAndStationTemplateCarriesAHullThatLoads)
{
    const std::vector<std::string> urls = PlacedTemplates();
    EXPECT_GE(urls.size(), 12u);
    for (const std::string& url : urls) {
        KcINIFile ini;
        bool found = false;
        ASSERT_TRUE(KLoadObjectTemplate(url.c_str(), ini, found) && found) << url;
        const KcString scene = ini.String("Avatar", "name", KcString());
        ASSERT_EQ(scene.Left(5), KcString("lws:/")) << url;
        KcAvatarLoader loader;
        EXPECT_NE(std::unique_ptr<KiSceneNode>(loader.Load(scene, false, false, true)), nullptr) << url;
        const std::unique_ptr<KiSim> sim(KiSim::Create(url.c_str()));
        ASSERT_NE(sim, nullptr) << url;
        EXPECT_NE(sim->Avatar(), nullptr) << url;
    }
}

// A sim made from its template alone, seen from behind and above, shows its hull on the frame; the ship's
// avatar holds the channels its flight drives.
TEST_F(LookBookTest, ASimFromItsTemplateAloneShowsItsHull)
{
    const sSubject sims[] = {{"fast_attack", "ini:/sims/ships/player/fast_attack", 9.5f},
                             {"drone", "ini:/sims/ships/drone", 33},
                             {"navy_yard", "ini:/sims/stations/navy_yard", 215}};
    for (const sSubject& subject : sims) {
        const std::unique_ptr<KiSim> sim(KiSim::Create(subject.scene));
        ASSERT_NE(sim, nullptr) << subject.name;
        ASSERT_NE(sim->Avatar(), nullptr) << subject.name;
        sim->UpdateAvatar();
        const float back = subject.reach * 3.6f;
        int drawn = 0, on_edge = 0;
        DrawNode(*sim->Avatar(), {0.0f, 0.45f * back, -back}, {0.0f, 0.0f, 0.0f}, 0.8f,
                 std::string("sim_") + subject.name, drawn, on_edge);
        EXPECT_GT(drawn, m_width * m_height / 40) << subject.name;
        EXPECT_EQ(on_edge, 0) << subject.name;
    }
    const std::unique_ptr<KiSim> ship(KiSim::Create("ini:/sims/ships/player_fighter"));
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->Avatar(), nullptr);
    ship->Avatar()->SetChannelValue("lz", 0.5f);
    EXPECT_FLOAT_EQ(ship->Avatar()->ChannelValue(KcMapKey<KcString>(KcString("lz"))), 0.5f)
        << "the hull holds the forward thrust's channel";
}

// Round pieces shade round: where two of a hull's corners meet, the corners of
// a lofted body or a ring share one normal; slabs, boxes and caps keep their
// creases.
TEST_F(LookBookTest, RoundPiecesShareTheirCornersNormalsAndFlatOnesKeepTheirCreases)
{
    const struct
    {
        const char* model;
        float least_smooth, most_smooth;
    } hulls[] = {{"sims/cargo/cargo_pod_hull", 0.2f, 0.9f},
                 {"sims/stations/gate_hull", 0.1f, 0.9f},
                 {"sims/ships/player/tug_hull", 0.1f, 0.9f}};
    for (const auto& hull : hulls) {
        KiResource* resource = KcResourceManager::Instance().Load((std::string("model:/") + hull.model).c_str());
        auto* model = dynamic_cast<KcModel*>(resource);
        ASSERT_NE(model, nullptr) << hull.model;
        model->IncRef();
        std::vector<std::array<float, 6>> corners;
        for (KiSurface* surface : model->Surfaces()) {
            std::unique_ptr<KiSurface::iVertexIterator> it(surface->CreateVertexIterator());
            for (it->First(); !it->IsDone(); it->Next()) {
                const float* p = it->Position();
                const float* n = it->Normal();
                corners.push_back({p[0], p[1], p[2], n[0], n[1], n[2]});
            }
        }
        const auto near = [](const float* a, const float* b) {
            return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 1e-3f;
        };
        int meetings = 0, smooth = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            for (std::size_t j = i + 1; j < corners.size(); ++j) {
                if (near(corners[i].data(), corners[j].data())) {
                    ++meetings;
                    smooth += near(corners[i].data() + 3, corners[j].data() + 3);
                }
            }
        }
        ASSERT_GT(meetings, 0) << hull.model;
        const float share = static_cast<float>(smooth) / static_cast<float>(meetings);
        EXPECT_GT(share, hull.least_smooth) << hull.model;
        EXPECT_LT(share, hull.most_smooth) << hull.model << ": creases stay";
        model->DecRef();
    }
}
