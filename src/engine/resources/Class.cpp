/*
 * Moves the static properties of a class, and of the base classes its property tables lead to,
 * between their variables and the configuration that KcConfig::Instance() returns. Each table has
 * its own section, named after it, and both directions follow m_p_base until it is null. Loading
 * changes only properties that have values in the configuration, while saving builds each section
 * anew.
 */
#include "engine/utils/Class.h"

#include "engine/resources/Config.h"
#include "engine/utils/Object.h"

// The configuration half of KcClass: static properties to and from "tarn.ini".

namespace
{
// address has no type of its own, so T must be the type that the entry's m_type stands for; the
// switch below keeps the two matched.
template<class T>
void SaveValue(KcINIFile& config, const KcString& section, const KcString& key, const void* address)
{
    config.SetValue(section, key, *static_cast<const T*>(address));
}

// Other types have no text form in the configuration.
void SaveStaticEntry(KcINIFile& config, const KcString& section, const KcClass::sPrivatePropertyInfo& entry)
{
    const KcString& key = entry.m_name;
    const void* address = entry.m_p_static_address;
    switch (entry.m_type) {
    case KtInt: SaveValue<int>(config, section, key, address); break;
    case KtFloat: SaveValue<float>(config, section, key, address); break;
    case KtBool: SaveValue<bool>(config, section, key, address); break;
    case KtString: SaveValue<KcString>(config, section, key, address); break;
    case KtVector: SaveValue<KcGenericVector<float>>(config, section, key, address); break;
    case KtColour: SaveValue<KcColour>(config, section, key, address); break;
    case KtIntArray: SaveValue<KcArray<int>>(config, section, key, address); break;
    case KtFloatArray: SaveValue<KcArray<float>>(config, section, key, address); break;
    case KtStringArray: SaveValue<KcArray<KcString>>(config, section, key, address); break;
    case KtVectorArray: SaveValue<KcArray<KcGenericVector<float>>>(config, section, key, address); break;
    case KtColourArray: SaveValue<KcArray<KcColour>>(config, section, key, address); break;
    default: break;
    }
}
}  // namespace

void KcClass::LoadConfiguration()
{
    const KcINIFile& config = KcConfig::Instance();
    for (const sPropertyMap* table = m_p_property_map; table; table = table->m_p_base) {
        if (config.ContainsSection(table->m_name)) {
            LoadTable(config, *table);
        }
    }
    // Called once after the whole chain is done, so instances are told when base properties are
    // set too, and even when no section was found.
    NotifyInstances();
}

// A key without values leaves its property as it is.
void KcClass::LoadTable(const KcINIFile& config, const sPropertyMap& table)
{
    for (unsigned i = 0; i < table.m_count; ++i) {
        const sPrivatePropertyInfo& entry = table.m_p_entries[i];
        const KcINIFile::Values& texts = config.StringKeys(table.m_name, entry.m_name);
        if (entry.IsStatic() && entry.IsWritable() && texts.Count() > 0) {
            // The object is null because a static property belongs to the class and not to an
            // instance.
            KcObject::WriteINIEntry(nullptr, config, table.m_name, entry, texts);
        }
    }
}

void KcClass::SaveConfiguration() const
{
    KcINIFile& config = KcConfig::Instance();
    for (const sPropertyMap* table = m_p_property_map; table; table = table->m_p_base) {
        // Dropping the section first clears keys that no longer match a static property. An entry
        // whose type SaveStaticEntry passes over therefore ends up without a key.
        config.RemoveSection(table->m_name);
        for (unsigned i = 0; i < table->m_count; ++i) {
            if (table->m_p_entries[i].IsStatic()) {
                SaveStaticEntry(config, table->m_name, table->m_p_entries[i]);
            }
        }
    }
}
