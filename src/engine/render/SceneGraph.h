#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Array.h"
#include "engine/utils/Object.h"

// Renders one frame of scene-node trees: the owner adds its roots under the
// graph's own root, calls Render, then End. Nodes queue themselves during
// the Build pass on one of 64 display lists, drawn from list 0 upwards.
class KcSceneGraph : public KcObject
{
    KM_DECLARE_CLASS(KcSceneGraph);

public:
    static const unsigned display_list_count = 64;

    KcSceneGraph();
    ~KcSceneGraph() override;
    // Copies the display lists and the root's own state (its channels);
    // the root's children stay with their graph.
    KcSceneGraph& operator=(const KcSceneGraph& other);

    void Begin() {}
    // The node must not already have a parent.
    void Add(KiSceneNode* node);
    // Unlinks every added node; none is deleted.
    void End();

    // The frame: pulse channels, then the prepare, build and render passes,
    // between which the scene's light nodes make up the engine's light list;
    // the caller's lights come back at the end. Entries queued while drawing
    // onto a list already drawn are dropped: their nodes may be gone by the
    // next frame.
    void Render();
    // Prepares and builds one node outside the frame and draws it, with its
    // world transform, when it queued itself; its children are not drawn and
    // nothing it queued stays queued.
    void Render(KiSceneNode* node);

    // Every model of the subtree below the node drawn at once, without passes
    // or lists; detail levels below full detail are left out with their
    // subtrees.
    static void RenderModel(KiSceneNode* node, KcGraphicsEngine& engine);
    // The node when it is a camera node, else the first met depth first.
    static KiSceneNode* FindCameraFromScene(KiSceneNode* node);

    // Called by nodes from Build; a null node is ignored.
    void PushOntoDisplayList(KiSceneNode* node);
    void Push(KiSceneNode* node) { PushOntoDisplayList(node); }
    // Queues the node's PostRender at this point of its list.
    void PopFromDisplayList(KiSceneNode* node);

    static const KcString m_pulse1_channel;
    static const KcString m_pulse2_channel;

private:
    KcSceneGraph(const KcSceneGraph&) = delete;

    enum eMode : unsigned
    {
        mode_render = 0,
        mode_post_render = 1
    };

    struct sEntry
    {
        unsigned m_mode;
        KiSceneNode* m_p_node;
    };

    void UpdatePulses();
    void DrawDisplayLists(KcGraphicsEngine& engine);
    void DropEntriesFrom(const unsigned counts[display_list_count]);
    // By value: drawing may queue more entries and move the list.
    void DrawEntry(KcGraphicsEngine& engine, sEntry entry);
    void Queue(unsigned mode, KiSceneNode* node);

    KcArray<sEntry> m_display_lists[display_list_count];
    KcSceneNode m_root;
    // The caller's lights while the frame's are in place; kept here rather
    // than pushed on the engine, whose stacks allocate on every push.
    KcGraphicsEngine::sLightList m_caller_lights;
};
