#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"
#include "engine/world/World.h"

class KcLightNode;
class qiSim;
class qcGeography;
class qcLagrangePointWaypoint;
class qiRegion;
struct qcPackedRecord;

// A star system of the cluster: a world named by the path of its packed file
// and holding the geography built from it. While it is the active world it
// has a backdrop scene, a star light and a fill light set by its suns, and
// the fog of a nebula the camera is in.
class qcSolarSystem : public KcWorld
{
    KM_DECLARE_CLASS(qcSolarSystem);
    KM_DECLARE_PROPERTIES()

public:
    // The system the sim is in; null when its world is none.
    static qcSolarSystem* Of(const KiSim& sim);

    // A colour as the packed file gives it: three f32 on 0..255.
    struct sColour
    {
        float red;
        float green;
        float blue;
    };

    // One record of the packed file, its bytes as stored (little-endian);
    // the objects built from it read their fields at the offsets below.
    struct sEntity
    {
        static constexpr unsigned size = 360;
        static constexpr unsigned name_size = 263;

        enum eOffset : unsigned
        {
            O_Type = 0,
            O_Name = 1,
            O_Position = 264,
            O_Orientation = 288,
            O_ParentIndex = 304,
            O_Union = 308,
            // Bodies.
            O_BodyType = 308,
            O_BodyRadius = 312,
            O_PlanetKind = 316,
            O_Surface0 = 317,
            O_Surface1 = 318,
            O_Tint0 = 320,
            O_Tint1 = 332,
            O_AtmosphereTint = 344,
            O_AtmosphereTexture = 356,
            O_Rings = 357,
            O_AtmosphereIntensity = 358,
            // Locations.
            O_LocationType = 308,
            O_HabitatType = 309,
            O_Allegiance = 310,
            O_PopulationClass = 311,
            // Asteroid belts.
            O_BeltRadius = 308,
            O_BeltWidth = 312,
            // Suns.
            O_SunClass = 308,
            O_SunRadius = 312,
            // Nebulae.
            O_NebulaRadius = 308
        };

        enum eType : unsigned char
        {
            T_Body = 0,
            T_Location = 1,
            T_LagrangePoint = 2,
            T_AsteroidBelt = 4,
            T_Sun = 5,
            T_Gunstar = 6,
            T_Nebula = 7
        };

        unsigned Type() const { return m_bytes[O_Type]; }
        // The text up to its NUL, which a checked record holds.
        KcString Name() const;
        // Component 0..2 (x, y, z).
        double Position(unsigned axis) const { return Double(O_Position + 8 * axis); }
        // Component 0..3 (w, x, y, z).
        float Orientation(unsigned component) const { return Float(O_Orientation + 4 * component); }
        short ParentIndex() const { return static_cast<short>(Word(O_ParentIndex)); }

        unsigned Byte(unsigned offset) const { return m_bytes[offset]; }
        signed char SignedByte(unsigned offset) const { return static_cast<signed char>(m_bytes[offset]); }
        unsigned short Word(unsigned offset) const;
        float Float(unsigned offset) const;
        double Double(unsigned offset) const;
        // The colour at offset scaled to 0..1.
        sColour Colour(unsigned offset) const;
        // A byte scaled to 0..1.
        float Fraction(unsigned offset) const { return m_bytes[offset] / 255.0f; }

        unsigned char m_bytes[size];
    };

    // One sun as the lighting sees it.
    struct sSun
    {
        KcGenericVector<double> m_position;
        double m_radius;
        KcColour m_colour;
    };

    qcSolarSystem();
    explicit qcSolarSystem(const KcString& name);
    qcSolarSystem(const qcSolarSystem&) = delete;
    qcSolarSystem& operator=(const qcSolarSystem&) = delete;
    ~qcSolarSystem() override;

    // Builds the geography of the packed file at the path, which becomes the
    // system's name. False, with nothing built, when the file is missing or
    // damaged.
    bool Load(const KcString& path) override;
    void AddSim(KiSim* sim) override;
    void RemoveSim(KiSim* sim) override;
    // The world's tick, then one region's turn and every region's look at
    // the player's ship.
    void Tick() override;
    void Render(KiSim* viewpoint) override;
    void MakeSimPositionSafe(KiSim& sim) override;
    virtual void OnBecomeActive();
    virtual void OnBecomeInactive();
    // The engine's active world, with its focus histories cleared, active
    // and, when it has a name, among the systems the player has visited.
    void BecomeActiveWorld();

    // The object of record 0; null before loading.
    qcGeography* SystemCentre() const { return m_p_system_centre; }
    // The first geography object whose geography index is the index; an
    // object added with its index is found at once.
    qcGeography* GeographyAtIndex(unsigned index);

    const KcGenericVector<float>& SunDirection() const { return m_sun_direction; }
    bool IsLoading() const { return m_loading; }
    const KcSet<unsigned int>& HabitatSet() const { return m_habitat_set; }
    const KcSet<unsigned int>& BodySet() const { return m_body_set; }
    const KcSet<unsigned int>& LagrangePointSet() const { return m_lagrange_point_set; }
    const KcCompactArray<qcGeography*>& LDSObstacles() const { return m_lds_obstacles; }
    const KcArray<sSun>& Suns() const { return m_suns; }
    KcLightNode* StarLight() const { return m_p_star_light; }
    KcLightNode* FillLight() const { return m_p_fill_light; }
    KiSceneNode* SceneRoot() const { return m_p_scene_root; }
    const KcGenericVector<float>& ClusterMapCoords() const { return m_cluster_map_coords; }
    void SetClusterMapCoords(const KcGenericVector<float>& coords) { m_cluster_map_coords = coords; }

    // Removing takes the first equal entry; the last entry fills its place.
    void AddLDSObstacle(qcGeography* obstacle) { m_lds_obstacles.Add(obstacle); }
    void RemoveLDSObstacle(qcGeography* obstacle) { m_lds_obstacles.Remove(obstacle); }
    // The system owns its regions. Removing one makes its sims leave it and
    // gives it back to the caller; one the system does not hold is left
    // alone.
    void AddRegion(qiRegion& region);
    void RemoveRegion(qiRegion& region);
    const KcCompactArray<qiRegion*>& Regions() const { return m_regions; }
    void AddParticleField(KiSceneNode* field) { m_particle_fields.Add(field); }
    void RemoveParticleField(KiSceneNode* field) { m_particle_fields.Remove(field); }

    void EnterNebula(float depth, const KcString& texture, const KcColour& colour);
    void SetNebulaOpacity(float opacity);
    void LeaveNebula() { m_nebula_opacity = 0; }
    float NebulaOpacity() const { return m_nebula_opacity; }

    static float m_far_clip;
    static bool m_preload_stations;
    static unsigned m_gunstar_array_count;
    static KcString m_gunstar_template;
    // The offset of each gunstar from its marker.
    static constexpr float gunstar_distance = 6000.0f;
    // What AddSim makes of every sun's radius.
    static constexpr float sun_radius = 1e8f;

private:
    struct sLighting;

    void BuildRecords(const KcArray<qcPackedRecord>& records);
    qcGeography* BuildRecord(const qcPackedRecord& record, unsigned index, qiSim* parent);
    qcGeography* BuildStation(const qcPackedRecord& record, unsigned index, qiSim* parent);
    static qcLagrangePointWaypoint* NewLagrangePoint();
    static KiSim* CreateWithoutAvatar(const KcString& url);
    void AddGunstarRing(const qcGeography& marker);
    void ApplySavedFlags(qcGeography& geography);
    void Activate();
    void IndexGeography(qcGeography& geography);
    void ForgetGeography(qcGeography& geography);

    void BuildScene();
    void TakeLight(KcLightNode* light, KcColour& colour);
    sLighting Lighting(const KcGenericVector<float>& eye) const;
    KcGenericVector<float> SharedDirection(const KcGenericVector<double>& camera) const;
    void SetFogAndClip() const;
    void PlaceLights(const sLighting& lighting);
    void FillSceneGraph(const KcGenericVector<float>& eye);
    void DeleteScene();
    void DeleteRegions();
    // Field sims go back to their pools before the system's sims are let go.
    static void ResetFields();

    qcGeography* m_p_system_centre = nullptr;
    KcSet<unsigned int> m_habitat_set;
    KcSet<unsigned int> m_body_set;
    KcSet<unsigned int> m_lagrange_point_set;
    bool m_loading = false;
    KiSceneNode* m_p_scene_root = nullptr;
    KcLightNode* m_p_star_light = nullptr;
    KcLightNode* m_p_fill_light = nullptr;
    KcColour m_star_colour{1.0f, 1.0f, 1.0f};
    KcColour m_fill_colour{1.0f, 0.0f, 1.0f};
    KcColour m_nebula_colour{1.0f, 1.0f, 1.0f};
    float m_nebula_fog_distance = 20000;
    float m_nebula_opacity = 0;
    KcCompactArray<KiSceneNode*> m_particle_fields;
    KcGenericVector<float> m_sun_direction{0, 0, 1};
    KcArray<sSun> m_suns;
    KcGenericVector<float> m_cluster_map_coords{0, 0, 0};
    KcCompactArray<qiRegion*> m_regions;
    unsigned m_region_index = 0;
    KcCompactArray<qcGeography*> m_lds_obstacles;
    // The geography added under each index, first come.
    KcArray<qcGeography*> m_geography_at_index;
};
