#pragma once

#include "platform/d3d7/Device.h"
#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/DirectDraw.h"
#include "platform/d3d7/Profile.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace layertest
{

// Puts the layer back to the default machine around each test.
class LayerTest : public ::testing::Test
{
protected:
    void SetUp() override { d3d7::Layer::Reset(); }
    void TearDown() override { d3d7::Layer::Reset(); }
};

// A window of SDL's dummy video driver; SDL_VIDEO_DUMMY_SAVE_FRAMES=1 in the
// environment makes SDL write each shown frame as a BMP in the current directory.
struct SdlWindow
{
    SDL_Window* window = nullptr;
    SdlWindow(int width, int height)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, width, height, 0);
        EXPECT_NE(window, nullptr) << SDL_GetError();
    }
    ~SdlWindow()
    {
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// A DirectDraw object of the primary driver, released at the end.
struct Draw
{
    d3d7::DirectDraw* draw = nullptr;
    Draw() { EXPECT_EQ(d3d7::CreateDirectDraw(nullptr, &draw), d3d7::Result::Ok); }
    ~Draw()
    {
        if (draw) {
            draw->Release();
        }
    }
    d3d7::DirectDraw* operator->() const { return draw; }
};

inline d3d7::Ref<d3d7::Surface> MakeSurface(d3d7::DirectDraw* draw, uint32_t caps, uint32_t width, uint32_t height,
                                            const d3d7::PixelFormat* format = nullptr, uint32_t mipMaps = 0)
{
    d3d7::SurfaceDesc desc;
    desc.caps = caps;
    desc.width = width;
    desc.height = height;
    desc.mipMapCount = mipMaps;
    if (format) {
        desc.hasPixelFormat = true;
        desc.pixelFormat = *format;
    }
    d3d7::Surface* surface = nullptr;
    EXPECT_EQ(draw->CreateSurface(desc, &surface), d3d7::Result::Ok);
    return d3d7::Ref<d3d7::Surface>(surface);
}

}
