#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Map.h"

class KiShader;
class KiSurface;

// One level of detail of a detail switch: taken part in the frame while the
// switch's estimate lies in (min, max]. Pooled.
class KcDetailLevelNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcDetailLevelNode);
    KM_DECLARE_PROPERTIES()

public:
    KcDetailLevelNode();
    KcDetailLevelNode(const KcDetailLevelNode& other) = default;

    KcDetailLevelNode* Clone() const override;
    // The scene-node form, then min and max.
    void Serialise(KcArchive& archive) override;

    // Ignored when min > max.
    void SetDetailRange(float min, float max);
    float Min() const { return m_min; }
    float Max() const { return m_max; }

    KM_POOLED_NODE(KcDetailLevelNode)

private:
    float m_min;
    float m_max;
};

// Estimates the share of the field of view its subtree spans and lets the
// one detail-level child whose range holds it take part in the frame; very
// small subtrees are drawn as a grey box or not at all. Children of other
// kinds always take part. Pooled.
class KcDetailSwitchNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcDetailSwitchNode);
    KM_DECLARE_PROPERTIES()

public:
    KcDetailSwitchNode();
    KcDetailSwitchNode(const KcDetailSwitchNode& other);
    ~KcDetailSwitchNode() override;

    KcDetailSwitchNode* Clone() const override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    KcDetailLevelNode* SelectedLevel() const { return m_p_selected_level; }
    bool DrawsBox() const { return m_draw_box; }
    // The shared box, null while no device has made it.
    static KiSurface* BoxSurface() { return m_p_box_lod; }

    static float m_global_detail_scale;
    static float m_cull_detail;
    static float m_box_detail;
    static const KcMapKey<KcString> m_hide_channel;

    KM_POOLED_NODE(KcDetailSwitchNode)

private:
    static void CreateBoxLOD();
    static bool IsLevel(const KiSceneNode* node);
    // The share of the field of view the node's sphere spans.
    float DetailFraction();

    static KiSurface* m_p_box_lod;
    static KiShader* m_p_box_shader;
    static unsigned m_box_lod_ref_count;

    bool m_radius_pending;
    KcDetailLevelNode* m_p_selected_level;
    bool m_draw_box;
};
