/*
 * Holds the one sound device, which the plug-in factory makes by class name and destroys again.
 */
#include "engine/app/SoundDevice.h"

#include "engine/utils/PluginFactory.h"

KM_DEFINE_ABSTRACT_CLASS(KiSound, KcObject);
KM_DEFINE_ABSTRACT_CLASS(KiSoundDevice, KcObject);

KiSoundDevice* KiSoundDevice::m_p_instance = nullptr;

bool KiSoundDevice::Create(const KcString& class_name)
{
    // A failed creation stores null here, so Instance then reports no device.
    m_p_instance = static_cast<KiSoundDevice*>(
        KPluginFactoryFor<KiSoundDevice>().CreateDevice("KiSoundDevice", class_name, StaticClass()));
    return m_p_instance != nullptr;
}

void KiSoundDevice::Destroy()
{
    KPluginFactoryFor<KiSoundDevice>().Destroy(m_p_instance);
    m_p_instance = nullptr;
}
