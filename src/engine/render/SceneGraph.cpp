/*
 * Draws a tree of scene nodes in passes. A full Render updates the pulse channels on the root,
 * prepares the tree, builds it, then draws the display lists in index order. PushOntoDisplayList
 * and PopFromDisplayList file entries by the node's render position. Entries hold bare node
 * pointers, so a node must outlive its queued entries. Rendering one node borrows the same lists
 * and cuts them back to their former lengths, while RenderModel bypasses them and draws surfaces
 * directly.
 */
#include "engine/render/SceneGraph.h"

#include "engine/render/CameraNode.h"
#include "engine/render/DetailNodes.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/utils/Class.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"

#include <algorithm>
#include <cmath>
#include <vector>

KM_DEFINE_CLASS(KcSceneGraph, KcObject);

const KcString KcSceneGraph::m_pulse1_channel("pulse1");
const KcString KcSceneGraph::m_pulse2_channel("pulse2");

namespace
{

struct sPassTimers
{
    KcNestedStatisticTimer m_prepare{"Scene prepare", KcStatisticRegistry::Instance().UserTimer()};
    KcNestedStatisticTimer m_build{"Scene build", KcStatisticRegistry::Instance().UserTimer()};
    KcNestedStatisticTimer m_render{"Scene render", KcStatisticRegistry::Instance().UserTimer()};
};

sPassTimers& PassTimers()
{
    static sPassTimers timers;
    return timers;
}

// 0.75 + 0.25·sin(2π·frac(s)): between 0.5 and 1.0, one period per unit of s.
float Pulse(float s)
{
    return 0.75f + 0.25f * std::sin(KMathTwoPi * std::fabs(s - std::floor(s)));
}

// Times the node's class while its pass runs.
class cClassTimerScope
{
public:
    // A node without a class object gets a null timer, which both ends of the scope skip.
    explicit cClassTimerScope(const KiSceneNode& node)
        : m_p_timer(node.DynamicClass() ? &node.DynamicClass()->Timer() : nullptr)
    {
        if (m_p_timer) {
            m_p_timer->Start();
        }
    }
    ~cClassTimerScope()
    {
        if (m_p_timer) {
            m_p_timer->Stop();
        }
    }
    cClassTimerScope(const cClassTimerScope&) = delete;
    cClassTimerScope& operator=(const cClassTimerScope&) = delete;

private:
    KcStatisticTimer* m_p_timer;
};
}  // namespace

KcSceneGraph::KcSceneGraph()
{
    m_root.AddChannel(m_pulse1_channel, 0);
    m_root.AddChannel(m_pulse2_channel, 0);
}

KcSceneGraph::~KcSceneGraph() = default;

KcSceneGraph& KcSceneGraph::operator=(const KcSceneGraph& other)
{
    if (this == &other) {
        return *this;
    }
    KcObject::operator=(other);
    for (unsigned i = 0; i < display_list_count; ++i) {
        m_display_lists[i] = other.m_display_lists[i];
    }
    m_root.CopyState(other.m_root);
    return *this;
}

void KcSceneGraph::Add(KiSceneNode* node)
{
    m_root.AddChild(node);
}

void KcSceneGraph::End()
{
    m_root.RemoveAllChildren();
}

void KcSceneGraph::UpdatePulses()
{
    const float seconds = static_cast<float>(KnTimeWin32::GameTime()) * 0.001f;
    m_root.SetChannelValue(m_pulse1_channel, Pulse(seconds));
    m_root.SetChannelValue(m_pulse2_channel, Pulse(seconds / 2));
}

void KcSceneGraph::Render()
{
    UpdatePulses();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // The caller's lights are set aside so that the pass starts with none; at the end, whatever
    // lights the pass left are cleared and these are added back in order.
    m_caller_lights = engine.Lights();
    engine.ClearLights();
    {
        KcNestedTimerScope timing(PassTimers().m_prepare);
        m_root.Prepare();
    }
    {
        KcNestedTimerScope timing(PassTimers().m_build);
        m_root.Build(*this);
    }
    {
        KcNestedTimerScope timing(PassTimers().m_render);
        DrawDisplayLists(engine);
    }
    engine.ClearLights();
    for (unsigned i = 0; i < m_caller_lights.m_count; ++i) {
        engine.AddLight(m_caller_lights.m_lights[i]);
    }
}

// The count is read again after every entry: entries queued while drawing
// are drawn in this pass when they land on this list or a later one.
void KcSceneGraph::DrawDisplayLists(KcGraphicsEngine& engine)
{
    for (KcArray<sEntry>& list : m_display_lists) {
        for (unsigned i = 0; i < list.Count(); ++i) {
            DrawEntry(engine, list[i]);
        }
        list.Clear(false);
    }
    // An entry queued on a list already drawn in this pass is still there now; it is dropped
    // undrawn rather than carried into the next frame.
    const unsigned empty[display_list_count] = {};
    DropEntriesFrom(empty);
}

void KcSceneGraph::DropEntriesFrom(const unsigned counts[display_list_count])
{
    for (unsigned i = 0; i < display_list_count; ++i) {
        m_display_lists[i].SetSize(counts[i]);
    }
}

// Builds the node as usual but draws it alone. With 4 entries on its list before and 7 after, only
// entries 4 to 6 are searched for the node, and the list is then cut back to 4, discarding what
// its children queued. A node that did not queue itself for rendering is not drawn.
void KcSceneGraph::Render(KiSceneNode* node)
{
    if (!node) {
        return;
    }
    unsigned counts[display_list_count];
    for (unsigned i = 0; i < display_list_count; ++i) {
        counts[i] = m_display_lists[i].Count();
    }
    node->Prepare();
    node->Build(*this);
    const unsigned position = node->RenderPosition();
    bool queued = false;
    if (position < display_list_count) {
        const KcArray<sEntry>& list = m_display_lists[position];
        for (unsigned i = counts[position]; i < list.Count() && !queued; ++i) {
            queued = list[i].m_p_node == node && list[i].m_mode == mode_render;
        }
    }
    // Cut before drawing, so that entries the node queues while it draws are kept.
    DropEntriesFrom(counts);
    if (queued) {
        DrawEntry(KcGraphicsEngine::Instance(), sEntry{mode_render, node});
    }
}

// A stack of its own rather than a recursion: avatars may be deep.
void KcSceneGraph::RenderModel(KiSceneNode* node, KcGraphicsEngine& engine)
{
    std::vector<KiSceneNode*> pending;
    for (KiSceneNode* child = node ? node->FirstChildNode() : nullptr; child; child = child->NextSiblingNode()) {
        pending.push_back(child);
    }
    // The last node pushed is popped first, so siblings are reversed to come out in order. For A
    // and B, with A1 and A2 under A, the order is A, A1, A2, B; the starting node itself is not
    // drawn.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        KiSceneNode* c = pending.back();
        pending.pop_back();
        const KcDetailLevelNode* level = dynamic_cast<const KcDetailLevelNode*>(c);
        // Skipped before its children are pushed, so the whole subtree stays out.
        if (level && level->Max() < 1) {
            continue;
        }
        const KcModelNode* model_node = dynamic_cast<const KcModelNode*>(c);
        if (model_node && model_node->Model()) {
            const KcArray<KiSurface*>& surfaces = model_node->Model()->Surfaces();
            engine.SetTransform(c->WorldTransform());
            engine.RenderSurfaces(const_cast<KiSurface**>(surfaces.begin()), surfaces.Count());
        }
        const std::size_t first = pending.size();
        for (KiSceneNode* child = c->FirstChildNode(); child; child = child->NextSiblingNode()) {
            pending.push_back(child);
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
}

KiSceneNode* KcSceneGraph::FindCameraFromScene(KiSceneNode* node)
{
    return node ? node->FindChildByClass(KcCameraNode::StaticClassID()) : nullptr;
}

// The entry is taken by value, because drawing can queue more nodes and so make the list move its
// storage while this entry is in use.
void KcSceneGraph::DrawEntry(KcGraphicsEngine& engine, sEntry entry)
{
    KiSceneNode* node = entry.m_p_node;
    engine.SetTransform(node->WorldTransform());
    cClassTimerScope timing(*node);
    if (entry.m_mode == mode_render) {
        node->Render(engine);
    } else {
        node->PostRender();
    }
}

void KcSceneGraph::PushOntoDisplayList(KiSceneNode* node)
{
    if (node) {
        Queue(mode_render, node);
    }
}

// Takes nothing off a list: it adds a second entry, whose PostRender call comes after what was
// queued on that list in between.
void KcSceneGraph::PopFromDisplayList(KiSceneNode* node)
{
    if (node) {
        Queue(mode_post_render, node);
    }
}

// A render position beyond the lists is refused rather than written past
// the array.
void KcSceneGraph::Queue(unsigned mode, KiSceneNode* node)
{
    // Read anew for each entry, so a node's render and post-render entries share a list only if
    // its position stays the same between the two calls.
    const unsigned position = node->RenderPosition();
    if (position < display_list_count) {
        m_display_lists[position].Add(sEntry{mode, node});
    }
}
