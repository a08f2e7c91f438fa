#pragma once

#include "engine/app/ScreenOverlayManager.h"
#include "game/core/DebugFont.h"

class KcFont;
class KiSim;
class qiSim;

// The developer's overlays of space flight: information on the player's
// target and the collision and steering geometry of the active world. The
// space-flight screen pushes it as its last overlay; the overlays draw only
// when asked.
class qcDebugScreen : public KcScreenOverlayManager
{
    KM_DECLARE_CLASS(qcDebugScreen);

public:
    qcDebugScreen();
};

// The player's current target: its name and the page the application's debug
// mode selects, in developer mode only.
class qcDebugScreenShip : public KiScreen
{
    KM_DECLARE_CLASS(qcDebugScreenShip);

public:
    qcDebugScreenShip();
    ~qcDebugScreenShip() override;
    qcDebugScreenShip(const qcDebugScreenShip&) = delete;
    qcDebugScreenShip& operator=(const qcDebugScreenShip&) = delete;

    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override;

private:
    // The sim the page is about, null when nothing is to be drawn.
    static qiSim* TargetSim();
    void DrawTarget(qiSim& sim, int mode) const;

    KcFont* m_font;
};

// Colliders, line segments, steering targets and subsims of every sim of the
// active world, chosen by the bits of its mode; "Game.DevToggleBounds" steps
// the mode while the screen is active.
class qcDebugScreenBounds : public KiScreen
{
    KM_DECLARE_CLASS(qcDebugScreenBounds);

public:
    enum eMode : unsigned
    {
        M_Colliders = 0x1,
        M_LineColliders = 0x2,
        M_SteeringTargets = 0x4,
        M_Subsims = 0x8
    };

    qcDebugScreenBounds();
    ~qcDebugScreenBounds() override;
    qcDebugScreenBounds(const qcDebugScreenBounds&) = delete;
    qcDebugScreenBounds& operator=(const qcDebugScreenBounds&) = delete;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override;

    unsigned Mode() const { return m_mode; }

private:
    void DrawSim(KiSim& sim) const;
    static void DrawCollider(KiSim& sim);
    static void DrawSteeringTarget(KiSim& sim);
    static void DrawSubsims(KiSim& sim);
    static void DrawLineCollider(KiSim& sim);

    KcFont* m_font;
    KcFont* m_large_font;
    unsigned m_mode = 0;
    bool m_active = false;
};
