#pragma once

#include "drivers/glint/GraphicsDeviceD3D.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Model.h"
#include "engine/utils/Statistic.h"
#include "platform/d3d7/Profile.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using Rgb = std::array<uint8_t, 3>;

// The child statistic of that name, or null.
inline KcStatistic* Child(KcStatistic* parent, const std::string& name)
{
    for (unsigned i = 0; parent && i < parent->ChildrenCount(); ++i) {
        if (name == parent->NthChild(i)->Name()) {
            return parent->NthChild(i);
        }
    }
    return nullptr;
}

// The values of the graphics statistics, in their order.
inline std::vector<int> GraphicsValues()
{
    std::vector<int> values;
    KcStatistic* graphics = &KGraphicsStatistics();
    for (unsigned i = 0; i < graphics->ChildrenCount(); ++i) {
        values.push_back(graphics->NthChild(i)->Value());
    }
    return values;
}

// A glint device made by class name over a platform window of 320x240 on SDL's
// dummy driver, on the layer's default profile unless a test installs another
// before binding.
class GlintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_window = KnWindow::Create("glint", 320, 240, false);
        ASSERT_NE(m_window, nullptr);
        d3d7::Layer::Reset();
        ASSERT_TRUE(KiGraphicsDevice::Create("glint.kcGraphicsDeviceD3D"));
        m_device = KiGraphicsDevice::Instance();
    }

    void TearDown() override
    {
        KiGraphicsDevice::Destroy();
        delete m_window;
        d3d7::Layer::Reset();
    }

    kcGraphicsDeviceD3D& Glint() { return *static_cast<kcGraphicsDeviceD3D*>(m_device); }

    KiGraphicsDevice::Driver FirstDriver()
    {
        const KcList<KiGraphicsDevice::Driver> drivers = m_device->Drivers();
        return drivers.Count() ? KcList<KiGraphicsDevice::Driver>::Value(drivers.Head()) : KiGraphicsDevice::Driver();
    }

    // Bound, first driver, windowed (or the given full-screen mode), initialised.
    bool Start(const KiGraphicsDevice::DisplayMode* mode = nullptr)
    {
        if (!m_device->BindToWindow(m_window) || !m_device->SetDriver(FirstDriver())) {
            return false;
        }
        if (!(mode ? m_device->SetDisplayMode(*mode) : m_device->SetWindowed())) {
            return false;
        }
        return m_device->Initialise();
    }

    void SetProperty(const char* name, const KcValue& value)
    {
        m_device->DynamicClass()->SetProperty(name, value);
        m_device->OnPropertiesChanged();
    }
    KcValue Property(const char* name) { return m_device->DynamicClass()->Property(name); }

    // The back buffer's pixel at (x, y).
    Rgb Pixel(int x, int y)
    {
        std::vector<uint8_t> rgb;
        Glint().BackBuffer()->ReadRgb(&rgb);
        const size_t at = (static_cast<size_t>(y) * m_device->Width() + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    KnWindow* m_window = nullptr;
    KiGraphicsDevice* m_device = nullptr;
};
