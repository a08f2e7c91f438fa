#include "engine/app/SoundDevice.h"

#include "engine/utils/PluginFactory.h"

KM_DEFINE_ABSTRACT_CLASS(KiSound, KcObject);
KM_DEFINE_ABSTRACT_CLASS(KiSoundDevice, KcObject);

KiSoundDevice* KiSoundDevice::m_p_instance = nullptr;

namespace
{
KcPluginFactory& Factory()
{
    static KcPluginFactory factory;
    return factory;
}
}  // namespace

bool KiSoundDevice::Create(const KcString& class_name)
{
    m_p_instance = static_cast<KiSoundDevice*>(Factory().CreateDevice("KiSoundDevice", class_name, StaticClass()));
    return m_p_instance != nullptr;
}

void KiSoundDevice::Destroy()
{
    Factory().Destroy(m_p_instance);
    m_p_instance = nullptr;
}
