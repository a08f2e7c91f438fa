/*
 * Makes screens from class names through the class registry and hands screens the running
 * application as their game.
 */
#include "engine/app/Screen.h"

#include "engine/app/Game.h"

#include "engine/utils/Debug.h"

KM_DEFINE_ABSTRACT_CLASS(KiScreen, KcObject);

KiScreen* KiScreen::CreateScreenInstance(const KcString& class_name)
{
    KcRegistry& registry = KcRegistry::Instance();
    if (registry.IsClass(class_name)) {
        const unsigned id = registry.IDFromName(class_name);
        // This test is what makes the static_cast valid, and it needs the id of a name IsClass has
        // confirmed.
        if (registry.IsDerivedFrom(id, StaticClassID())) {
            // An abstract screen class has no factory and gives null.
            return static_cast<KiScreen*>(registry.CreateInstance(id));
        }
    }
    KDebugSignalError(error_not_a_screen);
    return nullptr;
}

KcGame* KiScreen::Game()
{
    return KObjectCast<KcGame>(KcApp::Instance());
}
