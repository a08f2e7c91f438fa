#include "engine/utils/Registry.h"

#include "engine/resources/Config.h"

// The configuration half of KcRegistry: every class to and from "tarn.ini",
// and each class an extension brings configured as it arrives.

namespace
{
void ConfigureClass(KcClass& c)
{
    c.LoadConfiguration();
}

[[maybe_unused]] const bool class_configurator_installed = (KcRegistry::SetClassConfigurator(ConfigureClass), true);
}  // namespace

// The names are taken first: configuring a class may reach code that changes
// the configuration.
void KcRegistry::LoadSystemConfiguration()
{
    const KcINIFile::SectionTable& sections = KcConfig::Instance().Sections();
    KcArray<KcString> names(sections.Count());
    for (auto* node = sections.FirstNode(); node; node = sections.NextNode(node)) {
        names.Add(node->m_key);
    }
    for (unsigned i = 0; i < names.Count(); ++i) {
        KcClass* c = nullptr;
        if (m_classes_by_name.Find(names[i], c)) {
            c->LoadConfiguration();
        }
    }
}

void KcRegistry::SaveSystemConfiguration() const
{
    for (unsigned id = 1; id < class_table_size; ++id) {
        if (m_classes[id].m_id != 0) {
            m_classes[id].SaveConfiguration();
        }
    }
}
