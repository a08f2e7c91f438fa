/*
 * Creates and deletes the one CD audio device through the plug-in factory; the instance pointer is
 * null before Create, after a failed Create and after Destroy.
 */
#include "engine/app/CDAudioDevice.h"

#include "engine/utils/PluginFactory.h"

KM_DEFINE_ABSTRACT_CLASS(KiCDAudioDevice, KcObject);

KiCDAudioDevice* KiCDAudioDevice::m_p_instance = nullptr;

bool KiCDAudioDevice::Create(const KcString& class_name)
{
    m_p_instance = static_cast<KiCDAudioDevice*>(
        KPluginFactoryFor<KiCDAudioDevice>().CreateDevice("KiCDAudioDevice", class_name, StaticClass()));
    return m_p_instance != nullptr;
}

void KiCDAudioDevice::Destroy()
{
    KPluginFactoryFor<KiCDAudioDevice>().Destroy(m_p_instance);
    m_p_instance = nullptr;
}
