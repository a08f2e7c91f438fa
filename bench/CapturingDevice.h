/*
 * Wraps the glint device so that each call reaches it unchanged, while draws made between
 * StartCapture and StopCapture are also copied into one flat triangle list. DrawImmediate is the
 * sole source of that list: it expands lists, strips and fans through Keep before forwarding the
 * draw. SetTextureImage notes the bound image whether or not a capture runs, and Keep charges the
 * vertices it adds to that image, from which MostUsedImage picks. Check Ok after construction,
 * before any forwarded call, and read the results after StopCapture, since they last until the
 * next StartCapture.
 */
#pragma once

// The game's own graphics device, glint, behind a device that passes every
// call on and, while asked to, keeps the triangles drawn, so that a benchmark
// can draw exactly what a frame sent as one list.
#include "engine/render/GraphicsDevice.h"
#include "engine/utils/PluginFactory.h"

#include <map>
#include <vector>

// One program includes this once.
namespace
{
class KcCapturingDevice : public KiGraphicsDevice
{
    KM_DECLARE_CLASS(KcCapturingDevice);
    typedef KcGraphicsEngine E;

public:
    // The device comes from this object's own factory, so the destructor hands it back to that
    // factory. The cast has no run-time check and relies on the class asked for in the same call.
    KcCapturingDevice()
        : m_inner(static_cast<KiGraphicsDevice*>(
              m_factory.CreateDevice("KiGraphicsDevice", "glint.kcGraphicsDeviceD3D", KiGraphicsDevice::StaticClass())))
    {}
    ~KcCapturingDevice() override { m_factory.Destroy(m_inner); }

    // The forwards below use m_inner without testing it, so a false result here rules out calling
    // them.
    bool Ok() const { return m_inner != nullptr; }

    // Keeps what is drawn from now until StopCapture: each draw's triangles
    // as a list, and the image most of their vertices were drawn with.
    void StartCapture()
    {
        // Only the triangles and the image counts start afresh. The bound image is kept, because a
        // frame may draw with an image set before the capture began, and m_uncaptured goes on
        // counting across captures.
        m_triangles.clear();
        m_vertices_by_image.clear();
        m_capturing = true;
    }
    void StopCapture() { m_capturing = false; }
    const std::vector<E::sVertex>& Triangles() const { return m_triangles; }
    // Counts are of vertices after expansion to a list, so a strip of 4 weighs 6. Null comes back
    // when nothing was kept, and also when the largest share was drawn with no image set.
    KiTextureImage* MostUsedImage() const
    {
        KiTextureImage* most = nullptr;
        std::size_t count = 0;
        for (const auto& [image, vertices] : m_vertices_by_image) {
            // The strict comparison lets the first entry in the map's pointer order win a tie, and
            // an image whose draws were too short to form a triangle, with a count of 0, is never
            // chosen.
            if (vertices > count) {
                most = image;
                count = vertices;
            }
        }
        return most;
    }
    // Primitives of other kinds than triangles, which the reference cannot draw.
    unsigned Uncaptured() const { return m_uncaptured; }

    // The overrides from here to SupportsCapability forward and do nothing else, except
    // SetTextureImage and DrawImmediate. Images are created by the inner device and passed through
    // unwrapped, so the pointers counted here are the ones it knows.
    void SetMinimumDisplayMode(const DisplayMode& mode) override { m_inner->SetMinimumDisplayMode(mode); }
    void SetMaximumDisplayMode(const DisplayMode& mode) override { m_inner->SetMaximumDisplayMode(mode); }
    KcList<Driver> Drivers() override { return m_inner->Drivers(); }
    bool SetDriver(const Driver& driver) override { return m_inner->SetDriver(driver); }
    bool SetDisplayMode(const DisplayMode& mode) override { return m_inner->SetDisplayMode(mode); }
    bool SetWindowed() override { return m_inner->SetWindowed(); }
    KcString CurrentDriverName() override { return m_inner->CurrentDriverName(); }
    Driver CurrentDriver() override { return m_inner->CurrentDriver(); }
    unsigned Width() override { return m_inner->Width(); }
    unsigned Height() override { return m_inner->Height(); }
    unsigned BitDepth() override { return m_inner->BitDepth(); }
    bool BindToWindow(tWindowHandle window) override { return m_inner->BindToWindow(window); }
    bool UnbindFromWindow() override { return m_inner->UnbindFromWindow(); }
    bool IsBound() override { return m_inner->IsBound(); }
    tWindowHandle Window() override { return m_inner->Window(); }
    bool Initialise() override { return m_inner->Initialise(); }
    bool Terminate() override { return m_inner->Terminate(); }
    bool IsInitialised() override { return m_inner->IsInitialised(); }
    bool Suspend() override { return m_inner->Suspend(); }
    bool Restore() override { return m_inner->Restore(); }
    bool BeginFrame() override { return m_inner->BeginFrame(); }
    bool EndFrame() override { return m_inner->EndFrame(); }
    bool OnWindowMoved() override { return m_inner->OnWindowMoved(); }
    bool FlipToGDISurface() override { return m_inner->FlipToGDISurface(); }
    void SetBackgroundColour(const KcColour& colour) override { m_inner->SetBackgroundColour(colour); }
    KiSurface* CreateSurface() override { return m_inner->CreateSurface(); }
    KiShader* CreateShader() override { return m_inner->CreateShader(); }
    KiTextureImage* CreateTextureImage(const KcString& name, const KcString& alpha_name, E::eTextureType type,
                                       E::eTextureQuality quality, bool mipmap) override
    {
        return m_inner->CreateTextureImage(name, alpha_name, type, quality, mipmap);
    }
    unsigned MaxActiveLights() override { return m_inner->MaxActiveLights(); }
    void SetLights(const KcCompactArray<E::sLight>& lights) override { m_inner->SetLights(lights); }
    void SetTransform(unsigned kind, const E::tMatrix& matrix) override { m_inner->SetTransform(kind, matrix); }
    void SetViewport(const E::sViewport& viewport, bool clear_depth) override
    {
        m_inner->SetViewport(viewport, clear_depth);
    }
    void SetAddressPixels(bool address_pixels) override { m_inner->SetAddressPixels(address_pixels); }
    void SetCull(E::eCull cull) override { m_inner->SetCull(cull); }
    void SetBlend(E::eBlend blend) override { m_inner->SetBlend(blend); }
    void SetZTest(E::eZTest test) override { m_inner->SetZTest(test); }
    void SetZWrite(bool write) override { m_inner->SetZWrite(write); }
    void SetUseTextureAlpha(bool use) override { m_inner->SetUseTextureAlpha(use); }
    void SetTextureImage(KiTextureImage* image) override
    {
        // Recorded outside captures too, otherwise the first draws of a capture could be charged
        // to an image that is no longer bound.
        m_image = image;
        m_inner->SetTextureImage(image);
    }
    void SetTextureAddress(E::eTextureAddress u, E::eTextureAddress v) override { m_inner->SetTextureAddress(u, v); }
    void SetTextureFilter(E::eTextureFilter filter) override { m_inner->SetTextureFilter(filter); }
    void ResetSceneState() override { m_inner->ResetSceneState(); }
    void EnableFog(bool enable) override { m_inner->EnableFog(enable); }
    bool FogEnabled() override { return m_inner->FogEnabled(); }
    void SetFogParameters(const E::sFogParameters& fog) override { m_inner->SetFogParameters(fog); }
    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override
    {
        if (m_capturing) {
            Keep(type, vertices);
        }
        m_inner->DrawImmediate(type, vertices);
    }
    // This is the interface's own Capture, which makes a primitive; it is unrelated to
    // StartCapture and adds nothing to the triangle list.
    KiPrimitive* Capture(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override
    {
        return m_inner->Capture(type, vertices);
    }
    unsigned RenderSurfaces(KiSurface** surfaces, unsigned count) override
    {
        return m_inner->RenderSurfaces(surfaces, count);
    }
    unsigned RenderPrimitive(KiPrimitive& primitive) override { return m_inner->RenderPrimitive(primitive); }
    void SetPointFill() override { m_inner->SetPointFill(); }
    void SetSolidFill() override { m_inner->SetSolidFill(); }
    void SetWireframeFill() override { m_inner->SetWireframeFill(); }
    bool SupportsCapability(unsigned capability) override { return m_inner->SupportsCapability(capability); }

private:
    // The same triangles, corners in the same order, as a list.
    void Keep(E::ePrimitiveType type, const KcArray<E::sVertex>& v)
    {
        const unsigned n = v.Count();
        // The size before expansion gives, by subtraction at the end, how many vertices this draw
        // added, whatever its kind.
        const std::size_t before = m_triangles.size();
        switch (type) {
        case E::PT_TriangleList:
            // Leftover vertices that make no whole triangle are dropped, so 7 vertices give 6 and
            // 2 give none. A partial triangle would shift the corners of everything appended after
            // it.
            for (unsigned i = 0; i < n - n % 3; ++i) {
                m_triangles.push_back(v[i]);
            }
            break;
        case E::PT_TriangleStrip:
            // Written as i + 3 <= n because n is unsigned and n - 2 would wrap round for a draw of
            // fewer than two vertices.
            for (unsigned i = 0; i + 3 <= n; ++i) {
                // Each triangle of a strip winds the opposite way to the one before, so the odd
                // ones swap their first two corners to keep one facing. Five vertices give
                // (0,1,2), (2,1,3) and (2,3,4).
                const bool odd = (i % 2) != 0;
                m_triangles.insert(m_triangles.end(), {v[odd ? i + 1 : i], v[odd ? i : i + 1], v[i + 2]});
            }
            break;
        case E::PT_TriangleFan:
            // Every triangle shares vertex 0, so five vertices give (0,1,2), (0,2,3) and (0,3,4).
            for (unsigned i = 1; i + 2 <= n; ++i) {
                m_triangles.insert(m_triangles.end(), {v[0], v[i], v[i + 1]});
            }
            break;
        // Returns before the image count is touched, so an unsupported kind leaves both results as
        // they were.
        default: ++m_uncaptured; return;
        }
        // A first use of an image creates its entry at zero. Draws made before any SetTextureImage
        // are counted under the null key.
        m_vertices_by_image[m_image] += m_triangles.size() - before;
    }

    // Must stay declared before m_inner: members are built in this order, and the constructor
    // calls the factory to initialise m_inner.
    KcPluginFactory m_factory;
    KiGraphicsDevice* m_inner;
    KiTextureImage* m_image = nullptr;
    bool m_capturing = false;
    std::vector<E::sVertex> m_triangles;
    std::map<KiTextureImage*, std::size_t> m_vertices_by_image;
    unsigned m_uncaptured = 0;
};

KM_DEFINE_CLASS(KcCapturingDevice, KiGraphicsDevice);
}  // namespace
