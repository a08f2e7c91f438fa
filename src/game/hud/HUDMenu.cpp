#include "game/hud/HUDMenu.h"

#include "game/hud/HUD.h"
#include "game/hud/HUDElementBases.h"

qcHUDMenuNode* qcHUDSubMenu::Find(const KcString& key, const qcHUDMenuNode* from)
{
    if (key == m_key) {
        return this;
    }
    for (const KcPtr<qcHUDMenuNode>& neighbour : m_neighbours) {
        if (neighbour && neighbour.Get() != from) {
            if (qcHUDMenuNode* found = neighbour->Find(key, this)) {
                return found;
            }
        }
    }
    return nullptr;
}

void qcHUDSubMenu::Enter()
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->OpenMenu(this);
    }
}

void qcHUDSubMenu::Input(unsigned command)
{
    if (command == qcHUD::CMD_MenuSelect || command == qcHUD::CMD_MenuCancel) {
        if (qcHUD* hud = qcHUD::Instance()) {
            hud->OpenMenu(nullptr);
        }
        qiHUDElement::PlayAudioCue(qiHUDElement::AC_ValidInput, 1, 1);
        return;
    }
    qcHUDMenuNode* neighbour = Neighbour(command);
    if (neighbour && neighbour->IsEnabled()) {
        neighbour->Enter();
        qiHUDElement::PlayAudioCue(qiHUDElement::AC_ValidInput, 1, 1);
        return;
    }
    qiHUDElement::PlayAudioCue(qiHUDElement::AC_InvalidInput, 1, 1);
}

void qcHUDSubMenu::SetNeighbour(unsigned slot, qcHUDMenuNode* node)
{
    if (slot < slot_count) {
        m_neighbours[slot] = KcPtr<qcHUDMenuNode>(node);
    }
}

qcHUDMenuPanel::qcHUDMenuPanel(qiHUDMenuElement& element) : qcHUDSubMenu(element.Name()), m_p_element(&element)
{
    element.SetPanelNode(this);
}

qcHUDMenuPanel::~qcHUDMenuPanel()
{
    if (m_p_element) {
        m_p_element->SetPanelNode(nullptr);
    }
}

void qcHUDMenuPanel::Enter()
{
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->OpenMenu(this);
    }
    if (m_p_element) {
        m_p_element->Open();
    }
}

void qcHUDMenuPanel::Leave()
{
    if (m_p_element) {
        m_p_element->Close();
    }
}

void qcHUDMenuPanel::Input(unsigned command)
{
    if (m_p_element) {
        m_p_element->Input(command);
    }
}
