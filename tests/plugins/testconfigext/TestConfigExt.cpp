#include "engine/utils/Object.h"

// One static property, set from the engine configuration as the library loads.
class TestConfiguredPlugin : public KcObject
{
    KM_DECLARE_CLASS(TestConfiguredPlugin);
    KM_DECLARE_PROPERTIES()

    static int m_limit;
};

int TestConfiguredPlugin::m_limit = 5;

KM_DEFINE_CLASS(TestConfiguredPlugin, KcObject);
KM_BEGIN_PROPERTIES(TestConfiguredPlugin)
KM_STATIC_PROPERTY(TestConfiguredPlugin::m_limit, "limit", KtInt), KM_END_PROPERTIES(TestConfiguredPlugin, KcObject);
