/*
 * Declares a screen that owns what it shows: counted textures, the loaded prototype, its clones
 * and the root they currently hang under. Messages change its switches and inputs between frames,
 * and Render does the work according to the mode. Settings are static and therefore shared by all
 * instances, while the getters give a read-only view of one instance's state.
 */
#pragma once

#include "engine/app/Screen.h"
#include "engine/render/LightNode.h"
#include "engine/utils/List.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/String.h"

#include <vector>

class KcSceneGraph;
class KiSceneNode;
class KiTextureImage;

// A model viewer: copies of the configured scene side by side, spun with the
// mouse, zoomed, lit by a movable light, with statistics, help and logos.
class KcSceneDemoScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcSceneDemoScreen);
    KM_DECLARE_PROPERTIES()

public:
    typedef KcGenericVector<float> tVector;
    typedef KcGenericUnitQuaternion<float> tQuaternion;

    // States of Render: OnActivate chooses loading or finished, loading passes to running after
    // one call, and finished pops the screen.
    enum eMode
    {
        M_Loading = 0,
        M_Running = 1,
        M_Finished = 2
    };
    // Indexes both input arrays. I_Count gives their size, so it has to stay last and the values
    // must run without gaps.
    enum eInput
    {
        I_Pan = 0,
        I_Tilt = 1,
        I_Roll = 2,
        I_Zoom = 3,
        I_Count = 4
    };

    KcSceneDemoScreen();
    ~KcSceneDemoScreen() override;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override;

    void RegisterCommands();
    void UnregisterCommands();
    // Takes the new total, not a number to add.
    void MakeModels(unsigned copies);
    void CameraUpdate(float frame_time);
    // Moves value from previous towards its raw value at the input rate.
    void DampInput(float frame_time, float previous, float& value) const;
    void ToggleShaderControl(int mode);

    int Mode() const { return m_mode; }
    unsigned Copies() const { return m_copies; }
    KiSceneNode* ModelRoot() const { return m_p_model_root; }
    KiSceneNode* Prototype() const { return m_p_prototype; }
    float Zoom() const { return m_zoom; }
    const tVector& ModelScale() const { return m_model_scale; }
    int FillMode() const { return m_fill_mode; }
    int ShaderMode() const { return m_shader_mode; }
    bool ShowsHelp() const { return m_show_help; }
    bool ShowsStats() const { return m_show_stats; }
    const tQuaternion& Spin() const { return m_spin; }

    static bool m_no_logos;
    static bool m_no_stats;
    static float m_pan_per_mickey;
    static float m_tilt_per_mickey;
    static float m_roll_per_mickey;
    static float m_zoom_per_mickey;
    static float m_input_acceleration;
    static KcString m_backdrop;
    static KcString m_back_ini;

    static float m_zoom_rate;
    static float m_min_zoom;
    static float m_max_zoom;
    static float m_field_of_view;

private:
    typedef KcPoint<float> tPoint;

    void OnButton(unsigned command, unsigned events);
    void OnPosition(unsigned command, float value);
    void RenderFrame();
    void DrawOverlays(float frame_time);
    static void SetCamera();
    void DrawImage(KiTextureImage* image, const tPoint& point, float width, float height);
    void DrawStats(tPoint point, float frame_time);
    void DrawHelp(tPoint point);
    void RenderMessage(const KcString& text);
    void DrawLines(tPoint point, const KcString* lines, unsigned count, float grey);
    float FrameTime();
    void DeleteModelRoot();
    static void Broadcast(unsigned control);
    static KiTextureImage* LoadTexture(const KcString& name);
    static void ReleaseTexture(KiTextureImage*& image);

    // Stays finished until an activation finds a scene to load.
    int m_mode = M_Finished;
    // Filled from the configuration on each activation that starts; an empty list ends the screen.
    KcList<KcString> m_scenes;
    unsigned m_copies = 1;
    KcLightNode m_light;
    KiSceneNode* m_p_backdrop_avatar = nullptr;
    KiTextureImage* m_p_backdrop_texture = nullptr;
    KiTextureImage* m_p_logo_top = nullptr;
    KiTextureImage* m_p_logo_right = nullptr;
    KiTextureImage* m_p_logo_left = nullptr;
    KiSceneNode* m_p_prototype = nullptr;
    bool m_prototype_loaded = false;
    // Clones by copy number; the screen's own, so that no other screen is
    // handed nodes this one deleted.
    std::vector<KiSceneNode*> m_clones;
    // Owned by the screen, but the clones beneath it belong to m_clones and must be detached
    // before it is deleted.
    KiSceneNode* m_p_model_root = nullptr;
    KcSceneGraph* m_p_scene_graph = nullptr;
    // An object ID, not a pointer; 0 while no font is held.
    unsigned m_font = 0;
    // Works as a distance: the larger it is, the smaller the model.
    float m_zoom = 4.0f;
    // Raw sums since the last frame. The array below holds what damping made of the previous ones,
    // the starting point for the next step.
    float m_inputs[I_Count] = {};
    float m_previous_inputs[I_Count] = {};
    int m_fill_mode = 1;
    int m_shader_mode = 0;
    int m_previous_shader_mode = 0;
    bool m_roll_modifier = false;
    bool m_zoom_modifier = false;
    bool m_show_help = false;
    bool m_show_stats = false;
    bool m_moving_light = false;
    bool m_throwing = false;
    // Starts as no rotation; RenderFrame keeps it at unit length and applies it to the model or
    // the light.
    tQuaternion m_spin{1.0f, 0.0f, 0.0f, 0.0f};
    tVector m_model_scale{1.0f, 1.0f, 1.0f};
    // Radians a second about each axis, written while throwing and kept until the next throw.
    tVector m_angular_velocity{0.0f, 0.0f, 0.0f};
    // The counter at the previous running frame; none before the first.
    unsigned m_last_cycles = 0;
    // False makes the next frame time 0, since m_last_cycles then holds nothing to measure from.
    bool m_timing = false;
};
