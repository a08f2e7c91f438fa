/*
 * Looks up the script list on each call, then asks for values numbered from 0 and calls each as a
 * script function.
 */
#include "game/frontend/ScriptHooks.h"

#include "engine/resources/INIFile.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/world/ObjectTemplate.h"

void QRunScriptHooks(const KcString& section, const KcString& key)
{
    KcINIFile scripts;
    bool found = false;
    if (!KLoadObjectTemplate("ini:/scripts", scripts, found)) {
        return;
    }
    // A gap ends the list: with 0, 1 and 3 filled, 3 is not called. Results are ignored.
    for (unsigned n = 0;; ++n) {
        const KcString function = scripts.NumberedString(section, key, n, KcString());
        if (function.IsEmpty()) {
            return;
        }
        KcArgs args;
        KcScriptEngine::Instance().CallFunction(function, args);
    }
}
