#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class qiHUDMenuElement;

// A node of the HUD's directional menu: its key names it for lookups and
// gives its label. The HUD holds the roots and the active node; nodes hold
// their neighbours, all through counted pointers.
class qcHUDMenuNode : public KcReferenceTracker
{
public:
    qcHUDMenuNode(const KcString& key, bool leaf) : m_key(key), m_leaf(leaf) {}

    // The node of that key reachable from here without going back to from.
    virtual qcHUDMenuNode* Find(const KcString& key, const qcHUDMenuNode* from) = 0;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    // A menu command, 0 up, 1 down, 2 left, 3 right, 4 select, 5 cancel.
    virtual void Input(unsigned command) = 0;
    // Every frame while the node or a neighbour of it is active.
    virtual void Tick() = 0;

    const KcString& Key() const { return m_key; }
    // A panel's hints may rename its node while it is open.
    void SetKey(const KcString& key) { m_key = key; }
    bool IsLeaf() const { return m_leaf; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // The neighbour in that direction; leaves have none.
    qcHUDMenuNode* Neighbour(unsigned slot) const;

protected:
    KcString m_key;

private:
    bool m_leaf;
    bool m_enabled = true;
};

// A node with a neighbour per direction; moving enters the neighbour. The
// link back to the node it is reached from owns nothing, so a tree frees
// itself from its root.
class qcHUDSubMenu : public qcHUDMenuNode
{
public:
    static constexpr unsigned slot_count = 6;

    explicit qcHUDSubMenu(const KcString& key) : qcHUDMenuNode(key, false) {}

    qcHUDMenuNode* Find(const KcString& key, const qcHUDMenuNode* from) override;
    void Enter() override;
    void Leave() override {}
    void Input(unsigned command) override;
    void Tick() override {}

    qcHUDMenuNode* Slot(unsigned slot) const { return slot < slot_count ? m_p_neighbours[slot] : nullptr; }
    void SetNeighbour(unsigned slot, qcHUDMenuNode* node);
    void SetBackLink(unsigned slot, qcHUDMenuNode* node);

private:
    qcHUDMenuNode* m_p_neighbours[slot_count] = {};
    KcPtr<qcHUDMenuNode> m_owned[slot_count];
};

// The node that opens a full-screen panel; the panel element and the node
// point at each other, and whichever goes first clears the other's link.
class qcHUDMenuPanel : public qcHUDSubMenu
{
public:
    explicit qcHUDMenuPanel(qiHUDMenuElement& element);
    ~qcHUDMenuPanel() override;
    qcHUDMenuPanel(const qcHUDMenuPanel&) = delete;
    qcHUDMenuPanel& operator=(const qcHUDMenuPanel&) = delete;

    void Enter() override;
    void Leave() override;
    void Input(unsigned command) override;
    void Tick() override {}

    qiHUDMenuElement* Element() const { return m_p_element; }
    void ForgetElement() { m_p_element = nullptr; }

private:
    qiHUDMenuElement* m_p_element;
};

// A leaf: entering it acts at once and closes the menu.
class qcHUDMenuItem : public qcHUDMenuNode
{
public:
    qcHUDMenuItem(const KcString& key, int icon, const KcColour& colour)
        : qcHUDMenuNode(key, true), m_icon(icon), m_colour(colour)
    {}

    qcHUDMenuNode* Find(const KcString& key, const qcHUDMenuNode* from) override;
    void Enter() override;
    void Leave() override {}
    void Input(unsigned) override {}
    void Tick() override {}
    virtual void Execute() = 0;

    // A sprite of the HUD's table, 0 for none.
    int Icon() const { return m_icon; }
    const KcColour& Colour() const { return m_colour; }

protected:
    int m_icon;

private:
    KcColour m_colour;
};

// Asks the player pilot to undock.
class qcHUDMenuCommand : public qcHUDMenuItem
{
public:
    explicit qcHUDMenuCommand(const KcString& key);
    void Execute() override;
};

// Calls a script function, "package.Function", with no arguments.
class qcHUDMenuScriptCall : public qcHUDMenuItem
{
public:
    qcHUDMenuScriptCall(const KcString& key, const KcString& function);
    void Execute() override;

private:
    KcString m_function;
};

// Engages an autopilot mode of the player pilot, or disengages with 0.
class qcHUDMenuAutopilot : public qcHUDMenuItem
{
public:
    qcHUDMenuAutopilot(const KcString& key, int icon, unsigned mode);
    void Execute() override;

private:
    unsigned m_mode;
};

// The previous or next page of a pager, which turns its pages itself.
class qcHUDMenuPage : public qcHUDMenuItem
{
public:
    qcHUDMenuPage(const KcString& key, int icon);
    void Execute() override {}
};

class qcHUDMenuCancel : public qcHUDMenuItem
{
public:
    qcHUDMenuCancel();
    void Execute() override;
};

// A leaf whose label and icon follow a state it flips.
class qcHUDMenuToggle : public qcHUDMenuItem
{
public:
    qcHUDMenuToggle(const KcString& on_key, const KcString& off_key);

    void Tick() override { Refresh(); }
    void Execute() override;
    virtual void Set(bool on) = 0;
    virtual bool Get() const = 0;

private:
    void Refresh();

    KcString m_on_key;
    KcString m_off_key;
    int m_on_icon = 0;
    int m_off_icon = 0;
};

class qcHUDMenuAimAssist : public qcHUDMenuToggle
{
public:
    qcHUDMenuAimAssist();
    void Set(bool on) override;
    bool Get() const override;
};

class qcHUDMenuZoom : public qcHUDMenuToggle
{
public:
    qcHUDMenuZoom();
    void Set(bool on) override;
    bool Get() const override;
};

class qcHUDMenuWeaponLinking : public qcHUDMenuToggle
{
public:
    qcHUDMenuWeaponLinking();
    void Set(bool on) override;
    bool Get() const override;
};

// Links to the HUD's current target ship, or severs the link.
class qcHUDMenuRemoteLink : public qcHUDMenuToggle
{
public:
    qcHUDMenuRemoteLink();
    void Set(bool on) override;
    bool Get() const override;
};
