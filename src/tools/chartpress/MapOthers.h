#pragma once

#include "tools/chartpress/MapEntity.h"

// A jump point between a minor body (its parent) and a major one (the
// parent's parent), leading to the destination text.
class cMapLagrangePoint : public cMapEntity
{
public:
    explicit cMapLagrangePoint(sChartState& state) : cMapEntity(state, map_kind_lagrange) {}

    void Parse(cMapFields& fields, int index, int parent_index) override;
    void Place(int index, int pass) override;
    void Write(KcIFFFile& iff) const override;

private:
    // The reason the point cannot be placed, or null.
    const char* Fault() const;

    KcString m_destination;
};

class cMapAsteroidBelt : public cMapEntity
{
public:
    cMapAsteroidBelt(sChartState& state, float width) : cMapEntity(state, map_kind_belt), m_width(width) {}
    void Write(KcIFFFile& iff) const override;

private:
    float m_width;
};

class cMapSun : public cMapEntity
{
public:
    cMapSun(sChartState& state, int star_class) : cMapEntity(state, map_kind_sun), m_class(star_class) {}
    void Write(KcIFFFile& iff) const override;
    int StarClass() const { return m_class; }

private:
    int m_class;
};

class cMapGunstar : public cMapEntity
{
public:
    explicit cMapGunstar(sChartState& state) : cMapEntity(state, map_kind_gunstar) {}
    void Write(KcIFFFile& /*iff*/) const override {}
};

class cMapNebula : public cMapEntity
{
public:
    explicit cMapNebula(sChartState& state) : cMapEntity(state, map_kind_nebula) {}
    void Write(KcIFFFile& iff) const override;
};
