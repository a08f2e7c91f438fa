#pragma once

#include "game/core/Singleton.h"
#include "game/core/WorldCues.h"
#include "game/hud/HUDMenu.h"

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class qcShip;
class qiHUDBlockElement;
class qiHUDElement;
class qiHUDMenuElement;
class qiShipSystem;
class qiSim;
struct qcContact;

// The head-up display of a flight: it owns the HUD elements, made by class
// name from its "elements" list and filed by kind, the menu state and the
// HUD mode that picks the visible elements. Each rendered frame it caches the
// player ship's status and a screen box for every contact, sounds the
// missile warning and the klaxon, flashes and shakes on hits, and draws the
// elements: underlays, the corner blocks, overlays, or the open panel.
class qcHUD : public KcObject, public qcSingleton<qcHUD>, public qiWorldCueListener
{
    KM_DECLARE_CLASS(qcHUD);
    KM_DECLARE_PROPERTIES()

public:
    using qcSingleton::Create;
    typedef KcGenericVector<float> tVector;

    enum eCommand : unsigned
    {
        CMD_MenuUp,
        CMD_MenuDown,
        CMD_MenuLeft,
        CMD_MenuRight,
        CMD_MenuSelect,
        CMD_MenuCancel,
        CMD_Objectives,
        CMD_Engineering,
        CMD_Starmap,
        CMD_Log,
        CMD_Statistics
    };

    static constexpr unsigned anchor_count = 4;
    static constexpr unsigned flash_cells = 9;

    // One contact of the player's contact list whose object is a sim.
    struct sContactInfo
    {
        const qcContact* m_p_contact = nullptr;
        qiSim* m_p_sim = nullptr;
        qcShip* m_p_ship = nullptr;
        int m_type = 0;
        KcString m_name;
        // The localised text the name was upper-cased from.
        KcString m_name_source;
        KcString m_short_type;
        KcString m_faction;
        KcColour m_colour{0.0f, 0.0f, 0.0f};
        bool m_unknown = false;
        bool m_on_screen = false;
        // Relative to the world's origin.
        tVector m_position{0, 0, 0};
        // Viewport pixels and depth.
        tVector m_screen{0, 0, 0};
        KcRect<float> m_box;
    };

    struct sShipStatus
    {
        KcString m_name;
        float m_hull = 1;
        int m_hull_percentage = 100;
        bool m_hull_critical = false;
        float m_heat = 0;
        bool m_heat_warning = false;
        float m_reactor = 1;
        bool m_reactor_warning = false;
        float m_brightness = 0;
        bool m_bright = false;
    };

    struct sTargetCache
    {
        sContactInfo m_info;
        KcObject* m_p_sub_target = nullptr;
        qiSim* m_p_sub_target_sim = nullptr;
        qiShipSystem* m_p_sub_target_system = nullptr;
        tVector m_sub_target_screen{0, 0, 0};
        bool m_sub_target_on_screen = false;
        float m_distance = 0;
        float m_hull = 1;
        int m_hull_percentage = 100;
        KcString m_faction;
        KcString m_type;
    };

    struct sMouse
    {
        int m_x = 0;
        int m_y = 0;
        bool m_button1 = false;
        bool m_button2 = false;
        bool m_button1_pressed = false;
        bool m_button2_pressed = false;
    };

    struct sHitFlash
    {
        bool m_enabled = true;
        float m_time = 0;
        bool m_new = false;
        bool m_pending = false;
        // Camera frame: x right, y up, z forward.
        tVector m_direction{0, 0, 0};
        // Row by row from the top left.
        float m_cells[flash_cells] = {};
    };

    // ---- Tunables ----
    static bool m_use_thick_lines;
    static float m_flash_delay;
    static float m_flash_frequency;
    static KcArray<KcString> m_elements;
    static float m_menu_timeout;

    qcHUD();
    ~qcHUD() override;
    qcHUD(const qcHUD&) = delete;
    qcHUD& operator=(const qcHUD&) = delete;

    void OnMessage(KcPtr<KmBase> message) override;

    // ---- Each rendered frame ----
    void Render();
    // The HUD draws nothing inside the world's own render.
    void RenderWorld() {}
    void RenderElement(qiHUDElement& element);
    void UpdateMouse();
    void UpdateShipStatus(const qcShip& ship);
    void UpdateContacts();

    // ---- Elements ----
    void AddElement(qiHUDElement* element);
    void RemoveElement(qiHUDElement* element);
    qiHUDElement* FindElement(unsigned class_id) const;
    const KcList<qiHUDElement*>& Underlays() const { return m_underlays; }
    const KcList<qiHUDElement*>& Overlays() const { return m_overlays; }
    const KcList<qiHUDBlockElement*>& Blocks(unsigned anchor) const { return m_blocks[anchor % anchor_count]; }
    const KcList<qiHUDMenuElement*>& MenuElements() const { return m_menu_elements; }
    qiHUDElement* MenuReticle() const { return m_p_menu_reticle; }
    void FlashElement(const KcString& class_name);
    const KcString& FlashClassName() const { return m_flash_class; }
    bool FlashPhase() const { return m_flash_phase; }

    // ---- Mode ----
    // Returns the mode before the call.
    unsigned SetMode(unsigned mode);
    unsigned Mode() const { return m_mode; }
    unsigned PreviousMode() const { return m_previous_mode; }

    // ---- Menu ----
    void OpenRootMenu();
    void OpenMenu(qcHUDMenuNode* node);
    void CloseMenu();
    void MenuInput(unsigned command);
    void SetMenuNodeEnabled(const KcString& key, bool enabled);
    // Opens the score sheet's panel, when there is one.
    void ChangeToScoreSheet();
    bool IsScoreSheetOpen() const;
    bool IsMenuOpen() const { return m_menu_open; }
    // Scripts and a capsule jump share the lock, so a jump's end clears a
    // script's lock.
    void SetMenuLocked(bool locked) { m_locked = locked; }
    bool IsMenuLocked() const { return m_locked; }
    qcHUDMenuNode* ActiveNode() const { return m_p_active_node; }
    qcHUDMenuNode* PreviousActiveNode() const { return m_p_previous_node; }
    qcHUDMenuNode* CurrentRoot() const { return m_current_root.Get(); }
    qcHUDMenuNode* OwnShipRoot() const { return m_own_root.Get(); }
    qcHUDMenuNode* RemoteLinkRoot() const { return m_remote_root.Get(); }
    qiHUDMenuElement* OpenPanel() const { return m_p_open_panel; }
    float MenuTimeLeft() const { return m_menu_time; }
    bool IsDirectionHeld() const { return m_direction_held; }
    unsigned LastDirection() const { return m_last_direction; }

    // ---- Hits ----
    // The point where the player's ship was hit, relative to the ship in
    // the camera's frame.
    void SetHitDirection(const tVector& direction);

    // ---- The world's cues ----
    void OnHitDirection(const tVector& direction) override { SetHitDirection(direction); }
    void OnHUDMode(unsigned mode) override { SetMode(mode); }
    void OnHUDMenuLocked(bool locked) override { SetMenuLocked(locked); }
    sHitFlash& HitFlash() { return m_hit_flash; }
    const sHitFlash& HitFlash() const { return m_hit_flash; }
    // The frame's screen shake, in pixels.
    const tVector& Shake() const { return m_shake; }

    // ---- What the elements read ----
    float ScreenWidth() const { return m_screen_width; }
    float ScreenHeight() const { return m_screen_height; }
    const sMouse& Mouse() const { return m_mouse; }
    const sShipStatus& ShipStatus() const { return m_status; }
    const sTargetCache& Target() const { return m_target; }
    int TargetRecordIndex() const { return m_target_record; }
    const KcArray<sContactInfo>& Contacts() const { return m_contacts; }
    const sContactInfo* FindContactInfo(unsigned id) const;
    bool MissileBlink() const { return m_missile_blink; }
    float MissileTimer() const { return m_missile_timer; }
    float PanelFade() const { return m_panel_fade; }

private:
    friend class qcHUDTestAccess;

    void RegisterCommands();
    void CreateElements();
    void BuildMenuTrees();
    void OnMenuCommand(unsigned command, unsigned events);
    void OnPanelCommand(unsigned command);
    void UpdateTarget(const sContactInfo* record);
    void UpdateSubTarget();
    void ReportTargetChange(const sTargetCache& previous);
    void SoundWarnings(const qcShip& ship, float dt);
    void SetUpHitFlash(const qcShip& ship);
    void UpdateMenu(float dt);
    void UpdatePanel();
    void UpdateFlash(float dt);
    void ShakeScreen();
    float HitFlashFade() const;
    void RenderHitFlash() const;
    void RenderBlocks();
    bool IsShown(const qiHUDElement& element) const;
    void TellUnrendered();

    float m_screen_width = 0;
    float m_screen_height = 0;
    unsigned m_mode = 1;
    unsigned m_previous_mode = 1;
    sHitFlash m_hit_flash;
    float m_missile_timer = 0;
    bool m_missile_blink = false;
    float m_panel_fade = 0;
    bool m_panel_was_open = false;
    KcList<qiHUDElement*> m_underlays;
    KcList<qiHUDElement*> m_overlays;
    KcList<qiHUDBlockElement*> m_blocks[anchor_count];
    KcList<qiHUDMenuElement*> m_menu_elements;
    KcString m_flash_class;
    float m_flash_time = 0;
    bool m_flash_phase = false;
    sShipStatus m_status;
    int m_target_record = -1;
    sTargetCache m_target;
    KcArray<sContactInfo> m_contacts;
    KcPtr<qcHUDMenuNode> m_current_root;
    KcPtr<qcHUDMenuNode> m_own_root;
    KcPtr<qcHUDMenuNode> m_remote_root;
    qcHUDMenuNode* m_p_active_node = nullptr;
    qcHUDMenuNode* m_p_previous_node = nullptr;
    qiHUDMenuElement* m_p_open_panel = nullptr;
    qiHUDElement* m_p_menu_reticle = nullptr;
    bool m_menu_open = false;
    bool m_swallow_next = false;
    bool m_locked = false;
    float m_menu_time = 0;
    bool m_direction_held = false;
    unsigned m_last_direction = 0;
    sMouse m_mouse;
    tVector m_shake{0, 0, 0};
};

template<>
qcHUD* qcSingleton<qcHUD>::m_p_instance;
