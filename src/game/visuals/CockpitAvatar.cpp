/*
 * Places the cockpit scene for the frame and decides whether it is drawn. Prepare asks the
 * director's view for the camera flags and lets Place find the pose; the result stays in
 * m_visible, which Build reads, so Prepare must run first. The waypoint marker only loads its
 * model as a child.
 */
#include "game/visuals/CockpitAvatar.h"

#include "engine/render/AvatarLoader.h"
#include "engine/render/ModelNode.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Crew.h"
#include "game/visuals/DirectorView.h"

template<>
qcCockpitAvatar* qcSingleton<qcCockpitAvatar>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcCockpitAvatar, KcSceneNode);
KM_DEFINE_CLASS(qcWaypointAvatar, KcSceneNode);

qcCockpitAvatar::qcCockpitAvatar()
{
    KcAvatarLoader loader;
    if (KiSceneNode* scene = loader.Load(scene_url, false, false, true)) {
        AddChild(scene);
    }
}

void qcCockpitAvatar::Prepare()
{
    KiSceneNode::Prepare();
    // Hidden unless every test below passes, so a lost director, camera or ship hides the cockpit
    // in the same frame.
    m_visible = false;
    qsDirectorView view;
    if (!qcDirectorView::Current(view) || (view.m_camera_flags & internal_camera_flag) == 0) {
        return;
    }
    m_visible = Place();
}

bool qcCockpitAvatar::Place()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    qcShip* ship = pilot && !pilot->IsRemotePiloting() ? pilot->Ship() : nullptr;
    if (!ship) {
        return false;
    }
    KiSim::tPosition position = ship->Position();
    KiSim::tQuaternion orientation = ship->Orientation();
    KiSim::tSubsimIterator crew = ship->Subsim(qcCrew::StaticClassID());
    // The ship's own pose serves when it has no crew subsim; otherwise position and orientation
    // both come from the first one found.
    if (!crew.IsDone()) {
        position = crew.Current()->WorldPosition();
        orientation = crew.Current()->WorldOrientation();
    }
    // In doubles first: far from the focus only the difference is small.
    if (const KcWorld* world = ship->World()) {
        position = position - world->GraphicsFocus();
    }
    tVector offset;
    KMathChangePrecision(position, offset);
    SetPosition(offset);
    SetOrientation(orientation);
    SetScale(tVector(1, 1, 1));
    return true;
}

void qcCockpitAvatar::Build(KcSceneGraph& graph)
{
    if (m_visible) {
        KiSceneNode::Build(graph);
    }
}

qcWaypointAvatar::qcWaypointAvatar()
{
    auto* box = new KcModelNode;
    if (!box) {
        return;
    }
    box->LoadModel(model_url);
    AddChild(box);
}
