/*
 * Draws nothing: each command is appended as text to a call list, and the state a later query or
 * draw depends on is kept beside it. Life-cycle calls also go to the shared call log, which can
 * order binding and initialising to fail. Set-up runs in a fixed order: BindToWindow builds the
 * driver list, SetDriver picks from it, SetDisplayMode or SetWindowed picks the output, and
 * Initialise fixes the frame buffer size. Draws made through DrawImmediate and RenderSurfaces are
 * kept as records until Forget clears them.
 */
#include "support/RecordingGraphicsDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "support/CallLog.h"

KM_DEFINE_CLASS(KcRecordingGraphicsDevice, KiGraphicsDevice);

namespace
{
// Index into m_transforms: local-to-world is 0, world-to-camera is 1 and any other kind is 2.
// Unlisted kinds therefore share the last slot, and the index never leaves the array of three.
unsigned TransformSlot(unsigned kind)
{
    return kind == KiGraphicsDevice::T_LocalToWorld ? 0 : (kind == KiGraphicsDevice::T_WorldToCamera ? 1 : 2);
}

std::string ModeText(const KiGraphicsDevice::DisplayMode& mode)
{
    return std::to_string(mode.m_width) + "x" + std::to_string(mode.m_height) + "x" + std::to_string(mode.m_bit_depth);
}

// Only an equal mode counts, not a near one; a driver with an empty mode list offers nothing.
bool Offers(const KiGraphicsDevice::Driver& driver, const KiGraphicsDevice::DisplayMode& mode)
{
    KcListIterator<KiGraphicsDevice::DisplayMode> i(driver.m_modes);
    for (i.First(); !i.IsDone(); i.Next()) {
        if (i.Current() == mode) {
            return true;
        }
    }
    return false;
}
}  // namespace

KcRecordingGraphicsDevice::KcRecordingGraphicsDevice() : m_available(DriversOfNewDevices())
{
    KcCallLog::Add("graphics.Create");
}

KcRecordingGraphicsDevice::~KcRecordingGraphicsDevice()
{
    KcCallLog::Add("graphics.Destroy");
}

// One list for the whole process, built on the first call, so it can be used at any point of
// start-up. A device takes it in its constructor.
KcList<KiGraphicsDevice::Driver>& KcRecordingGraphicsDevice::DriversOfNewDevices()
{
    static KcList<Driver> drivers;
    return drivers;
}

// The call enters both logs before the failure is looked up, so a call made to fail is still
// recorded. Only BindToWindow and Initialise act on the result; the other life-cycle calls ignore
// it.
bool KcRecordingGraphicsDevice::RecordLifeCycle(const std::string& call)
{
    Record(call);
    KcCallLog::Add("graphics." + call);
    return !KcCallLog::Fails("graphics." + call);
}

KcRecordingGraphicsDevice* KcRecordingGraphicsDevice::Create(unsigned width, unsigned height)
{
    // The base class creates the device from its class name and makes it the current instance,
    // which is why the cast below can be static.
    if (!KiGraphicsDevice::Create(StaticClassName())) {
        return nullptr;
    }
    auto* device = static_cast<KcRecordingGraphicsDevice*>(Instance());
    // Gives the device a size without binding or initialising, enough for tests that only draw. A
    // later Initialise replaces it with the mode's or the window's size.
    device->m_width = width;
    device->m_height = height;
    device->SetWindowSize(width, height);
    return device;
}

void KcRecordingGraphicsDevice::SetWindowSize(unsigned width, unsigned height)
{
    m_window_width = width;
    m_window_height = height;
}

void KcRecordingGraphicsDevice::Record(const std::string& call)
{
    m_calls.push_back(call);
}

// Signals the error code and returns false, so a caller can report and leave in one statement.
bool KcRecordingGraphicsDevice::Fail(unsigned code)
{
    KDebugSignalError(code);
    return false;
}

// Walks the list to position m_selected; the value -1 matches no position and gives null. The
// pointer leads into m_drivers, so don't keep it across BindToWindow or UnbindFromWindow, which
// empty that list.
const KiGraphicsDevice::Driver* KcRecordingGraphicsDevice::Selected() const
{
    KcListIterator<Driver> i(m_drivers);
    int index = 0;
    for (i.First(); !i.IsDone(); i.Next(), ++index) {
        if (index == m_selected) {
            return &i.Current();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- drivers and modes

void KcRecordingGraphicsDevice::SetMinimumDisplayMode(const DisplayMode& mode)
{
    // Takes effect at the next BindToWindow; the modes of drivers already bound are not filtered
    // again.
    m_minimum = mode;
    Record("SetMinimumDisplayMode " + ModeText(mode));
}

void KcRecordingGraphicsDevice::SetMaximumDisplayMode(const DisplayMode& mode)
{
    m_maximum = mode;
    Record("SetMaximumDisplayMode " + ModeText(mode));
}

KcList<KiGraphicsDevice::Driver> KcRecordingGraphicsDevice::Drivers()
{
    if (!IsBound()) {
        Fail(E_NotBound);
        return KcList<Driver>();
    }
    return m_drivers;
}

bool KcRecordingGraphicsDevice::SetDriver(const Driver& driver)
{
    // Recorded before any check, so refused calls appear in the list too.
    Record("SetDriver " + std::string(driver.m_name.CString()));
    if (!IsBound()) {
        return Fail(E_NotBound);
    }
    KcListIterator<Driver> i(m_drivers);
    int index = 0;
    for (i.First(); !i.IsDone(); i.Next(), ++index) {
        if (i.Current() == driver) {
            // The full-screen mode was checked against the previous driver's modes, so a change of
            // driver drops it and Initialise then reports no display mode until one is set.
            // Choosing the same driver again keeps the mode.
            if (index != m_selected) {
                m_full_screen = false;
            }
            m_selected = index;
            return true;
        }
    }
    return Fail(E_UnknownDriver);
}

bool KcRecordingGraphicsDevice::SetDisplayMode(const DisplayMode& mode)
{
    Record("SetDisplayMode " + ModeText(mode));
    if (!IsBound()) {
        return Fail(E_NotBound);
    }
    const Driver* driver = Selected();
    if (!driver) {
        return Fail(E_NoDriver);
    }
    // The mode must be one that survived the minimum filter in BindToWindow, since the selected
    // driver comes from that filtered list.
    if (!Offers(*driver, mode)) {
        return Fail(E_UnknownDisplayMode);
    }
    m_mode = mode;
    // Full screen and windowed exclude each other: this method and SetWindowed each set one flag
    // and clear the other.
    m_full_screen = true;
    m_windowed = false;
    return true;
}

bool KcRecordingGraphicsDevice::SetWindowed()
{
    Record("SetWindowed");
    // An unbound device has no selected driver, so it is refused here too. Unlike SetDisplayMode,
    // a refusal returns false without signalling an error.
    const Driver* driver = Selected();
    if (!driver || !driver->m_window_capable) {
        return false;
    }
    m_windowed = true;
    m_full_screen = false;
    return true;
}

KcString KcRecordingGraphicsDevice::CurrentDriverName()
{
    const Driver* driver = Selected();
    return driver ? driver->m_name : KcString("");
}

KiGraphicsDevice::Driver KcRecordingGraphicsDevice::CurrentDriver()
{
    const Driver* driver = Selected();
    return driver ? *driver : Driver();
}

bool KcRecordingGraphicsDevice::BindToWindow(tWindowHandle window)
{
    // Asked first so that even a refused call is logged, but acted on only after the check for a
    // device that is already bound.
    const bool failing = !RecordLifeCycle("BindToWindow");
    if (IsBound()) {
        return Fail(E_AlreadyBound);
    }
    if (!window || failing) {
        return false;
    }
    // The list is rebuilt from m_available on each bind, so drivers set while bound are seen only
    // after unbinding and binding again.
    m_drivers.RemoveAll();
    KcListIterator<Driver> i(m_available);
    for (i.First(); !i.IsDone(); i.Next()) {
        Driver usable = i.Current();
        // The driver's other fields are kept and only its modes are refilled. A mode equal to the
        // minimum is not below it and stays: with the default minimum, 320x200x16 is kept.
        usable.m_modes.RemoveAll();
        KcListIterator<DisplayMode> mode(i.Current().m_modes);
        for (mode.First(); !mode.IsDone(); mode.Next()) {
            if (!(mode.Current() < m_minimum)) {
                usable.m_modes.AddTail(mode.Current());
            }
        }
        m_drivers.AddTail(usable);
    }
    // A driver stays in the list even when all its modes were filtered out, so this fails only
    // when no drivers were available at all.
    if (m_drivers.Count() == 0) {
        return false;
    }
    // Set last because IsBound tests this pointer: a bind that fails on the way leaves the device
    // unbound.
    m_p_window = window;
    return true;
}

bool KcRecordingGraphicsDevice::UnbindFromWindow()
{
    RecordLifeCycle("UnbindFromWindow");
    if (!IsBound()) {
        return Fail(E_NotBound);
    }
    // Must come before the window is cleared, since Terminate refuses an unbound device. It also
    // adds its own entry to both logs, after the one for UnbindFromWindow.
    if (m_initialised) {
        Terminate();
    }
    m_drivers.RemoveAll();
    // The index would mean nothing in a rebuilt list, so after the next bind the driver and the
    // mode or window must be chosen again.
    m_selected = -1;
    m_full_screen = m_windowed = false;
    m_p_window = nullptr;
    return true;
}

bool KcRecordingGraphicsDevice::Initialise()
{
    // Logged first, but state errors come before an ordered failure: a device that is unbound,
    // already initialised, or without driver or mode signals its error, while an ordered failure
    // returns false silently.
    const bool failing = !RecordLifeCycle("Initialise");
    if (!IsBound()) {
        return Fail(E_NotBound);
    }
    if (m_initialised) {
        return Fail(E_AlreadyInitialised);
    }
    if (!Selected()) {
        return Fail(E_NoDriver);
    }
    if (!m_full_screen && !m_windowed) {
        return Fail(E_NoDisplayMode);
    }
    // The second lookup names the mode and is made only in full screen, so a test can refuse one
    // mode and still let another mode or a window succeed.
    if (failing || (m_full_screen && KcCallLog::Fails("graphics.Initialise " + ModeText(m_mode)))) {
        return false;
    }
    // A window's frame buffer is its client area, never empty even while the
    // window is minimised.
    m_width = m_full_screen ? m_mode.m_width : std::max(m_window_width, 1u);
    // A client area of 640 by 0 gives a frame buffer of 640 by 1.
    m_height = m_full_screen ? m_mode.m_height : std::max(m_window_height, 1u);
    m_initialised = true;
    return true;
}

bool KcRecordingGraphicsDevice::Terminate()
{
    RecordLifeCycle("Terminate");
    if (!IsBound()) {
        return Fail(E_NotBound);
    }
    if (!m_initialised) {
        return Fail(E_NotInitialised);
    }
    // The window, driver and mode stay chosen, so Initialise can follow directly. A frame still
    // open is dropped, and the next BeginFrame succeeds.
    m_initialised = false;
    m_in_frame = false;
    return true;
}

bool KcRecordingGraphicsDevice::Suspend()
{
    RecordLifeCycle("Suspend");
    m_lost = m_initialised;
    return true;
}

bool KcRecordingGraphicsDevice::Restore()
{
    RecordLifeCycle("Restore");
    m_lost = false;
    return true;
}

// ---------------------------------------------------------------- frames

bool KcRecordingGraphicsDevice::BeginFrame()
{
    Record("BeginFrame");
    // A second BeginFrame is refused and leaves the first frame open.
    if (m_in_frame) {
        return false;
    }
    m_in_frame = true;
    return true;
}

bool KcRecordingGraphicsDevice::EndFrame()
{
    Record("EndFrame");
    // The flag is cleared either way; the result tells whether there was a frame to end, so a
    // second EndFrame in a row returns false.
    const bool was_in_frame = m_in_frame;
    m_in_frame = false;
    return was_in_frame;
}

bool KcRecordingGraphicsDevice::OnWindowMoved()
{
    RecordLifeCycle("OnWindowMoved");
    return true;
}

bool KcRecordingGraphicsDevice::FlipToGDISurface()
{
    Record("FlipToGDISurface");
    return true;
}

void KcRecordingGraphicsDevice::SetBackgroundColour(const KcColour& colour)
{
    Record("SetBackgroundColour " + std::to_string(colour.r) + " " + std::to_string(colour.g) + " " +
           std::to_string(colour.b));
}

// ---------------------------------------------------------------- resources

KiSurface* KcRecordingGraphicsDevice::CreateSurface()
{
    Record("CreateSurface");
    return new KcRecordingSurface;
}

KiShader* KcRecordingGraphicsDevice::CreateShader()
{
    Record("CreateShader");
    return new KcRecordingShader;
}

KiTextureImage* KcRecordingGraphicsDevice::CreateTextureImage(const KcString& name, const KcString& alpha_name,
                                                              E::eTextureType type, E::eTextureQuality quality,
                                                              bool mipmaps)
{
    Record("CreateTextureImage " + std::string(name.CString()) + " \"" + alpha_name.CString() + "\" " +
           std::to_string(type) + " " + std::to_string(quality) + " " + std::to_string(mipmaps));
    // Only the name decides what is loaded; the alpha name, type, quality and mipmap flag are just
    // recorded. The result is null when the resource is not a texture image.
    return dynamic_cast<KiTextureImage*>(KcResourceManager::Instance().Load(name));
}

// ---------------------------------------------------------------- state

void KcRecordingGraphicsDevice::SetLights(const KcCompactArray<E::sLight>& lights)
{
    // Slots past the given lights are switched off but keep their old record. With 8 slots, 3
    // lights turn on slots 0 to 2 and turn off 3 to 7; of 10 lights the first 8 are taken, though
    // the call is recorded with 10.
    for (unsigned i = 0; i < m_lights.size(); ++i) {
        m_lights[i].m_enabled = i < lights.Count();
        if (m_lights[i].m_enabled) {
            m_lights[i].m_light = lights[i];
        }
    }
    Record("SetLights " + std::to_string(lights.Count()));
}

void KcRecordingGraphicsDevice::SetTransform(unsigned kind, const E::tMatrix& matrix)
{
    m_transforms[TransformSlot(kind)] = matrix;
    Record("SetTransform " + std::to_string(kind));
}

void KcRecordingGraphicsDevice::SetViewport(const E::sViewport& viewport, bool clear_depth)
{
    m_viewport = viewport;
    Record("SetViewport " + std::to_string(viewport.m_x) + " " + std::to_string(viewport.m_y) + " " +
           std::to_string(viewport.m_width) + " " + std::to_string(viewport.m_height) + " " +
           std::to_string(clear_depth));
}

void KcRecordingGraphicsDevice::SetAddressPixels(bool address_pixels)
{
    Record("SetAddressPixels " + std::to_string(address_pixels));
}

void KcRecordingGraphicsDevice::SetCull(E::eCull cull)
{
    Record("SetCull " + std::to_string(cull));
}

void KcRecordingGraphicsDevice::SetBlend(E::eBlend blend)
{
    m_blend = blend;
    Record("SetBlend " + std::to_string(blend));
}

void KcRecordingGraphicsDevice::SetZTest(E::eZTest test)
{
    Record("SetZTest " + std::to_string(test));
}

void KcRecordingGraphicsDevice::SetZWrite(bool write)
{
    Record("SetZWrite " + std::to_string(write));
}

void KcRecordingGraphicsDevice::SetUseTextureAlpha(bool use)
{
    Record("SetUseTextureAlpha " + std::to_string(use));
}

void KcRecordingGraphicsDevice::SetTextureImage(KiTextureImage* image)
{
    // Later primitives copy this name, with empty meaning no texture, while the recorded call
    // spells out null.
    m_texture = image ? image->Name().CString() : "";
    Record("SetTextureImage " + (image ? m_texture : std::string("null")));
}

void KcRecordingGraphicsDevice::SetTextureAddress(E::eTextureAddress u, E::eTextureAddress v)
{
    Record("SetTextureAddress " + std::to_string(u) + " " + std::to_string(v));
}

void KcRecordingGraphicsDevice::SetTextureFilter(E::eTextureFilter filter)
{
    Record("SetTextureFilter " + std::to_string(filter));
}

void KcRecordingGraphicsDevice::ResetSceneState()
{
    // The plain set-up has no texture bound.
    m_texture.clear();
    Record("ResetSceneState");
}

void KcRecordingGraphicsDevice::EnableFog(bool enable)
{
    m_fog = enable;
    Record("EnableFog " + std::to_string(enable));
}

void KcRecordingGraphicsDevice::SetFogParameters(const E::sFogParameters& fog)
{
    Record("SetFogParameters " + std::to_string(fog.m_start) + " " + std::to_string(fog.m_end));
}

void KcRecordingGraphicsDevice::SetPointFill()
{
    Record("SetPointFill");
}

void KcRecordingGraphicsDevice::SetSolidFill()
{
    Record("SetSolidFill");
}

void KcRecordingGraphicsDevice::SetWireframeFill()
{
    Record("SetWireframeFill");
}

bool KcRecordingGraphicsDevice::SupportsCapability(unsigned capability)
{
    // Any other capability is answered with false, whatever the bump mapping setting.
    return capability == CAP_BumpMappedLayers && m_bump_mapping;
}

// ---------------------------------------------------------------- drawing

void KcRecordingGraphicsDevice::DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices)
{
    // Blend mode, texture name and fog are copied along with the vertices, so later state changes
    // don't alter a primitive already recorded.
    sPrimitive primitive{type, {}, m_blend, m_texture, m_fog};
    for (unsigned i = 0; i < vertices.Count(); ++i) {
        primitive.m_vertices.push_back(vertices[i]);
    }
    m_primitives.push_back(primitive);
    Record("DrawImmediate " + std::to_string(type) + " " + std::to_string(vertices.Count()));
}

KiPrimitive* KcRecordingGraphicsDevice::Capture(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices)
{
    Record("Capture " + std::to_string(type) + " " + std::to_string(vertices.Count()));
    // The new primitive holds its own copy of the vertices. It is not added to m_primitives, which
    // only DrawImmediate fills.
    return new KcRecordingPrimitive(type, vertices);
}

unsigned KcRecordingGraphicsDevice::RenderSurfaces(KiSurface** surfaces, unsigned count)
{
    unsigned triangles = 0;
    for (unsigned i = 0; i < count; ++i) {
        auto* surface = dynamic_cast<KcRecordingSurface*>(surfaces[i]);
        // A global shader replaces each surface's own, and lets a surface without a shader be
        // drawn.
        KiShader* shader =
            KiSurface::GlobalShader() ? KiSurface::GlobalShader() : (surface ? surface->Shader() : nullptr);
        // Skipped surfaces leave no draw record and add no triangles: those of another class,
        // without a shader, without triangles, or with an opacity of practically zero.
        if (!surface || !shader || surface->Triangles() == 0 || std::fabs(shader->Opacity()) < 1e-6f) {
            continue;
        }
        // Called for its effect: pending morph weights are blended now, as part of the draw.
        surface->Vertices();
        if (auto* recording = dynamic_cast<KcRecordingShader*>(shader)) {
            recording->Validated();
        }
        // Plain pointers that keep nothing alive; read them only while the surface and shader
        // exist, or call Forget first.
        m_surface_draws.push_back(sSurfaceDraw{surface, shader});
        triangles += surface->Triangles();
    }
    // The first number includes skipped surfaces: three surfaces, one empty and two of 12
    // triangles, give "RenderSurfaces 3 24".
    Record("RenderSurfaces " + std::to_string(count) + " " + std::to_string(triangles));
    return triangles;
}

unsigned KcRecordingGraphicsDevice::RenderPrimitive(KiPrimitive& primitive)
{
    // A primitive of another class is still recorded, with 0 triangles.
    auto* recorded = dynamic_cast<KcRecordingPrimitive*>(&primitive);
    const unsigned triangles = recorded ? recorded->Triangles() : 0;
    Record("RenderPrimitive " + std::to_string(triangles));
    return triangles;
}

const KcRecordingGraphicsDevice::E::tMatrix& KcRecordingGraphicsDevice::Transform(unsigned kind) const
{
    return m_transforms[TransformSlot(kind)];
}

// Clears only what was recorded. Selection, lights, transforms, blend, texture and fog stay, so
// the next primitive still carries them.
void KcRecordingGraphicsDevice::Forget()
{
    m_calls.clear();
    m_primitives.clear();
    m_surface_draws.clear();
}

void KcRecordingGraphicsDevice::OnMessage(KcPtr<KmBase> message)
{
    // The ID check is what makes the static cast valid. A control message stops here, while
    // others, and a null one, go on to the base class.
    if (message && message->ID() == mControl::m_mControl_id) {
        Record("Control " + std::to_string(static_cast<const mControl*>(message.Get())->Control()));
        return;
    }
    KiGraphicsDevice::OnMessage(message);
}
