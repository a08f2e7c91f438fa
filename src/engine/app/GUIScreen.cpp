/*
 * Builds a window manager with one viewport-sized frame when the screen is activated, hands Tick
 * and Render on to it, and takes it down on deactivation. m_p_manager is the sign that a display
 * exists: it stays null when no avatar factory can be made, so it is tested before use.
 */
#include "engine/app/GUIScreen.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Config.h"
#include "engine/utils/Debug.h"

KM_DEFINE_CLASS(KcGUIScreen, KiScreen);

KcGUIScreen::~KcGUIScreen()
{
    TerminateDisplay();
}

void KcGUIScreen::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->ID() == KmInputButton::m_KmInputButton_id) {
        const auto* button = static_cast<const KmInputButton*>(message.Get());
        if (button->Command() == 0 && button->Event() == 0x1) {
            m_command0 = true;
        }
        // Button messages end here, whatever their command; others go to the base class.
        return;
    }
    KcObject::OnMessage(message);
}

void KcGUIScreen::OnActivate()
{
    m_command0 = false;
    InitialiseDisplay();
    // Without a display there is nowhere to build windows.
    if (!m_p_manager) {
        return;
    }
    // A repeated activation without a deactivation between, as after an overlay is removed, finds
    // the flag set and keeps the windows.
    if (!m_initialised) {
        Initialise();
        m_initialised = true;
    }
    m_p_manager->OnActivate();
}

void KcGUIScreen::OnDeactivate()
{
    TerminateDisplay();
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

void KcGUIScreen::Tick()
{
    if (m_p_manager) {
        m_p_manager->Tick();
    }
}

void KcGUIScreen::Render()
{
    TickDisplay();
    if (m_p_manager) {
        m_p_manager->Render();
    }
}

KcGUIScreen* KcGUIScreen::CurrentScreen()
{
    KcGame* game = KObjectCast<KcGame>(KcApp::Instance());
    if (!game) {
        return nullptr;
    }
    KiScreen* screen = game->CurrentScreen();
    // The stack's top is asked for its own topmost screen, so an overlay that is not a GUI screen
    // gives null even over one that is.
    return KObjectCast<KcGUIScreen>(screen ? screen->TopmostScreen() : nullptr);
}

void KcGUIScreen::InitialiseDisplay()
{
    if (m_p_manager) {
        return;
    }
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->SetBackgroundColour(KcColour(0.0f, 0.0f, 0.0f));
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetPixelCamera();
    KcString name = KcConfig::Instance().String("Game", "GUIAvatarFactory", "KcWindowAvatarFactory");
    // An entry that is present but empty counts as missing.
    if (name.IsEmpty()) {
        name = "KcWindowAvatarFactory";
    }
    const KcClass* factory_class = KcRegistry::Instance().FindClass(name);
    // The class is checked before an object is made, which is what makes the cast to the factory
    // type valid below.
    KcObject* factory = factory_class && factory_class->IsDerivedFrom(KiWindowAvatarFactory::StaticClass())
                            ? factory_class->CreateInstance()
                            : nullptr;
    if (!factory) {
        KDebugSignalError(error_no_avatar_factory);
        return;
    }
    m_p_factory = static_cast<KiWindowAvatarFactory*>(factory);
    m_p_manager = new KcWindowManager(m_p_factory, "font:/fonts/handelgothic bt_8pt", KcColour(1.0f, 0.0f, 0.0f));
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    m_p_frame = m_p_manager->CreateWindowFrame({0, 0, viewport.m_width, viewport.m_height});
    m_p_top_window = m_p_frame->TopWindow();
    m_p_top_avatar = m_p_top_window->Avatar();
}

void KcGUIScreen::TerminateDisplay()
{
    // The manager goes before the factory it was built with. Deleting null does nothing, so the
    // destructor may run this again after OnDeactivate.
    delete m_p_manager;
    m_p_manager = nullptr;
    m_p_frame = nullptr;
    m_p_top_window = nullptr;
    m_p_top_avatar = nullptr;
    delete m_p_factory;
    m_p_factory = nullptr;
    m_initialised = false;
}

void KcGUIScreen::ResumeDisplay()
{
    KcGraphicsEngine::Instance().SetPixelCamera();
}
