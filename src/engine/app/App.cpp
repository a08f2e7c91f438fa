/*
 * Makes, holds and destroys the one application object and keeps its class-wide settings. Create
 * asks the plug-in factory for the class named in m_class_name, and Destroy hands the object back
 * to the same factory. The constructor and destructor bracket the object's life with the
 * out-of-memory handler.
 */
#include "engine/app/App.h"

#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NewHandler.h"
#include "engine/utils/PluginFactory.h"

KcApp* KcApp::m_p_instance = nullptr;
KcString KcApp::m_class_name;
KcString KcApp::m_display_name = "Tarn Application";
KcString KcApp::m_short_name = "tarn";
bool KcApp::m_allow_multiple_instances = false;

KM_DEFINE_ABSTRACT_CLASS(KcApp, KcObject);
KM_BEGIN_PROPERTIES(KcApp)
KM_STATIC_PROPERTY(KcApp::m_class_name, "class_name", KtString),
    KM_STATIC_PROPERTY(KcApp::m_display_name, "display_name", KtString),
    KM_STATIC_PROPERTY(KcApp::m_short_name, "short_name", KtString),
    KM_STATIC_PROPERTY(KcApp::m_allow_multiple_instances, "allow_multiple_instances", KtBool),
    KM_END_PROPERTIES(KcApp, KcObject);

KM_DEFINE_CLASS(KcMainApp, KcApp);

KcApp::KcApp()
{
    KcNewHandler::Begin(true);
}

KcApp::~KcApp()
{
    KcNewHandler::End();
}

void KcApp::Serialise(KcArchive& archive)
{
    // Storing and loading share the one archive line through these copies. On loading, the statics
    // change only when the callback runs; it captures the values because the locals are gone by
    // then, and it needs this object to be still alive.
    KcString name = Name();
    KcString display_name = m_display_name;
    KcString short_name = m_short_name;
    bool allow_multiple_instances = m_allow_multiple_instances;
    archive << name << display_name << short_name << allow_multiple_instances;
    if (archive.IsLoading()) {
        archive.WhenWhole([this, name, display_name, short_name, allow_multiple_instances] {
            SetName(name);
            m_display_name = display_name;
            m_short_name = short_name;
            m_allow_multiple_instances = allow_multiple_instances;
        });
    }
}

void KcApp::Create()
{
    KTrace(3, "Trying to create application of class \"%s\"\n", m_class_name.CString());
    // The handler is already installed when this assignment happens, since the constructor runs
    // inside the factory call.
    m_p_instance = static_cast<KcApp*>(KPluginFactoryFor<KcApp>().Create(m_class_name, StaticClass()));
    KTrace(3, m_p_instance ? "Application created successfully\n" : "Failed to create application\n");
}

void KcApp::Destroy()
{
    KTrace(3, "Destroying application\n");
    KPluginFactoryFor<KcApp>().Destroy(m_p_instance);
    m_p_instance = nullptr;
    KTrace(3, "Application destroyed\n");
}

int KcMainApp::Main(unsigned, KcArray<KcString>)
{
    // Does nothing and returns 0 unless a derived class overrides it.
    return 0;
}
