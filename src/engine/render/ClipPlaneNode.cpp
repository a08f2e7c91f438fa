/*
 * Switches the engine's user clip plane on around a subtree and off again after it. Prepare and
 * Build do so directly around the base calls. Drawing happens later from the display lists, so
 * Build also enters this node around its subtree's entries, and Render and PostRender switch the
 * plane when those entries are reached.
 */
#include "engine/render/ClipPlaneNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/Class.h"

KM_DEFINE_CLASS(KcClipPlaneNode, KiSceneNode);

namespace
{}  // namespace

KcClipPlaneNode::KcClipPlaneNode() : m_enabled(true), m_plane(tVector(0, 0, 0), 0) {}

KcClipPlaneNode* KcClipPlaneNode::Clone() const
{
    return new KcClipPlaneNode(*this);
}

// The plane holds the points p with normal.p + d = 0. A normal of (0, 0, 1) through (0, 0, 5)
// gives d = -5, so z = 7 yields 2 and is kept. The normal is used at the length the matrix gives
// it.
void KcClipPlaneNode::SetPlane(const tVector& point, const tMatrix& matrix)
{
    const tVector normal(matrix.m02, matrix.m12, matrix.m22);
    m_plane = tPlane(normal, -normal.Dot(point));
}

// The near and far planes stay as they are.
void KcClipPlaneNode::UsePlane(KcGraphicsEngine& engine, bool on) const
{
    if (on) {
        engine.SetClipPlanes(engine.NearClipPlane(), engine.FarClipPlane(), m_plane);
    } else {
        engine.SetClipPlanes(engine.NearClipPlane(), engine.FarClipPlane());
    }
}

void KcClipPlaneNode::Prepare()
{
    if (!m_enabled) {
        KiSceneNode::Prepare();
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    UsePlane(engine, true);
    KiSceneNode::Prepare();
    UsePlane(engine, false);
}

// Both lists that models draw on hold the subtree's entries between this
// node's render and post-render entries.
void KcClipPlaneNode::Build(KcSceneGraph& graph)
{
    if (!m_enabled) {
        KiSceneNode::Build(graph);
        return;
    }
    // The render position picks the list that a push or pop works on, so it must be set before
    // each. After the subtree is built it still names the translucent list, which is therefore
    // popped first.
    SetRenderPosition(opaque_list);
    graph.PushOntoDisplayList(this);
    SetRenderPosition(translucent_list);
    graph.PushOntoDisplayList(this);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    UsePlane(engine, true);
    KiSceneNode::Build(graph);
    UsePlane(engine, false);
    graph.PopFromDisplayList(this);
    SetRenderPosition(opaque_list);
    graph.PopFromDisplayList(this);
}

void KcClipPlaneNode::Render(KcGraphicsEngine& engine)
{
    if (m_enabled) {
        UsePlane(engine, true);
    }
}

void KcClipPlaneNode::PostRender()
{
    if (m_enabled) {
        UsePlane(KcGraphicsEngine::Instance(), false);
    }
}
