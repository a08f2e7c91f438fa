#pragma once

#include "engine/utils/Array.h"
#include "game/hud/HUDMenu.h"

// A sub-menu that shows one item of a list at a time in one direction, the
// previous page above it and the next below; up and down turn the pages.
class qcHUDMenuPager : public qcHUDSubMenu
{
public:
    // The items are shown in the item direction; the other side holds a
    // cancel leaf until the tree links it back.
    qcHUDMenuPager(const KcString& key, unsigned item_slot, unsigned back_slot);

    void Enter() override;
    void Input(unsigned command) override;

    unsigned ItemSlot() const { return m_item_slot; }

protected:
    void AddItem(qcHUDMenuItem* item);
    virtual void Refresh();
    void ClearPageLinks();

    unsigned m_page = 0;
    KcArray<KcPtr<qcHUDMenuItem>> m_items;

private:
    unsigned m_item_slot;
    KcPtr<qcHUDMenuItem> m_previous;
    KcPtr<qcHUDMenuItem> m_next;
};

// Approach, formate, pursuit and dock; only disengage while an autopilot is
// engaged.
class qcHUDAutopilotMenu : public qcHUDMenuPager
{
public:
    qcHUDAutopilotMenu();

private:
    void Refresh() override;

    KcPtr<qcHUDMenuItem> m_disengage;
};

// Orders to the player's wingmen, by script.
class qcHUDWingmenMenu : public qcHUDMenuPager
{
public:
    qcHUDWingmenMenu();
};

// Orders to the ship's turret fighters, by script.
class qcHUDTFightersMenu : public qcHUDMenuPager
{
public:
    qcHUDTFightersMenu();
};
