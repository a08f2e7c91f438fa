/*
 * Loads INI templates by URL and applies the modifier templates they list to an object. The file
 * found for a URL is owned here and deleted whether or not it parses.
 */
#include "engine/world/ObjectTemplate.h"

#include "engine/resources/File.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Object.h"

bool KLoadObjectTemplate(const KcString& url, KcINIFile& ini, bool& found)
{
    KiFile* file = KcResourceManager::Instance().FindFile(url);
    found = file != nullptr;
    if (!file)
        return false;
    const bool loaded = ini.Load(file);
    delete file;
    return loaded;
}

void KApplyModifierTemplates(KcObject& object, const KcINIFile& ini)
{
    const unsigned count = ini.CountNumber("Modifiers", "template");
    for (unsigned i = 0; i < count; ++i) {
        const KcString url = ini.NumberedString("Modifiers", "template", i, KcString());
        KcINIFile modifiers;
        bool found = false;
        // Templates apply in list order, each from a fresh INI, so a later one works on what
        // earlier ones changed.
        if (!url.IsEmpty() && KLoadObjectTemplate(url, modifiers, found))
            object.ReadModifiers(modifiers, "Modifiers");
    }
}
