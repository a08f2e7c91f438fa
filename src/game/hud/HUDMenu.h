#pragma once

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

protected:
    KcString m_key;

private:
    bool m_leaf;
    bool m_enabled = true;
};

// A node with a neighbour per direction; moving enters the neighbour.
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

    qcHUDMenuNode* Neighbour(unsigned slot) const { return slot < slot_count ? m_neighbours[slot].Get() : nullptr; }
    void SetNeighbour(unsigned slot, qcHUDMenuNode* node);

private:
    KcPtr<qcHUDMenuNode> m_neighbours[slot_count];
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
