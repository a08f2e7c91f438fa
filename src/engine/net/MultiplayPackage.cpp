/*
 * Decides whether a named multiplayer package can be used, returning an empty string for yes and
 * the reason as text for no.
 */
#include "engine/net/MultiplayPackage.h"

#include "engine/resources/INIFile.h"
#include "engine/utils/NativeDynamicLibrary.h"
#include "engine/world/ObjectTemplate.h"

KcString KMultiplayPackageRefusal(const KcString& name)
{
    KcString reason;
    // Tested before the name becomes part of a path, so a name that fails never reaches the
    // loader.
    if (!KnDynamicLibraryWin32::IsLibraryName(name)) {
        reason.Format("Package name \"%s\" is not permitted", name.CString());
        return reason;
    }
    KcINIFile description;
    bool found = false;
    KLoadObjectTemplate("ini:/multiplayer/packages/" + name, description, found);
    // The description must give the very same name; one without the entry yields the empty
    // default, which matches no real name.
    if (description.String("Default", "PackageName", KcString()) != name) {
        reason.Format("Package \"%s\" is not installed", name.CString());
    }
    return reason;
}
