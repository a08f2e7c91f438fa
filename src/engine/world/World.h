#pragma once

#include "engine/render/SceneGraph.h"
#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "engine/utils/Set.h"
#include "engine/utils/Vector.h"
#include "engine/world/BroadPhase.h"

class KiSim;

// A world's copyable state: everything but its sims and the lists made from
// them. An assignment of worlds copies it as one, so a field added here is
// never left out.
struct KsWorldState
{
    bool m_running = false;
    float m_delta_time = 0;
    unsigned m_accumulated_time = 0;
    KcGenericVector<double> m_player_focus{KZero};
    KcGenericVector<float> m_player_delta_focus{KZero};
    bool m_player_focus_set = false;
    KcGenericVector<double> m_graphics_focus{KZero};
    KcGenericVector<float> m_graphics_delta_focus{KZero};
    bool m_graphics_focus_set = false;
    float m_interesting_range = 0;
    float m_rendering_range_squared = 0;
    KcSceneGraph m_scene_graph;
    float m_potential_collision_range = 0;
};

// A set of sims stepped together. Each tick culls the sims far from the
// player, lets the root sims think and simulate, and in the one active world
// finds colliding pairs and has them respond. The world also gathers its
// sims' avatars into its own scene graph for rendering.
class KcWorld : public KcObject, private KsWorldState
{
    KM_DECLARE_CLASS(KcWorld);

    // One collision found by CheckCollisions. The normal is the one the first
    // sim's IsCollidingWith reported.
    struct sCollision
    {
        KiSim* m_p_first;
        KiSim* m_p_second;
        KcGenericVector<double> m_point;
        KcGenericVector<float> m_normal;
    };

    KcWorld();
    KcWorld(const KcWorld&) = delete;
    // Never takes the other world's sims: a sim lives in one world only.
    KcWorld& operator=(const KcWorld& other);
    ~KcWorld() override;

    void Serialise(KcArchive& archive) override;
    void OnMessage(KcPtr<KmBase> message) override;

    // Derived worlds load their content; this one only takes the name.
    virtual bool Load(const KcString& name);
    virtual void AddSim(KiSim* sim);
    virtual void RemoveSim(KiSim* sim);
    virtual void Tick();
    virtual void Start();
    virtual void Stop();
    virtual void Render(KiSim* viewpoint);
    virtual void BuildRenderList();
    // Appends, without clearing the list, the sims that would be rendered.
    virtual void BuildSimList(KcArray<KiSim*>& list);
    // Moves the sim off any other sim it overlaps, in a random direction.
    virtual void MakeSimPositionSafe(KiSim& sim);

    static KcWorld* ActiveWorld() { return m_p_active_world; }
    // Also forgets both focus histories.
    void SetAsActiveWorld();

    bool IsRunning() const { return m_running && m_delta_time > 0; }
    float DeltaTime() const { return m_delta_time; }
    // Collects the game time of a frame in which the world is not ticked.
    void MarkTime();

    void SetPlayerFocus(const KcGenericVector<double>& focus);
    const KcGenericVector<double>& PlayerFocus() const { return m_player_focus; }
    const KcGenericVector<float>& PlayerDeltaFocus() const { return m_player_delta_focus; }
    void SetGraphicsFocus(const KcGenericVector<double>& focus);
    const KcGenericVector<double>& GraphicsFocus() const { return m_graphics_focus; }
    const KcGenericVector<float>& GraphicsDeltaFocus() const { return m_graphics_delta_focus; }

    // 0: every sim is interesting.
    void SetInterestingRange(float range) { m_interesting_range = range; }
    float InterestingRange() const { return m_interesting_range; }
    void SetPotentialCollisionRange(float range) { m_potential_collision_range = range; }
    float PotentialCollisionRange() const { return m_potential_collision_range; }
    // 0: no limit.
    void SetRenderingRange(float range) { m_rendering_range_squared = range * range; }
    float RenderingRange() const;

    bool ContainsSim(const KiSim* sim) const;
    // Adds the sim at the position; it does not make the position safe.
    void PlaceSim(KiSim* sim, const KcGenericVector<double>& position);

    KcCompactArrayIterator<KiSim*> Sims() { return KcCompactArrayIterator<KiSim*>(m_sims); }
    KcCompactArrayIterator<KiSim*> InterestingSims() { return KcCompactArrayIterator<KiSim*>(m_interesting_sims); }

    // Object ids of the sims whose names match the wildcard pattern.
    KcSet<unsigned> FindSimsByWildcard(const KcString& pattern) const;
    // An empty name and class id 0 match any sim.
    KiSim* FindFirstSimWithNameAndClass(const KcString& name, unsigned class_id) const;

    // Deletes every live sim that is in no world; true when it deleted any.
    static bool DeleteWorldlessSims();

protected:
    // True when the sim's avatar went into the scene graph.
    bool RenderBuildSim(KiSim& sim);
    KcSceneGraph& SceneGraph() { return m_scene_graph; }

private:
    // Lets tests reach the private passes; defined by the tests alone.
    friend class KcWorldTestAccess;

    virtual void BuildCollideeLists();
    // True when at least one collision was recorded.
    virtual bool CheckCollisions();
    virtual void RespondToCollisions();

    void CullSims();
    bool IsInteresting(const KiSim& sim, float range_squared) const;
    static void UpdateInterest(KiSim& sim, bool interesting);
    void RunThinkPass();
    void RunSimulatePass();
    // The all-pairs pass from the given pair on (phase 0: static with
    // mobile, phase 1: mobile with mobile), over the counts the pass began with.
    std::size_t TestCandidates(const std::vector<KcBroadPhase::sPair>& pairs, const KcArray<KiSim*>& firsts,
                               bool& recorded);
    bool IsBroadPhaseStale();
    bool CheckAllPairsFrom(unsigned phase, unsigned first, unsigned second, unsigned fixed, unsigned mobile);
    // True when the pair collided and the collision was recorded.
    bool TestPair(KiSim& a, KiSim& b);
    bool IsBeyondRenderingRange(double distance_squared) const;
    void PlaceSubsimAvatars(KiSim& sim, const KcGenericVector<float>& offset);
    KiSim* FindOverlappingSim(KiSim& sim, float radius) const;
    static void RemoveFirst(KcCompactArray<KiSim*>& array, const KiSim* sim);
    static void CollectWorldlessSims(KcClass& c, KcCompactArray<unsigned>& ids);
    static bool IsCachedPrototype(KiSim& sim);

    static KcWorld* m_p_active_world;

    // The sims and the lists made from them; the rest is in the state.
    KcCompactArray<KiSim*> m_sims;
    KcCompactArray<KiSim*> m_interesting_sims;
    KcArray<KiSim*> m_mobile_collidees;
    KcCompactArray<KiSim*> m_static_collidees;
    KcArray<sCollision> m_collisions;
    // Scratch of the collision pass, never copied.
    KcBroadPhase m_broad_phase;
    // Set by TestPair when it reached a sim's callbacks, which may move sims.
    bool m_pair_called_out = false;
};
