#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Random.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcIFFFile;
class cMapFields;
class cMapEntity;
class qcPlanetProperties;

using tMapVector = KcGenericVector<double>;
using tMapRotation = KcGenericUnitQuaternion<float>;

// What every entity of one run shares: the table by database index, the
// world scale and the two seeded generators that make runs repeat.
struct sChartState
{
    static constexpr float max_world_size = 2.16e12f;
    static constexpr float orbit_time = 1576999936.0f;

    KcArray<cMapEntity*> m_entities;
    float m_scale = 1.0f;
    KcRandom m_phase_random{123};
    KcRandom m_entity_random;
    const qcPlanetProperties* m_p_planets = nullptr;
    // The setup scenes of "ini:/resource/station_creation", read on first use.
    KcArray<KcString> m_scenes;
    bool m_scenes_read = false;
};

enum eMapKind : int
{
    map_kind_body = 0,
    map_kind_station = 1,
    map_kind_lagrange = 2,
    map_kind_belt = 4,
    map_kind_sun = 5,
    map_kind_gunstar = 6,
    map_kind_nebula = 7,
};

// One line of the geography database, placed in space and written as one
// chunk of the map.
class cMapEntity
{
public:
    cMapEntity(sChartState& state, int kind) : m_state(state), m_kind(kind) {}
    cMapEntity(const cMapEntity&) = default;
    cMapEntity& operator=(const cMapEntity&) = delete;
    virtual ~cMapEntity() = default;

    // Reads the common columns after index, parent and type.
    virtual void Parse(cMapFields& fields, int index, int parent_index);
    void FixPhases();
    virtual void Place(int /*index*/, int /*pass*/) {}
    // The kind's fields after the common header.
    virtual void Write(KcIFFFile& iff) const = 0;
    virtual void SetPhase(float /*degrees*/) {}

    void WriteHeader(KcIFFFile& iff) const;
    // Takes this one's place, parent and name in the table and deletes it.
    void ReplaceBy(cMapEntity* replacement);
    // The entity sits relative to its parent: orientations multiply (its
    // own first), its position turns with the result and moves to the
    // parent's; y is then levelled.
    void AttachToParent();
    // Entity's phase for the zero-phase fixing of its parent.
    void RegisterPhase(float phase);
    void OrbitPlace(double distance, float tilt, float eccentricity, float period, float inclination, float phase);

    int Kind() const { return m_kind; }
    bool Kept() const { return m_kept; }
    const KcString& Name() const { return m_name; }

    tMapVector m_position{0, 0, 0};
    tMapRotation m_orientation{1, 0, 0, 0};
    int m_parent_index = 0;
    int m_index = 0;
    cMapEntity* m_p_parent = nullptr;
    KcArray<cMapEntity*> m_children;
    KcArray<cMapEntity*> m_zero_phase_children;
    KcString m_label;
    KcString m_name;
    float m_radius = 0;
    bool m_kept = true;

protected:
    sChartState& m_state;
    int m_kind;
};

// Rotation by the standard matrix of a unit quaternion.
tMapVector KMapRotate(const tMapRotation& q, const tMapVector& v);
tMapRotation KMapRotationZ(float angle);
float KMapRadians(float degrees);
