#pragma once

#include "engine/render/SceneGraph.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"
#include "game/frontend/GUIOverlayManager.h"

class KiSceneNode;
class KiSound;

// The home base between missions: behind the base's script screens, kept as
// overlays, one of five lit rooms is drawn, chosen by the top screen's class;
// the fog and lamps blend from the emergency look to the normal one once the
// lights global turns true. While it exists it is reachable through
// Instance, so that the shady bar's button can name the current diorama and
// move on to the next.
class qcSPPlayerBaseScreen : public qiGUIOverlayManager
{
    KM_DECLARE_CLASS(qcSPPlayerBaseScreen);
    KM_DECLARE_PROPERTIES()

public:
    static constexpr unsigned diorama_count = 5;

    static float m_fennick_delay;
    static float m_diorama_delay;
    static KcString m_main_bay_url;
    static KcString m_office_interior_url;
    static KcString m_rusk_url;
    static KcString m_harrow_url;
    static KcString m_brackens_url;
    static KcColour m_normal_fog_colour;
    static KcColour m_emergency_fog_colour;
    static float m_normal_fog_start;
    static float m_emergency_fog_start;
    static float m_normal_fog_end;
    static float m_emergency_fog_end;
    static KcArray<KcString> m_glow_channels;
    static KcString m_normal_light_channel;
    static KcString m_emergency_light_channel;
    static KcString m_lights_global;
    static KcString m_dioramas_global;

    qcSPPlayerBaseScreen();
    ~qcSPPlayerBaseScreen() override;
    qcSPPlayerBaseScreen(const qcSPPlayerBaseScreen&) = delete;
    qcSPPlayerBaseScreen& operator=(const qcSPPlayerBaseScreen&) = delete;

    void OnPropertiesChanged() override;
    void Tick() override;
    void Render() override;

    static qcSPPlayerBaseScreen* Instance() { return m_p_instance; }
    const KcString& CurrentDioramaName() const { return m_diorama_names[m_current]; }
    unsigned CurrentDiorama() const { return m_current; }
    // The slot's loaded scene, or null.
    KiSceneNode* Diorama(unsigned slot) const { return slot < diorama_count ? m_dioramas[slot] : nullptr; }
    // The slot a base screen class shows, or 0 when it names none.
    int DioramaOf(const KcString& class_name) const;
    // The next slot after the current one, cyclically, whose scene is
    // loaded; nothing when none is.
    void NextDiorama();

protected:
    KiSceneNode* m_dioramas[diorama_count] = {};
    KcString m_diorama_names[diorama_count];
    unsigned m_current = 0;

private:
    void LoadDioramas();
    void FirstTick();
    void SetDiorama(unsigned slot);
    // 0 shows the emergency look, 1 the normal one.
    float LightsBlend();
    void SetFog(float blend) const;
    void SetLightChannels(float blend) const;
    void RenderCurrent();
    void RenderOverlays();

    KcMap<KcString, int> m_screen_dioramas;
    KcSceneGraph m_scene_graph;
    KiSound* m_p_camera_sound = nullptr;
    bool m_load_pending = true;
    bool m_skip_render = true;
    KcString m_screen_name;
    float m_switch_time = 0.0f;
    // Starts full: the base's own screen is not on top until its second
    // tick, and entering the base must not move on at once.
    float m_stay_time = 0.0f;
    float m_lights_time = 0.0f;
    bool m_lights_on = false;

    static KcString m_urls[diorama_count];
    static inline qcSPPlayerBaseScreen* m_p_instance = nullptr;
};
