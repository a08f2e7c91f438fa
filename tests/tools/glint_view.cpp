// glint_view SCENE.lws: shows a LightWave scene drawn by the scene graph
// through the glint plug-in in a 640 x 480 window until the window is closed.
// The scene's folder is the resource root; the camera and the light are the
// scene demo screen's.
#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Quaternion.h"
#include "platform/window/Window.h"
#include "support/DemoView.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using E = KcGraphicsEngine;

bool StartDevice(KnWindow& window)
{
    if (!KiGraphicsDevice::Create("glint.kcGraphicsDeviceD3D")) {
        return false;
    }
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const KcList<KiGraphicsDevice::Driver> drivers = device->Drivers();
    return drivers.Count() && device->BindToWindow(&window) &&
           device->SetDriver(KcList<KiGraphicsDevice::Driver>::Value(drivers.Head())) && device->SetWindowed() &&
           device->Initialise();
}

// A new client size makes the device rebuild its buffers.
void OnWindowEvent(KnWindow::eWindowEvent event, void*)
{
    if (event == KnWindow::window_moved && KiGraphicsDevice::Instance()) {
        KiGraphicsDevice::Instance()->OnWindowMoved();
        E::Instance().SetViewportToWindow();
    }
}

int View(KnWindow& window, const std::filesystem::path& scene)
{
    KcResourceManager::Instance().AddSearchPath(scene.parent_path().string().c_str());
    E& engine = E::Instance();
    KcLightNode light;
    KSetDemoView(light);
    KcAvatarLoader loader;
    std::unique_ptr<KiSceneNode> avatar(loader.Load(("lws:/" + scene.stem().string()).c_str(), false, false, true));
    if (!avatar) {
        std::fprintf(stderr, "glint_view: cannot load %s\n", scene.string().c_str());
        return 1;
    }
    KcSceneGraph graph;
    graph.Add(avatar.get());
    graph.Add(&light);
    window.SetWindowCallback(OnWindowEvent, nullptr);
    while (window.Pump()) {
        engine.BeginFrame();
        graph.Render();
        engine.EndFrame();
    }
    graph.End();
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glint_view SCENE.lws\n");
        return 2;
    }
    const std::filesystem::path scene = std::filesystem::absolute(argv[1]);
    std::unique_ptr<KnWindow> window(KnWindow::Create("glint_view", 640, 480, false));
    if (!window || !StartDevice(*window)) {
        std::fprintf(stderr, "glint_view: no window or graphics device\n");
        KiGraphicsDevice::Destroy();
        return 1;
    }
    const int result = View(*window, scene);
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KiGraphicsDevice::Destroy();
    return result;
}
