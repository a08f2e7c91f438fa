#pragma once

#include <cstdio>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "support/QuillAssembler.h"
#include "support/TempFolder.h"

// Runs scripts assembled from text through the script engine, each as the
// function "main" of a package "script" in a search folder of its own, so
// that the packages it calls are loaded and linked as a game's are.
class cPackageScript
{
public:
    cPackageScript() { KcResourceManager::Instance().AddSearchPath(m_folder.Path().c_str()); }
    ~cPackageScript() { KcResourceManager::Instance().OnPropertiesChanged(); }
    cPackageScript(const cPackageScript&) = delete;
    cPackageScript& operator=(const cPackageScript&) = delete;

    // The lines of main after its string literals; true when it ran. Each
    // run is a package of a new name, since a loaded one stays cached.
    bool Run(const std::string& strings, const std::string& body)
    {
        const std::string name = "script" + std::to_string(m_runs++);
        m_folder.WriteBytes("packages/" + name + ".pkg", AssembleQuillFile("package " + name + "\n" + strings +
                                                                           "export main\n" + body + " Return\n"));
        KcArgs args;
        return KcScriptEngine::Instance().CallFunction(KcString((name + ".main").c_str()), args);
    }
    // A cell as an assembly operand.
    static std::string Cell(unsigned value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return text;
    }

private:
    KcTempFolder m_folder;
    unsigned m_runs = 0;
};
