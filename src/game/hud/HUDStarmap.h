#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDMenu.h"

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/String.h"

class qcGeography;
class qcLagrangePointWaypoint;
class qcShip;
class qcSolarSystem;
class qiSim;

// A hint the star map hangs on its panel node for the menu reticle to show;
// the panel takes the commands itself, so the hint never acts.
class qcHUDStarmapHint : public qcHUDMenuItem
{
public:
    qcHUDStarmapHint(const KcString& key, int icon, const KcColour& colour) : qcHUDMenuItem(key, icon, colour) {}

    void Enter() override {}
    void Execute() override {}
};

// The map panel: a chart of the cluster's systems and their connections,
// and a top-down chart of one system's geography browsed as a tree, with
// animated zooms between them. Picks the navigation target and the jump
// destination of a Lagrange point.
class qcHUDStarmap : public qiHUDMenuElement
{
    KM_DECLARE_CLASS(qcHUDStarmap);

public:
    enum eState : int
    {
        S_Cluster,
        S_ZoomingIn,
        S_System,
        S_ZoomingOut,
        S_Destination
    };

    enum eHint : unsigned
    {
        H_Cancel,
        H_Next,
        H_Previous,
        H_ZoomIn,
        H_ZoomOut,
        H_Select,
        H_JumpDestination,
        H_Count
    };

    struct sConnection
    {
        float m_from[3];
        float m_to[3];
        float m_from_brightness;
        float m_to_brightness;
    };

    struct sLink
    {
        qcLagrangePointWaypoint* m_p_point;
        qcLagrangePointWaypoint* m_p_destination;
    };

    // A child with what its place in the list is decided by.
    struct sChildKey
    {
        double m_distance;
        double m_angle;
        qcGeography* m_p_child;
    };

    struct sDestination
    {
        qcLagrangePointWaypoint* m_p_point;
        unsigned m_index;
    };

    // Screen positions are pixels from the screen centre.
    struct sDrawEntry
    {
        float m_x;
        float m_y;
        float m_offset_x;
        float m_offset_y;
        qcGeography* m_p_object;
    };

    struct sCircle
    {
        float m_x;
        float m_y;
        float m_radius;
        float m_fade;
        bool m_highlighted;
    };

    // A straight stand-in for an orbit too large to draw as a circle: the
    // point it passes through and its unit direction.
    struct sTangent
    {
        float m_x;
        float m_y;
        float m_dx;
        float m_dy;
        float m_fade;
        bool m_highlighted;
    };

    struct sRingLine
    {
        float m_x0;
        float m_y0;
        float m_x1;
        float m_y1;
        float m_fade0;
        float m_fade1;
    };

    qcHUDStarmap();

    void Open() override;
    void Close() override;
    void Input(unsigned command) override;
    void RenderPanel() override;
    void OnLeftClick(const int* position) override;
    void OnRightClick(const int* position) override;

    int State() const { return m_state; }
    unsigned HighlightedSystem() const { return m_highlighted_system; }
    const KcCompactArray<qcSolarSystem*>& Systems() const { return m_systems; }
    const KcCompactArray<int>& SystemIcons() const { return m_system_icons; }
    const KcCompactArray<sConnection>& Connections() const { return m_connections; }
    qcSolarSystem* ViewedSystem() const { return m_p_system; }
    qcGeography* CurrentParent() const { return m_p_parent; }
    unsigned HighlightedChild() const { return m_highlighted_child; }
    const KcCompactArray<qcGeography*>& Children() const { return m_children; }
    const KcCompactArray<sLink>& Links() const { return m_links; }
    const KcCompactArray<sDestination>& Destinations() const { return m_destinations; }
    unsigned HighlightedDestination() const { return m_highlighted_destination; }
    const KcCompactArray<qiSim*>& Route() const { return m_route; }
    const KcCompactArray<sDrawEntry>& DrawList() const { return m_draw_list; }
    const KcCompactArray<sCircle>& Circles() const { return m_circles; }
    const KcCompactArray<sTangent>& Tangents() const { return m_tangents; }
    const KcCompactArray<sRingLine>& RingLines() const { return m_ring_lines; }
    float ClusterZoom() const { return m_cluster_zoom; }
    float ClusterZoomTarget() const { return m_cluster_zoom_target; }
    double SystemZoom() const { return m_system_zoom; }
    double SystemZoomTarget() const { return m_system_zoom_target; }
    double SystemScale() const { return m_system_scale; }
    float SystemExtent() const { return m_system_extent; }
    const qcHUDStarmapHint& Hint(eHint hint) const { return *m_hints[hint]; }
    // The chart weights of the last frame drawn.
    float SystemWeight() const { return m_system_weight; }
    float ClusterWeight() const { return m_cluster_weight; }

private:
    // ---- Input ----
    void ClusterInput(unsigned command);
    void SystemInput(unsigned command);
    void DestinationInput(unsigned command);
    void ZoomOutOfSystem();
    void EnterSystem(qcSolarSystem& system);
    void BackToCluster();
    void EnterDestinationChoice();
    void SelectChild();
    void ClickSystemView(float x, float y);
    void ClickClusterView(float x, float y);

    // ---- Lists ----
    void BuildClusterLists();
    void BuildGeographyIndex();
    void BuildLinks();
    void BuildChildList();
    void BuildRoute();
    qcGeography* Geography(int index) const;
    qcGeography* ParentOf(const qcGeography& geography) const;
    bool IsRoot(const qcGeography* geography) const;
    bool HasChildren(const qcGeography& geography) const;
    bool IsBelow(const qcGeography& geography, const qcGeography& ancestor) const;
    bool CanZoomInto(const qcGeography& geography) const;
    bool HasJumpDestinations(const qcGeography& geography) const;
    qcGeography* HighlightedGeography() const;
    unsigned PlaceOfChild(const qcGeography* geography) const;
    void SortChildren();

    // ---- Hints and focus ----
    void SetHints(qcHUDMenuNode* up, qcHUDMenuNode* down, qcHUDMenuNode* left, qcHUDMenuNode* right,
                  qcHUDMenuNode* select);
    void ClusterHints();
    void SystemHints();
    void DestinationHints();
    void ClearHints() { SetHints(nullptr, nullptr, nullptr, nullptr, nullptr); }
    void FocusSystem();
    void FocusChild();

    // ---- Drawing (HUDStarmapDrawing.cpp) ----
    void Animate(float dt);
    void ApplyTransitions();
    void DrawClusterChart();
    void DrawSystemChart();
    void BuildRecords();
    void AddOrbit(const sDrawEntry& entry, float parent_x, float parent_y);
    sCircle* CircleNear(float x, float y, float radius);
    unsigned& CircleSlot(float x, float y, long long band);
    void IndexCircles();
    void DrawOrbits() const;
    void DrawLinks() const;
    void DrawRingLines() const;
    void DrawRoute() const;
    void DrawContacts() const;
    class cSpriteRun;
    void DrawObject(const sDrawEntry& entry, bool highlighted, cSpriteRun& sprites) const;
    void DrawZoomIcons(float saved_alpha) const;
    void DrawStatusLines();
    void ComposeStatusLines();
    float ScreenX(double x) const { return static_cast<float>((x - m_system_centre[0]) * m_system_scale); }
    float ScreenY(double z) const { return static_cast<float>((z - m_system_centre[1]) * m_system_scale); }
    // A sim of the viewed system at its place, one elsewhere far out towards
    // its system.
    void ScreenPoint(const qiSim& sim, float& x, float& y) const;
    bool IsOnRoute(const qiSim& sim) const;
    int SystemUnderMouse(float x, float y) const;
    int EntryUnderMouse(float x, float y) const;
    bool MouseFromCentre(float& x, float& y) const;

    KcPtr<qcHUDStarmapHint> m_hints[H_Count];
    int m_state = S_System;
    unsigned m_highlighted_system = 0;
    KcCompactArray<qcSolarSystem*> m_systems;
    KcCompactArray<int> m_system_icons;
    KcCompactArray<sConnection> m_connections;
    float m_cluster_zoom = 5;
    float m_cluster_zoom_target = 5;
    float m_cluster_centre[3] = {0, 0, 0};
    float m_cluster_scale = 1;
    float m_cluster_centre_target[3] = {0, 0, 0};
    qcSolarSystem* m_p_system = nullptr;
    unsigned m_highlighted_child = 0;
    KcCompactArray<qcGeography*> m_geography;
    KcCompactArray<sLink> m_links;
    float m_system_extent = 0;
    double m_system_zoom = 1000;
    double m_system_zoom_target = 1000;
    double m_system_centre[3] = {0, 0, 0};
    double m_system_scale = 1;
    double m_system_centre_target[3] = {0, 0, 0};
    qcGeography* m_p_parent = nullptr;
    KcCompactArray<qcGeography*> m_children;
    KcCompactArray<sChildKey> m_child_keys;
    KcCompactArray<sChildKey> m_key_scratch;
    KcCompactArray<sDestination> m_destinations;
    unsigned m_highlighted_destination = 0;
    qcLagrangePointWaypoint* m_p_examined = nullptr;
    KcCompactArray<qiSim*> m_route;
    float m_fade_in = 0;
    KcCompactArray<sCircle> m_circles;
    // The circles by centre and radius band, for the orbits that share one:
    // each slot a circle's index + 1, or 0 for none; never more than half full.
    KcCompactArray<unsigned> m_circle_slots;
    KcCompactArray<sRingLine> m_ring_lines;
    KcCompactArray<sTangent> m_tangents;
    KcCompactArray<sDrawEntry> m_draw_list;
    KcString m_texts[5];
    // Localised once per list, so that a frame's labels copy no text.
    KcCompactArray<KcString> m_names;
    KcCompactArray<KcString> m_system_names;
    // The status lines, composed again only when what they name changes.
    KcString m_status[2];
    const void* m_status_key[3] = {nullptr, nullptr, nullptr};
    int m_status_state = -1;
    float m_system_weight = 0;
    float m_cluster_weight = 0;
};
