#include "game/hud/HUDEditBoxElement.h"

#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"

KM_DEFINE_CLASS(qcHUDEditBoxElement, qiHUDOverlayElement);

// The keyboard goes back to the game with the element.
qcHUDEditBoxElement::~qcHUDEditBoxElement()
{
    ReleaseKeyboard();
}

void qcHUDEditBoxElement::SetText(const KcString& text)
{
    m_text = text;
    m_cursor = text.Length();
}

void qcHUDEditBoxElement::TakeKeyboard()
{
    KcInputMapper::Instance().SetIgnoreKeyboard(true);
    if (KiInputDevice* device = KiInputDevice::Instance()) {
        device->Flush();
    }
    m_active = true;
}

void qcHUDEditBoxElement::ReleaseKeyboard()
{
    if (m_active) {
        KcInputMapper::Instance().SetIgnoreKeyboard(false);
        m_active = false;
    }
}
