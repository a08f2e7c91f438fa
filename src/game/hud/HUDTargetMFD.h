#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDTicker.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Colour.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KiSceneNode;
class KiShader;
class qcCargoPod;
class qcInventory;
class qiSim;

// The target display: what the current target is, with a live view of its
// model, its hull bars and two lines of name and details; a cargo pod's
// waybill and whether a trade wants it; and the comms speaker while a
// channel is open.
class qcHUDTargetMFD : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcHUDTargetMFD);

public:
    enum eMode : int
    {
        M_NoTarget,
        M_Unknown,
        M_Target,
        M_Waypoint,
        M_CargoScan,
        M_Comms
    };

    enum eText : unsigned
    {
        T_ScanMode,
        T_TargetMode,
        T_WaypointMode,
        T_ChannelOpen,
        T_NoTarget,
        T_UnknownTarget,
        T_WaypointDetails,
        T_EmptyPod,
        T_TradeItem,
        T_CustomsValue,
        T_Waybill,
        T_Shipper,
        T_UnknownShipper,
        T_RegisteredTo,
        T_Unregistered,
        T_UnknownClass,
        T_ReceivingVideo,
        T_NoVideoFeed,
        text_count
    };

    static constexpr float view_size = 128;

    qcHUDTargetMFD();
    ~qcHUDTargetMFD() override;

    void Render() override;

    int Mode() const { return m_mode; }
    float Fade() const { return m_fade; }
    float ZoomBox() const { return m_zoom_box; }
    float ScanOffset() const { return m_scan_offset; }
    bool CargoWanted() const { return m_cargo_wanted; }
    int Icon() const { return m_icon; }
    const qcHUDTypedText& Header() const { return m_header; }
    const qcHUDScrollingText& Line1() const { return m_line1; }
    const qcHUDScrollingText& Line2() const { return m_line2; }
    const KiShader* ViewShader() const { return m_p_view_shader; }
    static const KcString& Text(unsigned text);

    // The box's next value: towards 0 with a sub-target, -1 without, at 1.5
    // a second, never past it.
    static float MoveZoomBox(float zoom, bool sub_target, float dt);
    // A player system is never wanted; an unknown type may be.
    static bool IsWanted(const qcInventory& inventory, unsigned cargo_id);

private:
    typedef KcGenericVector<float> tVector;

    void ChooseMode();
    void Choose();
    void Enter(int mode, const KcString& header, float height);
    void SetUpTarget();
    void SetUpWaypoint(int icon);
    void SetUpCargoScan(const qcCargoPod& pod);
    void SetUpComms();

    void DrawTarget(float dt);
    void DrawCargoScan(float dt);
    void DrawComms();
    void DrawHullBar(float y, float fraction) const;
    void DrawIcon() const;
    void DrawLines();
    // False when the sim shows nothing; point is where the box closes onto.
    bool DrawModelView(const qiSim& sim, const KcColour& colour, bool second_pass, float dt, tVector& point);
    void DrawSubTargetBox(const tVector& point, bool on_sub_target, float dt);
    void LightView(const qiSim& sim, bool comms, float dt);

    int m_mode = M_NoTarget;
    qcHUDTypedText m_header{0, 120};
    qcHUDScrollingText m_line1{0, 120};
    qcHUDScrollingText m_line2{0, 108};
    KcGraphicsEngine::sTexture m_ucp;
    bool m_cargo_wanted = false;
    float m_fade = 0;
    float m_zoom_box = 1;
    float m_scan_offset = 0;
    KiShader* m_p_view_shader = nullptr;
    float m_flash = 0;
    int m_icon = 0;
};
