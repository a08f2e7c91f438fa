#pragma once

#include "engine/render/SceneNode.h"
#include "game/core/Singleton.h"

// The inside of the player's cockpit around an internal camera: the loaded
// cockpit scene as its child, placed each frame at the ship's crew position
// with the ship's orientation, and built only while the director's camera is
// an internal one and the player flies a ship of their own.
class qcCockpitAvatar : public KcSceneNode, public qcSingleton<qcCockpitAvatar>
{
    KM_DECLARE_CLASS(qcCockpitAvatar);

public:
    using qcSingleton::Create;

    static constexpr const char* scene_url = "lws:/avatars/cockpit/setup";
    // The camera flag internal cameras carry.
    static constexpr unsigned internal_camera_flag = 8;

    qcCockpitAvatar();
    qcCockpitAvatar(const qcCockpitAvatar& other) = default;
    qcCockpitAvatar* Clone() const override { return new qcCockpitAvatar(*this); }

    void Prepare() override;
    void Build(KcSceneGraph& graph) override;

    bool IsShown() const { return m_visible; }

private:
    bool Place();

    bool m_visible = false;
};

template<>
qcCockpitAvatar* qcSingleton<qcCockpitAvatar>::m_p_instance;

// A waypoint's marker: a green box.
class qcWaypointAvatar : public KcSceneNode
{
    KM_DECLARE_CLASS(qcWaypointAvatar);

public:
    static constexpr const char* model_url = "model:/avatars/boxes/greenbox";

    qcWaypointAvatar();
    qcWaypointAvatar(const qcWaypointAvatar& other) = default;
    qcWaypointAvatar* Clone() const override { return new qcWaypointAvatar(*this); }
};
