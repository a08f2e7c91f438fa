/*
 * Holds the one current rendering device and makes or destroys it through a plug-in factory.
 * Create stores the new device in m_p_instance, which Instance, the control message and the
 * destructor consult; Destroy clears it again. The rest supplies the message's constructors,
 * driver comparison and default pre-scene hooks that store nothing.
 */
#include "engine/render/GraphicsDevice.h"

#include "engine/utils/PluginFactory.h"
#include "engine/utils/Registry.h"

KM_DEFINE_ABSTRACT_CLASS(KiGraphicsDevice, KcObject);

// Through an alias, so that the message is registered by its own short name.
using mControl = KiGraphicsDevice::mControl;
KM_DEFINE_MESSAGE(mControl, "KmBase", 1);

KiGraphicsDevice* KiGraphicsDevice::m_p_instance = nullptr;

namespace
{
// Keeps the extension loaded to create the device, unloaded with it.
KcPluginFactory& Factory()
{
    static KcPluginFactory factory;
    return factory;
}

unsigned CurrentDeviceID()
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->ID() : 0;
}
}  // namespace

KiGraphicsDevice::mControl::mControl() : mControl(0, nullptr) {}

// The base receives the ID of the device current at construction, or 0 without one.
KiGraphicsDevice::mControl::mControl(unsigned control, const void* data)
    : KmBase(CurrentDeviceID()), m_control(control), m_p_data(data)
{}

bool KiGraphicsDevice::Driver::operator==(const Driver& o) const
{
    if (!(m_name == o.m_name) || m_window_capable != o.m_window_capable || m_modes.Count() != o.m_modes.Count()) {
        return false;
    }
    KcListIterator<DisplayMode> a(m_modes), b(o.m_modes);
    // Equal counts were checked above, so testing one iterator for the end is enough; the same
    // modes in another order compare unequal.
    for (a.First(), b.First(); !a.IsDone(); a.Next(), b.Next()) {
        if (!(a.Current() == b.Current())) {
            return false;
        }
    }
    return true;
}

void KiGraphicsDevice::SetPreSceneBeginFunc(tPreSceneBeginFunc, void*) {}

KiGraphicsDevice::tPreSceneBeginFunc KiGraphicsDevice::PreSceneBeginFunc()
{
    return nullptr;
}

void* KiGraphicsDevice::PreSceneBeginData()
{
    return nullptr;
}

KiGraphicsDevice::~KiGraphicsDevice()
{
    if (m_p_instance == this) {
        m_p_instance = nullptr;
    }
}

bool KiGraphicsDevice::Create(const KcString& class_name)
{
    m_p_instance =
        static_cast<KiGraphicsDevice*>(Factory().CreateDevice("KiGraphicsDevice", class_name, StaticClass()));
    return m_p_instance != nullptr;
}

void KiGraphicsDevice::Destroy()
{
    KiGraphicsDevice* device = m_p_instance;
    // Cleared first, so Instance() already returns null while the factory destroys the device.
    m_p_instance = nullptr;
    Factory().Destroy(device);
}
