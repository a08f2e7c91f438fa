/*
 * Decides from a subtree's apparent size how much of it to draw. Prepare compares the node's
 * sphere with the field of view and stores one outcome: nothing, a grey box or a single level
 * child. Build and Render act on that stored choice, so Prepare has to come first in a frame. The
 * box's surface and shader are shared between switch nodes and counted by live instances; the last
 * one to go deletes them.
 */
#include "engine/render/DetailNodes.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Class.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(KcDetailLevelNode, KiSceneNode);
KM_BEGIN_PROPERTIES(KcDetailLevelNode)
KM_RW_PROPERTY(KcDetailLevelNode, m_min, "min", KtFloat), KM_RW_PROPERTY(KcDetailLevelNode, m_max, "max", KtFloat),
    KM_END_PROPERTIES(KcDetailLevelNode, KcObject);

KM_DEFINE_CLASS(KcDetailSwitchNode, KiSceneNode);
KM_BEGIN_PROPERTIES(KcDetailSwitchNode)
KM_STATIC_PROPERTY(KcDetailSwitchNode::m_global_detail_scale, "global_detail_scale", KtFloat),
    KM_STATIC_PROPERTY(KcDetailSwitchNode::m_cull_detail, "cull_detail", KtFloat),
    KM_STATIC_PROPERTY(KcDetailSwitchNode::m_box_detail, "box_detail", KtFloat),
    KM_END_PROPERTIES(KcDetailSwitchNode, KcObject);

// The scale applies only when a level is chosen; the cull and box limits are compared with the
// unscaled fraction. A fraction of 0.4 is thus matched against the levels as 0.14.
float KcDetailSwitchNode::m_global_detail_scale = 0.35f;
float KcDetailSwitchNode::m_cull_detail = 0.005f;
float KcDetailSwitchNode::m_box_detail = 0.015f;
const KcMapKey<KcString> KcDetailSwitchNode::m_hide_channel(KcString("hide"));
KiSurface* KcDetailSwitchNode::m_p_box_lod = nullptr;
KiShader* KcDetailSwitchNode::m_p_box_shader = nullptr;
unsigned KcDetailSwitchNode::m_box_lod_ref_count = 0;

namespace
{
const unsigned detail_render_position = 10;

// The corners of the unit box, each with its normal out through the corner.
const float c = 0.5f;
// 1 / sqrt(3), which gives the normal (n, n, n) a length of 1.
const float n = 0.57735f;
const float box_vertices[8][6] = {{-c, -c, -c, -n, -n, -n}, {-c, c, c, -n, n, n},   {-c, c, -c, -n, n, -n},
                                  {-c, -c, c, -n, -n, n},   {c, -c, -c, n, -n, -n}, {c, c, c, n, n, n},
                                  {c, c, -c, n, n, -n},     {c, -c, c, n, -n, n}};
// Two triangles per face over eight shared corners.
const unsigned short box_indices[36] = {0, 1, 2, 0, 3, 1, 0, 2, 6, 4, 0, 6, 4, 6, 5, 7, 4, 5,
                                        0, 4, 3, 7, 3, 4, 2, 1, 6, 6, 1, 5, 7, 5, 1, 3, 7, 1};
}  // namespace

KcDetailLevelNode::KcDetailLevelNode() : m_min(0), m_max(1.0f) {}

KcDetailLevelNode* KcDetailLevelNode::Clone() const
{
    return new KcDetailLevelNode(*this);
}

void KcDetailLevelNode::Serialise(KcArchive& archive)
{
    KiSceneNode::Serialise(archive);
    archive << m_min << m_max;
}

// With min equal to max the range (min, max] is empty, so such a level is never selected.
void KcDetailLevelNode::SetDetailRange(float min, float max)
{
    if (min <= max) {
        m_min = min;
        m_max = max;
    }
}

// While no box exists, each newly constructed switch tries again to make it, so an early failure
// is not final.
KcDetailSwitchNode::KcDetailSwitchNode() : m_radius_pending(true), m_p_selected_level(nullptr), m_draw_box(false)
{
    SetRenderPosition(detail_render_position);
    ++m_box_lod_ref_count;
    if (!m_p_box_lod) {
        CreateBoxLOD();
    }
}

// Counts itself but does not try to make the box. The radius is marked pending, so the copy
// measures its own subtree.
KcDetailSwitchNode::KcDetailSwitchNode(const KcDetailSwitchNode& other)
    : KiSceneNode(other), m_radius_pending(true), m_p_selected_level(nullptr), m_draw_box(false)
{
    ++m_box_lod_ref_count;
}

// The pointers are cleared as well, so that a switch constructed later makes a new box instead of
// using deleted objects.
KcDetailSwitchNode::~KcDetailSwitchNode()
{
    if (--m_box_lod_ref_count == 0) {
        delete m_p_box_lod;
        delete m_p_box_shader;
        m_p_box_lod = nullptr;
        m_p_box_shader = nullptr;
    }
}

KcDetailSwitchNode* KcDetailSwitchNode::Clone() const
{
    return new KcDetailSwitchNode(*this);
}

// Makes both objects or neither: if one creation fails, the other is deleted and the statics stay
// null, which Render checks before drawing.
void KcDetailSwitchNode::CreateBoxLOD()
{
    KiSurface* surface = KiSurface::Create();
    KiShader* shader = KiShader::Create();
    if (!surface || !shader) {
        delete surface;
        delete shader;
        return;
    }
    // The declaration must match the rows of box_vertices: three floats of position, then three of
    // normal.
    KiSurface::cVertexDeclaration declaration;
    declaration.Add(KiSurface::cVertexDeclaration::C_Position);
    declaration.Add(KiSurface::cVertexDeclaration::C_Normal);
    surface->SetGeometry(8, box_vertices, declaration, 36, box_indices);
    KiShader::cLayer* layer = new KiShader::cLayer(KiShader::cLayer::O_A);
    layer->SetTint(KcColour(0.4f, 0.4f, 0.4f));
    layer->Flags().Set(2);
    shader->AddLayer(layer);
    surface->SetShader(shader);
    m_p_box_lod = surface;
    m_p_box_shader = shader;
}

// Exactly the level class: a class derived from it is an ordinary child.
bool KcDetailSwitchNode::IsLevel(const KiSceneNode* node)
{
    return node->DynamicClass() == KcDetailLevelNode::StaticClass();
}

// A radius of 1 at depth 10 with a field of view of 1 radian gives 2 * atan(0.1) = 0.199, about a
// fifth of the view. A depth near zero or behind the camera takes the fallback, which comes out
// above 1.
float KcDetailSwitchNode::DetailFraction()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const float fov = engine.Camera().m_field_of_view;
    const float z = engine.TransformWorldToCameraZ(WorldPosition());
    // Inside the sphere the subtree fills the view.
    const float y = z >= 0.000001f ? WorldRadius() / z : 2 * std::tan(fov / 2);
    return 2 * std::atan(y) / fov;
}

void KcDetailSwitchNode::Prepare()
{
    SetFlags(flags_all);
    for (KiSceneNode* child = FirstChildNode(); child;) {
        // The next sibling is fetched first, so the loop can go on even if the child leaves the
        // list during its Prepare.
        KiSceneNode* next = child->NextSiblingNode();
        if (!IsLevel(child)) {
            child->Prepare();
        }
        child = next;
    }
    m_p_selected_level = nullptr;
    m_draw_box = false;
    // Measured on the first Prepare and then kept; later changes to the subtree do not start a new
    // measurement here.
    if (m_radius_pending) {
        float radius = 0;
        FindSubtreeWorldRadius(radius);
        SetRadius(radius);
        m_radius_pending = false;
    }
    // Hiding needs exactly 1, not just a positive value. Children that are not levels have already
    // been prepared above and are unaffected.
    if (!DoIsVisible(WorldRadius()) || ChannelValue(m_hide_channel) == 1.0f) {
        return;
    }
    float d = DetailFraction();
    // The smaller limit is tested first. With the defaults, 0.003 draws nothing, 0.01 draws the
    // box, and 0.1 goes on to look for a level at 0.035.
    if (d < m_cull_detail) {
        return;
    }
    if (d < m_box_detail) {
        m_draw_box = true;
        return;
    }
    d = std::clamp(d * m_global_detail_scale, 0.0f, 1.0f);
    for (KiSceneNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (!IsLevel(child)) {
            continue;
        }
        KcDetailLevelNode* level = static_cast<KcDetailLevelNode*>(child);
        // The first child whose range fits wins, so order matters where ranges overlap. A value in
        // a gap between ranges selects no level.
        if (level->Min() < d && d <= level->Max()) {
            m_p_selected_level = level;
            level->Prepare();
            return;
        }
    }
}

void KcDetailSwitchNode::Build(KcSceneGraph& graph)
{
    for (KiSceneNode* child = FirstChildNode(); child;) {
        KiSceneNode* next = child->NextSiblingNode();
        if (!IsLevel(child)) {
            child->Build(graph);
        }
        child = next;
    }
    // The node enters a display list itself only to draw the box; a selected level adds its own
    // entries.
    if (m_draw_box) {
        graph.PushOntoDisplayList(this);
    } else if (m_p_selected_level) {
        m_p_selected_level->Build(graph);
    }
}

// The unit box scaled by half, 0.4 and 0.8 of the radius along x, y and z.
void KcDetailSwitchNode::Render(KcGraphicsEngine& engine)
{
    if (!m_draw_box || !m_p_box_lod) {
        return;
    }
    // Scales a copy of the transform. The rows hold the box's axes, so scaling them leaves its
    // position alone; a radius of 10 gives sides of 5, 4 and 8 before any scale already in the
    // transform.
    KcGraphicsEngine::tMatrix m = engine.LocalToWorld();
    const float r = Radius();
    const auto scale_row = [](float& a, float& b, float& c, float s) {
        a *= s;
        b *= s;
        c *= s;
    };
    scale_row(m.m00, m.m01, m.m02, 0.5f * r);
    scale_row(m.m10, m.m11, m.m12, 0.4f * r);
    scale_row(m.m20, m.m21, m.m22, 0.8f * r);
    engine.SetTransform(m);
    engine.RenderSurfaces(&m_p_box_lod, 1);
}
