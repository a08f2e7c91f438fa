// A scene loaded from files, drawn by the scene graph through the plug-in into
// a 640 x 480 window, against a reference drawn by a Python pipeline of its own.
#include "GlintTesting.h"

#include "engine/render/AvatarLoader.h"
#include "engine/render/ClipPlaneNode.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Quaternion.h"
#include "support/DemoView.h"
#include "support/LWSWriter.h"
#include "support/SavedFrames.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using E = KcGraphicsEngine;
const int width = 640, height = 480;

// Rows top down, three bytes a pixel.
struct sImage
{
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

sImage FromBmp(const std::vector<uint8_t>& bmp)
{
    sImage image;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!BmpPixel(bmp, x, y, &image.rgb[(static_cast<size_t>(y) * width + x) * 3])) {
                return {};
            }
        }
    }
    return image;
}

// A binary PPM of the frame's size, as the reference script writes it.
sImage FromPpm(const std::vector<uint8_t>& ppm)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (ppm.size() != header.size() + size || !std::equal(header.begin(), header.end(), ppm.begin())) {
        return {};
    }
    return {std::vector<uint8_t>(ppm.begin() + static_cast<long>(header.size()), ppm.end())};
}

int Difference(const uint8_t* a, const uint8_t* b)
{
    int most = 0;
    for (int c = 0; c < 3; ++c) {
        most = std::max(most, std::abs(a[c] - b[c]));
    }
    return most;
}

// Whether the reference changes colour within one pixel of (x, y): an edge of
// a triangle or of a texel.
bool NearEdge(const sImage& reference, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                Difference(reference.At(x, y), reference.At(nx, ny)) > 3) {
                return true;
            }
        }
    }
    return false;
}

// At least 99 % of the pixels within 3/255 in every channel, and no pixel
// off by more unless it lies next to an edge of the reference.
void ExpectLike(const sImage& drawn, const sImage& reference)
{
    ASSERT_EQ(drawn.rgb.size(), reference.rgb.size());
    ASSERT_FALSE(drawn.rgb.empty());
    int close = 0, off_edge = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (Difference(drawn.At(x, y), reference.At(x, y)) <= 3) {
                ++close;
            } else if (!NearEdge(reference, x, y) && off_edge++ == 0) {
                first << "(" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GE(close, width * height * 99 / 100);
    EXPECT_EQ(off_edge, 0) << "first at " << first.str();
}

class GlintSceneFrameTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        m_folder.Enter();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        m_folder.MakeFolder(m_scene);
        for (const char* model : {"cube", "quad"}) {
            const std::string path = m_folder.Path(m_scene + "/" + model + ".tmo");
            ASSERT_EQ(RunSupportScript("make_tmo.py", std::string(model) + " '" + path + "'"), "");
        }
        ASSERT_EQ(RunSupportScript("scene_render.py", "texture '" + m_folder.Path(m_scene + "/checker.iff") + "'"), "");
        KcLWSWriter scene;
        scene.AddObject("Objects\\Cube.lwo", 0, {sLWSKey::Pose(0, 0.05f, 0, 0)});
        scene.AddObject("Objects\\Quad.lwo");
        m_folder.Write(m_scene + "/scene.lws", scene.Text());

        SDL_SetWindowSize(m_window->Handle(), width, height);
        ASSERT_TRUE(Start());
        ASSERT_EQ(m_device->Width(), static_cast<unsigned>(width));
        ASSERT_EQ(m_device->Height(), static_cast<unsigned>(height));
        m_device->SetBackgroundColour(KcColour(0.0f, 0.0f, 0.0f));

        KSetDemoView(m_light);

        KcAvatarLoader loader;
        m_avatar.reset(loader.Load(("lws:/" + m_scene + "/scene").c_str(), false, false, true));
        ASSERT_NE(m_avatar, nullptr);
    }

    void TearDown() override
    {
        m_graph.End();
        if (m_clip.FirstChildNode()) {
            m_clip.RemoveChild(m_avatar.get());
        }
        m_avatar.reset();
        E::Instance().SetClipPlanes(0.1f, 100.0f);
        KcResourceManager::Instance().PurgeUnreferencedResources();
        GlintTest::TearDown();
    }

    // One frame of the graph's roots, with its screenshot and the frame SDL
    // saved of the window.
    void DrawFrame(const std::vector<KiSceneNode*>& roots, sImage& shot, sImage& saved)
    {
        m_graph.End();
        for (KiSceneNode* root : roots) {
            m_graph.Add(root);
        }
        const std::vector<std::filesystem::path> before = SdlFrames();
        const std::string name = "shot000" + std::to_string(m_shots++) + ".bmp";
        Glint().RequestScreenShot();
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        E& engine = E::Instance();
        engine.BeginFrame();
        m_graph.Render();
        engine.EndFrame();
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
        const std::vector<uint8_t> bmp = ReadBytes(m_folder.Path(name));
        EXPECT_EQ(bmp.size(), 921654u);
        shot = FromBmp(bmp);
        const std::vector<std::filesystem::path> after = SdlFrames();
        ASSERT_EQ(after.size(), before.size() + 1);
        saved = FromBmp(ReadBytes(after.back()));
    }

    // The frames SDL saved, in the order it numbered them.
    std::vector<std::filesystem::path> SdlFrames() const
    {
        std::vector<std::filesystem::path> frames = SavedFrames(m_folder.Path());
        std::erase_if(frames, [](const std::filesystem::path& p) { return p.filename().string().starts_with("shot"); });
        return frames;
    }

    sImage Reference(const std::string& plane = "")
    {
        const std::string path = m_folder.Path("reference.ppm");
        EXPECT_EQ(RunSupportScript("scene_render.py", "render '" + path + "' " + plane), "");
        return FromPpm(ReadBytes(path));
    }

    KcTempFolder m_folder;
    // The resource manager remembers where it found a name: each test has a folder name of its own.
    std::string m_scene = "scene" + std::to_string(++m_tests);
    static inline unsigned m_tests = 0;
    std::unique_ptr<KiSceneNode> m_avatar;
    KcLightNode m_light;
    KcClipPlaneNode m_clip;
    KcSceneGraph m_graph;
    unsigned m_shots = 0;
};
}  // namespace

TEST_F(GlintSceneFrameTest, SceneMatchesTheReferenceAndTheSavedFrame)
{
    sImage shot, saved;
    DrawFrame({m_avatar.get(), &m_light}, shot, saved);
    EXPECT_EQ(shot.rgb, saved.rgb);
    ExpectLike(shot, Reference());
}

// The cut keeps the drawn side as it was and clears the other to the background.
TEST_F(GlintSceneFrameTest, ClipPlaneNodeCutsTheSceneAlongItsPlane)
{
    sImage whole, cut, saved;
    DrawFrame({m_avatar.get(), &m_light}, whole, saved);
    const KcClipPlaneNode::tPlane plane(KcClipPlaneNode::tVector(0.6f, 0.8f, 0.0f), 0.02f);
    m_clip.SetPlane(plane);
    m_clip.AddChild(m_avatar.get());
    DrawFrame({&m_clip, &m_light}, cut, saved);
    EXPECT_EQ(cut.rgb, saved.rgb);
    const sImage reference = Reference("0.6,0.8,0,0.02");
    ExpectLike(cut, reference);

    // Where the references with and without the plane agree, the frame did not
    // change; some pixels were cut away.
    const sImage uncut = Reference();
    int changed = 0, changed_where_kept = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool change = Difference(whole.At(x, y), cut.At(x, y)) != 0;
            const bool kept = Difference(uncut.At(x, y), reference.At(x, y)) == 0;
            changed += change;
            changed_where_kept += change && kept && !NearEdge(uncut, x, y) && !NearEdge(reference, x, y);
        }
    }
    EXPECT_EQ(changed_where_kept, 0);
    EXPECT_GT(changed, width * height / 50);
}
