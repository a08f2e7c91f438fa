#pragma once

#include "engine/app/Screen.h"
#include "engine/utils/String.h"

class KiSceneNode;

// The screens flight leaves for and pauses under, by class name, before they
// have faces of their own: each is on the stack or among the overlays where
// the game puts it, and draws nothing.
class qiBlankScreen : public KiScreen
{
    KM_DECLARE_ABSTRACT_CLASS(qiBlankScreen);

public:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override {}
};

// The home base. While it exists it is reachable through Instance, so that
// the shady bar's button can name its current diorama and move on to the
// next; its dioramas are loaded by the base itself.
class qcSPPlayerBaseScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcSPPlayerBaseScreen);

public:
    static constexpr unsigned diorama_count = 5;

    qcSPPlayerBaseScreen() { m_p_instance = this; }
    ~qcSPPlayerBaseScreen() override;
    qcSPPlayerBaseScreen(const qcSPPlayerBaseScreen&) = delete;
    qcSPPlayerBaseScreen& operator=(const qcSPPlayerBaseScreen&) = delete;

    static qcSPPlayerBaseScreen* Instance() { return m_p_instance; }
    const KcString& CurrentDioramaName() const { return m_diorama_names[m_current]; }
    // The next slot after the current one, cyclically, whose scene is
    // loaded; nothing when none is.
    void NextDiorama();

protected:
    KiSceneNode* m_dioramas[diorama_count] = {};
    KcString m_diorama_names[diorama_count];
    unsigned m_current = 0;

private:
    static inline qcSPPlayerBaseScreen* m_p_instance = nullptr;
};

class qcNetworkScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcNetworkScreen);
};
