/*
 * Stands in for a real graphics device so the engine can run with no window or graphics hardware.
 * Setup and frame calls report success, queries give fixed answers, and creation calls return
 * null. State and drawing calls only raise public counters, which a test or benchmark reads
 * directly. Nothing here resets the counters, so measuring one stretch of work means comparing
 * values before and after it.
 */
#pragma once

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"

// One program includes this once.
namespace
{
typedef KcGraphicsEngine E;

// A device that takes every call and does nothing, so that only the engine's
// own work is measured or counted; it tallies what it was given, so that no
// call can be left out as unused.
class KcNullGraphicsDevice : public KiGraphicsDevice
{
    KM_DECLARE_CLASS(KcNullGraphicsDevice);

public:
    void SetMinimumDisplayMode(const DisplayMode&) override {}
    void SetMaximumDisplayMode(const DisplayMode&) override {}
    KcList<Driver> Drivers() override { return KcList<Driver>(); }
    bool SetDriver(const Driver&) override { return true; }
    // Success is reported but the mode is not kept: Width, Height and BitDepth go on answering
    // 1024, 768 and 32.
    bool SetDisplayMode(const DisplayMode&) override { return true; }
    bool SetWindowed() override { return true; }
    KcString CurrentDriverName() override { return KcString(""); }
    Driver CurrentDriver() override { return Driver(); }
    unsigned Width() override { return 1024; }
    unsigned Height() override { return 768; }
    unsigned BitDepth() override { return 32; }
    bool BindToWindow(tWindowHandle) override { return true; }
    bool UnbindFromWindow() override { return true; }
    // True from the start and also after UnbindFromWindow, as IsInitialised is after Terminate;
    // neither follows the calls made.
    bool IsBound() override { return true; }
    tWindowHandle Window() override { return nullptr; }
    bool Initialise() override { return true; }
    bool Terminate() override { return true; }
    bool IsInitialised() override { return true; }
    bool Suspend() override { return true; }
    bool Restore() override { return true; }
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    bool OnWindowMoved() override { return true; }
    bool FlipToGDISurface() override { return true; }
    void SetBackgroundColour(const KcColour&) override {}
    // Code run on this device must cope with null here, and likewise for shaders, texture images
    // and captured primitives.
    KiSurface* CreateSurface() override { return nullptr; }
    KiShader* CreateShader() override { return nullptr; }
    KiTextureImage* CreateTextureImage(const KcString&, const KcString&, E::eTextureType, E::eTextureQuality,
                                       bool) override
    {
        return nullptr;
    }
    unsigned MaxActiveLights() override { return 8; }
    // Holds the size of the latest light list rather than a running total, unlike the other
    // counters, and does not count as a state call.
    void SetLights(const KcCompactArray<E::sLight>& lights) override { m_lights = lights.Count(); }
    void SetTransform(unsigned, const E::tMatrix&) override { ++m_state_calls; }
    void SetViewport(const E::sViewport&, bool) override { ++m_state_calls; }
    void SetAddressPixels(bool) override { ++m_state_calls; }
    void SetCull(E::eCull) override { ++m_state_calls; }
    void SetBlend(E::eBlend) override { ++m_state_calls; }
    void SetZTest(E::eZTest) override { ++m_state_calls; }
    void SetZWrite(bool) override { ++m_state_calls; }
    void SetUseTextureAlpha(bool) override { ++m_state_calls; }
    void SetTextureImage(KiTextureImage*) override { ++m_state_calls; }
    void SetTextureAddress(E::eTextureAddress, E::eTextureAddress) override { ++m_state_calls; }
    void SetTextureFilter(E::eTextureFilter) override { ++m_state_calls; }
    void ResetSceneState() override { ++m_state_calls; }
    void EnableFog(bool) override { ++m_state_calls; }
    // Stays false even after EnableFog(true), which is only counted.
    bool FogEnabled() override { return false; }
    void SetFogParameters(const E::sFogParameters&) override { ++m_state_calls; }
    void DrawImmediate(E::ePrimitiveType, const KcArray<E::sVertex>& vertices) override
    {
        ++m_draws;
        // Draws of 3 and 6 vertices leave m_draws at 2 and m_vertices at 9.
        m_vertices += vertices.Count();
    }
    KiPrimitive* Capture(E::ePrimitiveType, const KcArray<E::sVertex>&) override { return nullptr; }
    unsigned RenderSurfaces(KiSurface**, unsigned count) override
    {
        m_surfaces += count;
        // Returns the full count without reading the surface array.
        return count;
    }
    // Leaves no trace in the counters, so primitives drawn this way do not show in m_draws.
    unsigned RenderPrimitive(KiPrimitive&) override { return 0; }
    void SetPointFill() override { ++m_state_calls; }
    void SetSolidFill() override { ++m_state_calls; }
    void SetWireframeFill() override { ++m_state_calls; }
    bool SupportsCapability(unsigned) override { return false; }

    // State calls received, so that a benchmark can show it sent none.
    unsigned m_state_calls = 0;
    unsigned m_lights = 0;
    unsigned long m_vertices = 0;
    unsigned long m_draws = 0;
    unsigned long m_surfaces = 0;
};

// This defines the class wherever the header is included, so a second source including it would
// define the same name again.
KM_DEFINE_CLASS(KcNullGraphicsDevice, KiGraphicsDevice);
}  // namespace
