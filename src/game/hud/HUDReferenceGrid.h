#pragma once

#include "game/hud/HUDElementBases.h"

#include "engine/utils/Vector.h"

class qcShip;

// A lattice of points fixed in the star system round the player ship, each
// a short streak back along the ship's velocity: its spacing grows tenfold
// with every tenfold speed, the streaks fade in with speed, and their colour
// tells whether the ship is in LDS.
class qcHUDReferenceGrid : public qiHUDUnderlayElement
{
    KM_DECLARE_CLASS(qcHUDReferenceGrid);

public:
    typedef KcGenericVector<float> tVector;

    static constexpr unsigned side = 9;
    static constexpr unsigned streak_count = side * side * side;

    struct sStreak
    {
        // Viewport x, y and view depth.
        tVector m_near;
        tVector m_far;
    };

    // Metres between lattice points at the speed.
    static double Spacing(float speed);
    // The lattice's offsets from the ship along one axis: fixed positions
    // of the system, at odd multiples of half the spacing.
    static void Offsets(double position, double spacing, float (&offsets)[side]);
    // The root of the ship's parent chain when that is a ship, else the ship.
    static const qcShip& RootShip(const qcShip& ship);

    qcHUDReferenceGrid();

    void Render() override;

    unsigned VisibleCount() const;
    const sStreak& Streak(unsigned i) const { return m_streaks[i % streak_count]; }
    bool IsVisible(unsigned i) const { return m_visible[i % streak_count]; }

private:
    void Build(const qcShip& ship, const tVector& velocity, double spacing);
    bool Clip(tVector a, tVector b, float reach, sStreak& streak) const;

    sStreak m_streaks[streak_count];
    bool m_visible[streak_count] = {};
};
