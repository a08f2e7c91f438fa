#include "game/visuals/PlanetsAvatar.h"

#include <utility>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/utils/Statistic.h"
#include "game/universe/Cluster.h"
#include "game/universe/SolarSystem.h"

template<>
qcPlanetsAvatar* qcSingleton<qcPlanetsAvatar>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcPlanetsAvatar, KiSceneNode);

namespace
{
using E = KcGraphicsEngine;

constexpr unsigned planets_render_position = 4;

KcStatisticTimer& PrepareTimer()
{
    static KcStatisticTimer timer("Prepare planets", KcStatisticRegistry::Instance().UserTimer());
    return timer;
}

// The first occurrence, the last element taking its place.
void RemoveFirst(KcArray<KiSceneNode*>& nodes, KiSceneNode* node)
{
    for (unsigned i = 0; i < nodes.Count(); ++i) {
        if (nodes[i] == node) {
            nodes[i] = nodes[nodes.Count() - 1];
            nodes.SetSize(nodes.Count() - 1);
            return;
        }
    }
}

// Moves the nodes of from that pass the test to the end of to, by swapping
// with the last; the nodes moved in are not tested again.
template<class tTest>
void MoveWhere(KcArray<KiSceneNode*>& from, KcArray<KiSceneNode*>& to, const tTest& test)
{
    for (unsigned i = 0; i < from.Count();) {
        if (test(from[i])) {
            to.Add(from[i]);
            from[i] = from[from.Count() - 1];
            from.SetSize(from.Count() - 1);
        } else {
            ++i;
        }
    }
}

// A node without children is its own subtree: its sphere alone is tested,
// without gathering a subtree.
bool IsInView(KiSceneNode* node)
{
    return node->FirstChildNode() ? node->IsSubtreeVisible() : node->IsVisible();
}

const KcLightNode* StarLight()
{
    const qcCluster* cluster = qcCluster::Instance();
    const qcSolarSystem* system = cluster ? cluster->ActiveSystem() : nullptr;
    return system ? system->StarLight() : nullptr;
}
}  // namespace

qcPlanetsAvatar::qcPlanetsAvatar()
{
    SetRenderPosition(planets_render_position);
}

qcPlanetsAvatar::qcPlanetsAvatar(const qcPlanetsAvatar& other) : KiSceneNode(other), qcSingleton() {}

void qcPlanetsAvatar::AddPlanet(KiSceneNode* node)
{
    m_hidden.Add(node);
}

void qcPlanetsAvatar::RemovePlanet(KiSceneNode* node)
{
    RemoveFirst(m_visible, node);
    RemoveFirst(m_hidden, node);
}

void qcPlanetsAvatar::SetClipPlanes(KcGraphicsEngine& engine)
{
    engine.Push(E::D_ClipPlanes | E::D_Camera);
    engine.SetClipPlanes(near_clip, far_clip);
}

void qcPlanetsAvatar::UpdateVisibility()
{
    MoveWhere(m_visible, m_hidden, [](KiSceneNode* node) { return !IsInView(node); });
    MoveWhere(m_hidden, m_visible, IsInView);
}

void qcPlanetsAvatar::SortByDepth(KcGraphicsEngine& engine)
{
    m_depths.SetSize(m_visible.Count());
    for (unsigned i = 0; i < m_visible.Count(); ++i) {
        m_depths[i] = engine.TransformWorldToCameraZ(m_visible[i]->WorldPosition());
    }
    // Insertion by exchange: stable, and near linear for the order kept
    // from the frame before.
    for (unsigned i = 1; i < m_visible.Count(); ++i) {
        for (unsigned j = i; j > 0 && m_depths[j] < m_depths[j - 1]; --j) {
            std::swap(m_depths[j], m_depths[j - 1]);
            std::swap(m_visible[j], m_visible[j - 1]);
        }
    }
}

void qcPlanetsAvatar::Prepare()
{
    m_drawing = true;
    KiSceneNode::Prepare();
    PrepareTimer().Start();
    E& engine = E::Instance();
    SetClipPlanes(engine);
    for (KiSceneNode* node : m_visible) {
        node->Prepare();
    }
    for (KiSceneNode* node : m_hidden) {
        node->Prepare();
    }
    UpdateVisibility();
    SortByDepth(engine);
    engine.Pop();
    PrepareTimer().Stop();
    m_drawing = false;
}

void qcPlanetsAvatar::Build(KcSceneGraph& graph)
{
    if (m_visible.Count() > 0) {
        graph.PushOntoDisplayList(this);
    }
}

void qcPlanetsAvatar::Render(KcGraphicsEngine& engine)
{
    SetClipPlanes(engine);
    m_drawing = true;
    KiShader::SetGlobalZTest(false);
    // The planets belong to their sims' trees, so they are drawn here in
    // turn, lit by the star alone, rather than moved into a graph of their own.
    const E::sLightList lights = engine.Lights();
    engine.ClearLights();
    const KcLightNode* star = StarLight();
    if (star && star->IsActive()) {
        engine.AddLight(star->Light());
    }
    for (KiSceneNode* node : m_visible) {
        engine.SetTransform(node->WorldTransform());
        node->Render(engine);
    }
    engine.ClearLights();
    for (unsigned i = 0; i < lights.m_count; ++i) {
        engine.AddLight(lights.m_lights[i]);
    }
    KiShader::SetGlobalZTest(true);
    m_drawing = false;
    engine.Pop();
}
