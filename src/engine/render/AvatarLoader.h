#pragma once

#include "engine/render/Scene.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"

class KiSceneNode;

// Turns a resource name into a ready scene-graph subtree: an INI object
// template yields the node it describes, a LightWave scene a tree of nodes.
// A short-lived object: construct, Load, destroy; the subtree is the caller's.
// Scenes that place other scenes are read once per avatar, however often
// they are placed.
class KcAvatarLoader : public KcObject
{
    KM_DECLARE_CLASS(KcAvatarLoader);
    KM_DECLARE_PROPERTIES()

public:
    // The frame passes (prepare, build, hide) go down the node tree one call
    // level per tree level, since nodes extend them by overriding.
    static constexpr unsigned deepest_level = 16384;

    // The most scene elements that make nodes in one avatar, scenes placed
    // in it included ("most_nodes").
    static int m_most_nodes;

    KcAvatarLoader();
    ~KcAvatarLoader() override;
    KcAvatarLoader(const KcAvatarLoader&) = delete;
    KcAvatarLoader& operator=(const KcAvatarLoader&) = delete;

    // Null when nothing can be built from the resource, or when its tree is
    // more than deepest_level levels deep or has more scene elements with
    // nodes than "most_nodes" allows (error_scene_bad_value).
    KiSceneNode* Load(const KcString& name, bool cameras, bool lights, bool group);
    // The same load, untimed.
    KiSceneNode* LoadWireframe(const KcString& name);
    float StartTime() const { return m_start_time; }
    float EndTime() const { return m_end_time; }

protected:
    virtual KiSceneNode* MakeModel(const KcString& name);
    virtual KiSceneNode* MakeSpecialNull(const KcString& name, KcScene::sNull* element);
    virtual KiSceneNode* MakeLight(KcScene::sLight* element);
    virtual KiSceneNode* MakeCamera(KcScene::sCamera* element);

    KiSceneNode* BuildGraph(KcScene::sNull* element);
    KiSceneNode* HandleAnimationCommand(const KcObject::PropertyValues& properties);
    KiSceneNode* HandleChannelSwitchCommand(const KcObject::PropertyValues& properties);
    KiSceneNode* HandleDetailSwitchCommand(const KcObject::PropertyValues& properties);
    KiSceneNode* HandleGenericNodeCommand(const KcObject::PropertyValues& properties);
    KiSceneNode* HandleEnvelopeNodeCommand(const KcObject::PropertyValues& properties, KcScene::sNull* element);
    KiSceneNode* HandleSceneCommand(const KcObject::PropertyValues& properties);

private:
    KiSceneNode* DoLoad(const KcString& name, bool cameras, bool lights, bool group);
    KiSceneNode* LoadScene(bool group);
    KiSceneNode* BuildScene(const KcScene& scene, bool group);
    // The element's own node by its type, or null.
    KiSceneNode* MakeOwnNode(KcScene::sNull* element);
    // The element's node over the nodes already built from its children.
    KiSceneNode* BuildElement(KcScene::sNull* element, KcArray<KiSceneNode*>& children);

    KcString m_name;
    float m_start_time;
    float m_end_time;
    bool m_make_cameras;
    bool m_make_lights;
    bool m_refused;
};
