#pragma once

#include "game/hud/HUDElementBases.h"

#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"

#include <cstdint>

class qiSim;

// The wireframe markers' points and edges, the edges as pairs of point
// indices.
typedef KcGenericVector<float> tHUDMarkerPoint;
typedef uint16_t tHUDMarkerEdge[2];

// Corner brackets round every contact on screen, and a heavier set round
// the current target that slides in when the target changes.
class qcHUDBrackets : public qiHUDUnderlayElement
{
    KM_DECLARE_CLASS(qcHUDBrackets);

public:
    static constexpr float lock_duration = 0.35f;
    static constexpr float lock_reach = 70;

    // A screen box floored, a side narrower than 2 pixels pulled to its
    // middle so that its brackets meet on one line.
    static KcRect<float> BracketBox(const KcRect<float>& box);
    // Four copies of the sprite at the box's corners, each pushed out by
    // the reach and mirrored to face inwards.
    static void DrawBrackets(const KcRect<float>& box, float reach, int sprite);

    qcHUDBrackets();

    void Render() override;

    bool IsLocking() const { return m_locking; }
    float LockTime() const { return m_lock_time; }

private:
    void DrawContacts() const;
    void DrawTarget() const;

    float m_lock_time = 0;
    bool m_locking = false;
};

// A cube at the current target when it is a waypoint.
class qcHUDWaypointIcon : public qiHUDUnderlayElement
{
    KM_DECLARE_CLASS(qcHUDWaypointIcon);

public:
    static constexpr unsigned point_count = 8;
    static constexpr unsigned edge_count = 12;
    static constexpr float reach = 15000;

    qcHUDWaypointIcon();

    void Render() override;

private:
    tHUDMarkerPoint m_cube_points[point_count];
    tHUDMarkerEdge m_cube_edges[edge_count];
    tHUDMarkerPoint m_projected[point_count];
};

// A tube flared at both ends, red forward and blue aft, at the nearest
// Lagrange point.
class qcHUDLagrangeIcon : public qiHUDUnderlayElement
{
    KM_DECLARE_CLASS(qcHUDLagrangeIcon);

public:
    static constexpr unsigned ring_count = 7;
    static constexpr unsigned ring_points = 12;
    static constexpr unsigned point_count = ring_count * ring_points;
    static constexpr unsigned edge_count = 132;
    static constexpr float reach = 50000;

    qcHUDLagrangeIcon();

    void Render() override;

    const tHUDMarkerEdge& Edge(unsigned i) const { return m_tube_edges[i % edge_count]; }
    const tHUDMarkerPoint& Point(unsigned i) const { return m_tube_points[i % point_count]; }

private:
    void AddRing(unsigned ring, bool with_lengths, unsigned& edge);

    tHUDMarkerPoint m_tube_points[point_count];
    tHUDMarkerEdge m_tube_edges[edge_count];
    tHUDMarkerPoint m_projected[point_count];
};
