#pragma once

#include "engine/resources/INIFile.h"
#include "engine/utils/String.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

class qcCargoPod;
class qcDockPort;

// A fixed habitat of a star system, made from the template its location
// type names. It keeps its habitat fields, stays destroyed across saves,
// runs a script when hit, and may own a pod spewer along whose spine cargo
// pods ride in and out.
class qcStation : public qcGeography
{
    KM_DECLARE_CLASS(qcStation);

public:
    // Location types with a meaning of their own.
    enum eScene : unsigned
    {
        S_DebrisField = 7,
        S_FirstAsteroidBase = 20,
        S_LastAsteroidBase = 25,
        S_Asteroid = 26,
        S_LDSObstacle = 28
    };

    enum eHabitatType : unsigned
    {
        HT_Destroyed = 1
    };

    // Four cargo ports around a refuel port; each lane carries one pod
    // along the spine, out to its port or in to the station.
    class cPodSpewer
    {
    public:
        class cSpewHandler
        {
        public:
            enum eDirection : unsigned
            {
                D_Out,
                D_In
            };

            bool IsUnemployed() const { return m_pod_id == 0; }
            void SetUnemployed() { m_pod_id = 0; }
            bool PortClear() const;
            void SetPort(qcDockPort* port) { m_p_port = port; }
            qcDockPort* Port() const { return m_p_port; }
            eDirection Direction() const { return m_direction; }
            float Fraction() const { return m_fraction; }
            // The lane's pod; a lane whose pod is gone becomes unemployed.
            qcCargoPod* CargoPod();
            void Employ(qcCargoPod* pod, eDirection direction);
            void Simulate(float dt);

            static const float m_traversal_time;

        private:
            // False when the pod has left the lane.
            bool Advance(qcCargoPod& pod, float dt);
            void Place(qcCargoPod& pod) const;

            unsigned m_pod_id = 0;
            eDirection m_direction = D_Out;
            float m_fraction = 1;
            qcDockPort* m_p_port = nullptr;
        };

        static const unsigned lane_count = 4;

        explicit cPodSpewer(qcStation* station) : m_p_station(station) {}

        cSpewHandler& Handler(unsigned i) { return m_lanes[i]; }
        cSpewHandler* NextUnemployed();
        bool IsFullyEmployed() { return NextUnemployed() == nullptr; }
        void Simulate(float dt);

        static const float m_length_of_spine;
        static const KcGenericVector<float> m_offsets;

    private:
        cSpewHandler m_lanes[lane_count];
        qcStation* m_p_station;
    };

    qcStation();
    // The copy has no spewer, field sphere or interest of its own.
    qcStation(const qcStation& other);
    qcStation& operator=(const qcStation&) = delete;
    ~qcStation() override;

    KcObject* Clone() const override { return new qcStation(*this); }
    // The station stays in its world, killed, and its system's saved game
    // remembers it.
    void Destroy() override;
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void OnMovingOutOfRange() override;
    void OnOutOfRange() override;
    void OnMovingIntoRange() override;
    void OnBecomeInteresting() override;
    void OnBecomeUninteresting() override;
    float ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                            const qiSim& weapon, unsigned attacker, eDamageSource source) override;
    void OnDock(qiSim* other) override;
    void CreateAvatar() override;
    void DestroyAvatar() override;

    // The habitat fields of its location record, and the spewer when a
    // dock port of type bit 0x4 anchors one.
    void Load(const qcSolarSystem::sEntity& record, qiSim* parent);

    // The template of the location type: value n of "Scene" in section
    // "Stations" of "ini:/station_creation", empty past the list.
    static KcString Scene(unsigned n);
    static void LoadSceneINI();
    KcString Scene() const { return Scene(m_scene); }
    unsigned SceneIndex() const { return m_scene; }
    void SetScene(unsigned scene) { m_scene = static_cast<unsigned char>(scene); }
    bool IsAsteroidBase() const { return m_scene >= S_FirstAsteroidBase && m_scene <= S_LastAsteroidBase; }
    bool IsAsteroid() const { return m_scene == S_Asteroid; }
    unsigned HabitatType() const { return m_habitat_type; }
    unsigned Population() const { return m_population_class * PopulationMultiplier(); }
    float RadiusOfInfluence() const { return static_cast<float>(Population()) * m_population_to_influence_factor; }
    static unsigned PopulationMultiplier() { return m_population_multiplier; }
    bool IsInteresting() const { return m_interesting; }
    // The debris field of a scene 7 station while its avatar exists.
    qiSim* FieldSphere() const;

    bool HasSpewer() const { return m_p_pod_spewer != nullptr; }
    cPodSpewer* PodSpewer() const { return m_p_pod_spewer; }
    bool IsSpewerSlotFree() const { return m_p_pod_spewer && m_p_pod_spewer->NextUnemployed(); }
    // Sends the pod out along a free lane; false without one.
    bool Spew(qcCargoPod* pod);

    // The script started with (station id, attacker id, damage) on each hit.
    static void SetReactiveCallFunction(const KcString& function) { m_damage_function = function; }

    static KcINIFile m_scene_ini;
    static bool m_ini_loaded;
    static KcString m_damage_function;
    static const unsigned m_population_multiplier;
    static const float m_population_to_influence_factor;
    static const float m_debris_field_radius;

private:
    void BuildSpewer(const qcDockPort& anchor);
    // Adds the port template at the pose; null when it cannot be made.
    qcDockPort* AddPort(const char* url, const tVector& position, const tQuaternion& orientation);
    void SimulateSystems(float dt);
    void TakeIntoLane(cPodSpewer::cSpewHandler& lane, qiSim* other);
    void CloneAvatars();
    void DeleteAvatars();
    void DeleteFieldSphere();
    void RemoveInhibitionRegions() const;

    unsigned m_habitat_type = 0;
    unsigned char m_scene = 0;
    unsigned char m_population_class = 0;
    cPodSpewer* m_p_pod_spewer = nullptr;
    // By id: the world may delete the sphere first.
    unsigned m_field_sphere_id = 0;
    bool m_interesting = false;
    unsigned m_saved_habitat_type = 0;
};
